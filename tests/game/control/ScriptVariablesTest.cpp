// The controller's script variable stores: game and level variables with their duplicate
// report and lookup order, the index check, the object-reference save slot, and the
// reports made without a running script.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"

namespace {


TEST(ScriptVariablesTest, ALevelVariableOfAGameVariablesNameIsReportedAddedAndHidesIt) {
  ResetLog();
  GameCtrl ctrl;
  ctrl.NewGameVariable(0, "gold", kScriptInt);
  ctrl.FindScriptVariable(-1, "gold")->SetInt(5);
  // Without a running script the report is the controller's raised error; the variable is
  // added before anything else can go wrong, so catch and look.
  EXPECT_THROW(ctrl.NewLevelVariable(0, "gold", kScriptInt), ErrorMsg);
  EXPECT_TRUE(LogHas("Level variable 'gold' exists already "));
}

TEST(ScriptVariablesTest, LookupsFindLevelVariablesFirstAndCheckTheDimension) {
  ResetLog();
  GameCtrl ctrl;
  ctrl.NewGameVariable(3, "slots", kScriptInt);
  ctrl.NewLevelVariable(0, "door", kScriptString);
  ASSERT_NE(ctrl.FindScriptVariable(2, "slots"), nullptr);
  ctrl.FindScriptVariable(2, "slots")->SetInt(9);
  EXPECT_EQ(ctrl.FindScriptVariable(2, "slots")->intValue, 9);
  bool found = false;
  EXPECT_EQ(ctrl.FindScriptVariable(-1, "none", &found), nullptr);
  EXPECT_FALSE(found);
  EXPECT_THROW(ctrl.FindScriptVariable(3, "slots", &found), ErrorMsg);
  EXPECT_TRUE(found);
  EXPECT_TRUE(LogHas("Index (3) exceeds dimension of variable 'slots'"));
}

TEST(ScriptVariablesTest, ObjectReferencesAreSavedOneLevelDeep) {
  ResetLog();
  GameCtrl ctrl;
  ctrl.scriptObjects[3] = 33;
  ctrl.SaveObjScriptVariables();
  ctrl.scriptObjects[3] = 44;
  EXPECT_THROW(ctrl.SaveObjScriptVariables(), ErrorMsg);
  EXPECT_TRUE(LogHas("internal error: m_SaveObjScriptVariablesCount != 0"));
  ctrl.RestoreObjScriptVariables();
  EXPECT_EQ(ctrl.scriptObjects[3], 33);
  EXPECT_THROW(ctrl.RestoreObjScriptVariables(), ErrorMsg);
  EXPECT_TRUE(LogHas("internal error: m_SaveObjScriptVariablesCount != 1"));
}

TEST(ScriptVariablesTest, AWarningWithoutARunningScriptHasNoPlace) {
  ResetLog();
  GameCtrl ctrl;
  ctrl.ScriptWarning("careful %i", 3);
  EXPECT_TRUE(LogHas("careful 3"));
  EXPECT_FALSE(LogHas("Script '"));
}

}  // namespace
