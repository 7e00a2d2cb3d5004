// The demo cellar's creatures at work: the game enters its game state in the cellar, the hero
// steps through the door into the east room, and the rat, the cultist and the boss notice
// it. Every quarter second the creatures' AI state is written to a trace; the same seed plays
// the same trace every run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TestSupport.h"
#include "core/Log.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/KorvexGameStateManager.h"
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
  std::snprintf(line, sizeof line, "%6.2f %-8s pos %7.1f %7.1f angle %6.2f ai %2d %-14s mov %2d act %2d %-14s id %d enemy %s hp %.1f\n",
                time, c.cfgID.CStr(), c.x, c.y, c.GetAngle(), current.code,
                current.name.IsEmpty() ? "-" : current.name.CStr(), c.actionState.movementCode,
                c.actionState.actionCode, c.actionState.actionName.IsEmpty() ? "-" : c.actionState.actionName.CStr(),
                c.strategyId, c.lastEnemy.Get() ? c.lastEnemy->cfgID.CStr() : "-", c.health);
  return line;
}

// Runs the cellar for the given seconds with the hero placed at (x, y) after the first
// second; answers the trace.
std::string RunCellar(float heroX, float heroY, float seconds) {
  auto* ctrl = static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
  auto* manager = static_cast<KorvexGameStateManager*>(CreateKorvexGameStateManager());
  ctrl->SetStateManager(manager);
  ctrl->LoadActions();
  ctrl->LoadStrategies();
  WriteWholeFile("start_level.cfg", "level=\"levels\\cellar\\cellar.cfg\"\n");
  ctrl->LoadSettingsFile("start_level.cfg");
  WorldCtrl& world = ctrl->GetWorld();
  ctrl->randomGenerator.Seed(2026, 0);
  world.SetRandomSeed(2026);
  manager->SetState(100);
  CreatureObj* hero = ctrl->GetMainCharacter();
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
    manager->Update(dt);
  }
  delete manager;
  delete ctrl;
  return trace;
}

// The three creatures notice the hero who steps into their room and take it as their enemy;
// the boss turns to face it and the rat sets off.
TEST_F(CellarFightTest, TheCreaturesNoticeTheHeroAndTakeItAsTheirEnemy) {
  const std::string trace = RunCellar(620.0f, 480.0f, 8.0f);
  std::string last[3];
  const char* names[3] = {"Rat", "Cultist", "Boss"};
  for (size_t at = 0; at < trace.size();) {
    const size_t end = trace.find('\n', at);
    const std::string line = trace.substr(at, end - at);
    for (int n = 0; n < 3; ++n)
      if (line.find(std::string(" ") + names[n] + " ") != std::string::npos) last[n] = line;
    at = end + 1;
  }
  for (int n = 0; n < 3; ++n) EXPECT_NE(last[n].find("enemy Hero"), std::string::npos) << last[n];
  EXPECT_NE(last[2].find("angle   2.36"), std::string::npos) << last[2];
  EXPECT_EQ(last[0].find("pos   600.0   700.0"), std::string::npos) << last[0];
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("Strategies loaded"), std::string::npos);
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

TEST_F(CellarFightTest, TheSameSeedPlaysTheSameFight) {
  EXPECT_EQ(RunCellar(620.0f, 480.0f, 4.0f), RunCellar(620.0f, 480.0f, 4.0f));
}

}  // namespace
