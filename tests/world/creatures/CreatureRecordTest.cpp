// The creature's record: a demo creature of the cellar written and read into a fresh creature
// (the full and the character-only form), the fields older versions lack or hold differently,
// and damaged records (cut short, counts and codes out of range), which are refused with an
// error and no crash.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DemoGame.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "core/File.h"
#include "core/Log.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/CreatureRecord.h"

namespace {

// The newest form the tests write. File::WriteVersion stores it as a two-byte word at the start of
// the file, which is why the offsets worked out further down begin with 2.
constexpr uint16_t kNewest = 276;

// Builds a new demo game for each test, so changes made to the hero do not leak into the next one.
// The usual path is Mark, then Write into an in-memory file, then Load into a creature from Fresh,
// which is compared with the hero. Tests for older versions skip Mark and Write and put the bytes
// together by hand.
class CreatureRecordTest : public ::testing::Test {
 protected:
  // The level files must be copied before the game is built, because DemoGame gets the path of the
  // copied configuration. The cast yields null when the hero is not a CreatureObj_KX; the fatal
  // asserts then stop the test before a null hero or rat is used.
  void SetUp() override {
    ResetLog();
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    game = std::make_unique<DemoGame>("levels\\cellar\\cellar.cfg", 2026);
    hero = dynamic_cast<CreatureObj_KX*>(game->Hero());
    rat = game->FindCreature("Rat");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(rat, nullptr);
  }

  // A creature of the game's class that is in no world.
  std::unique_ptr<CreatureObj_KX> Fresh() {
    // NewCreatureObj hands out a base pointer, and the static cast to the derived class is
    // unchecked: it relies on this game's controller creating CreatureObj_KX objects. The
    // unique_ptr takes over deletion.
    return std::unique_ptr<CreatureObj_KX>(static_cast<CreatureObj_KX*>(game->ctrl->NewCreatureObj()));
  }

  // The hero with a value of its own in every field the record holds.
  void Mark() {
    // The values differ between neighbouring fields wherever the type allows it, so that a reader
    // which swaps two fields or slips by one shows up in the comparison. The fractions are exact
    // in binary. A field added to the record needs a value here and a check in the full-record
    // test.
    hero->health = 41.5f;
    hero->level = 7;
    hero->levelReached = 8;
    hero->mana = 12.25f;
    hero->manaRefillLeft = 3.0f;
    hero->healthRefillLeft = 4.0f;
    hero->manaRefillRate = 5.0f;
    hero->healthRefillRate = 6.0f;
    hero->guiColor = 0xFF336699u;
    hero->recordFlag = 3;
    hero->recordValue = 2.5f;
    hero->stillTime = 1.25f;
    hero->poisonStrength = 2.0f;
    hero->poisonTime = 3.5f;
    hero->pendingPoison = 0.75f;
    hero->bossMonster = 1;
    hero->causeFightMusic = 0;
    hero->immunity = 0x24;
    hero->freezeTimeModify = 0.5f;
    hero->stunTimeModify = 0.25f;
    hero->receiveDamage = 0;
    hero->onKill = "kill1";
    hero->onKill2 = "kill2";
    hero->onAction = "act";
    hero->experience = 1234.0f;
    hero->skillPoints = 5;
    hero->attributePoints = 9;
    hero->expKill = {11.0f, "killFn"};
    hero->expDamage = {0.5f, "damFn"};
    hero->immortal = 1;
    hero->actionEndPhase = true;
    hero->baseAttributes.manaMax = 77.0f;
    hero->baseAttributes.hitpointsMax = 88.0f;
    hero->baseAttributes.damPhys[1] = 4.0f;
    hero->baseAttributes.defPhys[0] = 6.0f;
    hero->baseAttributes.armour = 2.0f;
    hero->baseAttributes.dodgeRefill = 0.75f;
    hero->baseAttributes.protection.defPhysRel[1] = 0.5f;
    hero->baseAttributes.protection.defPoisonRel = 0.25f;
    hero->lastTargetPosition[0] = 10.0f;
    hero->lastTargetPosition[1] = -10.0f;
    hero->combatMode = -1;
    hero->spdDodge = 300.0f;
    hero->angleFront = 0.125f;
    hero->boredCycles[CreatureValues::kBoredExhausted] = 3;
    hero->boredCycles[CreatureValues::kBoredStaffDialog] = 4;
    hero->boredCycleOnDead = 2;
    hero->idleTime = 6.5f;
    hero->reassessNow = 0;
    hero->attackModeDuration = 4.5f;
    hero->attackAndMove = 1;
    hero->walkCycleScale = 1.5f;
    hero->pushVector[0] = 0.5f;
    hero->lastPosition[0] = 100.0f;
    hero->lastPosition[1] = 200.0f;
    hero->lastAngle = 1.0f;
    hero->sndBoredTime[0] = 3.0f;
    hero->sndBoredTime[1] = 9.0f;
    hero->boredSoundTimer = 2.0f;
    hero->strategyId = 42;
    hero->InheritAITargets = 0;
    hero->lastAttackIds[0] = 101;
    hero->lastAttackIds[1] = 102;
    hero->lastAttackIds[2] = 103;
    hero->soundGroup = 17;
    hero->speakerSavedAngle = 0.75f;
    hero->heightCurve = 1;
    hero->isFlying = 1;
    hero->dieCycleIndex = 2;
    hero->aiControlOverride = 0;
    hero->levelProgress = 3;
    hero->quickUseItemName = "potion";
    hero->forcedStrategyPriority = 4;
    hero->strategyName = "kept";
    hero->reassessTimer = 0.5f;
    hero->aiCyclePos = 2;
    // The lists are cleared before filling, since the hero comes from a running game and may
    // already hold entries; the tests count on exact sizes and on the entry at index 0.
    hero->forcedStrategies.Clear();
    hero->forcedStrategies.Add(CreatureForcedStrategy{4, 2.5f});
    hero->forcedStrategies.Add(CreatureForcedStrategy{2, 1.5f});
    hero->aiActions.Clear();
    KI_ActionData record;
    record.code = 5;
    record.word1 = 6;
    record.name = "walkTo";
    record.targetAngle = 0.5f;
    record.position[0] = 30.0f;
    record.target = rat;
    record.queueValue = 2.0f;
    // Set against findBetterWay, which is left at its constructed value and expected to read back
    // as true. The two flags therefore have different values and cannot be mixed up unnoticed.
    record.finishAction = false;
    record.targetPosOffset[1] = 7.0f;
    record.countdown = 1.75f;
    record.finishScript = "done";
    record.entry.kind = 3;
    record.entry.MaxApproach = 9.0f;
    record.entry.id = "entryId";
    record.entry.prior = 6;
    record.entry.FinishScript = "fin";
    record.entry.MyID2 = 12;
    hero->aiActions.Add(record);
    hero->actionState.movementCode = 2;
    hero->actionState.actionCode = 0;
    hero->actionState.actionTime = 1.5f;
    hero->actionState.spare[2] = 8.0f;
    hero->actionState.target = rat;
    hero->actionState.forcedActions.Clear();
    hero->actionState.forcedActions.Add(CreatureForcedAction{10, 3, 0.5f});
    hero->influences.Clear();
    CreatureInfluence influence;
    influence.kind = kInfluenceSlow;
    influence.data = CreatureInfluenceData(0.5f, 4.0f, rat, 3);
    influence.forcedActionCode = -1;
    hero->influences.Add(influence);
    hero->summoned.Clear();
    hero->summoned.Add(SmartPtr<WorldElem>(rat));
    // All slots are emptied first so that slot 3 alone holds the rat. The reader must then restore
    // the position of a link as well as the link itself.
    for (SmartPtr<WorldElem>& target : hero->targets) target = nullptr;
    hero->targets[3] = rat;
  }

  // Writes the record (the configuration name first, as the world's writer does for the
  // full form) and answers the file positioned at the record's start.
  void Write(File& file, bool characterOnly) {
    // Version first, then the record: the loaders receive no version argument and take it from the
    // file, so ReadVersion has to run again after the rewind and before any Load.
    file.CreateInMemory(0);
    file.WriteVersion(kNewest);
    hero->Save(file, characterOnly);
    // Taken before rewinding. A Load that consumes the record exactly ends at this same position,
    // whichever form was written.
    end = file.GetPosition();
    file.Seek(0);
    file.ReadVersion();
    // Save puts the configuration name in front of the full form, but Load does not read it. The
    // caller has to consume it first; without this step Load would take the name's length word for
    // the first field.
    if (!characterOnly) {
      String cfg;
      file.ReadString(cfg);
    }
  }

  // Owns the world that hero and rat belong to; both pointers below are borrowed from it and
  // become invalid with it.
  std::unique_ptr<DemoGame> game;
  CreatureObj_KX* hero = nullptr;
  CreatureObj* rat = nullptr;
  // File position behind the record last written, counting the version word and, in the full form,
  // the configuration name. The next Write overwrites it, so a test that writes twice copies it in
  // between.
  int32_t end = 0;
};

// Covers the whole round trip: the position check shows that reader and writer agree on the
// length, and the field checks show that they agree on the order and meaning.
TEST_F(CreatureRecordTest, TheFullRecordGivesBackEveryField) {
  Mark();
  File file;
  Write(file, false);
  auto copy = Fresh();
  copy->Load(file, false);
  EXPECT_EQ(file.GetPosition(), end);
  // Links to other elements are stored as integer handles and become pointers in this step. It
  // runs against the world the hero lives in, so the restored links can be compared with rat by
  // address. It has to come before the checks of targets, sources and summoned creatures.
  copy->ResolveLoadedHandles(game->World());

  EXPECT_FLOAT_EQ(copy->health, 41.5f);
  EXPECT_EQ(copy->level, 7);
  EXPECT_EQ(copy->levelReached, 8);
  EXPECT_FLOAT_EQ(copy->mana, 12.25f);
  EXPECT_FLOAT_EQ(copy->manaRefillLeft, 3.0f);
  EXPECT_FLOAT_EQ(copy->healthRefillLeft, 4.0f);
  EXPECT_FLOAT_EQ(copy->manaRefillRate, 5.0f);
  EXPECT_FLOAT_EQ(copy->healthRefillRate, 6.0f);
  EXPECT_EQ(copy->guiColor, 0xFF336699u);
  EXPECT_EQ(copy->recordFlag, 3);
  EXPECT_FLOAT_EQ(copy->recordValue, 2.5f);
  // The position is not set by Mark; the copy has to match wherever the demo level put the hero.
  EXPECT_FLOAT_EQ(copy->x, hero->x);
  EXPECT_FLOAT_EQ(copy->y, hero->y);
  EXPECT_FLOAT_EQ(copy->stillTime, 1.25f);
  EXPECT_FLOAT_EQ(copy->poisonStrength, 2.0f);
  EXPECT_FLOAT_EQ(copy->poisonTime, 3.5f);
  EXPECT_FLOAT_EQ(copy->pendingPoison, 0.75f);
  EXPECT_EQ(copy->bossMonster, 1);
  EXPECT_EQ(copy->causeFightMusic, 0);
  EXPECT_EQ(copy->immunity, 0x24);
  EXPECT_FLOAT_EQ(copy->freezeTimeModify, 0.5f);
  EXPECT_FLOAT_EQ(copy->stunTimeModify, 0.25f);
  EXPECT_EQ(copy->receiveDamage, 0);
  EXPECT_STREQ(copy->onKill.CStr(), "kill1");
  EXPECT_STREQ(copy->onKill2.CStr(), "kill2");
  EXPECT_STREQ(copy->onAction.CStr(), "act");
  EXPECT_FLOAT_EQ(copy->experience, 1234.0f);
  EXPECT_EQ(copy->skillPoints, 5);
  EXPECT_EQ(copy->attributePoints, 9);
  EXPECT_FLOAT_EQ(copy->expKill.value, 11.0f);
  EXPECT_STREQ(copy->expKill.function.CStr(), "killFn");
  EXPECT_FLOAT_EQ(copy->expDamage.value, 0.5f);
  EXPECT_STREQ(copy->expDamage.function.CStr(), "damFn");
  EXPECT_EQ(copy->immortal, 1);
  EXPECT_TRUE(copy->actionEndPhase);
  EXPECT_FLOAT_EQ(copy->baseAttributes.manaMax, 77.0f);
  EXPECT_FLOAT_EQ(copy->baseAttributes.hitpointsMax, 88.0f);
  EXPECT_FLOAT_EQ(copy->baseAttributes.damPhys[1], 4.0f);
  EXPECT_FLOAT_EQ(copy->baseAttributes.defPhys[0], 6.0f);
  EXPECT_FLOAT_EQ(copy->baseAttributes.armour, 2.0f);
  EXPECT_FLOAT_EQ(copy->baseAttributes.dodgeRefill, 0.75f);
  EXPECT_FLOAT_EQ(copy->baseAttributes.protection.defPhysRel[1], 0.5f);
  EXPECT_FLOAT_EQ(copy->baseAttributes.protection.defPoisonRel, 0.25f);
  EXPECT_FLOAT_EQ(copy->lastTargetPosition[0], 10.0f);
  EXPECT_FLOAT_EQ(copy->lastTargetPosition[1], -10.0f);
  EXPECT_EQ(copy->combatMode, -1);
  EXPECT_FLOAT_EQ(copy->spdDodge, 300.0f);
  EXPECT_FLOAT_EQ(copy->angleFront, 0.125f);
  // Compares all kinds, including those Mark left alone, and prints the index on a mismatch.
  for (int i = 0; i < CreatureValues::kBoredKindCount; ++i) EXPECT_EQ(copy->boredCycles[i], hero->boredCycles[i]) << i;
  EXPECT_EQ(copy->boredCycles[CreatureValues::kBoredExhausted], 3);
  EXPECT_EQ(copy->boredCycleOnDead, 2);
  EXPECT_FLOAT_EQ(copy->idleTime, 6.5f);
  EXPECT_EQ(copy->reassessNow, 0);
  EXPECT_FLOAT_EQ(copy->attackModeDuration, 4.5f);
  EXPECT_EQ(copy->attackAndMove, 1);
  EXPECT_FLOAT_EQ(copy->walkCycleScale, 1.5f);
  EXPECT_FLOAT_EQ(copy->pushVector[0], 0.5f);
  EXPECT_FLOAT_EQ(copy->lastPosition[1], 200.0f);
  EXPECT_FLOAT_EQ(copy->lastAngle, 1.0f);
  // Mark sets neither facing nor turnAngle. Both are expected to equal the stored lastAngle of
  // 1.0, so a loaded creature looks in the direction it last had.
  EXPECT_FLOAT_EQ(copy->facing, 1.0f);
  EXPECT_FLOAT_EQ(copy->turnAngle, 1.0f);
  EXPECT_FLOAT_EQ(copy->sndBoredTime[1], 9.0f);
  EXPECT_FLOAT_EQ(copy->boredSoundTimer, 2.0f);
  EXPECT_EQ(copy->strategyId, 42);
  EXPECT_EQ(copy->InheritAITargets, 0);
  EXPECT_EQ(copy->lastAttackIds[0], 101);
  EXPECT_EQ(copy->lastAttackIds[2], 103);
  EXPECT_EQ(copy->soundGroup, 17);
  EXPECT_FLOAT_EQ(copy->speakerSavedAngle, 0.75f);
  EXPECT_EQ(copy->heightCurve, 1);
  EXPECT_EQ(copy->isFlying, 1);
  EXPECT_EQ(copy->dieCycleIndex, 2);
  EXPECT_EQ(copy->aiControlOverride, 0);
  EXPECT_EQ(copy->levelProgress, 3);
  EXPECT_STREQ(copy->quickUseItemName.CStr(), "potion");

  // The strategy state, the AI queue, the action, influences and links to other elements.
  EXPECT_EQ(copy->forcedStrategyPriority, 4);
  EXPECT_STREQ(copy->strategyName.CStr(), "kept");
  EXPECT_FLOAT_EQ(copy->reassessTimer, 0.5f);
  EXPECT_EQ(copy->aiCyclePos, 2);
  ASSERT_EQ(copy->forcedStrategies.GetCount(), 2);
  EXPECT_EQ(copy->forcedStrategies.GetAt(1)->priority, 2);
  EXPECT_FLOAT_EQ(copy->forcedStrategies.GetAt(1)->timeLeft, 1.5f);
  // Same address, not just an equal name: the record stores the strategy's name, and the reader
  // looks it up among the definitions both creatures share.
  EXPECT_EQ(copy->currentStrategy, hero->currentStrategy);
  ASSERT_EQ(copy->aiActions.GetCount(), 1);
  const KI_ActionData& a = *copy->aiActions.GetAt(0);
  EXPECT_EQ(a.code, 5);
  EXPECT_EQ(a.word1, 6);
  EXPECT_STREQ(a.name.CStr(), "walkTo");
  EXPECT_FLOAT_EQ(a.targetAngle, 0.5f);
  EXPECT_FLOAT_EQ(a.position[0], 30.0f);
  EXPECT_EQ(a.target.Get(), rat);
  EXPECT_FLOAT_EQ(a.queueValue, 2.0f);
  EXPECT_FALSE(a.finishAction);
  EXPECT_TRUE(a.findBetterWay);
  EXPECT_FLOAT_EQ(a.targetPosOffset[1], 7.0f);
  EXPECT_FLOAT_EQ(a.countdown, 1.75f);
  EXPECT_STREQ(a.finishScript.CStr(), "done");
  EXPECT_EQ(a.entry.kind, 3);
  EXPECT_FLOAT_EQ(a.entry.MaxApproach, 9.0f);
  EXPECT_STREQ(a.entry.id.CStr(), "entryId");
  EXPECT_EQ(a.entry.prior, 6);
  EXPECT_STREQ(a.entry.FinishScript.CStr(), "fin");
  EXPECT_EQ(a.entry.MyID2, 12);
  EXPECT_EQ(copy->actionState.movementCode, 2);
  EXPECT_EQ(copy->actionState.actionCode, 0);
  EXPECT_FLOAT_EQ(copy->actionState.actionTime, 1.5f);
  EXPECT_FLOAT_EQ(copy->actionState.spare[2], 8.0f);
  EXPECT_EQ(copy->actionState.target.Get(), rat);
  // Mark gives this second link no target, so it checks that an absent link comes back as null.
  EXPECT_EQ(copy->actionState.second.Get(), nullptr);
  ASSERT_EQ(copy->actionState.forcedActions.GetCount(), 1);
  EXPECT_EQ(copy->actionState.forcedActions.GetAt(0)->code, 10);
  EXPECT_EQ(copy->actionState.forcedActions.GetAt(0)->flags, 3);
  ASSERT_EQ(copy->influences.GetCount(), 1);
  const CreatureInfluence& inf = *copy->influences.GetAt(0);
  EXPECT_EQ(inf.kind, kInfluenceSlow);
  EXPECT_FLOAT_EQ(inf.data.strength, 0.5f);
  EXPECT_FLOAT_EQ(inf.data.duration, 4.0f);
  EXPECT_EQ(inf.data.value, 3);
  EXPECT_EQ(inf.data.source.Get(), rat);
  EXPECT_EQ(inf.data.itemDef, nullptr);
  ASSERT_EQ(copy->summoned.GetCount(), 1);
  EXPECT_EQ(copy->summoned.GetAt(0)->Get(), rat);
  // Expects the rat in slot 3 and null in the others, so a shifted slot fails twice: once where
  // the rat is missing and once where it turns up.
  for (int i = 0; i < CreatureObj::kTargetCount; ++i) EXPECT_EQ(copy->targets[i].Get(), i == 3 ? rat : nullptr) << i;
}

// Runs the same round trip with characterOnly set. The flag must be the same for Write and Load,
// because nothing in the loading calls shows that the form is recorded in the file; the caller has
// to know it.
TEST_F(CreatureRecordTest, TheCharacterFormLeavesOutTheLevelsState) {
  Mark();
  File file;
  Write(file, true);
  auto copy = Fresh();
  // Values unlike the hero's 5 and 9. The character form carries no points, so Load must leave
  // these two as they are; zeros or the hero's numbers would show that it wrote to them.
  copy->skillPoints = 2;
  copy->attributePoints = 3;
  copy->Load(file, true);
  EXPECT_EQ(file.GetPosition(), end);
  copy->ResolveLoadedHandles(game->World());
  // What the character carries ...
  EXPECT_FLOAT_EQ(copy->health, 41.5f);
  EXPECT_FLOAT_EQ(copy->experience, 1234.0f);
  EXPECT_FLOAT_EQ(copy->baseAttributes.hitpointsMax, 88.0f);
  EXPECT_FLOAT_EQ(copy->spdDodge, 300.0f);
  EXPECT_EQ(copy->levelProgress, 3);
  EXPECT_STREQ(copy->quickUseItemName.CStr(), "potion");
  EXPECT_EQ(copy->lastAttackIds[1], 102);
  // ... and what stays with the level, or with the character file.
  EXPECT_EQ(copy->aiActions.GetCount(), 0);
  // A fresh creature starts with empty lists and the character form holds nothing to fill them, so
  // a count above zero would mean that level state was read or written.
  EXPECT_EQ(copy->influences.GetCount(), 0);
  EXPECT_EQ(copy->summoned.GetCount(), 0);
  EXPECT_EQ(copy->forcedStrategies.GetCount(), 0);
  EXPECT_EQ(copy->actionState.forcedActions.GetCount(), 0);
  for (const SmartPtr<WorldElem>& target : copy->targets) EXPECT_EQ(target.Get(), nullptr);
  EXPECT_EQ(copy->skillPoints, 2);
  EXPECT_EQ(copy->attributePoints, 3);
  // The character form is shorter than the full one by the level's state.
  const int32_t characterSize = end;
  File full;
  // Reuses the fixture's end, which is why the character size was copied out first. The full size
  // also includes the configuration name.
  Write(full, false);
  EXPECT_LT(characterSize, end);
}

// --- older versions, written field by field -----------------------------------------------

struct FieldsCase {
  // One row of the table: a file version, the optional groups present in that version, and the
  // refill rate the reader must arrive at.
  uint16_t version;
  // The groups in the order of the file's versions, not of its bytes: two words that disappear
  // after 182, the two refill rates, the colour with the strategy name, and last the flag byte
  // with its float.
  bool extraWords, refillRates, colourAndStrategy, flagAndValue;
  // 3.0 where the file stores the rates, 10.0 where it does not and the creature's default has to
  // apply.
  float wantRate;
};

// Writes the fields by hand because older forms cannot be had from Save. The rows 182 and 183 pin
// the end of the extra words to the exact version; the other gates are only bracketed, such as the
// refill rates, which begin somewhere after 200 and no later than 207.
TEST_F(CreatureRecordTest, TheCreatureFieldsFollowTheirVersionGates) {
  const FieldsCase cases[] = {
      {182, true, false, false, false, 10.0f}, {183, false, false, false, false, 10.0f},
      {200, false, false, false, false, 10.0f}, {207, false, true, false, false, 3.0f},
      {267, false, true, true, false, 3.0f},   {269, false, true, true, true, 3.0f},
  };
  for (const FieldsCase& c : cases) {
    File file;
    file.CreateInMemory(0);
    file.WriteVersion(c.version);
    file.Write(30.0f);  // health
    // Level 4 and highest level 5, followed by mana and the two refill remainders. The numbers
    // differ so that a slip by one word is seen in the checks of levelReached and
    // healthRefillLeft.
    file.Write(int32_t(4));
    file.Write(int32_t(5));
    file.Write(6.0f);
    file.Write(1.0f);
    file.Write(2.0f);
    if (c.refillRates) {
      file.Write(3.0f);
      file.Write(3.0f);
    }
    if (c.extraWords) {
      // The reader has to skip these two words and keep nothing of them. If it did not, in version
      // 182 the read after the fields would return -7 instead of the end marker.
      file.Write(int32_t(-7));
      file.Write(int32_t(-8));
    }
    if (c.colourAndStrategy) {
      file.Write(uint32_t(0xFF00FF00u));
      file.WriteString("");
    }
    if (c.flagAndValue) {
      file.Write(uint8_t(1));
      file.Write(9.5f);
    }
    file.Write(int32_t(0x12345678));  // what follows the fields
    file.Seek(0);
    file.ReadVersion();
    auto copy = Fresh();
    // Preset with a value the file does not contain, so a field that was left alone can be told
    // from one that was loaded.
    copy->guiColor = 0xFFABCDEFu;
    copy->strategy = "configured";
    copy->LoadCreatureFields(file);
    int32_t after = 0;
    file.Read(after);
    // The marker comes back only if the loader stopped exactly where the fields end. Reading one
    // word too many or too few yields some other value.
    EXPECT_EQ(after, 0x12345678) << c.version;
    EXPECT_FLOAT_EQ(copy->health, 30.0f) << c.version;
    EXPECT_EQ(copy->levelReached, 5) << c.version;
    EXPECT_FLOAT_EQ(copy->healthRefillLeft, 2.0f) << c.version;
    EXPECT_FLOAT_EQ(copy->manaRefillRate, c.wantRate) << c.version;
    EXPECT_FLOAT_EQ(copy->healthRefillRate, c.wantRate) << c.version;
    // Before 267 the file holds neither colour nor strategy: the configured ones stay.
    EXPECT_EQ(copy->guiColor, c.colourAndStrategy ? 0xFF00FF00u : 0xFFABCDEFu) << c.version;
    EXPECT_STREQ(copy->strategy.CStr(), "configured") << c.version;
    // Before the flag and its value were stored, a loaded creature keeps 0.0 here.
    EXPECT_FLOAT_EQ(copy->recordValue, c.flagAndValue ? 9.5f : 0.0f) << c.version;
  }
}

// The first half loads a record whose strategy the game defines; the second half expects an error
// for a name it does not define. This differs from the current strategy in the strategy data,
// where an unknown name is only a warning.
TEST_F(CreatureRecordTest, AStoredStrategyNameIsLookedUpAndAnUnknownOneRefused) {
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(kNewest);
  hero->Save(file, false);
  const int32_t good = file.GetPosition();
  file.Seek(0);
  file.ReadVersion();
  String cfg;
  file.ReadString(cfg);
  auto copy = Fresh();
  copy->Load(file, false);
  EXPECT_EQ(file.GetPosition(), good);
  EXPECT_STREQ(copy->strategy.CStr(), hero->strategy.CStr());

  // The same fields naming a strategy the game does not define.
  // The message names the savegame that holds the name.
  {
    File written;
    ASSERT_TRUE(written.Create("strategy.sv"));
    written.WriteVersion(kNewest);
    // Eight 4-byte values stand for health, the two levels, mana, the two refill remainders and
    // the two refill rates. Their content does not matter here, only their 32 bytes, which put the
    // reader at the colour and then at the name.
    for (int i = 0; i < 8; ++i) written.Write(1.0f);
    written.Write(uint32_t(0));
    written.WriteString("NoSuchStrategy");
    // Closed before it is opened again for reading. A file on disk is used because the expected
    // message quotes the file's name. The data ends at the strategy name, so the lookup must fail
    // before the flag and value are read, or the error would be a different one.
    written.Close();
  }
  File bad;
  ASSERT_TRUE(bad.Open("strategy.sv"));
  bad.ReadVersion();
  EXPECT_EQ(ErrorOf([&] { Fresh()->LoadCreatureFields(bad); }),
            "file:'strategy.sv': Strategy entry 'NoSuchStrategy' not found");
}

// Checks both layouts of the attribute block: 26 words up to version 240, and 25 from 241 on. The
// old one is written by hand; the new one comes from Save.
TEST_F(CreatureRecordTest, TheAttributeBlockOfOlderFilesIsTwentySixWords) {
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(240);
  // manaMax, hitpointsMax, shieldEnergyMax, damPhys x2, damPoison, defPoison, damPoisonTime,
  // armour, defPhys x2, the protection word, its three values, manaRecoverAbs .. dodgeRefill.
  for (int i = 1; i <= 11; ++i) file.Write(float(i));
  // This word belongs to no field and must be skipped. As a float its bits are not a number, so a
  // reader that took it for a value would fail the comparison.
  file.Write(int32_t(0x7FFFFFFF));
  file.Write(0.1f);
  file.Write(0.2f);
  file.Write(0.3f);
  // The value written equals the word's place in the block, counted from 1: 1 to 11 above, 12 for
  // the protection word, 13 to 15 for its three values, 16 to 26 here. An expected 9.0 for armour
  // therefore reads as \"the ninth word\".
  for (int i = 16; i <= 26; ++i) file.Write(float(i));
  file.Seek(0);
  file.ReadVersion();
  CreatureAttributes a;
  a.Load(file, false);
  // 2 bytes of version and 26 words make 106.
  EXPECT_EQ(file.GetPosition(), 2 + 26 * 4);
  EXPECT_FLOAT_EQ(a.manaMax, 1.0f);
  EXPECT_FLOAT_EQ(a.shieldEnergyMax, 3.0f);
  EXPECT_FLOAT_EQ(a.damPhys[0], 4.0f);
  EXPECT_FLOAT_EQ(a.damPhys[1], 5.0f);
  EXPECT_FLOAT_EQ(a.damPoison, 6.0f);
  EXPECT_FLOAT_EQ(a.armour, 9.0f);
  EXPECT_FLOAT_EQ(a.defPhys[0], 10.0f);
  EXPECT_FLOAT_EQ(a.defPhys[1], 11.0f);
  EXPECT_FLOAT_EQ(a.protection.defPhysRel[0], 0.1f);
  EXPECT_FLOAT_EQ(a.protection.defPhysRel[1], 0.2f);
  EXPECT_FLOAT_EQ(a.protection.defPoisonRel, 0.3f);
  EXPECT_FLOAT_EQ(a.manaRecoverAbs, 16.0f);
  EXPECT_FLOAT_EQ(a.dodgeRefill, 26.0f);

  // From 241 on: the 22 floats in their new order, then the protection record.
  CreatureAttributes b;
  b.damPhys[1] = 3.0f;
  b.defPhys[0] = 2.0f;
  b.dodgeRefill = 9.0f;
  b.protection.defPoisonRel = 0.5f;
  File newer;
  newer.CreateInMemory(0);
  newer.WriteVersion(241);
  b.Save(newer, false);
  // 22 floats and three protection values make 25 words, so the position is 102. That is one word
  // less than the old block, which had the extra protection word.
  EXPECT_EQ(newer.GetPosition(), 2 + 25 * 4);
  newer.Seek(0);
  newer.ReadVersion();
  // Starts from the same constructed values as b, so the four fields changed above are the ones
  // that can reveal a wrong order.
  CreatureAttributes c;
  c.Load(newer, false);
  EXPECT_FLOAT_EQ(c.damPhys[1], 3.0f);
  EXPECT_FLOAT_EQ(c.defPhys[0], 2.0f);
  EXPECT_FLOAT_EQ(c.dodgeRefill, 9.0f);
  EXPECT_FLOAT_EQ(c.protection.defPoisonRel, 0.5f);
}

TEST_F(CreatureRecordTest, FadeRowsOfOlderFilesAreRenumbered) {
  // Row 70 in a file of version 220 becomes 134, a shift by 64, while the same row in version 224
  // stays 70. Row 63 in version 223 is below the part that moved. Version 243 adds the root angle
  // to the record.
  struct Case {
    uint16_t version;
    int32_t row, want;
    bool rootAngle;
  } cases[] = {{220, 70, 134, false}, {223, 63, 63, false}, {224, 70, 70, false}, {243, 70, 70, true}};
  for (const Case& c : cases) {
    File file;
    file.CreateInMemory(0);
    file.WriteVersion(c.version);
    file.Write(c.row);
    for (int i = 0; i < 4; ++i) file.Write(0.5f);
    file.Write(int32_t(1));  // reverse
    // The speed factor is the second value after the reverse flag. The neighbouring 2.0 differs
    // from its 1.5, so a reader that is off by one word is noticed.
    file.Write(2.0f);
    file.Write(1.5f);
    file.Write(0.0f);
    file.Write(0.0f);
    // Sits in front of the fade time factor, so a missed gate would shift the last value. With
    // this word the record is 48 bytes long, without it 44.
    if (c.rootAngle) file.Write(0.25f);
    file.Write(3.0f);  // fade time factor
    const int32_t size = file.GetPosition();
    file.Seek(0);
    file.ReadVersion();
    AC_FadeProperties channel;
    channel.LoadState(file);
    EXPECT_EQ(file.GetPosition(), size) << c.version;
    EXPECT_EQ(channel.GetCurrentRow(), c.want) << c.version;
    EXPECT_TRUE(channel.GetReverse()) << c.version;
    EXPECT_FLOAT_EQ(channel.GetSpeedFactor(), 1.5f) << c.version;
    EXPECT_EQ(channel.GetNextCycle(), nullptr);
  }
}

// Rows from -2 to 450 are accepted. In older files the limit applies to the renumbered row: 386 +
// 64 = 450 passes, while 387 + 64 = 451 is refused.
TEST_F(CreatureRecordTest, FadeRowsOutsideTheCycleSetAreRefused) {
  struct Case {
    uint16_t version;
    int32_t row;
    bool valid;
  } cases[] = {{276, -2, true}, {276, -1, true}, {276, 450, true}, {276, 451, false},
               {276, -3, false}, {220, 387, false}, {220, 386, true}, {276, 0x7FFFFFFF, false}};
  for (const Case& c : cases) {
    File file;
    file.CreateInMemory(0);
    file.WriteVersion(c.version);
    file.Write(c.row);
    // Eleven zero words complete the record of version 276: four floats, the reverse flag, four
    // more floats, the root angle and the time factor. Version 220 has no root angle, so one word
    // stays unread. The length must suffice, or a valid row would fail at the end of the file.
    for (int i = 0; i < 11; ++i) file.Write(0.0f);
    file.Seek(0);
    file.ReadVersion();
    AC_FadeProperties channel;
    // ErrorOf gives the message of the error raised inside the call and an empty text when there
    // was none, so an empty result has to coincide with a valid row.
    EXPECT_EQ(ErrorOf([&] { channel.LoadState(file); }).empty(), c.valid) << c.row;
  }
}

// SaveState writes the whole entry whatever version the file carries, while LoadState stops
// earlier for version 180. The same bytes therefore serve both versions, and what is left over
// shows where the reader stopped.
TEST_F(CreatureRecordTest, AnActionOfVersion180KeepsTheEntrysConstructedEnd) {
  KI_StratEntry written;
  written.kind = 2;
  written.maxForceTime = 4.0f;
  written.FinishScript = "new";
  written.MyID = 5;
  written.MyID2 = 6;
  for (uint16_t version : {uint16_t(180), uint16_t(181)}) {
    File file;
    file.CreateInMemory(0);
    file.WriteVersion(version);
    written.SaveState(file);
    file.Seek(0);
    file.ReadVersion();
    KI_StratEntry read;
    read.LoadState(file);
    EXPECT_EQ(read.kind, 2);
    EXPECT_FLOAT_EQ(read.maxForceTime, 4.0f);
    // Version 180 ends before the finish script and the two ids, so these keep what the
    // constructor gave them: no script, 0 and -1. Left in the file are a 4-byte length, the three
    // letters of the script and two 4-byte ids, 15 bytes in all.
    if (version == 180) {
      EXPECT_TRUE(read.FinishScript.IsEmpty());
      EXPECT_EQ(read.MyID, 0);
      EXPECT_EQ(read.MyID2, -1);
      // The three values of the newer form are what the reader leaves.
      EXPECT_EQ(BytesLeft(file), 4 + 3 + 4 + 4);
    } else {
      EXPECT_STREQ(read.FinishScript.CStr(), "new");
      EXPECT_EQ(read.MyID2, 6);
      EXPECT_EQ(BytesLeft(file), 0);
    }
  }
}

TEST_F(CreatureRecordTest, AnUnknownCurrentStrategyIsAWarningAndTheHoldsStay) {
  hero->forcedStrategies.Clear();
  hero->forcedStrategies.Add(CreatureForcedStrategy{3, 1.0f});
  KI_Strategy gone;
  gone.name = "RemovedStrategy";
  KI_Strategy* kept = hero->currentStrategy;
  // Points the hero at a local strategy that is not among the game's definitions, so the written
  // name cannot be found on loading. The old pointer must be put back before the test ends, since
  // the hero outlives the local object.
  hero->currentStrategy = &gone;
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(kNewest);
  hero->SaveStrategyData(file);
  hero->currentStrategy = kept;
  file.Seek(0);
  file.ReadVersion();
  auto copy = Fresh();
  // Counted after the fresh creature exists, so that warnings from creating it are not credited to
  // the load.
  const int warnings = GetWarningCount();
  copy->LoadStrategyData(file);
  EXPECT_EQ(copy->currentStrategy, nullptr);
  EXPECT_GT(GetWarningCount(), warnings);
  EXPECT_NE(std::string(GetLastError().message).find("CreatureStrategyData load: unknown strategy: RemovedStrategy"),
            std::string::npos);
  // The forced strategies are still there although the lookup failed: the reader leaves the
  // current strategy null and goes on with the rest of the record.
  ASSERT_EQ(copy->forcedStrategies.GetCount(), 1);
  EXPECT_EQ(copy->forcedStrategies.GetAt(0)->priority, 3);
}

TEST_F(CreatureRecordTest, AnInfluenceWithoutSourceWritesMinusOneAndNoItem) {
  CreatureInfluence influence;
  influence.kind = kInfluenceStun;
  influence.data = CreatureInfluenceData(2.0f, 1.0f, nullptr, 0);
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(kNewest);
  influence.Save(file);
  // Version, kind, three data words, the source's handle, the item name's length and one last
  // word: 30 bytes. The assert is fatal because the copies below read the buffer at fixed offsets,
  // the handle at 18 and the length at 22.
  ASSERT_EQ(file.GetPosition(), 2 + 4 + 12 + 4 + 4 + 4);
  // Both start with values other than the expected ones, so the checks depend on what is copied
  // from the buffer.
  int32_t handle = 0, nameLength = 1;
  std::memcpy(&handle, file.GetBuffer() + 2 + 4 + 12, 4);
  std::memcpy(&nameLength, file.GetBuffer() + 2 + 4 + 12 + 4, 4);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(nameLength, 0);
}

// The game's continuation as a file of the given version holds it, written field by field
// with distinctive values; the sub-records are those of a fresh creature.
void WriteContinuation(File& f, uint16_t v, bool characterOnly, CreatureObj_KX& blank) {
  // Serves as the reference for the reader's gates: a condition on v adds a field to the newer
  // versions, and a condition on full marks the level's state. A new field in the record needs its
  // line here at the same place, or every later value shifts.
  const bool full = !characterOnly;
  f.Write(0.5f);  // still timer
  f.Write(1.0f);
  f.Write(2.0f);
  f.Write(3.0f);
  f.Write(uint8_t(1));  // BossMonster
  if (v >= 189) f.Write(uint8_t(0));
  // The gates follow the place in the file, not the order in which fields were introduced:
  // immunity dates from 171 yet stands behind a byte from 189. Sorting these lines by version
  // would break the layout.
  if (v >= 171) f.Write(int32_t(0x10));
  if (v >= 196) f.Write(0.5f);
  if (v >= 197) f.Write(0.25f);
  if (v >= 181) f.Write(uint8_t(0));
  f.WriteString("k1");
  f.WriteString("k2");
  f.WriteString("a");
  f.Write(500.0f);  // experience
  if (full) {
    // The points are stored as two 8-byte fields that the reader verifies, so plain numbers cannot
    // be written here. They are set on blank, saved in the newest form, and their 16 finished
    // bytes copied over.
    blank.skillPoints = 4;
    blank.attributePoints = 6;
    File points;
    points.CreateInMemory(0);
    points.WriteVersion(kNewest);
    blank.SaveContinuation(points, false);
    // The two 8-byte point fields follow the experience in the newest form too.
    const int32_t at = 2 + 4 * 4 + 1 + 1 + 4 + 4 + 4 + 1 + 3 * 4 + 4;
    // The offset adds up to 49, so the copy covers bytes 49 to 64. The 3 * 4 in it counts the bare
    // length words of the three script names, which holds as long as blank has no script names
    // set.
    f.Write(points.GetBuffer() + at, 16);
  }
  f.Write(20.0f);
  if (v >= 249) f.WriteString("kf");
  f.Write(0.25f);
  if (v >= 249) f.WriteString("df");
  f.Write(int32_t(0));  // player index
  f.Write(int32_t(1));  // immortal
  f.Write(int32_t(0));  // actionEndPhase
  for (const Inventory& slot : blank.equipmentSlots) slot.Save(f, 0);
  if (v >= 241) {
    blank.baseAttributes.Save(f, characterOnly);
  } else {
    // The old attribute block again: 11 + 1 + 3 + 11 = 26 words. The fifth is 5.0, which the test
    // expects in damPhys[1], and the protection values are 0.5.
    for (int i = 0; i < 11; ++i) f.Write(float(i + 1));
    f.Write(int32_t(0));
    for (int i = 0; i < 3; ++i) f.Write(0.5f);
    for (int i = 0; i < 11; ++i) f.Write(0.0f);
  }
  for (int i = 0; i < 6; ++i) f.Write(0.0f);  // damage values: the shared record
  f.Write(uint8_t(1));
  for (int i = 0; i < 2; ++i) {
    f.Write(0.0f);
    // The name follows its own value, so from this version on value and name alternate instead of
    // standing in two groups.
    if (v >= kDamageFunctionNamesVersion) f.WriteString("");
  }
  for (int i = 0; i < 8; ++i) f.Write(0.0f);
  if (full) {
    f.Write(int32_t(0));  // AI actions
    f.Write(1.0f);
    f.Write(2.0f);
    blank.actionState.Save(f);
    f.Write(int32_t(1));  // combat mode
  }
  for (int i = 0; i < 9; ++i) f.Write(float(i));
  // Eight 16-bit bored cycles; the ninth, played on death, came with version 225. Without it the
  // reader leaves boredCycleOnDead at -1.
  for (int i = 0; i < 8; ++i) f.Write(int16_t(2));
  if (v >= 225) f.Write(int16_t(4));
  if (full) {
    f.Write(1.5f);  // idle time
    blank.SaveStrategyData(f);
    f.Write(uint8_t(1));
    f.Write(1.0f);
  }
  f.Write(int32_t(0));  // AttackAndMove
  f.Write(1.0f);        // acWalkSpd
  if (full) {
    // Two fade channels in the layout that AC_FadeProperties::LoadState reads, with row -1, which
    // is accepted, and the root angle from version 243 on.
    for (int channel = 0; channel < 2; ++channel) {
      f.Write(int32_t(-1));
      for (int i = 0; i < 4; ++i) f.Write(0.0f);
      f.Write(int32_t(0));
      for (int i = 0; i < 4; ++i) f.Write(0.0f);
      if (v >= 243) f.Write(0.0f);
      f.Write(1.0f);
    }
    for (int i = 0; i < 5; ++i) f.Write(0.0f);  // pending step, last position, last angle
    f.Write(int32_t(0));                        // influences
  }
  f.Write(10.0f);
  f.Write(20.0f);
  if (full) {
    f.Write(0.0f);
    f.Write(int32_t(0));
    blank.damFactorAngle.Write(f);
    f.Write(uint8_t(1));
    f.Write(int32_t(0));  // summoned
    // -1 is the handle of an absent link, the same value an influence without a source writes.
    for (int i = 0; i < CreatureObj::kTargetCount; ++i) f.Write(int32_t(-1));
  }
  // The attack ids stand in reverse: the third word, 7, ends up in lastAttackIds[0]. The fourth
  // word is the sound group.
  if (v >= 195) {
    f.Write(int32_t(9));
    f.Write(int32_t(8));
    f.Write(int32_t(7));
    f.Write(int32_t(33));
  }
  if (v >= 199) f.Write(0.5f);
  if (v >= 233) {
    f.Write(uint8_t(1));
    f.Write(uint8_t(1));
  }
  if (v >= 234) {
    f.Write(uint8_t(3));
    f.Write(uint8_t(1));
  }
  // The full form has held this byte since 257, the character form since 274. A character file of
  // version 265 therefore lacks it, while a full file of the same version has it.
  if (v >= 274 || (v >= 257 && full)) f.Write(int8_t(5));
  if (v >= 270) f.WriteString("q");
}

// The versions sit on both sides of several gates, for example 240 and 241 for the attribute
// block, 248 and 249 for the function names, and 273 and 274 for the level progress of the
// character form.
TEST_F(CreatureRecordTest, TheContinuationFollowsItsVersionGates) {
  struct Case {
    uint16_t version;
    bool characterOnly;
  } cases[] = {{170, false}, {180, false}, {188, false}, {194, false}, {198, false}, {224, false},
               {232, false}, {233, false}, {240, false}, {241, false}, {248, false}, {249, false},
               {256, false}, {265, false}, {265, true},  {269, false}, {270, true},  {273, true},
               {274, true},  {276, false}, {276, true}};
  for (const Case& c : cases) {
    const uint16_t v = c.version;
    auto blank = Fresh();
    File file;
    file.CreateInMemory(0);
    file.WriteVersion(v);
    WriteContinuation(file, v, c.characterOnly, *blank);
    const int32_t size = file.GetPosition();
    file.Seek(0);
    file.ReadVersion();
    auto copy = Fresh();
    // The presets show three different rules for absent fields: level progress and the kill
    // function's name stay as they were, while the quick-use item's name is emptied, so \"old\"
    // must not survive.
    copy->levelProgress = 9;
    copy->quickUseItemName = "old";
    copy->aiControlOverride = 0;
    copy->expKill.function = "keptKill";
    copy->SetAngle(0.125f);
    copy->LoadContinuation(file, c.characterOnly);
    const std::string at = std::to_string(v) + (c.characterOnly ? " character" : " full");
    // Fatal on purpose: with a wrong length the fields are shifted, and the checks below would
    // only add failures that follow from it.
    ASSERT_EQ(file.GetPosition(), size) << at;
    EXPECT_EQ(copy->bossMonster, 1) << at;
    EXPECT_EQ(copy->causeFightMusic, v >= 189 ? 0 : 1) << at;
    EXPECT_EQ(copy->immunity, v >= 171 ? 0x10 : 0) << at;
    EXPECT_FLOAT_EQ(copy->freezeTimeModify, v >= 196 ? 0.5f : 1.0f) << at;
    EXPECT_FLOAT_EQ(copy->stunTimeModify, v >= 197 ? 0.25f : 1.0f) << at;
    EXPECT_EQ(copy->receiveDamage, v >= 181 ? 0 : 1) << at;
    EXPECT_FLOAT_EQ(copy->experience, 500.0f) << at;
    EXPECT_EQ(copy->skillPoints, c.characterOnly ? 0 : 4) << at;
    EXPECT_FLOAT_EQ(copy->expKill.value, 20.0f) << at;
    EXPECT_FLOAT_EQ(copy->expDamage.value, 0.25f) << at;
    EXPECT_STREQ(copy->expKill.function.CStr(), v >= 249 ? "kf" : "keptKill") << at;
    // From 241 on the value comes from blank's own attribute record; before that it is the fifth
    // word of the old block, 5.0.
    EXPECT_FLOAT_EQ(copy->baseAttributes.damPhys[1], v >= 241 ? blank->baseAttributes.damPhys[1] : 5.0f) << at;
    EXPECT_FLOAT_EQ(copy->baseAttributes.protection.defPoisonRel, v >= 241 ? 1.0f : 0.5f) << at;
    EXPECT_EQ(copy->boredCycleOnDead, v >= 225 ? 4 : -1) << at;
    EXPECT_EQ(copy->lastAttackIds[0], v >= 195 ? 7 : 0) << at;
    // Without a stored group the copy must keep its initial one. Blank was created the same way
    // and supplies that value.
    EXPECT_EQ(copy->soundGroup, v >= 195 ? 33 : blank->soundGroup) << at;
    // Older files: the facing the element's record gave.
    EXPECT_FLOAT_EQ(copy->speakerSavedAngle, v >= 199 ? 0.5f : copy->GetAngle()) << at;
    EXPECT_EQ(copy->heightCurve, v >= 233 ? 1 : 0) << at;
    EXPECT_EQ(copy->isFlying, v >= 233 ? 1 : 0) << at;
    EXPECT_EQ(copy->dieCycleIndex, v >= 234 ? 3 : 0) << at;
    EXPECT_EQ(copy->aiControlOverride, v >= 234 ? 1 : 0) << at;
    // Repeats the writer's condition. Version 265 gives 5 in the full form but leaves the preset 9
    // in the character form.
    const bool progress = v >= 274 || (v >= 257 && !c.characterOnly);
    EXPECT_EQ(copy->levelProgress, progress ? 5 : 9) << at;
    EXPECT_STREQ(copy->quickUseItemName.CStr(), v >= 270 ? "q" : "") << at;
  }
}

// An action name that is not defined is logged and leaves actionEntry null, but does not stop the
// load. The second case, with a name the game knows, shows that the lookup itself works.
TEST_F(CreatureRecordTest, ARunningActionWhoseEntryIsGoneLoadsWithoutEntry) {
  struct Case {
    const char* name;
    bool found;
  } cases[] = {{"NoSuchAction", false}, {"HeroSwing", true}};
  for (const Case& c : cases) {
    hero->actionState.actionCode = 6;
    hero->actionState.actionName = c.name;
    File file;
    file.CreateInMemory(0);
    file.WriteVersion(kNewest);
    hero->SaveContinuation(file, false);
    file.Seek(0);
    file.ReadVersion();
    auto copy = Fresh();
    // Cleared after the fresh creature is made, so the message looked at below stems from this
    // load.
    ResetLog();
    EXPECT_EQ(ErrorOf([&] { copy->LoadContinuation(file, false); }), "") << c.name;
    // The reader must go on to the end of the record even when the entry was not found.
    EXPECT_EQ(BytesLeft(file), 0) << c.name;
    EXPECT_EQ(copy->actionState.actionEntry != nullptr, c.found) << c.name;
    if (!c.found) {
      EXPECT_NE(std::string(GetLastError().message).find("Action entry 'NoSuchAction' not found"), std::string::npos);
    }
  }
}

// --- damaged records ------------------------------------------------------------------------

// The position of the first occurrence of the 4-byte pattern, -1 when absent.
int32_t Find(const File& file, uint32_t pattern) {
  const uint8_t* data = file.GetBuffer();
  // The bound keeps the four compared bytes inside the buffer. The search takes the first match at
  // any byte offset, so a marker must not occur earlier in the record by chance.
  for (int32_t i = 0; i + 4 <= file.GetCurrentSize(); ++i)
    if (std::memcmp(data + i, &pattern, 4) == 0) return i;
  return -1;
}

TEST_F(CreatureRecordTest, DamagedRecordsAreRefused) {
  Mark();
  // Markers that find the counts in the written bytes.
  hero->aiActions.GetAt(0)->code = 0x6A6B6C6D;
  hero->actionState.forcedActions.GetAt(0)->code = 0x5A5B5C5D;
  hero->forcedStrategies.GetAt(0)->priority = 0x4A4B4C4D;
  // With no item name the record ends in a bare 4-byte length. Counted back from the end, the
  // length is at size - 4, level progress one byte before it, the AI control override two and the
  // die cycle three. A name would move all these offsets.
  hero->quickUseItemName.Free();
  File written;
  Write(written, false);
  const int32_t size = end;
  // The count is the 4-byte word directly before the first entry, whose code is the marker. The
  // forced strategies have a 16-bit count, hence the 2 below.
  const int32_t aiCount = Find(written, 0x6A6B6C6D) - 4;
  const int32_t forcedCount = Find(written, 0x5A5B5C5D) - 4;
  const int32_t holdCount = Find(written, 0x4A4B4C4D) - 2;
  // Find returns -1 for a missing marker, which the subtraction turns into a negative offset; the
  // asserts stop the test before it is used for patching.
  ASSERT_GT(aiCount, 0);
  ASSERT_GT(forcedCount, 0);
  ASSERT_GT(holdCount, 0);

  struct Case {
    const char* what;
    int32_t offset;  // where the patch goes; -1: the record is cut at cut
    // Written over the record in file order, low byte first: FF FF FF 7F is the count 2147483647,
    // and 00 80 is the 16-bit count -32768. The record's length does not change.
    std::vector<uint8_t> bytes;
    int32_t cut;
  } cases[] = {
      {"AI action count", aiCount, {0xFF, 0xFF, 0xFF, 0x7F}, 0},
      {"negative AI action count", aiCount, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"forced action count", forcedCount, {0x00, 0x00, 0x00, 0x40}, 0},
      {"forced strategy count", holdCount, {0xFF, 0x7F}, 0},
      {"negative forced strategy count", holdCount, {0x00, 0x80}, 0},
      {"die cycle", size - 4 - 3, {9}, 0},
      {"AI control override", size - 4 - 2, {7}, 0},
      {"quick-use name length", size - 4, {0xF0, 0xFF, 0xFF, 0x7F}, 0},
      {"cut in the element's part", -1, {}, 40},
      {"cut in the creature's fields", -1, {}, aiCount - 200},
      {"cut in the AI queue", -1, {}, aiCount + 30},
      {"cut in the forced actions", -1, {}, forcedCount + 6},
      {"cut before the last byte", -1, {}, size - 1},
  };
  for (const Case& c : cases) {
    File bad;
    bad.CreateInMemory(0);
    // The copy includes the version and the configuration name, so offsets found in the written
    // file apply unchanged, and the same two reads are needed before Load.
    bad.Write(written.GetBuffer(), c.offset < 0 ? c.cut : size);
    if (c.offset >= 0) std::memcpy(bad.GetBuffer() + c.offset, c.bytes.data(), c.bytes.size());
    bad.Seek(0);
    bad.ReadVersion();
    String cfg;
    bad.ReadString(cfg);
    auto copy = Fresh();
    const std::string error = ErrorOf([&] { copy->Load(bad, false); });
    // Asks for some error, not a certain text, since a cut or a wrong count may be noticed at
    // different places in the reader.
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // A queue longer than a creature can hold (the current action and 16 queued ones).
  {
    KI_ActionData record = *hero->aiActions.GetAt(0);
    // Fills the list to 18 entries, one more than the limit of 17. The message must name that
    // count, which shows that the limit caused the error and not the end of the data.
    for (int i = hero->aiActions.GetCount(); i < 18; ++i) hero->aiActions.Add(record);
    File longQueue;
    Write(longQueue, false);
    EXPECT_NE(ErrorOf([&] { Fresh()->Load(longQueue, false); }).find("AI action count 18"), std::string::npos);
    while (hero->aiActions.GetCount() > 17) hero->aiActions.Delete(hero->aiActions.GetIdAt(0));
    // Exactly 17 entries must still load, so the limit is tested from both sides.
    File longest;
    Write(longest, false);
    EXPECT_EQ(ErrorOf([&] { Fresh()->Load(longest, false); }), "");
  }
  // The unchanged bytes still load.
  written.Seek(0);
  written.ReadVersion();
  String cfg;
  written.ReadString(cfg);
  auto copy = Fresh();
  // The patched records differ from this one only in the patch or the cut, so its clean load shows
  // that the refusals came from there.
  EXPECT_EQ(ErrorOf([&] { copy->Load(written, false); }), "");
}

TEST_F(CreatureRecordTest, EditedUnspentPointsAreRefused) {
  Mark();
  File written;
  Write(written, false);
  const int32_t size = end;
  // The points stand behind experience, whose value 1234 marks them.
  const float marker = 1234.0f;
  // The float's bit pattern is copied into an integer, because Find compares raw 4-byte patterns.
  uint32_t bits = 0;
  std::memcpy(&bits, &marker, 4);
  const int32_t points = Find(written, bits) + 4;
  // A missing marker would give -1 + 4 = 3, so a result above 4 also proves that the marker was
  // found.
  ASSERT_GT(points, 4);
  // The two 8-byte fields are visited as four words. A change in any of them has to be noticed,
  // not only in the half that might hold the number itself.
  for (int32_t offset : {points, points + 4, points + 8, points + 12}) {
    File bad;
    bad.CreateInMemory(0);
    bad.Write(written.GetBuffer(), size);
    // Flipping one bit changes the byte whatever its value was, while the record keeps its length,
    // so the error cannot come from a short file. The message has to mention the points.
    bad.GetBuffer()[offset] ^= 0x01;
    bad.Seek(0);
    bad.ReadVersion();
    String cfg;
    bad.ReadString(cfg);
    auto copy = Fresh();
    EXPECT_NE(ErrorOf([&] { copy->Load(bad, false); }).find("points"), std::string::npos) << offset - points;
  }
}

}  // namespace
