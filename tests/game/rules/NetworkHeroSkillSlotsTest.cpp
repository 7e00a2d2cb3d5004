// The hero of a network game: he is never loaded from a save, where a game fills the hero's
// empty skill slots with his learned skills, so entering the running network game (after each
// level load of it) fills them.
#include <gtest/gtest.h>

#include "DemoGame.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/rules/SkillTreeEntry.h"

namespace {

// The demo game, made a network game's client once the test says so.
class NetworkHeroCtrl : public KorvexGameCtrl {
 public:
  bool network = false;
  bool IsMultiplayer() override { return network; }
};

TEST(NetworkHeroSkillSlotsTest, EnteringTheRunningNetworkGameGivesTheHerosEmptyActiveSlotHisLearnedSkill) {
  ResetLog();
  CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  CopyDemoItems(BRASK_BUILD_DATA_DIR);
  auto* ctrl = new NetworkHeroCtrl();
  DemoGame game("levels\\village\\village.cfg", 2026, true, ctrl);
  ASSERT_NE(game.Hero(), nullptr);
  // The hero class's active skill learned at the start (a game that read no class has none).
  SkillTreeEntry* strike = ctrl->FindSkillByName("PowerStrike");
  if (!strike) {
    strike = ctrl->GetSkillTree().Insert("PowerStrike");
    ASSERT_NE(strike, nullptr);
    strike->name = "PowerStrike";
  }
  strike->type = 1;
  strike->ownClass = 1;
  strike->learned = 1;
  // As a network game's hero comes: nothing in his slots.
  for (int kind = 1; kind <= 3; ++kind) ctrl->SetSkillSlot(kind, nullptr);
  SkillTreeEntry* empty = ctrl->GetSlotSkill(1, false, false);
  ASSERT_TRUE(!empty || empty->NoSkill);
  ctrl->network = true;
  ASSERT_NE(ctrl->ChangeLevel("levels\\cellar\\cellar.cfg", String(), false, 0, String(), false, true), nullptr);
  // The server has placed the hero: the game runs.
  ctrl->SetConnectionState(GameNetworkNode::eRunningGame);
  EXPECT_EQ(ctrl->GetSlotSkill(1, false, false), strike);
  ctrl->network = false;
}

}  // namespace
