/*
 * Exercises the pooled operator new and delete that a class gains by deriving from rkLeaAllocator,
 * both through new expressions and by direct calls with raw sizes. The heap's counters are shared
 * by the whole process, so tests take a reading first and compare later readings with it instead
 * of with fixed numbers. Releases are checked by those counters and by whether the same address is
 * handed out again.
 */
#include "core/LeaAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

struct Small : rkLeaAllocator {
  char data[48];
};

// The virtual destructor lets a Creature be deleted through an Element pointer.
struct Element : rkLeaAllocator {
  virtual ~Element() = default;
  double values[20];
};

struct Creature : Element {
  char more[900];
};

// Larger than a whole segment, so it cannot be served from one.
struct Huge : rkLeaAllocator {
  char data[300000];
};

struct Refuses : rkLeaAllocator {
  Refuses() { throw 5; }
  char data[64];
};

constexpr size_t kSegment = 262144;

}  // namespace

TEST(PoolTest, FreedBlockIsHandedOutAgainFirst) {
  size_t live = GetLeaHeapStats().liveObjects;
  Small* a = new Small;
  Small* b = new Small;
  EXPECT_NE(a, b);
  EXPECT_EQ(GetLeaHeapStats().liveObjects, live + 2);
  delete a;
  Small* c = new Small;
  // The block released last is the first to be reused, although b is still held.
  EXPECT_EQ(c, a);
  delete b;
  delete c;
  EXPECT_EQ(GetLeaHeapStats().liveObjects, live);
}

TEST(PoolTest, BlocksOfEverySizeAreAlignedAndDisjoint) {
  const size_t sizes[] = {0, 1, 15, 16, 17, 100, 256, 257, 1000, 4096, 5000, 32767, 32768, 32769, 70000};
  std::vector<void*> blocks;
  for (size_t size : sizes) {
    void* p = rkLeaAllocator::operator new(size);
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(uintptr_t(p) % 16, 0u) << size;
    // Each block is filled with its own number, 1 to 15, and read only after all are written, so
    // an overlap would show as a foreign byte. Size 0 must still give a usable address.
    std::memset(p, int(blocks.size() + 1), size);
    blocks.push_back(p);
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    const unsigned char* bytes = static_cast<const unsigned char*>(blocks[i]);
    for (size_t k = 0; k < sizes[i]; ++k) ASSERT_EQ(bytes[k], i + 1) << "size " << sizes[i] << " byte " << k;
    rkLeaAllocator::operator delete(blocks[i]);
  }
}

TEST(PoolTest, DeleteThroughTheBaseReturnsTheDerivedObject) {
  size_t live = GetLeaHeapStats().liveObjects;
  Creature* c = new Creature;
  ASSERT_NE(c, nullptr);
  // Touches the last byte to show that the block covers the whole derived object.
  c->more[sizeof c->more - 1] = 1;
  Element* e = c;
  delete e;
  EXPECT_EQ(GetLeaHeapStats().liveObjects, live);
  // The block comes back for the next creature.
  Element* again = new Creature;
  EXPECT_EQ(again, e);
  delete again;
}

TEST(PoolTest, LargeRequestsGetARegionOfTheirOwn) {
  LeaHeapStats before = GetLeaHeapStats();
  Huge* h = new Huge;
  ASSERT_NE(h, nullptr);
  h->data[sizeof h->data - 1] = 1;
  LeaHeapStats held = GetLeaHeapStats();
  EXPECT_EQ(held.directCount, before.directCount + 1);
  EXPECT_GE(held.systemBytes, before.systemBytes + sizeof(Huge));
  delete h;
  LeaHeapStats after = GetLeaHeapStats();
  EXPECT_EQ(after.directCount, before.directCount);
  // The region goes back to the system at once on delete; it is not kept in the segment cache.
  EXPECT_EQ(after.systemBytes, before.systemBytes);
}

// Failure is reported as nullptr, not by an exception. SIZE_MAX matters because rounding it up
// would wrap around to a small size. Releasing nullptr does nothing.
TEST(PoolTest, RequestAtTheLimitFails) {
  EXPECT_EQ(rkLeaAllocator::operator new(0xFFFFFFC0), nullptr);
  EXPECT_EQ(rkLeaAllocator::operator new(SIZE_MAX), nullptr);
  rkLeaAllocator::operator delete(nullptr);
}

TEST(PoolTest, WhollyFreeSegmentsGoBackBeyondTheTrimThreshold) {
  LeaHeapStats before = GetLeaHeapStats();
  std::vector<Small*> many(100000);
  for (Small*& s : many) s = new Small;
  LeaHeapStats full = GetLeaHeapStats();
  // 100000 objects of 48 bytes are 4800000 bytes, a little over 18 segments; asking for 15 leaves
  // room for blocks that were free beforehand.
  EXPECT_GE(full.systemBytes, before.systemBytes + 15 * kSegment);
  // Free in an order that empties segments one after another and out of order.
  for (size_t i = 0; i < many.size(); i += 2) delete many[i];
  // Walks the odd indices downwards. After index 1 the unsigned subtraction wraps to a huge value,
  // which ends the loop.
  for (size_t i = many.size() - 1; i < many.size(); i -= 2) delete many[i];
  LeaHeapStats after = GetLeaHeapStats();
  EXPECT_EQ(after.liveObjects, before.liveObjects);
  // The cache may hold 2097152 / 262144 = 8 segments.
  EXPECT_LE(after.cachedSegments * kSegment, size_t(2097152));
  // What stays is the cache plus one ready segment of the class.
  EXPECT_LE(after.systemBytes, before.systemBytes + 2097152 + kSegment);
  // Cached segments serve other classes again.
  Creature* c = new Creature;
  EXPECT_LE(GetLeaHeapStats().systemBytes, after.systemBytes);
  delete c;
}

TEST(PoolTest, ConstructorThatThrowsGivesTheMemoryBack) {
  size_t live = GetLeaHeapStats().liveObjects;
  // When a constructor throws, the language calls the matching operator delete, so the count must
  // return to where it was.
  EXPECT_THROW(new Refuses, int);
  EXPECT_EQ(GetLeaHeapStats().liveObjects, live);
}

TEST(PoolTest, ConstructionInPlaceStaysAvailable) {
  alignas(16) unsigned char buffer[sizeof(Small)];
  size_t live = GetLeaHeapStats().liveObjects;
  // An operator new declared in a class hides the global placement form, so the base has to offer
  // one for this to compile.
  Small* s = new (buffer) Small;
  EXPECT_EQ(static_cast<void*>(s), static_cast<void*>(buffer));
  // The buffer is on the stack, so the object is ended by its destructor and never by delete.
  s->~Small();
  EXPECT_EQ(GetLeaHeapStats().liveObjects, live);
}

TEST(PoolDeathTest, ReleaseOfAPointerInsideABlockAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Small* s = new Small;
  // Through an integer, so the compiler does not see the bad release coming.
  volatile uintptr_t inside = uintptr_t(s) + 16;
  EXPECT_DEATH(rkLeaAllocator::operator delete(reinterpret_cast<void*>(inside)), "corrupted or foreign block");
  // The failing release ran only in the child process, so here the block is still intact and is
  // released normally.
  delete s;
}

#if defined(__SANITIZE_ADDRESS__)
// Freed blocks and the unused tail of a block are poisoned, so the sanitizer build catches
// faults in pooled objects as it does for the C runtime heap.
TEST(PoolDeathTest, SanitizerSeesUseAfterReleaseAndOverruns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Small* s = new Small;
        delete s;
        static_cast<volatile char*>(s->data)[0] = 1;
      },
      "use-after-poison");
  // Byte 44 lies in the tail from 40 to 47, inside the block but beyond the size asked for.
  EXPECT_DEATH(
      {
        void* p = rkLeaAllocator::operator new(40);  // a 48-byte block
        static_cast<volatile char*>(p)[44] = 1;
      },
      "use-after-poison");
}
#endif
