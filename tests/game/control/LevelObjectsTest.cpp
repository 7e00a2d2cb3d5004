// The controller's level load: a demo level's walls and placements as the load leaves them
// (compared with a stored listing), the log of the load, a level loaded again from its state
// (no walls or objects), and the placements outside the loading section.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"

namespace {

// A controller whose world-object entries are the level's object configuration, read the way
// the game reads them.
class LevelCtrl : public GameCtrl {
 public:
  // Returns void because ASSERT_EQ needs that. A failed open ends only this helper; the calling
  // test reports the failure but carries on.
  void OpenObjectEntries(const char* file) {
    worldObjectEntries.SetIndexKey("desc");
    ASSERT_EQ(worldObjectEntries.Open(file), 0);
  }
  // Each reported percentage, cut to a whole number and followed by a space, so the order of the
  // calls can be checked as text: 4, 6 and 8.7 give "4 6 8 ".
  std::string progress;
  void UpdateLoadingScreen(float percent, const wString& text, float fade, bool present) override {
    progress += std::to_string(int(percent)) + " ";
    GameCtrl::UpdateLoadingScreen(percent, text, fade, present);
  }
};

// One line per wall, placement, element and light, in list order.
std::string ListLevel(GameCtrl& ctrl) {
  WorldCtrl& world = ctrl.GetWorld();
  std::string text;
  // One buffer serves each kind of line. snprintf cuts a record at 511 characters, so a longer one
  // would lose its newline and run into the next.
  char line[512];
  for (int i = 0; i < world.GetWallCount(); ++i) {
    const VSD_WallIntern& w = *world.walls.GetAt(i);
    // A wall need not belong to an object: without a parent the name is listed as '', and without
    // a linked wall the number is -1.
    const WorldElemBase* object = w.GetParent();
    // %g prints six significant digits, so a smaller difference in a coordinate does not show in
    // the listing.
    std::snprintf(line, sizeof line,
                  "wall %d '%s' (%g,%g)-(%g,%g) u %g-%g tiles %d,%d-%d,%d dir %d grid %d solid %d seeThrough %d "
                  "twoSided %d door %d key %d height %g/%g z %g segments %d linked %d object '%s'\n",
                  w.objectId, w.GetClassName(), double(w.start.x), double(w.start.y), double(w.end.x), double(w.end.y),
                  double(w.uStart), double(w.uEnd), w.tileX1, w.tileY1, w.tileX2, w.tileY2, w.dirCode, w.gridAligned,
                  w.solid, w.canSeeThrough, w.twoSided, w.door, w.needKey, double(w.height1), double(w.height2),
                  double(w.centreZ), w.segmentCount, w.linkedWall.Get() ? w.linkedWall.Get()->objectId : -1,
                  object ? object->cfgID.CStr() : "");
    text += line;
  }
  for (int i = 0; i < world.GetObjectCount(); ++i) {
    const VSD_ObjectRecord& o = world.GetObjectRecord(i);
    // A negative entry index has no description to look up, so the name stays empty instead of
    // asking the reader for it.
    std::snprintf(line, sizeof line, "placement %d entry %d '%s' at %d,%d angle %d\n", i, o.index,
                  o.index >= 0 ? world.objectCfgReader->GetEntryDesc(o.index) : "", o.x, o.y, o.angle);
    text += line;
  }
  for (int i = 0; i < world.GetElementCount(); ++i) {
    const WorldElem* e = world.GetElementByOrder(i);
    std::snprintf(line, sizeof line, "element %d '%s' type %d at %g,%g\n", e->objectId, e->cfgID.CStr(), e->elementType,
                  double(e->x), double(e->y));
    text += line;
    // The model scene it shows, as loaded.
    const auto* object = dynamic_cast<const SceneObject*>(e);
    // Only a scene object that has a scene gets this second, indented line. Other elements are
    // listed with their first line alone.
    if (object && object->GetScene()) {
      RVM_3dScene& scene = *object->GetScene();
      int bones = 0;
      // The bone number is the sum over the scene's meshes: two meshes with 3 and 5 bones are
      // listed as "meshes 2 bones 8".
      for (int m = 0; m < scene.GetMeshCount(); ++m) bones += scene.GetMeshAt(m)->GetBoneCount();
      std::snprintf(line, sizeof line, "  scene '%s' index %d meshes %d bones %d\n", scene.GetObjectName().CStr(),
                    object->objectIndex, scene.GetMeshCount(), bones);
      text += line;
    }
  }
  // Lights are asked for by id over the whole id range, because ids may have gaps; an unused id
  // gives null and is skipped. The number printed is therefore the id and not a position in a
  // list.
  for (int id = 0; id < VSD_Viewer::kMaxLights; ++id) {
    const VSD_LightIntern* l = world.GetLight(id);
    if (!l) continue;
    std::snprintf(line, sizeof line, "light %d '%s' at %g,%g height %g colour %d,%d,%d intensity %g\n", id,
                  l->cfgID.CStr(), double(l->x), double(l->y), double(l->z), l->red, l->green, l->blue,
                  double(l->intensity));
    text += line;
  }
  return text;
}

class LevelObjectsTest : public PlainLogTest {
 protected:
  // The base class prepares the run before the demo levels are copied into it.
  void SetUp() override {
    PlainLogTest::SetUp();
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  }
  void TearDown() override {
    // The animation cycles file is removed and an empty one written before the base class cleans
    // up, so the one a test ran with is not passed on to the next test.
    std::filesystem::remove("cfg/anicycles.cfg");
    WriteEmptyAnimationCycles();
    PlainLogTest::TearDown();
  }
};

// Each level gets a controller of its own, so the second starts without walls, objects or progress
// from the first. The object entries are opened before the load, which places objects by their
// entry index.
TEST_F(LevelObjectsTest, TheDemoLevelsCreateTheirWallsAndDoorObjects) {
  for (const char* level : {"village", "cellar"}) {
    SCOPED_TRACE(level);
    LevelCtrl ctrl;
    ctrl.LoadActions();
    ctrl.LoadStrategies();
    const std::string dir = std::string("levels\\") + level + "\\";
    ctrl.OpenObjectEntries((dir + "objects.cfg").c_str());
    // The log goes on growing from level to level. Without this offset the village's "Walls
    // created" could satisfy the search made for the cellar.
    const size_t logStart = ReadLog().size();
    // Starts as false so that the check after the load shows that the load itself set it.
    bool lightMap = false;
    ASSERT_EQ(ctrl.LoadVsdLevel((dir + level + ".vsd").c_str(), false, &lightMap, false), 0);
    EXPECT_TRUE(lightMap);
    EXPECT_TRUE(ctrl.levelLoaded);
    EXPECT_TRUE(ctrl.freshLevel);
    EXPECT_TRUE(ctrl.objectsComplete);
    // Two characters are compared, with the space, so a first report of 20 would not pass for 2.
    EXPECT_EQ(ctrl.progress.substr(0, 2), "2 ");
    // These reports have to follow each other with nothing between them; other reports may come
    // before or after the run.
    EXPECT_NE(ctrl.progress.find("4 6 8 10 15 17 20 "), std::string::npos) << ctrl.progress;

    const std::string log = ReadLog().substr(logStart);
    // Each search begins where the step before was found, so the steps have to appear in this
    // order. A step logged too early is not found again and the test stops there with the log.
    size_t at = 0;
    for (const std::string& step : {"Try to load vsd file " + dir + level + ".vsd", std::string("Walls created"),
                                   "VSD file '" + dir + level + ".vsd' loaded", std::string("VSD objects loaded ("),
                                   std::string("Wall object added loaded"), std::string("Vsd objects added")}) {
      at = log.find(step, at);
      ASSERT_NE(at, std::string::npos) << step << " in\n" << log;
    }

    const std::string got = ListLevel(ctrl);
    const std::string golden = std::string(BRASK_TEST_DATA) + "/" + level + "_level.txt";
    // BRASK_UPDATE_GOLDEN=1 rewrites the stored listing.
    if (std::getenv("BRASK_UPDATE_GOLDEN")) WriteWholeFile(golden, got);
    const std::string expected = ReadWholeFile(golden);
    // The new listing is kept only when it differs, so that both files can be compared after a
    // failed run.
    if (got != expected) WriteWholeFile(std::string(level) + "_level.got.txt", got);
    EXPECT_EQ(got, expected) << "the listing is in " << TestRunFolder() << "/" << level << "_level.got.txt";

    // The same level from its state file: the world's walls and objects come from there.
    ASSERT_EQ(ctrl.LoadVsdLevel((dir + level + ".vsd").c_str(), true, nullptr, true), 1);
    // The controller still held the walls and elements of the first load, so zero here means that
    // loading for a state empties the world, not merely that nothing was added. The result is also
    // 1 in this case, where the fresh load gave 0.
    EXPECT_EQ(ctrl.GetWorld().GetWallCount(), 0);
    EXPECT_EQ(ctrl.GetWorld().GetElementCount(), 0);
  }
}

}  // namespace
