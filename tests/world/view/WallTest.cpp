// The walls of the level: creation from a record and its configuration entry (keys, the
// wall's own text, mended records), the splitting of long walls, and the graph of wall
// directions at the floor vertices.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "LevelTestSupport.h"

namespace {

const char* kWallCfg =
    "#plain\ndesc=\"Plain\"\ntype=\"normal\"\nHeight1=180\n"
    "#glass\ndesc=\"Glass\"\ntype=\"nomesh\"\nsolid=0\nopacity=0.5\n"
    "#door\ndesc=\"Door\"\ntype=\"normal\"\ndoor=1\nNeedKey=3\n"
    "#frame\ndesc=\"Frame\"\ntype=\"nomesh\"\nwallChild1=\"Plain\"\nwallChildStart1=0.25,50\nwallChildEnd1=1,50\n"
    "wallChild2=\"\"\nwallChild3=\"Glass\"\nwallChildWorldID3=\"pane\"\n"
    "#loop\ndesc=\"Loop\"\ntype=\"nomesh\"\nwallChild1=\"Knot\"\n"
    "#knot\ndesc=\"Knot\"\ntype=\"nomesh\"\nwallChild1=\"Loop\"\n";

// A level view of W x H tiles of the tile size with the wall configuration above and an
// empty floor.
class WallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorState();
    SetUpFloor(16, 8, 100, 100);
  }
  void SetUpFloor(int w, int h, int tileX, int tileY) {
    view.walls.Clear();
    view.W = int16_t(w);
    view.H = int16_t(h);
    view.SetTileSize(tileX, tileY);
    const size_t vertices = size_t(w + 1) * size_t(h + 1);
    view.vertexHeights.assign(vertices, 0.0f);
    view.tileCenterHeights.assign(vertices, 0.0f);
    view.floorVertices.assign(vertices, VSD_FloorVertex{});
    std::filesystem::create_directories("wt");
    WriteWholeFile("wt/walls.cfg", kWallCfg);
    FileList files;
    files.Insert("wt\\walls.cfg");
    ASSERT_EQ(view.ReadWallCfg(view.GetWallCfgReader(), view.wallCfg, files), 6);
    view.wallCfgCount = 6;
  }
  int16_t Create(int16_t index, int16_t x1, int16_t y1, int16_t x2, int16_t y2, const char* text = "", float u1 = 0.0f,
                 float u2 = 1.0f) {
    record = VSD_WallRecord{index, x1, y1, x2, y2, u1, u2, String(text)};
    return view.CreateWall(record, 0, 1, 1);
  }
  const VSD_WallIntern& Wall(int id) { return *view.walls.GetSlot(id); }

  TestView view;
  VSD_WallRecord record;
};

TEST_F(WallTest, CreationSetsTheFieldsOfTheEntryAndTheWallsOwnText) {
  const int16_t plain = Create(0, 100, 200, 400, 200);
  const VSD_WallIntern& p = Wall(plain);
  EXPECT_EQ(p.GetType(), kElemWall);
  EXPECT_EQ(p.objectId, plain);
  EXPECT_STREQ(p.GetClassName(), "Plain");
  EXPECT_EQ(p.configId, 0);
  EXPECT_FLOAT_EQ(p.height1, 180.0f);
  EXPECT_EQ(p.solid, 1);
  EXPECT_EQ(p.canSeeThrough, 0);
  EXPECT_EQ(p.blocksActForce, 1);
  EXPECT_EQ(p.visibilityObstruct, 1);
  EXPECT_EQ(p.hasMesh, 1);
  EXPECT_EQ(p.netSync, 0);
  EXPECT_FLOAT_EQ(p.halfLength, 150.0f);
  EXPECT_FLOAT_EQ(p.halfLengthSq, 22500.0f);
  EXPECT_FLOAT_EQ(p.direction.x, 1.0f);
  EXPECT_FLOAT_EQ(p.normal.y, -1.0f);
  EXPECT_FLOAT_EQ(p.centre.x, 250.0f);
  EXPECT_FLOAT_EQ(p.centreZ, 150.0f);
  EXPECT_EQ(p.tileX1, 1);
  EXPECT_EQ(p.tileX2, 4);
  EXPECT_EQ(p.tileY1, 2);

  // The glass entry is not solid: it lets sight through, and its opacity keeps it from
  // obstructing the view.
  const VSD_WallIntern& g = Wall(Create(1, 0, 0, 100, 0));
  EXPECT_EQ(g.solid, 0);
  EXPECT_EQ(g.canSeeThrough, 1);
  EXPECT_EQ(g.blocksActForce, 0);
  EXPECT_EQ(g.visibilityObstruct, 0);
  EXPECT_EQ(g.hasMesh, 0);

  // The wall's own text comes before its entry's keys.
  const char* text = "solid=0\nHeight1=90\nHeightOffset=20\nworldID=\"gate\"\nNetSync=1\nScriptFloat3=2.5\nEffByParty1=4\n"
                     "onUse=\"x=1;\"";
  const VSD_WallIntern& t = Wall(Create(2, 300, 300, 300, 500, text));
  EXPECT_EQ(t.solid, 0);
  EXPECT_EQ(t.canSeeThrough, 1);
  EXPECT_FLOAT_EQ(t.height1, 90.0f);
  EXPECT_FLOAT_EQ(t.heightOffset1, 20.0f);
  EXPECT_FLOAT_EQ(t.heightOffset2, 20.0f);
  EXPECT_FLOAT_EQ(t.centreZ, 170.0f);
  EXPECT_STREQ(t.worldID.CStr(), "gate");
  EXPECT_EQ(t.netSync, 2);  // synchronised by its world id
  EXPECT_FLOAT_EQ(t.scriptValues[2], 2.5f);
  EXPECT_EQ(t.effByParty[0], 4);
  EXPECT_EQ(t.effByParty[1], -999);
  EXPECT_STREQ(t.onUse.CStr(), "x=1;");
  EXPECT_EQ(t.door, 1);
  EXPECT_EQ(t.needKey, 3);
  // The text is no longer linked once the wall exists.
  EXPECT_EQ(view.GetWallCfgReader().GetLinkedReader(), nullptr);
}

TEST_F(WallTest, BadRecordValuesAreMendedWithAWarning) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const VSD_WallIntern& w = Wall(Create(7, 0, 0, 100, 0, "", inf, nan));
  EXPECT_EQ(record.index, 0);
  EXPECT_EQ(w.configId, 0);
  EXPECT_FLOAT_EQ(record.u1, 0.0f);
  EXPECT_FLOAT_EQ(record.u2, 1.0f);
  EXPECT_FLOAT_EQ(w.uStart, 0.0f);
  EXPECT_FLOAT_EQ(w.uEnd, 1.0f);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Invalid wall ID: 7 changed to 0"), std::string::npos);
  Create(0, -50, 0, 100, 0);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Wall out of range!"), std::string::npos);
  EXPECT_EQ(view.GetWallCount(), 2);
}

TEST_F(WallTest, WallChildrenArePlacedAlongTheirParent) {
  const int16_t parent = Create(3, 100, 100, 300, 100);
  ASSERT_EQ(view.GetWallCount(), 3);
  // Children first: (f, s) along the wall and to its left, the empty name skipped.
  const VSD_WallIntern& child = *view.walls.GetAt(0);
  EXPECT_STREQ(child.GetClassName(), "Plain");
  EXPECT_FLOAT_EQ(child.start.x, 150.0f);
  EXPECT_FLOAT_EQ(child.start.y, 150.0f);
  EXPECT_FLOAT_EQ(child.end.x, 300.0f);
  EXPECT_FLOAT_EQ(child.end.y, 150.0f);
  EXPECT_EQ(child.netSync, 0);
  const VSD_WallIntern& pane = *view.walls.GetAt(1);
  EXPECT_STREQ(pane.GetClassName(), "Glass");
  EXPECT_STREQ(pane.worldID.CStr(), "pane");
  EXPECT_EQ(parent, view.walls.GetAt(2)->objectId);
  EXPECT_STREQ(Wall(parent).GetClassName(), "Frame");
  // Mirrored, the children run from the other end.
  view.walls.Clear();
  Create(3, 100, 100, 300, 100, "mirrorX=1");
  EXPECT_FLOAT_EQ(view.walls.GetAt(0)->start.x, 250.0f);
  EXPECT_FLOAT_EQ(view.walls.GetAt(0)->end.x, 100.0f);
  EXPECT_EQ(view.walls.GetAt(0)->mirrorX, 1);
}

TEST_F(WallTest, WallChildrenThatNameThemselvesAreAnError) {
  try {
    Create(4, 100, 100, 300, 100);
    FAIL() << "no error";
  } catch (const ErrorMsg& error) {
    EXPECT_NE(std::string(error.message).find("Wall children nested too deep"), std::string::npos) << error.message;
  }
  EXPECT_EQ(view.GetWallCount(), 0);
  EXPECT_EQ(view.GetWallCfgReader().GetLinkedReader(), nullptr);
  // The level view is still usable.
  Create(0, 0, 0, 100, 0);
  EXPECT_EQ(view.GetWallCount(), 1);
}

TEST_F(WallTest, LongWallsAreSplitIntoWholeTiles) {
  // 1200 units: halves of 600, each split again at 300; the later halves link to the first.
  const int16_t first = Create(0, 0, 0, 1200, 0);
  ASSERT_EQ(view.GetWallCount(), 4);
  const float starts[4] = {0.0f, 300.0f, 600.0f, 900.0f};
  for (int n = 0; n < 4; ++n) {
    const VSD_WallIntern& w = *view.walls.GetAt(n);
    SCOPED_TRACE(n);
    EXPECT_FLOAT_EQ(w.start.x, starts[n]);
    EXPECT_FLOAT_EQ(w.end.x, starts[n] + 300.0f);
    EXPECT_FLOAT_EQ(w.uStart, 0.25f * float(n));
    EXPECT_FLOAT_EQ(w.uEnd, 0.25f * float(n + 1));
    EXPECT_EQ(w.linkedWall.Get(), n == 0 ? nullptr : &Wall(first));
  }
  EXPECT_EQ(first, view.walls.GetAt(0)->objectId);

  // 600 units over 5 tiles of 120 split at 2 tiles.
  SetUpFloor(8, 4, 120, 120);
  Create(0, 0, 60, 600, 60);
  ASSERT_EQ(view.GetWallCount(), 2);
  EXPECT_FLOAT_EQ(view.walls.GetAt(0)->end.x, 240.0f);
  EXPECT_FLOAT_EQ(view.walls.GetAt(1)->start.x, 240.0f);
  EXPECT_FLOAT_EQ(view.walls.GetAt(1)->end.x, 600.0f);

  // Without splitting the wall stays whole.
  record = VSD_WallRecord{0, 0, 0, 900, 0, 0.0f, 1.0f, String()};
  view.CreateWall(record, 0, 0, 0);
  EXPECT_EQ(view.GetWallCount(), 3);
}

TEST_F(WallTest, LongWallsWithinOneTileStayWhole) {
  // Tiles of 600: 0..600 spans one tile, 0..1800 splits at 600 into a one-tile piece of 600
  // (which has no boundary left to split at) and one of 1200 split again.
  SetUpFloor(4, 4, 600, 600);
  Create(0, 0, 0, 600, 0);
  ASSERT_EQ(view.GetWallCount(), 1);
  view.walls.Clear();
  Create(0, 0, 0, 1800, 0);
  ASSERT_EQ(view.GetWallCount(), 3);
  EXPECT_FLOAT_EQ(view.walls.GetAt(0)->end.x, 600.0f);
  EXPECT_FLOAT_EQ(view.walls.GetAt(2)->end.x, 1800.0f);
  // Tiles of 2000: a wall of 900 between the same two nearest vertices is warned about and kept.
  SetUpFloor(2, 2, 2000, 2000);
  Create(0, 1500, 0, 2400, 0);
  EXPECT_EQ(view.GetWallCount(), 1);
  EXPECT_GE(GetWarningCount(), 1);
}

TEST_F(WallTest, VertexSectorsFollowTheWallDirections) {
  VSD_FloorVertex& v = view.GetFloorVertex(3, 3);
  v.wallDirections = 0;
  view.CalcVertexSectors(3, 3);
  EXPECT_EQ(v.subSampleCount, 1);
  EXPECT_EQ(v.subSamples[0], 16);

  v.wallDirections = 1u << 3;
  view.CalcVertexSectors(3, 3);
  EXPECT_EQ(v.subSampleCount, 1);
  EXPECT_EQ(v.subSamples[0], 14);

  v.wallDirections = (1u << 0) | (1u << 2);
  view.CalcVertexSectors(3, 3);
  EXPECT_EQ(v.subSampleCount, 2);
  EXPECT_EQ(v.subSamples[0], 2);
  EXPECT_EQ(v.subSamples[1], 10);
  const uint8_t sectors[8] = {0, 0, 1, 1, 1, 1, 1, 1};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(v.directionSectors[k], sectors[k]) << k;

  v.wallDirections = (1u << 1) | (1u << 4) | (1u << 6);
  view.CalcVertexSectors(3, 3);
  EXPECT_EQ(v.subSampleCount, 3);
  EXPECT_EQ(v.subSamples[0], 5);
  EXPECT_EQ(v.subSamples[1], 10);
  EXPECT_EQ(v.subSamples[2], 15);  // from 6 round to 1
  const uint8_t three[8] = {2, 0, 0, 0, 1, 1, 2, 2};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(v.directionSectors[k], three[k]) << k;
}

TEST_F(WallTest, CalculateWallsBuildsTheDirectionMasksOfASmallLevel) {
  SetUpFloor(4, 4, 100, 100);
  Create(0, 100, 100, 300, 100);  // along x: direction 2 out, 6 back
  Create(0, 0, 200, 200, 400);    // diagonal (1, 1): direction 3, tiles split along bit 0
  Create(2, 300, 400, 300, 200);  // a door along -y: direction 0; its open side marks (1, 0)
  Create(0, 400, 0, 400, 400);    // on the last column: never marked
  Create(0, 150, 350, 220, 320);  // not along the grid
  ASSERT_EQ(view.CalculateWalls(), 1);
  auto mask = [&](int x, int y) { return int(view.GetFloorVertex(x, y).wallDirections); };
  EXPECT_EQ(mask(1, 1), 1 << 2);
  EXPECT_EQ(mask(2, 1), (1 << 2) | (1 << 6));
  EXPECT_EQ(mask(3, 1), 1 << 6);
  EXPECT_EQ(mask(0, 2), 1 << 3);
  EXPECT_EQ(mask(1, 3), (1 << 3) | (1 << 7));
  EXPECT_EQ(view.GetFloorVertex(0, 2).splitType, 1);
  EXPECT_EQ(view.GetFloorVertex(1, 3).splitType, 1);
  // The door from (3, 4) to (3, 2); open it reaches (1, 4) along -x (door 1: (dy, -dx)).
  EXPECT_EQ(mask(3, 3), (1 << 0) | (1 << 4));
  EXPECT_EQ(mask(3, 2), 1 << 4);
  EXPECT_EQ(mask(2, 4), 0);  // the last row is never marked
  EXPECT_EQ(mask(4, 2), 0);
  EXPECT_EQ(view.walls.GetAt(0)->dirCode, 5);
  EXPECT_EQ(view.walls.GetAt(0)->gridAligned, 1);
  EXPECT_EQ(view.walls.GetAt(1)->dirCode, 2);
  EXPECT_EQ(view.walls.GetAt(2)->dirCode, 7);
  EXPECT_EQ(view.walls.GetAt(4)->gridAligned, 0);
  // The sectors of a vertex with a wall on either side.
  EXPECT_EQ(view.GetFloorVertex(2, 1).subSampleCount, 2);
  EXPECT_EQ(view.GetFloorVertex(2, 1).subSamples[0], 8);
}

TEST_F(WallTest, ADoorAlsoMarksItsOpenPosition) {
  SetUpFloor(4, 4, 100, 100);
  Create(2, 0, 200, 200, 200);
  view.CalculateWalls();
  // Door 1 from (0, 2) to (2, 2) opens to (0, 2) - (0, 0).
  EXPECT_EQ(view.GetFloorVertex(0, 2).wallDirections, (1 << 2) | (1 << 0));
  EXPECT_EQ(view.GetFloorVertex(0, 1).wallDirections, (1 << 0) | (1 << 4));
  EXPECT_EQ(view.GetFloorVertex(0, 0).wallDirections, 1 << 4);
  EXPECT_EQ(view.walls.GetAt(0)->dirCode, 5);  // the wall's own code stays
  // Tiles whose four corners no wall touches are flagged at their first corner.
  auto free = [&](int x, int y) { return (view.GetFloorVertex(x, y).flags & 2) != 0; };
  EXPECT_FALSE(free(0, 0));
  EXPECT_TRUE(free(1, 0));
  EXPECT_TRUE(free(2, 0));
  EXPECT_FALSE(free(1, 1));
  EXPECT_TRUE(free(3, 3));
}

TEST_F(WallTest, WallsAddedLaterMarkTheGraphAtOnce) {
  SetUpFloor(4, 4, 100, 100);
  record = VSD_WallRecord{0, 100, 100, 100, 300, 0.0f, 1.0f, String()};
  view.CreateWall(record, 1, 1, 0);
  EXPECT_EQ(view.GetFloorVertex(1, 1).wallDirections, 1 << 4);
  EXPECT_EQ(view.GetFloorVertex(1, 2).wallDirections, (1 << 0) | (1 << 4));
  EXPECT_EQ(view.GetFloorVertex(1, 2).subSampleCount, 2);
  EXPECT_EQ(view.GetFloorVertex(1, 3).subSamples[0], 8);
  // A wall far off the floor marks nothing and ends at once.
  VSD_WallIntern far;
  far.SetSegment({1.0e9f, 0.0f}, {2.0e9f, 0.0f});
  const int id = view.AddWall(far, 1, 0);
  EXPECT_EQ(view.walls.GetSlot(id)->gridAligned, 0);
}

}  // namespace
