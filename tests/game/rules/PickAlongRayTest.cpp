// The game's element pick along a ray in a small world: the nearest box hit wins, a mesh
// named "envelope" is the element's precise hull, only elements near the view are tested,
// and with nothing hit an element that the ray passes close to on screen is picked.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "DemoGame.h"
#include "DemoTranscript.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RTXLoader.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/control/OffscreenDevice.h"
#include "game/control/SmallFloor.h"
#include "game/rules/KorvexClickableElementCriteriaValidator.h"
#include "game/rules/KorvexGameCtrl.h"

namespace {

// One box of a text model: the mesh named name from low to high.
std::string BoxObject(const char* name, Vec3 low, Vec3 high) {
  std::string t = std::string("*GEOMOBJECT {\n  *NODE_NAME \"") + name + "\"\n  *NODE_TM {\n" +
                  "    *TM_ROW0 1 0 0\n    *TM_ROW1 0 1 0\n    *TM_ROW2 0 0 1\n    *TM_ROW3 0 0 0\n  }\n" +
                  "  *MESH {\n    *MESH_NUMVERTEX 8\n    *MESH_NUMFACES 12\n    *MESH_VERTEX_LIST {\n";
  for (int c = 0; c < 8; ++c)
    t += Format("      *MESH_VERTEX %d %g %g %g\n", c, c & 1 ? high.x : low.x, c & 2 ? high.y : low.y,
                c & 4 ? high.z : low.z);
  t += "    }\n    *MESH_FACE_LIST {\n";
  static const int kSides[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (int s = 0; s < 6; ++s) {
    const int* q = kSides[s];
    t += Format("      *MESH_FACE %d: A: %d B: %d C: %d\n", 2 * s, q[0], q[1], q[2]);
    t += Format("      *MESH_FACE %d: A: %d B: %d C: %d\n", 2 * s + 1, q[0], q[2], q[3]);
  }
  return t + "    }\n  }\n}\n";
}

class PickAlongRayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    MakePickingWorld(ctrl.GetWorld());
  }

  // An element at (x, y) whose scene is the box of half width h from height 0 to top.
  ItemObj* AddBox(const char* name, float x, float y, float h, float top, float clickSize = -1.0f) {
    auto* e = NewElement(name, x, y, clickSize);
    e->model->scene = std::make_unique<RVM_3dScene>();
    e->model->scene->SetBox({-h, -h, 0.0f}, {h, h, top});
    ctrl.GetWorld().AddObj(e, 0, false);
    return e;
  }
  // An element whose scene is read from a text model of the given objects.
  ItemObj* AddModel(const char* name, float x, float y, const std::string& objects) {
    auto* e = NewElement(name, x, y, -1.0f);
    const std::string file = std::string(name) + ".rtx";
    WriteWholeFile(file, "*3DSMAX_RTXEXPORT 211\n" + objects);
    e->model->scene = std::make_unique<RVM_3dScene>();
    RTXLoader loader;
    loader.LoadScene(*e->model->scene, file.c_str(), 0);
    ctrl.GetWorld().AddObj(e, 0, false);
    return e;
  }
  static ItemObj* NewElement(const char* name, float x, float y, float clickSize) {
    auto* e = new ItemObj();
    e->cfgID = name;
    e->x = x;
    e->y = y;
    e->size = 20.0f;
    e->clickSize = clickSize;
    e->model = std::make_shared<ObjectModel>();
    return e;
  }

  // The game's pick of the object along a ray, its arguments spelled out.
  WorldElem* Pick(const Vec3& o, const Vec3& d, float tolerance, float* distance, ElementCriteriaValidator* validator) {
    return ctrl.PickObjectAlongRay(o.x, o.y, o.z, d.x, d.y, d.z, tolerance, distance, validator);
  }

  KorvexGameCtrl ctrl;
};

TEST_F(PickAlongRayTest, TheNearestHitWins) {
  WorldElem* near = AddBox("near", 200.0f, 500.0f, 20.0f, 400.0f);
  WorldElem* far = AddBox("far", 230.0f, 500.0f, 20.0f, 400.0f);  // overlaps "near" behind it
  AddBox("aside", 300.0f, 800.0f, 20.0f, 400.0f);
  const Vec3 origin{0.0f, 500.0f, 500.0f};
  const float root2 = std::sqrt(2.0f);
  struct Case {
    const char* what;
    Vec3 origin, direction;
    const char* only;  // null: every element
    WorldElem* picked;
    float distance;  // with a pick
  } cases[] = {
      {"the nearer of two", origin, {1.0f, 0.0f, -1.0f}, nullptr, near, 180.0f * root2},
      {"not normalised", origin, {3.0f, 0.0f, -3.0f}, nullptr, near, 180.0f * root2},
      {"the farther alone", origin, {1.0f, 0.0f, -1.0f}, "far", far, 210.0f * root2},
      {"straight down", {235.0f, 500.0f, 500.0f}, {0.0f, 0.0f, -1.0f}, nullptr, far, 100.0f},
      {"empty floor", {500.0f, 300.0f, 500.0f}, {0.0f, 0.0f, -1.0f}, nullptr, nullptr, 0.0f},
      {"beside every box", origin, {1.0f, 0.2f, -1.0f}, "aside", nullptr, 0.0f},
      {"no direction", origin, {0.0f, 0.0f, 0.0f}, nullptr, nullptr, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnlyNamed only(c.only ? c.only : "");
    float distance = -7.0f;
    EXPECT_EQ(Pick(c.origin, c.direction, 0.0f, &distance, c.only ? &only : nullptr), c.picked);
    EXPECT_NEAR(distance, c.picked ? c.distance : -7.0f, 0.5f);
  }
  // The scenes are placed only while they are tested.
  for (WorldElem* e : {near, far}) EXPECT_EQ(static_cast<ItemObj*>(e)->IsTransformationSet(), false);
  // Through the game's ray pick, which neither tests the floor nor moves the origin.
  float distance = 0.0f;
  uint8_t floorFirst = 9;
  EXPECT_EQ(ctrl.PickObjectAlongRayEx(origin.x, origin.y, origin.z, 1.0f, 0.0f, -1.0f, nullptr, 0.0f, &floorFirst, &distance, true), near);
  EXPECT_EQ(floorFirst, 0);
  EXPECT_NEAR(distance, 180.0f * root2, 0.5f);
}

TEST_F(PickAlongRayTest, OnlyElementsNearTheViewAreTested) {
  // 1000 beyond the view centre plus the view radius of 1000: within a view size of 1500 only.
  ItemObj* outside = AddBox("outside", 2512.0f, 512.0f, 20.0f, 400.0f);
  const Vec3 origin{2512.0f, 512.0f, 500.0f}, down{0.0f, 0.0f, -1.0f};
  float distance = 0.0f;
  outside->vsize = 999.0f;
  EXPECT_EQ(Pick(origin, down, 0.0f, &distance, nullptr), nullptr);
  outside->vsize = 1500.0f;
  EXPECT_EQ(Pick(origin, down, 0.0f, &distance, nullptr), outside);
  EXPECT_NEAR(distance, 100.0f, 0.5f);
}

TEST_F(PickAlongRayTest, AnEnvelopeMeshIsThePreciseHull) {
  // A wide body around a thin envelope at its west end.
  AddModel("hulled", 300.0f, 500.0f,
           BoxObject("body", {-50.0f, -50.0f, 0.0f}, {50.0f, 50.0f, 100.0f}) +
               BoxObject("envelope", {-50.0f, -10.0f, 0.0f}, {-30.0f, 10.0f, 100.0f}));
  const Vec3 down{0.0f, 0.0f, -1.0f};
  float distance = -7.0f;
  // Through the body beside the envelope: not picked, and no near miss either.
  EXPECT_EQ(Pick({320.0f, 500.0f, 500.0f}, down, 50.0f, &distance, nullptr), nullptr);
  EXPECT_EQ(distance, -7.0f);
  // Through the envelope: its top.
  WorldElem* picked = Pick({260.0f, 500.0f, 500.0f}, down, 0.0f, &distance, nullptr);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->cfgID, "hulled");
  EXPECT_NEAR(distance, 400.0f, 0.5f);
}

TEST_F(PickAlongRayTest, ANearMissOnScreenPicksASmallElement) {
  OffscreenDevice device(320, 240, false);
  ASSERT_TRUE(g_Gfx && g_Gfx->IsDeviceCreated());
  g_Gfx->SetPerspective(10.0f, 5000.0f, 0.8f);
  g_Gfx->SetLookAt({600.0f, 500.0f, 1000.0f}, {600.0f, 500.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, false);
  // A box of 10 across; the rays pass 7 beside it at a depth of 1000: 0.007 on screen.
  ItemObj* small = AddBox("small", 600.0f, 500.0f, 5.0f, 10.0f);
  const Vec3 beside{612.0f, 500.0f, 1000.0f}, down{0.0f, 0.0f, -1.0f};
  const float toPosition = std::sqrt(12.0f * 12.0f + 1000.0f * 1000.0f);
  struct Case {
    float clickSize, defaultTolerance;
    bool picked;
  } cases[] = {
      {-1.0f, 5.0f, true},   // the caller's tolerance: within 0.025
      {-1.0f, 1.0f, false},  // within 0.005 only
      {5.0f, 1.0f, true},    // the element's own tolerance
      {1.0f, 5.0f, false},
      {0.0f, 5.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "click size " << c.clickSize << " default " << c.defaultTolerance);
    small->clickSize = c.clickSize;
    float distance = -7.0f;
    EXPECT_EQ(Pick(beside, down, c.defaultTolerance, &distance, nullptr), c.picked ? small : nullptr);
    EXPECT_NEAR(distance, c.picked ? toPosition : -7.0f, 0.5f);
  }
  // Of two near misses the nearer on screen; any hit beats them.
  small->clickSize = -1.0f;
  AddBox("closer", 618.0f, 500.0f, 5.0f, 10.0f);  // 1 beside the ray
  float distance = 0.0f;
  WorldElem* picked = Pick(beside, down, 5.0f, &distance, nullptr);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->cfgID, "closer");
  WorldElem* hit = AddBox("hit", 612.0f, 500.0f, 2.0f, 10.0f);
  EXPECT_EQ(Pick(beside, down, 5.0f, &distance, nullptr), hit);
  EXPECT_NEAR(distance, 990.0f, 0.5f);
}

// The hover's pick through a world point's screen pixel, the camera looking from `eye` at
// `target` with the game's hover and click tolerance.
struct ScreenPicker {
  ScreenPicker(DemoGame& game, const Vec3& eye, const Vec3& target)
      : game(game), hover(game.ctrl, KorvexClickableElementCriteriaValidator::kHoverFlags) {
    g_Gfx->SetPerspective(10.0f, 5000.0f, 0.8f);
    g_Gfx->SetLookAt(eye, target, {0.0f, 0.0f, 1.0f}, false);
    camera = GameCtrl::GetCameraPosition();
  }
  WorldElem* At(const Vec3& point) {
    const Vec2 screen = g_Gfx->ProjectToScreen(point);
    const Vec3 ray = g_Gfx->ScreenToRay(std::round(screen.x), std::round(screen.y));
    return game.ctrl->PickAlongRay(camera, ray, &hover, kTolerance, nullptr, nullptr, true);
  }
  static constexpr float kTolerance = 20.0f;  // the game's hover and click tolerance
  DemoGame& game;
  KorvexClickableElementCriteriaValidator hover;
  Vec3 camera;
};

// A demo level (its world seed 7) drawn by an offscreen device of 800 x 600.
class PickAlongRayDemo : public ::testing::Test {
 protected:
  void Open(const char* level) {
    ResetLog();
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    demo = std::make_unique<DemoGame>(level, 7);
    device = std::make_unique<OffscreenDevice>(800, 600, false);
    ASSERT_TRUE(g_Gfx && g_Gfx->IsDeviceCreated());
  }
  std::unique_ptr<DemoGame> demo;
  std::unique_ptr<OffscreenDevice> device;
};

// In the demo cellar through a camera above the east room: the ray through a creature's
// screen point picks it, the ray through the empty floor nothing.
TEST_F(PickAlongRayDemo, TheRayThroughACreatureOnScreenPicksIt) {
  ASSERT_NO_FATAL_FAILURE(Open("levels\\cellar\\cellar.cfg"));
  DemoGame& game = *demo;
  CreatureObj* rat = game.FindCreature("Rat");
  ASSERT_NE(rat, nullptr);
  const Vec2 p = rat->GetPos();
  const float feet = rat->GetGroundZ() + rat->GetZ();
  game.World().viewCentre = p;
  ScreenPicker pick(game, {p.x - 300.0f, p.y, feet + 500.0f}, {p.x, p.y, feet});
  EXPECT_EQ(pick.At({p.x, p.y, feet + 10.0f}), rat);
  EXPECT_EQ(pick.At({p.x, p.y + 200.0f, feet}), nullptr);
}

// In the demo cellar through a camera above the west room, as the game's view looks at the
// door between the rooms: the rays through the door's middle and near its ends, at the height
// of the hero's chest, pick the door (its hinge model is small, so its click size makes it a
// target of the cursor), and the rays through the floor of either room nothing.
TEST_F(PickAlongRayDemo, TheRayThroughTheCellarDoorPicksIt) {
  ASSERT_NO_FATAL_FAILURE(Open("levels\\cellar\\cellar.cfg"));
  DemoGame& game = *demo;
  WorldElem* door = game.FindElement("Cellar door");
  ASSERT_NE(door, nullptr);
  const float floor = door->GetGroundZ();
  const Vec2 middle{500.0f, 500.0f};
  game.World().viewCentre = middle;
  ScreenPicker pick(game, {middle.x - 400.0f, middle.y, floor + 600.0f}, {middle.x, middle.y, floor});
  for (float y : {440.0f, 500.0f, 560.0f}) {
    SCOPED_TRACE(testing::Message() << "the door at y " << y);
    EXPECT_EQ(pick.At({middle.x, y, floor + 100.0f}), door);
  }
  // The floor of the west room and the east room's floor beyond the doorway stay the floor.
  EXPECT_EQ(pick.At({300.0f, 300.0f, floor}), nullptr);
  EXPECT_EQ(pick.At({750.0f, 500.0f, floor}), nullptr);
}

// In the demo village through a camera south-west of the well, as the game's view looks at the
// square: the rays through the well's roof, its side and its front each pick the well (its use
// script shows its notes), and the ray through the grass beside it nothing.
TEST_F(PickAlongRayDemo, TheRayThroughTheWellsRoofSideOrFrontPicksIt) {
  ASSERT_NO_FATAL_FAILURE(Open("levels\\village\\village.cfg"));
  DemoGame& game = *demo;
  WorldElem* well = game.FindElement("Well");
  ASSERT_NE(well, nullptr);
  const Vec2 p = well->GetPos();
  const float ground = well->GetGroundZ();
  game.World().viewCentre = p;
  ScreenPicker pick(game, {p.x - 400.0f, p.y - 150.0f, ground + 600.0f}, {p.x, p.y, ground});
  const struct {
    const char* what;
    Vec3 point;
  } cases[] = {
      {"roof", {p.x, p.y, ground + 160.0f}},
      {"side", {p.x + 10.0f, p.y - 60.0f, ground + 50.0f}},
      {"front", {p.x - 60.0f, p.y + 20.0f, ground + 40.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorldElem* picked = pick.At(c.point);
    EXPECT_EQ(picked, well) << (picked ? picked->cfgID.CStr() : "nothing");
  }
  EXPECT_EQ(pick.At({p.x, p.y + 250.0f, ground}), nullptr);
}

}  // namespace
