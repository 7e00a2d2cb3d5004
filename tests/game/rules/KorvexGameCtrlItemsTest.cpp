// The game controller's overrides for items entering inventories, the listing of an object's
// item names for the scripts, the element pick along a ray and the damage records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"
#include "game/rules/KorvexGameCtrl.h"
#include "net/GameMessages.h"
#include "net/GamePacketHeader.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"

namespace {

// Records what the controller sends and lets the tests choose the game kind and the element
// the ray would hit.
class ItemsCtrl : public KorvexGameCtrl {
 public:
  using KorvexGameCtrl::missionLogGui;

  bool multiplayer = false;
  bool IsMultiplayer() override { return multiplayer; }

  std::vector<std::vector<uint8_t>> writes;
  bool WriteData(const void* data, int32_t n, bool flush) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    writes.emplace_back(bytes, bytes + n);
    return KorvexGameCtrl::WriteData(data, n, flush);
  }

  WorldElem* rayHit = nullptr;
  float rayDistance = 0.0f;
  float lastTolerance = -1.0f;
  ElementCriteriaValidator* lastFilter = nullptr;
  WorldElem* PickElementAlongRay(const Vec3&, const Vec3&, float f, float* distance,
                                 ElementCriteriaValidator* filter) override {
    lastTolerance = f;
    lastFilter = filter;
    if (distance) *distance = rayDistance;
    return rayHit;
  }
};

struct AcceptAll : ElementCriteriaValidator {
  bool IsValid(WorldElem*) override { return true; }
};

ItemBase* NewItem(const char* name, int quest = 0) {
  auto* item = new ItemBase();
  item->name = name;
  item->itemId = name;
  item->questKind = quest;
  return item;
}

class KorvexGameCtrlItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLog(); }
};

TEST_F(KorvexGameCtrlItemsTest, QuestItemsInTheBackpackFillTheMissionLog) {
  ItemsCtrl ctrl;
  CreatureObj_KX hero;
  Inventory backpack, chest;
  hero.inventory = &backpack;
  backpack.owner = &hero;
  ItemBase* gem = NewItem("ancient_gem", 1);
  backpack.AddItem(gem);

  ctrl.OnInventoryItemAdded(&backpack, gem);  // no hero yet
  EXPECT_EQ(ctrl.missionLogGui.lastFilledPage, -1);
  ctrl.SetMainCharacter(&hero);
  ItemBase* sword = NewItem("sword");
  backpack.AddItem(sword);
  ctrl.OnInventoryItemAdded(&backpack, sword);  // not a quest item
  EXPECT_EQ(ctrl.missionLogGui.lastFilledPage, -1);
  ItemBase* key = NewItem("crypt_key", 1);
  chest.AddItem(key);
  ctrl.OnInventoryItemAdded(&chest, key);  // not the hero's backpack
  EXPECT_EQ(ctrl.missionLogGui.lastFilledPage, -1);
  ctrl.OnInventoryItemAdded(&backpack, gem);
  EXPECT_EQ(ctrl.missionLogGui.lastFilledPage, 2);
  EXPECT_TRUE(ctrl.missionLogGui.lastFilledKey == "ancient_gem");
  // A single-player game sends nothing.
  EXPECT_TRUE(ctrl.writes.empty());
  hero.inventory = nullptr;  // the lists are the test's
}

TEST_F(KorvexGameCtrlItemsTest, AMultiplayerHeroSendsTheEquipmentSlotThatChanged) {
  ItemsCtrl ctrl;
  ctrl.multiplayer = true;
  CreatureObj_KX hero;
  hero.objectId = 17;
  Inventory weapon, head, body, other;
  hero.equipment[0] = &weapon;
  hero.equipment[1] = &head;
  hero.equipment[2] = &body;
  for (Inventory* inventory : {&weapon, &head, &body}) inventory->owner = &hero;
  ctrl.SetMainCharacter(&hero);

  ItemBase* helmet = NewItem("helmet");
  other.AddItem(helmet);
  ctrl.OnInventoryItemAdded(&other, helmet);  // not carried by the hero
  EXPECT_TRUE(ctrl.writes.empty());

  ctrl.OnInventoryItemAdded(&head, helmet);
  ASSERT_GE(ctrl.writes.size(), 2u);
  ASSERT_EQ(ctrl.writes[0].size(), size_t(kGamePacketHeaderSize));
  GamePacketHeader header = GamePacketHeader::Decode(ctrl.writes[0].data());
  EXPECT_EQ(header.kind, 0x0E00);
  NetMsg::SetEquipment unit;
  ASSERT_TRUE(DecodeUnit(ctrl.writes[1].data(), ctrl.writes[1].size(), unit));
  EXPECT_EQ(unit.creature.id, 17);
  EXPECT_EQ(unit.slot, 1);
}

TEST_F(KorvexGameCtrlItemsTest, ItemNamesGoToTheScriptsThenTheEquipment) {
  ItemsCtrl ctrl;
  EXPECT_EQ(ctrl.ListItemNames(nullptr), 0);
  WorldElem bare(6);
  EXPECT_EQ(ctrl.ListItemNames(&bare), 0);

  CreatureObj_KX creature;
  Inventory backpack, weapon, head, body;
  creature.inventory = &backpack;
  creature.equipment[0] = &weapon;
  creature.equipment[1] = &head;  // empty slot
  creature.equipment[2] = &body;
  // The items' names are listed, not the definitions they were made from.
  const auto named = [](const char* name) {
    ItemBase* item = NewItem(name);
    item->itemId = (std::string("def_") + name).c_str();
    return item;
  };
  backpack.AddItem(named("potion"));
  backpack.AddItem(named("scroll"));
  weapon.AddItem(named("axe"));
  body.AddItem(named("mail"));
  String* names = ctrl.scriptVariablesGame.sTmp;
  EXPECT_EQ(ctrl.ListItemNames(&creature), 4);
  EXPECT_TRUE(names[0] == "potion");
  EXPECT_TRUE(names[1] == "scroll");
  EXPECT_TRUE(names[2] == "axe");
  EXPECT_TRUE(names[3] == "mail");

  // A chest lists its items only.
  WorldElem chest(6);
  chest.inventory = &body;
  EXPECT_EQ(ctrl.ListItemNames(&chest), 1);

  // 256 items leave no room for the equipment.
  Inventory full;
  full.SetSlotCount(-1);  // room for all 256
  for (int i = 0; i < 256; ++i) full.AddItem(NewItem(("item" + std::to_string(i)).c_str()));
  creature.inventory = &full;
  EXPECT_EQ(ctrl.ListItemNames(&creature), 256);
  EXPECT_TRUE(names[255] == "item255");
  ctrl.scriptVariablesGame.Reset();
  EXPECT_TRUE(names[0].IsEmpty());
  creature.inventory = nullptr;  // the lists are the test's
  chest.inventory = nullptr;
}

TEST_F(KorvexGameCtrlItemsTest, PickAlongRayIsTheElementPickAlone) {
  ItemsCtrl ctrl;
  AcceptAll filter;
  uint8_t floorFirst = 1;
  float distance = -1.0f;
  Vec3 origin{0.0f, 0.0f, 100.0f}, direction{1.0f, 0.0f, -1.0f};
  EXPECT_EQ(ctrl.PickObjectAlongRayEx(0.0f, 0.0f, 100.0f, 1.0f, 0.0f, -1.0f, &filter, 2.5f, &floorFirst, &distance, true), nullptr);
  EXPECT_EQ(floorFirst, 0);
  EXPECT_EQ(distance, -1.0f);  // nothing picked: the distance is left alone
  EXPECT_EQ(ctrl.lastFilter, &filter);
  EXPECT_EQ(ctrl.lastTolerance, 2.5f);

  WorldElem barrel(6);
  ctrl.rayHit = &barrel;
  ctrl.rayDistance = 42.0f;
  floorFirst = 1;
  EXPECT_EQ(ctrl.PickObjectAlongRayEx(0.0f, 0.0f, 100.0f, 1.0f, 0.0f, -1.0f, &filter, 0.0f, &floorFirst, &distance, false), &barrel);
  EXPECT_EQ(floorFirst, 0);
  EXPECT_EQ(distance, 42.0f);
  // The outputs are optional; the engine's ray pick is this one.
  EXPECT_EQ(ctrl.PickAlongRay(origin, direction, nullptr, 0.0f, nullptr, nullptr, true), &barrel);
}

TEST_F(KorvexGameCtrlItemsTest, DamageRecords) {
  ItemsCtrl ctrl;
  ProtectionValues* created = ctrl.NewProtectionValues();
  auto* protection = dynamic_cast<ProtectionValues_KX*>(created);
  ASSERT_NE(protection, nullptr);
  EXPECT_EQ(protection->defPhysRel[0], 1.0f);
  EXPECT_EQ(protection->defPhysRel[1], 1.0f);
  EXPECT_EQ(protection->defPoisonRel, 1.0f);
  delete created;

  DamageValues_KX damage;
  damage.damPhys[0].value = 12.0f;
  damage.damPhys[0].function = "StrengthBonus";
  damage.damPhys[1].value = 3.0f;
  damage.damPoison = 4.5f;
  ctrl.SetTrackedValues(damage);
  EXPECT_EQ(ctrl.GetCurrentDamage(0), 12.0f);
  EXPECT_EQ(ctrl.GetCurrentDamage(1), 3.0f);
  EXPECT_EQ(ctrl.GetCurrentDamage(2), 4.5f);
  ctrl.ClearTrackedValues();
  for (int n = 0; n < 3; ++n) EXPECT_EQ(ctrl.GetCurrentDamage(n), 0.0f);
  // A record of the engine's own class carries no physical kinds.
  ctrl.SetTrackedValues(damage);
  DamageValues_Default plain;
  plain.value = 9.0f;
  ctrl.SetTrackedValues(plain);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(ctrl.GetCurrentDamage(n), 0.0f);
}

}  // namespace
