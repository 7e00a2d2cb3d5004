// The demo cellar's dart trap: the level's tick script fires it through the "Shoot" script
// function, and its darts fly along the south wall of the east room into the wall between the
// rooms.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/control/NewGameTest.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/Projectile.h"

namespace {

class DartTrapTest : public NewGameTest {};

// The cellar's tick script makes the dart trap in the east room fire along the south wall;
// its darts fly west and end at the wall between the rooms.
TEST_F(DartTrapTest, TheCellarsTickScriptFiresAlongTheWall) {
  NewGameCtrl ctrl;
  GameScriptHost host(ctrl);
  ctrl.GetWorld().SetScriptHost(&host);
  ASSERT_NE(ctrl.StartNewGame("levels\\cellar\\cellar.cfg"), nullptr);
  WorldCtrl& world = ctrl.GetWorld();
  ASSERT_NE(world.FindObjByName("Dart trap", nullptr), nullptr) << ReadLog();
  std::set<int32_t> darts;  // by their random tags
  float westmost = 1e9f;
  for (int frame = 0; frame < 60; ++frame) {
    // The active cells around the camera's point, as the frame's camera update sets them.
    world.SetActiveArea(250.0f, 250.0f);
    ctrl.GameMove(0.05f);
    for (int i = 0; i < world.GetElementCount(); ++i)
      if (auto* dart = dynamic_cast<Projectile*>(world.GetElementByOrder(i))) {
        darts.insert(dart->MyRnd);
        westmost = std::min(westmost, dart->GetPos().x);
        EXPECT_NEAR(dart->GetPos().y, 850.0f, 1.0f);
      }
  }
  EXPECT_GE(darts.size(), 4u);
  EXPECT_GT(westmost, 500.0f);
  EXPECT_LT(westmost, 530.0f);
  EXPECT_EQ(ReadLog().find("function Shoot"), std::string::npos) << ReadLog();
  world.SetScriptHost(nullptr);
}

}  // namespace
