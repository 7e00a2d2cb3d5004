// The hero's walks in the demo village as the player's orders give them: a walk towards the
// level's edge stops at the edge (the hero never leaves the floor), and a walk to a villager
// who offers nothing to use ends beside him instead of going on against him for ever.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DemoGame.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/TextDatabase.h"
#include "core/Utf8.h"
#include "game/control/Localisation.h"
#include "game/rules/KorvexClickableElementCriteriaValidator.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

class VillageWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    CopyDemoItems(BRASK_BUILD_DATA_DIR);
  }
  void TearDown() override { g_LogTimeSuffix = true; }
};

KorvexInputCtrl* Input(DemoGame& game) { return dynamic_cast<KorvexInputCtrl*>(game.ctrl->GetInputCtrl(0)); }

// The village is 24 x 16 tiles of 100 units; the hero walks to points past each of its edges.
TEST_F(VillageWalkTest, TheLevelsEdgeStopsTheHerosWalk) {
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  CreatureObj* hero = game.Hero();
  KorvexInputCtrl* input = Input(game);
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(input, nullptr);
  const float width = 2400.0f, height = 1600.0f;
  struct Case {
    const char* what;
    Vec2 from, to;
  } cases[] = {
      {"west", {150, 750}, {-400, 750}},
      {"south", {1200, 150}, {1200, -400}},
      {"north-east corner", {2200, 1400}, {2900, 2100}},
      {"east, at a slant", {2200, 700}, {2800, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hero->SetPos(c.from.x, c.from.y);
    input->GoToPoint(c.to.x, c.to.y);
    for (int step = 0; step < 100; ++step) {
      game.Step(0.05f);
      const Vec2 p = hero->GetPos();
      ASSERT_TRUE(p.x >= 0.0f && p.x <= width && p.y >= 0.0f && p.y <= height)
          << "the hero left the level at (" << p.x << ", " << p.y << ") after " << step + 1 << " steps";
    }
    const Vec2 p = hero->GetPos();
    // It reached the edge (within its size), not stopped short.
    const float toEdge = std::fmin(std::fmin(p.x, width - p.x), std::fmin(p.y, height - p.y));
    EXPECT_LT(toEdge, 60.0f) << "at (" << p.x << ", " << p.y << ")";
  }
}

TEST_F(VillageWalkTest, AWalkToTheTraderEndsBesideHim) {
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  CreatureObj* hero = game.Hero();
  KorvexInputCtrl* input = Input(game);
  WorldElem* trader = game.FindElement("Trader");
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(input, nullptr);
  ASSERT_NE(trader, nullptr);
  hero->SetPos(trader->GetPos().x - 300.0f, trader->GetPos().y);
  input->GoToElement(trader);
  ASSERT_EQ(input->moveCommand, 2);
  int steps = 0;
  while (input->moveCommand != 0 && steps < 200) {
    game.Step(0.05f);
    ++steps;
  }
  EXPECT_EQ(input->moveCommand, 0) << "the hero still walks to the trader after 10 s";
  const Vec2 a = hero->GetPos(), b = trader->GetPos();
  EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), 150.0f);
  // Standing beside him, the hero stays put.
  const Vec2 before = hero->GetPos();
  for (int i = 0; i < 20; ++i) game.Step(0.05f);
  const Vec2 after = hero->GetPos();
  EXPECT_LT(std::hypot(after.x - before.x, after.y - before.y), 1.0f);
}

// The villagers who have a use script, though no enemies, are taken by the hover search, so
// that the cursor can point at them.
TEST_F(VillageWalkTest, TheHoverSearchTakesTheVillagersWhoHaveAUse) {
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  KorvexClickableElementCriteriaValidator hover(game.ctrl, KorvexClickableElementCriteriaValidator::kHoverFlags);
  for (const char* name : {"Elder", "Trader"}) {
    CreatureObj* villager = game.FindCreature(name);
    ASSERT_NE(villager, nullptr) << name;
    EXPECT_TRUE(hover.IsValid(villager)) << name;
  }
}

// A click on the elder, a villager who is not hostile and has a use script, walks the hero to
// him and runs his use: his dialogue opens and nobody is struck, from whichever side the hero
// comes.
TEST_F(VillageWalkTest, AClickOnTheElderWalksToHimAndOpensHisDialogue) {
  const struct Case {
    const char* what;
    Vec2 offset;
  } cases[] = {
      {"from the west", {-300, 0}}, {"from the south", {0, -300}}, {"from the east", {300, 0}},
      {"from the north", {0, 300}}, {"from the south-west", {-250, -250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoGame game("levels\\village\\village.cfg", 2026, true);
    CreatureObj* hero = game.Hero();
    KorvexInputCtrl* input = Input(game);
    CreatureObj* elder = game.FindCreature("Elder");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(elder, nullptr);
    hero->SetPos(elder->GetPos().x + c.offset.x, elder->GetPos().y + c.offset.y);
    const float elderHealth = elder->GetHealth();
    game.ctrl->SetHoveredElement(elder);
    game.ctrl->OnWorldClick(game.ctrl->primaryButton, true);
    ASSERT_EQ(input->moveCommand, 2);
    EXPECT_EQ(input->attackCommand, 0);
    int steps = 0;
    while (!game.ctrl->GetDialogGui().IsVisible() && steps < 200) {
      game.Step(0.05f);
      ASSERT_EQ(input->attackCommand, 0) << "the hero attacks the elder after " << steps << " steps";
      ++steps;
    }
    EXPECT_TRUE(game.ctrl->GetDialogGui().IsVisible())
        << "no dialogue after 10 s; the hero stands at (" << hero->GetPos().x << ", " << hero->GetPos().y
        << "), its move command is " << input->moveCommand;
    EXPECT_FLOAT_EQ(elder->GetHealth(), elderHealth);
    EXPECT_FALSE(elder->IsDead());
  }
}

// The elder's name label and his dialogue lines give him one name: the level's creature
// entry and the text database's name of his lines' speaker.
TEST_F(VillageWalkTest, TheEldersLabelNamesHimAsHisDialogueLinesDo) {
  InitializeTextDatabase();
  ASSERT_TRUE(g_TextDatabase->Open((std::string(BRASK_BUILD_DATA_DIR) + "/lang/en/localisation.db").c_str()));
  {
    DemoGame game("levels\\village\\village.cfg", 2026, true);
    CreatureObj* elder = game.FindCreature("Elder");
    ASSERT_NE(elder, nullptr);
    wString speaker(u"DB:elder");
    ASSERT_TRUE(GetDBText(speaker, "Names", "content"));
    EXPECT_EQ(WideToUtf8(elder->GetDisplayName().CStr()), WideToUtf8(speaker.CStr()));
  }
  g_TextDatabase->Close();
  ShutdownTextDatabase();
}

}  // namespace
