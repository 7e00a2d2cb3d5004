// The script functions of the level and the game state, run by scripts on the demo cellar:
// the clocks, the level's values, speed, mode, difficulty, monster levels, constants, stories,
// the language and digits; the automatic save, the program's end, the scripts' own errors and
// the freeing of unused data, which the clients are told of.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "DemoScriptTest.h"
#include "game/control/StateManager.h"

namespace {

using GameStateFamilyTest = DemoScriptTest;

TEST_F(GameStateFamilyTest, TheLevelsAndTheGamesValues) {
  world->languageDir = "en\\";
  world->languageFileDir = "lang\\en\\";
  ctrl->SetGameSpeed(1.5f);
  const std::string width = std::to_string(int(world->W) * int(world->tileSizeX));
  const std::string height = std::to_string(int(world->H) * int(world->tileSizeY));
  ASSERT_GT(world->W * world->tileSizeX, 0);
  struct Case {
    std::string code, result;
  } cases[] = {
      {"GetLevelID()", "String cellar"},
      {"GetLevelProgressID()", "Int 2"},
      {"GetLevelDimensionX()", "Int " + width},
      {"GetLevelDimensionY(7)", "Int " + height},
      {"GetGameSpeed()", "Float 1.50"},
      {"GetGameMode()", "Int 0"},
      {"GetGameDifficulty()", "Int 1"},
      // The cellar's monster levels run from 2 to 4; halves round away from zero.
      {"GetMonsterLevel(0)", "Int 2"},
      {"GetMonsterLevel()", "Int 3"},
      {"GetMonsterLevel(0.74)", "Int 3"},
      {"GetMonsterLevel(0.75)", "Int 4"},
      {"GetMonsterLevel(1)", "Int 4"},
      {"GetCfgConstant('DemoHard')", "Float 3.00"},
      {"GetNumPlayers()", "Int 1"},
      {"GetLanguage()", "String en\\"},
      {"GetLanguage(1)", "String lang\\en\\"},
      {"GetNumberOfDigits()", "Int 2"},
      {"GetStory('NoSuchStory')", "Int -1"},
      {"GetMightFromMonsterLevel(3)", "Float " + [&] {
         char text[32];
         std::snprintf(text, sizeof text, "%.2f", ctrl->GetMightFromMonsterLevel(3.0f));
         return std::string(text);
       }()},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.code), c.result) << c.code << "\n" << Log();
  EXPECT_TRUE(LogHas("Story 'NoSuchStory' undefined")) << Log();
  EXPECT_EQ(Eval("GetLevelName()").rfind("String ", 0), 0u);
  EXPECT_NE(Eval("GetLevelName()").find("cellar"), std::string::npos);
  // The game time moves only between game steps; the step and the process clock are read.
  const ScriptArgument times = Run("fTmp[0] = GetGameTime(); fTmp[1] = GetGameTime(); return GetTime();");
  EXPECT_EQ(ctrl->GetScriptVariables().fTmp[0], ctrl->GetScriptVariables().fTmp[1]);
  EXPECT_EQ(times.type, kScriptFloat);
  EXPECT_GT(times.floatValue, 0.0);
  world->frameTime = 0.25f;
  EXPECT_EQ(Eval("GetTimeElapsed()"), "Float 0.25");
  EXPECT_TRUE(std::regex_match(Eval("GetLocalTimeString()"), std::regex("String [0-2][0-9]:[0-5][0-9]")));
  Run("SetNumberOfDigits(4);");
  EXPECT_EQ(Eval("GetNumberOfDigits()"), "Int 4");
  EXPECT_TRUE(ctrl->relayed.size() == 1);  // SetNumberOfDigits only
  ExpectRefused({{"GetCfgConstant('NoSuchConstant');", "Constant not found NoSuchConstant"},
                 {"GetCfgConstant();", "Invalid arguments in function GetCfgConstant"},
                 {"GetStory(3);", "Invalid arguments in function GetStory"},
                 {"GetStory('a', 'b');", "Invalid arguments in function GetStory"},
                 {"GetNumPlayers(1);", "Invalid arguments in function GetNumPlayers"},
                 {"GetGameSpeed(1);", "Invalid arguments in function GetGameSpeed"},
                 {"GetGameMode(1);", "Invalid arguments in function GetGameMode"},
                 {"GetNumberOfDigits(1);", "Invalid arguments in function GetNumberOfDigits"}});
  EXPECT_EQ(Eval("GetCfgConstant('NoSuchConstant')"), "Float 0.00");
}

// A state manager that tells whether the quit was asked for.
class QuitWatchingManager : public StateManager {
 public:
  bool QuitAsked() const { return quitRequested; }
};

TEST_F(GameStateFamilyTest, ErrorsSavesTheEndAndTheFreeingOfUnusedData) {
  // The script's own error, never taken as a format, and the script goes on.
  ResetLog();
  Run("Error('100% progress', 3, ' %s'); iTmp[60] = 1;");
  EXPECT_TRUE(LogHas("100% progress3 %s")) << Log();
  EXPECT_EQ(ctrl->GetScriptVariables().iTmp[60], 1);

  // At most one automatic save a minute, and only with the option on.
  ctrl->engineSettings.autoSave = true;
  ctrl->lastAutoSaveTime = -100.0;
  Run("AutoSave();");
  EXPECT_TRUE(ctrl->autoSaveRequest);
  ctrl->autoSaveRequest = false;
  ctrl->lastAutoSaveTime = ctrl->GetGameClock();
  Run("AutoSave(1, 2);");
  EXPECT_FALSE(ctrl->autoSaveRequest);

  // The program ends after the frame, not under the script.
  QuitWatchingManager manager;
  ctrl->SetStateManager(&manager);
  Run("ExitProgram(); iTmp[61] = 1;");
  EXPECT_TRUE(manager.QuitAsked());
  EXPECT_EQ(manager.GetState(), StateManager::kStateNone);
  EXPECT_EQ(ctrl->GetScriptVariables().iTmp[61], 1);
  ctrl->SetStateManager(nullptr);

  // The object models that no element shows go; those shown stay.
  const int barrel = Run("return AddObject('Dart trap', 300, 300);").intValue;
  std::vector<size_t> loaded;
  for (size_t i = 0; i < ctrl->objectPrototypes.size(); ++i)
    if (ctrl->objectPrototypes[i]) loaded.push_back(i);
  ASSERT_FALSE(loaded.empty());
  Run("RemoveObject(" + S(barrel) + ");");
  Run("RemoveObject(" + S(Id("Dart trap")) + ");");
  ctrl->relayed.clear();
  Run("FreeUnused3dObjs(); FreeUnused3dCreatures(); FreeUnusedEffects(); FreeUnusedSounds(); FreeUnusedFloorTex();");
  std::vector<size_t> left;
  for (size_t i = 0; i < ctrl->objectPrototypes.size(); ++i)
    if (ctrl->objectPrototypes[i]) left.push_back(i);
  EXPECT_LT(left.size(), loaded.size());
  // Every model an element of the level still shows is kept.
  std::vector<uint8_t> used(ctrl->objectPrototypes.size() + 1, 0);
  ctrl->GetLoaded3dFileFlags(used.data());
  for (size_t i = 0; i < ctrl->objectPrototypes.size(); ++i) {
    if (used[i]) {
      EXPECT_NE(ctrl->objectPrototypes[i], nullptr) << i;
    }
  }
  for (size_t i = 0; i < ctrl->creaturePrototypes.size(); ++i) {
    if (!ctrl->creaturePrototypes[i]) continue;
    bool shown = false;
    for (int k = 0; k < world->GetElementCount(); ++k) {
      if (auto* creature = dynamic_cast<CreatureObj*>(world->GetElementByOrder(k)))
        shown = shown || creature->creatureEntry == int(i);
    }
    EXPECT_TRUE(shown) << i;
  }
  EXPECT_EQ(ctrl->relayed, (std::vector<std::string>{"FreeUnused3dObjs/0/-1/1/1", "FreeUnused3dCreatures/0/-1/1/1",
                                                      "FreeUnusedEffects/0/-1/1/1", "FreeUnusedSounds/0/-1/1/1",
                                                      "FreeUnusedFloorTex/0/-1/1/1"}));
  // An element made after the freeing loads its model again.
  const int again = Run("return AddObject('Dart trap', 300, 300);").intValue;
  ASSERT_NE(world->GetObj(again), nullptr);
  ExpectRefused({{"Error();", "Invalid arguments in function Error"}});
}

}  // namespace
