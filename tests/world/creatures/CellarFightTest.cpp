// The demo cellar's creatures at work: the game enters its game state in the cellar, the hero
// steps through the door into the east room, and the rat, the cultist and the boss notice
// it and act by their strategies. Every quarter second the creatures' AI state is written to
// a trace, which must match the stored one; the same seed plays the same fight every run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DemoGame.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "world/creatures/CreatureObj.h"

namespace {

class CellarFightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  }
  void TearDown() override { g_LogTimeSuffix = true; }
};

// One line per creature: its name, position, facing, current AI action, movement, action,
// strategy id tag, enemy and health.
std::string TraceLine(double time, CreatureObj& c) {
  KI_ActionData current;
  c.GetCurrentAIAction(current);
  char line[400];
  std::snprintf(line, sizeof line, "%6.2f %-8s pos %7.1f %7.1f angle %6.2f ai %2d %-14s mov %2d act %2d %-14s id %d enemy %s hp %.1f follows %s %.0f %.0f\n",
                time, c.cfgID.CStr(), c.x, c.y, c.GetAngle(), current.code,
                current.name.IsEmpty() ? "-" : current.name.CStr(), c.actionState.movementCode,
                c.actionState.actionCode, c.actionState.actionName.IsEmpty() ? "-" : c.actionState.actionName.CStr(),
                c.strategyId, c.lastEnemy.Get() ? c.lastEnemy->cfgID.CStr() : "-", c.health, c.moveTarget.Get() ? c.moveTarget->cfgID.CStr() : "-", c.moveTarget.Get() ? c.moveTarget->GetPos().x : 0.f, c.moveTarget.Get() ? c.moveTarget->GetPos().y : 0.f);
  return line;
}

// Runs the cellar for the given seconds with the hero placed at (x, y) after the first
// second; answers the trace.
std::string RunCellar(float heroX, float heroY, float seconds) {
  DemoGame game("levels\\cellar\\cellar.cfg", 2026);
  WorldCtrl& world = game.World();
  CreatureObj* hero = game.Hero();
  std::string trace;
  const float dt = 0.05f;
  const int steps = int(seconds / dt + 0.5f);
  for (int step = 0; step <= steps; ++step) {
    const double time = step * dt;
    if (hero && step == int(1.0f / dt)) {
      hero->SetPos(heroX, heroY);
      trace += "hero steps into the east room\n";
    }
    if (step % 5 == 0)
      for (int i = 0; i < world.GetElementCount(); ++i)
        if (auto* c = dynamic_cast<CreatureObj*>(world.GetElementByOrder(i))) trace += TraceLine(time, *c);
    game.Step(dt);
  }
  return trace;
}

// The creatures notice the hero who steps into their room: the rat runs at it and bites, the
// cultist closes to casting range, casts its volley and backs away, the boss casts from afar.
TEST_F(CellarFightTest, TheCreaturesNoticeTheHeroAndActByTheirStrategies) {
  const std::string trace = RunCellar(620.0f, 480.0f, 10.0f);
  const std::string expectedFile = std::string(BRASK_TEST_DATA) + "/cellar_fight_trace.txt";
  // BRASK_UPDATE_EXPECTED=1 stores the trace as the new expectation.
  if (std::getenv("BRASK_UPDATE_EXPECTED")) WriteWholeFile(expectedFile, trace);
  EXPECT_EQ(trace, ReadWholeFile(expectedFile));

  auto seen = [&](const char* creature, const char* what) {
    for (size_t at = 0; at < trace.size();) {
      const size_t end = trace.find('\n', at);
      const std::string line = trace.substr(at, end - at);
      if (line.find(std::string(" ") + creature + " ") != std::string::npos && line.find(what) != std::string::npos)
        return true;
      at = end + 1;
    }
    return false;
  };
  EXPECT_TRUE(seen("Rat", "ai 16 RatBite"));        // approaches
  EXPECT_TRUE(seen("Rat", "act  6 RatBite"));       // bites
  EXPECT_TRUE(seen("Cultist", "act  6 CultistVolley"));
  EXPECT_TRUE(seen("Cultist", "ai 30"));            // backs away from the hero
  EXPECT_TRUE(seen("Boss", "act  6 CultistVolley"));
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("Strategies loaded"), std::string::npos);
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

// The cultist who is hurt mends the hurt friends in its room: the boss, wounded before the
// fight, gets a heal over time from the mend.
TEST_F(CellarFightTest, TheHurtCultistMendsItsHurtFriends) {
  DemoGame game("levels\\cellar\\cellar.cfg", 2026);
  CreatureObj* hero = game.Hero();
  CreatureObj* cultist = game.FindCreature("Cultist");
  CreatureObj* boss = game.FindCreature("Boss");
  ASSERT_TRUE(hero && cultist && boss);
  boss->health = boss->GetMaxHealth(1) * 0.5f;
  const float dt = 0.05f;
  bool mended = false;
  float bossRefill = 0.0f;
  for (int step = 0; step < int(20.0f / dt) && !mended; ++step) {
    if (step == int(1.0f / dt)) hero->SetPos(620.0f, 480.0f);
    // The hero's blows, one a second, bring the cultist low.
    if (step > int(1.0f / dt) && step % int(1.0f / dt) == 0 && cultist->health > cultist->GetMaxHealth(1) * 0.3f)
      cultist->DamageDirect(hero, cultist->GetMaxHealth(1) * 0.15f, false, true, false, -1);
    game.Step(dt);
    if (cultist->actionState.actionName.EqualsNoCase("CultistMend") && boss->healthRefillLeft > 0.0f) {
      mended = true;
      bossRefill = boss->healthRefillLeft;
    }
  }
  EXPECT_TRUE(mended);
  EXPECT_GT(bossRefill, 0.0f);
  EXPECT_EQ(ReadWholeFile("logfile.txt").find("Error"), std::string::npos);
}

TEST_F(CellarFightTest, TheSameSeedPlaysTheSameFight) {
  EXPECT_EQ(RunCellar(620.0f, 480.0f, 4.0f), RunCellar(620.0f, 480.0f, 4.0f));
}

}  // namespace
