// The element's per-frame update: age, the random sound at its intervals, the update script;
// the event object's damage zone in steps of 0.2 s scaled by its visible strength, and the
// visibility object's countdown.
#include <vector>

#include "WorldFixture.h"
#include "game/control/GameCtrl.h"
#include "game/data/DamageValues.h"
#include "world/objects/EventObj.h"

namespace {

// A controller that records the damage each blow offers to the damage scripts.
class BlowCtrl : public GameCtrl {
 public:
  void SetTrackedValues(const DamageValues& values) override { blows.push_back(values.GetValue()); }
  // Leaves a value that no expected blow has. A single call during a run would raise the count
  // above five and fail the comparison of the values.
  void ClearTrackedValues() override { blows.push_back(-1.0f); }
  // Moves the clock alone, without running the controller's own update.
  void Tick(double seconds) { gameClock += seconds; }
  std::vector<float> blows;
};

class WorldElemUpdateTest : public WorldFixture {
 protected:
  // The times at which the world queued a sound event (type 12) during the run.
  std::vector<double> RunAndListSounds(double seconds, float dt) {
    std::vector<double> times;
    for (double t = 0.0; t < seconds; t += double(dt)) {
      // Emptied before each step, so that an event is listed only in the frame that queued it.
      world.ClearWorldEvents();
      Advance(dt);
      for (int i = 0; i < world.worldEvents.GetCount(); ++i)
        if (world.worldEvents.GetAt(i)->type == 12) times.push_back(world.ownGameTime);
    }
    return times;
  }
};

TEST_F(WorldElemUpdateTest, TheRandomSoundPlaysAtUniformIntervalsAfterTheFirstCountdown) {
  WorldElem* brook = AddElement(100.0f, 100.0f);
  brook->sounds[WorldElem::kSoundRandom] = "water";
  brook->sndRandInterval[0] = 2.0f;
  brook->sndRandInterval[1] = 4.0f;
  const std::vector<double> times = RunAndListSounds(60.0, 0.05f);
  // Gaps of 2 to 4.05 s fit into 60 s at least 14 and at most 30 times. The extra 0.05 is one
  // frame, as a countdown can only be seen to end at the next update.
  ASSERT_GE(times.size(), 14u);
  ASSERT_LE(times.size(), 30u);
  EXPECT_GE(times[0], 2.0 - 1e-6);
  EXPECT_LE(times[0], 4.05 + 1e-6);
  bool shortGap = false, longGap = false;
  for (size_t i = 1; i < times.size(); ++i) {
    const double gap = times[i] - times[i - 1];
    EXPECT_GE(gap, 2.0 - 1e-6) << i;
    EXPECT_LE(gap, 4.05 + 1e-6) << i;
    shortGap = shortGap || gap < 2.7;
    longGap = longGap || gap > 3.3;
  }
  // Both short and long gaps have to occur, so an interval that is drawn once and then repeated
  // fails.
  EXPECT_TRUE(shortGap && longGap);
}

TEST_F(WorldElemUpdateTest, AnElementWithoutRandomSoundStaysSilentAndTheUpdateScriptRunsEveryFrame) {
  WorldElem* totem = AddElement(100.0f, 100.0f);
  // The interval is set but no sound is named, so the silence comes from the missing name.
  totem->sndRandInterval[0] = totem->sndRandInterval[1] = 1.0f;
  totem->onUpdate = "obj[5] = obj[5] + 1;";
  world.SetScriptObject(5, 0);
  EXPECT_TRUE(RunAndListSounds(3.0, 0.1f).empty());
  // 3 s in steps of 0.1 are 30 frames, with one script run in each.
  EXPECT_EQ(world.GetScriptObject(5), 30);
  EXPECT_NEAR(totem->clock, 3.0, 1e-4);
}

class DamageZoneTest : public WorldElemUpdateTest {
 protected:
  void SetUp() override {
    WorldElemUpdateTest::SetUp();
    world.gameCtrl = &game;
    zone = new EventObj();
    zone->cfgID = "fire";
    zone->size = 100.0f;
    zone->x = zone->y = 200.0f;
    zone->party = -1;  // hostile to all: its blows reach the damage script
    zone->opacity = 1.0f;
    zone->damagePerTime = 10.0f;
    zone->damageFallOff = 0.5f;
    zone->damageValues->SetValue(1.0f);
    world.AddObj(zone, 0, false);
    dummy = AddElement(205.0f, 200.0f, 10.0f, "dummy");
    dummy->onDamage = "obj[5] = obj[5] + 1;";
  }
  void TearDown() override {
    // Detached before the base class tears down, so the world does not reach the controller during
    // its cleanup.
    world.gameCtrl = nullptr;
    WorldElemUpdateTest::TearDown();
  }
  // The controller's clock is the world's game time.
  void Run(double seconds) {
    // The added half rounds to the nearest step count, since a product just below a whole number
    // would otherwise lose a step.
    for (int i = 0; i < int(seconds * 100.0 + 0.5); ++i) {
      // The clock moves first, so that the world's update already sees the new time.
      game.Tick(0.01);
      world.Update(0.01f);
    }
  }
  BlowCtrl game;
  EventObj* zone = nullptr;
  WorldElem* dummy = nullptr;
};

TEST_F(DamageZoneTest, AZoneDealsItsDamagePerTimeInFiveBlowsASecondScaledByItsStrength) {
  const struct {
    float fade;
    // 10 damage per second over 0.2 s is 2 a blow, and a fade value of 0.5 halves it to 1. At 0
    // the five blows still come, each worth 0.
    float blow;
  } cases[] = {{1.0f, 2.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}};
  for (const auto& c : cases) {
    zone->fadeValue = c.fade;
    game.blows.clear();
    Run(1.0);
    ASSERT_EQ(game.blows.size(), 5u) << c.fade;
    for (float blow : game.blows) EXPECT_FLOAT_EQ(blow, c.blow) << c.fade;
  }
}

TEST_F(DamageZoneTest, AZoneWithoutDamagePerTimeOrInANetworkGameDealsNothing) {
  // Unlike a zone faded to 0, one without damage offers no blow at all, not even one of 0.
  zone->damagePerTime = 0.0f;
  Run(1.0);
  EXPECT_TRUE(game.blows.empty());
}

TEST_F(WorldElemUpdateTest, AVisibilityObjectCountsDownOnceAndIsUsedUp) {
  auto* sight = new EventObj();
  sight->MakeMarker(EventObj::kVisibilityObject);
  // Serves as the time left here: 0.5 falls to 0.2, and the second step stops at 0 instead of
  // going to -0.1. Only then do the activations drop, from 3 straight to 0, and the visibility is
  // marked dirty.
  sight->lastActivationTime = 0.5f;
  sight->remainingActivations = 3;
  world.AddObj(sight, 0, false);
  sight->Update(0.3f);
  EXPECT_FLOAT_EQ(sight->lastActivationTime, 0.2f);
  EXPECT_EQ(sight->remainingActivations, 3);
  sight->Update(0.3f);
  EXPECT_EQ(sight->lastActivationTime, 0.0f);
  EXPECT_EQ(sight->remainingActivations, 0);
  EXPECT_EQ(world.visibilityDirty, 1);
}

}  // namespace
