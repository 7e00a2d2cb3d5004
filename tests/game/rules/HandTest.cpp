// The hand: taking items out of inventories into it, dropping what it holds at the hero,
// ending the drag; setting socket items into equipment; the message of a failed pick-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SoundEventCtrl.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "net/GamePacketHeader.h"
#include "tests/net/FakeLink.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// Records the drops and the queued sounds; a drop answers dropResult.
class HandCtrl : public SoundEventCtrl {
 public:
  // Holds the item's id as text instead of a pointer, since the controller deletes the hand's item
  // after a successful drop and a pointer kept here would dangle.
  struct Drop {
    std::string item;
    Inventory* from;
    WorldElem* dropper;
  };
  std::vector<Drop> drops;
  // Tests set this to -1 to play a drop that made no world object; with the 7 the controller
  // treats the drop as done and lets the item go.
  int dropResult = 7;
  // Neither takes the item out of the inventory nor deletes it, so what the tests later find in
  // the hand is the controller's own doing. The position is ignored.
  int DropItem(ItemBase* item, Inventory* from, WorldElem* dropper, float, float, float) override {
    drops.push_back({item->itemId.CStr(), from, dropper});
    return dropResult;
  }

  WorldCtrl& World() { return world; }
  // Back to the controller's own transport (not started here, so nothing can be written).
  void UseTransport() { SetLink(&m_NetLink); }
};

// The caller owns the result until it goes into an inventory or the hand, and otherwise has to
// call DeleteItem. Type 0, the default, is a weapon; the socket table further down lists the other
// types in use.
Item_KX* NewItem(const char* id, int equipmentType = 0) {
  auto* item = new Item_KX();
  item->itemId = id;
  item->name = (std::string("DB:") + id).c_str();
  item->equipmentSlot = int16_t(equipmentType);
  return item;
}

Item_KX* NewSocketed(const char* id, int sockets, int equipmentType = 0) {
  Item_KX* item = NewItem(id, equipmentType);
  ItemAbility ability;
  // The number of sockets travels as the attribute's subKey, the second argument, while its value
  // stays 0. A count of 0 still adds the attribute, which differs from an item without it.
  ability.Set(107, sockets, 0.0f);
  item->AddAbility(ability, 0, false);
  return item;
}

// The item model's ability copy: without it the socket attributes cannot be followed.
bool ItemModelCopiesAbilities() {
  // Probes the model at run time: one attribute goes from source into an empty target, so a count
  // of 1 means it was copied. Tests that depend on this skip themselves when the probe fails.
  ItemBase target, source;
  ItemAbility ability;
  ability.Set(1, 0, 5.0f);
  source.AddAbility(ability, 0, false);
  ItemBase::AddAbilitiesFrom(&target, &source);
  return target.GetAbilityCount() == 1;
}

class HandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    hero.level = 10;
    // The hero has to be set before each test: the controller names him as the dropper and refuses
    // each socket item without him.
    ctrl.SetMainCharacter(&hero);
  }

  HandCtrl ctrl;
  CreatureObj_KX hero;
};

TEST_F(HandTest, TakingAnItemOutOfAnInventoryPutsItIntoTheHandAndStartsTheDrag) {
  CreatureObj_KX trader;
  WorldElem chest(6);
  // The source column is what the drag should remember: the owner when it is a creature, null for
  // a chest or for an inventory without an owner.
  struct Case {
    const char* what;
    WorldElem* owner;
    CreatureObj* source;
  } cases[] = {{"a creature's", &trader, &trader}, {"a chest's", &chest, nullptr}, {"an unowned", nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inventory inventory;
    inventory.owner = c.owner;
    inventory.AddItem(NewItem("itm_potion"));
    Item_KX* sword = NewItem("itm_sword");
    inventory.AddItem(sword);
    // The controller outlives the cases, so a sound left from the previous one would satisfy the
    // Played check below.
    ctrl.sounds.clear();

    ctrl.RemoveInventoryItem(&inventory, 1, 42);
    ASSERT_EQ(inventory.GetCount(), 1);
    EXPECT_TRUE(inventory.GetItem(0)->itemId == "itm_potion");
    ASSERT_EQ(ctrl.GetHand().GetCount(), 1);
    // The same pointer is expected, so the item is moved into the hand and not copied.
    EXPECT_EQ(ctrl.GetHand().GetItem(0), sword);
    const KorvexGameCtrl::ItemDragRecord& drag = ctrl.GetItemDrag();
    EXPECT_EQ(drag.hand.Get(), &ctrl.GetHand());
    // The place counts within the hand, not the source: the sword was entry 1 of the inventory and
    // is entry 0 here. The 42 is handed through unchanged.
    EXPECT_EQ(drag.place, 0);
    EXPECT_EQ(drag.value, 42);
    EXPECT_EQ(drag.source.Get(), c.source);
    EXPECT_TRUE(ctrl.GetDragType() == "EquipmentItem");
    EXPECT_TRUE(ctrl.Played("gui_take_objects_inventory"));
    // Empties the hand for the next case; otherwise the next take would first drop this sword.
    ctrl.ClearItemDrag();
  }
}

TEST_F(HandTest, APlaceBeyondTheInventoryIsAnErrorAndAnEmptyEntryDoesNothing) {
  Inventory inventory;
  inventory.AddItem(NewItem("itm_potion"));
  // With one item the valid range is 0 to 0: 1 is the first place past the end, 5 lies well beyond
  // it and -1 before it.
  for (int place : {1, 5, -1}) {
    SCOPED_TRACE(place);
    try {
      ctrl.RemoveInventoryItem(&inventory, place, 0);
      ADD_FAILURE() << "no error";
    } catch (const ErrorMsg& e) {
      EXPECT_STREQ(e.message, "invalid ItemListID in Inventory::RemoveItem");
    }
    EXPECT_EQ(inventory.GetCount(), 1);
    EXPECT_EQ(ctrl.GetHand().GetCount(), 0);
  }
  // The error is written to the log as well as thrown.
  EXPECT_NE(ReadWholeFile("logfile.txt").find("invalid ItemListID in Inventory::RemoveItem"), std::string::npos);

  // An entry whose item was deleted elsewhere.
  Inventory emptied;
  Item_KX* gone = NewItem("itm_gone");
  emptied.AddItem(gone);
  DeleteItem(gone);
  ctrl.RemoveInventoryItem(&emptied, 0, 0);
  EXPECT_EQ(ctrl.GetHand().GetCount(), 0);
  EXPECT_TRUE(ctrl.GetDragType().IsEmpty());
  // A null inventory is ignored quietly, unlike a bad place, which throws.
  ctrl.RemoveInventoryItem(nullptr, 0, 0);
  EXPECT_EQ(ctrl.GetHand().GetCount(), 0);
}

TEST_F(HandTest, TakingASecondItemDropsTheFirstAtTheHeroWhileItIsDragged) {
  Item_KX* sword = NewItem("itm_sword");
  // The watching pointer turns null when the item is deleted, so its destruction can be checked
  // without touching freed memory.
  SmartPtr<ItemBase> watch(sword);
  ctrl.TakeItemIntoHand(sword, 0, nullptr);
  Item_KX* potion = NewItem("itm_potion");
  ctrl.TakeItemIntoHand(potion, 3, &hero);

  ASSERT_EQ(ctrl.drops.size(), 1u);
  EXPECT_EQ(ctrl.drops[0].item, "itm_sword");
  EXPECT_EQ(ctrl.drops[0].from, &ctrl.GetHand());
  EXPECT_EQ(ctrl.drops[0].dropper, &hero);
  EXPECT_EQ(watch.Get(), nullptr);  // the world holds a copy; the hand's own one is gone
  ASSERT_EQ(ctrl.GetHand().GetCount(), 1);
  EXPECT_EQ(ctrl.GetHand().GetItem(0), potion);
  // Place 0 shows the order: the sword left the hand before the potion went in. Had it stayed, the
  // potion would be at place 1.
  EXPECT_EQ(ctrl.GetItemDrag().place, 0);
  EXPECT_EQ(ctrl.GetItemDrag().value, 3);
  EXPECT_EQ(ctrl.GetItemDrag().source.Get(), &hero);
  EXPECT_TRUE(ctrl.GetDragType() == "EquipmentItem");

  // Without the drag the hand's item is not dropped.
  ctrl.ClearItemDrag();
  ctrl.drops.clear();
  // AddItem bypasses TakeItemIntoHand, so the hand holds an item while no drag type is set.
  ctrl.GetHand().AddItem(NewItem("itm_cap"));
  ctrl.DropHandItemIntoWorld();
  EXPECT_TRUE(ctrl.drops.empty());
  EXPECT_EQ(ctrl.GetHand().GetCount(), 1);
}

TEST_F(HandTest, AQuestItemOrAnItemThatShowsNothingInTheWorldStaysInTheHand) {
  Item_KX* bucket = NewItem("itm_bucket");
  bucket->questKind = 1;
  ctrl.TakeItemIntoHand(bucket, 0, nullptr);
  ctrl.DropHandItemIntoWorld();
  // A quest item is turned away before DropItem is called. The ghost below does reach DropItem and
  // stays because of the answer, hence its one recorded drop.
  EXPECT_TRUE(ctrl.drops.empty());
  ASSERT_EQ(ctrl.GetHand().GetCount(), 1);
  EXPECT_EQ(ctrl.GetHand().GetItem(0), bucket);
  EXPECT_TRUE(ctrl.GetDragType() == "EquipmentItem");
  // This also destroys the bucket, so the ghost enters an empty hand and taking it triggers no
  // drop.
  ctrl.ClearItemDrag();

  // A drop that makes no world object keeps the item and the drag.
  ctrl.dropResult = -1;
  Item_KX* ghost = NewItem("itm_ghost");
  ctrl.TakeItemIntoHand(ghost, 0, nullptr);
  ctrl.DropHandItemIntoWorld();
  EXPECT_EQ(ctrl.drops.size(), 1u);
  ASSERT_EQ(ctrl.GetHand().GetCount(), 1);
  EXPECT_EQ(ctrl.GetHand().GetItem(0), ghost);
  EXPECT_TRUE(ctrl.GetDragType() == "EquipmentItem");
}

// In a network game the server drops the item: the hand lets it go once the request is
// written, and keeps it while the request cannot be written; nothing is dropped here.
TEST_F(HandTest, InANetworkGameTheServerIsAskedToDropTheHandsItem) {
  for (const bool canSend : {true, false}) {
    SCOPED_TRACE(canSend ? "a connection" : "a transport that is not started");
    FakeLink link;
    link.Add(1);
    // Without this call the controller keeps its own transport, which is not started, and the
    // request cannot be written.
    if (canSend) ctrl.SetLink(&link);
    ctrl.SetConnections(1, -1);
    ctrl.SetConnectionState(GameNetworkNode::eConnected);
    Item_KX* sword = NewItem("itm_sword");
    ctrl.TakeItemIntoHand(sword, 0, &hero);
    ctrl.DropHandItemIntoWorld();
    EXPECT_TRUE(ctrl.drops.empty());
    EXPECT_EQ(ctrl.GetHand().GetCount(), canSend ? 0 : 1);
    auto& written = link.connections[1];
    // A request may be written but not yet flushed. Moving pending bytes to the committed list
    // lets the checks below count it in either case.
    if (!written.pending.empty()) written.committed.push_back(written.pending);
    ASSERT_EQ(written.committed.size(), canSend ? 1u : 0u);
    if (canSend) {
      EXPECT_EQ(GamePacketHeader::Decode(written.committed.front().data()).kind, 0x1300);
    }
    ctrl.ClearItemDrag();
    ctrl.SetConnectionState(0);
    // The fake link dies at the end of this pass, so the controller must be taken off it before
    // then.
    ctrl.UseTransport();
  }
}

TEST_F(HandTest, AKeyInTheHandIsNeverDropped) {
  Item_KX* key = NewItem("itm_key");
  ItemAbility lock;
  lock.Set(11, 3, 0.0f);
  key->AddAbility(lock, 0, false);
  // No questKind is set, so the attribute of key 11 alone has to make the item count as linked. If
  // it does not, the key still belongs to the test and is deleted before the skip returns.
  if (!key->IsQuestOrLinked()) {
    DeleteItem(key);
    GTEST_SKIP() << "the item model does not tell keys yet";
  }
  ctrl.TakeItemIntoHand(key, 0, nullptr);
  ctrl.DropHandItemIntoWorld();
  EXPECT_TRUE(ctrl.drops.empty());
  EXPECT_EQ(ctrl.GetHand().GetCount(), 1);
}

TEST_F(HandTest, EndingTheDragDestroysWhatTheHandHolds) {
  Item_KX* sword = NewItem("itm_sword");
  SmartPtr<ItemBase> watch(sword);
  ctrl.TakeItemIntoHand(sword, 5, &hero);
  ctrl.ClearItemDrag();
  EXPECT_EQ(watch.Get(), nullptr);
  EXPECT_EQ(ctrl.GetHand().GetCount(), 0);
  EXPECT_TRUE(ctrl.GetDragType().IsEmpty());
  // A place of -1 together with an empty drag type is the state without a drag; the second call
  // below must leave it as it is.
  EXPECT_EQ(ctrl.GetItemDrag().place, -1);
  EXPECT_EQ(ctrl.GetItemDrag().source.Get(), nullptr);
  ctrl.ClearItemDrag();  // nothing to end
  EXPECT_EQ(ctrl.GetHand().GetCount(), 0);
}

TEST_F(HandTest, ASocketItemFitsAFreeSocketOfItsKindAtTheHerosLevel) {
  // A socket item's type is 200 plus the type of the item it fits: 201 goes into a helmet (1) but
  // not into a weapon (0). A plain weapon, type 0, fits no socket.
  enum { kWeapon = 0, kHead = 1, kBody = 2, kWeaponSocket = 200, kHeadSocket = 201, kBodySocket = 202 };
  struct Case {
    const char* what;
    int sockets;  // -1: no socket attribute
    int used;
    int itemType, socketType;
    // The hero must reach both required levels, the item's and the gem's. Equality is enough: 10
    // against 10 fits, 9 against 10 does not, and an item of level 11 refuses even a gem of level
    // 0.
    int heroLevel, itemLevel, socketLevel;
    bool fits;
  } cases[] = {
      {"a gem in a weapon", 2, 0, kWeapon, kWeaponSocket, 10, 0, 0, true},
      {"the second socket", 2, 1, kWeapon, kWeaponSocket, 10, 0, 0, true},
      {"no socket left", 2, 2, kWeapon, kWeaponSocket, 10, 0, 0, false},
      {"no sockets", -1, 0, kWeapon, kWeaponSocket, 10, 0, 0, false},
      {"a socket attribute of index 0", 0, 0, kWeapon, kWeaponSocket, 10, 0, 0, false},
      {"a head gem in a weapon", 2, 0, kWeapon, kHeadSocket, 10, 0, 0, false},
      {"a head gem in a helmet", 1, 0, kHead, kHeadSocket, 10, 0, 0, true},
      {"a body gem in armour", 1, 0, kBody, kBodySocket, 10, 0, 0, true},
      {"a weapon in a weapon", 1, 0, kWeapon, kWeapon, 10, 0, 0, false},
      {"a gem of level 10 for a hero of 9", 1, 0, kWeapon, kWeaponSocket, 9, 0, 10, false},
      {"a gem of level 10 for a hero of 10", 1, 0, kWeapon, kWeaponSocket, 10, 0, 10, true},
      {"a weapon of level 11 for a hero of 10", 1, 0, kWeapon, kWeaponSocket, 10, 11, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Item_KX* item = c.sockets < 0 ? NewItem("itm_blade", c.itemType) : NewSocketed("itm_blade", c.sockets, c.itemType);
    // Filled sockets are counted by the names in this list, not by lowering the attribute: 2
    // sockets with 1 name leave one free, 2 with 2 leave none.
    for (int i = 0; i < c.used; ++i) item->socketItems.Add(String("itm_gem"));
    item->requiresLevel = int16_t(c.itemLevel);
    Item_KX* gem = NewItem("itm_gem", c.socketType);
    gem->requiresLevel = int16_t(c.socketLevel);
    hero.level = c.heroLevel;
    EXPECT_EQ(ctrl.CanApplyToSocket(item, gem), c.fits);
    // CanApplyToSocket just answers the question; it consumes neither item, so both are deleted
    // here.
    DeleteItem(item);
    DeleteItem(gem);
  }

  // Without a hero nothing fits; an engine item has no sockets to fill.
  Item_KX* blade = NewSocketed("itm_blade", 1);
  Item_KX* gem = NewItem("itm_gem", kWeaponSocket);
  HandCtrl withoutHero;
  EXPECT_FALSE(withoutHero.CanApplyToSocket(blade, gem));
  // The same pair fits once there is a hero, which pins the refusal above on his absence. The
  // table's last case left him at level 10.
  EXPECT_TRUE(ctrl.CanApplyToSocket(blade, gem));
  EXPECT_FALSE(ctrl.CanApplyToSocket(blade, nullptr));
  ItemBase plain;
  ItemAbility sockets;
  // The engine item carries the same socket attribute with a count of 1, so its refusal comes from
  // its class and not from a lack of sockets.
  sockets.Set(107, 1, 0.0f);
  plain.AddAbility(sockets, 0, false);
  EXPECT_FALSE(ctrl.CanApplyToSocket(&plain, gem));
  DeleteItem(blade);
  DeleteItem(gem);
}

TEST_F(HandTest, SettingAGemAddsItsValueAndLevelAndUsesItUp) {
  Item_KX* blade = NewSocketed("itm_blade", 2);
  blade->value.value = 40.0f;
  blade->requiresLevel = 4;
  // Refreshes are compared with this starting count, because setting up the hero may already have
  // caused some.
  const int refreshed = hero.refreshCount;

  Item_KX* ruby = NewItem("itm_ruby", 200);
  ruby->value.value = 25.0f;
  ruby->requiresLevel = 10;
  SmartPtr<ItemBase> watchRuby(ruby);
  EXPECT_TRUE(ctrl.ApplyItemToSocket(blade, ruby));
  EXPECT_EQ(watchRuby.Get(), nullptr);
  // The gem object is gone; what remains of it in the blade is its id in this list, its value (40
  // + 25 = 65) and the higher of the two levels (4 and 10 give 10).
  ASSERT_EQ(blade->socketItems.GetCount(), 1);
  EXPECT_TRUE(*blade->socketItems.GetAt(0) == "itm_ruby");
  EXPECT_EQ(blade->value.value, 65.0f);
  EXPECT_EQ(blade->requiresLevel, 10);
  EXPECT_TRUE(ctrl.Played("ItemAppliedToSocket"));
  EXPECT_EQ(hero.refreshCount, refreshed + 1);

  // A gem of a lower level leaves the weapon's level; the third gem finds no socket.
  Item_KX* chip = NewItem("itm_chip", 200);
  chip->value.value = 5.0f;
  chip->requiresLevel = 2;
  EXPECT_TRUE(ctrl.ApplyItemToSocket(blade, chip));
  EXPECT_EQ(blade->requiresLevel, 10);
  EXPECT_EQ(blade->value.value, 70.0f);

  Item_KX* third = NewItem("itm_third", 200);
  SmartPtr<ItemBase> watchThird(third);
  // Clears the sounds of the two successful gems, so that the check below speaks for the refused
  // one alone.
  ctrl.sounds.clear();
  EXPECT_FALSE(ctrl.ApplyItemToSocket(blade, third));
  EXPECT_EQ(watchThird.Get(), third);  // refused: still the caller's
  EXPECT_EQ(blade->socketItems.GetCount(), 2);
  EXPECT_EQ(blade->value.value, 70.0f);
  EXPECT_FALSE(ctrl.Played("ItemAppliedToSocket"));
  // Two gems were set and one refused: the refusal refreshes nothing.
  EXPECT_EQ(hero.refreshCount, refreshed + 2);
  DeleteItem(third);
  DeleteItem(blade);
}

TEST_F(HandTest, AGemsAttributesJoinTheItem) {
  if (!ItemModelCopiesAbilities()) GTEST_SKIP() << "the item model does not copy abilities yet";
  Item_KX* blade = NewSocketed("itm_blade", 1);
  Item_KX* ruby = NewItem("itm_ruby", 200);
  ItemAbility fire;
  fire.Set(1, 1, 6.0f);
  ruby->AddAbility(fire, 0, false);
  ASSERT_TRUE(ctrl.ApplyItemToSocket(blade, ruby));
  // The socket attribute stays in the item as entry 0 and the gem's attribute is appended as entry
  // 1.
  ASSERT_EQ(blade->GetAbilityCount(), 2);
  const ItemAbility* added = blade->GetAbility(1);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->key, 1);
  EXPECT_EQ(added->subKey, 1);
  EXPECT_EQ(added->value, 6.0f);
  DeleteItem(blade);
}

TEST_F(HandTest, AnItemThatDoesNotFitIsReportedUnlessItIsDrunkOnTheSpot) {
  // The hero has no inventory: nothing fits.
  WorldElem sword(6);
  sword.pickUp = true;
  sword.itemRecord = NewItem("itm_sword");
  EXPECT_FALSE(ctrl.PickUpItem(&hero, &sword));
  auto& messages = ctrl.World().textMessages;
  ASSERT_EQ(messages.GetCount(), 1);
  EXPECT_TRUE(messages.GetAt(0)->givenText == u"DB:inventory_full");
  EXPECT_EQ(messages.GetAt(0)->seconds, 3.0f);
  // Emptied so that the later counts of 0 show that the following calls add no message.
  messages.Clear();

  EXPECT_FALSE(ctrl.PickUpItem(&hero, nullptr));
  EXPECT_EQ(messages.GetCount(), 0);

  // A potion for the controller is an item whose single attribute has key 7 or 32, here 7; the
  // guard below checks that the item model recognises it.
  Item_KX* draught = NewItem("itm_potion", 102);
  draught->uses = 1;
  ItemAbility heal;
  heal.Set(7, 30, 0.0f);
  draught->AddAbility(heal, 0, false);
  WorldElem potion(6);
  potion.pickUp = true;
  potion.itemRecord = draught;
  if (!draught->IsSingleAttribute7Or32()) GTEST_SKIP() << "the item model does not tell potions yet";
  // False is returned here too, as for the sword that did not fit, so the return value does not
  // tell the two apart; the missing message does.
  EXPECT_FALSE(ctrl.PickUpItem(&hero, &potion));
  EXPECT_EQ(messages.GetCount(), 0);
}

}  // namespace
