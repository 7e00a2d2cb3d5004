// The level map on a small level written by the level writer: tiles revealed around a moving
// viewer, the map image pixel by pixel, wall lines, uncovering and covering, a map picture
// and the tile visibility query.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "LevelTestSupport.h"
#include "world/objects/EventObj.h"
#include "world/objects/WorldElem.h"

namespace {

using levelgen::LevelDescription;

const char* kFloorCfg = "#grass\ndesc=\"grass\"\nfile=\"g.png\"\n#stone\ndesc=\"stone\"\nfile=\"s.png\"\n";
const char* kWallCfg = "#a\ndesc=\"Wall A\"\ntype=\"normal\"\n#g\ndesc=\"Glass\"\ntype=\"nomesh\"\n";

constexpr uint32_t kGreen = 0xFF00FF00u, kDarkGreen = 0xFF008000u, kGrey = 0xFF808080u;

// The colour in the map's 16-bit format (one alpha bit), which the map uses without a device.
uint32_t Map16(uint32_t c) {
  return ((c >> 24) >= 0x80 ? 0x8000u : 0u) | (((c >> 19) & 0x1Fu) << 10) | (((c >> 11) & 0x1Fu) << 5) |
         ((c >> 3) & 0x1Fu);
}

// 6 x 4 tiles of 100: grass with alternating sub-tiles, a stone column at x 4, no floor at
// (5, 3); a solid wall along y 100 from x 100 to 500 and a wall without a mesh.
LevelDescription Level() {
  LevelDescription level;
  level.W = 6;
  level.H = 4;
  level.tileX = level.tileY = 100;
  level.floorFiles = {"lm\\floor.cfg"};
  level.wallFiles = {"lm\\walls.cfg"};
  level.textures = {"", "grass", "stone"};
  for (int y = 0; y < level.H; ++y)
    for (int x = 0; x < level.W; ++x) {
      levelgen::ParcelSpec parcel{1, 0, uint8_t(x % 3), 0};
      if (x == 4) parcel.texture = 2;
      if (x == 5 && y == 3) parcel.texture = -1;
      level.parcels.push_back(parcel);
    }
  level.heights.assign(7 * 5, 0.0f);
  level.wallNames = {"Wall A", "Glass"};
  level.walls = {{0, 100, 100, 500, 100, 0.0f, 1.0f, ""}, {1, 100, 300, 400, 300, 0.0f, 1.0f, ""}};
  return level;
}

class LevelMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorState();
    std::filesystem::create_directories("lm");
    WriteWholeFile("lm/floor.cfg", kFloorCfg);
    WriteWholeFile("lm/walls.cfg", kWallCfg);
    WriteBytes("lm/level.vsd", levelgen::WriteLevelFile(Level()));
    ASSERT_EQ(view.LoadLevel("lm\\level.vsd", 1, 0), 0);
    // The floor textures' colour tables: grass three sub-tiles wide.
    for (int n = 0; n < view.GetFloorCfgCount(); ++n) {
      VSD_FloorCfg& entry = view.floorCfg[size_t(n)];
      if (entry.desc == "grass") {
        entry.subTileColors = {kGreen, kDarkGreen};
        entry.subTileColorColumns = 2;
        entry.subTileColorRows = 1;
      } else if (entry.desc == "stone") {
        entry.subTileColors = {kGrey};
        entry.subTileColorColumns = entry.subTileColorRows = 1;
      }
    }
  }
  // The viewer at tile (cx, cy) sees the vertices within one tile and reveals the tiles there.
  void SeeAround(int cx, int cy) {
    for (int y = cy - 1; y <= cy + 1; ++y)
      for (int x = cx - 1; x <= cx + 1; ++x) {
        if (x >= 0 && y >= 0 && x <= view.W && y <= view.H) view.GetFloorVertex(x, y).visibility = 1.0f;
        view.RevealTile(x, y);
      }
  }
  std::string Explored() const {
    std::string rows;
    for (int y = view.H - 1; y >= 0; --y) {
      for (int x = 0; x < view.W; ++x) rows += view.exploredFlags[size_t(x + y * view.W)] ? '#' : '.';
      rows += '\n';
    }
    return rows;
  }
  TestView view;
};

TEST_F(LevelMapTest, TilesAreRevealedAroundTheMovingViewer) {
  EXPECT_EQ(view.mapTextureFormat, 25);
  EXPECT_EQ(view.mapPixels.size(), 24u);
  EXPECT_EQ(Explored(), "......\n......\n......\n......\n");
  SeeAround(1, 1);
  EXPECT_EQ(Explored(),
            "......\n"
            "###...\n"
            "###...\n"
            "###...\n");
  SeeAround(4, 2);
  SeeAround(5, 3);  // (5, 3) has no floor of its own but is a tile of the level
  EXPECT_EQ(Explored(),
            "...###\n"
            "######\n"
            "######\n"
            "###...\n");
  // The fog texture lifts where the map shows the floor.
  EXPECT_EQ(view.fogTexels[size_t(1 + 1 * 6)], 255);
  EXPECT_EQ(view.fogTexels[size_t(5 + 0 * 6)], 0);
  // Tiles outside the level are ignored.
  view.RevealTile(-1, 0);
  view.RevealTile(6, 0);

  // The first vertex decides, and only above 0.8.
  view.GetFloorVertex(5, 0).visibility = 0.8f;
  view.RevealTile(5, 0);
  EXPECT_EQ(view.exploredFlags[5], 0);
  view.GetFloorVertex(5, 0).visibility = 0.81f;
  view.RevealTile(5, 0);
  EXPECT_EQ(view.exploredFlags[5], 1);
}

TEST_F(LevelMapTest, TheMapImageShowsExploredTilesInTheirColours) {
  SeeAround(4, 2);
  SeeAround(5, 3);
  // Row 2: grass sub-tiles 0 1 2 wrap on the table of two (x % 3 % 2); stone at 4; (5,3) black.
  const uint32_t g = Map16(kGreen), d = Map16(kDarkGreen), s = Map16(kGrey);
  const uint32_t want[4][6] = {{0, 0, 0, 0, 0, 0},
                               {0, 0, 0, g, s, g},
                               {0, 0, 0, g, s, g},
                               {0, 0, 0, g, s, 0}};
  EXPECT_EQ(g, 0x83E0u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(view.GetMapPixel(x, y), want[y][x]) << x << "," << y;
  EXPECT_EQ(view.GetMapColor(1, 0), kDarkGreen);
  EXPECT_EQ(view.GetMapColor(2, 0), kGreen);  // sub-tile 2 of a table two wide
  EXPECT_EQ(view.GetMapColor(5, 3), 0u);
  EXPECT_EQ(d, Map16(kDarkGreen));
}

TEST_F(LevelMapTest, LinesAndWallsAreDrawnOntoTheMap) {
  const uint32_t red = 0xFFFF0000u;
  view.DrawMapLine(0, 0, 5, 2, red);
  std::string rows = Explored();
  EXPECT_EQ(rows,
            "......\n"
            "....##\n"
            "..##..\n"
            "##....\n");
  EXPECT_EQ(view.GetMapPixel(3, 1), Map16(red));
  // Drawn the other way and steeply it covers the same kind of line.
  view.CoverMap(nullptr);
  view.DrawMapLine(1, 3, 0, 0, red);
  EXPECT_EQ(Explored(),
            ".#....\n"
            ".#....\n"
            "#.....\n"
            "#.....\n");
  // An end outside the floor draws nothing.
  view.CoverMap(nullptr);
  view.DrawMapLine(0, 0, 9, 0, red);
  view.DrawMapLine(-1, 0, 3, 0, red);
  EXPECT_EQ(Explored(), "......\n......\n......\n......\n");

  // The solid wall with a mesh is drawn in the wall colour; every wall is marked.
  ASSERT_EQ(view.GetWallCount(), 2);
  VSD_WallIntern& solid = *view.walls.GetAt(0);
  VSD_WallIntern& glass = *view.walls.GetAt(1);
  ASSERT_TRUE(solid.hasMesh);
  ASSERT_FALSE(glass.hasMesh);
  view.DrawWallOnMap(glass);
  EXPECT_TRUE(glass.drawnOnMap);
  EXPECT_EQ(Explored(), "......\n......\n......\n......\n");
  view.DrawWallOnMap(solid);
  EXPECT_EQ(Explored(),
            "......\n"
            "......\n"
            ".#####\n"
            "......\n");
  EXPECT_EQ(view.GetMapPixel(3, 1), Map16(view.mapWallColor));
  EXPECT_EQ(view.mapWallColor, 0xFF3732C8u);

  // A wall attached to an element, or with the level's wall lines off, stays off the map.
  view.CoverMap(nullptr);
  WorldElem item;
  solid.parent = &item;
  view.DrawWallOnMap(solid);
  EXPECT_EQ(Explored(), "......\n......\n......\n......\n");
  solid.parent = nullptr;
  view.drawWallsToMiniMap = 0;
  view.DrawWallOnMap(solid);
  EXPECT_TRUE(solid.drawnOnMap);
  EXPECT_EQ(Explored(), "......\n......\n......\n......\n");
}

TEST_F(LevelMapTest, UncoverAndCoverTheMap) {
  view.UncoverMap();
  EXPECT_EQ(Explored(), "######\n######\n######\n######\n");
  for (uint8_t fog : view.fogTexels) EXPECT_EQ(fog, 255);
  EXPECT_TRUE(view.walls.GetAt(0)->drawnOnMap);
  EXPECT_EQ(view.GetMapPixel(2, 1), Map16(view.mapWallColor));  // the wall over its floor
  EXPECT_EQ(view.GetMapPixel(2, 0), Map16(kGreen));

  // An empty rectangle changes nothing.
  const int empty[4] = {2, 2, 2, 5};
  view.CoverMap(empty);
  EXPECT_EQ(Explored(), "######\n######\n######\n######\n");

  // A rectangle beyond the floor is clamped; the wall inside it loses its marks, its line
  // goes with the covered tiles and the elements there are unseen again.
  WorldElem element;
  element.x = 150.0f;
  element.y = 350.0f;
  element.seen = 1;
  view.elements.Add(&element);
  view.GetFloorVertex(0, 3).visibility = 1.0f;
  view.walls.GetAt(0)->seen = 1;
  const int rect[4] = {-3, 1, 4, 9};
  view.CoverMap(rect);
  EXPECT_EQ(Explored(),
            "....##\n"
            "....##\n"
            "....##\n"
            "######\n");
  EXPECT_EQ(view.GetMapPixel(1, 2), 0u);
  EXPECT_EQ(view.fogTexels[size_t(1 + 2 * 6)], 0);
  EXPECT_EQ(view.GetFloorVertex(0, 3).visibility, 0.0f);
  EXPECT_FALSE(view.walls.GetAt(0)->seen);  // its centre (300, 100) lies in the rectangle
  EXPECT_FALSE(view.walls.GetAt(0)->drawnOnMap);
  EXPECT_EQ(element.seen, 0);
  view.elements.Clear();

  // Everything.
  view.CoverMap(nullptr);
  EXPECT_EQ(Explored(), "......\n......\n......\n......\n");
  for (uint32_t pixel : view.mapPixels) EXPECT_EQ(pixel, 0u);
  for (uint8_t fog : view.fogTexels) EXPECT_EQ(fog, 0);
}

TEST_F(LevelMapTest, AMapPictureGivesTheColoursAndIsClearBeyondItsSize) {
  view.SetMapPicture(3, 2, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(view.GetMapColor(2, 1), 6u);
  EXPECT_EQ(view.GetMapColor(3, 0), 0u);
  view.mapTextureFormat = 21;  // as with a device that takes 32-bit textures
  view.UncoverMap();
  EXPECT_EQ(view.GetMapPixel(0, 0), 1u);
  EXPECT_EQ(view.GetMapPixel(0, 1), 4u);
  EXPECT_EQ(view.GetMapPixel(4, 2), 0u);
  // A picture whose pixels do not match its size is refused.
  view.SetMapPicture(3, 3, {1, 2});
  EXPECT_TRUE(view.mapPicture.empty());
  EXPECT_EQ(view.GetMapColor(1, 0), kDarkGreen);
}

TEST_F(LevelMapTest, ATileIsVisibleWhenOneOfItsCornersWasSeen) {
  EXPECT_EQ(view.IsTileVisible(150.0f, 150.0f), 0);
  view.GetFloorVertex(2, 2).visibility = 0.01f;
  EXPECT_EQ(view.IsTileVisible(150.0f, 150.0f), 1);
  EXPECT_EQ(view.IsTileVisible(250.0f, 250.0f), 1);
  EXPECT_EQ(view.IsTileVisible(350.0f, 350.0f), 0);
  EXPECT_EQ(view.IsTileVisible(-10.0f, 150.0f), 0);
  EXPECT_EQ(view.IsTileVisible(150.0f, 400.0f), 0);
}

TEST_F(LevelMapTest, CoveringForgetsTheVisibilityObjectsFoundInTheRectangle) {
  // Visibility objects keep "discovered" in bit 0 and "out of sight since" in bit 1 of their
  // remaining activations; a script trigger's count is no such flag and stays.
  struct Placed {
    int32_t kind;
    float x, y;
    int32_t flags, expected;
  };
  const Placed placed[] = {
      {EventObj::kVisibilityObject, 150.0f, 150.0f, 3, 2},  // inside: forgotten, out of sight stays
      {EventObj::kVisibilityObject, 450.0f, 150.0f, 1, 1},  // outside the rectangle
      {EventObj::kScriptTrigger, 150.0f, 250.0f, 5, 5},     // inside, but no visibility object
  };
  std::vector<std::unique_ptr<EventObj>> events;
  for (const Placed& p : placed) {
    auto event = std::make_unique<EventObj>();
    event->eventKind = p.kind;
    event->x = p.x;
    event->y = p.y;
    event->remainingActivations = p.flags;
    event->seen = 1;
    view.elements.Add(event.get());
    events.push_back(std::move(event));
  }
  const int rect[4] = {0, 0, 3, 4};
  view.CoverMap(rect);
  for (size_t n = 0; n < events.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(events[n]->remainingActivations, placed[n].expected);
    EXPECT_EQ(events[n]->seen, placed[n].x < 300.0f ? 0 : 1);
  }
  view.elements.Clear();
}

TEST_F(LevelMapTest, VisibilityObjectsGiveTheMapItsValuesInTheirOwnMode) {
  // Every vertex seen, but in mode 3 only the targets of the visibility objects count once
  // world control has built them.
  for (VSD_FloorVertex& v : view.floorVertices) v.visibility = 1.0f;
  view.fogOfWar = 3;
  view.visibilityTargets.assign(size_t(7 * 5), 0.0f);
  view.visibilityTargets[size_t(1 + 1 * 7)] = 0.81f;
  view.visibilityTargets[size_t(2 + 1 * 7)] = 0.8f;
  for (int x = 0; x < 6; ++x) view.RevealTile(x, 1);
  EXPECT_EQ(Explored(), "......\n......\n.#....\n......\n");
  EXPECT_EQ(view.IsTileVisible(50.0f, 50.0f), 1);   // corner (1, 1)
  EXPECT_EQ(view.IsTileVisible(450.0f, 350.0f), 0);
  // Covering clears the targets, and leaves the vertex visibilities of the other modes.
  view.CoverMap(nullptr);
  EXPECT_EQ(view.visibilityTargets[size_t(1 + 1 * 7)], 0.0f);
  EXPECT_EQ(view.GetFloorVertex(1, 1).visibility, 1.0f);
  // Without targets (none built, or another mode) the vertex visibility is read.
  view.visibilityTargets.clear();
  view.RevealTile(3, 2);
  EXPECT_EQ(view.exploredFlags[size_t(3 + 2 * 6)], 1);
  // A new level frees the targets.
  view.visibilityTargets.assign(size_t(7 * 5), 1.0f);
  view.FreeLevelStuff(1);
  EXPECT_TRUE(view.visibilityTargets.empty());
}

}  // namespace
