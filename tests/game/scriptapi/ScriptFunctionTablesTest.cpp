// The engine's two function tables as a whole: every name is registered once, and in the table
// its first letter sends it to, so that no family's row is shadowed or never reached.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "game/scriptapi/ScriptFunctions.h"

namespace {

// Walks the rows returned by GameScriptFunctionRows and checks that each name sits once in the
// right table and that fixed lists of names are present. The helper repeats the first-letter rule,
// so the first test can compare the table a row was found in with the one its name leads to. It
// folds a lower-case letter to upper case and compares it with 'H': "getGold" gives 'G' and the
// A-G table, "HasKey" gives 'H' and the other one. The name must not be null, because its first
// character is read at once. The tests share no state.
bool SentToAtoG(const char* name) {
  char c = name[0];
  // Folding touches the letters a to z alone: 's' (115) becomes 'S' (83). Other characters go into
  // the comparison below as they are.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // The cast fixes the sign, whatever plain char is on the platform. A byte of 0x80 or more
  // therefore counts as negative and lands in the A-G half, as do digits and the terminator of an
  // empty name, while '_' (95) lands in the H-Z half.
  return static_cast<signed char>(c) < 'H';
}

// A row passes when its name and handler are set, its first letter leads to the table it was found
// in, and the name has not been met before. The handler, table and duplicate checks carry on after
// a failure, so one run can list several bad rows.
TEST(ScriptFunctionTablesTest, EveryNameIsRegisteredOnceInTheTableItsFirstLetterChooses) {
  // Declared outside both loops so that it gathers names across the two tables; a set made per
  // table would miss a name registered once in each. Names compare with their case, so "Speak" and
  // "speak" would count as two.
  std::set<std::string> seen;
  for (const bool atoG : {true, false}) {
    for (const ScriptFunctionEntry& row : GameScriptFunctionRows(atoG)) {
      // ASSERT rather than EXPECT: a null name ends the test here, before SentToAtoG reads its
      // first character and the set builds a std::string from it.
      ASSERT_NE(row.name, nullptr);
      EXPECT_NE(row.handler, nullptr) << row.name;
      EXPECT_EQ(SentToAtoG(row.name), atoG) << row.name << " is in the wrong table";
      // The insertion does two jobs: it records the name for later rows, and its second member is
      // false when the name was already in the set.
      EXPECT_TRUE(seen.insert(row.name).second) << row.name << " is registered twice";
    }
  }
  // Empty tables would pass the loops without a single check, so a known name from each half is
  // required: "GetObject" from A-G and "Speak" from H-Z.
  EXPECT_TRUE(seen.count("GetObject") && seen.count("Speak"));
}

// Every function the engine's two tables answer, by name: none may go missing from either.
TEST(ScriptFunctionTablesTest, BothTablesHoldEveryEngineFunction) {
  // Names of both tables go into one set, so this test finds a name that has vanished but not one
  // that sits in the wrong table; that is left to the test before.
  std::set<std::string> names;
  for (const bool atoG : {true, false})
    for (const ScriptFunctionEntry& row : GameScriptFunctionRows(atoG)) names.insert(row.name);
  // The check runs one way: a name listed here must be registered, while a registered name absent
  // from the list goes unnoticed. A new engine function therefore needs an entry here and a higher
  // count below. Spelling and case must match exactly, as in "SetAnicycleHeightCurve" beside
  // "SetAniCycleTime"; the order has no effect on the result.
  const char* const kEngineFunctions[] = {
      "ActivateEvent", "AddEffect", "AddExperience", "AddGold", "AddInfluence", "AddItemInfluence", "AddObject",
      "AddToInventory", "AddToSelectMenu", "AddWall", "AdjustVisibility", "AlertEnemy", "AlignCameraToHero",
      "AllowXMove", "AngleDistance", "AutoSave", "CallMobScript", "ClearAI", "ClearAction", "CloseGui",
      "CloseSelectMenu", "CopyToClipboard", "CountDown", "CoverMap", "DamageDirect", "DisableInput",
      "DisablePostRenderEffect", "Distance", "DistanceFromLine", "DoAction", "DrawWeapon", "DropFromInventory",
      "DropInventory", "EarthQuake", "EmptyInventory", "EnableInput", "EnablePostRenderEffect", "Error", "Event",
      "ExitProgram", "FadeIn", "FadeInLight", "FadeInWall", "FadeOut", "FadeOutLight", "FadeOutWall",
      "FadeOutWorld", "FreeUnused3dCreatures", "FreeUnused3dObjs", "FreeUnusedEffects", "FreeUnusedFloorTex",
      "FreeUnusedSounds", "GetAITarget", "GetAITargetPosX", "GetAITargetPosY", "GetAcStart",
      "GetAllCreaturesAttacking", "GetAllCreaturesInMob", "GetAllItemsInInventory", "GetAllLightsWithWorldID",
      "GetAllObjectsInLine", "GetAllObjectsWithCfgID", "GetAllObjectsWithParty", "GetAllObjectsWithWorldID",
      "GetAllObjectsWithinRadius", "GetAllWallsWithWorldID", "GetAllWallsWithinRadius", "GetAngle", "GetAngleWorld",
      "GetAniCycleTime", "GetAniSpeed", "GetAniTime", "GetCameraAngle", "GetCameraPitch", "GetCameraTargetDistance",
      "GetCameraTargetHeight", "GetCanMoveThroughFlags", "GetCenterObjectX", "GetCenterObjectY", "GetCenterObjectZ",
      "GetCfgConstant", "GetCfgID", "GetCfgObject", "GetCharacterLevel", "GetChild", "GetCombatMode",
      "GetConstantRotation", "GetCountDown", "GetCreator", "GetCreatureMesh", "GetCreatureTexture", "GetDieCycle",
      "GetEffectDuration", "GetExperience", "GetFOV_hor", "GetFOV_ver", "GetFadeOutValue", "GetFloorHeight",
      "GetForcePriority", "GetGameDifficulty", "GetGameMode", "GetGameSpeed", "GetGameTime", "GetGold", "GetHealth",
      "GetHeight", "GetImmortal", "GetInitTime", "GetIntersection", "GetIsFlying", "GetItemUses", "GetLanguage",
      "GetLastEnemy", "GetLevelDimensionX", "GetLevelDimensionY", "GetLevelID", "GetLevelName",
      "GetLevelProgressID", "GetLifeSpan", "GetLight", "GetLocalTimeString", "GetMana", "GetMass",
      "GetMightFromMonsterLevel", "GetMobFloatVariable", "GetMobID", "GetMonsterLevel", "GetMoveSpd", "GetName",
      "GetNameObject", "GetNearestCreature", "GetNearestEnemy", "GetNearestObjectWithCfgID",
      "GetNearestObjectWithMass", "GetNeedKey", "GetNumChilds", "GetNumPlayers", "GetNumberOfAliveCreatures",
      "GetNumberOfCreatures", "GetNumberOfDigits", "GetNumberOfItemsInInventory", "GetObject", "GetObjectFloat",
      "GetObjectSound", "GetObjectString", "GetObjectType", "GetParent", "GetParty", "GetPathMoveSpd",
      "GetPointPosition", "GetPosLocalX", "GetPosLocalY", "GetPosX", "GetPosY", "GetProjectileMaxDist",
      "GetRandomIntNumber", "GetRandomNumber", "GetRotAxisAngle", "GetRotSpd", "GetScale3D", "GetSize", "GetSolid",
      "GetSpecialMark", "GetStory", "GetStrategy", "GetSummonedCreatures", "GetTime", "GetTimeElapsed",
      "GetTotalDamageSinceLastAIReassess", "GetUseState", "GetUses", "GetWall", "GetWallCfgID", "GetWallChildren",
      "GetWallFloat", "GetWallObject", "GetWallParent", "GetWallPos", "GetWallSolid", "GetWallString",
      "GetWallUseState", "GetWallWorldID", "GetWorldID", "HasKey", "IsAniLooped", "IsBossFight", "IsCreature",
      "IsDead", "IsDebugMode", "IsEnemy", "IsInInventory", "IsInObject", "IsInfluenced", "IsKeyDown",
      "IsLineClearBetweenObjs", "IsMCDead", "IsNetworkGameRunning", "IsNetworkGameServer", "IsObjectOnScreen",
      "IsPositionWithinActiveArea", "IsProjectile", "IsValidGameVariable", "IsValidLevelVariable", "IsValidObject",
      "IsValidWall", "IsValidWorldID", "Kill", "KnockBack", "KnockDown", "LoadInventory", "LoadLevel", "LogToFile",
      "NewGameVariable", "NewLevelVariable", "NotifyNoMana", "PickUp", "PlayAmbientMusic", "PlayAniCycle",
      "PlayMusic", "PlaySound", "PlaySpecialMusic", "PlayVideo", "PreloadEffect", "PreloadFile", "PreloadObject",
      "PreloadSound", "ReAssessAI", "RefillHealth", "RefillMana", "RemoveChildren", "RemoveForcedActions",
      "RemoveFromInventory", "RemoveInfluence", "RemoveKnockBack", "RemoveLight", "RemoveObject",
      "RemoveQuestItems", "RemoveWall", "RequestDoNotDrawFrame", "RequestItemUse", "RequestKeyUse",
      "RequestRunScript", "ResetLevel", "RestartGame", "Revive", "RotateObjOnPlatform", "RunScript",
      "RunScriptAtClient", "SaveGame", "SaveInventory", "SaveMiniMap", "ScreenShot", "SelectMenu", "SetAIEvent",
      "SetAIMaxApproach", "SetAIStartEndAction", "SetAITarget", "SetAIZigZag", "SetAcStart", "SetActForce",
      "SetActionProperties", "SetActive", "SetAngle", "SetAngleFront", "SetAniCycleTime", "SetAniSpeed",
      "SetAniTime", "SetAnicycleHeightCurve", "SetAutoAction", "SetBlendType", "SetBoredCycle", "SetCameraMode",
      "SetCameraView", "SetCameraViewTarget", "SetCanMoveThroughFlags", "SetCharacterLevel", "SetColor",
      "SetColorAdd", "SetCombatMode", "SetConstantRotation", "SetCreator", "SetCreatureMesh", "SetCreatureTexture",
      "SetDebugMode", "SetDieCycle", "SetEffBy", "SetEventCount", "SetExperience", "SetExperienceGain",
      "SetFadeOutIfInView", "SetFloorObject", "SetFloorSize", "SetGameDifficulty", "SetGameMode", "SetGameSpeed",
      "SetGlobalVolume", "SetGlowType", "SetGuiColor", "SetHealth", "SetHeight", "SetHighlight", "SetImmortal",
      "SetImmunity", "SetInfoText", "SetInteractiveScenePos", "SetInventoryType", "SetIsDead", "SetIsFlying",
      "SetItemName", "SetItemOnTransfer", "SetItemOnUse", "SetItemUses", "SetKnockBackSpd", "SetLastEnemy",
      "SetLastTargetPos", "SetLevelAmbientCol", "SetLevelDiffuseCol", "SetLevelMusic", "SetLifeSpan", "SetLightCol",
      "SetLightLifeSpan", "SetLoopAni", "SetMana", "SetMass", "SetMaxFPS", "SetMinFPS", "SetMobFloatVariable",
      "SetMonsterLevel", "SetMovePath", "SetMoveSpd", "SetName", "SetNeedKey", "SetNumberOfDigits", "SetObjectAni",
      "SetObjectFloat", "SetObjectFloat_nt", "SetObjectOpacity", "SetObjectShader", "SetObjectSound",
      "SetObjectString", "SetOnAction", "SetOnActivate", "SetOnCollision", "SetOnDamage", "SetOnHeroDie",
      "SetOnInit", "SetOnKill", "SetOnUpdate", "SetOnUse", "SetOpacity", "SetParent", "SetParty", "SetPathGotoTime",
      "SetPathInterpolation", "SetPathLoop", "SetPathMoveSpd", "SetPathOrigin", "SetPathTime", "SetPause",
      "SetPickUp", "SetPos", "SetProjectileMaxDist", "SetRandomSeed", "SetReceiveDamage", "SetRotAxisAngle",
      "SetRotSpd", "SetRotateWithPath", "SetScale3D", "SetShowFPS", "SetSize", "SetSolid", "SetSpecialMark",
      "SetStartLevel", "SetStory", "SetStrategy", "SetStrategyID", "SetSummonedBy", "SetUseState", "SetUses",
      "SetVSize", "SetWallCanSeeThrough", "SetWallDoor", "SetWallEffBy", "SetWallFloat", "SetWallNeedKey",
      "SetWallOnCollision", "SetWallOnFailedUse", "SetWallOnLeave", "SetWallOnUse", "SetWallOpacity",
      "SetWallParent", "SetWallPos", "SetWallSolid", "SetWallString", "SetWallUseState",
      "SetWallVisibilityObstruct", "SetWallWorldID", "SetWorldID", "SetXPReceiver", "Shoot", "ShowBook",
      "ShowInventory", "ShowRiddleInventory", "Speak", "SubTitle", "SubTitleLength", "TransferFromInventory",
      "TransformByFunction", "UncoverMap", "Use", "UseWall", "Vect2Angle", "Wait", "WasConsoleUsed",
  };
  // Pins the length of the list, since a deleted entry would otherwise just mean one check fewer.
  // It also notices a lost comma: adjacent literals join, so "Use" and "UseWall" would become one
  // entry "UseUseWall" and the count would drop by one. A repeated entry counts twice, so putting
  // a copy of one name in place of another keeps the total.
  EXPECT_EQ(std::size(kEngineFunctions), 414u);
  for (const char* name : kEngineFunctions) EXPECT_TRUE(names.count(name)) << name << " is not registered";
}

}  // namespace

// The H-Z functions of the AI, item and use, hook, script, game-state and camera and sound
// families are all registered.
TEST(ScriptFunctionTablesTest, TheHtoZSecondHalfIsRegistered) {
  std::set<std::string> names;
  // Reads the H-Z table alone. A listed function moved to the A-G table would still satisfy the
  // test above but fails here.
  for (const ScriptFunctionEntry& row : GameScriptFunctionRows(false)) names.insert(row.name);
  // A selection grouped by family, without a fixed length, so a name removed from it is simply no
  // longer checked. An entry has to begin with a letter from H on, or a correctly placed function
  // would be reported as missing.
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
      "SetGlobalVolume", "IsKeyDown", "ShowBook",
      // the use requests
      "RequestItemUse", "RequestKeyUse"};
  // For a name that is in both lists, a failure here while BothTablesHoldEveryEngineFunction
  // passes means that the function is registered in the other table.
  for (const char* name : kRegistered) EXPECT_TRUE(names.count(name)) << name << " is not registered";
}
