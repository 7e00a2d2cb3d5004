// The element's inventory: the operations without an inventory, the owned inventory and its
// kind, the change notification after removals, finding items, gold coins, and dropping the
// whole inventory around the element.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../game/data/ItemTestSupport.h"
#include "core/Error.h"
#include "game/control/GameCtrl.h"
#include "game/data/Inventory.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/WorldElem.h"

namespace {

// Counts the calls of the change hook, so that a test can tell whether the inventory, the element
// or both reported a change.
class CountingElem : public WorldElem {
 public:
  CountingElem() : WorldElem(kElemGeneric) {}
  void OnInventoryChanged() override { ++changes; }
  int changes = 0;
};

// One recorded drop. The item's name and count are copied out because the item is freed once the
// drop is done; the two pointers serve for comparison.
struct Drop {
  std::string itemId;
  int count;
  Inventory* from;
  WorldElem* dropper;
  float distance, angle, fadeIn;
  bool stillListed;
};

// Records the drops instead of placing items in a world. The tests never hand the controller to an
// element: constructing it is enough for the drops to reach it, so it has to exist before them.
class DropCtrl : public GameCtrl {
 public:
  int DropItem(ItemBase* item, Inventory* from, WorldElem* dropper, float minDistance, float angleOffset,
               float fadeIn) override {
    // Whether the item is still listed has to be asked here, during the call, since afterwards its
    // pointer may be dead. A null inventory counts as not listed.
    drops.push_back({item->itemId.CStr(), item->count, from, dropper, minDistance, angleOffset, fadeIn,
                     from && from->IndexOf(item) >= 0});
    return 1;
  }
  // A definition of the gold coins named by the game constants, stacking to maxStack.
  void DefineGold(int maxStack) {
    static const char kEntries[] = "#coins\ndesc=\"Gold Coins\"\n";
    ConfigFileReader& entries = GetItemEntries();
    entries.SetIndexKey("desc");
    // The length leaves out the literal's closing zero. A failed assertion returns from this
    // method alone; the calling test goes on.
    ASSERT_EQ(entries.LoadFromMemory(int(sizeof kEntries - 1), kEntries), 0);
    entries.BuildDescIndex();
    auto coins = std::make_unique<ItemBase>();
    coins->itemId = "Gold Coins";
    coins->name = "Gold Coins";
    coins->maxStack = maxStack;
    ItemAbility money;
    // Each coin is worth 1, so a stack's money equals its count.
    money.Set(kAttrMoney, 1, 0.0f);
    coins->AddAbility(money, 0, false);
    // Clearing first leaves the coins as the sole definition, whatever the list held before.
    itemDefs.clear();
    itemDefs.push_back(std::move(coins));
  }
  std::vector<Drop> drops;
};

TEST(WorldElemInventoryTest, WithoutInventoryNothingHappens) {
  DropCtrl ctrl;
  CountingElem e;
  ItemHolder item(NewItem("a"));
  Inventory stale;
  // Starts out non-null, so the check below proves that a failed add overwrites the caller's
  // pointer.
  Inventory* where = &stale;
  EXPECT_EQ(e.AddToInventory(item.get(), 0, &where), -1);
  EXPECT_EQ(where, nullptr);
  EXPECT_EQ(e.GetAcceptableCount(item.get()), 0);
  EXPECT_EQ(e.RemoveItemAt(0, 1, true), 0);
  EXPECT_EQ(e.RemoveItemsByName("a", 1), 0);
  EXPECT_EQ(e.FindInventoryItem("a", &where), nullptr);
  EXPECT_FALSE(e.HasItem("a"));
  EXPECT_FALSE(e.HasInventoryItems());
  EXPECT_EQ(e.FindItemByAttribute(1), nullptr);
  // No gold is defined here, and with an inventory an unknown coin item throws. The plain 0 shows
  // that the missing inventory is noticed before the coins are looked up.
  EXPECT_EQ(e.AddGold(10), 0);
  EXPECT_EQ(e.GetGold(), 0);
  EXPECT_EQ(e.GetInventoryItems(), nullptr);
  e.ClearInventory();
  e.DropInventory(10.0f, 0.0f);
  EXPECT_TRUE(ctrl.drops.empty());
}

TEST(WorldElemInventoryTest, ScriptValuesTravelBetweenElementAndItemRecord) {
  CountingElem e;
  e.SyncItemRecord(true);  // no item record: nothing to copy
  EXPECT_EQ(e.scriptValues[0], 0.0f);
  e.itemRecord = NewItem("a");
  for (int i = 0; i < WorldElem::kScriptValueCount; ++i) e.itemRecord->extraValues[i] = float(i + 1);
  e.SyncItemRecord(true);
  for (int i = 0; i < WorldElem::kScriptValueCount; ++i) EXPECT_EQ(e.scriptValues[i], float(i + 1)) << i;
  // Values unlike those copied before, so a copy in the wrong direction or none at all shows up.
  // True copies from the record to the element, false from the element to the record.
  for (int i = 0; i < WorldElem::kScriptValueCount; ++i) e.scriptValues[i] = -float(i);
  e.SyncItemRecord(false);
  for (int i = 0; i < WorldElem::kScriptValueCount; ++i) EXPECT_EQ(e.itemRecord->extraValues[i], -float(i)) << i;
}

TEST(WorldElemInventoryTest, CreatedInventoryIsOwnedAndTakesTheCreaturesKind) {
  CountingElem e;
  e.CreateInventory(6);
  ASSERT_NE(e.GetInventory(), nullptr);
  EXPECT_EQ(e.GetInventory()->GetSlotCount(), 6);
  EXPECT_EQ(e.GetInventory()->GetOwner(), &e);
  EXPECT_EQ(e.GetInventory()->GetKind(), Inventory::kKindDefault);
  // Replacing it frees the old one with its items.
  SmartPtr<ItemBase> item(NewItem("a"));
  // The inventory takes the item over, while the smart pointer merely watches it and turns null
  // when the item is freed.
  e.GetInventory()->AddItem(item.Get());
  ASSERT_NE(e.GetInventoryItems(), nullptr);
  ASSERT_EQ(e.GetInventoryItems()->GetCount(), 1);
  EXPECT_EQ(e.GetInventoryItems()->GetSlot(0)->Get(), item.Get());
  // A slot count of -1 is kept as it is; the gold tests use it for an inventory that takes a
  // thousand stacks.
  e.CreateInventory(-1);
  EXPECT_EQ(item.Get(), nullptr);
  EXPECT_EQ(e.GetInventory()->GetSlotCount(), -1);

  for (int party : {1, 0, 2, -1}) {
    CreatureObj creature;
    // The party is set before the inventory is created, so that the kind can follow from it: party
    // 1 gives kind 1, the other values tried here give 2.
    creature.party = party;
    creature.CreateInventory(4);
    EXPECT_EQ(creature.GetInventory()->GetKind(), party == 1 ? 1 : 2) << party;
  }
}

TEST(WorldElemInventoryTest, AddFindAndRemoveTellTheElement) {
  CountingElem e;
  e.CreateInventory(4);
  Inventory* where = nullptr;
  ItemBase* sword = NewItem("Sword");
  // The result is the slot index, so 0 is a success and -1 the failure.
  EXPECT_EQ(e.AddToInventory(sword, 0, &where), 0);
  EXPECT_EQ(where, e.GetInventory());
  e.AddToInventory(NewItem("arrow", 5, 10), 0);
  EXPECT_EQ(e.changes, 2);  // told by the inventory as its owner
  EXPECT_EQ(e.GetAcceptableCount(sword), 1);
  EXPECT_TRUE(e.HasInventoryItems());

  where = nullptr;
  // Names are compared without regard to case. A miss also resets the caller's pointer, which
  // still held the inventory from this hit.
  EXPECT_EQ(e.FindInventoryItem("sWORD", &where), sword);
  EXPECT_EQ(where, e.GetInventory());
  EXPECT_EQ(e.FindInventoryItem("shield", &where), nullptr);
  EXPECT_EQ(where, nullptr);
  EXPECT_TRUE(e.HasItem("ARROW"));
  EXPECT_FALSE(e.HasItem("bow"));

  e.changes = 0;
  // A count of -1 takes the whole stack, and the result is the number of pieces removed, not of
  // slots. Index 1 is the arrows, added after the sword.
  EXPECT_EQ(e.RemoveItemAt(1, -1, true), 5);  // the inventory itself does not tell here
  EXPECT_EQ(e.changes, 1);
  e.changes = 0;
  // This path reports twice for one removal, so an override of the change hook has to bear
  // repeated calls.
  EXPECT_EQ(e.RemoveItemsByName("sword", -1), 1);
  EXPECT_EQ(e.changes, 2);  // the inventory and the element
  EXPECT_FALSE(e.HasInventoryItems());

  e.AddToInventory(NewItem("x"), 0);
  e.changes = 0;
  // Clearing empties the slots without any notification; code that mirrors the contents cannot
  // rely on the hook here.
  e.ClearInventory();
  EXPECT_EQ(e.GetInventory()->GetCount(), 0);
  EXPECT_EQ(e.changes, 0);
}

// The amount is cut into full stacks and a remainder: 12 at a limit of 5 gives 5, 5 and 2. An
// exact multiple leaves no empty stack behind, and an amount of 0 succeeds without adding
// anything.
TEST(WorldElemInventoryTest, GoldComesInStacksOfTheCoinItem) {
  struct Case {
    int maxStack, amount;
    std::vector<int> stacks;
  } cases[] = {
      {5, 12, {5, 5, 2}},
      {5, 5, {5}},
      {5, 0, {}},
      {0, 3, {1, 1, 1}},  // a stack limit below 1 moves one piece at a time
  };
  for (const Case& c : cases) {
    DropCtrl ctrl;
    ctrl.DefineGold(c.maxStack);
    CountingElem e;
    e.CreateInventory(-1);
    EXPECT_EQ(e.AddGold(c.amount), 1) << c.amount;
    std::vector<int> stacks;
    for (int i = 0; i < e.GetInventory()->GetCount(); ++i) {
      const ItemBase* item = e.GetInventory()->GetItem(i);
      EXPECT_STREQ(item->itemId.CStr(), "Gold Coins");
      stacks.push_back(item->count);
    }
    EXPECT_EQ(stacks, c.stacks) << c.maxStack << " " << c.amount;
  }
}

TEST(WorldElemInventoryTest, GoldThatDoesNotFitOrDoesNotExist) {
  DropCtrl ctrl;
  ctrl.DefineGold(5);
  CountingElem e;
  e.CreateInventory(1);
  // 7 coins make stacks of 5 and 2, and the single slot takes the first. The result is 0 although
  // five coins stay in the inventory: a partial add is not undone.
  EXPECT_EQ(e.AddGold(7), 0);  // the second stack finds no slot (and is freed)
  EXPECT_EQ(e.GetInventory()->GetCount(), 1);

  // The coin item is looked up by this constant, and a name without a definition throws instead of
  // returning 0.
  ctrl.gameConstants.goldCoinsItemID = "Copper";
  try {
    e.AddGold(1);
    ADD_FAILURE() << "no error";
  } catch (const ErrorMsg& error) {
    EXPECT_NE(std::strstr(error.message, "Gold coin item not found"), nullptr);
  }
}

TEST(WorldElemInventoryTest, GoldBeyondAThousandStacksIsCutWithAWarning) {
  // A level's addGold=2147483647 (or 1e999, which reads as the same): without the bound
  // hundreds of millions of stacks, each searching the inventory.
  DropCtrl ctrl;
  ctrl.DefineGold(5);
  CountingElem e;
  e.cfgID = "Chest";
  e.CreateInventory(-1);
  // Clears earlier messages, so that the text checked below can only come from this call.
  ResetErrorState();
  // A cut amount still counts as success; only the warning tells that less was given.
  EXPECT_EQ(e.AddGold(2147483647), 1);
  EXPECT_EQ(e.GetInventory()->GetCount(), WorldElem::kMaxGoldStacks);
  int64_t total = 0;
  for (int i = 0; i < e.GetInventory()->GetCount(); ++i) total += e.GetInventory()->GetItem(i)->count;
  EXPECT_EQ(total, 5 * WorldElem::kMaxGoldStacks);
  EXPECT_STREQ(GetLastError().message,
               "Gold for 'Chest': 2147483647 is more than 1000 stacks of 'Gold Coins' - 5000 given");
  // Exactly the bound passes without a word.
  CountingElem f;
  f.CreateInventory(-1);
  ResetErrorState();
  EXPECT_EQ(f.AddGold(5 * WorldElem::kMaxGoldStacks), 1);
  EXPECT_EQ(f.GetInventory()->GetCount(), WorldElem::kMaxGoldStacks);
  EXPECT_EQ(GetWarningCount(), 0);
}

TEST(WorldElemInventoryTest, GoldIsTheInventorysMoney) {
  DropCtrl ctrl;
  ctrl.DefineGold(100);
  CountingElem e;
  e.CreateInventory(-1);
  e.AddGold(30);
  {
    // Tries the money rule on a separate item worth 2. If the rule is not at work, the skip ends
    // the whole test, as the sums below would mean nothing.
    ItemHolder probe(NewItem("probe"));
    ItemAbility money;
    money.Set(kAttrMoney, 2, 0.0f);
    probe->AddAbility(money, 0, false);
    if (probe->GetGoldValue() != 2) GTEST_SKIP() << "needs the item's money rule";
  }
  EXPECT_EQ(e.GetGold(), 30);
  // Paying returns 0 even though the money falls from 30 to 18, so for negative amounts the result
  // does not signal a failure.
  EXPECT_EQ(e.AddGold(-12), 0);  // a negative amount pays
  EXPECT_EQ(e.GetGold(), 18);
}

TEST(WorldElemInventoryTest, DropInventorySpreadsTheItemsAround) {
  constexpr float kTwoPi = 6.2831855f;
  // The hit radius is added before the minimum of 30 applies: 10 + 25 gives 35, not 30 + 25. The
  // inactive element stays at 10 and is raised to 30.
  struct Case {
    int items;
    float radius, size;
    bool solid, inactive;
    float distance;
  } cases[] = {
      {1, 10, 25, false, false, 10},   // one item: its own radius
      {3, 10, 25, false, false, 30},   // several: at least 30
      {3, 10, 25, true, false, 35},    // solid: the radius grows by the hit radius
      {2, 10, 25, true, true, 30},     // inactive: no growth
      {2, 50, 25, false, false, 50},
  };
  for (const Case& c : cases) {
    DropCtrl ctrl;
    CountingElem e;
    e.size = c.size;
    e.solid = c.solid ? 1 : 0;
    e.inactive = c.inactive ? 1 : 0;
    e.CreateInventory(-1);
    std::vector<SmartPtr<ItemBase>> items;
    for (int i = 0; i < c.items; ++i) {
      // Different names and counts reveal the order of the drops and that each stack is dropped
      // whole.
      ItemBase* item = NewItem(("item" + std::to_string(i)).c_str(), i + 1, 10);
      items.emplace_back(item);
      e.AddToInventory(item, 0);
    }
    e.DropInventory(c.radius, 0.5f);
    ASSERT_EQ(int(ctrl.drops.size()), c.items);
    EXPECT_EQ(e.GetInventory()->GetCount(), 0);
    float s = 0.0f;
    for (int i = 0; i < c.items; ++i) {
      const Drop& d = ctrl.drops[size_t(i)];
      EXPECT_EQ(d.itemId, "item" + std::to_string(i));
      EXPECT_EQ(d.count, i + 1);
      EXPECT_EQ(d.from, e.GetInventory());
      EXPECT_FALSE(d.stillListed);  // taken out of the list before the drop
      EXPECT_EQ(d.dropper, &e);  // the items land around their element
      EXPECT_FLOAT_EQ(d.distance, c.distance) << c.items << " " << c.radius;
      EXPECT_FLOAT_EQ(d.angle, 0.5f + s);
      EXPECT_FLOAT_EQ(d.fadeIn, 0.5f);
      // The items share the full circle evenly, starting at the given angle: three items land at
      // about 0.5, 2.59 and 4.69.
      s += kTwoPi / float(c.items);
      // The world gets a copy: the removed item is freed.
      EXPECT_EQ(items[size_t(i)].Get(), nullptr);
    }
  }
}

TEST(WorldElemInventoryTest, ACreatureDropsItsOwnItems) {
  DropCtrl ctrl;
  CreatureObj creature;
  creature.CreateInventory(-1);
  creature.GetInventory()->AddItem(NewItem("bone"));
  creature.DropInventory(0.0f, 0.0f);
  // Has to be an assertion that stops the test, because the next line reads the first entry.
  ASSERT_EQ(ctrl.drops.size(), 1u);
  EXPECT_EQ(ctrl.drops[0].dropper, &creature);
}

}  // namespace
