#pragma once
// The tests of new games on the demo levels: NewGameTest copies the demo levels into the
// test's folder and starts without a working savegame folder, on a plain log (PlainLogTest);
// NewGameCtrl is the controller as the game's view set-up leaves it for a new game: actions and
// strategies loaded, so that the levels' creatures find theirs, and the network-state flag and
// the player's input controller with which the new game places the hero.

#include <filesystem>

#include "PlainLogTest.h"
#include "TestSupport.h"
#include "game/control/GameCtrl.h"
#include "world/creatures/InputCtrl.h"

class NewGameCtrl : public GameCtrl {
 public:
  NewGameCtrl() {
    LoadActions();
    LoadStrategies();
    networkStateFlag = 1;
    AddInputCtrl(new InputCtrl(1), 1);
  }
};

class NewGameTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    std::filesystem::remove_all("current");
  }
};
