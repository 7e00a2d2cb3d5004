/*
 * Checks the slot containers: DynaMem and DynaMemSort, which own their elements, and DynaPtrList,
 * which holds pointers to objects of the caller. Two numberings run through the tests. A slot id,
 * as returned by Add and taken by GetSlot and Delete, stays with an element until it is moved or
 * the list is compacted; a position, taken by GetAt and GetIdAt, runs from 0 to the count and
 * shifts as entries go or are sorted. Calls that must fail run through ErrorOf, whose result is
 * compared with the expected message. The third template argument decides whether assignment and
 * copy construction copy the elements.
 */
#include "core/DynaMem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Counts its living instances, so a test can tell how many elements the lists hold or have
// destroyed. The copy constructor has to count as well: without it each copied element would lower
// the total on destruction without having raised it.
struct Counted {
  static int live;
  int value = 0;
  Counted() { ++live; }
  Counted(const Counted& o) : value(o.value) { ++live; }
  ~Counted() { --live; }
};
int Counted::live = 0;

// Lists the slot ids by position. After a delete the ids have gaps, while the positions stay
// dense: slots 0, 2 and 4 are read at positions 0, 1 and 2.
template <class List>
std::vector<int> IdsInOrder(List& list) {
  std::vector<int> ids;
  for (int i = 0; i < list.GetCount(); ++i) ids.push_back(list.GetIdAt(i));
  return ids;
}

// The values in the same position order as IdsInOrder, so that the two results can be matched
// entry by entry.
template <class List>
std::vector<int> ValuesInOrder(List& list) {
  std::vector<int> values;
  for (int i = 0; i < list.GetCount(); ++i) values.push_back(*list.GetAt(i));
  return values;
}

// Returns the starting capacity for N and the next two after it. Each Add fills a slot, and a
// capacity is noted when it differs from the last one seen. For N = 4 the first four elements fit,
// and the fifth Add brings 13. The loop ends only once the list has grown twice, so it needs a
// list that is not fixed.
template <int N>
std::vector<int> Capacities() {
  DynaMem<int, N, 1> list;
  std::vector<int> seen{list.GetCapacity()};
  while (seen.size() < 3) {
    list.Add(0);
    if (list.GetCapacity() != seen.back()) seen.push_back(list.GetCapacity());
  }
  return seen;
}

}  // namespace

// Each step is old + old / 4 + 8 in whole numbers. From 4 that is 4 + 1 + 8 = 13, then 13 + 3 + 8
// = 24. The constant 8 lets a list of capacity 0 or 1 grow at all, as a quarter of those is 0.
TEST(DynaMemTest, GrowsByAQuarterPlusEight) {
  EXPECT_EQ(Capacities<0>(), (std::vector<int>{0, 8, 18}));
  EXPECT_EQ(Capacities<1>(), (std::vector<int>{1, 9, 19}));
  EXPECT_EQ(Capacities<2>(), (std::vector<int>{2, 10, 20}));
  EXPECT_EQ(Capacities<4>(), (std::vector<int>{4, 13, 24}));
  EXPECT_EQ(Capacities<8>(), (std::vector<int>{8, 18, 30}));
  EXPECT_EQ(Capacities<16>(), (std::vector<int>{16, 28, 43}));
  EXPECT_EQ(Capacities<20>(), (std::vector<int>{20, 33, 49}));
  EXPECT_EQ(Capacities<32>(), (std::vector<int>{32, 48, 68}));
  EXPECT_EQ(Capacities<64>(), (std::vector<int>{64, 88, 118}));
}

TEST(DynaMemTest, SlotsAreStableIdsAndFreedSlotsAreReusedLowestFirst) {
  DynaMem<int, 4, 1> list;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.Add(i * 10), i);
  EXPECT_EQ(list.GetCapacity(), 13);
  EXPECT_EQ(list.GetCount(), 5);

  // The higher slot is freed first, so the Adds below can tell lowest-first reuse (1, then 3) from
  // reuse in the order of deletion (3, then 1). Slot 5 follows once both gaps are filled.
  EXPECT_EQ(list.Delete(3), 1);
  EXPECT_EQ(list.Delete(1), 1);
  EXPECT_EQ(IdsInOrder(list), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(*list.GetSlot(4), 40);
  EXPECT_EQ(list.GetSlot(1), nullptr);
  EXPECT_EQ(list.GetSlot(-1), nullptr);
  // 13 equals the capacity and is therefore the first id past the end. GetSlot answers null for a
  // free slot and for an id out of range alike, where GetAt reports an error.
  EXPECT_EQ(list.GetSlot(13), nullptr);

  EXPECT_EQ(list.Add(), 1);
  EXPECT_EQ(*list.GetSlot(1), 0);  // default element
  EXPECT_EQ(list.Add(33), 3);
  EXPECT_EQ(list.Add(55), 5);
  EXPECT_EQ(ValuesInOrder(list), (std::vector<int>{0, 0, 20, 33, 40, 55}));
}

// The list has capacity 4 with slots 0 and 1 in use. That separates ids that are in range but free
// (2, 3) from those out of range (-1, 4, 9), and a valid position (0, 1) from an invalid one (2).
TEST(DynaMemTest, ReportsThrowWithTheExactMessages) {
  DynaMem<int, 4, 1> list;
  list.Add(1);
  list.Add(2);
  // The variable gives the null a pointer type, so the call picks the form of Add that takes a
  // pointer and not the one that takes a value.
  const int* none = nullptr;
  struct Case {
    const char* expected;
    std::function<void()> call;
  };
  // The order of the checks shows in the messages. MoveToPos( -1, -1 ) is refused for its range,
  // although a move of a used slot onto itself succeeds, so the range check comes before any
  // shortcut for equal positions.
  const Case cases[] = {
      {"Can not delete object nr: 3", [&] { list.Delete(3); }},
      {"Can not delete object nr: -1", [&] { list.Delete(-1); }},
      {"Can not delete object nr: 4", [&] { list.Delete(4); }},
      {"Null pointer added !", [&] { list.Add(none); }},
      {"Invalid index in GetAt( 2 )", [&] { list.GetAt(2); }},
      {"Invalid index in GetAt( -1 )", [&] { list.GetAt(-1); }},
      {"Invalid index in GetIdAt( 2 )", [&] { list.GetIdAt(2); }},
      {"New size too small", [&] { list.SetSize(1); }},
      {"Tried to move to occupied position: 1", [&] { list.MoveToPos(0, 1); }},
      {"Tried to move unoccupied position: 2", [&] { list.MoveToPos(2, 3); }},
      {"Invalid position in MoveToPos( -1, 3 )", [&] { list.MoveToPos(-1, 3); }},
      {"Invalid position in MoveToPos( 0, -2 )", [&] { list.MoveToPos(0, -2); }},
      {"Invalid position in MoveToPos( 9, 3 )", [&] { list.MoveToPos(9, 3); }},
      {"Invalid position in MoveToPos( -1, -1 )", [&] { list.MoveToPos(-1, -1); }},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.expected);
  // All the refused calls together must leave the contents as they were.
  EXPECT_EQ(ValuesInOrder(list), (std::vector<int>{1, 2}));

  // The report is logged under the class name of the reporter before it is thrown.
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Error:ErrorClassSimple: Can not delete object nr: 3"),
            std::string::npos);
}

// Fixing a list forbids any change of its capacity, not the use of free slots. Compact and a move
// past the end give the SetSize() message, as both need a new size: slot 5 lies outside the
// capacity of 2.
TEST(DynaMemTest, FixedListNeitherGrowsNorResizes) {
  DynaMem<int, 2, 1> list;
  list.Add(1);
  list.Fix();
  list.Add(2);  // a free slot remains usable
  EXPECT_EQ(ErrorOf([&] { list.Add(3); }), "Can not expand fixed list");
  EXPECT_EQ(ErrorOf([&] { list.SetSize(10); }), "Can not SetSize() of fixed list");
  EXPECT_EQ(ErrorOf([&] { list.Compact(); }), "Can not SetSize() of fixed list");
  EXPECT_EQ(ErrorOf([&] { list.MoveToPos(0, 5); }), "Can not SetSize() of fixed list");
  EXPECT_EQ(list.GetCapacity(), 2);
  list.Unfix();
  // Unfixing restores normal growth: both slots are taken, so the element goes to slot 2 and the
  // capacity becomes 2 + 0 + 8 = 10.
  EXPECT_EQ(list.Add(3), 2);
  EXPECT_EQ(list.GetCapacity(), 10);
}

// While a list is fixed, a delete does not close up the positions, which allows deleting inside a
// loop over them. In a list that is not fixed the next entry would slide into the position just
// handled and be skipped.
TEST(DynaMemTest, FixedListKeepsItsOrderWhileEntriesAreDeleted) {
  DynaMem<int, 8, 1> list;
  for (int i = 0; i < 6; ++i) list.Add(i);
  list.Fix();
  // Taken before the first delete, so the loop covers all six original positions whatever the
  // count does meanwhile.
  const int n = list.GetCount();
  for (int i = 0; i < n; ++i) {
    const int* e = list.GetAt(i);
    // The null test comes first, as GetAt yields null for a position whose entry is gone.
    if (e && *e % 2 == 0) list.Delete(list.GetIdAt(i));
  }
  EXPECT_EQ(list.GetAt(0), nullptr);  // stale position of a deleted entry
  EXPECT_EQ(*list.GetAt(1), 1);
  list.Unfix();
  // Unfixing closes the gaps: the entries from positions 1, 3 and 5 now stand at 0, 1 and 2.
  EXPECT_EQ(ValuesInOrder(list), (std::vector<int>{1, 3, 5}));
}

TEST(DynaMemTest, SetSizeKeepsSlotsAndRefusesToCutUsedOnes) {
  DynaMem<int, 8, 1> list;
  for (int i = 0; i < 6; ++i) list.Add(i);
  // One element is left, but it sits in slot 5. The smallest size allowed follows from the highest
  // used slot and not from the count, so 3 is refused and 6 accepted.
  for (int i = 0; i < 5; ++i) list.Delete(i);
  EXPECT_EQ(ErrorOf([&] { list.SetSize(3); }), "New size too small");
  EXPECT_TRUE(list.SetSize(6));
  EXPECT_EQ(list.GetCapacity(), 6);
  EXPECT_EQ(*list.GetSlot(5), 5);
  EXPECT_EQ(list.Add(0), 0);

  DynaMem<int, 8, 1> empty;
  EXPECT_TRUE(empty.SetSize(0));
  EXPECT_EQ(ErrorOf([&] { empty.SetSize(-1); }), "New size too small");
  // A list cut to capacity 0 still grows on the next Add, to 0 + 0 + 8 = 8.
  EXPECT_EQ(empty.Add(7), 0);
  EXPECT_EQ(empty.GetCapacity(), 8);
}

TEST(DynaMemTest, MoveToPosGrowsAndFreesTheSource) {
  DynaMem<int, 4, 1> list;
  for (int i = 0; i < 5; ++i) list.Add(i);
  ASSERT_EQ(list.GetCapacity(), 13);
  // The target slot decides the new size here. Growing step by step from 13 would give 24, 38 and
  // 55, not 51.
  EXPECT_TRUE(list.MoveToPos(2, 40));
  EXPECT_EQ(list.GetCapacity(), 51);
  EXPECT_EQ(*list.GetSlot(40), 2);
  EXPECT_EQ(list.GetSlot(2), nullptr);
  EXPECT_EQ(IdsInOrder(list), (std::vector<int>{0, 1, 3, 4, 40}));
  // Moving a used slot onto itself counts as success and not as a move to an occupied position.
  EXPECT_TRUE(list.MoveToPos(3, 3));
  EXPECT_FALSE(list.MoveToPos(0, 1, false));  // occupied, silently
  EXPECT_FALSE(list.MoveToPos(5, 6, false));  // unoccupied, silently
  EXPECT_EQ(list.Add(9), 2);  // the search starts at the freed source
}

// Compact gives out new slot ids in the current order. Slots 0, 1 and 2 hold 5, 7 and 4; sorted,
// the ids read 2, 0, 1, and after Compact value 4 is in slot 0, 5 in slot 1 and 7 in slot 2. Ids
// kept from before no longer fit.
TEST(DynaMemTest, CompactRenumbersInOrder) {
  DynaMemSort<int, 8, 1> list;
  for (int v : {5, 1, 4}) list.Add(v);
  list.Delete(1);
  list.Add(7);  // slot 1
  list.Sort();
  list.Compact();
  EXPECT_EQ(list.GetCapacity(), 3);
  EXPECT_EQ(IdsInOrder(list), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ValuesInOrder(list), (std::vector<int>{4, 5, 7}));
  EXPECT_EQ(list.Add(8), 3);
}

TEST(DynaMemTest, OwnsItsElements) {
  // The counter is static and shared by the tests, so each test that reads it sets it to zero
  // first.
  Counted::live = 0;
  {
    DynaMem<Counted, 2, 1> list;
    for (int i = 0; i < 5; ++i) list.Add();
    EXPECT_EQ(Counted::live, 5);
    list.Delete(0);
    EXPECT_EQ(Counted::live, 4);
    list.Clear();
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(list.GetCount(), 0);
    // Clear destroys the elements but keeps the grown capacity, 2 + 0 + 8 = 10, and starts again
    // at slot 0.
    EXPECT_EQ(list.GetCapacity(), 10);
    EXPECT_EQ(list.Add(), 0);
    list.Add();
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(DynaMemTest, AssignmentCopiesOnlyWithTheCopyFlag) {
  Counted::live = 0;
  DynaMem<Counted, 4, 1> source;
  for (int i = 0; i < 6; ++i) source.GetSlot(source.Add())->value = i;
  source.Delete(2);

  DynaMem<Counted, 4, 1> copy;
  // An element in the target before the assignment. It has to be destroyed by it, or the count of
  // live objects below would be 12.
  copy.Add();
  copy = source;
  EXPECT_EQ(copy.GetCount(), 5);
  EXPECT_EQ(copy.GetCapacity(), source.GetCapacity());
  EXPECT_EQ(copy.GetSlot(2), nullptr);
  EXPECT_EQ(copy.GetSlot(5)->value, 5);
  EXPECT_NE(copy.GetSlot(5), source.GetSlot(5));
  // The gap is copied along with the elements, so slot 2 is the first free one here too. That
  // makes 5 elements in the source and 6 in the copy, 11 alive.
  EXPECT_EQ(copy.Add(), 2);
  EXPECT_EQ(Counted::live, 11);

  DynaMem<Counted, 4, 1> constructed(source);
  EXPECT_EQ(constructed.GetCount(), 5);

  const auto& same = copy;
  copy = same;  // self-assignment keeps the list
  EXPECT_EQ(copy.GetCount(), 6);

  // With a copy flag of 0 the assignment empties the target and takes nothing over; the source
  // keeps its element.
  DynaMem<Counted, 4, 0> flat;
  flat.Add();
  DynaMem<Counted, 4, 0> flatSource;
  flatSource.Add();
  flat = flatSource;
  EXPECT_EQ(flat.GetCount(), 0);
  EXPECT_EQ(flatSource.GetCount(), 1);
  DynaMem<Counted, 4, 0> flatConstructed(flatSource);
  EXPECT_EQ(flatConstructed.GetCount(), 0);
}

// Sorting rearranges positions and leaves the elements in their slots: 10, 20 and 30 are read from
// slots 1, 2 and 0. The next Add or Delete returns the list to slot order.
TEST(DynaMemTest, SortLastsUntilTheNextChange) {
  DynaMemSort<int, 4, 1> list;
  for (int v : {30, 10, 20}) list.Add(v);
  list.Sort();
  EXPECT_EQ(*list.GetAt(0), 10);
  EXPECT_EQ(IdsInOrder(list), (std::vector<int>{1, 2, 0}));
  list.Add(5);
  EXPECT_EQ(ValuesInOrder(list), (std::vector<int>{30, 10, 20, 5}));

  int calls = 0;
  // The comparison returns a negative, zero or positive number, and b - a makes the order
  // descending. The context pointer given to Sort reaches every call unchanged, here to count
  // them.
  list.Sort([](const int& a, const int& b, void* context) {
    ++*static_cast<int*>(context);
    return b - a;
  }, &calls);
  EXPECT_GT(calls, 0);
  EXPECT_EQ(ValuesInOrder(list), (std::vector<int>{30, 20, 10, 5}));
  list.Delete(list.GetIdAt(0));
  EXPECT_EQ(ValuesInOrder(list), (std::vector<int>{10, 20, 5}));
}

TEST(DynaMemTest, SortHandlesLargeListsAndBrokenComparisons) {
  // A fixed seed, so each run sorts the same numbers.
  std::mt19937 random(7);
  for (int size : {0, 1, 17, 100, 2048}) {
    DynaMemSort<int, 16, 1> list;
    std::vector<int> expected;
    for (int i = 0; i < size; ++i) {
      int v = int(random() % 50);  // many equal keys
      list.Add(v);
      expected.push_back(v);
    }
    list.Sort();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ValuesInOrder(list), expected) << size;
  }

  DynaMemSort<float, 16, 1> distances;
  for (int i = 0; i < 500; ++i) distances.Add(i % 3 == 0 ? std::nanf("") : float(random() % 100));
  // This yields 0 or 1 and no negative number, and any comparison with NaN is false, so it defines
  // no consistent order. Nothing is claimed about the resulting order, only that Sort ends and no
  // slot is lost or doubled.
  distances.Sort([](const float& a, const float& b) { return a < b; });
  std::vector<int> ids = IdsInOrder(distances);
  std::sort(ids.begin(), ids.end());
  for (int i = 0; i < 500; ++i) ASSERT_EQ(ids[i], i);  // still a permutation of the slots
}

TEST(DynaPtrListTest, HoldsPointersItDoesNotOwn) {
  int a = 1, b = 2, c = 3;
  DynaPtrList<int*, 2, 1> list;
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(&b), 1);
  EXPECT_EQ(list.Add(&c), 2);
  EXPECT_EQ(list.GetCapacity(), 10);
  EXPECT_EQ(list.Find(&b), 1);
  // Remove takes a slot id. Afterwards &c is still in slot 2 but has moved up to position 1.
  EXPECT_EQ(list.Remove(1), 1);
  EXPECT_EQ(list.Find(&b), -1);
  EXPECT_EQ(list.GetAt(1), &c);
  EXPECT_EQ(ErrorOf([&] { list.Remove(1); }), "Can not delete object nr: 1");
  EXPECT_EQ(ErrorOf([&] { list.Remove(10); }), "Can not delete object nr: 10");
  EXPECT_EQ(ErrorOf([&] { list.Add(nullptr); }), "Null pointer added !");
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  // Clear dropped the pointers and left the variables they point to alone.
  EXPECT_EQ(a + b + c, 6);

  DynaPtrList<int*, 2, 0> flat;
  DynaPtrList<int*, 2, 0> flatSource;
  flatSource.Add(&a);
  flat = flatSource;
  EXPECT_EQ(flat.GetCount(), 0);
  DynaPtrList<int*, 2, 1> copy;
  // The list was cleared above, so this lands in slot 0. The copy holds the same address, where a
  // copied DynaMem makes new elements.
  list.Add(&a);
  copy = list;
  EXPECT_EQ(copy.GetSlot(0), &a);
}

// With a third argument MoveToPos works on slots. The flag silences the reports of an occupied
// target or an empty source, which then just return false; a position out of range is reported
// even with the flag off.
TEST(DynaPtrListTest, SlotMoveReportsOnlyWhenAsked) {
  int a = 1, b = 2;
  DynaPtrList<int*, 4, 1> list;
  list.Add(&a);
  list.Add(&b);
  EXPECT_FALSE(list.MoveToPos(0, 1, false));
  EXPECT_FALSE(list.MoveToPos(3, 2, false));
  EXPECT_EQ(ErrorOf([&] { list.MoveToPos(0, 1, true); }), "Tried to move to occupied position: 1");
  EXPECT_EQ(ErrorOf([&] { list.MoveToPos(3, 2, true); }), "Tried to move unoccupied position: 3");
  EXPECT_EQ(ErrorOf([&] { list.MoveToPos(-3, 2, false); }), "Invalid position in MoveToPos( -3, 2 )");
  EXPECT_TRUE(list.MoveToPos(0, 3, false));
  EXPECT_EQ(list.GetSlot(3), &a);
}

// With two arguments MoveToPos works on positions: the entry is taken out, those between move over
// by one, and the same slots stay in use. Moving position 0 to 2 turns 0, 2, 3, 4 into 2, 3, 0, 4,
// so value 0 ends up in slot 3, the third used slot.
TEST(DynaPtrListTest, StackingMoveShiftsTheEntriesBetween) {
  int v[5] = {0, 1, 2, 3, 4};
  DynaPtrList<int*, 8, 1> list;
  for (int& x : v) list.Add(&x);
  list.Remove(1);  // the stack lives in slots 0, 2, 3, 4
  auto stack = [&] {
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(*list.GetAt(i));
    return out;
  };
  list.MoveToPos(0, 2);
  EXPECT_EQ(stack(), (std::vector<int>{2, 3, 0, 4}));
  EXPECT_EQ(list.GetSlot(1), nullptr);
  EXPECT_EQ(list.GetSlot(3), &v[0]);
  list.MoveToPos(3, 1);
  EXPECT_EQ(stack(), (std::vector<int>{2, 4, 3, 0}));
  EXPECT_EQ(ErrorOf([&] { list.MoveToPos(-1, 2); }), "Invalid element in MoveToPos( -1, 2 )");
  // Four entries occupy positions 0 to 3, so 4 is already out of range. A target must be an
  // existing position, and a refused move changes nothing.
  EXPECT_EQ(ErrorOf([&] { list.MoveToPos(1, 4); }), "Invalid position in MoveToPos( 1, 4 )");
  EXPECT_EQ(stack(), (std::vector<int>{2, 4, 3, 0}));
}
