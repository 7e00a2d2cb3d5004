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

constexpr size_t kSegmentSize = 262144;  // also the alignment of every region of the heap
constexpr size_t kHeaderSize = 128;
constexpr size_t kMaxSmall = 32768;
constexpr size_t kTrimThreshold = 2097152;  // wholly free segments kept beyond this go back
constexpr size_t kFailSize = 0xFFFFFFC0;
constexpr uint64_t kMagic = 0x4c65614865617021ull;
constexpr uint32_t kDirectClass = 0xFFFFFFFF;

// 16-byte steps up to 256, then four steps per doubling up to 32 KiB.
constexpr size_t kClassCount = 16 + 7 * 4;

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

// The record of a region. A block's region is found by masking its address; the record sits
// a few cache lines into the region, varied by the region's address, because records at
// 256 KiB-aligned addresses would all compete for the same cache sets.
struct Segment {
  // What every request touches comes first, within one cache line.
  uint64_t magic;
  uint32_t sizeClass;
  uint32_t liveCount;
  FreeBlock* freeList;
  char* bump;  // blocks from here on were never handed out
  char* end;
  char* firstBlock;
  uint64_t reciprocal;  // 2^40 / blockSize, rounded up: offsets are checked without dividing
  uint32_t blockSize;
  bool listed;
  Segment* prev;
  Segment* next;
  char* base;
  size_t mappedLength;
};
static_assert(sizeof(Segment) <= kHeaderSize);
static_assert(offsetof(Segment, listed) < 64);

constexpr size_t kColours = 32;
constexpr size_t kColourStep = 64;

Segment* RecordOf(uintptr_t base) {
  return reinterpret_cast<Segment*>(base + ((base / kSegmentSize) % kColours) * kColourStep);
}

struct Heap {
  Segment* available[kClassCount];  // segments of each class with room
  Segment* emptyCache;
  size_t cachedSegments;
  size_t segmentCount;
  size_t systemBytes;
  size_t directCount;
  size_t liveObjects;
  bool checked;
};

// Constant-initialised: objects may be made during static start-up.
constinit Heap g_heap{};

[[noreturn]] void Corrupted(const void* p) {
  std::fprintf(stderr, "rkLeaAllocator: corrupted or foreign block %p\n", p);
  std::abort();
}

bool IsPowerOfTwo(size_t v) { return v != 0 && (v & (v - 1)) == 0; }

void CheckSystem() {
  if (g_heap.checked) return;
  if (!IsPowerOfTwo(platform::GetPageSize()) || !IsPowerOfTwo(platform::GetAllocationGranularity())) {
    std::fprintf(stderr, "rkLeaAllocator: page size or allocation granularity is not a power of two\n");
    std::abort();
  }
  g_heap.checked = true;
}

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

// A region with its record in place; null when the system has no memory left.
Segment* MapRegion(size_t length) {
  CheckSystem();
  void* p = platform::VirtualAlloc(length, kSegmentSize);
  if (!p) return nullptr;
  LEA_REGISTER(p, length);
  g_heap.systemBytes += length;
  Segment* s = RecordOf(uintptr_t(p));
  s->base = static_cast<char*>(p);
  s->mappedLength = length;
  return s;
}

void UnmapRegion(Segment* s) {
  char* base = s->base;
  size_t length = s->mappedLength;
  s->magic = 0;
  LEA_UNPOISON(base, length);
  LEA_UNREGISTER(base, length);
  platform::VirtualFree(base, length);
  g_heap.systemBytes -= length;
}

Segment* NewSegment(uint32_t sizeClass) {
  Segment* s = g_heap.emptyCache;
  if (s) {
    g_heap.emptyCache = s->next;
    --g_heap.cachedSegments;
  } else {
    s = MapRegion(kSegmentSize);
    if (!s) return nullptr;
    ++g_heap.segmentCount;
  }
  s->magic = kMagic;
  s->sizeClass = sizeClass;
  s->liveCount = 0;
  s->blockSize = kClassSizes[sizeClass];
  s->reciprocal = (uint64_t(1) << 40) / s->blockSize + 1;
  s->firstBlock = reinterpret_cast<char*>(s) + kHeaderSize;
  s->bump = s->firstBlock;
  s->end = s->base + kSegmentSize;
  s->freeList = nullptr;
  LEA_POISON(s->firstBlock, size_t(s->end - s->firstBlock));
  Link(s);
  return s;
}

// A wholly free segment: cached while the cache stays within the trim threshold.
void RetireSegment(Segment* s) {
  if ((g_heap.cachedSegments + 1) * kSegmentSize <= kTrimThreshold) {
    s->sizeClass = kClassCount;  // belongs to no class while cached
    s->next = g_heap.emptyCache;
    g_heap.emptyCache = s;
    ++g_heap.cachedSegments;
    return;
  }
  --g_heap.segmentCount;
  UnmapRegion(s);
}

void* AllocDirect(size_t size) {
  // Room for the record at any colour, then the block.
  Segment* s = MapRegion(kColours * kColourStep + kHeaderSize + size);
  if (!s) return nullptr;
  s->magic = kMagic;
  s->sizeClass = kDirectClass;
  ++g_heap.directCount;
  ++g_heap.liveObjects;
  return reinterpret_cast<char*>(s) + kHeaderSize;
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
  Segment* s = RecordOf(uintptr_t(p) & ~uintptr_t(kSegmentSize - 1));
  if (s->magic != kMagic) Corrupted(object);
  if (s->sizeClass == kDirectClass) {
    if (p != reinterpret_cast<char*>(s) + kHeaderSize) Corrupted(object);
    --g_heap.directCount;
    --g_heap.liveObjects;
    UnmapRegion(s);
    return;
  }
  if (s->sizeClass >= kClassCount || p < s->firstBlock || p >= s->bump || s->liveCount == 0) Corrupted(object);
  // Exact for offsets within a segment: offset * blockSize stays below 2^40.
  uint64_t offset = uint64_t(p - s->firstBlock);
  if (((offset * s->reciprocal) >> 40) * s->blockSize != offset) Corrupted(object);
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
  if (s->liveCount == 0 && (s->prev || s->next)) {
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
