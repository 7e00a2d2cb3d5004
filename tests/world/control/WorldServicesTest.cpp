// Smaller services of world control: an item's box of four walls that turn with it and take
// the box settings, event areas made at a point, the elements whose reach comes within a
// radius, and the angles and directions of the view and between elements.
#include <algorithm>
#include <cmath>
#include <vector>

#include "WorldFixture.h"
#include "world/control/ElementCriteriaValidator.h"
#include "world/objects/EffectObj.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"

namespace {

class WorldServicesTest : public WorldFixture {
 protected:
  ItemObj* Item(float x, float y, float angle) {
    auto* item = new ItemObj();
    item->cfgID = "crate";
    item->x = x;
    item->y = y;
    world.AddObj(item, 0, false);
    item->SetAngle(angle);
    return item;
  }
  static bool Near(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f; }
};

// The savegame factory takes the savegame kind (the element kind - 2): lights and walls join
// their tables, effects the effect table, the other elements the world; kind 1 is refused.
TEST_F(WorldServicesTest, TheSavegameFactoryMakesEachSavegameKind) {
  struct Case {
    int index;
    int elementType;  // of what is made; -1 for nothing
    const char* error;
  } cases[] = {
      {0, kElemLight, ""},      {1, -1, "Invalid object type in NewObjectFromSavegameFile: 3"},
      {2, kElemCreature, ""},   {3, kElemProjectile, ""},
      {4, kElemItem, ""},       {5, kElemWall, ""},
      {6, kElemEvent, ""},      {7, kElemEffect, ""},
      {8, kElemGeneric, ""},    {9, -1, "Invalid object type in NewObjectFromSavegameFile: 11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const int lights = world.GetLightCount(), walls = world.walls.GetCount(), effects = world.GetEffectCount(),
              elements = world.GetElementCount();
    WorldElemGridBase* made = nullptr;
    EXPECT_EQ(ErrorOf([&] { made = world.NewObjectFromSavegameFile(c.index + 2, c.index); }), c.error);
    if (c.elementType < 0) {
      EXPECT_EQ(made, nullptr);
      continue;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->elementType, c.elementType);
    EXPECT_EQ(world.GetLightCount(), lights + (c.index == 0));
    EXPECT_EQ(world.walls.GetCount(), walls + (c.index == 5));
    EXPECT_EQ(world.GetEffectCount(), effects + (c.index == 7));
    EXPECT_EQ(world.GetElementCount(), elements + (c.index != 0 && c.index != 5 && c.index != 7));
    if (c.index == 5) {
      EXPECT_EQ(world.GetWallChecked(made->objectId), made);
    }
    if (c.index == 7) {
      EXPECT_EQ(world.GetEffect(made->objectId), made);
    }
  }
}

TEST_F(WorldServicesTest, AWallBoxSurroundsTheItemAndTurnsWithIt) {
  struct Case {
    const char* what;
    float width, depth;
  } cases[] = {
      {"a box", 40.0f, 20.0f},
      // A box of negative area runs the other way round.
      {"a box turned inside out", -40.0f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.DeleteAllObjects();
    ItemObj* item = Item(1000.0f, 1000.0f, 0.0f);
    WorldCtrl::WallBoxSettings box;
    box.width = c.width;
    box.depth = c.depth;
    box.centre = {10.0f, 0.0f};
    box.height = 80.0f;
    box.opacity = 0.5f;
    box.canReachThrough = true;
    box.effBy = 2;
    world.AddWallBox(item, box);
    ASSERT_EQ(item->GetWallChildCount(), 4);
    EXPECT_TRUE(item->HasWallBox());
    const WallChildData& first = item->GetWallChild(0);
    const bool reversed = c.width * c.depth < 0.0f;
    const Vec2 x1{10.0f + c.width / 2.0f, -10.0f}, x0{10.0f - c.width / 2.0f, -10.0f};
    EXPECT_TRUE(Near(first.start, reversed ? x0 : x1));
    EXPECT_TRUE(Near(first.end, reversed ? x1 : x0));
    VSD_WallIntern* wall = first.wall.Get();
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->height1, 80.0f);
    EXPECT_EQ(wall->height2, 80.0f);
    EXPECT_EQ(wall->opacity, 0.5f);
    EXPECT_EQ(wall->canReachThrough, 1);
    EXPECT_EQ(wall->effBy, 2);
    EXPECT_EQ(wall->meshType, 2);
    EXPECT_EQ(wall->netSync, 0);
    EXPECT_EQ(wall->GetParent(), item);
    // The item turns a quarter: its walls turn about it.
    item->SetAngle(1.5707963f);
    const Vec2 local = first.start;
    EXPECT_TRUE(Near(wall->start, Vec2{1000.0f - local.y, 1000.0f + local.x}));
    // A deleted box wall leaves the item's list; the others stay carried.
    world.DelWall(item->GetWallChild(1).wall->objectId);
    ASSERT_EQ(item->GetWallChildCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(item->GetWallChild(i).wall.Get(), nullptr);
  }
}

TEST_F(WorldServicesTest, AnEventMadeAtAPointIsRegisteredThere) {
  WorldElem* event = world.AddEventObjAt({640.0f, 320.0f});
  ASSERT_NE(event, nullptr);
  EXPECT_NE(dynamic_cast<EventObj*>(event), nullptr);
  EXPECT_EQ(world.GetObj(event->objectId), event);
  EXPECT_EQ(event->GetPos().x, 640.0f);
  EXPECT_EQ(event->GetPos().y, 320.0f);
  EXPECT_TRUE(world.IsInActiveCell(event));
}

// Accepts only elements of one configuration name.
class NamedOnly : public ElementCriteriaValidatorBase {
 public:
  bool IsValid(WorldElem* element) override { return element->cfgID.EqualsNoCase("barrel"); }
};

TEST_F(WorldServicesTest, ElementsWhoseReachComesWithinTheRadius) {
  WorldElem* touching = AddElement(1100.0f, 1000.0f, 30.0f, "barrel");  // 100 away, reach 30
  WorldElem* inside = AddElement(1020.0f, 1000.0f, 5.0f, "barrel");
  AddElement(1120.0f, 1000.0f, 10.0f, "barrel");  // 120 away, reach 10: outside
  WorldElem* other = AddElement(1010.0f, 1010.0f, 5.0f, "crate");
  std::vector<WorldElem*> found;
  EXPECT_EQ(world.CollectValidElementsInRadius(found, 80.0f, nullptr, 1000.0f, 1000.0f), 3);
  NamedOnly barrels;
  EXPECT_EQ(world.CollectValidElementsInRadius(found, 80.0f, &barrels, 1000.0f, 1000.0f), 2);
  EXPECT_NE(std::find(found.begin(), found.end(), touching), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), inside), found.end());
  EXPECT_EQ(std::find(found.begin(), found.end(), other), found.end());
}

TEST_F(WorldServicesTest, AnglesAndDirectionsOfTheView) {
  WorldElem* a = AddElement(1000.0f, 1000.0f);
  WorldElem* b = AddElement(1000.0f, 1100.0f);
  struct Case {
    float facing, angle;
  } cases[] = {{1.5707963f, 0.0f}, {0.0f, 1.5707963f}, {-1.5707963f, 3.1415927f}, {3.0f, 3.0f - 1.5707963f}};
  for (const Case& c : cases) {
    a->SetAngle(c.facing);
    EXPECT_NEAR(WorldCtrl::GetAngleToElement(a, b), c.angle, 1e-4f) << c.facing;
  }
  world.cameraEye = {0.0f, 0.0f, 0.0f};
  world.cameraTarget = {0.0f, 3.0f, 4.0f};
  const Vec3 d = world.GetViewDirection();
  EXPECT_NEAR(d.y, 0.6f, 1e-6f);
  EXPECT_NEAR(d.z, 0.8f, 1e-6f);
  // A camera whose eye and look-at point meet keeps its (zero) direction.
  world.cameraTarget = world.cameraEye;
  EXPECT_EQ(world.GetViewDirection().y, 0.0f);
}

TEST(WorldValues, ApproachValueStepsTowardsItsTargetWithoutPassingIt) {
  struct Case {
    float current, target, step, result;
  } cases[] = {{0.0f, 1.0f, 0.25f, 0.25f}, {0.9f, 1.0f, 0.25f, 1.0f}, {1.0f, 0.0f, 0.25f, 0.75f},
               {0.1f, 0.0f, 0.25f, 0.0f},  {0.5f, 0.5f, 0.25f, 0.5f}, {-2.0f, 3.0f, 10.0f, 3.0f},
               {0.0f, 1.0f, 0.0f, 0.0f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ApproachValue(c.current, c.target, c.step), c.result) << c.current << " " << c.target;
}

TEST_F(WorldServicesTest, TheLogDisplayFollowsTheGamesSetting) {
  EXPECT_EQ(world.showLogMessages, 1);
  g_ShowLogMessages = 0;
  world.SetShowLogMessages();
  EXPECT_EQ(world.showLogMessages, 0);
  g_ShowLogMessages = 1;
  world.SetShowLogMessages();
  EXPECT_EQ(world.showLogMessages, 1);
}

// The message log's lines: only the last six count, each stands 14 pixels above the one
// before (the newest uppermost), and a line in its last 0.4 s is not printed but moves the
// lines above it by remaining x 35 pixels, taken to whole pixels; the background's top moves
// with them.
TEST_F(WorldServicesTest, TheLogShowsItsLastSixLinesTheNewestUppermost) {
  struct Case {
    const char* what;
    std::vector<float> remaining;
    std::vector<int> index, y;
    int backgroundTop;  // from 233, three pixels below the text's start, rising with the lines
  } cases[] = {
      {"empty", {}, {}, {}, 233},
      {"three lines", {5, 5, 5}, {0, 1, 2}, {216, 202, 188}, 191},
      // 202 - 10.5 = 191.5 -> 191, and the next line 14 above.
      {"a line sliding out", {5, 5, 0.3f, 5}, {0, 1, 2, 3}, {216, 202, -1, 177}, 180},
      {"seven lines", {9, 5, 5, 5, 5, 5, 0.1f}, {1, 2, 3, 4, 5, 6}, {216, 202, 188, 174, 160, -1}, 159},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.logMessages.Clear();
    for (float r : c.remaining) world.logMessages.GetSlot(world.logMessages.Add())->remaining = r;
    const WorldCtrl::LogLayout layout = world.LayOutLogLines(240);
    ASSERT_EQ(layout.count, int(c.index.size()));
    for (int k = 0; k < layout.count; ++k) {
      EXPECT_EQ(layout.index[k], c.index[size_t(k)]) << k;
      EXPECT_EQ(layout.y[k], c.y[size_t(k)]) << k;
    }
    EXPECT_EQ(layout.backgroundTop, c.backgroundTop);
  }
  world.logMessages.Clear();
}

}  // namespace
