// Items moving between the world and inventories: creation by name and the item pictures, the
// transfer scripts with their obj values, pick-up requests and the pick-up event, dropping
// next to a creature, and taking between two inventories.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PlainLogTest.h"
#include "TestSupport.h"
#include "WorldTestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "game/data/Inventory.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"

namespace {

bool LogHas(const std::string& text) { return ReadWholeFile("logfile.txt").find(text) != std::string::npos; }

// A controller with a small world: one world-object entry "Bag" (an event area, so that no
// model is needed) whose init script would mark obj[60], and two item definitions.
class TransferCtrl : public GameCtrl {
 public:
  TransferCtrl() {
    WorldCtrl& w = GetWorld();
    w.ResetElementGrid(8, 8);
    w.ActivateAllCells();
    w.SetRandomSeed(7);
    const char objects[] =
        "#bag\ndesc=\"Bag\"\ntype=\"event\"\nsize=10\ncount=0\nonInit=\"obj[60] = 1;\"\n"
        "#torch\ndesc=\"Torch\"\ntype=\"effect\"\nid=\"NoSuchEffect\"\n";
    GetWorldObjectReader().SetIndexKey("desc");
    GetWorldObjectReader().LoadFromMemory(int(sizeof objects - 1), objects);
    const char items[] = "#potion\ndesc=\"Potion\"\n#coin\ndesc=\"Coin\"\n";
    GetItemEntries().SetIndexKey("desc");
    GetItemEntries().LoadFromMemory(int(sizeof items - 1), items);
    for (const char* id : {"Potion", "Coin"}) {
      auto def = std::make_unique<ItemBase>();
      def->itemId = id;
      def->name = id;
      def->objId = "Bag";
      def->maxStack = 20;
      def->img = "graphics/items/potion.tga";
      itemDefs.push_back(std::move(def));
    }
  }
  bool singlePlayer = true;
  bool IsSinglePlayerMode() override { return singlePlayer; }
  int treasureCalls = 0, treasureMode = 0;
  float treasureParam = 0.0f;
  int DropTreasure(ItemBase*, int mode, float param) override {
    ++treasureCalls;
    treasureMode = mode;
    treasureParam = param;
    return 0;
  }
};

// A creature that takes at most `room` pieces of anything.
class Pocket : public CreatureObj {
 public:
  int room = 100;
  int GetAcceptableCount(const ItemBase* item) override { return item ? std::min(room, item->count) : 0; }
};

ItemBase* NewStack(const char* id, int count) {
  auto* item = new ItemBase();
  item->itemId = id;
  item->name = id;
  item->objId = "Bag";
  item->maxStack = 20;
  item->count = count;
  return item;
}

// obj[1] and obj[2] of every queued script call with that label.
std::vector<std::pair<int, int>> QueuedObjValues(WorldCtrl& world, const char* label) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < world.worldEvents.GetCount(); ++i) {
    const WorldEvent& e = *world.worldEvents.GetAt(i);
    if (e.type != WorldEvent::kRunScript || e.dataSize != 1552) continue;
    if (std::string(reinterpret_cast<const char*>(e.data + 256)) != label) continue;
    int32_t v1, v2;
    std::memcpy(&v1, e.data + 512 + 4, 4);
    std::memcpy(&v2, e.data + 512 + 8, 4);
    out.emplace_back(v1, v2);
  }
  return out;
}

int CountSounds(WorldCtrl& world, const std::string& name) {
  int n = 0;
  for (const std::string& s : QueuedSounds(world)) n += s == name;
  return n;
}

// The inventory's own operations (not this code's) behind MoveItem: finding an item and the
// accept test of a full inventory. The taking tests wait for them.
bool InventoryFindsItems() {
  Inventory inventory;
  ItemBase* item = NewStack("Probe", 1);
  inventory.AddItem(item);
  return inventory.IndexOf(item) >= 0;
}

class ItemTransferTest : public PlainLogTest {
 protected:

  // A creature registered in the world with an inventory of that many slots.
  template <class T>
  static T* AddCreature(TransferCtrl& ctrl, float x, float y, int slots) {
    auto* creature = new T();
    creature->x = x, creature->y = y;
    creature->CreateInventory(slots);
    ctrl.GetWorld().AddObj(creature, 1, false);
    return creature;
  }
  // An item element on the ground carrying the item.
  static ItemObj* AddItemElement(TransferCtrl& ctrl, ItemBase* item, float x, float y) {
    auto* element = new ItemObj();
    element->x = x, element->y = y;
    element->pickUp = 1;
    element->itemRecord = item;
    ctrl.GetWorld().AddObj(element, 1, false);
    return element;
  }
};

TEST_F(ItemTransferTest, ItemsByNameAndTheirPictures) {
  TransferCtrl ctrl;
  ItemBase* item = ctrl.CreateItemByName("Potion", false);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->itemId == "Potion");
  EXPECT_EQ(ctrl.treasureCalls, 0);
  // Without a device the definition still has a picture, shared by its items, so that an
  // inventory never takes a real item for one without a definition.
  ItemBase* def = ctrl.GetItemDefAt(0);
  ASSERT_NE(def->picture, nullptr);
  EXPECT_EQ(item->picture, def->picture);
  EXPECT_EQ(ctrl.GetItemIcon("Potion"), def->picture);
  EXPECT_EQ(ctrl.GetItemIcon("Coin"), ctrl.GetItemDefAt(1)->picture);
  DeleteItem(item);

  item = ctrl.CreateItemByName("Coin", true);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ctrl.treasureCalls, 1);
  EXPECT_EQ(ctrl.treasureMode, -1);
  EXPECT_FLOAT_EQ(ctrl.treasureParam, -1.0f);
  DeleteItem(item);

  EXPECT_EQ(ctrl.CreateItemByName("Shield", true), nullptr);
  EXPECT_TRUE(LogHas("Invalid item name: 'Shield'"));
  EXPECT_EQ(ctrl.GetItemIcon("Helmet"), nullptr);
  EXPECT_TRUE(LogHas("Invalid itemID: 'Helmet'"));
  EXPECT_EQ(ctrl.treasureCalls, 1);
}

TEST_F(ItemTransferTest, OwnerScriptsGetTheOtherOwnerAndTheSignedCount) {
  TransferCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  Pocket* chest = AddCreature<Pocket>(ctrl, 100, 100, 8);
  Pocket* hero = AddCreature<Pocket>(ctrl, 200, 100, 8);
  chest->onInventoryTransfer = "obj[70] = 1;";
  hero->onInventoryTransfer = "obj[71] = 1;";
  world.SetScriptObject(1, 41);
  world.SetScriptObject(2, 42);
  ItemBase* item = NewStack("Potion", 4);

  struct Case {
    Inventory* from;
    Inventory* to;
    std::vector<std::pair<int, int>> expected;  // obj[1], obj[2] of each owner's call, in order
  };
  const int c = chest->objectId, h = hero->objectId;
  const Case cases[] = {
      {chest->GetInventory(), hero->GetInventory(), {{h, -3}, {c, 3}}},
      {nullptr, hero->GetInventory(), {{-1, 3}}},
      {chest->GetInventory(), nullptr, {{-1, -3}}},
      {nullptr, nullptr, {}},
  };
  for (const Case& test : cases) {
    world.ClearWorldEvents();
    ctrl.TransferItem(item, test.from, test.to, 3, nullptr);
    EXPECT_EQ(QueuedObjValues(world, "OnInventoryTransfer"), test.expected);
    // The obj values are the caller's again, and nothing moved.
    EXPECT_EQ(world.GetScriptObject(1), 41);
    EXPECT_EQ(world.GetScriptObject(2), 42);
    EXPECT_EQ(ctrl.GetScriptObjectSaveCount(), 0);
  }
  EXPECT_EQ(item->count, 4);
  // The owner's script runs with the owner as its object.
  world.ClearWorldEvents();
  ctrl.TransferItem(item, chest->GetInventory(), nullptr, 1, nullptr);
  const std::vector<QueuedScriptCall> calls = QueuedScripts(world);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "obj[70] = 1;");
  EXPECT_EQ(calls[0].callerId, c);
  DeleteItem(item);
}

TEST_F(ItemTransferTest, TheItemsOwnScriptRunsAtOnceWithItsElement) {
  TransferCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  Pocket* chest = AddCreature<Pocket>(ctrl, 100, 100, 8);
  Pocket* hero = AddCreature<Pocket>(ctrl, 200, 100, 8);
  ItemBase* item = NewStack("Potion", 5);
  // obj[0] to obj[3] packed into the script's result: from + 1, to + 1, count, element + 1.
  item->onTransfer = "return (obj[0] + 1) + (obj[1] + 1) * 100 + obj[2] * 10000 + (obj[3] + 1) * 1000000;";
  auto packed = [](int from, int to, int count, int element) {
    return (from + 1) + (to + 1) * 100 + count * 10000 + (element + 1) * 1000000;
  };
  auto result = [&]() { return int(std::lround(world.GetScriptReturnValue().GetFloat())); };

  ItemObj* ground = AddItemElement(ctrl, NewStack("Potion", 1), 300, 300);
  ctrl.TransferItem(item, nullptr, hero->GetInventory(), 2, ground);
  EXPECT_EQ(result(), packed(-1, hero->objectId, 2, ground->objectId));

  // Without an element a temporary one is made from the item's world object, without its
  // init script, carries the item while the script runs and is gone afterwards.
  world.ClearWorldEvents();
  world.SetScriptObject(60, 0);
  const int before = world.elements.GetCount();
  ctrl.TransferItem(item, chest->GetInventory(), hero->GetInventory(), 5, nullptr);
  const int temporary = result() / 1000000 - 1;
  EXPECT_EQ(result() % 1000000, packed(chest->objectId, hero->objectId, 5, -1) % 1000000);
  EXPECT_GE(temporary, 0);
  EXPECT_NE(temporary, ground->objectId);
  EXPECT_FALSE(world.IsObj(temporary) && world.GetObj(temporary)->itemRecord == item);
  EXPECT_EQ(world.elements.GetCount(), before);
  EXPECT_TRUE(QueuedScripts(world).empty()) << "no init script was queued";
  EXPECT_EQ(world.GetScriptObject(60), 0);
  EXPECT_EQ(item->count, 5);

  // An item whose world object is not an element (an effect, or no entry at all).
  for (const char* objId : {"Torch", "Nothing"}) {
    item->objId = objId;
    try {
      ctrl.TransferItem(item, nullptr, hero->GetInventory(), 1, nullptr);
      ADD_FAILURE() << objId;
    } catch (const ErrorMsg& error) {
      EXPECT_EQ(std::string(error.message), "Tried to transfer none WorldElem item");
    }
    EXPECT_EQ(ctrl.GetScriptObjectSaveCount(), 0) << objId;
  }
  DeleteItem(item);
}

TEST_F(ItemTransferTest, ATransferDuringATransferIsRefused) {
  TransferCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  Pocket* chest = AddCreature<Pocket>(ctrl, 100, 100, 8);
  chest->onInventoryTransfer = "obj[70] = 1;";
  ItemBase* item = NewStack("Potion", 1);
  item->onTransfer = "return 5;";
  // The save of the outer transfer is in place, as while its onTransfer script runs.
  ctrl.SaveObjScriptVariables();
  world.SetScriptObject(1, 11);
  world.ClearWorldEvents();
  EXPECT_NO_THROW(ctrl.TransferItem(item, chest->GetInventory(), nullptr, 1, nullptr));
  EXPECT_TRUE(LogHas("internal error: m_SaveObjScriptVariablesCount != 0"));
  EXPECT_TRUE(QueuedScripts(world).empty());
  EXPECT_EQ(world.GetScriptObject(1), 11);
  EXPECT_EQ(ctrl.GetScriptObjectSaveCount(), 1);
  ctrl.RestoreObjScriptVariables();
  DeleteItem(item);
}

TEST_F(ItemTransferTest, PickingUpRequestsThenTheEventMovesTheItem) {
  TransferCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  Pocket* hero = AddCreature<Pocket>(ctrl, 200, 200, 8);
  ctrl.SetMainCharacter(hero);
  hero->onInventoryTransfer = "obj[71] = 1;";
  ItemBase* item = NewStack("Potion", 10);
  ItemObj* ground = AddItemElement(ctrl, item, 230, 200);
  ground->worldID = "bagA";
  ground->scriptValues[2] = 5.0f;
  const int groundId = ground->objectId;

  // Nothing to pick up, or no room: no request.
  EXPECT_FALSE(ctrl.PickUpItem(nullptr, ground));
  EXPECT_FALSE(ctrl.PickUpItem(hero, nullptr));
  ground->pickUp = 0;
  EXPECT_FALSE(ctrl.PickUpItem(hero, ground));
  ground->pickUp = 1;
  hero->room = 0;
  world.ClearWorldEvents();
  EXPECT_FALSE(ctrl.PickUpItem(hero, ground));
  EXPECT_EQ(CountSounds(world, "CanNotPickUp"), 1);

  // Room for 3 of 10: the request runs the transfer scripts and queues the event; the event
  // leaves 7 on the ground and gives the hero a new item of 3.
  hero->room = 3;
  world.ClearWorldEvents();
  EXPECT_TRUE(ctrl.PickUpItem(hero, ground));
  EXPECT_EQ(QueuedObjValues(world, "OnInventoryTransfer"), (std::vector<std::pair<int, int>>{{-1, 3}}));
  EXPECT_EQ(item->count, 10) << "the request moves nothing";
  world.ProcessWorldEventQueue();
  ASSERT_TRUE(world.IsObj(groundId));
  EXPECT_EQ(item->count, 7);
  ASSERT_EQ(hero->GetInventory()->GetCount(), 1);
  ItemBase* taken = hero->GetInventory()->GetItem(0);
  EXPECT_NE(taken, item);
  EXPECT_EQ(taken->count, 3);
  EXPECT_TRUE(taken->itemId == "Potion");
  // The element's state went with the pieces.
  EXPECT_TRUE(taken->text3 == "bagA");
  EXPECT_FLOAT_EQ(taken->extraValues[2], 5.0f);
  EXPECT_EQ(CountSounds(world, "ItemPickedUp"), 1);
  ASSERT_GT(world.logMessages.GetCount(), 0);
  const wString expected = wString(u"|Cada68d") + GetGuiText("logmsg", "pickedup") + wString(u" |Cdadada") +
                           GetItemDisplayName(item) + wString(u" (3)");
  EXPECT_TRUE(world.logMessages.GetAt(world.logMessages.GetCount() - 1)->text == expected);

  // With room for everything the whole item goes and the element is deleted.
  hero->room = 100;
  world.ClearWorldEvents();
  EXPECT_TRUE(ctrl.PickUpItem(hero, ground));
  world.ProcessWorldEventQueue();
  EXPECT_FALSE(world.IsObj(groundId));
  // The rest joins the three taken before: one stack of all ten.
  ASSERT_EQ(hero->GetInventory()->GetCount(), 1);
  EXPECT_EQ(hero->GetInventory()->GetItem(0)->count, 10);
}

TEST_F(ItemTransferTest, PickupEventsThatCannotBeCarriedOut) {
  TransferCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  Pocket* hero = AddCreature<Pocket>(ctrl, 200, 200, 8);
  ItemBase* item = NewStack("Potion", 10);
  ItemObj* ground = AddItemElement(ctrl, item, 230, 200);
  const ObjIdentifier heroRef = WorldCtrl::MakeObjIdentifier(hero);
  const ObjIdentifier groundRef = WorldCtrl::MakeObjIdentifier(ground);
  auto event = [](ObjIdentifier picker, ObjIdentifier element, int amount) {
    PickupEventRecord r;
    r.picker = picker;
    r.element = element;
    r.amount = amount;
    return r;
  };

  // No room any more when the event comes: nothing moves, "GuiError"; forced, it moves anyway.
  hero->room = 0;
  world.ClearWorldEvents();
  ctrl.ProcessPickupEvent(event(heroRef, groundRef, 4), false);
  EXPECT_EQ(item->count, 10);
  EXPECT_EQ(hero->GetInventory()->GetCount(), 0);
  EXPECT_EQ(CountSounds(world, "GuiError"), 1);
  ctrl.ProcessPickupEvent(event(heroRef, groundRef, 4), true);
  EXPECT_EQ(item->count, 6);
  ASSERT_EQ(hero->GetInventory()->GetCount(), 1);
  EXPECT_EQ(hero->GetInventory()->GetItem(0)->count, 4);
  EXPECT_EQ(CountSounds(world, "ItemPickedUp"), 0) << "not the main character";

  // Without a picker only a forced event counts: it takes the pieces off the ground.
  const ObjIdentifier nobody;
  ctrl.ProcessPickupEvent(event(nobody, groundRef, 2), false);
  EXPECT_EQ(item->count, 6);
  ctrl.ProcessPickupEvent(event(nobody, groundRef, 2), true);
  EXPECT_EQ(item->count, 4);

  // An element without an item: "GuiError" in a single-player game only.
  ItemObj* empty = AddItemElement(ctrl, nullptr, 260, 200);
  world.ClearWorldEvents();
  ctrl.ProcessPickupEvent(event(heroRef, WorldCtrl::MakeObjIdentifier(empty), 0), false);
  EXPECT_EQ(CountSounds(world, "GuiError"), 1);
  ctrl.singlePlayer = false;
  ctrl.ProcessPickupEvent(event(heroRef, WorldCtrl::MakeObjIdentifier(empty), 0), false);
  EXPECT_EQ(CountSounds(world, "GuiError"), 1);

  // A stack of no pieces is an internal error; an amount of 0 means all.
  item->count = 0;
  ctrl.ProcessPickupEvent(event(heroRef, groundRef, 0), true);
  EXPECT_TRUE(LogHas("internal error: amount <= 0 in GameCtrl::ProcessPickupEvent"));
  item->count = 4;
  ctrl.ProcessPickupEvent(event(nobody, groundRef, 0), true);
  EXPECT_FALSE(world.IsObj(groundRef.id));

  // The element is gone meanwhile: nothing happens. A payload of the wrong size is dropped.
  world.ClearWorldEvents();
  ctrl.ProcessPickupEvent(event(heroRef, groundRef, 1), true);
  EXPECT_EQ(hero->GetInventory()->GetCount(), 1);
  WorldEvent wrong(WorldEvent::kPickup, "abc", 3);
  EXPECT_TRUE(ctrl.HandleWorldEvent(&wrong));
  EXPECT_TRUE(LogHas("Invalid pick-up event of 3 bytes"));
}

TEST_F(ItemTransferTest, DroppingPutsACopyNextToTheDropper) {
  TransferCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  Pocket* hero = AddCreature<Pocket>(ctrl, 1000, 1000, 8);
  hero->angle = 0.0f;
  hero->size = 20.0f;
  hero->z = 15.0f;
  ctrl.SetMainCharacter(hero);
  Pocket* chest = AddCreature<Pocket>(ctrl, 900, 1000, 8);
  chest->onInventoryTransfer = "obj[70] = 1;";
  ItemBase* item = NewStack("Potion", 3);
  item->text3 = "dropped";
  item->extraValues[0] = 9.0f;

  world.ClearWorldEvents();
  const int id = ctrl.DropItem(item, chest->GetInventory(), nullptr, 10.0f, 0.0f, 0.0f);
  ASSERT_GE(id, 0);
  WorldElem* element = world.GetObj(id);
  ASSERT_NE(element, nullptr);
  ASSERT_NE(element->itemRecord, nullptr);
  EXPECT_NE(element->itemRecord, item);
  EXPECT_EQ(element->itemRecord->count, 3);
  EXPECT_TRUE(element->itemRecord->itemId == "Potion");
  // First direction: the dropper's facing, at both radii + 1 + the minimum distance.
  const float r = hero->GetRadiusForHits() + element->GetRadiusForHits() + 1.0f + 10.0f;
  EXPECT_NEAR(element->GetPos().x, 1000.0f + r, 0.01f);
  EXPECT_NEAR(element->GetPos().y, 1000.0f, 0.01f);
  EXPECT_FLOAT_EQ(element->GetLocalZ(), 15.0f);
  EXPECT_TRUE(element->worldID == "dropped");
  EXPECT_FLOAT_EQ(element->scriptValues[0], 9.0f);
  EXPECT_EQ(CountSounds(world, "ItemDropped"), 1);
  // The chest is told twice: once for the hand-over to the hero, once for the drop.
  EXPECT_EQ(QueuedObjValues(world, "OnInventoryTransfer"),
            (std::vector<std::pair<int, int>>{{hero->objectId, -3}, {-1, -3}}));
  EXPECT_EQ(item->count, 3) << "the caller keeps the item";

  // An item without a world object is not dropped.
  item->objId = "Nothing";
  EXPECT_EQ(ctrl.DropItem(item, nullptr, hero, 0.0f, 0.0f, 0.0f), -1);
  item->objId = "Torch";
  EXPECT_EQ(ctrl.DropItem(item, nullptr, hero, 0.0f, 0.0f, 0.0f), -1);
  DeleteItem(item);
}

TEST_F(ItemTransferTest, TakingChecksItsPartiesAndCounts) {
  TransferCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  Inventory a, b;
  ItemBase* item = NewStack("Potion", 10);
  a.AddItem(item);
  // Missing parties, and an interactive take without a living main character.
  world.ClearWorldEvents();
  EXPECT_FALSE(ctrl.TakeItem(nullptr, &a, &b, 1, false, true));
  EXPECT_FALSE(ctrl.TakeItem(item, nullptr, &b, 1, false, true));
  EXPECT_FALSE(ctrl.TakeItem(item, &a, nullptr, 1, false, false));
  EXPECT_EQ(CountSounds(world, "GuiError"), 2);
  EXPECT_FALSE(ctrl.TakeItem(item, &a, &b, 1, false, true));
  EXPECT_EQ(CountSounds(world, "GuiError"), 3);
  // A count of 0 moves nothing and answers true.
  EXPECT_TRUE(ctrl.TakeItem(item, &a, &b, 0, false, false));
  EXPECT_EQ(item->count, 10);
  EXPECT_EQ(b.GetCount(), 0);
  // An item that is not in the source inventory stays as it was.
  ItemBase* stray = NewStack("Coin", 6);
  EXPECT_TRUE(ctrl.MoveItem(&a, stray, &b, 2, false));
  EXPECT_EQ(stray->count, 6);
  EXPECT_EQ(b.GetCount(), 0);
  DeleteItem(stray);
}

TEST_F(ItemTransferTest, TakingMovesStacksAndSplitsThem) {
  if (!InventoryFindsItems()) GTEST_SKIP() << "waits for Inventory::IndexOf";
  TransferCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  struct Case {
    int count;
    int left, moved;
  };
  for (const Case& test : {Case{-2, 0, 10}, Case{3, 7, 3}, Case{10, 0, 10}, Case{25, 0, 10}}) {
    SCOPED_TRACE(test.count);
    Pocket* giver = AddCreature<Pocket>(ctrl, 100, 100, 8);
    Pocket* taker = AddCreature<Pocket>(ctrl, 200, 100, 8);
    giver->onInventoryTransfer = "obj[70] = 1;";
    ItemBase* item = NewStack("Potion", 10);
    giver->GetInventory()->AddItem(item);
    world.ClearWorldEvents();
    EXPECT_TRUE(ctrl.TakeItem(item, giver->GetInventory(), taker->GetInventory(), test.count, false, false));
    ASSERT_EQ(taker->GetInventory()->GetCount(), 1);
    EXPECT_EQ(taker->GetInventory()->GetItem(0)->count, test.moved);
    int left = 0;
    for (int i = 0; i < giver->GetInventory()->GetCount(); ++i) left += giver->GetInventory()->GetItem(i)->count;
    EXPECT_EQ(left, test.left);
    EXPECT_EQ(QueuedObjValues(world, "OnInventoryTransfer"),
              (std::vector<std::pair<int, int>>{{taker->objectId, -test.moved}}));
  }
}

TEST_F(ItemTransferTest, AFullInventoryKeepsTheWholeStackWhereItWas) {
  if (!InventoryFindsItems()) GTEST_SKIP() << "waits for Inventory::IndexOf";
  TransferCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  Inventory from, full;
  full.SetSlotCount(1);
  full.AddItem(NewStack("Coin", 1));
  ItemBase* item = NewStack("Potion", 10);
  from.AddItem(item);
  if (full.GetAcceptableCount(item) != 0) GTEST_SKIP() << "waits for the inventory's accept test";
  world.ClearWorldEvents();
  EXPECT_FALSE(ctrl.TakeItem(item, &from, &full, 3, false, false));
  EXPECT_EQ(item->count, 10);
  EXPECT_EQ(from.IndexOf(item) >= 0, true);
  EXPECT_EQ(full.GetCount(), 1);
  EXPECT_EQ(CountSounds(world, "GuiError"), 1);
  ASSERT_GT(world.textMessages.GetCount(), 0);
}

TEST_F(ItemTransferTest, OneItemOntoAnOccupiedSingleSlotSwaps) {
  if (!InventoryFindsItems()) GTEST_SKIP() << "waits for Inventory::IndexOf";
  TransferCtrl ctrl;
  Inventory from, slot;
  slot.SetKind(1);
  slot.SetSlotCount(1);
  ItemBase* old = NewStack("Coin", 1);
  old->maxStack = 1;
  slot.AddItem(old);
  ItemBase* item = NewStack("Potion", 1);
  item->maxStack = 1;
  from.AddItem(item);
  if (slot.GetAcceptableCount(item) != 0) GTEST_SKIP() << "waits for the inventory's accept test";
  EXPECT_TRUE(ctrl.TakeItem(item, &from, &slot, 1, false, false));
  ASSERT_EQ(slot.GetCount(), 1);
  EXPECT_EQ(slot.GetItem(0), item);
  ASSERT_EQ(from.GetCount(), 1);
  EXPECT_EQ(from.GetItem(0), old);
}

TEST_F(ItemTransferTest, EquippingTakesOnePieceAndLeavesTheRest) {
  if (!InventoryFindsItems()) GTEST_SKIP() << "waits for Inventory::IndexOf";
  TransferCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  Pocket* hero = AddCreature<Pocket>(ctrl, 200, 100, 8);
  hero->onInventoryTransfer = "obj[71] = 1;";
  Inventory from;
  ItemBase* item = NewStack("Potion", 5);
  from.AddItem(item);
  world.ClearWorldEvents();
  EXPECT_TRUE(ctrl.TakeItem(item, &from, hero->GetInventory(), 1, true, false));
  EXPECT_EQ(item->count, 4);
  EXPECT_GE(from.IndexOf(item), 0);
  ASSERT_EQ(hero->GetInventory()->GetCount(), 1);
  EXPECT_EQ(hero->GetInventory()->GetItem(0)->count, 1);
  EXPECT_EQ(QueuedObjValues(world, "OnInventoryTransfer"), (std::vector<std::pair<int, int>>{{-1, 1}}));

  // An owner that takes nothing: the stack keeps its count and its place.
  Pocket* bare = AddCreature<Pocket>(ctrl, 300, 100, 8);
  Inventory detached;
  detached.SetOwner(bare);
  bare->ClearInventory();
  delete bare->inventory;
  bare->inventory = nullptr;
  EXPECT_TRUE(ctrl.TakeItem(item, &from, &detached, 1, true, false));
  EXPECT_EQ(item->count, 4);
  EXPECT_GE(from.IndexOf(item), 0);
  EXPECT_EQ(detached.GetCount(), 0);
}

}  // namespace
