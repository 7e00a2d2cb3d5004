// The engine's two function tables as a whole: every name is registered once, and in the table
// its first letter sends it to, so that no family's row is shadowed or never reached.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/scriptapi/ScriptFunctions.h"

namespace {

bool SentToAtoG(const char* name) {
  char c = name[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return static_cast<signed char>(c) < 'H';
}

TEST(ScriptFunctionTablesTest, EveryNameIsRegisteredOnceInTheTableItsFirstLetterChooses) {
  std::set<std::string> seen;
  for (const bool atoG : {true, false}) {
    for (const ScriptFunctionEntry& row : GameScriptFunctionRows(atoG)) {
      ASSERT_NE(row.name, nullptr);
      EXPECT_NE(row.handler, nullptr) << row.name;
      EXPECT_EQ(SentToAtoG(row.name), atoG) << row.name << " is in the wrong table";
      EXPECT_TRUE(seen.insert(row.name).second) << row.name << " is registered twice";
    }
  }
  EXPECT_TRUE(seen.count("GetObject") && seen.count("Speak"));
}

}  // namespace

// The H-Z functions of the AI, item and use, hook, script, game-state and camera and sound
// families are all registered (those still missing are listed apart, so that adding one
// shows here).
TEST(ScriptFunctionTablesTest, TheHtoZSecondHalfIsRegistered) {
  std::set<std::string> names;
  for (const ScriptFunctionEntry& row : GameScriptFunctionRows(false)) names.insert(row.name);
  const char* const kRegistered[] = {
      "SetStrategy", "SetStrategyID", "SetCombatMode", "ReAssessAI", "SetAIEvent", "SetAIStartEndAction",
      "SetAIMaxApproach", "SetAIZigZag", "SetAITarget", "SetLastEnemy", "SetLastTargetPos", "SetActionProperties",
      "RemoveForcedActions", "SetMobFloatVariable",
      // items, inventories, use and keys
      "Use", "UseWall", "HasKey", "IsInInventory", "RemoveFromInventory", "RemoveQuestItems",
      "TransferFromInventory", "ShowInventory", "ShowRiddleInventory", "SetInventoryType", "SaveInventory",
      "LoadInventory", "PickUp", "SetPickUp", "SetUseState", "SetWallUseState", "SetUses", "SetAutoAction",
      "SetAcStart", "SetItemUses", "SetItemOnUse", "SetItemName", "SetItemOnTransfer", "SetNeedKey",
      "SetWallNeedKey", "SetWallDoor", "SetEventCount",
      // event script hooks
      "SetOnUse", "SetOnInit", "SetOnKill", "SetOnAction", "SetOnDamage", "SetOnActivate", "SetOnCollision",
      "SetOnUpdate", "SetOnHeroDie", "SetWallOnCollision", "SetWallOnLeave", "SetWallOnUse", "SetWallOnFailedUse",
      // scripts, variables and diagnostics
      "RunScript", "RunScriptAtClient", "RequestRunScript", "Wait", "SelectMenu", "NewGameVariable",
      "NewLevelVariable", "IsValidGameVariable", "IsValidLevelVariable", "SetStory", "LogToFile",
      "SetNumberOfDigits", "SetDebugMode", "IsDebugMode", "WasConsoleUsed", "IsNetworkGameRunning",
      "IsNetworkGameServer", "SetRandomSeed",
      // level and game state
      "LoadLevel", "ResetLevel", "RestartGame", "SaveGame", "SetStartLevel", "SetGameDifficulty", "SetGameMode",
      "SetGameSpeed", "SetPause", "IsBossFight", "SetMaxFPS", "SetMinFPS", "SetShowFPS", "RequestDoNotDrawFrame",
      "ScreenShot", "SaveMiniMap", "SetFloorSize", "UncoverMap", "SetInteractiveScenePos", "PreloadObject",
      "PreloadSound", "PreloadEffect", "PreloadFile",
      // camera, sound, music, video, texts and input
      "SetCameraMode", "SetCameraView", "SetCameraViewTarget", "PlaySound", "SetObjectSound", "Speak", "SubTitle",
      "SubTitleLength", "PlayVideo", "SetLevelMusic", "PlayMusic", "PlayAmbientMusic", "PlaySpecialMusic",
      "SetGlobalVolume", "IsKeyDown"};
  for (const char* name : kRegistered) EXPECT_TRUE(names.count(name)) << name << " is not registered";
  // Not built yet: the use requests wait for an answer this game does not give, and books
  // open in a window of their own.
  for (const char* name : {"RequestItemUse", "RequestKeyUse", "ShowBook"}) EXPECT_FALSE(names.count(name)) << name;
}
