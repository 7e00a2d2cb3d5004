// A creature using items (the refills of the engine's creature, whether a potion does any
// good, the main character's use of an inventory item), the equipment a dying creature drops, the mana of an action, and the hit factor of
// a blow (the fade channels, the running action entry, the hit-angle curve and the shield).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GameCreatureSupport.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/data/ActionEntry.h"
#include "game/data/DamageValues.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"

namespace {

constexpr float kPi = 3.14159265f;

class TestCtrl : public SmallWorldGameCtrl {
 public:
  CreatureObj* hero = nullptr;
  std::vector<std::u16string> objectMessages;
  CreatureObj* GetMainCharacter() override { return hero; }
  void ShowObjectMessage(float, const char16_t* format, ...) override { objectMessages.emplace_back(format); }
};

ItemBase* MakeItem(const char* id, std::initializer_list<Attr> attrs, int uses = 1) {
  ItemBase* item = MakeAbilityItem(id, attrs);
  item->uses = uses;
  return item;
}

// A one-key curve: the same value everywhere.
void SetFlat(BezierSpline<float>& curve, float value) {
  curve.Resize(1);
  curve.GetKey(0).value = value;
}

class ItemUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
  }
  void TearDown() override { g_LogTimeSuffix = true; }

  // The engine's creature with a maximum of 100 health and 50 mana.
  CreatureObj* AddEngineCreature() {
    auto* c = new CreatureObj();
    c->cfgID = "villager";
    c->size = c->movementSize = 16.0f;
    c->x = c->y = 100.0f;
    c->maxHealth = 100.0f;
    c->maxMana = 50.0f;
    ctrl.world.AddObj(c, 0, false);
    c->CreateInventory(16);
    return c;
  }
  CreatureObj_KX* AddGameCreature() {
    CreatureObj_KX* c = ::AddGameCreature(ctrl.world, 200.0f, 16);
    c->baseAttributes.hitpointsMax = 100.0f;
    c->RecalculateAttributes(false);
    return c;
  }

  TestCtrl ctrl;
};

TEST_F(ItemUseTest, TheEngineCreaturesRefillsByAttribute) {
  // 7 and 8: the index is the amount, the value the seconds; 32 and 33: the second value's
  // share of the maximum; others nothing. A refill of no duration comes at once.
  const struct {
    const char* what;
    Attr attr;
    float healthLeft, healthRate, manaLeft, manaRate, health, mana;
  } cases[] = {
      {"health", {7, 40, 4.0f}, 40.0f, 10.0f, 0.0f, 0.0f, 10.0f, 5.0f},
      {"mana", {8, 30, 3.0f}, 0.0f, 0.0f, 30.0f, 10.0f, 10.0f, 5.0f},
      {"share of health", {32, 0, 5.0f, 0.5f}, 50.0f, 10.0f, 0.0f, 0.0f, 10.0f, 5.0f},
      {"share of mana", {33, 0, 5.0f, 0.2f}, 0.0f, 0.0f, 10.0f, 2.0f, 10.0f, 5.0f},
      {"at once", {7, 25, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f, 35.0f, 5.0f},
      {"armour", {15, 0, 4.0f}, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 5.0f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CreatureObj* c = AddEngineCreature();
    c->health = 10.0f;
    c->mana = 5.0f;
    ItemHolder item(MakeItem("potion", {k.attr}));
    c->ApplyItemRefills(item.get());
    EXPECT_FLOAT_EQ(c->healthRefillLeft, k.healthLeft);
    EXPECT_FLOAT_EQ(c->healthRefillRate, k.healthRate);
    EXPECT_FLOAT_EQ(c->manaRefillLeft, k.manaLeft);
    EXPECT_FLOAT_EQ(c->manaRefillRate, k.manaRate);
    EXPECT_FLOAT_EQ(c->health, k.health);
    EXPECT_FLOAT_EQ(c->mana, k.mana);
  }
}

TEST_F(ItemUseTest, APotionIsNeededUntilTheShownValueIsFull) {
  ItemHolder healing(MakeItem("healing", {{7, 20, 2.0f}}));
  ItemHolder mana(MakeItem("mana", {{8, 20, 2.0f}}));
  ItemHolder stone(MakeItem("stone", {{15, 0, 1.0f}}));
  const struct {
    float health, mana, displayFactor;
    bool healingNeeded, manaNeeded;
  } cases[] = {
      {100.0f, 50.0f, 1.0f, false, false}, {99.6f, 49.6f, 1.0f, false, false}, {99.6f, 49.4f, 1.0f, false, true},
      {99.6f, 50.0f, 10.0f, true, false},  {10.0f, 0.0f, 1.0f, true, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.health);
    CreatureObj* c = AddEngineCreature();
    ctrl.gameConstants.attributeDisplayFactor = k.displayFactor;
    c->health = k.health;
    c->mana = k.mana;
    EXPECT_EQ(c->NeedsRefill(healing.get()), k.healingNeeded);
    EXPECT_EQ(c->NeedsRefill(mana.get()), k.manaNeeded);
    EXPECT_TRUE(c->NeedsRefill(stone.get()));
  }
  ctrl.gameConstants.attributeDisplayFactor = 1.0f;
}

TEST_F(ItemUseTest, UsingAPotionTheCreatureDoesNotNeedShowsAMessage) {
  CreatureObj* c = AddEngineCreature();
  c->health = 100.0f;
  Inventory* inventory = c->GetInventory();
  ItemBase* potion = MakeItem("healing", {{7, 20, 2.0f}});
  inventory->AddItem(potion);
  c->UseItem(inventory, 0);
  ASSERT_EQ(ctrl.objectMessages.size(), 1u);
  EXPECT_EQ(ctrl.objectMessages[0], u"DB:DoNotNeedPotion");
  EXPECT_EQ(inventory->GetCount(), 1);
  c->health = 50.0f;
  c->UseItem(inventory, 0);
  EXPECT_FLOAT_EQ(c->healthRefillLeft, 20.0f);
  EXPECT_EQ(inventory->GetCount(), 0);  // used up and destroyed
}

TEST_F(ItemUseTest, TheGameCreatureUsesItsOwnRulesThroughTheEngineRoad) {
  // The game's creature answers the engine's questions with its own: it takes an item's
  // attributes into its base block and counts the refill against its effective maximum.
  CreatureObj_KX* c = AddGameCreature();
  c->health = 100.0f;
  Inventory* inventory = c->GetInventory();
  inventory->AddItem(MakeItem("elixir", {{16, 0, 10.0f}}));
  CreatureObj* engine = c;
  engine->UseItem(inventory, 0);
  EXPECT_FLOAT_EQ(c->baseAttributes.hitpointsMax, 110.0f);
  ItemHolder healing(MakeItem("healing", {{7, 20, 2.0f}}));
  c->health = 110.0f;
  EXPECT_FALSE(engine->NeedsRefill(healing.get()));
  c->health = 90.0f;
  c->healthRefillLeft = 20.0f;  // what is already coming counts
  EXPECT_FALSE(engine->NeedsRefill(healing.get()));
}

TEST_F(ItemUseTest, TheMainCharacterUsesAnInventoryItem) {
  CreatureObj* hero = AddEngineCreature();
  ctrl.hero = hero;
  hero->health = 40.0f;
  Inventory* inventory = hero->GetInventory();
  ItemBase* stone = MakeItem("stone", {{15, 0, 1.0f}}, 5);
  ItemBase* potion = MakeItem("healing", {{7, 30, 3.0f}});
  inventory->AddItem(stone);
  inventory->AddItem(potion);
  // A wrong index still finds the item in the hero's inventory.
  ctrl.UseInventoryItem(potion, 0);
  EXPECT_FLOAT_EQ(hero->healthRefillLeft, 30.0f);
  EXPECT_EQ(inventory->GetCount(), 1);
  EXPECT_EQ(stone->uses, 5);
  ctrl.UseInventoryItem(stone, 0);
  EXPECT_EQ(stone->uses, 4);
  // An item the hero does not carry, or a dead hero, uses nothing.
  ItemHolder elsewhere(MakeItem("healing", {{7, 30, 3.0f}}));
  ctrl.UseInventoryItem(elsewhere.get(), 0);
  EXPECT_FLOAT_EQ(hero->healthRefillLeft, 30.0f);
  hero->dead = 1;
  ctrl.UseInventoryItem(stone, 0);
  EXPECT_EQ(stone->uses, 4);
}

TEST_F(ItemUseTest, ADyingCreatureDropsTheEquipmentMarkedToFallWithIt) {
  CreatureObj_KX* c = AddGameCreature();
  ItemBase* sword = MakeItem("sword", {});
  sword->dropsWithWearer = true;
  ItemBase* helm = MakeItem("helm", {});
  ASSERT_GE(c->equipmentSlots[0].AddItem(sword), 0);
  ASSERT_GE(c->equipmentSlots[1].AddItem(helm), 0);
  EXPECT_TRUE(c->HasDroppableItems());  // the backpack is empty, the sword falls
  c->MoveDroppingEquipment();
  EXPECT_EQ(c->equipmentSlots[0].GetCount(), 0);
  EXPECT_EQ(c->equipmentSlots[1].GetCount(), 1);
  ASSERT_EQ(c->GetInventory()->GetCount(), 1);
  EXPECT_EQ(c->GetInventory()->GetItem(0), sword);
  // A backpack that takes nothing keeps the item in its slot: nothing is lost.
  ItemBase* shield = MakeItem("shield", {});
  shield->dropsWithWearer = true;
  ASSERT_GE(c->equipmentSlots[2].AddItem(shield), 0);
  c->GetInventory()->SetSlotCount(1);
  c->MoveDroppingEquipment();
  EXPECT_EQ(c->equipmentSlots[2].GetCount(), 1);
  EXPECT_EQ(c->equipmentSlots[2].GetItem(0), shield);
}

TEST_F(ItemUseTest, AnActionsManaGoesThroughTheCostMultiplier) {
  CreatureObj_KX* c = AddGameCreature();
  c->baseAttributes.manaMax = 40.0f;
  c->RecalculateAttributes(false);
  c->mana = 40.0f;
  c->manaCostMultiplier = 0.5f;
  ActionEntry fireball;
  fireball.mana = 10;
  CreatureObj* engine = c;
  EXPECT_TRUE(engine->HasManaFor(&fireball));
  engine->SpendManaFor(&fireball);
  EXPECT_FLOAT_EQ(c->mana, 35.0f);
  c->UseManaForAction(&fireball);
  EXPECT_FLOAT_EQ(c->mana, 30.0f);
}

class HitFactorTest : public ItemUseTest {};

TEST_F(HitFactorTest, TheEngineCreaturesHitFactor) {
  // A blow of 10 from the front; the creature faces along +x, the blow comes from +x.
  const struct {
    const char* what;
    float amount;
    float angleCurve, timeCurve, ownCurve, shield;
    bool inAction;
    float expected;
  } cases[] = {
      {"plain", 10.0f, 0, 0, 0, 0.0f, false, 10.0f},
      {"nothing stays nothing", -2.0f, 0.5f, 0, 0.5f, 0.5f, true, -2.0f},
      {"action entry", 10.0f, 0.5f, 0.4f, 0, 0.0f, true, 2.0f},
      {"entry without action", 10.0f, 0.5f, 0.4f, 0, 0.0f, false, 10.0f},
      {"own curve and shield", 10.0f, 0, 0, 3.0f, 0.25f, false, 22.5f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CreatureObj* c = AddEngineCreature();
    c->SetFacing(0.0f);
    c->shieldFactor = k.shield;
    if (k.ownCurve != 0.0f) SetFlat(c->damFactorAngle, k.ownCurve);
    ActionEntry* entry = ctrl.world.actionEntries.Insert(k.what);
    entry->name = k.what;
    if (k.angleCurve != 0.0f) SetFlat(entry->DamFactorAngle, k.angleCurve);
    if (k.timeCurve != 0.0f) SetFlat(entry->DamFactorTime, k.timeCurve);
    if (k.inAction) {
      c->actionState.actionCode = 6;
      c->actionState.actionEntry = entry;
      c->actionState.actionName = k.what;
    }
    DamageValues_Default blow;
    blow.value = k.amount;
    EXPECT_FLOAT_EQ(c->ComputeHitFactor(&blow, 1.0f, 0.0f, nullptr), k.expected);
  }
}

TEST_F(HitFactorTest, TheActionEntrysCurvesReadTheAngleAndTheTime) {
  CreatureObj* c = AddEngineCreature();
  c->SetFacing(0.0f);
  ActionEntry* entry = ctrl.world.actionEntries.Insert("Swing");
  entry->name = "Swing";
  entry->duration = 2.0f;
  // Linear curves: the angle factor is the angle in degrees / 180, the time factor the share.
  entry->DamFactorAngle.interpolation = 0;
  entry->DamFactorAngle.Resize(2);
  entry->DamFactorAngle.GetKey(1) = {180.0f, 1.0f, 0.0f, 0.0f};
  entry->DamFactorTime.interpolation = 0;
  entry->DamFactorTime.Resize(2);
  entry->DamFactorTime.GetKey(1) = {1.0f, 1.0f, 0.0f, 0.0f};
  c->actionState.actionCode = 6;
  c->actionState.actionEntry = entry;
  c->actionState.actionTime = 0.5f;  // a quarter of the pass
  EXPECT_NEAR(c->GetActionDamageFactor(kPi / 2.0f), 0.5f * 0.25f, 1e-5f);
  // A blow from behind at (-1, 0) meets the creature at 180 degrees.
  DamageValues_Default blow;
  blow.value = 8.0f;
  EXPECT_NEAR(c->ComputeHitFactor(&blow, -1.0f, 0.0f, nullptr), 8.0f * 1.0f * 0.25f, 1e-4f);
  // An action that lost its entry names it in the controller's error.
  c->actionState.actionEntry = nullptr;
  c->actionState.actionName = "Gone";
  EXPECT_THROW(c->GetActionDamageFactor(0.0f), ErrorMsg);
  EXPECT_TRUE(ReadWholeFile("logfile.txt").find("Action entry 'Gone' not found") != std::string::npos);
}

TEST_F(HitFactorTest, TheGameCreaturesDamageTakesTheActionEntrysFactor) {
  CreatureObj_KX* c = AddGameCreature();
  c->SetFacing(0.0f);
  DamageValues_KX blow;
  blow.damPhys[0].value = 20.0f;
  const float plain = c->ComputeHitFactor(&blow, 1.0f, 0.0f, nullptr);
  ASSERT_GT(plain, 0.0f);
  ActionEntry* entry = ctrl.world.actionEntries.Insert("Parry");
  entry->name = "Parry";
  SetFlat(entry->DamFactorAngle, 0.25f);
  c->actionState.actionCode = 6;
  c->actionState.actionEntry = entry;
  DamageValues_KX again;
  again.damPhys[0].value = 20.0f;
  EXPECT_FLOAT_EQ(c->ComputeHitFactor(&again, 1.0f, 0.0f, nullptr), 0.25f * plain);
}

}  // namespace
