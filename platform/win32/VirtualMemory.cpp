#include "platform/win32/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr size_t kAllocationGranularity = 65536;

size_t RoundUp(size_t value, size_t multiple) { return (value + multiple - 1) & ~(multiple - 1); }
}  // namespace

size_t GetPageSize() {
  static const size_t pageSize = size_t(::sysconf(_SC_PAGESIZE));
  return pageSize;
}

size_t GetAllocationGranularity() { return kAllocationGranularity; }

void* VirtualAlloc(size_t size, size_t alignment) {
  if (alignment < kAllocationGranularity) alignment = kAllocationGranularity;
  if (size == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
  size_t length = RoundUp(size, GetPageSize());
  if (length < size || length + alignment < length) return nullptr;
  // Map enough to find an aligned start, then give back the ends.
  size_t span = length + alignment;
  void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  uintptr_t start = uintptr_t(mapped);
  uintptr_t aligned = (start + alignment - 1) & ~uintptr_t(alignment - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  uintptr_t end = aligned + length;
  uintptr_t mappedEnd = start + span;
  if (mappedEnd > end) ::munmap(reinterpret_cast<void*>(end), mappedEnd - end);
  return reinterpret_cast<void*>(aligned);
}

void VirtualFree(void* address, size_t size) {
  if (!address || size == 0) return;
  ::munmap(address, RoundUp(size, GetPageSize()));
}

}  // namespace platform
