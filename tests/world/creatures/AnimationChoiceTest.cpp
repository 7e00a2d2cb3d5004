// The creature's choice of animation rows and speeds, the root motion measured from a cycle's
// "BaseDummy", the blend of the two fade channels, and the per-frame services (height curves,
// footsteps, attack warnings).

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "../WorldFixture.h"
#include "core/Error.h"
#include "engine/scene/RVM_3dScene.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "game/data/ActionEntry.h"
#include "game/data/KI_Strategy.h"
#include "world/objects/ObjectModel.h"

namespace {

constexpr float kPi = 3.14159265f;

RVM_RotKey RotKey(float time, float angle) {
  RVM_RotKey key;
  key.time = time;
  key.kind = 0;
  key.data.axis = {0, 0, 1};
  key.data.angle = angle;
  return key;
}

// A cycle of one second (frames 0 to 10 at 10 per second) of the named helpers, each holding
// still at its own offset, except "BaseDummy" which moves by `move` and turns by `turn`.
std::shared_ptr<RVM_AniCycle> Cycle(const std::vector<std::string>& names, Vec3 move = {}, float turn = 0.0f,
                                    bool loop = true, float offset = 0.0f) {
  auto cycle = std::make_shared<RVM_AniCycle>();
  cycle->AllocEntries(int(names.size()), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    RVM_3dObject& object = cycle->helperEntries[i];
    object.SetObjectName(names[i].c_str());
    const bool root = String(names[i].c_str()).EqualsNoCase("BaseDummy");
    object.AddPosKey(PosKey(0, {offset, 0, 0}));
    object.AddPosKey(PosKey(10, root ? move : Vec3{offset, 0, 0}));
    object.AddRotKey(RotKey(0, 0), 0);
    object.AddRotKey(RotKey(10, root ? turn : 0.0f), 0);
    object.CheckKeyCounts();
  }
  cycle->start = 0;
  cycle->end = 10;
  cycle->speed = 10;
  cycle->SetDoLoop(loop ? 1 : 0);
  cycle->Animate(0);
  return cycle;
}

// A creature whose weapon class and dialogue state the test sets.
class TestCreature : public CreatureObj {
 public:
  int GetWeaponClass() override { return weaponClass; }
  bool IsInDialog() override { return inDialog; }
  int weaponClass = 0;
  bool inDialog = false;
};

class AnimationChoiceTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    type = std::make_shared<CreatureModelData>();
    type->cycleSet = std::make_unique<AniCycleSet>();
    creature = std::make_unique<TestCreature>();
    creature->world = &world;
    creature->typeData = type;
    creature->maxHealth = 100.0f;
    creature->health = 100.0f;
    creature->combatMode = 1;
    creature->spdMoveBack = 50.0f;
    creature->spdMoveSide = 25.0f;
    creature->moveSpeed = 100.0f;
    // Outside the walking modes the combat speeds set the ratios.
    creature->spdMoveCombat = 100.0f;
    creature->spdMoveBackCombat = 50.0f;
    creature->spdMoveSideCombat = 25.0f;
    Give({0, 1, 2, 3, 128, 129, 130, 131, 148});
    Set().boredCount = 4;
  }
  AniCycleSet& Set() { return *type->cycleSet; }
  // Rows with keys of their own.
  void Give(std::initializer_list<int> rows) {
    for (int row : rows) {
      Set().cycles[row].keys = Cycle({"Bip01 Pelvis"});
      Set().cycles[row].fileName = "row.x";
      Set().cycles[row].prepared = true;
      Set().intTime[row] = 0.0f;
    }
  }
  AC_FadeProperties& Ch(int c) { return creature->fadeChannels[c]; }
  int Row(int c = 0) { return Ch(c).GetCurrentRow(); }

  std::shared_ptr<CreatureModelData> type;
  std::unique_ptr<TestCreature> creature;
};

TEST_F(AnimationChoiceTest, DeathSpeedFollowsTheElementsRandomTag) {
  struct Case {
    int32_t rnd;
    bool player;
    float speed;
  };
  for (const Case& c : {Case{0, false, 0.729f}, Case{2147483647, false, 1.331f}, Case{0, true, 1.0f}}) {
    creature->MyRnd = c.rnd;
    creature->playerCharacter = c.player;
    EXPECT_TRUE(creature->SetAniCycle(129, 0, false, true));
    EXPECT_EQ(Row(), 129);
    EXPECT_NEAR(Ch(0).GetSpeedFactor(), c.speed, 1e-3f) << c.rnd << " " << c.player;
  }
}

TEST_F(AnimationChoiceTest, BoredCyclesFollowHealthDialogueAndWeapon) {
  creature->boredCycles[CreatureValues::kBored] = 2;
  creature->boredCycles[CreatureValues::kBoredExhausted] = 3;
  creature->boredCycles[CreatureValues::kBoredVeryExhausted] = 4;
  creature->boredCycles[CreatureValues::kBoredStaff] = 1;
  creature->boredCycles[CreatureValues::kBoredDialog] = 1;
  struct Case {
    float health;
    int weapon;
    bool dialog;
    int row;
  };
  const Case cases[] = {{60, 0, false, 1}, {50, 0, false, 2}, {25.1f, 0, false, 2}, {25, 0, false, 3},
                        {60, 1, false, 0}, {60, 0, true, 0}};
  for (const Case& c : cases) {
    creature->health = c.health;
    creature->weaponClass = c.weapon;
    creature->inDialog = c.dialog;
    EXPECT_TRUE(creature->SetAniCycle(0, 0, false, true));
    EXPECT_EQ(Row(), c.row) << c.health << " " << c.weapon << " " << c.dialog;
    EXPECT_EQ(creature->lastBoredCycle, c.row);
  }
  // A dead creature keeps the requested row; a setting without a row warns and plays row 0.
  creature->dead = 1;
  creature->SetAniCycle(2, 0, false, true);
  EXPECT_EQ(Row(), 2);
  creature->dead = 0;
  creature->health = 100;
  creature->inDialog = false;
  creature->weaponClass = 0;
  creature->boredCycles[CreatureValues::kBored] = 50;
  creature->SetAniCycle(0, 0, false, true);
  EXPECT_EQ(Row(), 0);
  EXPECT_TRUE(LogHas("Invalid bored cycle requested: 49"));
  // A negative setting draws among the set's bored cycles.
  creature->boredCycles[CreatureValues::kBored] = -1;
  std::map<int, int> drawn;
  for (int i = 0; i < 100; ++i) {
    creature->SetAniCycle(0, 0, false, true);
    ++drawn[Row()];
  }
  EXPECT_EQ(drawn.size(), 4u);
}

TEST_F(AnimationChoiceTest, AnUnchangedWalkRequestDoesNothingUntilTheModeChanges) {
  ASSERT_TRUE(creature->SetAniCycle(128, 0, false, false));
  EXPECT_EQ(Row(), 128);
  Ch(0).Update(0.3f, false);
  const float time = Ch(0).GetTime();
  EXPECT_TRUE(creature->SetAniCycle(128, 0, false, false));
  EXPECT_FLOAT_EQ(Ch(0).GetTime(), time);
  // Another mode switches the same request to the run row, once.
  creature->SetCombatMode(-1);
  EXPECT_TRUE(creature->SetAniCycle(128, 0, false, false));
  EXPECT_EQ(Row(), 148);
  EXPECT_FALSE(creature->combatModeChanged);
  // Slow walk without its own row walks at the walk scale alone.
  creature->walkCycleScale = 0.5f;
  creature->slowFactor = 0.5f;
  creature->SetCombatMode(-2);
  creature->SetAniCycle(164, 0, false, false);
  EXPECT_EQ(Row(), 128);
  EXPECT_FLOAT_EQ(Ch(0).GetSpeedFactor(), 0.5f);
  // Armed in combat: the weapon walk row when it has keys.
  creature->SetCombatMode(1);
  creature->weaponClass = 1;
  Give({155});
  creature->SetAniCycle(128, 0, false, false);
  EXPECT_EQ(Row(), 155);
  EXPECT_FLOAT_EQ(Ch(0).GetSpeedFactor(), 0.25f);  // G x W
}

TEST_F(AnimationChoiceTest, BackwardsDiagonalsFallBackToTheBackCycle) {
  // No 160 and no 157: the back cycle 131.
  EXPECT_TRUE(creature->SetAniCycle(160, 0, false, false));
  EXPECT_EQ(Row(), 131);
  EXPECT_FALSE(Ch(0).GetReverse());
  // Without 131 either: the walk cycle backwards at the back ratio.
  Set().cycles[131] = AniCycle();
  creature->SetAniCycle(160, 0, false, true);
  EXPECT_EQ(Row(), 128);
  EXPECT_TRUE(Ch(0).GetReverse());
  EXPECT_FLOAT_EQ(Ch(0).GetSpeedFactor(), 0.5f);
  // With 157: it plays backwards.
  Give({157});
  creature->SetAniCycle(160, 0, false, true);
  EXPECT_EQ(Row(), 157);
  EXPECT_TRUE(Ch(0).GetReverse());
  // Left without 132: the walk cycle at the side ratio.
  creature->SetAniCycle(132, 0, false, true);
  EXPECT_EQ(Row(), 128);
  EXPECT_FLOAT_EQ(Ch(0).GetSpeedFactor(), 0.25f);
}

TEST_F(AnimationChoiceTest, AttackVariantsAreDrawnAndMissingKeysStopTheChannel) {
  Give({192, 256});
  Set().attackVariantCounts[0] = 2;
  std::map<int, int> drawn;
  for (int i = 0; i < 200; ++i) {
    EXPECT_TRUE(creature->SetAniCycle(192, 0, false, true));
    ++drawn[Row()];
  }
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_GT(drawn[192], 70);
  EXPECT_GT(drawn[256], 70);
  // Variant 1 without keys: false, the channel stops and the warning names the variant.
  Set().cycles[256] = AniCycle();
  bool stopped = false;
  for (int i = 0; i < 50 && !stopped; ++i) stopped = !creature->SetAniCycle(192, 0, false, true);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(Row(), -1);
  EXPECT_TRUE(LogHas("Invalid attack cycle set: 64"));
  // No variants at all.
  EXPECT_FALSE(creature->SetAniCycle(193, 0, false, true));
  EXPECT_TRUE(LogHas("Invalid attack cycle set: 1"));
}

TEST_F(AnimationChoiceTest, FallbacksWarningsAndErrors) {
  // Jumps and dodges without keys warn and play nothing.
  creature->SetAniCycle(128, 0, false, true);
  EXPECT_FALSE(creature->SetAniCycle(144, 0, false, true));
  EXPECT_TRUE(LogHas("Invalid jump cycle set: 144"));
  EXPECT_FALSE(creature->SetAniCycle(150, 0, false, false));
  EXPECT_TRUE(LogHas("Invalid dodge cycle set: 150"));
  // Stun and knock-down without keys fall back to a bored cycle, reported false.
  EXPECT_FALSE(creature->SetAniCycle(142, 0, false, true));
  EXPECT_EQ(Row(), 0);
  EXPECT_FALSE(creature->SetAniCycle(153, 1, false, true));
  EXPECT_EQ(Row(1), 0);
  // A hit takes the hard-hit flag and the fixed pass duration.
  creature->hardHitPending = 1;
  creature->hardHitTime = 0.25f;
  EXPECT_TRUE(creature->SetAniCycle(154, 0, false, false));
  EXPECT_EQ(Row(), 130);
  EXPECT_FLOAT_EQ(Ch(0).GetPassDuration(), 0.25f);
  EXPECT_EQ(creature->hardHitPending, 0);
  // Drawing the weapon back (sheathe) without its row: bored 0 backwards from its end.
  creature->SetAniCycle(141, 0, true, true);
  EXPECT_EQ(Row(), 0);
  EXPECT_TRUE(Ch(0).GetReverse());
  EXPECT_FLOAT_EQ(Ch(0).GetTime(), Ch(0).GetCycleLength());
  // -1 stops; unknown types and channels are errors.
  EXPECT_TRUE(creature->SetAniCycle(-1, 0, false, false));
  EXPECT_EQ(Row(), -1);
  EXPECT_THROW(creature->SetAniCycle(300, 0, false, false), ErrorMsg);
  EXPECT_TRUE(LogHas("Unknown anicycle: 300"));
  EXPECT_THROW(creature->SetAniCycle(128, 2, false, false), ErrorMsg);
  EXPECT_TRUE(LogHas("Invalid CycleType"));
}

TEST_F(AnimationChoiceTest, CyclesForTypesAndRestoredChannels) {
  EXPECT_EQ(CreatureObj::GetCycleForType(148, creature.get()), nullptr);
  EXPECT_EQ(CreatureObj::GetCycleForType(160, creature.get()), nullptr);
  EXPECT_EQ(CreatureObj::GetCycleForType(131, creature.get()), &Set().cycles[131]);
  EXPECT_EQ(CreatureObj::GetCycleForType(132, creature.get()), &Set().cycles[128]);
  EXPECT_EQ(CreatureObj::GetCycleForType(165, creature.get()), &Set().cycles[128]);
  Give({134});
  EXPECT_EQ(CreatureObj::GetCycleForType(165, creature.get()), &Set().cycles[134]);
  EXPECT_EQ(CreatureObj::GetCycleForType(449, creature.get()), &Set().cycles[449]);
  EXPECT_FALSE(CreatureObj::IsCycleUsable(451, &Set()));
  EXPECT_FALSE(CreatureObj::IsCycleUsable(-1, &Set()));
  EXPECT_TRUE(CreatureObj::IsCycleUsable(3, &Set()));
  EXPECT_FALSE(CreatureObj::IsCycleUsable(4, &Set()));

  // Channels as a savegame leaves them: a row and its time, no cycle yet.
  creature->AttachChannelsToCycleSet();
  Ch(0).SetCycle(nullptr, 129, true, true);
  Ch(0).SetTime(0.3f);
  Ch(1).SetCycle(nullptr, 5000, true, true);
  creature->RestoreChannelCycles();
  EXPECT_EQ(Ch(0).GetNextCycle(), &Set().cycles[129]);
  EXPECT_FLOAT_EQ(Ch(0).GetTime(), 0.3f);
  EXPECT_EQ(Row(1), -1);  // a row beyond the set is refused
  EXPECT_TRUE(LogHas("Invalid saved anicycle 5000 on channel 1"));
}

TEST_F(AnimationChoiceTest, RootMotionIsMeasuredOnceFromTheBaseDummy) {
  // The dummy's name is matched without regard to case.
  auto shared = Cycle({"Bip01 Pelvis", "basedummy"}, {100, 50, 0}, kPi / 2, false);
  Set().cycles[140].keys = shared;
  Set().cycles[140].fileName = "back.x";
  Set().cycles[140].prepared = true;
  AniCycle gameCopy = Set().cycles[140];  // the game's set shares the keys
  type->cycleSetScale = 2.0f;
  creature->ComputeCycleMotion(140);
  EXPECT_EQ(Set().rootObject[140], 1);
  EXPECT_NEAR(Set().rootOffset[140][0], 199.8f, 0.05f);  // 2 x 100 x 0.999
  EXPECT_NEAR(Set().rootOffset[140][1], 99.9f, 0.05f);
  EXPECT_NEAR(Set().rootRotation[140], kPi / 2 * 0.999f, 1e-3f);
  // The model scaled its own copy; a second measurement changes nothing.
  EXPECT_NE(Set().cycles[140].keys, gameCopy.keys);
  gameCopy.keys->Animate(0.999);
  EXPECT_NEAR(gameCopy.keys->helperEntries[1].currentPosition.x, 99.9f, 0.05f);
  creature->ComputeCycleMotion(140);
  EXPECT_NEAR(Set().rootOffset[140][0], 199.8f, 0.05f);
  // Three quarters of a turn are a quarter turn the other way.
  Set().cycles[141].keys = Cycle({"BaseDummy"}, {}, 1.5f * kPi, false);
  creature->ComputeCycleMotion(141);
  EXPECT_NEAR(Set().rootRotation[141], -kPi / 2, 0.01f);
  // Without a dummy: no root object and no motion.
  creature->ComputeCycleMotion(128);
  EXPECT_EQ(Set().rootObject[128], -1);
  EXPECT_FLOAT_EQ(Set().rootOffset[128][0], 0.0f);

  // Played with root motion, the channel's step becomes the creature's displacement, turned
  // by the creature's angle and mirrored in y.
  Set().movement[140] = 2;
  Set().rotation[140] = 2;
  creature->weaponClass = 1;
  creature->SetAniCycle(140, 0, false, true);
  ASSERT_EQ(Row(), 140);
  Ch(0).Update(0.0f, true);
  Ch(0).Update(0.1f, true);
  creature->angle = kPi / 2;
  creature->UpdateRootMotionVelocity();
  const Vec2 d = Ch(0).GetRootDelta();
  EXPECT_GT(d.x, 1.0f);
  EXPECT_NEAR(creature->animDelta[0], d.y, 1e-3f);
  EXPECT_NEAR(creature->animDelta[1], d.x, 1e-3f);
  creature->frozen = 1;
  creature->UpdateRootMotionVelocity();
  EXPECT_FLOAT_EQ(creature->animDelta[0], 0.0f);
}

TEST_F(AnimationChoiceTest, BoneWeightsAndTheBlendOfTheTwoChannels) {
  // The built-in weights by name, and none at all.
  type->boneWeights.names = {"bip01 r hand", "Bip01 Spine2", "Bip01 L Finger0", "Bip01 L Thigh"};
  type->boneWeights.weights.assign(4, 0.5f);
  creature->SetDefaultBoneWeights(true);
  EXPECT_EQ(type->boneWeights.weights, (std::vector<float>{1.0f, 0.6f, 1.0f, 0.0f}));
  EXPECT_FLOAT_EQ(type->boneWeights.WeightOf("staff_dummy"), 1.0f);
  creature->SetDefaultBoneWeights(false);
  EXPECT_EQ(type->boneWeights.weights, (std::vector<float>(4, 0.0f)));
  creature->SetDefaultBoneWeights(true);

  // A scene of two objects: the hand is all overlay, the thigh all body.
  auto model = std::make_shared<ObjectModel>();
  model->scene = std::make_unique<RVM_3dScene>();
  for (const char* name : {"Bip01 R Hand", "Bip01 L Thigh"})
    model->scene->helpers.GetSlot(model->scene->helpers.Add())->SetObjectName(name);
  creature->model = model;
  const std::vector<std::string> names = {"Bip01 R Hand", "Bip01 L Thigh"};
  Set().cycles[130].keys = Cycle(names, {}, 0, true, 0.0f);
  Set().cycles[143].keys = Cycle(names, {}, 0, true, 10.0f);
  Set().cycles[143].fileName = "block.x";
  for (int row : {130, 143}) Set().intTime[row] = 0.0f;
  creature->SetAniCycle(130, 0, false, true);
  creature->SetAniCycle(143, 1, false, true);
  creature->UpdateFadeChannels(0.1f, true);
  ASSERT_FLOAT_EQ(Ch(0).GetWeight(), 1.0f);
  ASSERT_FLOAT_EQ(Ch(1).GetWeight(), 1.0f);
  creature->UpdateChannelBlend();
  EXPECT_FALSE(creature->channelsChanged);
  creature->ApplyPoseToScene();
  EXPECT_NEAR(model->scene->helpers.GetAt(0)->currentPosition.x, 10.0f, 1e-4f);  // channel 1
  EXPECT_NEAR(model->scene->helpers.GetAt(1)->currentPosition.x, 0.0f, 1e-4f);   // channel 0
  // A full overlay bias hands every object to channel 1.
  creature->overlayBias = 1.0f;
  creature->channelsChanged = true;
  creature->UpdateChannelBlend();
  creature->ApplyPoseToScene();
  EXPECT_NEAR(model->scene->helpers.GetAt(1)->currentPosition.x, 10.0f, 1e-4f);

  // The named bones of the scene.
  EXPECT_EQ(creature->GetBone(7), model->scene->helpers.GetAt(0));
  EXPECT_EQ(creature->GetBone(6), nullptr);
  EXPECT_EQ(creature->GetBone(16), model->scene->helpers.GetAt(1));
  EXPECT_EQ(creature->GetBone(23), nullptr);
}

TEST_F(AnimationChoiceTest, HitFactorsAndCycleLengths) {
  EXPECT_FLOAT_EQ(creature->GetBlendedHitFactor(0.0f), 1.0f);  // no weights
  Set().damFactorAngle[130].Resize(1);
  Set().damFactorAngle[130].GetKey(0).value = 0.5f;
  creature->SetAniCycle(130, 0, false, true);
  creature->SetAniCycle(129, 1, false, true);
  creature->UpdateFadeChannels(0.1f, false);
  // Equal weights: the mean of 0.5 and 1.
  EXPECT_NEAR(creature->GetBlendedHitFactor(0.0f), 0.75f, 1e-4f);
  EXPECT_FLOAT_EQ(creature->GetHitCycleLength(), 1.0f);
  EXPECT_FLOAT_EQ(creature->GetKnockDownCycleLength(), 1.5f);
  EXPECT_FLOAT_EQ(creature->GetRowLength(128), 1.0f);
  // The overlay's pass duration; without a next cycle the channel warns.
  creature->SetOverlayDuration(0.5f);
  EXPECT_FLOAT_EQ(Ch(1).GetSpeedFactor(), 2.0f);
  creature->SetAniCycle(-1, 1, false, false);
  creature->SetOverlayDuration(0.5f);
  EXPECT_TRUE(LogHas("pNextCycle=NULL in SetLength"));
  // A cycle that does not loop is finished at its end.
  Set().cycles[130].keys->SetDoLoop(0);
  EXPECT_FALSE(creature->IsChannel0CycleFinished());
  for (int i = 0; i < 12; ++i) creature->UpdateFadeChannels(0.1f, false);
  EXPECT_TRUE(creature->IsChannel0CycleFinished());
  // Turning: |rotation speed| x cycle length / total turn angle.
  Give({134});
  Set().turnTotalAngle = kPi;
  creature->spdRot = -kPi / 2;
  creature->SetAniCycle(134, 0, false, true);
  EXPECT_FLOAT_EQ(Ch(0).GetSpeedFactor(), 0.5f);
  creature->spdRot = 0.0f;
  creature->SetAniCycle(134, 0, false, false);  // unchanged: only the speed follows
  EXPECT_FLOAT_EQ(Ch(0).GetSpeedFactor(), 0.01f);
}

TEST_F(AnimationChoiceTest, FadeChannelsShareFadeTimesAndHeightCurvesKeepTheBand) {
  // A stopped channel takes its partner's fade time; two stopped channels keep theirs.
  creature->AttachChannelsToCycleSet();
  Set().intTime[128] = 0.3f;
  creature->SetAniCycle(128, 0, false, true);
  ASSERT_FLOAT_EQ(Ch(0).GetFadeTime(), 0.3f);
  creature->UpdateFadeChannels(0.01f, false);
  EXPECT_FLOAT_EQ(Ch(1).GetFadeTime(), 0.3f);
  EXPECT_TRUE(creature->channelsChanged);
  creature->SetAniCycle(-1, 0, false, false);
  Ch(0).SetFadeTime(0.4f);
  Ch(1).SetFadeTime(0.2f);
  creature->UpdateFadeChannels(0.01f, false);
  EXPECT_FLOAT_EQ(Ch(0).GetFadeTime(), 0.2f);  // channel 0 first takes channel 1's
  EXPECT_FLOAT_EQ(Ch(1).GetFadeTime(), 0.2f);

  // A falling height curve: -10 per second of cycle time.
  BezierSpline<float> fall;
  fall.interpolation = 0;
  fall.Resize(2);
  fall.GetKey(0).time = 0;
  fall.GetKey(0).value = 0;
  fall.GetKey(1).time = 1;
  fall.GetKey(1).value = -10;
  Set().heightCurves[129].Add(fall);
  Set().heightMin = 5.0f;
  Set().heightMax = 50.0f;
  Set().intTime[129] = 0.0f;
  creature->playerCharacter = true;  // plays the death row at speed 1
  creature->SetAniCycle(129, 0, false, true);
  creature->UpdateFadeChannels(0.01f, false);  // the channel fades in fully
  creature->SetZ(5.0f);
  creature->UpdateFadeChannels(0.1f, false);
  EXPECT_FLOAT_EQ(creature->GetZ(), 5.0f);  // at the minimum: stays
  creature->SetZ(5.5f);
  creature->UpdateFadeChannels(0.1f, false);
  EXPECT_FLOAT_EQ(creature->GetZ(), 5.0f);  // moved down to the minimum at most
  creature->SetZ(20.0f);
  creature->UpdateFadeChannels(0.1f, false);
  EXPECT_NEAR(creature->GetZ(), 19.0f, 1e-4f);
}

class FootstepTest : public AnimationChoiceTest {
 protected:
  // A 4 x 4 floor of 64-unit tiles, floor entry 0 of step kind `kind`.
  void MakeFloor(int16_t kind) {
    world.W = 4;
    world.H = 4;
    world.tileH = 64.0f;
    world.parcels.assign(16, VSD_Parcel{});
    for (VSD_Parcel& p : world.parcels) p.texture = 0;
    world.floorCfg.assign(1, VSD_FloorCfg{});
    world.floorCfg[0].material = kind;
    for (int n = 0; n < CreatureEffectSlots::kFootStepCount; ++n)
      type->effects.footStepSounds[n] = ("step" + std::to_string(n + 1)).c_str();
  }
  std::string PlayedAt(float x, float y) {
    creature->x = x;
    creature->y = y;
    const int before = world.worldEvents.GetCount();
    creature->PlayFootstepSound();
    if (world.worldEvents.GetCount() == before) return "";
    const WorldEvent& event = *world.worldEvents.GetAt(world.worldEvents.GetCount() - 1);
    return reinterpret_cast<const char*>(event.data);
  }
};

TEST_F(FootstepTest, TheFloorUnderTheCreatureChoosesTheSound) {
  MakeFloor(3);
  EXPECT_EQ(PlayedAt(100, 100), "step3");
  EXPECT_EQ(PlayedAt(3 * 64 + 10, 100), "step1");  // the last column
  EXPECT_EQ(PlayedAt(100, -5), "step3");  // truncated towards 0: still row 0
  EXPECT_EQ(PlayedAt(100, -70), "step1");
  MakeFloor(0);
  EXPECT_EQ(PlayedAt(100, 100), "step1");
  MakeFloor(9);
  EXPECT_EQ(PlayedAt(100, 100), "");
}

class AttackWarningTest : public WorldFixture {};

TEST_F(AttackWarningTest, CreaturesInFrontAreWarned) {
  CreatureObj* attacker = AddCreature(200, 200, 1);
  CreatureObj* front = AddCreature(240, 200, 2);
  CreatureObj* behind = AddCreature(160, 200, 2);
  CreatureObj* aside = AddCreature(240, 230, 2);
  CreatureObj* deaf = AddCreature(245, 201, 2);
  KI_Strategy empty;
  deaf->currentStrategy = &empty;
  // An OnAttacked block without entries that switches to another block is used all the same.
  CreatureObj* switching = AddCreature(250, 199, 2);
  KI_Strategy switches;
  switches.blocks[kEventOnAttacked].switchValues[kEventDefault] = 1.0f;
  switching->currentStrategy = &switches;
  for (CreatureObj* c : {front, behind, aside, deaf, switching}) c->reassessNow = 0, c->reassessTimer = 3.0f;
  ActionEntry action;
  DynActionAttack* record = action.attacks.GetSlot(action.attacks.Add());
  record->attack.Reset(new ActionAttack);
  record->attack->damFromTo[1] = 30.0f;
  record->attack->angle = 0.0f;  // the warning still covers 3 degrees
  CreatureObj::WarnOfAttack(action, attacker);
  EXPECT_EQ(front->pendingEvent.attacked, 1);
  EXPECT_EQ(front->pendingEvent.attacker.Get(), attacker);
  EXPECT_EQ(front->reassessNow, 1);
  EXPECT_FLOAT_EQ(front->reassessTimer, 0.0f);
  EXPECT_EQ(behind->pendingEvent.attacked, 0);
  EXPECT_EQ(aside->pendingEvent.attacked, 0);
  EXPECT_EQ(deaf->pendingEvent.attacked, 0);  // its strategy has no OnAttacked block
  EXPECT_EQ(switching->pendingEvent.attacked, 1);
  EXPECT_EQ(switching->pendingEvent.attacker.Get(), attacker);
  EXPECT_EQ(switching->reassessNow, 1);
  EXPECT_EQ(attacker->pendingEvent.attacked, 0);

  // A shot reaches 1.5 x the visible range + 100 at most: 1.5 x 640 + 100 + 16 + 10 = 1086.
  ActionEntry shot;
  shot.shots.GetSlot(shot.shots.Add())->MaxDist = 5000.0f;
  CreatureObj* far = AddCreature(200 + 1080, 200, 2);
  CreatureObj* beyond = AddCreature(200 + 1120, 200, 2);
  attacker->SetAngle(0.0f);
  CreatureObj::WarnOfAttack(shot, attacker);
  EXPECT_EQ(far->pendingEvent.attacked, 1);
  EXPECT_EQ(beyond->pendingEvent.attacked, 0);
}

}  // namespace
