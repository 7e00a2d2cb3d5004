#pragma once
// A world with the game's script binding for tests that run scripts as the game runs them:
// the controller of the test's own kind, its script host, a 4 x 4 element grid with every
// cell active, and the log read back without time suffixes.
#include <gtest/gtest.h>

#include <string>

#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/control/WorldCtrl.h"

// A call a test controller is asked to relay, as "name/count/element id/flag1/flag2" (id -1
// without an element).
inline std::string RelayedCallText(const char* name, int count, const WorldElem* element, int flag1, int flag2) {
  return std::string(name) + "/" + std::to_string(count) + "/" + std::to_string(element ? element->objectId : -1) +
         "/" + std::to_string(flag1) + "/" + std::to_string(flag2);
}

template <class Ctrl>
class ScriptWorldTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    g_ScriptNumberOfDigits = 2;
    ctrl = new Ctrl();
    host = new GameScriptHost(*ctrl);
    world = &ctrl->GetWorld();
    world->SetScriptHost(host);
    world->ResetElementGrid(4, 4);
    world->ActivateAllCells();
  }
  void TearDown() override {
    world->SetScriptHost(nullptr);
    delete ctrl;
    delete host;
    PlainLogTest::TearDown();
    g_ScriptNumberOfDigits = 2;
  }
  // Runs the inline script and gives its return value.
  ScriptArgument Run(const std::string& code) {
    world->CallScript(code.c_str(), nullptr, 1, 0, "test", 0, 255);
    return world->GetScriptReturnValue();
  }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
  static bool LogHas(const std::string& text) { return Log().find(text) != std::string::npos; }

  Ctrl* ctrl = nullptr;
  GameScriptHost* host = nullptr;
  WorldCtrl* world = nullptr;
};
