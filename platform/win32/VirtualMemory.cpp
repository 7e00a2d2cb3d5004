/*
 * Maps, commits and releases memory through mmap, mprotect and munmap. VirtualAlloc and
 * VirtualReserve share MapAligned and differ only in protection and flags; a reserved region
 * becomes usable through VirtualCommit and inaccessible again through VirtualDecommit. No table of
 * regions is kept, so the caller must hand back both address and size.
 */
#include "platform/win32/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr size_t kAllocationGranularity = 65536;

// multiple must be a power of two, or the mask is wrong. With 4096, 5000 becomes 8192 and 4096
// stays 4096.
size_t RoundUp(size_t value, size_t multiple) { return (value + multiple - 1) & ~(multiple - 1); }

// Maps length bytes at an aligned address with the given protection.
void* MapAligned(size_t size, size_t alignment, int protection, int extraFlags) {
  if (alignment < kAllocationGranularity) alignment = kAllocationGranularity;
  if (size == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
  size_t length = RoundUp(size, GetPageSize());
  // Both sums can wrap for huge sizes; a wrapped sum is smaller than its operand, which is what
  // these tests catch.
  if (length < size || length + alignment < length) return nullptr;
  // Map enough to find an aligned start, then give back the ends.
  size_t span = length + alignment;
  void* mapped = ::mmap(nullptr, span, protection, MAP_PRIVATE | MAP_ANONYMOUS | extraFlags, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  uintptr_t start = uintptr_t(mapped);
  // With 64 KiB alignment a start of 0x7001000 moves up to 0x7010000, and the 0xF000 bytes before
  // it are unmapped.
  uintptr_t aligned = (start + alignment - 1) & ~uintptr_t(alignment - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  uintptr_t end = aligned + length;
  uintptr_t mappedEnd = start + span;
  if (mappedEnd > end) ::munmap(reinterpret_cast<void*>(end), mappedEnd - end);
  return reinterpret_cast<void*>(aligned);
}
}  // namespace

size_t GetPageSize() {
  static const size_t pageSize = size_t(::sysconf(_SC_PAGESIZE));
  return pageSize;
}

size_t GetAllocationGranularity() { return kAllocationGranularity; }

void* VirtualAlloc(size_t size, size_t alignment) { return MapAligned(size, alignment, PROT_READ | PROT_WRITE, 0); }

void VirtualFree(void* address, size_t size) {
  if (!address || size == 0) return;
  ::munmap(address, RoundUp(size, GetPageSize()));
}

void* VirtualReserve(size_t size, size_t alignment) { return MapAligned(size, alignment, PROT_NONE, MAP_NORESERVE); }

bool VirtualCommit(void* address, size_t size) {
  return ::mprotect(address, RoundUp(size, GetPageSize()), PROT_READ | PROT_WRITE) == 0;
}

void VirtualDecommit(void* address, size_t size) {
  size_t length = RoundUp(size, GetPageSize());
  ::madvise(address, length, MADV_DONTNEED);
  ::mprotect(address, length, PROT_NONE);
}

}  // namespace platform
