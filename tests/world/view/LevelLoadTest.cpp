// The level loading sequence: a full load and its log, the same file again with its geometry
// kept, touched level and configuration files, skip floor, NoTextures, bad parcel textures,
// and the release of the per-level data.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "LevelTestSupport.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/ProgramEntry.h"

namespace {

using levelgen::LevelDescription;

const char* kFloorCfg =
    "#grass\ndesc=\"grass\"\nfile=\"g.png\"\n#stone\ndesc=\"stone\"\nfile=\"s.png\"\n#sand\ndesc=\"sand\"\nfile=\"a.png\"\n";
const char* kWallCfg = "#a\ndesc=\"Wall A\"\ntype=\"normal\"\n#d\ndesc=\"Door\"\ntype=\"normal\"\ndoor=1\n";
const char* kObjectCfg = "#w\ndesc=\"Well\"\ntype=\"object\"\n#t\ndesc=\"Torch\"\ntype=\"light\"\n";

// A level of 8 x 6 tiles of 100: textures named in another order than the floor files
// have them, two objects and three walls, one of them long enough to be split.
LevelDescription Level() {
  LevelDescription level;
  level.W = 8;
  level.H = 6;
  level.tileX = level.tileY = 100;
  level.floorFiles = {"ll\\floor.cfg"};
  level.objectFiles = {"ll\\objects.cfg"};
  level.wallFiles = {"ll\\walls.cfg"};
  level.textures = {"", "sand", "grass", "stone"};
  for (int y = 0; y < level.H; ++y)
    for (int x = 0; x < level.W; ++x) level.parcels.push_back({int16_t((x + y) % 4), 0, 0, 0});
  for (int y = 0; y <= level.H; ++y)
    for (int x = 0; x <= level.W; ++x) level.heights.push_back(float(x + y));
  level.objectNames = {"Torch", "Well", "Lamp"};
  level.objects = {{0, 150, 150, 0, "", 0.0f}, {1, 450, 250, 0, "", 0.0f}, {2, 50, 50, 0, "", 0.0f}};
  level.wallNames = {"Wall A", "Door"};
  level.walls = {{0, 100, 100, 700, 100, 0.0f, 1.0f, ""}, {0, 100, 100, 100, 500, 0.0f, 1.0f, ""},
                 {1, 300, 300, 300, 400, 0.0f, 1.0f, ""}};
  return level;
}

// Moves a file's modification time a minute on.
void Touch(const std::string& path) {
  auto time = std::filesystem::last_write_time(path);
  std::filesystem::last_write_time(path, time + std::chrono::minutes(1));
}

class LevelLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorState();
    g_DebugMode = 0;
    g_NoTextures = 0;
    std::filesystem::create_directories("ll");
    WriteWholeFile("ll/floor.cfg", kFloorCfg);
    WriteWholeFile("ll/walls.cfg", kWallCfg);
    WriteWholeFile("ll/objects.cfg", kObjectCfg);
    objectCfg.SetIndexKey("desc");
    ASSERT_EQ(objectCfg.Open("ll/objects.cfg"), 0);
    view.objectCfgReader = &objectCfg;
    Write(Level());
  }
  void TearDown() override {
    g_DebugMode = 0;
    g_NoTextures = 0;
  }
  void Write(const LevelDescription& level) { WriteBytes("ll/level.vsd", levelgen::WriteLevelFile(level)); }
  int Load(int createWalls = 1, int skipFloor = 0) { return view.LoadLevel("ll\\level.vsd", createWalls, skipFloor); }
  std::string LoadError(int skipFloor = 0) {
    try {
      Load(1, skipFloor);
    } catch (const ErrorMsg& error) {
      return error.message;
    }
    return "";
  }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }

  ConfigFileReader objectCfg;
  TestView view;
};

TEST_F(LevelLoadTest, AFullLoadMapsNamesBuildsWallsAndLogsItsSteps) {
  const size_t logStart = Log().size();
  ASSERT_EQ(Load(), 0);
  const std::string log = Log().substr(logStart);
  const char* steps[] = {"Try to load vsd file ll\\level.vsd", "LevelStuff freed", "LoadFile() done",
                         "Vsd textures loaded", "Floor init", "texture TexList created", "AllocLevelStuff() done",
                         "Walls calculated", "Walls created"};
  size_t at = 0;
  for (const char* step : steps) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << step << " in\n" << log;
  }
  EXPECT_NE(log.find("Not all objects found in cfg"), std::string::npos);
  EXPECT_EQ(log.find("Not all floor textures"), std::string::npos);

  // Parcels name floor records (0 is the black floor): table sand (1), grass (2), stone (3)
  // are records 3, 1, 2.
  EXPECT_EQ(view.GetFloorCfgCount(), 4);
  const int16_t mapped[4] = {0, 3, 1, 2};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(view.GetParcel(x, y).texture, mapped[(x + y) % 4]) << x << "," << y;
  // Objects name object entries; "Lamp" is none.
  ASSERT_EQ(view.GetObjectCount(), 3);
  EXPECT_EQ(view.GetObjectRecord(0).index, 1);
  EXPECT_EQ(view.GetObjectRecord(1).index, 0);
  EXPECT_EQ(view.GetObjectRecord(2).index, -1);
  // The load's name tables are gone; the 600-unit wall is split in two.
  EXPECT_EQ(view.textureNameCount, 0);
  EXPECT_TRUE(view.objectNames.empty());
  ASSERT_EQ(view.GetWallCount(), 4);
  EXPECT_EQ(view.GetFloorVertex(1, 1).wallDirections, (1 << 2) | (1 << 4));
  EXPECT_EQ(view.walls.GetAt(3)->segmentCount, 1);
  EXPECT_EQ(view.walls.GetAt(3)->door, 1);
  // Per-level buffers.
  EXPECT_EQ(view.textureSlotCount, 4);
  EXPECT_EQ(view.levelLightColors.size(), size_t(8 * 6 * 36));
  EXPECT_EQ(view.levelLightDirections.size(), size_t(9 * 7 * 24));
  EXPECT_EQ(view.exploredFlags.size(), size_t(8 * 6));
  EXPECT_EQ(view.lightTextureSize[0], 335);
  EXPECT_EQ(view.mapTextureFormat, 25);
  EXPECT_EQ(view.fogTextureFormat, 26);
  EXPECT_EQ(view.floorTexData.size(), 3u);
  EXPECT_GT(view.windowW, 0);
  EXPECT_NE(view.vertexFrames[0].n.z, 0.0f);  // the floor normals
}

TEST_F(LevelLoadTest, TheSameFileAgainKeepsItsGeometryUntilItIsTouched) {
  ASSERT_EQ(Load(), 0);
  const float* heights = view.vertexHeights.data();
  view.floorVertices[5].visibility = 0.75f;
  view.vertexHeights[3] = 42.0f;  // kept, so not read again
  view.floorCfg[1].overlap = 77;
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(view.vertexHeights.data(), heights);
  EXPECT_FLOAT_EQ(view.vertexHeights[3], 42.0f);
  EXPECT_EQ(view.floorCfg[1].overlap, 77);
  EXPECT_FLOAT_EQ(view.floorVertices[5].visibility, 0.0f);
  // Parcels, objects and walls are read again.
  EXPECT_EQ(view.GetParcel(1, 0).texture, 3);
  EXPECT_EQ(view.GetObjectRecord(0).index, 1);
  EXPECT_EQ(view.GetWallCount(), 4);
  EXPECT_EQ(view.wallCfgFiles.GetCount(), 1);

  Touch("ll/level.vsd");
  ASSERT_EQ(Load(), 0);
  EXPECT_FLOAT_EQ(view.vertexHeights[3], 3.0f);
  EXPECT_EQ(view.floorCfg[1].overlap, 10);

  // Another name is another level.
  std::filesystem::copy_file("ll/level.vsd", "ll/other.vsd");
  EXPECT_EQ(view.LoadLevel("ll\\other.vsd", 1, 0), 0);
  EXPECT_EQ(view.LoadLevel("LL\\OTHER.VSD", 1, 0), 1);
}

TEST_F(LevelLoadTest, InDebugModeAChangedWallConfigurationForcesAFullLoad) {
  ASSERT_EQ(Load(), 0);
  Touch("ll/walls.cfg");
  EXPECT_EQ(Load(), 1);  // outside debug mode configuration files are not watched

  g_DebugMode = 1;
  ASSERT_EQ(Load(), 0);  // no times recorded yet: a full load, which records them
  EXPECT_EQ(Load(), 1);
  Touch("ll/walls.cfg");
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(Load(), 1);
  Touch("ll/floor.cfg");
  EXPECT_EQ(Load(), 0);
}

TEST_F(LevelLoadTest, SkipFloorReadsNoFloorConfiguration) {
  ASSERT_EQ(Load(1, 1), 0);
  EXPECT_EQ(view.GetFloorCfgCount(), 0);
  EXPECT_TRUE(view.floorCfg.empty());
  // InitFloor did not run: parcels and objects keep the file's table indices.
  EXPECT_EQ(view.GetParcel(1, 0).texture, 1);
  EXPECT_EQ(view.GetObjectRecord(0).index, 0);
  for (const VSD_FloorVertex& v : view.floorVertices) EXPECT_FLOAT_EQ(v.visibility, 0.0f);
  EXPECT_EQ(view.GetWallCount(), 4);
}

TEST_F(LevelLoadTest, NoTexturesShowsFloorRecordOneOnEveryTexturedParcel) {
  g_NoTextures = 1;
  ASSERT_EQ(Load(), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(view.GetParcel(x, y).texture, (x + y) % 4 == 0 ? 0 : 1);
}

TEST_F(LevelLoadTest, BadTexturesAndMissingConfigurationEndTheLoad) {
  LevelDescription level = Level();
  level.parcels[7].texture = 4;  // the texture table's count
  Write(level);
  EXPECT_NE(LoadError().find("Invalid parcel texture ID in VSD file 'll\\level.vsd'"), std::string::npos);

  // A level without a texture table keeps its parcels as stored, checked against the floor
  // configuration.
  level = Level();
  level.version = 0x104;
  level.textures.clear();
  level.objectNames.clear();
  level.wallNames.clear();
  for (auto& object : level.objects) object.index = 1;
  Write(level);
  ASSERT_EQ(LoadError(), "");
  EXPECT_EQ(view.GetParcel(1, 0).texture, 1);
  EXPECT_EQ(view.GetObjectRecord(0).index, 1);
  level.parcels[9].texture = 4;
  Write(level);
  EXPECT_NE(LoadError().find("Invalid parcel texture ID in VSD file 'll\\level.vsd'"), std::string::npos);

  Write(Level());
  Touch("ll/level.vsd");  // times are whole seconds: the new file must not pass for the old
  std::filesystem::remove("ll/floor.cfg");
  // The missing file is named, never the word "FILE" in place of a name.
  EXPECT_EQ(LoadError(), "Can not open file 'll\\floor.cfg'");
  EXPECT_EQ(LoadError(1), "");  // without the floor the file is not needed
}

TEST_F(LevelLoadTest, TheServerBuildsNoTexturesBuffersOrWallGeometry) {
  view.SetServerBuild(true);
  ASSERT_EQ(Load(), 0);
  EXPECT_TRUE(view.floorTexData.empty());
  EXPECT_EQ(view.textureSlotCount, -1);
  EXPECT_TRUE(view.exploredFlags.empty());
  ASSERT_EQ(view.GetWallCount(), 4);  // walls are created and split all the same
  EXPECT_EQ(view.GetFloorVertex(1, 1).wallDirections, 0);
  EXPECT_EQ(view.walls.GetAt(0)->segmentCount, 0);
}

TEST_F(LevelLoadTest, FreeingAndReleasingTheLevel) {
  ASSERT_EQ(Load(), 0);
  view.FreeLevelStuff(1);
  EXPECT_EQ(view.GetWallCount(), 0);
  EXPECT_EQ(view.GetObjectCount(), 0);
  EXPECT_TRUE(view.gridCells.empty());
  EXPECT_FALSE(view.vertexHeights.empty());
  EXPECT_EQ(view.floorCfgFiles.GetCount(), 1);
  view.Clear();
  EXPECT_TRUE(view.vertexHeights.empty());
  EXPECT_TRUE(view.floorCfg.empty());
  EXPECT_EQ(view.textureSlotCount, -1);
  EXPECT_EQ(view.floorCfgFiles.GetCount(), 0);

  // Unused floor texture records go; the entries' indices follow.
  ASSERT_EQ(Load(), 0);
  ASSERT_EQ(view.floorTexData.size(), 3u);
  view.floorCfg[2].texDataIndex = -1;
  view.FreeUnusedFloorTextures();
  ASSERT_EQ(view.floorTexData.size(), 2u);
  EXPECT_EQ(view.floorCfg[1].texDataIndex, 0);
  EXPECT_EQ(view.floorCfg[2].texDataIndex, -1);
  EXPECT_EQ(view.floorCfg[3].texDataIndex, 1);
  EXPECT_EQ(view.floorTexData[1].entry, 3);

  static const uint8_t inUse = 0;
  view.textureSlots[2].inUse = &inUse;
  view.ReallocTextureSlotBuffers();
  EXPECT_EQ(view.textureSlots[2].buffer.size(), size_t(view.windowW) * size_t(view.windowH) * 24);
  EXPECT_TRUE(view.textureSlots[1].buffer.empty());
}

TEST(FileListTimes, ChangedFilesAreFoundByTheirTimes) {
  std::filesystem::create_directories("ft");
  WriteWholeFile("ft/a.cfg", "a");
  WriteWholeFile("ft/b.cfg", "b");
  FileList list;
  list.Insert("ft\\a.cfg");
  list.Insert("ft\\b.cfg");
  EXPECT_TRUE(list.AnyFileChanged());  // nothing recorded yet
  list.RecordFileTimes();
  EXPECT_FALSE(list.AnyFileChanged());
  Touch("ft/b.cfg");
  EXPECT_TRUE(list.AnyFileChanged());
  list.RecordFileTimes();
  std::filesystem::remove("ft/a.cfg");
  EXPECT_FALSE(list.AnyFileChanged());  // a file that cannot be opened counts as unchanged
  list.RecordFileTimes();
  EXPECT_TRUE(list.AnyFileChanged());  // its time is now -1

  FileList more;
  more.Insert("FT\\B.cfg");
  more.Insert("ft\\c.cfg");
  list.InsertAll(more);
  EXPECT_EQ(list.GetCount(), 3);
}

}  // namespace

namespace {

// A level loaded afresh takes over the floor texture records that hold its images; records no
// entry takes stay until the quota frees them.
TEST_F(LevelLoadTest, FloorTextureRecordsOutliveTheirLevelForTheQuota) {
  ASSERT_EQ(Load(), 0);
  ASSERT_EQ(view.floorTexData.size(), 3u);
  for (size_t n = 0; n < 3; ++n) view.floorTexData[n].texture->SetPivot(float(n + 1), 0.0f);
  const int32_t firstSerial = view.floorTexData[0].serial;
  view.levelFileTime = -1;
  ASSERT_EQ(Load(), 0);
  ASSERT_EQ(view.floorTexData.size(), 3u);
  for (size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(view.floorTexData[n].texture->GetPivotX(), float(n + 1)) << n;
    EXPECT_EQ(view.floorTexData[n].entry, int32_t(n + 1)) << n;
  }
  EXPECT_GT(view.floorTexData[0].serial, firstSerial);
  // The quota frees none that is in use.
  view.FreeUnusedFloorTextures(0);
  EXPECT_EQ(view.floorTexData.size(), 3u);
  // Once the level is left its records stand for no entry, and the quota may free them.
  view.FreeLevelStuff(0);
  for (const VSD_FloorTexData& record : view.floorTexData) EXPECT_EQ(record.entry, -1);
  view.FreeUnusedFloorTextures(1);
  EXPECT_EQ(view.floorTexData.size(), 1u);
}

// The floor texture quota frees only records no entry uses, the oldest first, and only as far
// as the quota asks.
TEST_F(LevelLoadTest, UnusedFloorTexturesGoOldestFirstDownToTheQuota) {
  struct Case {
    int keep;
    std::vector<int32_t> entriesLeft;  // the records' entries afterwards
  };
  // Entries 1, 2 and 3 have records made in that order; 1 and 3 are no longer used.
  const Case cases[] = {
      {3, {1, 2, 3}},  // within the quota: nothing goes
      {2, {2, 3}},     // one over: the older unused record
      {1, {2}},        // both unused ones
      {0, {2}},        // never a record in use
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    ASSERT_EQ(Load(), 0);
    ASSERT_EQ(view.floorTexData.size(), 3u);
    ASSERT_EQ(view.floorTexData[0].entry, 1);
    ASSERT_EQ(view.floorTexData[2].entry, 3);
    view.floorCfg[1].texDataIndex = -1;
    view.floorCfg[3].texDataIndex = -1;
    view.FreeUnusedFloorTextures(c.keep);
    std::vector<int32_t> left;
    for (const VSD_FloorTexData& record : view.floorTexData) left.push_back(record.entry);
    EXPECT_EQ(left, c.entriesLeft);
    // The entry in use still finds its record.
    ASSERT_GE(view.floorCfg[2].texDataIndex, 0);
    EXPECT_EQ(view.floorTexData[size_t(view.floorCfg[2].texDataIndex)].entry, 2);
    view.Clear();
  }
}

}  // namespace
