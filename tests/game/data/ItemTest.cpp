// Items: the ability records and their merging, the queries on abilities, the stacking test,
// the potion and quest tests, the value with its function, the sounds, the shown name and the
// copy and ownership helpers.
#include "game/data/Item.h"

#include <sqlite3.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AssetsTestSupport.h"
#include "TestDatabase.h"
#include "WorldTestSupport.h"
#include "core/TextDatabase.h"
#include "core/Utf8.h"
#include "engine/effects/VisualEffectSystem.h"
#include "game/control/GameCtrl.h"

namespace {

class ItemTest : public AssetsTest {};

ItemAbility Ability(int key, int subKey, float value, int level = 0, const char* function = "") {
  ItemAbility a;
  a.Set(key, subKey, value);
  a.level = int16_t(level);
  a.function = function;
  return a;
}

TEST_F(ItemTest, AFreshItemHasTheDefaults) {
  const ItemBase item;
  // These values matter beyond new items: many fields that an older record does not hold keep what
  // the item had before the load, so a changed default can also change what old records give.
  EXPECT_STREQ(item.name.CStr(), "NoNameItem");
  EXPECT_EQ(item.itemClass, 0);
  EXPECT_EQ(item.subType, -1);
  EXPECT_EQ(item.count, 1);
  EXPECT_EQ(item.maxStack, 1);
  EXPECT_EQ(item.value.value, 1.0f);
  EXPECT_TRUE(item.value.function.IsEmpty());
  EXPECT_EQ(item.might, 1.0f);
  EXPECT_EQ(item.equipmentSlot, -1);
  EXPECT_EQ(item.abilityCount, 0);
  EXPECT_EQ(item.load1, 1.0f);
  EXPECT_EQ(item.treasureProb, 1.0f);
  EXPECT_EQ(item.bodyScale[2], 1.0f);
  EXPECT_EQ(item.picCol[0], 1.0f);
  EXPECT_TRUE(item.destroyAfterUse);
  EXPECT_TRUE(item.counted);
  EXPECT_EQ(item.riddleSlot, 255);
  EXPECT_EQ(item.gridPos, -1);
  EXPECT_EQ(item.sndDrop, 1);
  EXPECT_EQ(item.sndPickUp, 0);
  EXPECT_EQ(item.picture, nullptr);
}

TEST_F(ItemTest, AbilitiesCompareEveryFieldTheFunctionWithoutCase) {
  ItemAbility base = Ability(16, 2, 10.0f, 3, "DamageByMight");
  base.value2 = 0.5f;
  base.text = "Fire";
  struct Case {
    const char* what;
    std::function<void(ItemAbility&)> change;
    bool equal;
  };
  // Each case changes at most one field of a copy. The function name is compared without case and
  // the text with it: DamageByMight equals damagebymight, but Fire differs from fire.
  const std::vector<Case> cases = {
      {"the same", [](ItemAbility&) {}, true},
      {"function in other case", [](ItemAbility& a) { a.function = "damagebymight"; }, true},
      {"key", [](ItemAbility& a) { a.key = 17; }, false},
      {"subKey", [](ItemAbility& a) { a.subKey = 3; }, false},
      {"value", [](ItemAbility& a) { a.value = 11.0f; }, false},
      {"value2", [](ItemAbility& a) { a.value2 = 0.0f; }, false},
      {"level", [](ItemAbility& a) { a.level = 4; }, false},
      {"text in other case", [](ItemAbility& a) { a.text = "fire"; }, false},
      {"other function", [](ItemAbility& a) { a.function = "HealthByLevel"; }, false},
      {"no function", [](ItemAbility& a) { a.function.Free(); }, false},
  };
  for (const Case& c : cases) {
    ItemAbility other = base;
    c.change(other);
    EXPECT_EQ(base == other, c.equal) << c.what;
    EXPECT_EQ(other == base, c.equal) << c.what;
  }

  ItemAbility set = base;
  // Set also works on an ability in use: it takes three values and clears the other fields, so
  // nothing of base is left. Callers that need a level or a function have to assign them
  // afterwards.
  set.Set(20, 7, 2.0f);
  EXPECT_EQ(set.key, 20);
  EXPECT_EQ(set.subKey, 7);
  EXPECT_EQ(set.value, 2.0f);
  EXPECT_EQ(set.value2, 0.0f);
  EXPECT_EQ(set.level, 0);
  EXPECT_TRUE(set.text.IsEmpty());
  EXPECT_TRUE(set.function.IsEmpty());
  set.Clear();
  EXPECT_TRUE(set == ItemAbility());
}

// With merging on, an ability goes into the first one in the list that has the same key and
// subKey; without a match, or with merging off, it is appended. A merged ability has the larger of
// the two levels.
TEST_F(ItemTest, AddingAbilitiesMergesSameKeyAndSubKeyAndMultipliesPercentKeys) {
  struct Added {
    int key, subKey;
    float value;
    int level;
  };
  struct Case {
    const char* what;
    std::vector<Added> added;
    bool merge;
    std::vector<float> values;  // the resulting abilities' values in order
    int firstLevel;
  };
  // For the three bonus keys the value is a factor, and merging adds the parts beyond 1: 1.2 and
  // 1.3 give 1.2 + 1.3 - 1 = 1.5, not the product 1.56, and 1.1 with 0.9 gives 1.0. Hit points add
  // up plainly: 10 and 5 give 15.
  const std::vector<Case> cases = {
      {"move bonus multipliers", {{kAttrMoveBonus, 0, 1.2f, 1}, {kAttrMoveBonus, 0, 1.3f, 1}}, true, {1.5f}, 1},
      {"combat bonus multipliers", {{kAttrCombatBonus, 0, 1.1f, 0}, {kAttrCombatBonus, 0, 0.9f, 0}}, true, {1.0f}, 0},
      {"magic bonus multipliers", {{kAttrMagicBonus, 0, 2.0f, 0}, {kAttrMagicBonus, 0, 1.5f, 0}}, true, {2.5f}, 0},
      {"hit points add", {{kAttrHitPoints, 0, 10.0f, 2}, {kAttrHitPoints, 0, 5.0f, 5}}, true, {15.0f}, 5},
      {"the larger level stays", {{kAttrHitPoints, 0, 10.0f, 5}, {kAttrHitPoints, 0, 5.0f, 2}}, true, {15.0f}, 5},
      {"without merging both remain", {{kAttrHitPoints, 0, 10.0f, 0}, {kAttrHitPoints, 0, 5.0f, 0}}, false,
       {10.0f, 5.0f}, 0},
      {"another subKey is another ability", {{kAttrTexture, 1, 3.0f, 0}, {kAttrTexture, 2, 4.0f, 0}}, true,
       {3.0f, 4.0f}, 0},
      {"the first match takes it",
       {{kAttrHitPoints, 0, 1.0f, 0}, {kAttrManaMax, 0, 2.0f, 0}, {kAttrHitPoints, 0, 4.0f, 0}},
       true,
       {5.0f, 2.0f},
       0},
  };
  for (const Case& c : cases) {
    ItemBase item;
    // The result is 1 for a merge as well as for an append, so it does not tell the caller which
    // of the two happened.
    for (const Added& a : c.added) EXPECT_EQ(item.AddAbility(Ability(a.key, a.subKey, a.value), a.level, c.merge), 1);
    ASSERT_EQ(item.GetAbilityCount(), int(c.values.size())) << c.what;
    ASSERT_EQ(item.abilities.GetCount(), int(c.values.size())) << c.what;
    for (size_t i = 0; i < c.values.size(); ++i)
      EXPECT_FLOAT_EQ(item.GetAbility(int(i))->value, c.values[i]) << c.what << " " << i;
    EXPECT_EQ(item.GetAbility(0)->level, c.firstLevel) << c.what;
  }
}

TEST_F(ItemTest, AMergedAbilityKeepsItsOtherFieldsAndANewOneTakesTheGivenLevel) {
  ItemBase item;
  ItemAbility first = Ability(kAttrHitPoints, 0, 10.0f, 9, "HealthByLevel");
  first.text = "first";
  item.AddAbility(first, 2, true);
  EXPECT_EQ(item.GetAbility(0)->level, 2) << "the level argument replaces the record's";
  ItemAbility second = Ability(kAttrHitPoints, 0, 1.0f, 0, "Other");
  second.value2 = 7.0f;
  // A different function, text or value2 does not prevent the merge, and those of the newcomer are
  // dropped. What comes through is the value, 10 + 1 = 11, and the larger level, 2 against 1.
  item.AddAbility(second, 1, true);
  const ItemAbility& merged = *item.GetAbility(0);
  EXPECT_EQ(merged.value, 11.0f);
  EXPECT_EQ(merged.value2, 0.0f);
  EXPECT_STREQ(merged.function.CStr(), "HealthByLevel");
  EXPECT_STREQ(merged.text.CStr(), "first");
  EXPECT_EQ(merged.level, 2);
  // An index outside the list gives null on either side, so callers have to test the pointer.
  EXPECT_EQ(item.GetAbility(1), nullptr);
  EXPECT_EQ(item.GetAbility(-1), nullptr);
}

TEST_F(ItemTest, TheSixteenBitAbilityCountDoesNotWrap) {
  ItemBase item;
  // 32767 is the largest signed 16-bit number. The subKeys run from 0 to 32766 with merging off,
  // so the list fills up, and the -1 used next is again a new subKey.
  for (int i = 0; i < 32767; ++i) item.AddAbility(Ability(kAttrTexture, i, 1.0f), 0, false);
  // The limit has to stop the call before anything is added, or the count and the list would part.
  // Both are checked after the error to show that neither moved.
  EXPECT_EQ(ErrorOf([&] { item.AddAbility(Ability(kAttrTexture, -1, 1.0f), 0, false); }),
            "Maximum number of data elements reached: 32767");
  EXPECT_EQ(item.GetAbilityCount(), 32767);
  EXPECT_EQ(item.abilities.GetCount(), 32767);
  // Merging into an existing ability still works on a full item.
  item.AddAbility(Ability(kAttrTexture, 5, 2.0f), 0, true);
  // 1 from the loop plus the merged 2. A merge needs no new entry, so the limit does not apply to
  // it.
  EXPECT_EQ(item.GetAbilityValue(kAttrTexture, 5), 3.0f);
}

TEST_F(ItemTest, AbilitiesAreAppendedFromAnotherItemWithoutMerging) {
  ItemBase source, target;
  source.AddAbility(Ability(kAttrHitPoints, 0, 10.0f), 3, false);
  source.AddAbility(Ability(kAttrManaMax, 0, 4.0f), 1, false);
  target.AddAbility(Ability(kAttrHitPoints, 0, 1.0f), 0, false);
  EXPECT_EQ(ItemBase::AddAbilitiesFrom(&target, nullptr), 0);
  EXPECT_EQ(ItemBase::AddAbilitiesFrom(&target, &source), 1);
  ASSERT_EQ(target.GetAbilityCount(), 3);
  // The two hit point abilities stand side by side as 1 and 10; merged they would be a single 11.
  EXPECT_EQ(target.GetAbility(1)->value, 10.0f);
  EXPECT_EQ(target.GetAbility(1)->level, 3);
  EXPECT_EQ(target.GetAbility(2)->key, kAttrManaMax);
  EXPECT_EQ(target.GetAbility(2)->level, 1);
  // Its own abilities once more.
  EXPECT_EQ(ItemBase::AddAbilitiesFrom(&target, &target), 1);
  // The list is source and target at once, yet ends at 3 + 3 = 6: just the abilities present at
  // the start are appended.
  EXPECT_EQ(target.GetAbilityCount(), 6);
  EXPECT_EQ(source.GetAbilityCount(), 2);
}

TEST_F(ItemTest, AbilityQueriesFindKeysLocksAndMoney) {
  ItemBase item;
  // Keys and money carry their number in the subKey and not in the value: the key id is 42, the
  // amounts of money are 3 and 100.
  item.AddAbility(Ability(kAttrKey, 42, 0.0f), 0, false);
  item.AddAbility(Ability(kAttrTexture, 1, 3.0f), 0, false);
  item.AddAbility(Ability(kAttrTexture, 2, 5.0f), 0, false);
  item.AddAbility(Ability(kAttrMoney, 3, 0.0f), 0, false);
  item.AddAbility(Ability(kAttrMoney, 100, 0.0f), 0, false);
  item.count = 7;
  EXPECT_EQ(item.GetAbilityValue(kAttrTexture, 2), 5.0f);
  EXPECT_EQ(item.GetAbilityValue(kAttrTexture, 1), 3.0f);
  // 0 also stands for an ability that is not there, so a caller cannot tell that from one whose
  // value is 0; CountAbilities can.
  EXPECT_EQ(item.GetAbilityValue(kAttrTexture, 3), 0.0f);
  EXPECT_EQ(item.CountAbilities(kAttrTexture), 2);
  EXPECT_EQ(item.CountAbilities(kAttrMesh), 0);
  EXPECT_TRUE(item.HasKeyId(42));
  EXPECT_FALSE(item.HasKeyId(41));
  EXPECT_EQ(item.GetGoldValue(), 21) << "the first money ability times the count";
  EXPECT_TRUE(item.IsQuestOrLinked()) << "a key links the item";
  EXPECT_EQ(ItemBase().GetGoldValue(), 0);

  // Values from a file or a peer stop at the int range.
  item.count = std::numeric_limits<int>::max();
  // 3 times the largest int does not fit, so the result stops at the limit, where a plain int
  // product would overflow. The lower end works the same way.
  EXPECT_EQ(item.GetGoldValue(), std::numeric_limits<int>::max());
  item.count = std::numeric_limits<int>::min();
  EXPECT_EQ(item.GetGoldValue(), std::numeric_limits<int>::min());

  ItemBase plain;
  EXPECT_FALSE(plain.IsQuestOrLinked());
  // One reason is enough: the item above is linked by its key, this one has a quest kind and no
  // abilities.
  plain.questKind = 2;
  EXPECT_TRUE(plain.IsQuestOrLinked());
}

TEST_F(ItemTest, TheStrongestAbilityScoresValueTimesWeight) {
  ItemBase item;
  item.AddAbility(Ability(kAttrHitPoints, 1, 4.0f), 0, false);
  item.AddAbility(Ability(kAttrManaMax, 2, 9.0f), 0, false);
  item.AddAbility(Ability(kAttrKnockback, 3, 9.0f), 0, false);
  // -1 marks both outputs, so the checks can show that they stay untouched when no ability scores.
  // A caller then has to go by the returned key, which is 0.
  float value = -1.0f;
  int subKey = -1;
  // Without a controller every weight is 0: nothing scores.
  EXPECT_EQ(GetAttributeWeight(kAttrHitPoints), 0.0f);
  EXPECT_EQ(item.GetStrongestAbility(&value, &subKey), 0);
  EXPECT_EQ(value, -1.0f);
  EXPECT_EQ(subKey, -1);

  // The weights are there once a controller exists, so it has to be created after the checks that
  // expect a weight of 0.
  GameCtrl ctrl;
  EXPECT_EQ(GetAttributeWeight(kAttrHitPoints), 1.0f);
  // Mana and knockback tie ahead of hit points. A later ability has to beat the best so far and
  // not just equal it, so the order in the list decides between them.
  EXPECT_EQ(item.GetStrongestAbility(&value, &subKey), kAttrManaMax) << "the first of two equal scores";
  EXPECT_EQ(value, 9.0f);
  EXPECT_EQ(subKey, 2);

  // A score has to be above 0 to count: the values 0 and -3 are both passed over, with the same
  // result as without a controller.
  ItemBase zeros;
  zeros.AddAbility(Ability(kAttrHitPoints, 1, 0.0f), 0, false);
  zeros.AddAbility(Ability(kAttrManaMax, 2, -3.0f), 0, false);
  value = -1.0f;
  subKey = -1;
  EXPECT_EQ(zeros.GetStrongestAbility(&value, &subKey), 0);
  EXPECT_EQ(value, -1.0f);
  EXPECT_EQ(subKey, -1);
}

TEST_F(ItemTest, InstantPotionsHaveUsesOneAbilityAndNoScript) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int uses;
    const char* script;
    bool health, mana;
  };
  // Four conditions have to hold together: exactly one ability, a fitting key, uses left and no
  // use script. The cases that expect false twice break one of them each. The relative fill and
  // the potion key both fit, for health as for mana.
  const std::vector<Case> cases = {
      {"relative health fill", {kAttrHealthFillRel}, 1, "", true, false},
      {"instant health", {kAttrHealthPotion}, 3, "", true, false},
      {"relative mana fill", {kAttrManaFillRel}, 1, "", false, true},
      {"instant mana", {kAttrManaPotion}, 1, "", false, true},
      {"no uses left", {kAttrHealthFillRel}, 0, "", false, false},
      {"two abilities", {kAttrHealthFillRel, kAttrHitPoints}, 1, "", false, false},
      {"a use script", {kAttrHealthFillRel}, 1, "Heal();", false, false},
      {"another key", {kAttrHitPoints}, 1, "", false, false},
      {"no ability", {}, 1, "", false, false},
  };
  for (const Case& c : cases) {
    ItemBase item;
    for (int key : c.keys) item.AddAbility(Ability(key, 0, 50.0f), 0, false);
    item.uses = c.uses;
    item.onItemUse = c.script;
    EXPECT_EQ(item.IsSingleAttribute7Or32(), c.health) << c.what;
    EXPECT_EQ(item.IsSingleAttribute8Or33(), c.mana) << c.what;
  }
}

// A sword with everything the stacking test looks at set.
ItemBase Sword() {
  ItemBase item;
  item.name = "DB:sword";
  item.itemId = "sword";
  item.itemClass = ItemBase::kClassWeapon;
  item.maxStack = 5;
  item.value.value = 30.0f;
  item.might = 2.0f;
  item.AddAbility(Ability(kAttrHitPoints, 0, 3.0f, 0, "DamageByMight"), 1, false);
  item.extraValues[3] = 2.0f;
  // Built without Reset, so random is off here; the case below that turns it on relies on that.
  EffectEmitterInfo emitter;
  emitter.perTime = 2.0f;
  item.emitters.Add(emitter);
  return item;
}

TEST_F(ItemTest, ItemsStackWhenTheyDifferOnlyInIdentityCountUsesAndTheRest) {
  struct Case {
    const char* what;
    std::function<void(ItemBase&)> change;
    bool stacks;
  };
  // Each change is made to one of two equal swords. A new field that must keep items apart needs a
  // case with false here, one that may differ within a stack a case with true. Letter case matters
  // for the name, DB:Sword against DB:sword, but not for the function of an ability.
  const std::vector<Case> cases = {
      {"the same", [](ItemBase&) {}, true},
      {"itemId", [](ItemBase& i) { i.itemId = "sword2"; }, true},
      {"count", [](ItemBase& i) { i.count = 4; }, true},
      {"uses", [](ItemBase& i) { i.uses = 9; }, true},
      {"ability function in other case", [](ItemBase& i) { i.GetAbility(0)->function = "damagebymight"; }, true},
      {"fields not compared", [](ItemBase& i) {
         // Seven fields change at once and the items still stack, so none of them is compared.
         i.gridPos = 7;
         i.text2 = "x";
         i.useSound = "snd";
         i.treasureProb = 0.5f;
         i.sndDrop = 3;
         i.img = "a.png";
         i.riddleSlot = 1;
       }, true},
      {"an empty and an absent string", [](ItemBase& i) { i.bookText = ""; }, true},
      {"might", [](ItemBase& i) { i.might = 3.0f; }, false},
      {"ability function name", [](ItemBase& i) { i.GetAbility(0)->function = "HealthByLevel"; }, false},
      {"ability value", [](ItemBase& i) { i.GetAbility(0)->value = 4.0f; }, false},
      {"another ability", [](ItemBase& i) { i.AddAbility(Ability(kAttrManaMax, 0, 1.0f), 0, false); }, false},
      {"name", [](ItemBase& i) { i.name = "DB:Sword"; }, false},
      {"value", [](ItemBase& i) { i.value.value = 31.0f; }, false},
      {"equipment slot", [](ItemBase& i) { i.equipmentSlot = 2; }, false},
      {"body part", [](ItemBase& i) { i.bodyPart = 1; }, false},
      {"load1", [](ItemBase& i) { i.load1 = 2.0f; }, false},
      {"load2", [](ItemBase& i) { i.load2 = 2.0f; }, false},
      {"destroyAfterUse", [](ItemBase& i) { i.destroyAfterUse = false; }, false},
      {"objId", [](ItemBase& i) { i.objId = "chest"; }, false},
      {"class", [](ItemBase& i) { i.itemClass = 3; }, false},
      {"maxStack", [](ItemBase& i) { i.maxStack = 6; }, false},
      {"subType", [](ItemBase& i) { i.subType = 2; }, false},
      {"use script", [](ItemBase& i) { i.onItemUse = "Use();"; }, false},
      {"picture colour", [](ItemBase& i) { i.picCol[2] = 0.5f; }, false},
      {"book text", [](ItemBase& i) { i.bookText = "DB:book"; }, false},
      {"quest kind", [](ItemBase& i) { i.questKind = 1; }, false},
      {"boosted", [](ItemBase& i) { i.boosted = true; }, false},
      {"counted", [](ItemBase& i) { i.counted = false; }, false},
      {"ability text", [](ItemBase& i) { i.abilityText = "DB:t"; }, false},
      {"quick slot", [](ItemBase& i) { i.quickSlotItem = true; }, false},
      {"character class", [](ItemBase& i) { i.requiresCharacterClass = 4; }, false},
      {"an extra value", [](ItemBase& i) { i.extraValues[7] = 1.0f; }, false},
      {"one emitter more", [](ItemBase& i) { i.emitters.Add(EffectEmitterInfo()); }, false},
      {"emission rate", [](ItemBase& i) { i.emitters.GetAt(0)->perTime = 3.0f; }, false},
      {"emission per way", [](ItemBase& i) { i.emitters.GetAt(0)->perWay = 1.0f; }, false},
      {"emission position", [](ItemBase& i) { i.emitters.GetAt(0)->position[1] = 1.0f; }, false},
      {"emission random", [](ItemBase& i) { i.emitters.GetAt(0)->random = true; }, false},
      {"trail life time", [](ItemBase& i) { i.emitters.GetAt(0)->traceLifeTime = 1.0f; }, false},
      {"emitter object name only", [](ItemBase& i) { i.emitters.GetAt(0)->objectName = "tip"; }, true},
  };
  for (const Case& c : cases) {
    const ItemBase a = Sword();
    ItemBase b = Sword();
    c.change(b);
    EXPECT_EQ(a.IsStackableWith(b), c.stacks) << c.what;
    EXPECT_EQ(b.IsStackableWith(a), c.stacks) << c.what;
  }
}

TEST_F(ItemTest, EmittersOfDifferentEffectsDoNotStack) {
  GameCtrl ctrl;
  // The emitters point at effects in this controller's table, so the controller has to outlast the
  // comparisons.
  VisualEffectSystem& effects = ctrl.GetWorld().effectSystem;
  VisualEffect* glow = effects.AddEffect("glow");
  VisualEffect* smoke = effects.AddEffect("smoke");
  ItemBase a = Sword(), b = Sword();
  a.emitters.GetAt(0)->effect = glow;
  b.emitters.GetAt(0)->effect = glow;
  EXPECT_TRUE(a.IsStackableWith(b));
  b.emitters.GetAt(0)->effect = smoke;
  EXPECT_FALSE(a.IsStackableWith(b));
}

TEST_F(ItemTest, TheValueIsRoundedHalfAwayFromZeroAfterItsFunction) {
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. A plain cast would give 2 and -2, and
  // adding 0.5 before the cast would still turn -2.5 into -2.
  const std::vector<std::pair<float, int>> plain = {{2.5f, 3}, {2.49f, 2}, {-2.5f, -3}, {-0.4f, 0}, {7.0f, 7}};
  for (auto [number, expected] : plain) {
    ItemBase item;
    item.value.value = number;
    EXPECT_EQ(item.GetValue(), expected) << number;
  }
  ItemBase item;
  item.value = {10.0f, "DamageByMight"};
  item.might = 100.0f;
  EXPECT_EQ(item.GetValue(), 10) << "no controller: the number itself";

  // Copied in before the controller is made; keep this order, as the results below count on
  // DamageByMight being known.
  Write("cfg/functions.cfg", ReadWholeFile(BRASK_DATA_DIR "/cfg/functions.cfg"));
  GameCtrl ctrl;
  EXPECT_EQ(item.GetValue(), 60) << "10 plus 50 at might 100";
  item.might = 50.0f;
  // Half the might gives half the addition: 10 + 25 = 35.
  EXPECT_EQ(item.GetValue(), 35);
  item.value.function = "NoSuchFunction";
  // An unknown function name falls back to the number itself, as a missing controller does.
  EXPECT_EQ(item.GetValue(), 10);
}

TEST_F(ItemTest, DropAndPickupSoundsAreNumberedAndZeroIsSilent) {
  ItemBase item;
  item.PlayDropSound();  // no controller: nothing to play with
  GameCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  item.PlayDropSound();
  item.PlayPickupSound();  // sndPickUp 0 by default
  // Three calls have been made, yet one sound is queued: the first call had no controller, and the
  // pickup number was 0. The queued name is the kind of sound with the number behind it.
  EXPECT_EQ(QueuedSounds(world), std::vector<std::string>{"ItemDrop1"});
  ClearQueuedSounds(world);
  item.sndDrop = 0;
  item.sndPickUp = 12;
  item.PlayDropSound();
  item.PlayPickupSound();
  EXPECT_EQ(QueuedSounds(world), std::vector<std::string>{"ItemPickup12"});
}

TEST_F(ItemTest, TheShownNameComesFromTheItemsTable) {
  // The text database is a global, so it is created before Open and shut down at the end, which
  // keeps it away from the tests that follow.
  InitializeTextDatabase();
  MakeDatabase("lang/test/localisation.db",
               "CREATE TABLE Items (id TEXT NOT NULL, content TEXT);"
               "INSERT INTO Items VALUES ('DB:sword', 'Short sword'), ('DB:empty', '');");
  ASSERT_TRUE(g_TextDatabase->Open("lang/test/localisation.db"));
  struct Case {
    const char* key;
    const char* shown;
  };
  // The prefix DB: may be left out of the name. A key without a row gives a text with the table
  // and the key, again without prefix, so a missing entry can be seen.
  const std::vector<Case> cases = {
      {"DB:sword", "Short sword"},
      {"sword", "Short sword"},
      {"DB:nothing", "DBErr:Items,content='nothing'"},
  };
  for (const Case& c : cases) {
    ItemBase item;
    item.name = c.key;
    EXPECT_EQ(WideToUtf8(GetItemDisplayName(&item).CStr()), c.shown) << c.key;
  }
  EXPECT_TRUE(GetItemDisplayName(nullptr).IsEmpty());
  ShutdownTextDatabase();
}

TEST_F(ItemTest, ACopyHasItsOwnAbilitiesAndEmittersAndSharesThePicture) {
  ItemBase original = Sword();
  auto* picture = reinterpret_cast<RVM_Texture*>(&original);  // never dereferenced
  original.picture = picture;
  original.count = 4;
  original.gridPos = 12;
  ItemBase copy;
  original.CopyTo(copy);
  EXPECT_TRUE(copy.IsStackableWith(original));
  // Stacking ignores count, gridPos and itemId, so a copy that lost them would pass the check
  // above; they get checks of their own.
  EXPECT_EQ(copy.count, 4);
  EXPECT_EQ(copy.gridPos, 12);
  EXPECT_EQ(copy.picture, picture);
  EXPECT_STREQ(copy.itemId.CStr(), "sword");
  ASSERT_EQ(copy.GetAbilityCount(), 1);
  // Different addresses show that the copy has objects of its own, and the 99 written below must
  // leave the original at 3.
  EXPECT_NE(copy.GetAbility(0), original.GetAbility(0));
  EXPECT_NE(copy.emitters.GetAt(0), original.emitters.GetAt(0));
  copy.GetAbility(0)->value = 99.0f;
  EXPECT_EQ(original.GetAbility(0)->value, 3.0f);

  // Create takes nothing over from the sword it is called on. The caller owns the new item and
  // hands it to DeleteItem, which accepts null as well.
  ItemBase* made = original.Create();
  EXPECT_STREQ(made->name.CStr(), "NoNameItem") << "a new default item";
  DeleteItem(made);
  DeleteItem(nullptr);
}

TEST_F(ItemTest, TheHolderOwnsWhatTheControllersFactoryMakes) {
  {
    // A default holder gets its item from the controller's factory. Without a controller it is
    // empty, so users have to test it first.
    ItemHolder none;
    EXPECT_FALSE(none) << "no controller, no factory";
  }
  GameCtrl ctrl;
  // The holders are declared after the controller and are therefore destroyed before it, while the
  // controller still exists.
  ItemHolder held;
  ASSERT_TRUE(held);
  EXPECT_STREQ(held->name.CStr(), "NoNameItem");
  // release empties the holder without deleting the item. From here on the item has no owner until
  // again takes it over.
  ItemBase* released = held.release();
  EXPECT_FALSE(held);
  ItemHolder again(released);
  EXPECT_EQ(again.get(), released);
}

}  // namespace
