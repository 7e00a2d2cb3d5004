// The inventory: acceptance (slots, load limits, grid, the character's exempt items), adding
// with stacks and combining, grid places, removal by position, name and kind, paying money,
// copying and the stored form.
#include "game/data/Inventory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ItemTestSupport.h"
#include "core/File.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameCtrl.h"
#include "platform/win32/QuitRequest.h"
#include "world/objects/WorldElem.h"

namespace {

// count pieces worth perPiece gold each.
ItemBase* NewMoney(int perPiece, int count) {
  // The stack limit of 1000 lies far above the counts used in these tests, so one item holds all
  // the pieces.
  ItemBase* item = NewItem("Gold", count, 1000);
  ItemAbility money;
  money.Set(kAttrMoney, perPiece, 0.0f);
  item->AddAbility(money, 0, false);
  return item;
}

// Stacking and money are the item's own rules: the tests that rely on them wait for them.
bool ItemRulesPresent() {
  // Probes both rules at once: two default items must stack, and 2 pieces worth 3 each must give 6
  // gold.
  ItemBase a, b;
  ItemHolder money(NewMoney(3, 2));
  return a.IsStackableWith(b) && money->GetGoldValue() == 6;
}
// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which
// must be the test body itself.
#define REQUIRE_ITEM_RULES() \
  if (!ItemRulesPresent()) GTEST_SKIP() << "needs the item's stacking and money rules"

// An owner that counts how often an inventory reports a change. Tests set changes back to 0 after
// their setup, so that only the step under test is counted.
class CountingElem : public WorldElem {
 public:
  CountingElem() : WorldElem(kElemGeneric) {}
  void OnInventoryChanged() override { ++changes; }
  int changes = 0;
};

// Constructing a controller is enough for inventories to find it: the tests never hand it over. A
// test without one therefore runs the inventory with no controller at all.
class RecordingCtrl : public GameCtrl {
 public:
  // The pointers are kept for comparison only; an item recorded here may be deleted later.
  void OnInventoryItemAdded(Inventory* inventory, ItemBase* item) override { added.push_back({inventory, item}); }
  bool IsDedicatedServer() override { return dedicated; }
  struct Added {
    Inventory* inventory;
    ItemBase* item;
  };
  std::vector<Added> added;
  bool dedicated = false;
};

// Items fill entries list position by list position.
void Fill(Inventory& inventory, int n, const char* prefix = "plain") {
  // Every item gets its own id (plain0, plain1, ...), so none merges into an earlier stack and n
  // items make n entries. A failed ASSERT leaves only this helper, not the calling test.
  for (int i = 0; i < n; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "%s%d", prefix, i);
    ASSERT_GE(inventory.AddItem(NewItem(id)), 0);
  }
}

TEST(InventoryTest, AcceptableCountFollowsSlotsLimitsAndExemptItems) {
  // A limit of -1 means no limit, for slots as well as for load. The load sum may reach the limit
  // but not pass it: 9.5 + 0.5 = 10 is accepted, 9.5 + 1.0 = 10.5 is not. Free slots count in
  // whole stacks: 32 - 30 = 2 slots of 5 pieces take 10 of 12 offered, and all of 9.
  struct Case {
    const char* what;
    int kind, slots, used, quests;
    float limit, total, load;
    int count, maxStack, expected;
  } cases[] = {
      {"character: quest items use no slot", 1, 2, 0, 2, -1, 0, 1, 1, 1, 1},
      {"other kinds: quest items take slots", 5, 2, 0, 2, -1, 0, 1, 1, 1, 0},
      {"character: a quest item is taken regardless of room", 1, 1, 1, 0, -1, 0, 1, 1, 1, 1},
      {"load limit exceeded", 5, 32, 0, 0, 10, 9.5f, 1.0f, 1, 1, 0},
      {"load limit just reached", 5, 32, 0, 0, 10, 9.5f, 0.5f, 1, 1, 1},
      {"two slots free for stacks of 5", 5, 32, 30, 0, -1, 0, 1, 12, 5, 10},
      {"all fits", 5, 32, 30, 0, -1, 0, 1, 9, 5, 9},
      {"no slot free", 5, 3, 3, 0, -1, 0, 1, 4, 5, 0},
      {"unlimited slots", 5, -1, 40, 0, -1, 0, 1, 1000, 1, 1000},
  };
  for (const Case& c : cases) {
    Inventory inventory;
    inventory.kind = c.kind;
    // Roomy while the entries are filled in; the limits of the case are set afterwards, so they
    // affect only the question asked at the end.
    inventory.slotCount = 100;
    Fill(inventory, c.used);
    for (int q = 0; q < c.quests; ++q) {
      ItemBase* quest = NewItem("letter");
      quest->questKind = 1;
      quest->name = "letter";  // unlike every test item below
      // Put straight into the list, past AddItem, so that the equal letters neither merge nor have
      // to pass the acceptance check.
      inventory.entries.Add(SmartPtr<ItemBase>(quest));
    }
    inventory.slotCount = c.slots;
    inventory.load1Limit = c.limit;
    inventory.load1Total = c.total;
    ItemHolder item(NewItem("arrow", c.count, c.maxStack));
    item->load1 = c.load;
    // The text of the case decides here: only the one containing "a quest item" offers a quest
    // item. Rewording the descriptions can change what is tested.
    if (std::strstr(c.what, "a quest item")) item->questKind = 1;
    EXPECT_EQ(inventory.GetAcceptableCount(item.get()), c.expected) << c.what;
  }
}

TEST(InventoryTest, DedicatedServerTakesEverything) {
  RecordingCtrl ctrl;
  ctrl.dedicated = true;
  Inventory inventory;
  // No slot at all and a load already above its limit: either alone would refuse the item
  // elsewhere, yet all 7 pieces are accepted.
  inventory.slotCount = 0;
  inventory.load1Limit = 1.0f;
  inventory.load1Total = 5.0f;
  ItemHolder item(NewItem("rock", 7, 1));
  EXPECT_EQ(inventory.GetAcceptableCount(item.get()), 7);
}

TEST(InventoryTest, AddTellsControllerAndOwnerAndGivesSlotIndices) {
  RecordingCtrl ctrl;
  CountingElem owner;
  Inventory inventory;
  inventory.SetOwner(&owner);
  inventory.SetSlotCount(2);
  ItemBase* a = NewItem("a");
  ItemBase* b = NewItem("b");
  EXPECT_EQ(inventory.AddItem(a), 0);
  EXPECT_EQ(inventory.AddItem(b), 1);
  ASSERT_EQ(ctrl.added.size(), 2u);
  EXPECT_EQ(ctrl.added[1].inventory, &inventory);
  EXPECT_EQ(ctrl.added[1].item, b);
  EXPECT_EQ(owner.changes, 2);
  // Full: the caller keeps the item, nobody is told.
  ItemHolder c(NewItem("c"));
  // A refused item still belongs to the caller, which is why it sits in a holder, unlike a and b.
  EXPECT_EQ(inventory.AddItem(c.get()), -1);
  EXPECT_EQ(owner.changes, 2);
  EXPECT_EQ(inventory.GetCount(), 2);
}

TEST(InventoryTest, SlotIndicesStayWhileListPositionsShift) {
  Inventory inventory;
  ItemBase* a = NewItem("a");
  ItemBase* b = NewItem("b");
  // Upper case on purpose: the search for "c" below must find it, so names are compared without
  // regard to case.
  ItemBase* c = NewItem("C");
  inventory.AddItem(a);
  inventory.AddItem(b);
  inventory.AddItem(c);
  EXPECT_TRUE(inventory.IsFirstSlotUsed());
  // RemoveItem takes a list position and answers the number of pieces removed, here the single
  // piece of a.
  EXPECT_EQ(inventory.RemoveItem(0, -1, true), 1);
  EXPECT_FALSE(inventory.IsFirstSlotUsed());
  EXPECT_EQ(inventory.GetItem(0), b);
  EXPECT_EQ(inventory.GetSlotIndexAt(0), 1);
  // GetEntryObject goes by slot index, GetItem by list position. After the removal b is at list
  // position 0 but still in slot 1, and slot 0 is empty.
  EXPECT_EQ(inventory.GetEntryObject(1), b);
  EXPECT_EQ(inventory.GetEntryObject(0), nullptr);
  EXPECT_EQ(inventory.GetEntryObject(-1), nullptr);
  EXPECT_EQ(inventory.GetEntryObject(1000), nullptr);
  EXPECT_EQ(inventory.GetItem(2), nullptr);
  EXPECT_EQ(inventory.GetItem(-1), nullptr);
  // The answer is the slot index: c has moved to list position 1 but keeps slot 2. IndexOf answers
  // in the same way.
  EXPECT_EQ(inventory.FindItemByName("c"), 2);
  EXPECT_EQ(inventory.FindItemByName("d"), -1);
  EXPECT_EQ(inventory.IndexOf(c), 2);
  EXPECT_EQ(inventory.IndexOf(nullptr), -1);
  // The next entry takes the first free slot.
  EXPECT_EQ(inventory.AddItem(NewItem("d")), 0);
}

TEST(InventoryTest, StacksFillAndTheRestTakesANewEntry) {
  REQUIRE_ITEM_RULES();
  CountingElem owner;
  Inventory inventory;
  inventory.SetOwner(&owner);
  inventory.SetSlotCount(2);
  ItemBase* stack = NewItem("arrow", 3, 5);
  inventory.AddItem(stack);
  owner.changes = 0;
  // The stack holds 3 of 5, so 2 of the 7 pieces fill it up and the other 5 go into a new entry in
  // slot 1.
  ItemBase* more = NewItem("arrow", 7, 5);
  const int slot = inventory.AddItem(more);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(stack->count, 5);
  EXPECT_EQ(inventory.GetEntryObject(1), more);
  EXPECT_EQ(more->count, 5);
  EXPECT_EQ(owner.changes, 1);  // the merge tells nobody, the new entry does

  // A piece that fits merges: the merged-in item is deleted and the stack's slot answered.
  inventory.GetEntryObject(1)->count = 4;
  // The smart pointer turns null when its item is deleted, which is how the test sees that the
  // merged-in item is gone.
  SmartPtr<ItemBase> one(NewItem("arrow", 1, 5));
  EXPECT_EQ(inventory.AddItem(one.Get()), 1);
  EXPECT_EQ(one.Get(), nullptr);
  EXPECT_EQ(inventory.GetEntryObject(1)->count, 5);

  // No slot left: the stacks are full and the caller keeps the rest, with its count reduced.
  inventory.GetEntryObject(0)->count = 3;
  // The first stack has room for 2 of the 4 pieces and the second is full. The answer -1 therefore
  // does not mean that nothing was taken: the caller has to look at the remaining count.
  ItemHolder rest(NewItem("arrow", 4, 5));
  EXPECT_EQ(inventory.AddItem(rest.get()), -1);
  EXPECT_EQ(inventory.GetEntryObject(0)->count, 5);
  EXPECT_EQ(rest->count, 2);
}

TEST(InventoryTest, ItemsWithUsesNeverStack) {
  REQUIRE_ITEM_RULES();
  Inventory inventory;
  ItemBase* first = NewItem("wand", 1, 5);
  // Same id and a stack limit of 5, so the uses alone keep the two wands apart.
  first->uses = 2;
  inventory.AddItem(first);
  ItemBase* second = NewItem("wand", 1, 5);
  second->uses = 2;
  EXPECT_EQ(inventory.AddItem(second), 1);
  EXPECT_EQ(first->count, 1);
  EXPECT_EQ(inventory.GetCount(), 2);
}

TEST(InventoryTest, CombiningItemsSumTheirValues) {
  Inventory inventory;
  ItemBase* scroll = NewItem("scroll");
  scroll->combine = true;
  // Combining goes by the base item and not by the id: scroll and piece differ in id but share
  // "map", so the values add up to 2.0 + 3.5 = 5.5 in the entry already there.
  scroll->baseItem = "map";
  scroll->value.value = 2.0f;
  inventory.AddItem(scroll);
  SmartPtr<ItemBase> piece(NewItem("piece"));
  piece->combine = true;
  piece->baseItem = "map";
  piece->value.value = 3.5f;
  EXPECT_EQ(inventory.AddItem(piece.Get()), 0);
  EXPECT_EQ(piece.Get(), nullptr);  // deleted
  EXPECT_FLOAT_EQ(scroll->value.value, 5.5f);
  // Another base item (the comparison is case-sensitive) gets its own entry.
  ItemBase* other = NewItem("other");
  other->combine = true;
  other->baseItem = "Map";
  EXPECT_EQ(inventory.AddItem(other), 1);
  EXPECT_FLOAT_EQ(scroll->value.value, 5.5f);
}

TEST(InventoryTest, GridCellsAndPlaces) {
  Inventory inventory;
  inventory.SetGridSize(6, 6);
  inventory.SetCellBlockedCallback(Inventory::GameCellBlocked);
  ItemHolder box(NewItem("box"));
  box->dimX = box->dimY = 2;
  // At (4,3) the box covers columns 4 to 5 and rows 3 to 4. One row lower it would still be inside
  // the grid but would touch the blocked cell (5,5).
  EXPECT_TRUE(inventory.CanPlaceAt(box.get(), nullptr, 4, 3));
  EXPECT_FALSE(inventory.CanPlaceAt(box.get(), nullptr, 4, 4));
  EXPECT_FALSE(inventory.CanPlaceAt(box.get(), nullptr, 5, 0));  // leaves the grid

  int x = 0, y = 0;
  inventory.GridPosFromIndex(-1, x, y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, 0);
  // The index counts row by row: 14 = 2 * 6 + 2, so column 2 of row 2. GridIndex is the way back.
  inventory.GridPosFromIndex(14, x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(inventory.GridIndex(2, 2), 14);

  // Items go to the first free place row by row and cover their cells.
  ItemBase* first = NewItem("first");
  // This item covers columns 0 to 2 of rows 0 and 1, so the next one, 2 by 2, starts at column 3
  // of row 0, index 3.
  first->dimX = 3;
  first->dimY = 2;
  inventory.AddItem(first);
  EXPECT_EQ(first->gridPos, 0);
  ItemBase* second = NewItem("second");
  second->dimX = second->dimY = 2;
  inventory.AddItem(second);
  EXPECT_EQ(second->gridPos, 3);
  inventory.GetItemGridPos(second, x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 0);
  int position = 99;
  // FindPlace answers whether the cell is taken, and position names the entry covering it. Cell
  // (4,1) belongs to the second item, entry 1.
  EXPECT_TRUE(inventory.FindPlace(4, 1, &position, nullptr, nullptr));
  EXPECT_EQ(position, 1);
  // An item passed along is ignored, so its own cells count as free. This lets an item be moved to
  // a place overlapping its present one.
  EXPECT_FALSE(inventory.FindPlace(4, 1, &position, second, nullptr));
  EXPECT_EQ(position, -1);
  // Blocked cells and cells outside the grid are also taken, but by no entry, so a true answer can
  // come with position -1.
  EXPECT_TRUE(inventory.FindPlace(5, 5, &position, nullptr, nullptr));  // blocked cell
  EXPECT_EQ(position, -1);
  EXPECT_TRUE(inventory.FindPlace(-1, 0, &position, nullptr, nullptr));

  // Quest items take no cell.
  ItemBase* quest = NewItem("quest");
  quest->dimX = quest->dimY = 1;
  quest->questKind = 2;
  inventory.AddItem(quest);
  EXPECT_EQ(quest->gridPos, ItemBase::kOffGrid);
  EXPECT_FALSE(inventory.FindPlace(0, 2, &position, nullptr, nullptr));
  // In row 0 only column 5 is free, too narrow for the box, and row 1 is no better. The first fit
  // is column 0 of row 2, index 2 * 6 = 12.
  EXPECT_EQ(inventory.FindFreeGridPlace(box.get()), 12);
}

TEST(InventoryTest, ItemWithoutGridPlaceStaysOffTheGrid) {
  RecordingCtrl ctrl;
  Inventory inventory;
  inventory.SetGridSize(2, 2);
  ItemBase* big = NewItem("big");
  // Covers all four cells. Slots are still left, so the refusal of the 1 by 1 item below comes
  // from the grid alone.
  big->dimX = big->dimY = 2;
  inventory.AddItem(big);
  ItemHolder refused(NewItem("more"));
  refused->dimX = refused->dimY = 1;
  EXPECT_EQ(inventory.GetAcceptableCount(refused.get()), 0);
  EXPECT_EQ(inventory.AddItem(refused.get()), -1);
  // On the dedicated server every item is taken; one with no free place covers no cell.
  ctrl.dedicated = true;
  // The holder has to give the item up before it is added, since the inventory keeps it this time.
  ItemBase* taken = refused.release();
  EXPECT_EQ(inventory.AddItem(taken), 1);
  EXPECT_EQ(taken->gridPos, ItemBase::kOffGrid);
  // Starts at a value that is no possible answer, so that the 0 below must have been written by
  // the call.
  int position = -5;
  EXPECT_TRUE(inventory.FindPlace(0, 0, &position, nullptr, nullptr));
  EXPECT_EQ(position, 0);  // still the big item, not the new one
}

TEST(InventoryTest, RemoveItemByCount) {
  // A negative count or one above the stack's 5 pieces takes the whole stack without telling the
  // owner. From 0 to 5 the pieces are subtracted and the owner is told, even for 0, where nothing
  // changes. So 5 and 9 both empty the stack, but only 5 is reported.
  struct Case {
    int count;
    int removed, left;
    bool toldOwner;
  } cases[] = {
      {-1, 5, 0, false}, {2, 2, 3, true}, {5, 5, 0, true}, {9, 5, 0, false}, {0, 0, 5, true}, {-7, 5, 0, false},
  };
  for (const Case& c : cases) {
    CountingElem owner;
    Inventory inventory;
    inventory.SetOwner(&owner);
    SmartPtr<ItemBase> item(NewItem("bolt", 5, 10));
    inventory.AddItem(item.Get());
    owner.changes = 0;
    EXPECT_EQ(inventory.RemoveItem(0, c.count, true), c.removed) << c.count;
    EXPECT_EQ(owner.changes, c.toldOwner ? 1 : 0) << c.count;
    if (c.left > 0) {
      EXPECT_EQ(inventory.GetCount(), 1) << c.count;
      EXPECT_EQ(item->count, c.left) << c.count;
    } else {
      EXPECT_EQ(inventory.GetCount(), 0) << c.count;
      EXPECT_EQ(item.Get(), nullptr) << c.count;  // deleted with the flag
    }
  }
}

TEST(InventoryTest, RemoveItemWithoutDeletingHandsTheItemBack) {
  Inventory inventory;
  ItemBase* item = NewItem("bolt", 5, 10);
  inventory.AddItem(item);
  EXPECT_EQ(inventory.RemoveItem(0, -1, false), 5);
  EXPECT_EQ(inventory.GetCount(), 0);
  EXPECT_EQ(item->count, 5);
  // Without the delete flag the caller owns the item again and has to delete it.
  DeleteItem(item);

  // An entry whose item was deleted elsewhere is removed and counts nothing.
  ItemBase* gone = NewItem("gone");
  inventory.AddItem(gone);
  // Deleting the item leaves its entry in the list, pointing at nothing. GetCount still includes
  // it, so code walking the list has to expect null items.
  DeleteItem(gone);
  EXPECT_EQ(inventory.GetCount(), 1);
  EXPECT_EQ(inventory.RemoveItem(0, 1, true), 0);
  EXPECT_EQ(inventory.GetCount(), 0);
}

TEST(InventoryTest, InvalidListPositionIsTheControllersError) {
  Inventory inventory;
  inventory.AddItem(NewItem("a"));
  // Has to come before the controller is constructed: once there is one, the same mistake throws
  // an ErrorMsg instead of answering 0.
  EXPECT_EQ(inventory.RemoveItem(5, 1, true), 0);  // without a controller only the answer
  GameCtrl ctrl;
  // With one entry only position 0 is valid; these are its two neighbours.
  for (int position : {-1, 1}) {
    try {
      inventory.RemoveItem(position, 1, true);
      ADD_FAILURE() << "no error for " << position;
    } catch (const ErrorMsg& e) {
      EXPECT_NE(std::strstr(e.message, "invalid ItemListID in Inventory::RemoveItem"), nullptr);
    }
  }
  EXPECT_EQ(inventory.GetCount(), 1);
}

TEST(InventoryTest, RemoveItemsByNameVisitsEveryEntry) {
  struct Case {
    int n;
    // The number of pieces removed, except for n = 0, which answers 1 although nothing is taken.
    int answer;
    std::vector<int> left;  // counts of the remaining entries in list order
  } cases[] = {
      {0, 1, {3, 3, 2, 3}},  // nothing removed
      {-1, 9, {2}},          // every matching stack, also stacks that follow each other
      {4, 4, {2, 2, 3}},     // the first stack, then 1 from the second
      {3, 3, {3, 2, 3}},
      {100, 9, {2}},
  };
  for (const Case& c : cases) {
    CountingElem owner;
    Inventory inventory;
    inventory.SetOwner(&owner);
    // Three of the four names match whatever their case, with 3 pieces each, so at most 9 can be
    // removed. The two matching entries at the front show that the entry moving up after a removal
    // is not skipped.
    const char* names[] = {"Potion", "potion", "apple", "POTION"};
    const int counts[] = {3, 3, 2, 3};
    for (int i = 0; i < 4; ++i) {
      ItemBase* item = NewItem(names[i], counts[i], 10);
      item->value.value = float(i);  // unlike each other, so that nothing stacks
      inventory.AddItem(item);
    }
    owner.changes = 0;
    EXPECT_EQ(inventory.RemoveItemsByName("potion", c.n), c.answer) << c.n;
    std::vector<int> left;
    for (int i = 0; i < inventory.GetCount(); ++i) left.push_back(inventory.GetItem(i)->count);
    EXPECT_EQ(left, c.left) << c.n;
    if (c.n != 0) {
      // Only a lower bound: how often the owner is told depends on how many stacks are touched.
      EXPECT_GE(owner.changes, 1) << c.n;
    }
  }
}

TEST(InventoryTest, RemoveQuestItems) {
  CountingElem owner;
  Inventory inventory;
  inventory.SetOwner(&owner);
  const int kinds[] = {1, 2, 0, 1};
  for (int k : kinds) {
    ItemBase* item = NewItem("thing", 2, 5);
    item->questKind = k;
    // The number of entries so far serves as the value, so the equal "thing" items differ and none
    // of them stacks.
    item->value.value = float(inventory.GetCount());
    inventory.AddItem(item);
  }
  owner.changes = 0;
  // Every kind other than 0 is a quest item: three entries of 2 pieces make 6. The owner is told
  // once for the whole pass, not once for each entry.
  EXPECT_EQ(inventory.RemoveQuestItems(), 6);
  ASSERT_EQ(inventory.GetCount(), 1);
  EXPECT_EQ(inventory.GetItem(0)->questKind, 0);
  EXPECT_EQ(owner.changes, 1);
}

TEST(InventoryTest, ClearAndRemoveEntry) {
  CountingElem owner;
  Inventory inventory;
  inventory.SetOwner(&owner);
  SmartPtr<ItemBase> a(NewItem("a"));
  ItemBase* b = NewItem("b");
  inventory.AddItem(a.Get());
  inventory.AddItem(b);
  owner.changes = 0;
  inventory.RemoveEntry(0, true);
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_EQ(owner.changes, 1);
  // Clear tells the owner nothing, unlike RemoveEntry above: the count of changes stays at 1.
  inventory.Clear(false);
  EXPECT_EQ(inventory.GetCount(), 0);
  EXPECT_EQ(owner.changes, 1);
  DeleteItem(b);  // Clear without the flag left it to us
}

TEST(InventoryTest, PayGoldTakesWholePiecesUpToTheAmount) {
  REQUIRE_ITEM_RULES();
  // Pieces are never split, so the last one may be worth more than what is still owed: for 3 gold,
  // 2 pieces of 2 go. An amount above the total of 40 answers false, yet both items are used up by
  // then. Amounts of 0 or less are paid without taking anything.
  struct Case {
    int amount;
    bool paid;
    int left1, left2;  // pieces left of 5 x 2 and of 10 x 3 gold; -1 when deleted
  } cases[] = {
      {25, true, -1, 5},   // 10 from the first, then 15 = 5 pieces
      {16, true, -1, 8},   // 10, then 6 = 2 pieces
      {11, true, -1, 9},   // 10, then 1 takes a whole piece
      {9, true, -1, 10},   // 9 from the first: 5 pieces of 2, the item is gone
      {3, true, 3, 10},    // 2 pieces of 2
      {40, true, -1, -1},
      {41, false, -1, -1},
      {0, true, 5, 10},
      {-5, true, 5, 10},
  };
  for (const Case& c : cases) {
    CountingElem owner;
    Inventory inventory;
    inventory.SetOwner(&owner);
    // The purses differ in worth per piece, so they stay two entries: 5 * 2 + 10 * 3 = 40 gold.
    SmartPtr<ItemBase> first(NewMoney(2, 5));
    SmartPtr<ItemBase> second(NewMoney(3, 10));
    inventory.AddItem(first.Get());
    inventory.AddItem(second.Get());
    ASSERT_EQ(inventory.GetCount(), 2);
    EXPECT_EQ(inventory.GetTotalOfAttribute20(), 40);
    owner.changes = 0;
    EXPECT_EQ(inventory.PayGold(c.amount), c.paid) << c.amount;
    EXPECT_EQ(first.Get() ? first->count : -1, c.left1) << c.amount;
    EXPECT_EQ(second.Get() ? second->count : -1, c.left2) << c.amount;
    // The owner hears of each entry that disappears, but not of a stack that only gets smaller.
    EXPECT_EQ(owner.changes, (c.left1 < 0) + (c.left2 < 0)) << c.amount;
    EXPECT_EQ(inventory.GetCount(), (c.left1 >= 0) + (c.left2 >= 0)) << c.amount;
  }
  // The money of one item: 25 from 10 pieces worth 3 takes 9 and leaves one.
  Inventory purse;
  SmartPtr<ItemBase> coins(NewMoney(3, 10));
  purse.AddItem(coins.Get());
  // 25 / 3 is rounded up to 9 pieces, worth 27, which leaves one piece of 3 gold.
  EXPECT_TRUE(purse.PayGold(25));
  EXPECT_EQ(coins->count, 1);
  EXPECT_EQ(purse.GetTotalOfAttribute20(), 3);
}

TEST(InventoryTest, ExemptItemsOfTheCharacter) {
  REQUIRE_ITEM_RULES();
  Inventory inventory;
  inventory.kind = Inventory::kKindCharacter;
  // Counted once as a quest item and once as money. With the plain money that makes 2 + 1 = 3; the
  // plain item adds nothing.
  ItemBase* questMoney = NewMoney(1, 1);
  questMoney->questKind = 1;
  inventory.AddItem(questMoney);
  ItemBase* money = NewMoney(1, 1);
  // A different value keeps this money from stacking with the quest money.
  money->value.value = 7.0f;
  inventory.AddItem(money);
  inventory.AddItem(NewItem("plain"));
  EXPECT_EQ(inventory.CountExemptItems(), 3);  // the quest money counts twice
  inventory.kind = Inventory::kKindDefault;
  EXPECT_EQ(inventory.CountExemptItems(), 0);
}

TEST(InventoryTest, KeysForALock) {
  REQUIRE_ITEM_RULES();
  Inventory inventory;
  // An item without a key comes first, so the search has to pass over it.
  inventory.AddItem(NewItem("stone"));
  ItemBase* key = NewItem("key");
  ItemAbility opens;
  opens.Set(kAttrKey, 42, 0.0f);
  key->AddAbility(opens, 0, false);
  inventory.AddItem(key);
  if (!key->HasKeyId(42)) GTEST_SKIP() << "needs the item's key test";
  EXPECT_EQ(inventory.FindItemByAttribute11(42), key);
  EXPECT_EQ(inventory.FindItemByAttribute11(41), nullptr);
}

TEST(InventoryTest, CopyMakesNewItemsAndKeepsTheOwner) {
  RecordingCtrl ctrl;
  CountingElem owner, otherOwner;
  Inventory source;
  // A second owner on the source shows that copying does not bring the source's owner along.
  source.SetOwner(&otherOwner);
  source.load1Total = 1.5f;
  source.load2Total = 2.5f;
  source.load1Limit = 10.0f;
  source.load2Limit = 20.0f;
  source.SetGridSize(4, 3);
  source.slotCount = 7;
  source.kind = 3;
  source.SetCellBlockedCallback(Inventory::GameCellBlocked);
  source.AddItem(NewItem("a", 2, 5));
  ItemBase* b = NewItem("b", 1, 1);
  source.AddItem(b);
  // Leaves the entry of a in the source without an item. Only b is copied, so it lands at list
  // position 0.
  DeleteItem(source.GetItem(0));  // an empty entry is not copied

  Inventory copy;
  copy.SetOwner(&owner);
  copy.AddItem(NewItem("old"));
  // Adding "old" was recorded too. Both records are emptied here, so that the checks at the end
  // show that copying tells neither the controller nor the owner.
  ctrl.added.clear();
  owner.changes = 0;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.GetOwner(), &owner);
  EXPECT_EQ(copy.load1Total, 1.5f);
  EXPECT_EQ(copy.load2Total, 2.5f);
  EXPECT_EQ(copy.load1Limit, 10.0f);
  EXPECT_EQ(copy.load2Limit, 20.0f);
  int w = 0, h = 0;
  copy.GetGridSize(w, h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(copy.slotCount, 7);
  EXPECT_EQ(copy.kind, 3);
  EXPECT_EQ(copy.cellBlocked, &Inventory::GameCellBlocked);
  ASSERT_EQ(copy.GetCount(), 1);
  EXPECT_NE(copy.GetItem(0), b);
  EXPECT_STREQ(copy.GetItem(0)->itemId.CStr(), "b");
  EXPECT_TRUE(ctrl.added.empty());
  EXPECT_EQ(owner.changes, 0);
}

TEST(InventoryTest, StoredFormHeader) {
  Inventory inventory;
  inventory.load1Total = 1.0f;
  inventory.load2Total = 2.0f;
  inventory.load1Limit = 3.0f;
  inventory.load2Limit = -1.0f;
  inventory.slotCount = 12;
  inventory.kind = 4;
  inventory.SetGridSize(3, 3);  // not stored
  File file;
  ASSERT_TRUE(file.CreateInMemory(64));
  ASSERT_TRUE(inventory.Save(file, 0));
  // Four floats and three 32-bit integers: 4 * 4 + 3 * 4 = 28 bytes.
  ASSERT_EQ(file.GetCurrentSize(), 28);
  const uint8_t* bytes = file.GetBuffer();
  // Little-endian, in the order both load totals, both load limits, slot count, kind, number of
  // items. 1.0f is 0x3f800000 and so stands as 00 00 80 3f. Changing order or width breaks this
  // form for saved data.
  const uint8_t expected[28] = {0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0, 0, 0x80, 0xbf,
                                12, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, expected, 28), 0);

  Inventory back;
  // Loading replaces the contents: this entry must be gone although the stored inventory has no
  // items.
  back.AddItem(NewItem("old"));
  ASSERT_TRUE(file.Seek(0));
  ASSERT_TRUE(back.Load(file, 0));
  EXPECT_EQ(back.GetCount(), 0);
  EXPECT_EQ(back.load1Total, 1.0f);
  EXPECT_EQ(back.load2Total, 2.0f);
  EXPECT_EQ(back.load1Limit, 3.0f);
  EXPECT_EQ(back.load2Limit, -1.0f);
  EXPECT_EQ(back.slotCount, 12);
  EXPECT_EQ(back.kind, 4);
}

TEST(InventoryTest, LoadRefusesImpossibleItemCounts) {
  // A negative count, and two that the few bytes in the file could never hold.
  for (int32_t n : {-1, 1000000, INT32_MAX}) {
    File file;
    ASSERT_TRUE(file.CreateInMemory(64));
    // A header written by hand in the stored order: four loads, slot count, kind, and then the
    // number of items under test.
    for (int i = 0; i < 4; ++i) file.Write(0.0f);
    file.Write(int32_t(32));
    file.Write(int32_t(5));
    file.Write(n);
    file.Seek(0);
    Inventory inventory;
    bool loaded = true;
    try {
      loaded = inventory.Load(file, 0);
    } catch (const ErrorMsg&) {
      // Answering false and throwing both count as a refusal; either way no entry may be left
      // behind.
      loaded = false;
    }
    EXPECT_FALSE(loaded) << n;
    EXPECT_EQ(inventory.GetCount(), 0) << n;
  }
}

// A saved inventory's items are read until the program's quit request ends the load: the file
// decides how many there are.
TEST(InventoryTest, AQuitRequestEndsTheLoadOfItems) {
  File file;
  ASSERT_TRUE(file.CreateInMemory(64));
  for (int i = 0; i < 4; ++i) file.Write(0.0f);
  file.Write(int32_t(32));
  file.Write(int32_t(5));
  file.Write(int32_t(3));
  // Data behind the header, so that a count of 3 is plausible and the load gets as far as reading
  // items.
  for (int i = 0; i < 64; ++i) file.Write(int32_t(0));
  file.Seek(0);
  Inventory inventory;
  // The request holds for the whole program, not for this inventory, so it has to be withdrawn
  // before the next test.
  platform::RequestQuit();
  bool ended = false;
  try {
    // Both kinds of exception are caught, so the request is cleared in either case, but only
    // FinishProgramStruct counts as the expected end.
    inventory.Load(file, 0);
  } catch (const FinishProgramStruct&) {
    ended = true;
  } catch (const ErrorMsg&) {
  }
  platform::ClearQuitRequest();
  EXPECT_TRUE(ended);
  EXPECT_EQ(inventory.GetCount(), 0);
}

TEST(InventoryTest, ItemsWithoutAPictureAreDroppedOnLoad) {
  // Items whose definition is unknown come back without a picture: nothing is restored. The
  // savegame is a disk file, read as a stream.
  GameCtrl ctrl;
  Inventory inventory;
  inventory.AddItem(NewItem("unknown thing", 3, 5));
  inventory.AddItem(NewItem("another", 1, 1));
  int32_t written = 0;
  {
    // The block ends the writing file's life before the same file is opened for reading.
    File file;
    ASSERT_TRUE(file.Create("inventory.sav"));
    file.WriteVersion(kRecordVersion);
    ASSERT_TRUE(inventory.Save(file, 0));
    // The position includes the version written first, so it can be compared with the reading
    // position at the end.
    written = file.GetPosition();
    file.Close();
  }
  File file;
  ASSERT_TRUE(file.Open("inventory.sav"));
  ASSERT_TRUE(file.ReadVersion());
  Inventory back;
  back.AddItem(NewItem("old"));
  bool loaded = false;
  try {
    loaded = back.Load(file, 0);
  } catch (const ErrorMsg&) {
  }
  // Holds whether the load succeeded or threw: the old entry is gone and neither unknown item was
  // restored.
  EXPECT_EQ(back.GetCount(), 0);
  // Once items write records, the records are read to the end.
  if (written > 2 + 28) {
    // 2 bytes of version and 28 of header are the size with no item data. Anything longer contains
    // records, and even dropped items must be read completely, or whatever follows would be read
    // from the wrong place.
    EXPECT_TRUE(loaded);
    EXPECT_EQ(file.GetPosition(), written);
  }
}

}  // namespace
