#include "core/ProbListBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Random.h"

namespace {

struct Entry {
  float weight = 0.0f;
  int32_t available = 0;
  int id = 0;
};

using List = ProbListBase<Entry, &Entry::weight, 4, &Entry::available>;

// A list with the weights, the entry ids 0, 1, 2 ... in list order.
void Fill(List& list, const std::vector<float>& weights) {
  for (size_t i = 0; i < weights.size(); ++i) {
    Entry e;
    e.weight = weights[i];
    e.id = int(i);
    list.Add(e);
  }
}

class ProbListBaseTest : public testing::Test {
 protected:
  void SetUp() override { SeedRandom(1234); }
  void TearDown() override { ResetRandom(); }
};

TEST_F(ProbListBaseTest, UpdateTotalMakesEveryEntryAvailableAndCountsThem) {
  List list;
  Fill(list, {2.0f, 0.0f, -1.0f, 3.0f, 5.0f});
  list.GetAt(1)->available = 0;
  list.UpdateTotal();
  EXPECT_EQ(list.totalValid, 1);
  EXPECT_EQ(list.totalCount, 5);
  EXPECT_FLOAT_EQ(list.total, 10.0f);  // weights of 0 and below add nothing
  for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetAt(i)->available, 1) << i;

  // Drawing takes entries out of the count; taking the sum again puts them all back.
  list.ExtractRndID();
  list.ExtractRndID();
  EXPECT_EQ(list.totalCount, 3);
  list.UpdateTotal();
  EXPECT_EQ(list.totalCount, 5);
  for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetAt(i)->available, 1) << i;
}

TEST_F(ProbListBaseTest, ExtractRndIDGivesEveryEntryOnceWhateverItsWeightThenMinusOne) {
  List list;
  Fill(list, {1.0f, 0.0f, 100.0f, -5.0f, 1.0f, 0.5f, 7.0f});
  // Slots are not the list positions once an entry was deleted: the slots answered must be
  // those of the entries still in the list.
  list.Delete(list.GetSlotAt(3));
  list.UpdateTotal();
  std::vector<int> ids;
  for (int n = 0; n < 6; ++n) {
    const int slot = list.ExtractRndID();
    ASSERT_GE(slot, 0) << n;
    Entry* entry = list.GetSlot(slot);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->available, 0);
    ids.push_back(entry->id);
    EXPECT_EQ(list.totalCount, 5 - n);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 4, 5, 6}));
  EXPECT_EQ(list.ExtractRndID(), -1);
  EXPECT_EQ(list.totalCount, 0);

  List empty;
  EXPECT_EQ(empty.ExtractRndID(), -1);
}

TEST_F(ProbListBaseTest, ExtractRndIDIgnoresTheWeights) {
  // The first draw out of a light and a heavy entry is even.
  int light = 0;
  const int runs = 4000;
  for (int run = 0; run < runs; ++run) {
    List list;
    Fill(list, {1.0f, 1000.0f});
    const int slot = list.ExtractRndID();
    ASSERT_GE(slot, 0);
    if (list.GetSlot(slot)->id == 0) ++light;
  }
  EXPECT_GT(light, runs * 45 / 100);
  EXPECT_LT(light, runs * 55 / 100);
}

TEST_F(ProbListBaseTest, AnEntryAddedAfterTheSumIsAvailableToTheNextDraw) {
  List list;
  Fill(list, {1.0f});
  list.UpdateTotal();
  EXPECT_EQ(list.GetSlot(list.ExtractRndID())->id, 0);
  Entry late;
  late.weight = 1.0f;
  late.id = 9;
  list.Add(late);  // the sum is stale: every entry counts again
  std::vector<int> ids;
  for (int slot; (slot = list.ExtractRndID()) >= 0;) ids.push_back(list.GetSlot(slot)->id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{0, 9}));
}

TEST_F(ProbListBaseTest, TheEntryFormRaisesTheListErrorWhenNothingIsLeft) {
  List list;
  Fill(list, {3.0f, 4.0f});
  list.UpdateTotal();
  std::vector<int> ids = {list.ExtractRndEntry().id, list.ExtractRndEntry().id};
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{0, 1}));
  EXPECT_EQ(ErrorOf([&] { list.ExtractRndEntry(); }), "ProbListBase: ExtractRndID() failed!");
  List empty;
  EXPECT_EQ(ErrorOf([&] { empty.ExtractRndEntry(); }), "ProbListBase: ExtractRndID() failed!");
}

TEST_F(ProbListBaseTest, PickWeightedIgnoresAvailability) {
  List list;
  Fill(list, {1.0f, 3.0f});
  list.UpdateTotal();
  for (int slot; (slot = list.ExtractRndID()) >= 0;) {
  }
  // Both entries are taken, yet the weighted choice still sees them by weight.
  struct Case {
    float draw;
    int id;
  } cases[] = {{0.0f, 0}, {0.24f, 0}, {0.26f, 1}, {0.99f, 1}};
  for (const Case& c : cases) EXPECT_EQ(list.GetSlot(list.PickWeighted(c.draw))->id, c.id) << c.draw;
}

}  // namespace
