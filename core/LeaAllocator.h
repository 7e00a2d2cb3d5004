#pragma once
// The heap of the objects the game makes and drops in large numbers (world elements, item
// definitions and instances, damage records): a pool of its own beside the C runtime heap,
// without locking, reached through the class-level operators of rkLeaAllocator. Requests up
// to 32 KiB come from size-class segments of 256 KiB in one reserved address range; larger
// ones get a region of their own. Wholly free segments beyond 2 MiB go back to the system.
// Objects of these classes are made and dropped on one thread at a time.

#include <cstddef>

// Base of every class allocated from the pooled heap; it has no data and no virtual
// operations. Array forms are not declared: arrays of these classes are not made.
class rkLeaAllocator {
 public:
  // Memory for one object; null when the request is at least 0xFFFFFFC0 bytes or the system
  // has no memory left, and the new-expression then yields null without constructing.
  static void* operator new(std::size_t size) noexcept;
  // Gives the object's memory back to the pool; aborts on a pointer the pool did not hand out.
  static void operator delete(void* object) noexcept;
  // Construction in place stays available to containers.
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}
};

// What the pooled heap holds from the system, for diagnostics and tests.
struct LeaHeapStats {
  size_t systemBytes = 0;     // mapped from the system, segments and own regions
  size_t segmentCount = 0;    // size-class segments held, in use or cached
  size_t cachedSegments = 0;  // wholly free segments kept for reuse
  size_t directCount = 0;     // live requests served by a region of their own
  size_t liveObjects = 0;     // blocks handed out and not yet returned
};

LeaHeapStats GetLeaHeapStats();
