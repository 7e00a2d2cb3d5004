// The game's two controllers in the demo cellar: entering the game state makes the player's
// and the AI's controllers, the hero goes to the player's and every placed creature to the
// AI's, the rat's patrol points are found, and game steps run both controllers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DemoGame.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/KorvexGameStateManager.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

class CellarControllersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    game = std::make_unique<DemoGameObjects>("levels\\cellar\\cellar.cfg");
    ctrl = game->ctrl;
    manager = game->manager;
  }
  void TearDown() override {
    game.reset();
    g_LogTimeSuffix = true;
  }
  CreatureObj* Find(const char* cfgID) {
    WorldCtrl& world = ctrl->GetWorld();
    for (int i = 0; i < world.GetElementCount(); ++i)
      if (auto* c = dynamic_cast<CreatureObj*>(world.GetElementByOrder(i)); c && c->cfgID.EqualsNoCase(cfgID))
        return c;
    return nullptr;
  }

  std::unique_ptr<DemoGameObjects> game;
  KorvexGameCtrl* ctrl = nullptr;
  KorvexGameStateManager* manager = nullptr;
};

TEST_F(CellarControllersTest, TheHeroIsThePlayersAndTheCellarsCreaturesTheAIs) {
  manager->SetState(100);
  ASSERT_EQ(ctrl->GetInputCtrlCount(), 2);
  InputCtrl* player = ctrl->GetInputCtrl(ctrl->mainInputIndex);
  InputCtrl* ai = ctrl->GetInputCtrl(ctrl->secondaryInputIndex);
  EXPECT_STREQ(player->GetClassName(), "KorvexInputCtrl");
  EXPECT_EQ(player->GetKind(), 1);
  EXPECT_EQ(ai->GetKind(), 3);
  EXPECT_EQ(ai->world, &ctrl->GetWorld());

  CreatureObj* hero = ctrl->GetMainCharacter();
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->controller, player);
  EXPECT_EQ(player->GetMainCreature(), hero);
  EXPECT_EQ(player->GetElementCount(), 1);

  for (const char* name : {"Rat", "Cultist", "Boss"}) {
    SCOPED_TRACE(name);
    CreatureObj* creature = Find(name);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->controller, ai);
    EXPECT_EQ(ai->FindElement(creature), creature->controllerIndex);
  }
  EXPECT_EQ(ai->GetElementCount(), 3);
  EXPECT_TRUE(Find("Boss")->strategyName == "Boss");

  // The rat's patrol points are the two markers.
  CreatureObj* rat = Find("Rat");
  ASSERT_NE(rat->targets[0].Get(), nullptr);
  ASSERT_NE(rat->targets[1].Get(), nullptr);
  EXPECT_TRUE(rat->targets[0]->worldID == "patrol_a");
  EXPECT_TRUE(rat->targets[1]->worldID == "patrol_b");
  EXPECT_TRUE(rat->targetNames[0].IsEmpty());
  EXPECT_EQ(ReadWholeFile("logfile.txt").find("Could not find position element"), std::string::npos);

  // Game steps run both controllers.
  for (int i = 0; i < 5; ++i) manager->Update(0.05);
  EXPECT_NEAR(player->totalTime, 0.25, 1e-5);
  EXPECT_NEAR(ai->totalTime, 0.25, 1e-5);
  EXPECT_EQ(ai->frameCounter, 5);
}

}  // namespace
