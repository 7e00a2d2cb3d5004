// Items: the frame animation over the game clock, opening and closing, door mode, the walls an
// item carries, its reach test; then the demo levels: the village chest opened by its use
// script, the cellar door that turns open (its wall no longer blocking the way) and shut, and
// the bucket that glows on the cellar floor.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "TestSupport.h"
#include "WorldFixture.h"
#include "core/Error.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/objects/ItemObj.h"

namespace {

constexpr float kPi = 3.14159265f;

class ItemObjTest : public WorldFixture {
 protected:
  ItemObj* AddItem(float first, float second, float speed, bool loop) {
    auto* item = new ItemObj();
    item->cfgID = "lever";
    item->x = 200;
    item->y = 200;
    item->startFrame = first;
    item->endFrame = second;
    item->animSpeed = speed;
    item->loop = loop ? 1 : 0;
    world.AddObj(item, 0, false);
    item->creationTime = world.ownGameTime;
    return item;
  }
  void At(double t) { world.ownGameTime = t; }
};

TEST_F(ItemObjTest, TheAnimationFollowsTheClockWithinItsRange) {
  ItemObj* looping = AddItem(10, 20, 4, true);
  ItemObj* once = AddItem(10, 20, 4, false);
  struct Case {
    double time;
    float loopFrame, onceFrame;
  } cases[] = {{0, 10, 10}, {1, 14, 14}, {2.5, 10, 20}, {3.75, 15, 20}, {100, 10, 20}};
  for (const Case& c : cases) {
    At(c.time);
    EXPECT_NEAR(looping->GetAniTime(), c.loopFrame, 1e-3f) << c.time;
    EXPECT_NEAR(once->GetAniTime(), c.onceFrame, 1e-3f) << c.time;
  }
  // A looping range of no length shows its start (no division by zero).
  ItemObj* empty = AddItem(7, 7, 1, true);
  At(123.4);
  EXPECT_FLOAT_EQ(empty->GetAniTime(), 7.0f);
  // Setters keep the formula and the frame they are given.
  At(10);
  once->SetAniTime(12);
  EXPECT_NEAR(once->GetAniTime(), 12.0f, 1e-4f);
  once->SetAniSpeed(2);
  EXPECT_NEAR(once->GetAniTime(), 12.0f, 1e-4f);
  At(11);
  EXPECT_NEAR(once->GetAniTime(), 14.0f, 1e-4f);
  once->SetObjectAni(30, 25, 26);
  EXPECT_EQ(once->startFrame, 25.0f);
  EXPECT_EQ(once->endFrame, 30.0f);
  EXPECT_NEAR(once->GetAniTime(), 26.0f, 1e-4f);
}

TEST_F(ItemObjTest, OpeningAndClosingReverseTheAnimationFromItsCurrentFrame) {
  ItemObj* chest = AddItem(0, 1, 1, false);
  At(0);
  EXPECT_TRUE(chest->SetAniDirection(1, true));  // closed: from the end backwards
  EXPECT_NEAR(chest->GetAniTime(), 1.0f, 1e-5f);
  At(2);
  EXPECT_NEAR(chest->GetAniTime(), 0.0f, 1e-5f);
  EXPECT_FALSE(chest->SetAniDirection(1, false));  // the same direction changes nothing
  EXPECT_TRUE(chest->SetAniDirection(0, false));
  At(2.5);
  EXPECT_NEAR(chest->GetAniTime(), 0.5f, 1e-5f);
  // Closed while opening: it turns back from where it is.
  EXPECT_TRUE(chest->SetAniDirection(1, false));
  At(2.75);
  EXPECT_NEAR(chest->GetAniTime(), 0.25f, 1e-5f);
}

TEST_F(ItemObjTest, DoorModeTurnsTheItemAndItsWallsOverTheAnimation) {
  ItemObj* door = AddItem(0, 1, 2, false);
  door->SetAngle(0.0f);
  const int wallId = AddWall({150, 200}, {250, 200});
  door->AddWallChild(world.GetWallChecked(wallId), -50, 0, 50, 0);
  door->SetDoorMode(1);
  At(0);
  door->SetAniSpeed(-2);  // closed: resting on the first frame
  door->direction = 1;
  EXPECT_EQ(world.TraceLine(nullptr, nullptr, WorldCtrl::kTraceWalls, 0, nullptr, 0, 0, 220, 150, 220, 250), 0);
  door->SetAniDirection(0, false);
  for (int i = 1; i <= 5; ++i) Advance(0.1f);
  // Open: a quarter turn clockwise, the wall along the y axis through the item.
  EXPECT_NEAR(door->GetAngle(), -kPi / 2, 1e-4f);
  const VSD_WallIntern& wall = *world.GetWallChecked(wallId);
  EXPECT_NEAR(wall.start.x, 200.0f, 1e-3f);
  EXPECT_NEAR(wall.start.y, 250.0f, 1e-3f);
  EXPECT_NEAR(wall.end.y, 150.0f, 1e-3f);
  EXPECT_EQ(world.TraceLine(nullptr, nullptr, WorldCtrl::kTraceWalls, 0, nullptr, 0, 0, 220, 150, 220, 250), 1);
  // Door mode 1 to 2 negates the animation time; 0 to 1 does not.
  door->aniTime = 0.5f;
  door->SetDoorMode(2);
  EXPECT_FLOAT_EQ(door->aniTime, -0.5f);
  ItemObj* other = AddItem(0, 1, 1, false);
  other->aniTime = 0.5f;
  other->SetDoorMode(1);
  EXPECT_FLOAT_EQ(other->aniTime, 0.5f);
}

TEST_F(ItemObjTest, ScalingWithWallsStretchesTheWallChildren) {
  ItemObj* crate = AddItem(0, 0, 1, false);
  const int wallId = AddWall({190, 200}, {210, 200});
  crate->AddWallChild(world.GetWallChecked(wallId), -10, 0, 10, 0);
  crate->SetScale3D(2, 1, 1, true, false);
  EXPECT_FLOAT_EQ(crate->GetWallChild(0).start.x, -20.0f);
  EXPECT_FLOAT_EQ(crate->GetWallChild(0).end.x, 20.0f);
  EXPECT_NEAR(world.GetWallChecked(wallId)->end.x, 220.0f, 1e-3f);
  // A box of fewer than four walls uses the distance test.
  crate->hasWallBox = 1;
  crate->size = 5;
  EXPECT_TRUE(crate->IsPointInReach(203, 200, 0));
  EXPECT_FALSE(crate->IsPointInReach(260, 200, 0));
  // Deleting the item's walls leaves no dangling wall behind.
  crate->RemoveWallChildren(false);
  EXPECT_EQ(crate->GetWallChildCount(), 0);
  EXPECT_EQ(world.GetWallChecked(wallId), nullptr);
}

TEST_F(ItemObjTest, ItemErrorsNameTheirClass) {
  ItemObj* item = AddItem(0, 1, 1, false);
  item->model = std::make_shared<ObjectModel>();
  item->model->scene = std::make_unique<RVM_3dScene>();
  item->transformationSet = 1;
  EXPECT_THROW(item->SetTransformation(0, false), ErrorMsg);
  EXPECT_TRUE(LogHas("Error:ItemObj: lever: multiple SetTransformation")) << Log();
}

// --- the demo levels ------------------------------------------------------------------------

// The controller as the game's view set-up leaves it: actions and strategies loaded, so that
// the levels' creatures find theirs.
class DemoCtrl : public GameCtrl {
 public:
  DemoCtrl() {
    LoadActions();
    LoadStrategies();
  }
  void OpenObjectEntries(const char* file) {
    worldObjectEntries.SetIndexKey("desc");
    ASSERT_EQ(worldObjectEntries.Open(file), 0);
  }
  void SetClock(double t) { gameClock = t; }
};

class DemoItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  }
  void TearDown() override {
    if (ctrl) ctrl->GetWorld().SetScriptHost(nullptr);
    g_LogTimeSuffix = true;
  }
  void Load(const char* objects, const char* level) {
    ctrl = std::make_unique<DemoCtrl>();
    ctrl->OpenObjectEntries(objects);
    ctrl->currentLevelName = level;
    try {
      ASSERT_GE(ctrl->LoadVsdLevel(level, false, nullptr, true), 0);
    } catch (const ErrorMsg& e) {
      FAIL() << e.className << ": " << e.message;
    }
    host = std::make_unique<GameScriptHost>(*ctrl);
    ctrl->GetWorld().SetScriptHost(host.get());
    // Headless there is no view to choose the active cells: the whole level runs.
    ctrl->GetWorld().ActivateAllCells();
  }
  void Advance(double seconds) {
    WorldCtrl& world = ctrl->GetWorld();
    for (double t = 0; t < seconds - 1e-9; t += 0.1) {
      clock += 0.1;
      ctrl->SetClock(clock);
      world.Update(0.1f);
    }
  }
  ItemObj* FindDoor() {
    WorldCtrl& world = ctrl->GetWorld();
    for (int i = 0; i < world.GetElementCount(); ++i)
      if (auto* item = dynamic_cast<ItemObj*>(world.GetElementByOrder(i)); item && item->GetDoorMode() != 0)
        return item;
    return nullptr;
  }

  std::unique_ptr<DemoCtrl> ctrl;
  std::unique_ptr<GameScriptHost> host;
  double clock = 0.0;
};

TEST_F(DemoItemTest, TheVillageChestOpensByItsUseScript) {
  Load("levels\\village\\objects.cfg", "levels\\village\\village.vsd");
  WorldCtrl& world = ctrl->GetWorld();
  auto* chest = dynamic_cast<ItemObj*>(world.FindObjByName("chest", nullptr));
  ASSERT_NE(chest, nullptr);
  EXPECT_TRUE(chest->GetScene());
  Advance(1.5);
  EXPECT_NEAR(chest->GetAniTime(), 0.0f, 1e-4f);  // closed
  EXPECT_EQ(chest->GetDirection(), 1);
  ctrl->UseObject(chest, -1, 1);
  ctrl->GetWorld().ProcessWorldEventQueue();
  EXPECT_EQ(chest->GetDirection(), 0) << ReadWholeFile("logfile.txt");
  Advance(0.5);
  EXPECT_NEAR(chest->GetAniTime(), 0.5f, 0.01f);
  Advance(1.0);
  EXPECT_NEAR(chest->GetAniTime(), 1.0f, 1e-4f);  // open, and stays so
}

TEST_F(DemoItemTest, TheCellarDoorTurnsOpenAndShutWithItsWall) {
  Load("levels\\cellar\\objects.cfg", "levels\\cellar\\cellar.vsd");
  WorldCtrl& world = ctrl->GetWorld();
  ItemObj* door = FindDoor();
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->cfgID, "Cellar door");
  ASSERT_EQ(door->GetWallChildCount(), 1);
  EXPECT_TRUE(door->toggleOnUse);
  // The way from the first room into the second passes the door at y = 450.
  auto passes = [&] {
    return world.TraceLine(nullptr, nullptr, WorldCtrl::kTraceWalls, 0, nullptr, 0, 0, 450, 450, 550, 450) == 1;
  };
  Advance(1.0);
  EXPECT_FALSE(passes());
  const float closed = door->GetAngle();
  ctrl->UseObject(door, -1, 1);
  Advance(1.0);
  EXPECT_NEAR(std::fabs(door->GetAngle() - closed), kPi / 2, 1e-3f);
  EXPECT_TRUE(passes());
  // Used again it closes: the wall is back across the way.
  ctrl->UseObject(door, -1, 1);
  Advance(1.0);
  EXPECT_NEAR(door->GetAngle(), closed, 1e-3f);
  EXPECT_FALSE(passes());
  const VSD_WallIntern& wall = *door->GetWallChild(0).wall;
  EXPECT_NEAR(wall.start.x, 500.0f, 0.01f);
  EXPECT_NEAR(wall.end.x, 500.0f, 0.01f);
}

TEST_F(DemoItemTest, TheCellarBucketGlowsOnTheFloor) {
  Load("levels\\cellar\\objects.cfg", "levels\\cellar\\cellar.vsd");
  auto* bucket = dynamic_cast<ItemObj*>(ctrl->GetWorld().FindObjByName("bucket", nullptr));
  ASSERT_NE(bucket, nullptr);
  EXPECT_EQ(bucket->glowType, 1);
  EXPECT_FLOAT_EQ(bucket->glowSize, 40.0f);
  EXPECT_TRUE(bucket->NeedsTranslucentPass());
  EXPECT_TRUE(bucket->IsTranslucent());
  EXPECT_EQ(bucket->glowColor & 0x00ffffffu, 0x00ffd94du);
}

}  // namespace
