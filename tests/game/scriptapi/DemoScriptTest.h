#pragma once
// The demo cellar with the game's script binding, for tests that run the engine's script
// functions on a real level: its world objects, walls, lights, items and stories. The
// controller records the calls it is asked to relay; a script's result is described as
// "Int 3", "Float 1.50", "String abc" or "void", so that tables compare it as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ScriptValueText.h"
#include "ScriptWorldTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/InputCtrl.h"

class DemoRelayCtrl : public GameCtrl {
 public:
  // As the game's view set-up leaves it: the player's input controller, and the flag with
  // which a new game makes the hero.
  DemoRelayCtrl() {
    networkStateFlag = 1;
    AddInputCtrl(new InputCtrl(1), 1);
  }
  // "name/count/element id/flag1/flag2" of each relayed call.
  std::vector<std::string> relayed;
  void RelayScriptCall(const char* name, ScriptArgument*, int count, WorldElem* element, int flag1,
                       int flag2) override {
    relayed.push_back(RelayedCallText(name, count, element, flag1, flag2));
  }
  using GameCtrl::creaturePrototypes;
  using GameCtrl::inputCtrls;
  using GameCtrl::objectPrototypes;
  using GameCtrl::selectMenu;
};

// The script world's host, script runs, log and tear-down, on the demo cellar in place of its
// empty grid: this SetUp makes the world itself.
class DemoScriptTest : public ScriptWorldTest<DemoRelayCtrl> {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    g_ScriptNumberOfDigits = 2;
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    CopyDemoItems(BRASK_BUILD_DATA_DIR);
    for (const char* file : {"cfg/stories.cfg", "cfg/functions.cfg"})
      std::filesystem::copy_file(std::string(BRASK_BUILD_DATA_DIR) + "/" + file, file,
                                 std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all("current");
    ctrl = new DemoRelayCtrl();
    ctrl->LoadConstantsFile();
    ctrl->LoadFunctions();
    ctrl->LoadActions();
    ctrl->LoadStrategies();
    ctrl->LoadTreasureLists();
    ctrl->ReadItemDefinitions("cfg\\items.cfg");
    host = new GameScriptHost(*ctrl);
    world = &ctrl->GetWorld();
    world->SetScriptHost(host);
    hero = ctrl->StartNewGame("levels\\cellar\\cellar.cfg");
    ASSERT_NE(hero, nullptr) << Log();
    world->ActivateAllCells();
    ctrl->relayed.clear();
    ResetLog();
  }
  // The return value of "return <expression>;" described.
  std::string Eval(const std::string& expression) { return Describe(Run("return " + expression + ";")); }
  static std::string Describe(const ScriptArgument& value) {
    return DescribeScriptValue(value, {"Int ", "Float %.2f", "String ", "void", nullptr});
  }
  // The id of the element of that world ID, as the scripts find it.
  int Id(const char* worldId) {
    WorldElem* element = world->FindObjByName(worldId, nullptr);
    EXPECT_NE(element, nullptr) << worldId;
    return element ? element->objectId : -1;
  }
  static std::string S(int id) { return std::to_string(id); }

  // Each call must leave its message in the log and must not be relayed.
  struct RefusedCall {
    std::string code;
    std::string message;
  };
  void ExpectRefused(const std::vector<RefusedCall>& calls) {
    for (const RefusedCall& c : calls) {
      ResetLog();
      ctrl->relayed.clear();
      Run(c.code);
      EXPECT_TRUE(LogHas(c.message)) << c.code << "\n" << Log();
      EXPECT_TRUE(ctrl->relayed.empty()) << c.code;
    }
  }

  CreatureObj* hero = nullptr;
};
