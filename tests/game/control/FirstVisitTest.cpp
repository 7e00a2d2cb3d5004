// The first visit's pass over the level's objects: which elements and walls keep their
// network synchronisation, which lights become static, and what is left alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/data/Item.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/view/VSD_LightSource.h"

namespace {

// Sets up small worlds by hand, runs FinishFirstVisit over them and compares netSync and
// staticLight with expected values; a last test checks the same rules on a loaded level. The
// fixture's helpers add elements and lights straight to the controller's own world, so the pass
// finds them without further wiring. An object must have its path, scripts and parent before the
// pass runs, because the decision is taken from the state at that moment.
class FirstVisitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
  }
  // The world owns the element once it is registered, so a test takes it out with DelObj instead
  // of deleting it.
  WorldElem* Element(int kind = kElemGeneric) {
    auto* element = new WorldElem(kind);
    element->x = element->y = 100.0f;
    world.AddObj(element, 0, false);
    return element;
  }
  VSD_LightIntern* Light(WorldElem* parent = nullptr) {
    VSD_LightSource source;
    VSD_LightIntern* light = world.GetLight(world.NewLight(source));
    if (parent) WorldElem::AttachChild(parent, light);
    return light;
  }
  static void GivePath(WorldElem* element) { element->movePath.Resize(2); }

  GameCtrl ctrl;
  // Bound to the world inside ctrl, so ctrl has to stay declared above it: members are initialised
  // in declaration order.
  WorldCtrl& world = ctrl.GetWorld();
};

// Mode 2 falls to 0 when the row gives no reason to keep it. Modes 0 and 1 come out as they went
// in; the row with 0 shows that a world id does not raise it again.
TEST_F(FirstVisitTest, ElementsWithoutScriptsOrIdentityStopSynchronising) {
  struct Case {
    const char* what;
    void (*prepare)(WorldElem&);
    int before, after;
  } cases[] = {
      {"nothing to keep", [](WorldElem&) {}, 2, 0},
      {"a world id", [](WorldElem& e) { e.worldID = "lever"; }, 2, 2},
      {"an init script", [](WorldElem& e) { e.onInit = "x"; }, 2, 2},
      {"a collision script", [](WorldElem& e) { e.onCollision = "x"; }, 2, 2},
      {"a use script", [](WorldElem& e) { e.onUse = "x"; }, 2, 2},
      {"a damage script", [](WorldElem& e) { e.onDamage = "x"; }, 2, 2},
      {"a pick-up carrying an item", [](WorldElem& e) { e.pickUp = 1, e.itemRecord = new ItemBase(); }, 2, 2},
      {"a pick-up without its item", [](WorldElem& e) { e.pickUp = 1; }, 2, 0},
      {"an item that is no pick-up", [](WorldElem& e) { e.itemRecord = new ItemBase(); }, 2, 0},
      {"mode 1 is left", [](WorldElem&) {}, 1, 1},
      {"mode 0 is left", [](WorldElem& e) { e.worldID = "kept"; }, 0, 0},
      {"a creature keeps it", [](WorldElem& e) { e.elementType = kElemCreature; }, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorldElem* element = Element();
    c.prepare(*element);
    element->netSync = uint8_t(c.before);
    ctrl.FinishFirstVisit();
    EXPECT_EQ(element->netSync, c.after);
    // Takes the row's element out, so the next pass meets its own element and no leftovers.
    world.DelObj(element->objectId, false);
  }
}

TEST_F(FirstVisitTest, WallsWithoutScriptsOrIdentityStopSynchronising) {
  const struct {
    const char* worldId;
    const char* collision;
    const char* use;
    int before, after;
  } cases[] = {{"", "", "", 2, 0}, {"gate", "", "", 2, 2}, {"", "x", "", 2, 2},
               {"", "", "x", 2, 2}, {"", "", "", 1, 1}};
  float y = 100.0f;
  for (const auto& c : cases) {
    VSD_WallIntern made;
    made.SetSegment({100.0f, y}, {300.0f, y});
    y += 100.0f;
    // The local wall ends with this round of the loop; the id, scripts and mode below are set on
    // the wall that the world hands back for AddWall's result.
    VSD_WallIntern* wall = world.GetWallChecked(world.AddWall(&made));
    ASSERT_NE(wall, nullptr);
    wall->worldID = c.worldId;
    wall->onCollision = c.collision;
    wall->onUse = c.use;
    wall->netSync = uint8_t(c.before);
    ctrl.FinishFirstVisit();
    EXPECT_EQ(wall->netSync, c.after) << c.worldId << "|" << c.collision << "|" << c.use;
  }
}

TEST_F(FirstVisitTest, LightsAreStaticUnlessSomethingCanMoveThem) {
  VSD_LightIntern* free = Light();
  VSD_LightIntern* moving = Light();
  GivePath(moving);
  WorldElem* creature = Element(kElemCreature);
  VSD_LightIntern* onCreature = Light(creature);
  WorldElem* still = Element(kElemItem);
  VSD_LightIntern* onStill = Light(still);
  // A lamp on a hook on a cart that moves along its path.
  WorldElem* cart = Element(kElemItem);
  GivePath(cart);
  WorldElem* hook = Element(kElemItem);
  WorldElem::AttachChild(cart, hook);
  VSD_LightIntern* onHook = Light(hook);
  VSD_LightIntern* decidedDynamic = Light();
  decidedDynamic->staticLight = 0;
  // Its creature parent would make it dynamic; the preset 1 shows that a decision already taken
  // outranks the parent.
  VSD_LightIntern* decidedStatic = Light(creature);
  decidedStatic->staticLight = 1;

  // 255 marks a light that is still undecided; the two preset lights are left out here.
  for (VSD_LightIntern* light : {free, moving, onCreature, onStill, onHook}) EXPECT_EQ(light->staticLight, 255);
  ctrl.FinishFirstVisit();
  EXPECT_EQ(free->staticLight, 1);
  EXPECT_EQ(moving->staticLight, 0);
  EXPECT_EQ(onCreature->staticLight, 0) << "a creature may always move";
  EXPECT_EQ(onStill->staticLight, 1);
  EXPECT_EQ(onHook->staticLight, 0) << "the top of the chain moves";
  EXPECT_EQ(decidedDynamic->staticLight, 0);
  EXPECT_EQ(decidedStatic->staticLight, 1);
}

// The village entered by a new game: the pass ran at the end of the level change.
TEST(FirstVisitLevel, TheFirstVisitOfTheVillageDecidesItsObjectsAndLights) {
  ResetLog();
  CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  std::filesystem::remove_all("current");
  struct VillageCtrl : GameCtrl {
    VillageCtrl() {
      LoadActions();
      LoadStrategies();
      networkStateFlag = 1;
      AddInputCtrl(new InputCtrl(1), 1);
    }
  } ctrl;
  ASSERT_NE(ctrl.StartNewGame("levels\\village\\village.cfg"), nullptr);
  WorldCtrl& world = ctrl.GetWorld();
  int quiet = 0, kept = 0;
  for (int i = 0; i < world.GetElementCount(); ++i) {
    WorldElem* e = world.GetElementByOrder(i);
    const bool plain = !e->IsCreature() && e->worldID.IsEmpty() && e->onInit.IsEmpty() && e->onCollision.IsEmpty() &&
                       e->onUse.IsEmpty() && e->onDamage.IsEmpty() && !(e->pickUp && e->itemRecord);
    SCOPED_TRACE(e->cfgID.CStr());
    // What needs no synchronisation has none left; what kept it has a reason.
    if (plain) {
      // Stricter than the table above, where mode 1 is left alone: a plain element of this level
      // may not carry 1 either.
      EXPECT_EQ(e->netSync, 0);
    }
    if (e->netSync == 2) {
      EXPECT_FALSE(plain);
    }
    quiet += plain ? 1 : 0;
    kept += e->netSync == 2 ? 1 : 0;
  }
  // Both counts must be above zero, or the loop could pass without having met either kind. An
  // element that has a reason but carries mode 0 or 1 counts in neither.
  EXPECT_GT(quiet, 0);
  EXPECT_GT(kept, 0) << "the elder, the trader and the lever keep theirs";
  ASSERT_GT(world.lights.GetCount(), 0);
  for (int i = 0; i < world.lights.GetCount(); ++i) EXPECT_NE(world.lights.GetAt(i)->staticLight, 255);
}

}  // namespace
