// The hero's walks in the demo village as the player's orders give them: a walk towards the
// level's edge stops at the edge (the hero never leaves the floor), and a walk to a villager
// who offers nothing to use ends beside him instead of going on against him for ever.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DemoGame.h"
#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/TextDatabase.h"
#include "core/Utf8.h"
#include "game/control/Localisation.h"
#include "game/gui/ObjectNameGui.h"
#include "game/rules/KorvexClickableElementCriteriaValidator.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

class VillageWalkTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    CopyDemoItems(BRASK_BUILD_DATA_DIR);
  }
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
  // So are the objects that the hero uses or picks up: the chest and the well with their use
  // scripts and the ruby lying in the grass.
  for (const char* name : {"Chest", "Ruby", "Well"}) {
    WorldElem* object = game.FindElement(name);
    ASSERT_NE(object, nullptr) << name;
    EXPECT_TRUE(hover.IsValid(object)) << name;
  }
  // The chest under the cursor is named by its label, though it carries no item of its own.
  WorldElem* chest = game.FindElement("Chest");
  ObjectNameGui label;
  label.SetObject(chest);
  EXPECT_EQ(label.GetLineCount(), 1);
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_EQ(log.find("failed in GenerateText"), std::string::npos) << log;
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

// A second click on the elder while he speaks starts his talk afresh: the run that waited for
// the first line ends, so that once his lines are answered no script waits any more (a save
// then is no save during a waiting script) and the quest is given once.
TEST_F(VillageWalkTest, ASecondClickOnTheSpeakingElderLeavesNoScriptWaiting) {
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  CreatureObj* hero = game.Hero();
  CreatureObj* elder = game.FindCreature("Elder");
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(elder, nullptr);
  hero->SetPos(elder->GetPos().x - 100, elder->GetPos().y);
  for (int click = 0; click < 2; ++click) {
    game.ctrl->SetHoveredElement(elder);
    game.ctrl->OnWorldClick(game.ctrl->primaryButton, true);
    for (int steps = 0; steps < 40; ++steps) game.Step(0.05f);
    ASSERT_TRUE(game.ctrl->GetDialogGui().IsVisible()) << "click " << click;
  }
  const char* given = "Script:The elder gives the quest of the old well";
  for (int answers = 0; answers < 20 && ReadWholeFile("logfile.txt").find(given) == std::string::npos; ++answers) {
    game.ctrl->GetDialogGui().ResumeScript();
    for (int steps = 0; steps < 10; ++steps) game.Step(0.05f);
  }
  const std::string log = ReadWholeFile("logfile.txt");
  ASSERT_NE(log.find(given), std::string::npos) << log;
  EXPECT_EQ(log.find(given), log.rfind(given)) << log;
  EXPECT_FALSE(game.World().AnyScriptActive());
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

// The primary button clicked on the element under the cursor, and the game played until the
// hero's walk to it ends (10 s at most) and a step more.
void ClickAndWalk(DemoGame& game, WorldElem* element) {
  KorvexInputCtrl* input = Input(game);
  game.ctrl->SetHoveredElement(element);
  game.ctrl->OnWorldClick(game.ctrl->primaryButton, true);
  ASSERT_EQ(input->moveCommand, 2);
  for (int steps = 0; input->moveCommand != 0 && steps < 200; ++steps) game.Step(0.05f);
  game.Step(0.05f);
}

// A click on an object walks the hero to it and, once there, uses it or picks it up: the chest
// (solid, so the hero stops at its side, never at its centre) opens, and the ruby in the grass
// goes into the pack, as does the rune sword that fell out of the chest; from whichever side
// the hero comes (the house south of the chest left aside).
TEST_F(VillageWalkTest, AClickOnTheChestOpensItAndAClickOnTheRubyPicksItUp) {
  const Vec2 offsets[] = {{-250, 0}, {300, 0}, {0, 200}, {250, 180}};
  for (const Vec2& offset : offsets) {
    SCOPED_TRACE(testing::Message() << "from (" << offset.x << ", " << offset.y << ")");
    ResetLog();
    DemoGame game("levels\\village\\village.cfg", 2026, true);
    CreatureObj* hero = game.Hero();
    KorvexInputCtrl* input = Input(game);
    WorldElem* chest = game.FindElement("Chest");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(chest, nullptr);
    hero->SetPos(chest->GetPos().x + offset.x, chest->GetPos().y + offset.y);
    ASSERT_NO_FATAL_FAILURE(ClickAndWalk(game, chest));
    EXPECT_EQ(input->moveCommand, 0) << "the hero still walks to the chest after 10 s";
    EXPECT_NE(ReadWholeFile("logfile.txt").find("Script:The chest opens"), std::string::npos)
        << "the chest is shut; the hero stands at (" << hero->GetPos().x << ", " << hero->GetPos().y << ")";

    WorldElem* ruby = game.FindElement("Ruby");
    ASSERT_NE(ruby, nullptr);
    Inventory* pack = hero->GetInventory();
    ASSERT_NE(pack, nullptr);
    ASSERT_LT(pack->FindItemByName("itm_ruby"), 0);
    hero->SetPos(ruby->GetPos().x + offset.x, ruby->GetPos().y + offset.y);
    ASSERT_NO_FATAL_FAILURE(ClickAndWalk(game, ruby));
    EXPECT_GE(pack->FindItemByName("itm_ruby"), 0)
        << "the ruby is not in the pack; the hero stands at (" << hero->GetPos().x << ", " << hero->GetPos().y << ")";
    EXPECT_EQ(game.FindElement("Ruby"), nullptr) << "the ruby still lies in the grass";

    // What the chest held has fallen out around it, none of it into the house south of it or
    // off the level, and a click on the rune sword picks it up as well.
    WorldCtrl& world = game.World();
    for (int i = 0; i < world.GetElementCount(); ++i) {
      auto* thing = dynamic_cast<WorldElem*>(world.GetElementByOrder(i));
      if (!thing || !CreatureObj::IsPickUpItem(thing)) continue;
      const Vec2 p = thing->GetPos();
      EXPECT_FALSE(p.x > 180.0f && p.x < 520.0f && p.y > 980.0f && p.y < 1320.0f)
          << thing->cfgID.CStr() << " lies in the house at (" << p.x << ", " << p.y << ")";
      EXPECT_TRUE(p.x > 0.0f && p.x < 2400.0f && p.y > 0.0f && p.y < 1600.0f) << thing->cfgID.CStr();
    }
    WorldElem* sword = game.FindElement("Item rune sword");
    ASSERT_NE(sword, nullptr) << "the rune sword is not on the ground";
    KorvexClickableElementCriteriaValidator hover(game.ctrl, KorvexClickableElementCriteriaValidator::kHoverFlags);
    EXPECT_TRUE(hover.IsValid(sword));
    const Vec2 at = sword->GetPos();
    // The hero comes from beyond the sword, away from the chest.
    const Vec2 away = at - chest->GetPos();
    const float length = std::hypot(away.x, away.y);
    ASSERT_GT(length, 0.0f);
    hero->SetPos(at.x + away.x / length * 150.0f, at.y + away.y / length * 150.0f);
    ASSERT_NO_FATAL_FAILURE(ClickAndWalk(game, sword));
    EXPECT_GE(pack->FindItemByName("itm_runesword"), 0)
        << "the rune sword is not in the pack; the hero stands at (" << hero->GetPos().x << ", " << hero->GetPos().y
        << "), the sword lies at (" << at.x << ", " << at.y << ")";
  }
}

// A click on the well walks the hero to it (solid, so he stops at its rim) and uses it, from
// whichever side he comes: its use script shows the notes on its rim in the book panel.
TEST_F(VillageWalkTest, AClickOnTheWellWalksToItAndShowsItsNotes) {
  const Vec2 offsets[] = {{-300, 0}, {0, -250}, {250, 200}};
  for (const Vec2& offset : offsets) {
    SCOPED_TRACE(testing::Message() << "from (" << offset.x << ", " << offset.y << ")");
    DemoGame game("levels\\village\\village.cfg", 2026, true);
    CreatureObj* hero = game.Hero();
    WorldElem* well = game.FindElement("Well");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(well, nullptr);
    hero->SetPos(well->GetPos().x + offset.x, well->GetPos().y + offset.y);
    ASSERT_NO_FATAL_FAILURE(ClickAndWalk(game, well));
    EXPECT_TRUE(game.ctrl->GetBookGui().IsVisible())
        << "no book; the hero stands at (" << hero->GetPos().x << ", " << hero->GetPos().y << ")";
  }
}

}  // namespace
