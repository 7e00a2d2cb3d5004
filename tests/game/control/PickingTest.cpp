// Mouse picking in a small world: rays against a floor with a ridge, against elements with a
// 3D object's box in the element grid, the floor hiding an element behind it, and the mouse
// queries through the camera of an off-screen device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "OffscreenDevice.h"
#include "SmallFloor.h"
#include "TestSupport.h"
#include "VectorExpectations.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"

namespace {

void ExpectVec(const Vec3& got, const Vec3& want, float tolerance = 0.05f) {
  ExpectNearVec(got, want, tolerance);
}

class PickCtrl : public GameCtrl {
 public:
  int modal = 0;
  int IsModalGuiOpen(int) override { return modal; }
};

class PickingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    MakePickingWorld(ctrl.GetWorld());
  }

  // An element whose 3D object is the box from (x - 20, y - 20, zLow) to (x + 20, y + 20, zHigh).
  WorldElem* AddBoxElement(const char* name, float x, float y, float zLow, float zHigh) {
    auto* e = new ItemObj();
    e->cfgID = name;
    e->x = x;
    e->y = y;
    e->size = 20.0f;
    e->model = std::make_shared<ObjectModel>();
    e->model->scene = std::make_unique<RVM_3dScene>();
    RVM_3dScene& scene = *e->model->scene;
    scene.SetBox({-20.0f, -20.0f, zLow}, {20.0f, 20.0f, zHigh});
    scene.worldMatrix.SetTranslation(x, y, 0.0f);
    ctrl.GetWorld().AddObj(e, 0, false);
    return e;
  }

  PickCtrl ctrl;
};

TEST_F(PickingTest, RaysMeetTheFloor) {
  WorldCtrl& world = ctrl.GetWorld();
  MakeFloor(world, 0.0f, 10, 11, 200.0f);  // a ridge of 200 at x 640 to 704
  struct Case {
    Vec3 origin, direction;
    float offset;
    bool hit;
    Vec3 point;
  } cases[] = {
      {{100, 100, 500}, {0, 0, -1}, 0, true, {100, 100, 0}},           // straight down
      {{100, 100, 500}, {0, 0, -5}, 30, true, {100, 100, 30}},         // on the raised floor
      {{0, 500, 500}, {1, 0, -1}, 0, true, {500, 500, 0}},             // oblique
      {{0, 500, 500}, {2, 0, -2}, 20, true, {480, 500, 20}},           // not normalised, raised
      {{500, 500, 250}, {1, 0, -0.5f}, 0, true, {0, 500, 0}},          // hits the ridge's slope
      {{100, 100, 500}, {0, 0, 1}, 0, false, {}},                      // upward
      {{100, 100, -10}, {0, 0, -1}, 0, false, {}},                     // starting below
      {{100, 100, 10}, {0, 0, -1}, 30, false, {}},                     // below the raised floor
      {{-500, -500, 100}, {-1, 0, -1}, 0, false, {}},                  // away from the level
      {{100, 100, 250}, {1, 0, 0}, 0, false, {}},                      // level, over the ridge
      {{100, 100, 50}, {0, 0, 0}, 0, false, {}},                       // no direction
  };
  for (const Case& c : cases) {
    Vec3 point;
    ASSERT_EQ(world.PickFloor(c.origin, c.direction, c.offset, point), c.hit)
        << c.origin.x << "," << c.origin.z << " dir " << c.direction.x << "," << c.direction.z;
    if (!c.hit) continue;
    if (c.point.x == 0.0f && c.point.z == 0.0f) {
      // On the ridge's slope between x 576 and 640 the ray's height is the floor's.
      EXPECT_GT(point.x, 576.0f);
      EXPECT_LT(point.x, 640.0f);
      EXPECT_NEAR(point.z, world.GetFloorHeight(point.x, point.y), 0.05f);
      EXPECT_NEAR(point.z, 250.0f - 0.5f * (point.x - 500.0f), 0.05f);
    } else {
      ExpectVec(point, c.point);
    }
  }
  // The level without a floor has nothing to hit.
  WorldCtrl empty;
  Vec3 point;
  EXPECT_FALSE(empty.PickFloor({0, 0, 100}, {0, 0, -1}, 0.0f, point));
}

TEST_F(PickingTest, TheNearestAcceptedElementAlongTheRayWins) {
  AddBoxElement("near", 200.0f, 500.0f, 0.0f, 400.0f);
  WorldElem* middle = AddBoxElement("middle", 300.0f, 500.0f, 0.0f, 400.0f);
  AddBoxElement("aside", 300.0f, 800.0f, 0.0f, 400.0f);
  const Vec3 origin{0.0f, 500.0f, 500.0f}, direction{1.0f, 0.0f, -1.0f};
  const float root2 = std::sqrt(2.0f);

  float d = -1.0f;
  WorldElem* nearest = ctrl.PickElementAlongRay(origin, direction, 0.0f, &d, nullptr);
  ASSERT_NE(nearest, nullptr);
  EXPECT_EQ(nearest->cfgID, "near");
  EXPECT_NEAR(d, 180.0f * root2, 0.5f);  // where the ray enters the box at x 180

  OnlyNamed onlyMiddle("middle");
  EXPECT_EQ(ctrl.PickElementAlongRay(origin, direction, 0.0f, &d, &onlyMiddle), middle);
  EXPECT_NEAR(d, 280.0f * root2, 0.5f);
  OnlyNamed onlyAside("aside");
  EXPECT_EQ(ctrl.PickElementAlongRay(origin, direction, 0.0f, &d, &onlyAside), nullptr);
  // A tolerance widens the boxes: a ray starting 10 beside "aside" and moving away misses it,
  // a ray passing 10 beside it hits with a tolerance of 15.
  EXPECT_EQ(ctrl.PickElementAlongRay({300.0f, 770.0f, 500.0f}, {0.0f, -1.0f, -1.0f}, 15.0f, &d, &onlyAside),
            nullptr);
  EXPECT_NE(ctrl.PickElementAlongRay({330.0f, 800.0f, 500.0f}, {0.0f, 0.0f, -1.0f}, 15.0f, &d, &onlyAside),
            nullptr);

  // Only the grid cells around the view centre are searched.
  WorldCtrl& world = ctrl.GetWorld();
  world.viewCentre = {3900.0f, 3900.0f};
  world.viewRadius = 100.0f;
  EXPECT_EQ(ctrl.PickElementAlongRay(origin, direction, 0.0f, &d, nullptr), nullptr);
}

// The floor hides an element behind the point where the ray meets it.
TEST_F(PickingTest, TheFloorHidesElementsBehindIt) {
  WorldElem* before = AddBoxElement("before", 300.0f, 500.0f, 0.0f, 400.0f);
  AddBoxElement("behind", 700.0f, 500.0f, -400.0f, 400.0f);
  const Vec3 origin{0.0f, 500.0f, 500.0f}, direction{1.0f, 0.0f, -1.0f};
  const float root2 = std::sqrt(2.0f);

  uint8_t floorFirst = 7;
  float distance = -1.0f;
  EXPECT_EQ(ctrl.PickAlongRay(origin, direction, nullptr, 0.0f, &floorFirst, &distance, false), before);
  EXPECT_EQ(floorFirst, 0);
  EXPECT_NEAR(distance, 280.0f * root2, 0.5f);

  // Behind the floor point (x 500): the floor, its distance, no element.
  OnlyNamed onlyBehind("behind");
  EXPECT_EQ(ctrl.PickAlongRay(origin, direction, &onlyBehind, 0.0f, &floorFirst, &distance, false), nullptr);
  EXPECT_EQ(floorFirst, 1);
  EXPECT_NEAR(distance, 500.0f * root2, 0.5f);
  // Nothing at all: the floor.
  OnlyNamed none("none");
  floorFirst = 0;
  EXPECT_EQ(ctrl.PickAlongRay(origin, direction, &none, 0.0f, &floorFirst, &distance, false), nullptr);
  EXPECT_EQ(floorFirst, 1);
  // The flag raises the floor test's origin by f: the floor point moves to x 600.
  EXPECT_EQ(ctrl.PickAlongRay(origin, direction, &none, 100.0f, &floorFirst, &distance, true), nullptr);
  EXPECT_NEAR(distance, 600.0f * root2, 0.5f);
  // The outputs are optional.
  EXPECT_EQ(ctrl.PickAlongRay(origin, direction, nullptr, 0.0f, nullptr, nullptr, true), before);
  // An element a little behind the floor point, within a tenth of a tile, is still picked.
  AddBoxElement("at the floor", 520.0f, 500.0f, -400.0f, 400.0f);
  OnlyNamed atFloor("at the floor");
  EXPECT_NE(ctrl.PickAlongRay(origin, direction, &atFloor, 0.0f, &floorFirst, &distance, false), nullptr);
  EXPECT_NEAR(distance, 500.0f * root2, 0.5f);
}

TEST_F(PickingTest, TheMouseQueriesNeedAHeroAndNoModalWindow) {
  Vec2 terrain;
  Vec3 point;
  EXPECT_FALSE(ctrl.GetMouseTerrainPos(terrain, 0.0f));  // no hero
  EXPECT_FALSE(ctrl.GetMouseWorldPos(point, 0.0f));
  CreatureObj hero;
  ctrl.SetMainCharacter(&hero);
  ctrl.modal = 1;
  EXPECT_FALSE(ctrl.GetMouseTerrainPos(terrain, 0.0f));
  EXPECT_FALSE(ctrl.GetMouseWorldPos(point, 0.0f));
  ctrl.modal = 0;
  ctrl.gameMode = 2;
  EXPECT_FALSE(ctrl.GetMouseTerrainPos(terrain, 0.0f));
  EXPECT_FALSE(ctrl.GetMouseWorldPos(point, 0.0f));
  ctrl.SetMainCharacter(nullptr);
}

// Through the device's camera: the mouse at the screen's centre looks along the view.
TEST_F(PickingTest, TheMouseRayComesFromTheCamera) {
  OffscreenDevice device(320, 240, true);
  ASSERT_TRUE(g_Gfx && g_Gfx->IsDeviceCreated());
  g_Gui->SetMouseWindowPos(160, 120);
  CreatureObj hero;
  hero.z = 0.0f;
  ctrl.SetMainCharacter(&hero);
  // The camera places the view window; a window of 32 tiles around its centre holds the floor.
  WorldCtrl& world = ctrl.GetWorld();
  world.windowW = world.windowH = 32;
  world.windowCX = world.windowCY = 16;
  world.windowClasses.assign(32 * 32, 0);
  ctrl.ApplyCameraOrbit({500.0f, 500.0f}, 0.0f, 400.0f, 0.6f, 0.3f, -1.0f, 0.0f);
  const Vec3 eye = ctrl.GetWorld().cameraEye, lookAt = ctrl.GetWorld().cameraTarget;
  ExpectVec(GameCtrl::GetCameraPosition(), eye, 0.1f);

  // Where the view line meets the plane z = 0 and z = 50.
  auto onPlane = [&](float h) { return eye + (lookAt - eye) * ((eye.z - h) / (eye.z - lookAt.z)); };
  Vec2 terrain;
  ASSERT_TRUE(ctrl.GetMouseTerrainPos(terrain, 0.0f));
  EXPECT_NEAR(terrain.x, onPlane(0.0f).x, 1.5f);
  EXPECT_NEAR(terrain.y, onPlane(0.0f).y, 1.5f);
  ASSERT_TRUE(ctrl.GetMouseTerrainPos(terrain, 50.0f));
  EXPECT_NEAR(terrain.x, 500.0f, 1.5f);
  EXPECT_NEAR(terrain.y, 500.0f, 1.5f);
  Vec3 point;
  ASSERT_TRUE(ctrl.GetMouseWorldPos(point, 0.0f));
  ExpectVec(point, onPlane(0.0f), 1.5f);

  // The element under the mouse.
  WorldElem* box = AddBoxElement("box", 500.0f, 500.0f, 0.0f, 100.0f);
  EXPECT_EQ(ctrl.PickAtMouse(nullptr, 0.0f), box);

  // Looking level, the ray runs along the plane: no point.
  ctrl.ApplyCameraOrbit({500.0f, 500.0f}, 0.0f, 400.0f, 1.5707964f, 0.3f, -1.0f, 0.0f);
  EXPECT_FALSE(ctrl.GetMouseTerrainPos(terrain, 0.0f));
  ctrl.SetMainCharacter(nullptr);
}

// Golden floor points under chosen mouse positions for two cameras over a floor with a ridge
// of 200 along x 640 to 704; each lies on the floor surface.
TEST_F(PickingTest, TheMouseFindsTheFloorUnderItForEachCamera) {
  OffscreenDevice device(320, 240, true);
  ASSERT_TRUE(g_Gfx && g_Gfx->IsDeviceCreated());
  WorldCtrl& world = ctrl.GetWorld();
  MakeFloor(world, 0.0f, 10, 11, 200.0f);
  world.windowW = world.windowH = 32;
  world.windowCX = world.windowCY = 16;
  world.windowClasses.assign(32 * 32, 0);
  CreatureObj hero;
  ctrl.SetMainCharacter(&hero);
  struct Case {
    float pitch, yaw;
    int mouseX, mouseY;
    bool hit;
    Vec3 point;
  } cases[] = {
      {0.6f, 0.3f, 160, 120, true, {532.68f, 510.11f, 0.0f}},  // the screen's centre
      {0.6f, 0.3f, 40, 200, true, {388.93f, 149.64f, 0.0f}},
      {0.6f, 0.3f, 300, 30, true, {627.48f, 1005.97f, 160.87f}},  // on the ridge's slope
      {0.9f, 3.4f, 160, 120, true, {682.75f, 548.30f, 200.0f}},  // on the ridge
      {0.9f, 3.4f, 10, 10, false, {}},  // beyond the level
      {0.9f, 3.4f, 250, 230, true, {820.25f, 401.82f, 0.0f}},
  };
  for (const Case& c : cases) {
    ctrl.ApplyCameraOrbit({500.0f, 500.0f}, 0.0f, 600.0f, c.pitch, c.yaw, -1.0f, 0.0f);
    g_Gui->SetMouseWindowPos(c.mouseX, c.mouseY);
    Vec3 point;
    ASSERT_EQ(ctrl.GetMouseWorldPos(point, 0.0f), c.hit) << c.mouseX << "," << c.mouseY;
    if (!c.hit) continue;
    ExpectVec(point, c.point, 0.5f);
    EXPECT_NEAR(point.z, world.GetFloorHeight(point.x, point.y), 0.05f);
  }
  ctrl.SetMainCharacter(nullptr);
}

}  // namespace
