#include "core/LeaAllocator.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/win32/VirtualMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define LEA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define LEA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
// Objects in the pool may hold the only pointers to malloc memory: the leak checker must
// look into the segments.
#define LEA_REGISTER(p, n) __lsan_register_root_region((p), (n))
#define LEA_UNREGISTER(p, n) __lsan_unregister_root_region((p), (n))
#else
#define LEA_POISON(p, n) ((void)(p), (void)(n))
#define LEA_UNPOISON(p, n) ((void)(p), (void)(n))
#define LEA_REGISTER(p, n) ((void)(p), (void)(n))
#define LEA_UNREGISTER(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t kSegmentSize = 262144;
constexpr size_t kMaxSegments = 65536;  // 16 GiB of address space for the size classes
constexpr size_t kDirectHeader = 64;
constexpr size_t kMaxSmall = 32768;
constexpr size_t kTrimThreshold = 2097152;  // wholly free segments kept beyond this go back
constexpr size_t kFailSize = 0xFFFFFFC0;
constexpr uint64_t kMagic = 0x4c65614865617021ull;

// 16-byte steps up to 256, then four steps per doubling up to 32 KiB.
constexpr size_t kClassCount = 16 + 7 * 4;
constexpr uint32_t kNoClass = kClassCount;  // a segment cached or given back

constexpr std::array<uint32_t, kClassCount> MakeClassSizes() {
  std::array<uint32_t, kClassCount> sizes{};
  size_t n = 0;
  for (uint32_t s = 16; s <= 256; s += 16) sizes[n++] = s;
  for (uint32_t base = 256; base < kMaxSmall; base *= 2)
    for (uint32_t step = 1; step <= 4; ++step) sizes[n++] = base + step * (base / 4);
  return sizes;
}
constexpr std::array<uint32_t, kClassCount> kClassSizes = MakeClassSizes();

// Class of every request size in 16-byte units (index (size + 15) / 16).
constexpr std::array<uint8_t, kMaxSmall / 16 + 1> MakeClassTable() {
  std::array<uint8_t, kMaxSmall / 16 + 1> table{};
  size_t c = 0;
  for (size_t units = 0; units < table.size(); ++units) {
    while (kClassSizes[c] < units * 16) ++c;
    table[units] = uint8_t(c);
  }
  return table;
}
constexpr std::array<uint8_t, kMaxSmall / 16 + 1> kClassOf = MakeClassTable();
static_assert(kClassSizes[kClassCount - 1] == kMaxSmall);

struct FreeBlock {
  FreeBlock* next;
};

// The record of one segment of the size classes. The records sit together in one table
// outside the segments, indexed by the segment's place in the reserved range, so a release
// finds its record without touching another page.
struct alignas(64) Segment {
  FreeBlock* freeList;
  char* bump;  // blocks from here on were never handed out
  char* end;
  uint64_t reciprocal;  // 2^40 / blockSize, rounded up: offsets are checked without dividing
  uint32_t blockSize;
  uint32_t sizeClass;  // kNoClass while cached or given back
  uint32_t liveCount;
  bool listed;
  Segment* prev;
  Segment* next;
};
static_assert(sizeof(Segment) == 64);

// A request above the largest class gets a region of its own with this record in front.
struct DirectRegion {
  uint64_t magic;
  size_t length;
};
static_assert(sizeof(DirectRegion) <= kDirectHeader);

struct Heap {
  char* base;  // the reserved range of the segments
  size_t maxSegments;  // segments the reserved range holds
  size_t usedSegments;  // segments below this index have been committed at some time
  Segment* available[kClassCount];  // segments of each class with room
  Segment* emptyCache;  // wholly free segments kept committed
  Segment* released;  // segments given back to the system, to be committed again first
  size_t cachedSegments;
  size_t segmentCount;
  size_t systemBytes;
  size_t directCount;
  size_t liveObjects;
  bool failed;  // the range could not be reserved
};

// Constant-initialised: objects may be made during static start-up.
constinit Heap g_heap{};
constinit Segment g_records[kMaxSegments]{};

[[noreturn]] void Corrupted(const void* p) {
  std::fprintf(stderr, "rkLeaAllocator: corrupted or foreign block %p\n", p);
  std::abort();
}

bool IsPowerOfTwo(size_t v) { return v != 0 && (v & (v - 1)) == 0; }

bool ReserveRange() {
  if (g_heap.base) return true;
  if (g_heap.failed) return false;
  if (!IsPowerOfTwo(platform::GetPageSize()) || !IsPowerOfTwo(platform::GetAllocationGranularity())) {
    std::fprintf(stderr, "rkLeaAllocator: page size or allocation granularity is not a power of two\n");
    std::abort();
  }
  // Less address space where the process is limited.
  for (size_t segments = kMaxSegments; segments >= 256 && !g_heap.base; segments /= 4) {
    g_heap.base = static_cast<char*>(platform::VirtualReserve(segments * kSegmentSize, kSegmentSize));
    if (g_heap.base) g_heap.maxSegments = segments;
  }
  g_heap.failed = g_heap.base == nullptr;
  return !g_heap.failed;
}

char* SegmentMemory(const Segment* s) { return g_heap.base + size_t(s - g_records) * kSegmentSize; }

void Link(Segment* s) {
  Segment*& head = g_heap.available[s->sizeClass];
  s->prev = nullptr;
  s->next = head;
  if (head) head->prev = s;
  head = s;
  s->listed = true;
}

void Unlink(Segment* s) {
  Segment*& head = g_heap.available[s->sizeClass];
  if (s->prev) s->prev->next = s->next;
  else head = s->next;
  if (s->next) s->next->prev = s->prev;
  s->prev = s->next = nullptr;
  s->listed = false;
}

// A committed segment that belongs to no class: cached, given back earlier, or new.
Segment* TakeSegment() {
  if (Segment* s = g_heap.emptyCache) {
    g_heap.emptyCache = s->next;
    --g_heap.cachedSegments;
    return s;
  }
  Segment* s = g_heap.released;
  if (s) {
    g_heap.released = s->next;
  } else {
    if (!ReserveRange() || g_heap.usedSegments == g_heap.maxSegments) return nullptr;
    s = &g_records[g_heap.usedSegments++];
  }
  char* memory = SegmentMemory(s);
  if (!platform::VirtualCommit(memory, kSegmentSize)) {
    s->next = g_heap.released;
    g_heap.released = s;
    return nullptr;
  }
  LEA_REGISTER(memory, kSegmentSize);
  g_heap.systemBytes += kSegmentSize;
  ++g_heap.segmentCount;
  return s;
}

Segment* NewSegment(uint32_t sizeClass) {
  Segment* s = TakeSegment();
  if (!s) return nullptr;
  char* memory = SegmentMemory(s);
  s->sizeClass = sizeClass;
  s->liveCount = 0;
  s->blockSize = kClassSizes[sizeClass];
  s->reciprocal = (uint64_t(1) << 40) / s->blockSize + 1;
  s->bump = memory;
  s->end = memory + kSegmentSize;
  s->freeList = nullptr;
  LEA_POISON(memory, kSegmentSize);
  Link(s);
  return s;
}

// A wholly free segment: cached while the cache stays within the trim threshold, otherwise
// its memory goes back to the system.
void RetireSegment(Segment* s) {
  s->sizeClass = kNoClass;
  if ((g_heap.cachedSegments + 1) * kSegmentSize <= kTrimThreshold) {
    s->next = g_heap.emptyCache;
    g_heap.emptyCache = s;
    ++g_heap.cachedSegments;
    return;
  }
  char* memory = SegmentMemory(s);
  LEA_UNPOISON(memory, kSegmentSize);
  LEA_UNREGISTER(memory, kSegmentSize);
  platform::VirtualDecommit(memory, kSegmentSize);
  g_heap.systemBytes -= kSegmentSize;
  --g_heap.segmentCount;
  s->next = g_heap.released;
  g_heap.released = s;
}

void* AllocDirect(size_t size) {
  size_t length = kDirectHeader + size;
  void* memory = platform::VirtualAlloc(length, kSegmentSize);
  if (!memory) return nullptr;
  LEA_REGISTER(memory, length);
  DirectRegion* region = static_cast<DirectRegion*>(memory);
  region->magic = kMagic;
  region->length = length;
  g_heap.systemBytes += length;
  ++g_heap.directCount;
  ++g_heap.liveObjects;
  return static_cast<char*>(memory) + kDirectHeader;
}

void ReleaseDirect(char* p) {
  DirectRegion* region = reinterpret_cast<DirectRegion*>(uintptr_t(p) & ~uintptr_t(kSegmentSize - 1));
  if (p != reinterpret_cast<char*>(region) + kDirectHeader || region->magic != kMagic) Corrupted(p);
  size_t length = region->length;
  region->magic = 0;
  LEA_UNREGISTER(region, length);
  platform::VirtualFree(region, length);
  g_heap.systemBytes -= length;
  --g_heap.directCount;
  --g_heap.liveObjects;
}

void* Allocate(size_t size) {
  if (size >= kFailSize) return nullptr;
  if (size == 0) size = 1;
  if (size > kMaxSmall) return AllocDirect(size);
  uint32_t sizeClass = kClassOf[(size + 15) >> 4];
  Segment* s = g_heap.available[sizeClass];
  if (!s) {
    s = NewSegment(sizeClass);
    if (!s) return nullptr;
  }
  char* p;
  if (FreeBlock* b = s->freeList) {
    LEA_UNPOISON(b, sizeof(FreeBlock));
    s->freeList = b->next;
    p = reinterpret_cast<char*>(b);
  } else {
    p = s->bump;
    s->bump += s->blockSize;
  }
  LEA_POISON(p, s->blockSize);
  LEA_UNPOISON(p, size);
  ++s->liveCount;
  ++g_heap.liveObjects;
  if (!s->freeList && s->bump + s->blockSize > s->end) Unlink(s);
  return p;
}

void Release(void* object) {
  if (!object) return;
  char* p = static_cast<char*>(object);
  // Unsigned: an address below the range wraps round to a large offset.
  size_t offset = size_t(uintptr_t(p) - uintptr_t(g_heap.base));
  if (!g_heap.base || offset >= g_heap.maxSegments * kSegmentSize) {
    ReleaseDirect(p);
    return;
  }
  Segment* s = &g_records[offset / kSegmentSize];
  uint64_t inSegment = offset % kSegmentSize;
  // Exact for offsets within a segment: inSegment * blockSize stays below 2^40.
  if (s->sizeClass >= kClassCount || p >= s->bump || s->liveCount == 0 ||
      ((inSegment * s->reciprocal) >> 40) * s->blockSize != inSegment)
    Corrupted(object);
  LEA_UNPOISON(p, sizeof(FreeBlock));
  FreeBlock* b = reinterpret_cast<FreeBlock*>(p);
  b->next = s->freeList;
  s->freeList = b;
  LEA_POISON(p, s->blockSize);
  --s->liveCount;
  --g_heap.liveObjects;
  // The segment freed into serves the next request of its class, while its block is warm.
  if (g_heap.available[s->sizeClass] != s) {
    if (s->listed) Unlink(s);
    Link(s);
  }
  // Keep one free segment per class ready; give the others up.
  if (s->liveCount == 0 && s->next) {
    Unlink(s);
    RetireSegment(s);
  }
}

}  // namespace

void* rkLeaAllocator::operator new(std::size_t size) noexcept { return Allocate(size); }

void rkLeaAllocator::operator delete(void* object) noexcept { Release(object); }

LeaHeapStats GetLeaHeapStats() {
  LeaHeapStats stats;
  stats.systemBytes = g_heap.systemBytes;
  stats.segmentCount = g_heap.segmentCount;
  stats.cachedSegments = g_heap.cachedSegments;
  stats.directCount = g_heap.directCount;
  stats.liveObjects = g_heap.liveObjects;
  return stats;
}
