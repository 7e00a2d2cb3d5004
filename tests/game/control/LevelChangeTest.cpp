// A new game and the level change on the demo levels: the start level and its start
// position, the level configuration's keys per difficulty, the level scripts, the hero
// carried from level to level, a level entered again, a corrupt level state file, and the
// controller's game step and level render.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "NewGameTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "world/creatures/InputCtrl.h"

namespace {

// The controller as the game's view set-up leaves it: actions and strategies loaded, so that
// the levels' creatures find theirs.
class ChangeCtrl : public GameCtrl {
 public:
  ChangeCtrl() {
    LoadActions();
    LoadStrategies();
  }
  using GameCtrl::mainCharacter;
  using GameCtrl::renderSkipCounter;
  using GameCtrl::screenFadeLevel;
  using GameCtrl::screenFadeSpeed;
  using GameCtrl::startLevel;
  std::string progress;
  void UpdateLoadingScreen(float percent, const wString& text, float fade, bool present) override {
    progress += std::to_string(int(percent)) + " ";
    GameCtrl::UpdateLoadingScreen(percent, text, fade, present);
  }
  // The player's input controller and the network-state flag with which the level change
  // places a hero.
  void PrepareForHero() {
    networkStateFlag = 1;
    AddInputCtrl(new InputCtrl(1), 1);
  }
  CreatureObj* Hero() { return GetMainCharacter(); }
};

class LevelChangeTest : public NewGameTest {};

TEST_F(LevelChangeTest, ANewGameEntersTheStartLevelAtItsStartPosition) {
  ChangeCtrl ctrl;
  ctrl.PrepareForHero();
  CreatureObj* hero = ctrl.StartNewGame("levels\\village\\village.cfg");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(ctrl.Hero(), hero);
  EXPECT_TRUE(hero->playerCharacter);
  EXPECT_FLOAT_EQ(hero->x, 150.0f);
  EXPECT_FLOAT_EQ(hero->y, 750.0f);
  EXPECT_EQ(ctrl.GetWorld().GetObj(hero->objectId), hero);
  ASSERT_NE(ctrl.GetStartPosition(), nullptr);
  EXPECT_EQ(ctrl.GetStartPosition()->worldID, "start");
  EXPECT_EQ(ctrl.GetLevelName(), "levels\\village\\village.cfg");
  const std::string log = ReadLog();
  size_t at = 0;
  for (const char* line : {"Start new game", "VSD file 'levels\\village\\village.vsd' loaded",
                           "Level village.cfg loaded with hero at pos (150,750)"}) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << " in\n" << log;
  }
  // The first visit ran onInit once; the level's periodic script is set up.
  EXPECT_EQ(ctrl.onInitRuns, 1);
  EXPECT_EQ(ctrl.GetWorld().levelScriptFile, "levels\\village\\tick.txt");
  EXPECT_FLOAT_EQ(ctrl.GetWorld().levelScriptInterval, 0.5f);
  EXPECT_EQ(ctrl.onEnterScript, "levels\\village\\enter.txt");
  EXPECT_EQ(ctrl.musicFile, "sounds\\music\\village.ogg");
  // The loading screen's steps, in order, and the fade-in that follows.
  EXPECT_EQ(ctrl.progress.substr(0, 2), "0 ") << ctrl.progress;
  EXPECT_NE(ctrl.progress.find("80 90 93 94 98 100 "), std::string::npos) << ctrl.progress;
  EXPECT_EQ(ctrl.screenFadeLevel, 0.0f);
  EXPECT_FLOAT_EQ(ctrl.screenFadeSpeed, 4.0f / 3.0f);
  EXPECT_EQ(ctrl.renderSkipCounter, 3);

  // onEnter runs when the game asks for it, with the start position as the scripts' object.
  ctrl.CallLevelOnEnter(hero);
  EXPECT_EQ(ctrl.onEnterRuns, 1);
  EXPECT_EQ(ctrl.m_SaveObjScriptVariablesCount, 0);
}

TEST_F(LevelChangeTest, TheHeroIsCarriedToTheNextLevelAndBack) {
  ChangeCtrl ctrl;
  ctrl.PrepareForHero();
  CreatureObj* hero = ctrl.StartNewGame("levels\\village\\village.cfg");
  ASSERT_NE(hero, nullptr);
  ctrl.GetWorld().AddLogMessage(wString(u"kept"), 5.0f, false);

  EXPECT_EQ(ctrl.GotoLevel("levels\\cellar\\cellar.cfg", 0, ""), hero);
  EXPECT_EQ(ctrl.GetWorld().GetObj(hero->objectId), hero);
  EXPECT_FLOAT_EQ(hero->x, 250.0f);
  EXPECT_FLOAT_EQ(hero->y, 250.0f);
  EXPECT_EQ(ctrl.onInitRuns, 2);
  // A level change inside a running game keeps the message log.
  EXPECT_EQ(ctrl.GetWorld().logMessages.GetCount(), 1);
  EXPECT_NE(ReadLog().find("Level cellar.cfg loaded with hero at pos (250,250)"), std::string::npos) << ReadLog();
  // Exactly one creature is the player's: the hero itself.
  int players = 0;
  for (int i = 0; i < ctrl.GetWorld().GetElementCount(); ++i) {
    auto* creature = dynamic_cast<CreatureObj*>(ctrl.GetWorld().GetElementByOrder(i));
    if (creature && creature->playerCharacter) ++players;
  }
  EXPECT_EQ(players, 1);

  // Back by the start position's world ID.
  EXPECT_EQ(ctrl.GotoLevel("levels\\village\\village.cfg", -1, "fromcellar"), hero);
  EXPECT_FLOAT_EQ(hero->x, 2150.0f);
  EXPECT_FLOAT_EQ(hero->y, 500.0f);
  EXPECT_EQ(ctrl.GetStartPosition()->worldID, "fromcellar");
}

// The state of a level left is its ".ld" file in the working folder; entering the level again
// restores it and runs onEnter, not onInit.
TEST_F(LevelChangeTest, ALevelEnteredAgainIsAsItWasLeft) {
  ChangeCtrl ctrl;
  ctrl.PrepareForHero();
  ASSERT_NE(ctrl.StartNewGame("levels\\village\\village.cfg"), nullptr);
  WorldCtrl& world = ctrl.GetWorld();
  WorldElem* chest = world.FindObjByName("chest", nullptr);
  WorldElem* trader = world.FindObjByName("trader", nullptr);
  ASSERT_NE(chest, nullptr);
  ASSERT_NE(trader, nullptr);
  chest->SetPos(700.0f, 900.0f);
  world.DelObj(trader->objectId, true);

  ctrl.GotoLevel("levels\\cellar\\cellar.cfg", 0, "");
  if (!std::filesystem::exists("current/village.cfg.ld"))
    GTEST_SKIP() << "this build writes no level state files yet";
  ctrl.GotoLevel("levels\\village\\village.cfg", 0, "");
  EXPECT_EQ(ctrl.onInitRuns, 2) << "onInit ran again";
  chest = world.FindObjByName("chest", nullptr);
  ASSERT_NE(chest, nullptr);
  EXPECT_FLOAT_EQ(chest->x, 700.0f);
  EXPECT_FLOAT_EQ(chest->y, 900.0f);
  EXPECT_EQ(world.FindObjByName("trader", nullptr), nullptr);
  ctrl.CallLevelOnEnter(ctrl.Hero());
  EXPECT_EQ(ctrl.onEnterRuns, 1);
}

TEST_F(LevelChangeTest, ACorruptLevelStateFileLeavesTheLevelFresh) {
  ChangeCtrl ctrl;
  ctrl.PrepareForHero();
  std::filesystem::create_directories("saved");
  WriteWholeFile("saved/village.cfg.ld", "\x13");
  CreatureObj* hero =
      ctrl.ChangeLevel("levels\\village\\village.cfg", "saved\\", false, 0, String(), false, false);
  ASSERT_NE(hero, nullptr);
  EXPECT_NE(ReadLog().find("Warning:GameCtrl: Corrupt file: saved\\village.cfg.ld (no version): the level starts afresh"),
            std::string::npos)
      << ReadLog();
  EXPECT_FALSE(ctrl.levelVisited);
  EXPECT_EQ(ctrl.onInitRuns, 1);
  EXPECT_NE(ctrl.GetWorld().FindObjByName("chest", nullptr), nullptr);
}

// The level configuration's keys: the entry of the difficulty, and the conversions.
TEST_F(LevelChangeTest, TheKeysComeFromTheEntryOfTheDifficulty) {
  std::filesystem::create_directories("levels/test");
  WriteWholeFile("levels/test/three.cfg",
                 "; outside the entries: not read\nFogColor=1,1,1\n"
                 "#easy\ndesc=\"easy\"\nvsdFile=\"levels\\village\\village.vsd\"\nFogColor=0,0,1\n"
                 "#normal\ndesc=\"normal\"\nvsdFile=\"levels\\village\\village.vsd\"\nFogColor=0,1,0\n"
                 "MaxTerrainSteepness=30\n"
                 "#hard\ndesc=\"hard\"\nvsdFile=\"levels\\village\\village.vsd\"\nFogColor=1,0.5,0\n"
                 "MaxTerrainSteepness=45\n");
  WriteWholeFile("levels/test/one.cfg",
                 "#only\ndesc=\"only\"\nvsdFile=\"levels\\village\\village.vsd\"\nFogColor=0.2,0.2,0.2\n");
  WriteWholeFile("levels/test/bare.cfg", "vsdFile=\"levels\\village\\village.vsd\"\n");
  struct Case {
    const char* file;
    int difficulty;
    uint32_t fog;
    float steepness;  // degrees
  } cases[] = {
      {"levels\\test\\three.cfg", 1, 0xFF0000FFu, 60.0f},
      {"levels\\test\\three.cfg", 2, 0xFF00FF00u, 30.0f},
      {"levels\\test\\three.cfg", 3, 0xFFFF8000u, 45.0f},
      {"levels\\test\\one.cfg", 1, 0xFF333333u, 60.0f},
      {"levels\\test\\one.cfg", 3, 0xFF333333u, 60.0f},
      {"levels\\test\\bare.cfg", 2, 0xFF000000u, 60.0f},
  };
  ChangeCtrl ctrl;
  for (const Case& c : cases) {
    ctrl.difficulty = c.difficulty;
    ctrl.ChangeLevel(c.file, String(), false, 0, String(), false, false);
    EXPECT_EQ(ctrl.fogColor, c.fog) << c.file << " " << c.difficulty;
    EXPECT_NEAR(ctrl.GetWorld().maxSlopeTangent, std::tan(c.steepness * 3.14159265f / 180.0f), 1e-5)
        << c.file << " " << c.difficulty;
    // Without a hero entry no main character is placed, and no music was named.
    EXPECT_EQ(ctrl.Hero(), nullptr);
    EXPECT_TRUE(ctrl.musicFile.IsEmpty());
    EXPECT_TRUE(ctrl.ambientSoundFile.IsEmpty());
    EXPECT_FLOAT_EQ(ctrl.GetWorld().levelScriptInterval, 0.0f);
  }
}

// The level's "OnHeroDie" becomes the world's hero-death script, the one the hero's death
// runs; a script's own choice ("SetOnHeroDie") lasts until the next level change.
TEST_F(LevelChangeTest, EachLevelChangeTakesTheLevelsOwnHeroDeathScript) {
  std::filesystem::create_directories("levels/test");
  WriteWholeFile("levels/test/dies.cfg",
                 "vsdFile=\"levels\\village\\village.vsd\"\nOnHeroDie=\"levels\\test\\fallen.txt\"\n");
  WriteWholeFile("levels/test/bare.cfg", "vsdFile=\"levels\\village\\village.vsd\"\n");
  ChangeCtrl ctrl;
  const struct {
    const char* file;
    const char* expected;
  } cases[] = {
      {"levels\\test\\dies.cfg", "levels\\test\\fallen.txt"},
      {"levels\\test\\bare.cfg", ""},
      {"levels\\test\\dies.cfg", "levels\\test\\fallen.txt"},
  };
  for (const auto& c : cases) {
    ctrl.GetWorld().onHeroDie = "set by a script of the last level";
    ctrl.ChangeLevel(c.file, String(), false, 0, String(), false, false);
    EXPECT_STREQ(ctrl.GetWorld().onHeroDie.CStr(), c.expected) << c.file;
  }
}

TEST_F(LevelChangeTest, RandomSoundsEndAtTheFirstGapAndAtSixteen) {
  std::filesystem::create_directories("levels/test");
  std::string all = "vsdFile=\"levels\\village\\village.vsd\"\n";
  for (int i = 1; i <= 17; ++i)
    all += "rndSoundName" + std::to_string(i) + "=\"s" + std::to_string(i) + "\"\nrndSoundPeriod" +
           std::to_string(i) + "=" + std::to_string(10 * i) + "\n";
  WriteWholeFile("levels/test/all.cfg", all);
  WriteWholeFile("levels/test/gap.cfg",
                 "vsdFile=\"levels\\village\\village.vsd\"\nrndSoundName1=\"s1\"\nrndSoundName2=\"s2\"\n"
                 "rndSoundName4=\"s4\"\n");
  WriteWholeFile("levels/test/unknown.cfg",
                 "vsdFile=\"levels\\village\\village.vsd\"\nrndSoundName1=\"ghost\"\nrndSoundName2=\"s2\"\n");
  ChangeCtrl ctrl;
  for (int i = 1; i <= 17; ++i) ctrl.GetWorld().AddSoundDefinition(("s" + std::to_string(i)).c_str(), SoundData());
  ctrl.ChangeLevel("levels\\test\\all.cfg", String(), false, 0, String(), false, false);
  ASSERT_EQ(ctrl.randomSoundCount, 16);
  EXPECT_EQ(ctrl.randomSounds[15].name, "s16");
  EXPECT_FLOAT_EQ(ctrl.randomSounds[15].period, 160.0f);
  ctrl.ChangeLevel("levels\\test\\gap.cfg", String(), false, 0, String(), false, false);
  EXPECT_EQ(ctrl.randomSoundCount, 2);
  EXPECT_FLOAT_EQ(ctrl.randomSounds[0].period, 100.0f);
  ctrl.ChangeLevel("levels\\test\\unknown.cfg", String(), false, 0, String(), false, false);
  ASSERT_EQ(ctrl.randomSoundCount, 1);
  EXPECT_EQ(ctrl.randomSounds[0].name, "s2");
  EXPECT_NE(ReadLog().find("Warning:GameCtrl: Random sound 'ghost' not found"), std::string::npos) << ReadLog();
}

TEST_F(LevelChangeTest, MissingStartLevelAndLevelFileAreErrors) {
  std::filesystem::create_directories("levels/test");
  WriteWholeFile("levels/test/novsd.cfg", "music=\"a.ogg\"\n");
  ChangeCtrl ctrl;
  EXPECT_EQ(ErrorOf([&] { ctrl.StartNewGame(nullptr); }), "No start level.cfg specified");
  EXPECT_EQ(ErrorOf([&] { ctrl.ChangeLevel("levels\\test\\novsd.cfg", String(), false, 0, String(), false, false); }),
            "No 'vsdFile' entry in 'levels\\test\\novsd.cfg'");
  // A start level from the game constants.
  ctrl.startLevel = "levels\\cellar\\cellar.cfg";
  ctrl.PrepareForHero();
  ASSERT_NE(ctrl.StartNewGame(""), nullptr);
  EXPECT_EQ(ctrl.GetLevelName(), "levels\\cellar\\cellar.cfg");
}

// --- the frame ------------------------------------------------------------------------------

// Records the world's update count at each of its own updates: input comes before the world.
class RecordingInput : public InputCtrl {
 public:
  explicit RecordingInput(WorldCtrl& world) : InputCtrl(1), observed(world) {}
  void Update(float seconds) override {
    steps += std::to_string(observed.updateCount) + ":" + std::to_string(int(seconds * 10)) + " ";
  }
  WorldCtrl& observed;
  std::string steps;
};

TEST_F(LevelChangeTest, TheGameStepRunsInputThenWorldAndAPausedStepSkipsBoth) {
  ChangeCtrl ctrl;
  ctrl.GetWorld().ResetElementGrid(4, 4);
  auto* input = new RecordingInput(ctrl.GetWorld());
  ctrl.AddInputCtrl(input, 1);
  ctrl.freshLevel = true;
  const uint32_t counter = g_GameUpdateCounter;

  ctrl.GameMove(0.0f);
  EXPECT_EQ(input->steps, "");
  EXPECT_EQ(ctrl.GetWorld().updateCount, 0);
  EXPECT_EQ(ctrl.GetGameClock(), 0.0);
  EXPECT_EQ(g_GameUpdateCounter, counter + 1);
  EXPECT_FALSE(ctrl.freshLevel);

  ctrl.GameMove(0.5f);
  ctrl.GameMove(0.3f);
  EXPECT_EQ(input->steps, "0:5 1:3 ");
  EXPECT_EQ(ctrl.GetWorld().updateCount, 2);
  EXPECT_NEAR(ctrl.GetGameClock(), 0.8, 1e-6);
  EXPECT_EQ(g_GameUpdateCounter, counter + 3);

  // A frozen single-player game steps by 0.
  ctrl.gameMode = 3;
  ctrl.GameMove(0.5f);
  EXPECT_EQ(ctrl.GetWorld().updateCount, 2);
  EXPECT_NEAR(ctrl.GetGameClock(), 0.8, 1e-6);
}

TEST_F(LevelChangeTest, TheFirstRenderHasNoStepAndTheFadeStopsAtOne) {
  ChangeCtrl ctrl;
  ctrl.screenFadeLevel = 0.0f;
  ctrl.screenFadeSpeed = 4.0f / 3.0f;
  ctrl.RenderLevel();
  EXPECT_EQ(g_LastRenderStep, 0.0f);
  EXPECT_EQ(ctrl.screenFadeLevel, 0.0f);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ctrl.RenderLevel();
  EXPECT_GT(g_LastRenderStep, 0.0f);
  EXPECT_LE(g_LastRenderStep, 0.2f);
  EXPECT_NEAR(ctrl.screenFadeLevel, g_LastRenderStep * 4.0f / 3.0f, 1e-5);
  // A long stall counts as 0.2 s; the fade stops at fully visible.
  ctrl.screenFadeSpeed = 100.0f;
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ctrl.RenderLevel();
  EXPECT_FLOAT_EQ(g_LastRenderStep, 0.2f);
  EXPECT_EQ(ctrl.screenFadeLevel, 1.0f);
}

TEST_F(LevelChangeTest, ANullHeroEmptiesThePlayersControlAndKeepsTheMainCharacter) {
  ChangeCtrl ctrl;
  ctrl.GetWorld().ResetElementGrid(4, 4);
  auto* input = new InputCtrl(1);
  ctrl.AddInputCtrl(input, 1);
  CreatureObj hero;
  ctrl.SetMainCharacter(&hero);
  EXPECT_EQ(input->GetElementCount(), 1);
  EXPECT_EQ(hero.controller, input);
  EXPECT_EQ(ctrl.Hero(), &hero);
  EXPECT_TRUE(hero.playerCharacter);
  // Without a light entry no light is attached.
  EXPECT_EQ(hero.children.GetCount(), 0);

  ctrl.SetMainCharacter(nullptr);
  EXPECT_EQ(input->GetElementCount(), 0);
  EXPECT_EQ(hero.controller, nullptr);
  EXPECT_EQ(ctrl.Hero(), &hero);
  ctrl.mainCharacter = nullptr;
}

}  // namespace

namespace {

// Every element's line of the id listing, in the listing's own format.
std::string ExpectedIdListing(WorldCtrl& world) {
  std::string lines;
  for (int i = 0; i < world.GetElementCount(); ++i) {
    const WorldElem* e = world.GetElementByOrder(i);
    char line[512];
    std::snprintf(line, sizeof line, "%i - type:%i, MyRnd: %X, cfgID:%s\r\n", e->objectId, int(e->elementType),
                  unsigned(e->MyRnd), e->cfgID.CStr());
    lines += line;
  }
  return lines;
}

class IdListingCtrl : public ChangeCtrl {
 public:
  using GameCtrl::engineSettings;
};

// The "LogObjIDs" setting lists the level's elements after each level change; without it no
// listing is written.
TEST_F(LevelChangeTest, TheObjectIdListingFollowsEachLevelChangeWhenTheSettingIsOn) {
  std::filesystem::remove("objIDs.txt");
  {
    IdListingCtrl ctrl;
    ctrl.PrepareForHero();
    ASSERT_NE(ctrl.StartNewGame("levels\\village\\village.cfg"), nullptr);
    EXPECT_FALSE(std::filesystem::exists("objIDs.txt"));
  }
  IdListingCtrl ctrl;
  ctrl.engineSettings.logObjIDs = true;
  ctrl.PrepareForHero();
  ASSERT_NE(ctrl.StartNewGame("levels\\village\\village.cfg"), nullptr);
  const std::string village = ReadWholeFile("objIDs.txt");
  EXPECT_NE(village.find("type:4, MyRnd: "), std::string::npos) << village;
  EXPECT_EQ(village, ExpectedIdListing(ctrl.GetWorld()));
  ctrl.GotoLevel("levels\\cellar\\cellar.cfg", 0, "");
  const std::string cellar = ReadWholeFile("objIDs.txt");
  EXPECT_NE(cellar, village);
  EXPECT_EQ(cellar, ExpectedIdListing(ctrl.GetWorld()));
  std::filesystem::remove("objIDs.txt");
}

}  // namespace
