// The game's creature: the effective attributes from equipment, the display precision and the
// poison combination, keeping ratios, regeneration and timed refills, mana costs, dodge
// charges, speeds, advance points, the skill bonus list, equipment, potions and item use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GameCreatureSupport.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/data/BalanceConstants.h"
#include "game/data/Item.h"
#include "game/data/KI_Strategy.h"
#include "game/rules/Item_KX.h"
#include "world/control/WorldEvent.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"

namespace {

// A controller that records the creature notifications, the sounds and the object messages.
class TestCtrl : public SmallWorldGameCtrl {
 public:
  // Read by IsDedicatedServer on every call, so a test can switch to the server branch midway. The
  // mana and dodge tests do this after the creature has been set up.
  bool dedicated = false;
  // Counts every object event whatever its two numbers are, so a test that checks it must not set
  // off other events.
  int killNotes = 0;
  std::vector<float> manaNotes;
  std::vector<std::string> sounds;
  std::vector<std::u16string> objectMessages;
  bool IsDedicatedServer() override { return dedicated; }
  // Keeps the value alone and drops the creature, so a test with several creatures cannot tell
  // from this list whose value changed.
  void OnCreatureValueChanged(CreatureObj*, float value) override { manaNotes.push_back(value); }
  void OnObjectEvent(CreatureObj*, int, int) override { ++killNotes; }
  // Stores the format string as it comes and ignores the variadic arguments. Tests therefore
  // compare with the raw "DB:" key, not with a finished text.
  void ShowObjectMessage(float, const char16_t* format, ...) override { objectMessages.emplace_back(format); }
  void AddNetEvent(const WorldEvent& event) override {
    // Events of another type, or without data, are dropped. The payload is read as a
    // zero-terminated string and copied, so the recorded name does not depend on how long the
    // event lives.
    if (event.type == WorldEvent::kSound && event.data) sounds.emplace_back(reinterpret_cast<const char*>(event.data));
  }
  // Compares exactly, upper and lower case included. The list grows until a test clears it, so an
  // old sound still counts as found.
  bool HasSound(const std::string& name) const {
    for (const std::string& s : sounds)
      if (s == name) return true;
    return false;
  }
};

// A plain item with the given attributes; equipment type -1 unless given.
ItemBase* MakeItem(const char* id, std::initializer_list<Attr> attrs, int equipmentType = -1) {
  ItemBase* item = MakeAbilityItem(id, attrs);
  // Set after the item is built and narrowed to the field's 16 bits. The item comes back as a raw
  // pointer; callers put it into an inventory, a slot or an ItemHolder.
  item->equipmentSlot = int16_t(equipmentType);
  return item;
}

// A one-use potion stack of count pieces.
ItemBase* MakePotion(const char* id, Attr attr, int count) {
  ItemBase* item = MakeItem(id, {attr});
  // With a single use, one swallow finishes the current piece, so the stack count drops by one per
  // use.
  item->uses = 1;
  item->count = count;
  // Larger than any count the tests pass, so a potion stack is never refused for its size.
  item->maxStack = 20;
  return item;
}

// Shared ground for the tests. GoogleTest builds a new fixture for each test, so every test starts
// with its own controller and world. The globals for balance and logging outlive the fixture,
// which is why SetUp and TearDown look after them.
class CreatureKXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    // The poison test sets defaultPoisonTime to 0 in this global. Without the saved copy that
    // value would leak into the tests that run later.
    savedBalance = g_BalanceConstants;
  }
  void TearDown() override {
    g_BalanceConstants = savedBalance;
    g_LogTimeSuffix = true;
  }

  // Builds a creature with full health and mana. The order matters: the base maxima go in first,
  // the recalculation carries them into the effective block, and the current values are set last,
  // so neither a cap nor a kept deficit can alter them.
  CreatureObj_KX* Add(float healthMax = 100.0f, float manaMax = 10.0f) {
    CreatureObj_KX* c = AddGameCreature(ctrl.world, 100.0f, 32);
    c->baseAttributes.hitpointsMax = healthMax;
    c->baseAttributes.manaMax = manaMax;
    c->RecalculateAttributes(false);
    c->health = healthMax;
    c->mana = manaMax;
    return c;
  }
  // Puts the item straight into a slot and recalculates.
  static void Equip(CreatureObj_KX* c, int slot, ItemBase* item) {
    // Goes around the equip rules: neither canEquip nor the item's equipment type is asked. A
    // failed ASSERT here leaves this helper only, so the calling test would run on.
    ASSERT_GE(c->equipmentSlots[slot].AddItem(item), 0);
    // Passing false leaves the current health and mana alone unless they exceed the new maximum.
    // Tests that equip a hitpoint bonus thus keep their old health.
    c->RecalculateAttributes(false);
  }

  // Owns the world the creatures are added to, so they live on after the test body and its local
  // variables have ended.
  TestCtrl ctrl;
  BalanceConstants savedBalance;
};

TEST_F(CreatureKXTest, ConstructionSetsTheDefaultsAndTheSlots) {
  CreatureObj_KX* c = Add();
  EXPECT_FLOAT_EQ(c->effectiveAttributes.manaRecoverAbs, 0.6666667f);
  // The dodge energy starts at its maximum, which means two dodges are ready at once.
  EXPECT_FLOAT_EQ(c->effectiveAttributes.dodgeEnergyMax, 2.0f);
  EXPECT_FLOAT_EQ(c->dodgeEnergy, 2.0f);
  EXPECT_FLOAT_EQ(c->shieldRechargeTimer, 1.0f);
  EXPECT_EQ(c->poisonerId, -1);
  for (int i = 0; i < CreatureObj::kEquipmentSlotCount; ++i) {
    EXPECT_EQ(c->GetEquipmentInventory(i), &c->equipmentSlots[i]);
    EXPECT_EQ(c->equipmentSlots[i].GetOwner(), c);
  }
  // Valid slots run from 0 to 2. An index on either side gives null rather than a neighbouring
  // slot.
  EXPECT_EQ(c->GetEquipmentInventory(3), nullptr);
  EXPECT_EQ(c->GetEquipmentInventory(-1), nullptr);
  EXPECT_EQ(c->GetInventory()->GetOwner(), c);
  int w = 0, h = 0;
  c->equipmentSlots[2].GetGridSize(w, h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
}

// One item in slot 1 on a creature without other bonuses: the effective value it leaves.
TEST_F(CreatureKXTest, ItemAttributesSetTheEffectiveValues) {
  // One row of the table. The read member is a plain function pointer, which works because the
  // lambdas capture nothing; each returns the one value its row is about.
  struct Case {
    const char* what;
    std::vector<Attr> attrs;
    float displayFactor;
    float (*read)(const CreatureObj_KX&);
    float expected;
  };
  // Rounding happens at the display factor: 0.44 x 10 = 4.4 becomes 4, so 0.4 is added, while 0.4
  // at factor 1 becomes 0 and adds nothing. Armour has its own factor: 2.26 x 10 = 22.6 becomes
  // 23, so 2.3. Order shows in the mana row: 10 x 2 + 5 = 25, where adding first would give 30.
  // The weapon row gives 4 x 1.5 = 6. Two shield shares of 0.7 make 1.4 and are cut to 1.
  const Case cases[] = {
      {"move bonus below the floor", {{21, 0, 0.2f}}, 1.0f, [](const CreatureObj_KX& c) { return c.moveSpeedMultiplier; }, 0.3f},
      {"move bonus to hundredths", {{21, 0, 1.234f}}, 1.0f, [](const CreatureObj_KX& c) { return c.moveSpeedMultiplier; }, 1.23f},
      {"combat bonus", {{22, 0, 1.5f}}, 1.0f, [](const CreatureObj_KX& c) { return c.combatSpeedMultiplier; }, 1.5f},
      {"hitp at display precision", {{16, 0, 10.4f}}, 1.0f, [](const CreatureObj_KX& c) { return c.effectiveAttributes.hitpointsMax; }, 110.0f},
      {"hitp that shows 0 is skipped", {{16, 0, 0.4f}}, 1.0f, [](const CreatureObj_KX& c) { return c.effectiveAttributes.hitpointsMax; }, 100.0f},
      {"hitp with a finer display", {{16, 0, 0.44f}}, 10.0f, [](const CreatureObj_KX& c) { return c.effectiveAttributes.hitpointsMax; }, 100.4f},
      {"defPhys -1 adds to kind 1", {{4, -1, 3.0f}}, 1.0f, [](const CreatureObj_KX& c) { return c.effectiveAttributes.defPhys[0]; }, 3.0f},
      {"defPhys -1 adds to kind 2", {{4, -1, 3.0f}}, 1.0f, [](const CreatureObj_KX& c) { return c.effectiveAttributes.defPhys[1]; }, 3.0f},
      {"weapon bonus applies first", {{1, 0, 4.0f}, {117, 0, 1.5f}}, 1.0f, [](const CreatureObj_KX& c) { return c.effectiveAttributes.damPhys[0]; }, 6.0f},
      {"mana max multiplier before the addition", {{17, 0, 5.0f}, {111, 0, 2.0f}}, 1.0f, [](const CreatureObj_KX& c) { return c.effectiveAttributes.manaMax; }, 25.0f},
      {"mana cost multiplier", {{109, 0, 0.5f}, {109, 0, 0.5f}}, 1.0f, [](const CreatureObj_KX& c) { return c.manaCostMultiplier; }, 0.25f},
      {"always recharge shield is clamped", {{116, 0, 0.7f}, {116, 0, 0.7f}}, 1.0f, [](const CreatureObj_KX& c) { return c.alwaysRechargeShield; }, 1.0f},
      {"skill bonus rounds halves away", {{114, 0, 2.5f}}, 1.0f, [](const CreatureObj_KX& c) { return float(c.skillBonusTotal); }, 3.0f},
      {"relative protection multiplies", {{110, 1, 0.8f}}, 1.0f, [](const CreatureObj_KX& c) { return c.effectiveAttributes.protection.defPhysRel[1]; }, 0.8f},
      {"damage bonus", {{101, 1, 1.25f}}, 1.0f, [](const CreatureObj_KX& c) { return c.damageBonusMultiplier[1]; }, 1.25f},
      {"dodge refill multiplier", {{112, 0, 2.0f}}, 1.0f, [](const CreatureObj_KX& c) { return c.effectiveAttributes.dodgeRefill; }, 1.0f},
      {"armour at its own precision", {{15, 0, 2.26f}}, 1.0f, [](const CreatureObj_KX& c) { return c.effectiveAttributes.armour; }, 2.3f},
      {"poison from nothing", {{3, 0, 4.0f}}, 1.0f, [](const CreatureObj_KX& c) { return c.effectiveAttributes.damPoisonTime; }, 5.0f},
      {"knockback", {{29, 0, 7.0f}}, 1.0f, [](const CreatureObj_KX& c) { return c.effectiveAttributes.knockbackBonus; }, 7.0f},
  };
  for (const Case& k : cases) {
    // Must be set before the item is equipped, since the recalculation rounds with the factor that
    // holds at that moment.
    ctrl.gameConstants.attributeDisplayFactor = k.displayFactor;
    ctrl.gameConstants.attributeDisplayFactorArmour = 10.0f;
    // A new creature for each row, so no bonus from an earlier row is left in a slot.
    CreatureObj_KX* c = Add();
    ItemBase* item = MakeItem("ring", {});
    for (const Attr& a : k.attrs) {
      // The row holds a vector, which cannot be passed as the initializer list MakeItem wants, so
      // the abilities are added to an empty item one by one.
      ItemAbility ability;
      ability.Set(a.id, a.index, a.value);
      item->AddAbility(ability, 0, false);
    }
    Equip(c, 1, item);
    EXPECT_NEAR(k.read(*c), k.expected, 1e-4f) << k.what;
  }
}

TEST_F(CreatureKXTest, PoisonOfTwoItemsCombines) {
  CreatureObj_KX* c = Add();
  // A poison attribute carries a strength and no time. The first one takes its time from the
  // balance constants, here 5 seconds.
  Equip(c, 2, MakeItem("dagger", {{3, 0, 4.0f}}));
  EXPECT_FLOAT_EQ(c->effectiveAttributes.damPoison, 4.0f);
  EXPECT_FLOAT_EQ(c->effectiveAttributes.damPoisonTime, 5.0f);
  // s 4, t 5: m 20; v 2: h 10; o 2/3: strength 10/3, time (10^4 + 20^4)^(1/4) / (10/3).
  Equip(c, 1, MakeItem("fang", {{3, 0, 2.0f}}));
  EXPECT_NEAR(c->effectiveAttributes.damPoison, 3.333333f, 1e-4f);
  // The combined poison deals 3.333 x 6.0915 = 20.3 in total, just above the 4 x 5 = 20 of the
  // stronger one alone and far below the plain sum of 30.
  EXPECT_NEAR(c->effectiveAttributes.damPoisonTime, 6.091538f, 1e-4f);
  // Without a default poison time the blows keep their poison.
  g_BalanceConstants.defaultPoisonTime = 0.0f;
  // The constant is read during the recalculation, so changing it has no effect on the effective
  // block until this call.
  c->RecalculateAttributes(false);
  EXPECT_FLOAT_EQ(c->effectiveAttributes.damPoison, 0.0f);
}

TEST_F(CreatureKXTest, EquipmentAppliesSlotTwoThenOneThenZero) {
  CreatureObj_KX* c = Add();
  // Slot 0 is filled before slot 2 on purpose: the results below must follow the slot order and
  // not the order of equipping.
  Equip(c, 0, MakeItem("sword", {{115, 0, 0.25f}, {118, 7, 2.0f}}));
  Equip(c, 2, MakeItem("armour", {{115, 0, 0.75f}, {118, 7, 1.0f}, {118, 3, 1.4f}}));
  // Attribute 115 overwrites instead of adding. Slot 0 is applied last, so its 0.25 replaces the
  // 0.75 from slot 2.
  EXPECT_FLOAT_EQ(c->fillShieldInsteadOfMana, 0.25f);
  // Attribute 118 adds up per skill, with the skill as its index: 1 from slot 2 and 2 from slot 0
  // make 3. The 1.4 for skill 3 is rounded to 1.
  EXPECT_EQ(c->GetSkillBonus(7), 3);
  EXPECT_EQ(c->GetSkillBonus(3), 1);
  EXPECT_EQ(c->GetSkillBonus(4), 0);
  // A recalculation starts again from the base block.
  c->RecalculateAttributes(false);
  // If the list were not emptied first, this would read 6, as both items would be counted a second
  // time.
  EXPECT_EQ(c->GetSkillBonus(7), 3);
  EXPECT_FLOAT_EQ(c->fillShieldInsteadOfMana, 0.25f);
}

TEST_F(CreatureKXTest, ItemInfluencesAndWeakeningJoinTheRecalculation) {
  CreatureObj_KX* c = Add();
  ItemHolder elixir(MakeItem("elixir", {{16, 0, 20.0f}}));
  CreatureInfluence influence;
  influence.kind = kInfluenceItem;
  influence.data.itemDef = elixir.get();
  influence.data.duration = 10.0f;
  // Put into the list directly and not through AddInfluence, so it has no effect until the Equip
  // below recalculates.
  c->influences.Add(influence);
  Equip(c, 1, MakeItem("helmet", {{15, 0, 4.0f}, {4, 0, 2.0f}}));
  EXPECT_FLOAT_EQ(c->effectiveAttributes.hitpointsMax, 120.0f);
  EXPECT_FLOAT_EQ(c->effectiveAttributes.armour, 4.0f);
  // Weakening halves the armour and the physical defence in the effective block: 4 becomes 2, and
  // 2 becomes 1.
  c->weakened = 1;
  c->RecalculateAttributes(false);
  EXPECT_FLOAT_EQ(c->effectiveAttributes.armour, 2.0f);
  EXPECT_FLOAT_EQ(c->effectiveAttributes.defPhys[0], 1.0f);
  // The influence points at the elixir held by a local variable, while the creature lives on in
  // the world. The entry is removed before that holder goes out of scope.
  c->influences.Clear();
}

TEST_F(CreatureKXTest, AnItemInfluenceTakesEffectWhenItComesAndGoes) {
  CreatureObj_KX* c = Add(100.0f);
  c->health = 60.0f;
  ItemHolder elixir(MakeItem("elixir", {{16, 0, 20.0f}}));
  CreatureInfluenceRequest request;
  request.kind = kInfluenceItem;
  request.data.itemDef = elixir.get();
  request.data.duration = 2.0f;
  // AddInfluence recalculates by itself and keeps the deficit: 40 points were missing from 100, so
  // with a maximum of 120 the health becomes 80.
  ASSERT_NE(c->AddInfluence(request), nullptr);
  EXPECT_FLOAT_EQ(c->effectiveAttributes.hitpointsMax, 120.0f);
  EXPECT_FLOAT_EQ(c->health, 80.0f);
  // Three seconds pass the duration of two, so the influence ends. The missing 40 points are kept
  // again, and 100 - 40 gives back the 60 from the start.
  c->UpdateInfluences(3.0f);
  EXPECT_FLOAT_EQ(c->effectiveAttributes.hitpointsMax, 100.0f);
  EXPECT_FLOAT_EQ(c->health, 60.0f);
}

TEST_F(CreatureKXTest, KeepingRatiosKeepsTheDeficit) {
  struct Case {
    const char* what;
    float health, oldMax, newMax;
    bool keep;
    uint8_t dead;
    float expected;
  };
  // Kept health is the new maximum minus the points that were missing: 120 - (100 - 50) = 70. With
  // a maximum of 40 this gives -10 and is raised to 1, so losing a bonus cannot kill. A dead
  // creature is left at 0; otherwise the larger maximum would bring it back to life.
  const Case cases[] = {
      {"a lower maximum clamps up to 1", 50.0f, 100.0f, 40.0f, true, 0, 1.0f},
      {"a higher maximum keeps the deficit", 50.0f, 100.0f, 120.0f, true, 0, 70.0f},
      {"not keeping only caps", 50.0f, 100.0f, 40.0f, false, 0, 40.0f},
      {"not keeping leaves a lower health", 50.0f, 100.0f, 120.0f, false, 0, 50.0f},
      {"a dead creature is not raised", 0.0f, 100.0f, 120.0f, true, 1, 0.0f},
  };
  for (const Case& k : cases) {
    CreatureObj_KX* c = Add(k.oldMax);
    c->health = k.health;
    // Has to be set before the recalculation, which looks at it to decide whether the health may
    // rise.
    c->dead = k.dead;
    c->baseAttributes.hitpointsMax = k.newMax;
    c->RecalculateAttributes(k.keep);
    EXPECT_FLOAT_EQ(c->health, k.expected) << k.what;
  }
  CreatureObj_KX* c = Add(100.0f, 10.0f);
  c->mana = 5.0f;
  c->baseAttributes.manaMax = 20.0f;
  c->RecalculateAttributes(true);
  // Mana follows the same rule: 20 - (10 - 5) = 15.
  EXPECT_FLOAT_EQ(c->mana, 15.0f);
  c->baseAttributes.manaMax = 2.0f;
  c->RecalculateAttributes(true);
  // Here 2 - (20 - 15) = -3 is raised to 0. The floor for mana is 0 and not 1 as for health.
  EXPECT_FLOAT_EQ(c->mana, 0.0f);
}

TEST_F(CreatureKXTest, HealthPotionsOverTimeStretchTheRunningRefill) {
  CreatureObj_KX* c = Add(1000.0f);
  c->health = 100.0f;
  // For attribute 7 the index holds the amount and the value holds the seconds: 50 points over 5
  // seconds, a rate of 10.
  ItemHolder potion(MakePotion("draught", {7, 50, 5.0f}, 1));
  c->ConsumeItem(potion.get());
  EXPECT_FLOAT_EQ(c->healthRefillRate, 10.0f);
  EXPECT_FLOAT_EQ(c->healthRefillLeft, 50.0f);
  c->Regenerate(2.0f);
  EXPECT_FLOAT_EQ(c->health, 120.0f);
  EXPECT_FLOAT_EQ(c->healthRefillLeft, 30.0f);
  c->ConsumeItem(potion.get());
  // After two seconds 30 points were left, enough for 3 more seconds at rate 10. The new rate
  // equals the second potion's 50 points over 5 + 3 seconds, or 6.25. The amounts add up to 80, so
  // the whole refill now runs for 12.8 seconds.
  EXPECT_FLOAT_EQ(c->healthRefillRate, 6.25f);
  EXPECT_FLOAT_EQ(c->healthRefillLeft, 80.0f);
  // A refill at full health is dropped.
  c->health = 1000.0f;
  c->Regenerate(0.1f);
  EXPECT_FLOAT_EQ(c->healthRefillLeft, 0.0f);
  // A relative potion fills a share of the effective maximum; no duration fills at once.
  c->health = 100.0f;
  ItemHolder rel(MakePotion("tonic", {32, 0, 0.0f, 0.25f}, 1));
  // The share is the fourth number of the attribute: 0.25 x 1000 = 250 on top of 100. With 0
  // seconds nothing is left over as a running refill.
  c->ConsumeItem(rel.get());
  EXPECT_FLOAT_EQ(c->health, 350.0f);
  EXPECT_FLOAT_EQ(c->healthRefillLeft, 0.0f);
}

TEST_F(CreatureKXTest, ManaPotionsShareWithTheShield) {
  CreatureObj_KX* c = Add(100.0f, 100.0f);
  // Written to the base block before Equip, whose recalculation also brings it into the effective
  // block.
  c->baseAttributes.shieldEnergyMax = 50.0f;
  Equip(c, 1, MakeItem("amulet", {{115, 0, 0.25f}}));
  ItemHolder potion(MakePotion("blue", {8, 40, 4.0f}, 1));
  c->ConsumeItem(potion.get());
  // The amulet sends a quarter of the 40 points to the shield: 10 over 4 seconds gives 2.5 per
  // second. The other 30 go to the mana.
  EXPECT_FLOAT_EQ(c->shieldRefillRemaining, 10.0f);
  EXPECT_FLOAT_EQ(c->shieldRefillRate, 2.5f);
  EXPECT_FLOAT_EQ(c->manaRefillLeft, 30.0f);
  ItemHolder rel(MakePotion("azure", {33, 0, 2.0f, 0.5f}, 1));
  c->ConsumeItem(rel.get());
  // 0.5 x 50 x 0.25 to the shield, 0.5 x 100 x 0.75 to the mana.
  EXPECT_FLOAT_EQ(c->shieldRefillRemaining, 16.25f);
  // The new shares join what was still running: 10 + 6.25 = 16.25 for the shield and 30 + 37.5 =
  // 67.5 for the mana.
  EXPECT_FLOAT_EQ(c->manaRefillLeft, 67.5f);
}

TEST_F(CreatureKXTest, ConsumedAttributesRaiseTheBaseBlock) {
  CreatureObj_KX* c = Add(100.0f, 10.0f);
  // Index -1 raises both kinds of physical defence, while index 1 raises the second kind of damage
  // alone. As the points land in the base block, they stay when the effective block is built
  // again.
  ItemHolder scroll(MakeItem("scroll", {{16, 0, 5.0f}, {4, -1, 1.0f}, {1, 1, 2.0f}, {17, 0, 3.0f}}));
  c->ConsumeItem(scroll.get());
  EXPECT_FLOAT_EQ(c->baseAttributes.hitpointsMax, 105.0f);
  EXPECT_FLOAT_EQ(c->effectiveAttributes.hitpointsMax, 105.0f);
  EXPECT_FLOAT_EQ(c->baseAttributes.defPhys[0], 1.0f);
  EXPECT_FLOAT_EQ(c->baseAttributes.defPhys[1], 1.0f);
  EXPECT_FLOAT_EQ(c->baseAttributes.damPhys[1], 2.0f);
  EXPECT_FLOAT_EQ(c->effectiveAttributes.manaMax, 13.0f);
  // Kept ratios: a higher maximum comes with the health and mana that go with it.
  EXPECT_FLOAT_EQ(c->health, 105.0f);
  EXPECT_FLOAT_EQ(c->mana, 13.0f);
}

TEST_F(CreatureKXTest, ImmediateRefillsAndDeath) {
  CreatureObj_KX* c = Add(100.0f, 10.0f);
  c->baseAttributes.shieldEnergyMax = 20.0f;
  c->RecalculateAttributes(false);
  c->mana = 8.0f;
  // 8 + 5 would be 13 and is cut at the maximum of 10.
  c->RefillMana(5.0f);
  EXPECT_FLOAT_EQ(c->mana, 10.0f);
  c->mana = 3.0f;
  // A negative amount drains and stops at 0 instead of going below.
  c->RefillMana(-5.0f);
  EXPECT_FLOAT_EQ(c->mana, 0.0f);
  c->shieldEnergy = 0.0f;
  c->RefillShield(25.0f);
  EXPECT_FLOAT_EQ(c->shieldEnergy, 20.0f);
  // At the maximum nothing happens, not even a loss.
  c->RefillHealth(-10.0f);
  EXPECT_FLOAT_EQ(c->health, 100.0f);
  EXPECT_EQ(ctrl.killNotes, 0);
  c->health = 10.0f;
  // Below the maximum a negative amount does count: 10 - 10 reaches 0, and the controller gets
  // exactly one object event for the death.
  c->RefillHealth(-10.0f);
  EXPECT_FLOAT_EQ(c->health, 0.0f);
  EXPECT_EQ(ctrl.killNotes, 1);
}

TEST_F(CreatureKXTest, RegenerationOfManaHealthShieldAndDodges) {
  CreatureObj_KX* c = Add(100.0f, 60.0f);
  // Changes through this reference reach Regenerate only after the recalculation below has copied
  // them into the effective block.
  CreatureAttributes& b = c->baseAttributes;
  b.healthRecoverAbs = 1.0f;
  b.healthRecoverRel = 0.01f;
  b.shieldEnergyMax = 100.0f;
  b.shieldRecoverAbs = 2.0f;
  b.shieldRecoverRel = 0.0f;
  c->RecalculateAttributes(false);
  c->mana = 0.0f;
  c->health = 50.0f;
  c->shieldEnergy = 0.0f;
  c->dodgeEnergy = 0.0f;
  // Set by hand after the recalculation, which works this value out from the equipment.
  c->alwaysRechargeShield = 0.5f;
  // A timer at 0 marks the shield as just disturbed, so the full recharge is held back and the
  // share from alwaysRechargeShield applies.
  c->shieldRechargeTimer = 0.0f;
  c->Regenerate(1.0f);
  // (1/60 x 60 + 0.6666667) per second; (0.01 x 100 + 1); half the shield's 2 while busy.
  EXPECT_NEAR(c->mana, 1.6666667f, 1e-5f);
  EXPECT_FLOAT_EQ(c->health, 52.0f);
  EXPECT_FLOAT_EQ(c->shieldEnergy, 1.0f);
  EXPECT_FLOAT_EQ(c->dodgeEnergy, 0.5f);
  // With the timer this far on, the shield recharges at its full rate of 2 per second: 1 + 2 = 3.
  c->shieldRechargeTimer = 3.5f;
  c->Regenerate(1.0f);
  EXPECT_FLOAT_EQ(c->shieldEnergy, 3.0f);
  // Capped at the maxima.
  c->Regenerate(100.0f);
  EXPECT_FLOAT_EQ(c->mana, 60.0f);
  EXPECT_FLOAT_EQ(c->health, 100.0f);
  EXPECT_FLOAT_EQ(c->dodgeEnergy, 2.0f);
  // A dying creature regenerates nothing.
  c->health = 10.0f;
  c->dying = 1;
  c->Regenerate(1.0f);
  EXPECT_FLOAT_EQ(c->health, 10.0f);
}

TEST_F(CreatureKXTest, ManaCostsFollowTheMultiplierAndTheServer) {
  CreatureObj_KX* c = Add(100.0f, 10.0f);
  Equip(c, 1, MakeItem("circlet", {{109, 0, 0.5f}}));
  c->mana = 4.0f;
  // The multiplier applies before the comparison: 8 x 0.5 = 4 is just covered by 4 mana, while 8.5
  // x 0.5 = 4.25 is not.
  EXPECT_TRUE(c->HasManaFor(8.0f));
  EXPECT_FALSE(c->HasManaFor(8.5f));
  c->UseMana(6.0f);
  EXPECT_FLOAT_EQ(c->mana, 1.0f);
  // The engine's own mana queries take the same road.
  EXPECT_FALSE(c->HasMana(4.0f));
  c->playerCharacter = true;
  ctrl.dedicated = true;
  // For a player's character on a dedicated server the question is always answered with yes,
  // however high the cost.
  EXPECT_TRUE(c->HasManaFor(1e6f));
  c->UseMana(6.0f);
  EXPECT_FLOAT_EQ(c->mana, 1.0f);
  // The server leaves its mana at 1 and reports the cost instead. The one entry is from this
  // second call; the first, made off the server, sent none. It holds 3, the cost after the
  // multiplier.
  ASSERT_EQ(ctrl.manaNotes.size(), 1u);
  EXPECT_FLOAT_EQ(ctrl.manaNotes[0], 3.0f);
}

TEST_F(CreatureKXTest, DodgeNeedsOneChargeWithinTheTolerance) {
  struct Case {
    float charges;
    bool server;
    bool dodges;
    float left;
  };
  // A charge of 0.99995 still counts as one, and the remainder of -0.00005 is raised to 0. 0.9998
  // falls outside the tolerance and nothing is taken. On the server even 0.2 is enough, and what
  // is left is again 0 and not -0.8.
  const Case cases[] = {
      {0.99995f, false, true, 0.0f},
      {0.9998f, false, false, 0.9998f},
      {1.5f, false, true, 0.5f},
      {0.2f, true, true, 0.0f},
  };
  for (const Case& k : cases) {
    ctrl.dedicated = k.server;
    // All rows share one controller, so a NoMana from the refused dodge would otherwise still be
    // found in the next row.
    ctrl.sounds.clear();
    CreatureObj_KX* c = Add();
    c->playerCharacter = true;
    c->dodgeEnergy = k.charges;
    c->shieldRechargeTimer = 5.0f;
    EXPECT_EQ(c->Dodge(0), k.dodges) << k.charges;
    EXPECT_NEAR(c->dodgeEnergy, k.left, 1e-6f) << k.charges;
    // A dodge sets the timer back to 0 and so delays the shield's recharge. A refused dodge leaves
    // it running.
    EXPECT_EQ(c->shieldRechargeTimer, k.dodges ? 0.0f : 5.0f) << k.charges;
    EXPECT_EQ(ctrl.HasSound("NoMana"), !k.dodges) << k.charges;
  }
}

TEST_F(CreatureKXTest, SpeedsCarryTheMultipliers) {
  CreatureObj_KX* c = Add();
  Equip(c, 1, MakeItem("boots", {{21, 0, 1.5f}, {22, 0, 0.8f}}));
  c->slowFactor = 0.5f;
  c->party = 1;
  // 1.5 from the boots x 0.5 from slowFactor. The combat speed is 0.8 x 0.5 in the same way.
  EXPECT_FLOAT_EQ(c->GetMoveSpeed(), 0.75f);
  EXPECT_FLOAT_EQ(c->GetCombatSpeed(), 0.4f);
  c->playerCharacter = true;
  ctrl.gameConstants.mainCharMovementSpeed = 2.0f;
  ctrl.gameConstants.mainCharCombatSpeed = 1.5f;
  // The main character's constants multiply on top: 0.75 x 2 = 1.5 for moving and 0.4 x 1.5 = 0.6
  // for combat.
  EXPECT_FLOAT_EQ(c->GetMoveSpeed(), 1.5f);
  EXPECT_FLOAT_EQ(c->GetCombatSpeed(), 0.6f);
  // The engine's speed factors are the game creature's speeds.
  EXPECT_FLOAT_EQ(c->GetSpeedFactor(), 1.5f);
  // In this mode the slowing factor of 0.5 is left out of the combat speed, so it comes to 1.2
  // instead of 0.6.
  ctrl.gameMode = 1;
  EXPECT_FLOAT_EQ(c->GetCombatSpeed(), 0.8f * 1.5f);
  ctrl.gameMode = 0;
}

TEST_F(CreatureKXTest, AdvancePointsAndLevelGains) {
  CreatureObj_KX* c = Add(100.0f, 10.0f);
  // One attribute point and no skill point, so the skill purchase has to fail and the first
  // attribute purchase has to succeed.
  c->SetAdvancePoints(1, 0);
  EXPECT_FALSE(c->SpendSkillPoints(1));
  EXPECT_TRUE(ctrl.HasSound("GuiError"));
  // Takes the point and raises the base maximum by one. The health rises along with it, from 100
  // to 101, since the deficit of 0 is kept.
  EXPECT_TRUE(c->AdvanceHitpoints());
  EXPECT_FLOAT_EQ(c->effectiveAttributes.hitpointsMax, 101.0f);
  EXPECT_FLOAT_EQ(c->health, 101.0f);
  // The only point went to the hitpoints, so this one is refused and the count stays at 0 instead
  // of going negative.
  EXPECT_FALSE(c->AdvanceMana());
  EXPECT_EQ(c->attributePoints, 0);
  // A monster's level gain gives nothing; a player's fills up and gives points.
  c->health = 20.0f;
  c->OnLevelGain(2);
  EXPECT_EQ(c->attributePoints, 0);
  c->playerCharacter = true;
  // The same call as above now gives four attribute points and two skill points, and fills health
  // and mana to their effective maxima.
  c->OnLevelGain(2);
  EXPECT_FLOAT_EQ(c->health, 101.0f);
  EXPECT_FLOAT_EQ(c->mana, 10.0f);
  EXPECT_EQ(c->attributePoints, 4);
  EXPECT_EQ(c->skillPoints, 2);
}

TEST_F(CreatureKXTest, OwnDamageValuesFollowTheEffectiveBlock) {
  CreatureObj_KX* c = Add();
  Equip(c, 0, MakeItem("axe", {{1, 0, 5.0f}, {1, 1, 2.0f}, {27, 0, 0.1f}, {28, 0, 0.2f}, {29, 0, 30.0f}}));
  // The member has a more general type, so the cast also proves that the creature made the game's
  // own kind of damage values. The ASSERT stops the test before a null pointer is read.
  const auto* own = dynamic_cast<DamageValues_KX*>(c->damageValues);
  ASSERT_NE(own, nullptr);
  EXPECT_FLOAT_EQ(own->damPhys[0].value, 5.0f);
  EXPECT_FLOAT_EQ(own->damPhys[1].value, 2.0f);
  EXPECT_FLOAT_EQ(own->manaLeech, 0.1f);
  EXPECT_FLOAT_EQ(own->healthLeech, 0.2f);
  EXPECT_FLOAT_EQ(own->knockback, 30.0f);
}

TEST_F(CreatureKXTest, ItemsGoIntoTheirSlotsWhenTheCreatureEquips) {
  CreatureObj_KX* c = Add();
  // Without this flag AddToInventory would put the helm into the backpack, even in mode 1.
  c->canEquip = 1;
  Inventory* into = nullptr;
  // The item's equipment type picks the slot. The result is the position inside that slot, and the
  // last argument tells which inventory took the item.
  EXPECT_EQ(c->AddToInventory(MakeItem("helm", {{16, 0, 10.0f}}, 1), 1, &into), 0);
  EXPECT_EQ(into, &c->equipmentSlots[1]);
  // No recalculation is asked for here: AddToInventory does it when an item lands in a slot.
  EXPECT_FLOAT_EQ(c->effectiveAttributes.hitpointsMax, 110.0f);
  // The name is compared without regard to upper and lower case.
  EXPECT_TRUE(c->IsEquippedWith("HELM"));
  EXPECT_TRUE(c->HasItem("helm"));
  // Mode 2 replaces the slot's item.
  EXPECT_EQ(c->AddToInventory(MakeItem("crown", {{16, 0, 20.0f}}, 1), 2, &into), 0);
  EXPECT_EQ(c->equipmentSlots[1].GetCount(), 1);
  // The helm's 10 points are gone with it. If both items counted, this would read 130.
  EXPECT_FLOAT_EQ(c->effectiveAttributes.hitpointsMax, 120.0f);
  // Mode 0, or a creature that does not equip, fills the backpack.
  EXPECT_GE(c->AddToInventory(MakeItem("cap", {}, 1), 0, &into), 0);
  EXPECT_EQ(into, c->GetInventory());
  Inventory* where = nullptr;
  EXPECT_NE(c->FindInventoryItem("crown", &where), nullptr);
  EXPECT_EQ(where, &c->equipmentSlots[1]);
  // Reaches into the slots as well as the backpack, returns the number of items removed and
  // recalculates, which brings the maximum back to 100.
  EXPECT_EQ(c->RemoveItemsByName("crown", -1), 1);
  EXPECT_FLOAT_EQ(c->effectiveAttributes.hitpointsMax, 100.0f);
  EXPECT_EQ(c->GetEquipment(1), nullptr);
}

TEST_F(CreatureKXTest, UnEquipRefusesAnUnknownSlot) {
  CreatureObj_KX* c = Add();
  Equip(c, 2, MakeItem("mail", {{16, 0, 10.0f}}));
  // An index without a slot raises an error, unlike GetEquipmentInventory, which answers null. The
  // mail in slot 2 is untouched afterwards.
  EXPECT_NE(ErrorOf([&] { c->UnEquip(3); }).find("Invalid Equipment type to unequip: 3"), std::string::npos);
  EXPECT_EQ(c->equipmentSlots[2].GetCount(), 1);
  EXPECT_TRUE(c->UnEquip(2));
  // An empty slot is no error; the call just returns false.
  EXPECT_FALSE(c->UnEquip(2));
  EXPECT_FLOAT_EQ(c->effectiveAttributes.hitpointsMax, 100.0f);
}

TEST_F(CreatureKXTest, QuestItemsLeaveTheBackpackAndTheSlots) {
  CreatureObj_KX* c = Add();
  ItemBase* key = MakeItem("key", {});
  key->questKind = 1;
  c->GetInventory()->AddItem(key);
  ItemBase* relic = MakeItem("relic", {{16, 0, 5.0f}});
  // A different kind from the key's, to show that both kinds count as quest items. The stone has
  // none set and is the one item that stays.
  relic->questKind = 2;
  Equip(c, 0, relic);
  c->GetInventory()->AddItem(MakeItem("stone", {}));
  c->RemoveQuestItems();
  EXPECT_EQ(c->GetInventory()->GetCount(), 1);
  EXPECT_EQ(c->GetEquipment(0), nullptr);
  EXPECT_FLOAT_EQ(c->effectiveAttributes.hitpointsMax, 100.0f);
}

TEST_F(CreatureKXTest, PotionCountsLimitWhatTheCreatureTakes) {
  CreatureObj_KX* c = Add();
  c->GetInventory()->AddItem(MakePotion("small", {7, 20, 2.0f}, 5));
  c->GetInventory()->AddItem(MakePotion("large", {32, 0, 2.0f, 0.5f}, 4));
  c->GetInventory()->AddItem(MakePotion("blue", {8, 20, 2.0f}, 2));
  // Counts pieces and not stacks, and takes absolute and relative potions together: 5 + 4 = 9.
  EXPECT_EQ(c->CountHealthPotions(), 9);
  EXPECT_EQ(c->CountManaPotions(), 2);
  ItemHolder more(MakePotion("small", {7, 20, 2.0f}, 3));
  // Nine health potions are already carried, so not one of the three is taken. The refusal also
  // puts a text message into the world.
  EXPECT_EQ(c->GetAcceptableCount(more.get()), 0);
  ASSERT_GT(ctrl.world.textMessages.GetCount(), 0);
  const std::u16string shown(ctrl.world.textMessages.GetAt(ctrl.world.textMessages.GetCount() - 1)->givenText.CStr());
  EXPECT_EQ(shown, u"DB:medi_energy_full");
  ItemHolder mana(MakePotion("blue", {8, 20, 2.0f}, 9));
  // Mana potions are counted apart from health potions: with 2 carried, 7 of the 9 offered fit,
  // which makes 9 again.
  EXPECT_EQ(c->GetAcceptableCount(mana.get()), 7);
}

TEST_F(CreatureKXTest, BestPotionIsTheFirstForTheUnweightedPotions) {
  Inventory inventory;
  inventory.AddItem(MakeItem("stone", {}));
  inventory.AddItem(MakePotion("small", {7, 20, 2.0f}, 1));
  inventory.AddItem(MakePotion("large", {7, 80, 2.0f}, 1));
  // The result is a position in the inventory, so the stone at 0 shifts it to 1. The first match
  // wins, whatever the size of the later potion.
  EXPECT_EQ(CreatureObj_KX::FindBestPotion(&inventory, 7, 50.0f), 1);
  // No match and no inventory both give -1, which is not a valid position.
  EXPECT_EQ(CreatureObj_KX::FindBestPotion(&inventory, 8, 50.0f), -1);
  EXPECT_EQ(CreatureObj_KX::FindBestPotion(nullptr, 7, 50.0f), -1);
}

TEST_F(CreatureKXTest, UsingHealthPotions) {
  CreatureObj_KX* c = Add(100.0f);
  c->GetInventory()->AddItem(MakePotion("small", {7, 20, 2.0f}, 2));
  // At full health the potion stays.
  c->UseHealthPotion();
  ASSERT_EQ(ctrl.objectMessages.size(), 1u);
  EXPECT_EQ(ctrl.objectMessages[0], u"DB:DoNotNeedPotion");
  EXPECT_EQ(c->CountHealthPotions(), 2);
  c->health = 50.0f;
  c->UseHealthPotion();
  EXPECT_EQ(c->CountHealthPotions(), 1);
  // The potion starts a refill and does not raise the health at once, so the second one below is
  // still accepted and brings the amount to 40.
  EXPECT_FLOAT_EQ(c->healthRefillLeft, 20.0f);
  c->UseHealthPotion();
  EXPECT_EQ(c->CountHealthPotions(), 0);
  // The used-up stack leaves the inventory instead of staying behind with a count of 0.
  EXPECT_EQ(c->GetInventory()->GetCount(), 0);
  EXPECT_FLOAT_EQ(c->healthRefillLeft, 40.0f);
  // Health and refill together fill the maximum: no more is needed.
  c->health = 60.0f;
  c->GetInventory()->AddItem(MakePotion("small", {7, 20, 2.0f}, 1));
  // The 40 points still to come are counted with the 60 present. Together they reach 100, so the
  // potion is refused and kept.
  c->UseHealthPotion();
  EXPECT_EQ(ctrl.objectMessages.size(), 2u);
  EXPECT_EQ(c->CountHealthPotions(), 1);
}

TEST_F(CreatureKXTest, WhetherAManaPotionDoesGood) {
  struct Case {
    const char* what;
    float fill;
    float mana, shield;
    bool useful;
  };
  // The maxima are 10 mana and 50 shield. At a fill of 0 the mana alone decides, at 1 the shield
  // alone, and in between one of the two missing is enough.
  const Case cases[] = {
      {"mana missing", 0.0f, 5.0f, 50.0f, true},
      {"mana full", 0.0f, 10.0f, 0.0f, false},
      {"all to the shield, shield full", 1.0f, 0.0f, 50.0f, false},
      {"all to the shield, shield missing", 1.0f, 10.0f, 10.0f, true},
      {"shared, mana missing", 0.5f, 5.0f, 50.0f, true},
      {"shared, shield missing", 0.5f, 10.0f, 10.0f, true},
      {"shared, both full", 0.5f, 10.0f, 50.0f, false},
  };
  ItemHolder potion(MakePotion("blue", {8, 20, 2.0f}, 1));
  ItemHolder stone(MakeItem("stone", {}));
  for (const Case& k : cases) {
    CreatureObj_KX* c = Add(100.0f, 10.0f);
    c->baseAttributes.shieldEnergyMax = 50.0f;
    c->RecalculateAttributes(false);
    // Written after the recalculation, which would otherwise set the share again from the empty
    // slots.
    c->fillShieldInsteadOfMana = k.fill;
    c->mana = k.mana;
    c->shieldEnergy = k.shield;
    EXPECT_EQ(c->CanUseItem(potion.get()), k.useful) << k.what;
    // An item that is no mana potion is usable whatever the mana and shield are.
    EXPECT_TRUE(c->CanUseItem(stone.get())) << k.what;
  }
}

TEST_F(CreatureKXTest, UsingAnItemCountsItsUsesAndStack) {
  CreatureObj_KX* c = Add(100.0f);
  Inventory* inventory = c->GetInventory();
  ItemBase* charm = MakeItem("charm", {{16, 0, 1.0f}});
  charm->uses = 2;
  // With two uses and a single piece, the first use only lowers the counter. The second uses the
  // item up and removes it, so the charm pointer must not be read after that.
  charm->destroyAfterUse = true;
  inventory->AddItem(charm);
  c->UseItem(inventory, 0);
  EXPECT_EQ(charm->uses, 1);
  EXPECT_FLOAT_EQ(c->baseAttributes.hitpointsMax, 101.0f);
  c->UseItem(inventory, 0);
  EXPECT_EQ(inventory->GetCount(), 0);
  // A stack loses one piece and gets its use back.
  ItemBase* stack = MakePotion("draught", {7, 10, 1.0f}, 3);
  inventory->AddItem(stack);
  // Well below the maximum, so that the draught does some good and is really used.
  c->health = 10.0f;
  c->UseItem(inventory, 0);
  // The single use was spent on one piece: 3 becomes 2, and the counter starts again at 1 for the
  // next.
  EXPECT_EQ(stack->count, 2);
  EXPECT_EQ(stack->uses, 1);
  // Positions outside the list do nothing.
  c->UseItem(inventory, 5);
  c->UseItem(inventory, -1);
  c->UseItem(nullptr, 0);
  EXPECT_EQ(stack->count, 2);
}

TEST_F(CreatureKXTest, CuringPoisonReleasesThePoisoner) {
  CreatureObj_KX* c = Add();
  CreatureObj_KX* d = Add();
  // The reference and the id belong together; CurePoison has to reset both, the id to its unset
  // value of -1.
  c->poisoner = d;
  c->poisonerId = d->objectId;
  c->poisonTime = 4.0f;
  c->pendingPoison = 2.0f;
  c->poisonStrength = 3.0f;
  c->CurePoison();
  EXPECT_EQ(c->poisoner.Get(), nullptr);
  EXPECT_EQ(c->poisonerId, -1);
  EXPECT_FLOAT_EQ(c->poisonTime, 0.0f);
  EXPECT_FLOAT_EQ(c->pendingPoison, 0.0f);
  // The strength is left as it was. With no poison time and nothing pending, only the old number
  // remains.
  EXPECT_FLOAT_EQ(c->poisonStrength, 3.0f);
}

TEST_F(CreatureKXTest, TheWeaponGivesItsWielderAStrategy) {
  KI_Strategy first, second;
  first.name = "sword_fight";
  first.recalcTime = 0.7f;
  second.name = "sword_skill";
  CreatureObj_KX* c = Add();
  auto* sword = new Item_KX();
  sword->itemId = "sword";
  // The list holds pointers to the two local strategies, so the order here decides which one the
  // wielder gets: the first.
  sword->weaponStrategies.Add(&first);
  sword->weaponStrategies.Add(&second);
  Equip(c, 0, sword);
  EXPECT_EQ(c->currentStrategy, &first);
  // The strategy's own recalcTime is taken over by the creature together with the strategy.
  EXPECT_FLOAT_EQ(c->recalcTime, 0.7f);
  // A weapon without a list gives nothing.
  CreatureObj_KX* d = Add();
  Equip(d, 0, new Item_KX());
  EXPECT_EQ(d->currentStrategy, nullptr);
  // A configured strategy missing from the tables is reported and the strategy stays.
  c->strategy = "no_such_strategy";
  // Taking the weapon off makes the creature look up its configured strategy by name. The name is
  // not in the tables, so the failure goes to the log and the current pointer is kept.
  ASSERT_TRUE(c->UnEquip(0));
  EXPECT_EQ(c->currentStrategy, &first);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Strategy entry 'no_such_strategy' not found"), std::string::npos);
  // Both strategies are locals and end with this test, while the creatures live until the fixture
  // goes. Clearing the pointers keeps them from dangling.
  c->currentStrategy = d->currentStrategy = nullptr;
}

TEST_F(CreatureKXTest, ATemplateCopyCarriesTheCombatStateAndEquipment) {
  CreatureObj_KX* proto = Add(80.0f, 30.0f);
  proto->baseAttributes.armour = 4.0f;
  Equip(proto, 2, MakeItem("mail", {{16, 0, 20.0f}, {118, 5, 2.0f}}));
  proto->shieldEnergy = 3.0f;
  // Starts with the default maxima of 100 and 10, so the 80 found below can only have come from
  // the template.
  CreatureObj_KX* copy = Add();
  proto->CopyInto(copy);
  EXPECT_FLOAT_EQ(copy->baseAttributes.hitpointsMax, 80.0f);
  EXPECT_FLOAT_EQ(copy->baseAttributes.armour, 4.0f);
  // 80 from the copied base block and 20 from the copied mail. Counting the mail twice would give
  // 120.
  EXPECT_FLOAT_EQ(copy->effectiveAttributes.hitpointsMax, 100.0f);
  EXPECT_FLOAT_EQ(copy->shieldEnergy, 3.0f);
  EXPECT_EQ(copy->GetSkillBonus(5), 2);
  ASSERT_NE(copy->GetEquipment(2), nullptr);
  EXPECT_NE(copy->GetEquipment(2), proto->GetEquipment(2));
  // The slots must name the copy as owner. If the owner were copied along, they would still point
  // at the template.
  EXPECT_EQ(copy->equipmentSlots[2].GetOwner(), copy);
  EXPECT_EQ(copy->GetEquipmentInventory(2), &copy->equipmentSlots[2]);
  // The copy's equipment is its own: taking it off leaves the template as it was.
  EXPECT_TRUE(copy->UnEquip(2));
  EXPECT_FLOAT_EQ(copy->effectiveAttributes.hitpointsMax, 80.0f);
  EXPECT_FLOAT_EQ(proto->effectiveAttributes.hitpointsMax, 100.0f);
}

TEST_F(CreatureKXTest, MaximaReadAndWriteTheBlocks) {
  CreatureObj_KX* c = Add(100.0f, 10.0f);
  Equip(c, 1, MakeItem("ring", {{16, 0, 15.0f}, {17, 0, 5.0f}}));
  // Argument 0 reads the base block and 1 the effective one, which includes the ring's 15 points.
  EXPECT_FLOAT_EQ(c->GetMaxHealth(0), 100.0f);
  EXPECT_FLOAT_EQ(c->GetMaxHealth(1), 115.0f);
  EXPECT_FLOAT_EQ(c->GetMaxMana(1), 15.0f);
  c->health = 115.0f;
  // Writes the base maximum and recalculates: 50 + 15 = 65. The full health of 115 comes down to
  // the new maximum with it.
  c->SetMaxHealth(50.0f);
  EXPECT_FLOAT_EQ(c->GetMaxHealth(1), 65.0f);
  EXPECT_FLOAT_EQ(c->health, 65.0f);
  c->SetMaxMana(20.0f);
  EXPECT_FLOAT_EQ(c->GetMaxMana(1), 25.0f);
  // Level-scaled health: max(0, level x per level + base), then full health.
  CreatureObj_KX* boss = Add();
  boss->level = 3;
  // The level comes from the creature passed in, the health goes to the one called: 3 x 10 + 5 =
  // 35 on top of 50 gives 85. With the ring the full health is 100.
  c->AddLevelScaledHealth(boss, 10.0f, 5.0f);
  EXPECT_FLOAT_EQ(c->GetMaxHealth(0), 85.0f);
  EXPECT_FLOAT_EQ(c->health, 100.0f);
  // 3 x -10 + 5 = -25 is raised to 0, so a negative step cannot lower the maximum.
  c->AddLevelScaledHealth(boss, -10.0f, 5.0f);
  EXPECT_FLOAT_EQ(c->GetMaxHealth(0), 85.0f);
}

TEST_F(CreatureKXTest, UsingManaPotionsForTheShield) {
  CreatureObj_KX* c = Add(100.0f, 10.0f);
  c->baseAttributes.shieldEnergyMax = 40.0f;
  c->RecalculateAttributes(false);
  // The shield is full as well, so the refusal that follows cannot be due to it.
  c->shieldEnergy = 40.0f;
  c->GetInventory()->AddItem(MakePotion("blue", {8, 20, 2.0f}, 1));
  // Mana full: the potion is not needed.
  c->UseManaPotion();
  ASSERT_EQ(ctrl.objectMessages.size(), 1u);
  EXPECT_EQ(c->CountManaPotions(), 1);
  // All to the shield: a missing shield is reason enough.
  Equip(c, 1, MakeItem("amulet", {{115, 0, 1.0f}}));
  c->shieldEnergy = 10.0f;
  c->UseManaPotion();
  EXPECT_EQ(c->CountManaPotions(), 0);
  // The whole 20 points go to the shield, and the full mana gets no refill.
  EXPECT_FLOAT_EQ(c->shieldRefillRemaining, 20.0f);
  EXPECT_FLOAT_EQ(c->manaRefillLeft, 0.0f);
}

TEST_F(CreatureKXTest, FindingItemsAcrossTheBackpackAndTheSlots) {
  CreatureObj_KX* c = Add();
  // FindItemByAttribute looks for the index of this attribute, here 42, and finds it in a slot as
  // well as in the backpack.
  ItemBase* key = MakeItem("key", {{11, 42, 0.0f}});
  Equip(c, 1, key);
  c->GetInventory()->AddItem(MakeItem("stone", {}));
  EXPECT_EQ(c->FindItemByAttribute(42), key);
  EXPECT_EQ(c->FindItemByAttribute(7), nullptr);
  EXPECT_TRUE(c->HasItem("key"));
  EXPECT_TRUE(c->HasItem("stone"));
  EXPECT_FALSE(c->HasItem("gem"));
  EXPECT_TRUE(c->HasDroppableItems());
  // False spares the slots: the stone goes and the worn key stays. True, further down, empties
  // both.
  c->ClearInventory(false);
  EXPECT_EQ(c->GetInventory()->GetCount(), 0);
  EXPECT_EQ(c->GetEquipment(1), key);
  c->ClearInventory(true);
  EXPECT_EQ(c->GetEquipment(1), nullptr);
  EXPECT_FALSE(c->HasDroppableItems());
}

TEST_F(CreatureKXTest, AttackableWhenHostileAndNotDying) {
  CreatureObj_KX* hero = Add();
  hero->party = 1;
  CreatureObj_KX* orc = Add();
  orc->party = 0;
  CreatureObj_KX* friendly = Add();
  friendly->party = 1;
  EXPECT_TRUE(orc->IsAttackableBy(orc, hero));
  EXPECT_FALSE(friendly->IsAttackableBy(friendly, hero));
  // The party is still hostile, so the change in the answer comes from dying alone.
  orc->dying = 1;
  EXPECT_FALSE(orc->IsAttackableBy(orc, hero));
  EXPECT_FALSE(orc->IsAttackableBy(orc, nullptr));
}

TEST_F(CreatureKXTest, AFullBackpackStillTakesEquipmentForItsSlot) {
  CreatureObj_KX* c = Add();
  // No room at all in the backpack, so any piece accepted below can only be meant for a slot.
  c->GetInventory()->SetSlotCount(0);
  ItemHolder helm(MakeItem("helm", {}, 1));
  ItemHolder ring(MakeItem("ring", {}, 100));
  EXPECT_EQ(c->GetAcceptableCount(helm.get()), 0);
  c->canEquip = 1;
  EXPECT_EQ(c->GetAcceptableCount(helm.get()), 1);
  // Type 100 belongs to no slot, so the ring would need room in the backpack.
  EXPECT_EQ(c->GetAcceptableCount(ring.get()), 0);
  // A dying creature takes nothing, even with its slot free.
  c->dying = 1;
  EXPECT_EQ(c->GetAcceptableCount(helm.get()), 0);
  c->dying = 0;
  // An occupied slot takes no second item.
  Equip(c, 1, MakeItem("cap", {}, 1));
  EXPECT_EQ(c->GetAcceptableCount(helm.get()), 0);
}

}  // namespace
