// Creature influences: names and immunity bits, the refusals and replacements of adding, the
// strongest lookup, removal and clearing with their undo, and the per-frame running effects
// and expiry.
#include <memory>

#include "WorldFixture.h"
#include "game/control/GameCtrl.h"
#include "game/data/ActionEntry.h"
#include "game/data/DamageValues.h"

namespace {

// A creature that counts its influence-change notifications.
class CountingCreature : public CreatureObj {
 public:
  // The check on the flag runs inside each notification, so a test that triggers one also verifies
  // its argument without asking for it.
  void OnInfluencesChanged(int flag) override {
    EXPECT_EQ(flag, 0);
    ++changes;
  }
  // A running total that nothing here resets. The tests compare it with the sum of all notices so
  // far, so an extra Add early in a test shifts each later expectation.
  int changes = 0;
};

// Fixture with one plain creature at (300, 300). Add sends a request through AddInfluence,
// UpdateInfluences lets time pass by hand, and the tests read the creature's public state. No time
// passes unless a test passes it in.
class InfluencesTest : public WorldFixture {
 protected:
  // The base set-up comes first because the creature is placed in the world it prepares. The
  // creature is filled in completely before AddObj, and the fixture itself never deletes it.
  void SetUp() override {
    WorldFixture::SetUp();
    creature = new CountingCreature();
    creature->cfgID = "orc";
    creature->size = creature->movementSize = 16.0f;
    creature->party = 2;
    creature->x = 300.0f;
    creature->y = 300.0f;
    creature->mass = 1.0f;
    world.AddObj(creature, 0, false);
  }

  static CreatureInfluenceRequest Request(int kind, float duration, float strength = 1.0f, int extend = 0,
                                          WorldElem* source = nullptr, int value = 0) {
    CreatureInfluenceRequest request;
    request.kind = kind;
    request.extend = extend;
    // The record takes strength before duration, the reverse of this helper's own parameters.
    // Swapping them would still compile, since both are floats.
    request.data = CreatureInfluenceData(strength, duration, source, value);
    return request;
  }
  // A null result means the request was refused. With extend set, the result may be the influence
  // that was already there instead of a new one.
  CreatureInfluence* Add(int kind, float duration, float strength = 1.0f, int extend = 0, WorldElem* source = nullptr,
                         int value = 0) {
    return creature->AddInfluence(Request(kind, duration, strength, extend, source, value));
  }
  int Count(int kind) const {
    int n = 0;
    // The comparison yields 0 or 1, so the sum counts stacked influences of the kind separately.
    for (int i = 0; i < creature->influences.GetCount(); ++i) n += creature->influences.GetAt(i)->kind == kind;
    return n;
  }
  // Gives the creature a type whose cycle set holds a knock-down cycle.
  void GiveKnockDownCycle(float freePoint = 1.0f) {
    // A knock-down is refused while the creature has no cycle for it. Tests that expect a
    // knock-down, or that want its refusal to have another cause, call this first.
    auto type = std::make_shared<CreatureModelData>();
    type->cycleSet = std::make_unique<AniCycleSet>();
    auto cycle = std::make_shared<RVM_AniCycle>();
    cycle->AllocEntries(1, 0);  // one object, so that the row counts as loaded and plays
    cycle->helperEntries[0].SetObjectName("Bip01");
    cycle->start = 0.0f;
    cycle->end = 2.0f;
    cycle->speed = 1.0f;
    // Row 153 is where the knock-down cycle is looked up, and the row a test later expects in the
    // first fade channel. The free point belonging to it is kept under index 0, not 153.
    type->cycleSet->cycles[153].keys = cycle;
    type->cycleSet->freePoints[0] = freePoint;
    creature->typeData = type;
  }
  // Starts an action entry that is running for `time` seconds.
  void RunAction(ActionEntry& entry, float time) {
    creature->actionState.actionCode = 6;
    // The creature gets a pointer to the caller's entry, not a copy, so a test can change the
    // entry's flags afterwards and the next Add sees them.
    creature->actionState.actionEntry = &entry;
    creature->actionState.actionTime = time;
  }
  // An element carried by the creature with that attachment id.
  WorldElem* AttachTagged(int id) {
    // The id goes into the creature's record of the child, not into the element, so the list is
    // searched for the new child after attaching. An id equal to an influence kind marks the
    // element as that kind's effect, which ends when the kind does.
    WorldElem* carried = AddElement(300.0f, 300.0f, 4.0f, "spark");
    creature->AddBoneChild(carried, nullptr, "", Vec3{});
    for (int i = 0; i < creature->boneChildren.GetCount(); ++i) {
      BoneChildInfo& info = *creature->boneChildren.GetAt(i);
      if (info.child.Get() == carried) info.attachmentId = id;
    }
    return carried;
  }

  CountingCreature* creature = nullptr;
};

// Failed lookups fall back instead of raising an error: an empty, null or merely similar name such
// as "stunned" gives kInfluenceNone, and a number outside the table gives "unknown".
TEST(InfluenceNamesTest, NamesMapToKindsAndBackWithoutRegardToCase) {
  EXPECT_EQ(InfluenceTypeFromName("STUN"), kInfluenceStun);
  EXPECT_EQ(InfluenceTypeFromName("none"), kInfluenceNone);
  EXPECT_EQ(InfluenceTypeFromName(""), kInfluenceNone);
  EXPECT_EQ(InfluenceTypeFromName(nullptr), kInfluenceNone);
  EXPECT_EQ(InfluenceTypeFromName("stunned"), kInfluenceNone);
  EXPECT_EQ(InfluenceTypeFromName("partyconvert"), kInfluencePartyConvert);
  EXPECT_EQ(InfluenceTypeFromName("Item"), kInfluenceItem);
  EXPECT_EQ(InfluenceNameFromType(3), "unknown");
  EXPECT_EQ(InfluenceNameFromType(0), "none");
  EXPECT_EQ(InfluenceNameFromType(22), "unknown");
  EXPECT_EQ(InfluenceNameFromType(-1), "unknown");
  EXPECT_EQ(InfluenceNameFromType(kInfluenceBlastKnockDown), "BlastKnockDown");
  for (int kind = 1; kind < kInfluenceKindCount; ++kind) {
    // A kind whose name is "unknown" cannot be found again by that name, so the hit reaction is
    // left out of the round trip.
    if (kind == kInfluenceHitReaction) continue;
    EXPECT_EQ(InfluenceTypeFromName(InfluenceNameFromType(kind).CStr()), kind) << kind;
  }
}

// Bit 0 marks a kind that immunity cannot block, and both knock-down kinds share bit 2. The codes
// 9, 10 and 11 turn up again as forcedActionCode on added stuns, hits and knock-downs.
TEST(InfluenceNamesTest, ImmunityBitsAndDefaultForcedCodes) {
  const struct {
    int kind, bit, code;
  } cases[] = {{kInfluenceStun, 1, 9},          {kInfluenceHit, 0, 10},         {kInfluenceHitReaction, 0, 8},
               {kInfluenceKnockDown, 2, 11},    {kInfluenceInvisible, 0, -1},   {kInfluenceFreeze, 4, -1},
               {kInfluenceSlow, 8, -1},         {kInfluenceBlastKnockDown, 2, -1}, {kInfluenceWeaken, 16, -1},
               {kInfluenceInflame, 32, -1},     {kInfluenceForce, 64, -1},      {kInfluencePartyConvert, 128, -1},
               {kInfluenceShield, 0, -1},       {kInfluenceItem, 0, -1},        {kInfluenceNone, 0, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(InfluenceImmunityBit(c.kind), c.bit) << c.kind;
    EXPECT_EQ(InfluenceDefaultForcedCode(c.kind), c.code) << c.kind;
  }
}

TEST_F(InfluencesTest, TheImmunityMaskBlocksTheKindsOfItsBits) {
  // 6 is 2 + 4: bit 2 stops both knock-down kinds and bit 4 the freeze, while the stun's bit 1 is
  // not set and the stun gets in.
  creature->immunity = 6;
  // With a cycle present, the refusals below can only come from the mask and not from a missing
  // knock-down cycle.
  GiveKnockDownCycle();
  EXPECT_EQ(Add(kInfluenceKnockDown, 1.0f), nullptr);
  EXPECT_EQ(Add(kInfluenceBlastKnockDown, 1.0f), nullptr);
  EXPECT_EQ(Add(kInfluenceFreeze, 1.0f), nullptr);
  EXPECT_NE(Add(kInfluenceStun, 1.0f), nullptr);
  // Kinds without a bit cannot be blocked.
  creature->immunity = -1;
  EXPECT_NE(Add(kInfluenceShield, 1.0f), nullptr);
  // -1 sets all bits, including the 8 of the slow. The shield's bit is 0, and 0 combined with any
  // mask stays 0.
  EXPECT_EQ(Add(kInfluenceSlow, 1.0f), nullptr);
  EXPECT_EQ(creature->influences.GetCount(), 2);
}

TEST_F(InfluencesTest, DurationsAreScaledAndEmptyOnesRefused) {
  // The scaling happens before the test for an empty duration: 2.0 * 0 leaves 0, so a factor of
  // zero works as full resistance to freezing.
  creature->freezeTimeModify = 0.0f;
  EXPECT_EQ(Add(kInfluenceFreeze, 2.0f), nullptr);
  EXPECT_TRUE(creature->influences.IsEmpty());
  creature->freezeTimeModify = 0.5f;
  creature->stunTimeModify = 3.0f;
  ASSERT_NE(Add(kInfluenceFreeze, 2.0f), nullptr);
  ASSERT_NE(Add(kInfluenceStun, 2.0f), nullptr);
  CreatureInfluenceData data;
  // The stored duration is the scaled one: 2.0 * 0.5 = 1.0 for the freeze and 2.0 * 3.0 = 6.0 for
  // the stun.
  ASSERT_TRUE(creature->IsInfluenced(kInfluenceFreeze, &data, false));
  EXPECT_FLOAT_EQ(data.duration, 1.0f);
  ASSERT_TRUE(creature->IsInfluenced(kInfluenceStun, &data, false));
  EXPECT_FLOAT_EQ(data.duration, 6.0f);
  // Only freeze and stun are scaled; kind 0, unknown kinds and empty durations are refused.
  EXPECT_EQ(Add(kInfluenceNone, 5.0f), nullptr);
  // The kind count is one past the last valid kind, so this checks the upper bound of the range.
  EXPECT_EQ(Add(kInfluenceKindCount, 5.0f), nullptr);
  EXPECT_EQ(Add(kInfluenceSlow, 0.0f), nullptr);
  EXPECT_EQ(Add(kInfluenceSlow, -1.0f), nullptr);
  EXPECT_EQ(creature->influences.GetCount(), 2);
}

TEST_F(InfluencesTest, TheRunningActionEntryResistsWhatItsFlagsName) {
  GiveKnockDownCycle();
  ActionEntry entry;
  entry.duration = 2.0f;
  // These flags are numbered differently from the creature's immunity mask: here 2 stands for the
  // stun, whereas in the mask the stun is 1 and 2 is the knock-down.
  entry.Immune = 2;  // not interrupted by stuns
  RunAction(entry, 0.1f);
  EXPECT_EQ(Add(kInfluenceStun, 1.0f), nullptr);
  EXPECT_NE(Add(kInfluenceHit, 1.0f), nullptr);
  EXPECT_NE(Add(kInfluenceKnockDown, 1.0f), nullptr);
  EXPECT_EQ(Count(kInfluenceStun), 0);
  creature->influences.Clear();
  entry.Immune = 1 | 4;
  EXPECT_EQ(Add(kInfluenceHit, 1.0f), nullptr);
  EXPECT_EQ(Add(kInfluenceKnockDown, 1.0f), nullptr);
  CreatureInfluence* stun = Add(kInfluenceStun, 1.0f);
  ASSERT_NE(stun, nullptr);
  EXPECT_EQ(stun->forcedActionCode, 9);
  // Without an action entry nothing resists.
  creature->actionState.actionEntry = nullptr;
  EXPECT_NE(Add(kInfluenceHit, 1.0f), nullptr);
}

// The interrupt point is a fraction of the entry's duration, not a time: 0.5 * 2.0 puts the limit
// at 1.0 seconds. A hit at 0.9 still lands, and one at exactly 1.0 is already ignored.
TEST_F(InfluencesTest, AHitPastTheEntrysHitInterruptPointIsIgnored) {
  ActionEntry entry;
  entry.duration = 2.0f;
  entry.HitInterruptPoint = 0.5f;
  RunAction(entry, 0.9f);
  CreatureInfluence* hit = Add(kInfluenceHit, 0.5f);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->forcedActionCode, 10);
  EXPECT_EQ(creature->hardHitPending, 1);
  creature->influences.Clear();
  creature->actionState.actionTime = 1.0f;
  EXPECT_EQ(Add(kInfluenceHit, 0.5f), nullptr);
  // Other kinds are not held off by the hit point.
  EXPECT_NE(Add(kInfluenceHitReaction, 0.5f), nullptr);
}

// The new duration is compared with what is left of the first hit, and the gap has to exceed half
// of hardHitTime, here 0.25. Against 1.0 left, a hit of 1.2 is only 0.2 longer and is dropped.
TEST_F(InfluencesTest, APlayerIgnoresASecondHitWhileTheFirstIsFresh) {
  creature->playerCharacter = true;
  creature->hardHitTime = 0.5f;
  ASSERT_NE(Add(kInfluenceHit, 1.0f), nullptr);
  EXPECT_EQ(Add(kInfluenceHit, 1.0f), nullptr);
  EXPECT_EQ(Add(kInfluenceHit, 1.2f), nullptr);
  EXPECT_EQ(Count(kInfluenceHit), 1);
  // Once the first has run down by more than half the tolerance the next one lands.
  creature->UpdateInfluences(0.3f);
  // After 0.3 seconds the first hit has 0.7 left, so a new 1.0 is 0.3 longer, which is more than
  // 0.25.
  ASSERT_NE(Add(kInfluenceHit, 1.0f), nullptr);
  EXPECT_EQ(Count(kInfluenceHit), 2);
  // With two active every further one is ignored.
  creature->UpdateInfluences(0.3f);
  // A duration of 5.0 would pass the comparison easily, so this refusal comes from the limit of
  // two alone.
  EXPECT_EQ(Add(kInfluenceHit, 5.0f), nullptr);
  EXPECT_EQ(Count(kInfluenceHit), 2);
  // Other kinds stack freely, and a non-player takes every hit.
  EXPECT_NE(Add(kInfluenceStun, 1.0f), nullptr);
  EXPECT_NE(Add(kInfluenceStun, 1.0f), nullptr);
  creature->playerCharacter = false;
  EXPECT_NE(Add(kInfluenceHit, 0.4f), nullptr);
  EXPECT_EQ(Count(kInfluenceHit), 3);
}

TEST_F(InfluencesTest, AKnockDownNeedsACycleAndAPlayerShakesOffASecondOne) {
  // Without a cycle both ways in fail: the direct request and KnockDown, which makes its own
  // request.
  EXPECT_EQ(Add(kInfluenceKnockDown, 1.0f), nullptr);
  creature->KnockDown(nullptr);
  EXPECT_EQ(Count(kInfluenceKnockDown), 0);
  GiveKnockDownCycle(0.5f);
  creature->KnockDown(nullptr);
  CreatureInfluenceData data;
  ASSERT_TRUE(creature->IsInfluenced(kInfluenceKnockDown, &data, false));
  // KnockDown is given no duration. It takes the length from the cycle, so the creature stays down
  // as long as the animation lasts.
  EXPECT_FLOAT_EQ(data.duration, creature->GetKnockDownCycleLength());
  EXPECT_EQ(creature->influences.GetAt(0)->forcedActionCode, 11);
  EXPECT_EQ(creature->fadeChannels[0].GetCurrentRow(), 153);
  creature->playerCharacter = true;
  creature->KnockDown(nullptr);
  EXPECT_EQ(Count(kInfluenceKnockDown), 1);
}

// Extending keeps the longer of the two durations and does not add them: 1.0 and 3.0 give 3.0, and
// a following 2.0 changes nothing. The returned pointer is the existing influence.
TEST_F(InfluencesTest, TheExtendFlagOnlyLengthensTheExistingInfluence) {
  CreatureInfluence* first = Add(kInfluenceSlow, 1.0f);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Add(kInfluenceSlow, 3.0f, 1.0f, 1), first);
  EXPECT_FLOAT_EQ(first->data.duration, 3.0f);
  EXPECT_EQ(Add(kInfluenceSlow, 2.0f, 1.0f, 1), first);
  EXPECT_FLOAT_EQ(first->data.duration, 3.0f);
  EXPECT_EQ(Count(kInfluenceSlow), 1);
  // Without the flag a second one is added beside it.
  EXPECT_NE(Add(kInfluenceSlow, 2.0f), first);
  EXPECT_EQ(Count(kInfluenceSlow), 2);
  // With nothing to extend the flag adds a new one.
  EXPECT_NE(Add(kInfluenceFreeze, 2.0f, 1.0f, 1), nullptr);
}

TEST_F(InfluencesTest, ASecondPartyConversionReplacesTheFirst) {
  ASSERT_NE(Add(kInfluencePartyConvert, 10.0f, 1.0f, 0, nullptr, 1), nullptr);
  ASSERT_NE(Add(kInfluencePartyConvert, 5.0f, 1.0f, 0, nullptr, 7), nullptr);
  EXPECT_EQ(Count(kInfluencePartyConvert), 1);
  CreatureInfluenceData data;
  ASSERT_TRUE(creature->IsInfluenced(kInfluencePartyConvert, &data, false));
  EXPECT_EQ(data.value, 7);
  EXPECT_FLOAT_EQ(data.duration, 5.0f);
  // An immune creature keeps its conversion.
  creature->immunity = 128;
  // Immunity has to be tested before the old conversion is removed. In the other order a refused
  // request would still cost the creature the conversion it had.
  EXPECT_EQ(Add(kInfluencePartyConvert, 5.0f, 1.0f, 0, nullptr, 3), nullptr);
  ASSERT_TRUE(creature->IsInfluenced(kInfluencePartyConvert, &data, false));
  EXPECT_EQ(data.value, 7);
}

TEST_F(InfluencesTest, TheStrongestLookupTakesTheGreatestStrength) {
  Add(kInfluenceShield, 4.0f, 0.5f);
  Add(kInfluenceShield, 6.0f, 2.0f);
  CreatureInfluenceData data;
  ASSERT_TRUE(creature->IsInfluenced(kInfluenceShield, &data, true));
  EXPECT_FLOAT_EQ(data.strength, 2.0f);
  EXPECT_FLOAT_EQ(data.duration, 6.0f);
  // Without the strongest flag the lookup returns the first influence added, here the weaker
  // shield of 0.5.
  ASSERT_TRUE(creature->IsInfluenced(kInfluenceShield, &data, false));
  EXPECT_FLOAT_EQ(data.strength, 0.5f);
  EXPECT_TRUE(creature->IsInfluenced(kInfluenceShield, nullptr, true));
  EXPECT_FALSE(creature->IsInfluenced(kInfluenceStun, &data, true));
  EXPECT_FALSE(creature->IsInfluenced(kInfluenceStun, nullptr, false));
  // Only negative strengths: found, but no strongest.
  Add(kInfluenceWeaponWeaken, 1.0f, -1.0f);
  EXPECT_TRUE(creature->IsInfluenced(kInfluenceWeaponWeaken, nullptr, false));
  // The search for the greatest strength does not accept a negative one, so the two forms of the
  // lookup can disagree about the same list. Callers that only want to know whether a kind is
  // active should not ask for the strongest.
  EXPECT_FALSE(creature->IsInfluenced(kInfluenceWeaponWeaken, &data, true));
}

TEST_F(InfluencesTest, TheMaskHasOneBitPerActiveKind) {
  EXPECT_EQ(creature->GetInfluenceMask(), 0);
  Add(kInfluenceStun, 1.0f);
  Add(kInfluenceStun, 2.0f);
  Add(kInfluenceInvisible, 1.0f);
  Add(kInfluenceItem, 1.0f);
  // The two stuns share bit 0, so the mask tells which kinds are active but not how many of each.
  EXPECT_EQ(creature->GetInfluenceMask(), (1 << 0) | (1 << 4) | (1 << 20));
}

TEST_F(InfluencesTest, RemovingUndoesAKindOnlyWhenItWasActive) {
  world.ownGameTime = 10.0;
  WorldElem* stunStars = AttachTagged(kInfluenceStun);
  // An attached element with id 0 belongs to no influence. It is the control that shows a removal
  // ends the effects of its own kind and leaves other attachments alone.
  WorldElem* untagged = AttachTagged(0);
  // A half-faded creature would visibly start to fade in if removing an inactive kind were treated
  // as a real removal.
  creature->fadeValue = 0.5f;
  // Nothing active: no fade, no effect ends.
  creature->RemoveInfluence(kInfluenceInvisible);
  creature->RemoveInfluence(kInfluenceStun);
  EXPECT_EQ(creature->fadeSpeed, 0.0f);
  EXPECT_EQ(stunStars->timeOfDeath, -1.0);
  Add(kInfluenceStun, 3.0f);
  Add(kInfluenceStun, 4.0f);
  Add(kInfluenceInvisible, 3.0f);
  EXPECT_LT(creature->fadeSpeed, 0.0f);  // fading out
  creature->RemoveInfluence(kInfluenceStun);
  EXPECT_EQ(Count(kInfluenceStun), 0);
  // The effect is not deleted at once but gets a time of death 0.4 seconds ahead: 10.0 + 0.4. A
  // value of -1 means no end is set.
  EXPECT_DOUBLE_EQ(stunStars->timeOfDeath, 10.4);
  EXPECT_EQ(untagged->timeOfDeath, -1.0);
  creature->RemoveInfluence(kInfluenceInvisible);
  // The speed is per second, so a complete fade between 0 and 1 takes 1.2 seconds.
  EXPECT_FLOAT_EQ(creature->fadeSpeed, 1.0f / 1.2f);  // fading back in
  // Stun and invisibility come and go without a notice. The weapon poison below gives one when
  // added and one when removed.
  EXPECT_EQ(creature->changes, 0);
  Add(kInfluenceWeaponPoison, 3.0f, 1.0f, 0, nullptr, 10);
  EXPECT_EQ(creature->changes, 1);
  creature->RemoveInfluence(kInfluenceWeaponPoison);
  EXPECT_EQ(creature->changes, 2);
}

TEST_F(InfluencesTest, DeathClearsTheInfluencesAndUndoesThem) {
  WorldElem* flames = AttachTagged(kInfluenceInflame);
  Add(kInfluenceInflame, 3.0f);
  Add(kInfluenceInvisible, 3.0f);
  creature->fadeValue = 0.2f;
  creature->Die();
  EXPECT_TRUE(creature->influences.IsEmpty());
  EXPECT_GT(creature->fadeSpeed, 0.0f);
  EXPECT_GE(flames->timeOfDeath, 0.0);
  // Neither kind gave a notice when it was added, so this single one comes from clearing a list
  // that was not empty.
  EXPECT_EQ(creature->changes, 1);
  // An empty list tells nobody.
  creature->ClearInfluences();
  EXPECT_EQ(creature->changes, 1);
}

// Without a game controller the slow factor is 0.5. The shield strength is limited to the range 0
// to 1, so 4.0 becomes 1.0 and -2.0 becomes 0.0. The stun row shows a kind that sets none of these
// values.
TEST_F(InfluencesTest, RunningEffectsAreRecomputedEveryUpdate) {
  const struct {
    int kind;
    float strength;
    float slow, shield;
    int frozen, invisible, weakened;
  } cases[] = {
      {kInfluenceSlow, 1.0f, 0.5f, 0.0f, 0, 0, 0},    {kInfluenceFreeze, 1.0f, 0.0f, 0.0f, 1, 0, 0},
      {kInfluenceInvisible, 1.0f, 0.0f, 0.0f, 0, 1, 0}, {kInfluenceWeaken, 1.0f, 0.0f, 0.0f, 0, 0, 1},
      {kInfluenceShield, 0.3f, 0.0f, 0.3f, 0, 0, 0},  {kInfluenceShield, 4.0f, 0.0f, 1.0f, 0, 0, 0},
      {kInfluenceShield, -2.0f, 0.0f, 0.0f, 0, 0, 0}, {kInfluenceStun, 1.0f, 0.0f, 0.0f, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(InfluenceNameFromType(c.kind).CStr());
    creature->influences.Clear();
    ASSERT_NE(Add(c.kind, 1.0f, c.strength), nullptr);
    creature->UpdateInfluences(0.5f);
    EXPECT_FLOAT_EQ(creature->slowFactor, c.slow);
    EXPECT_FLOAT_EQ(creature->shieldFactor, c.shield);
    EXPECT_EQ(creature->frozen, c.frozen);
    EXPECT_EQ(creature->invisible, c.invisible);
    EXPECT_EQ(creature->weakened, c.weakened);
    for (float f : creature->influenceFactors) EXPECT_EQ(f, 1.0f);
    // The last frame of an influence still counts; the one after it is clear.
    creature->UpdateInfluences(0.5f);
    EXPECT_EQ(Count(c.kind), 0);
    EXPECT_FLOAT_EQ(creature->slowFactor, c.slow);
    creature->UpdateInfluences(0.1f);
    EXPECT_EQ(creature->slowFactor, 0.0f);
    EXPECT_EQ(creature->shieldFactor, 0.0f);
    EXPECT_EQ(creature->frozen + creature->invisible + creature->weakened, 0);
  }
}

// The slow takes its factor from the game's constant, not from its own strength of 1.0. Shields do
// not add up: 0.4, 0.7 and 0.2 give 0.7, wherever the largest stands in the list.
TEST_F(InfluencesTest, TheSlowFactorIsTheGamesConstantAndTheShieldTheLargestStrength) {
  GameCtrl game;
  world.gameCtrl = &game;
  game.gameConstants.spellSlowDown = 0.25f;
  Add(kInfluenceSlow, 2.0f);
  Add(kInfluenceShield, 2.0f, 0.4f);
  Add(kInfluenceShield, 2.0f, 0.7f);
  Add(kInfluenceShield, 2.0f, 0.2f);
  creature->UpdateInfluences(0.1f);
  EXPECT_FLOAT_EQ(creature->slowFactor, 0.25f);
  EXPECT_FLOAT_EQ(creature->shieldFactor, 0.7f);
  // The controller is a local of this test and is destroyed before the fixture's world, so the
  // world must not keep pointing to it.
  world.gameCtrl = nullptr;
}

TEST_F(InfluencesTest, AKindIsUndoneWhenItsLastInfluenceExpires) {
  world.ownGameTime = 5.0;
  WorldElem* stars = AttachTagged(kInfluenceStun);
  Add(kInfluenceStun, 1.0f);
  Add(kInfluenceStun, 2.0f);
  Add(kInfluenceInvisible, 1.0f);
  Add(kInfluenceItem, 1.5f);
  Add(kInfluenceWeaponPoison, 1.5f);
  // One notice each for the item and the poison. The stuns and the invisibility give none.
  EXPECT_EQ(creature->changes, 2);
  // At 1.2 seconds for a full fade, 0.6 seconds bring the creature halfway, so there is something
  // to fade back from when the invisibility ends.
  creature->UpdateFade(0.6f);  // half faded out
  creature->UpdateInfluences(1.0f);  // the first stun and the invisibility end
  // The second stun has 1.0 seconds left, and the stars stay until no stun remains.
  EXPECT_EQ(stars->timeOfDeath, -1.0);
  EXPECT_GT(creature->fadeSpeed, 0.0f);
  EXPECT_EQ(creature->changes, 2);
  creature->UpdateInfluences(0.5f);  // item and poison end: one notice
  EXPECT_EQ(creature->changes, 3);
  EXPECT_EQ(stars->timeOfDeath, -1.0);
  creature->UpdateInfluences(0.5f);
  // UpdateInfluences does not move the world's clock, so the end is still counted from 5.0
  // although 2.0 seconds of influence time have passed.
  EXPECT_DOUBLE_EQ(stars->timeOfDeath, 5.4);
  EXPECT_TRUE(creature->influences.IsEmpty());
}

TEST_F(InfluencesTest, AForcePushesAwayFromItsSourceWhileNoWallIsBetween) {
  WorldElem* source = AddElement(200.0f, 300.0f);
  Add(kInfluenceForce, 2.0f, 50.0f, 0, source);
  creature->UpdateInfluences(0.1f);
  // The push for one update is strength times elapsed time, 50 * 0.1 = 5, directed from the source
  // at x = 200 towards the creature at x = 300.
  EXPECT_FLOAT_EQ(creature->push.x, 5.0f);
  EXPECT_FLOAT_EQ(creature->push.y, 0.0f);
  // Behind a wall the force does not reach.
  AddWall(Vec2{250.0f, 200.0f}, Vec2{250.0f, 400.0f});
  // The earlier push of 5 is still stored, so it is cleared to show that the update behind the
  // wall adds nothing. The force itself stays active and could work again once the way is free.
  creature->push = Vec2{};
  creature->UpdateInfluences(0.1f);
  EXPECT_EQ(creature->push.x, 0.0f);
  EXPECT_EQ(Count(kInfluenceForce), 1);
  // Without a source it ends at once.
  creature->influences.Clear();
  Add(kInfluenceForce, 2.0f, 50.0f);
  creature->UpdateInfluences(0.01f);
  EXPECT_EQ(Count(kInfluenceForce), 0);
  EXPECT_EQ(creature->push.x, 0.0f);
}

TEST_F(InfluencesTest, AHitsStatusEffectsAreAddedUnlessABlockTakesIt) {
  // Without the cycle the knock-down part of the hit would be refused and its bit missing from the
  // mask below.
  GiveKnockDownCycle();
  DamageValues_Default damage;
  damage.value = 0.0f;
  damage.stun = 1.0f;
  damage.stunTime = 2.0f;
  damage.slow = 3.0f;
  damage.freeze = 1.5f;
  damage.knockdown = 1.0f;
  creature->actionState.actionCode = 8;  // blocking, and the hit does no damage
  creature->ApplyDamage(&damage, nullptr, nullptr, -1);
  EXPECT_TRUE(creature->influences.IsEmpty());
  damage.value = 4.0f;
  // The creature is still in action 8, but this hit does damage, so its status effects get
  // through.
  creature->ApplyDamage(&damage, nullptr, nullptr, -1);
  EXPECT_EQ(creature->GetInfluenceMask(), (1 << 0) | (1 << 3) | (1 << 5) | (1 << 6));
  CreatureInfluenceData data;
  ASSERT_TRUE(creature->IsInfluenced(kInfluenceStun, &data, false));
  // The stun's length comes from stunTime, 2.0, and not from the stun value of 1.0.
  EXPECT_FLOAT_EQ(data.duration, 2.0f);
  // Slow and freeze extend; a stun stacks.
  creature->ApplyDamage(&damage, nullptr, nullptr, -1);
  EXPECT_EQ(Count(kInfluenceSlow), 1);
  EXPECT_EQ(Count(kInfluenceFreeze), 1);
  EXPECT_EQ(Count(kInfluenceStun), 2);
  // A player already knocked down gets no second knock-down.
  creature->playerCharacter = true;
  // The two hits above struck a non-player, which has no limit on knock-downs, so the count is
  // taken here instead of being assumed to be one.
  const int knockDowns = Count(kInfluenceKnockDown);
  creature->ApplyDamage(&damage, nullptr, nullptr, -1);
  EXPECT_EQ(Count(kInfluenceKnockDown), knockDowns);
}

// Despite its name, AddItemInfluence only builds the record. The influence becomes active through
// the AddInfluence call at the end, which gives the single notice.
TEST_F(InfluencesTest, AnItemInfluenceRecordHasStrengthOneAndNoSource) {
  const CreatureInfluenceData data = creature->AddItemInfluence("ring", 30.0f);
  EXPECT_FLOAT_EQ(data.strength, 1.0f);
  EXPECT_FLOAT_EQ(data.duration, 30.0f);
  EXPECT_EQ(data.value, 0);
  EXPECT_EQ(data.source.Get(), nullptr);
  EXPECT_EQ(data.runTime[0], 0);
  CreatureInfluenceRequest request;
  request.kind = kInfluenceItem;
  request.data = data;
  ASSERT_NE(creature->AddInfluence(request), nullptr);
  EXPECT_EQ(creature->changes, 1);
}

}  // namespace

namespace {

TEST_F(InfluencesTest, TheFirstStunShowsTheTypesStunEffectUntilTheLastEnds) {
  VisualEffect* stars = world.effectSystem.AddEffect("stars");
  VisualEffectElement& star = *stars->m_Particles.GetSlot(stars->m_Particles.Add());
  // A count of 2 makes one start of the effect spawn two elements, which is why the test expects
  // two new effects and two bone children.
  star.Count = 2;
  star.Life = 0.0;
  // A trial spawn finds out whether effects can appear at all. It may leave elements in the world,
  // so the base count is taken after it.
  if (!world.SpawnEffectAndCollect("stars", 0.0f, 0.0f, 0.0f, 0.0f, nullptr, 0.0f, true))
    GTEST_SKIP() << "this build spawns no visual effects";
  const int before = world.GetEffectCount();
  auto type = std::make_shared<CreatureModelData>();
  VisualEffectIntern entry;
  entry.effect = stars;
  entry.child = 1;
  entry.position[2] = 40.0f;
  type->effects.slots[CreatureEffectSlots::kStun].Add(entry);
  creature->typeData = type;
  world.ownGameTime = 2.0;

  Add(kInfluenceStun, 1.0f);
  ASSERT_EQ(world.GetEffectCount(), before + 2);
  ASSERT_EQ(creature->boneChildren.GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const BoneChildInfo& info = *creature->boneChildren.GetAt(i);
    EXPECT_EQ(info.attachmentId, kInfluenceStun);
    EXPECT_EQ(info.child->parent.Get(), creature);
  }
  Add(kInfluenceStun, 2.0f);
  EXPECT_EQ(world.GetEffectCount(), before + 2);
  // A kind without an effect slot, and a slot the type leaves empty, spawn nothing.
  Add(kInfluenceSlow, 2.0f);
  Add(kInfluenceShield, 2.0f);
  EXPECT_EQ(world.GetEffectCount(), before + 2);

  // After 1.5 seconds the first stun is over and the second has 0.5 left, so both stars go on. The
  // next update ends the second stun and sets their death to 2.0 + 0.4.
  creature->UpdateInfluences(1.5f);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(creature->boneChildren.GetAt(i)->child->timeOfDeath, -1.0);
  creature->UpdateInfluences(1.0f);
  for (int i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(creature->boneChildren.GetAt(i)->child->timeOfDeath, 2.4);
}

TEST_F(InfluencesTest, AKindsEffectStartedWhileASpawnRunsIsStillAttached) {
  VisualEffect* cloud = world.effectSystem.AddEffect("cloud");
  VisualEffectElement& puff = *cloud->m_Particles.GetSlot(cloud->m_Particles.Add());
  puff.Count = 2;
  puff.Life = 0.0;
  auto type = std::make_shared<CreatureModelData>();
  VisualEffectIntern entry;
  entry.effect = cloud;
  entry.child = 1;
  type->effects.slots[CreatureEffectSlots::kWeakened].Add(entry);
  creature->typeData = type;
  // As from inside another spawn, or after an error cut one off.
  world.spawnDepth = 1;
  // The effect's elements must be attached and tagged even though the spawn depth does not start
  // at zero. Untagged elements would not be found when the kind ends and would stay on the
  // creature.
  Add(kInfluenceWeaken, 1.0f);
  if (world.GetEffectCount() == 0) GTEST_SKIP() << "this build spawns no visual effects";
  ASSERT_EQ(creature->boneChildren.GetCount(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(creature->boneChildren.GetAt(i)->attachmentId, kInfluenceWeaken);
}

}  // namespace
