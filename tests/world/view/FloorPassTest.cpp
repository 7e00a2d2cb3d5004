// The floor pass's numbers without a device: which floor entries get texture records, the
// overlap neighbours and the draw lists, texture coordinates and tangent frames of turned and
// mirrored tiles, the fade towards the view's rim, window heights, the light texture window,
// and the lookup tables of the graphics set-up.
#include <gtest/gtest.h>

#include <cmath>

#include "LevelTestSupport.h"

namespace {

// A level of w x h tiles of 100 with floor entries 0 (the dummy, no image) to entries - 1,
// each with an image name, every tile on entry 1, a 5 x 5 view window at the level's origin.
class FloorView : public ::testing::Test {
 protected:
  void Make(int w, int h, int entries) {
    ResetErrorState();
    view.W = int16_t(w);
    view.H = int16_t(h);
    view.SetTileSize(100, 100);
    view.floorCfg.assign(size_t(entries), VSD_FloorCfg{});
    for (int n = 1; n < entries; ++n) view.floorCfg[size_t(n)].file = "floor.png";
    view.parcels.assign(size_t(w) * size_t(h), VSD_Parcel{1, 0, 0, 0});
    const size_t vertices = size_t(w + 1) * size_t(h + 1);
    view.vertexHeights.assign(vertices, 0.0f);
    view.tileCenterHeights.assign(vertices, 0.0f);
    view.vertexFrames.assign(vertices, VSD_Frame{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}});
    view.tileFrames = view.vertexFrames;
    view.floorVertices.assign(vertices, VSD_FloorVertex{});
    for (VSD_FloorVertex& v : view.floorVertices) v.visibility = 1.0f;
    view.SetFloorSize(5);
  }
  VSD_Parcel& Parcel(int x, int y) { return view.parcels[size_t(x) + size_t(y) * size_t(view.W)]; }

  TestView view;
};

// --- floor texture records ------------------------------------------------------------------

TEST_F(FloorView, OnlyEntriesThatParcelsUseGetRecords) {
  Make(4, 4, 7);
  for (VSD_Parcel& parcel : view.parcels) parcel.texture = -1;
  Parcel(0, 0).texture = 3;
  Parcel(2, 1).texture = 5;
  Parcel(3, 3).texture = 6;
  view.floorCfg[6].file = "";  // used, but without an image
  view.InitFloorTexData();
  ASSERT_EQ(view.floorTexData.size(), 2u);
  EXPECT_EQ(view.floorTexData[0].entry, 3);
  EXPECT_EQ(view.floorTexData[1].entry, 5);
  EXPECT_EQ(view.floorTexData[1].serial, view.floorTexData[0].serial + 1);
  const int32_t indices[7] = {-1, -1, -1, 0, -1, 1, -1};
  for (int n = 0; n < 7; ++n) EXPECT_EQ(view.floorCfg[size_t(n)].texDataIndex, indices[n]) << n;
  // Entry 0 is flagged in any case; without a device nothing is sampled.
  EXPECT_EQ(view.usedFloorTextures, (std::vector<int32_t>{1, 0, 0, 1, 0, 1, 1}));
  EXPECT_TRUE(view.floorCfg[6].subTileColors.empty());
}

TEST_F(FloorView, AParcelTextureIdAtTheEntryCountStopsTheLoad) {
  Make(3, 3, 4);
  Parcel(1, 2).texture = 4;
  EXPECT_EQ(ErrorOf([&] { view.InitFloorTexData(); }), "Invalid texture id in parcel: 4");
  Parcel(1, 2).texture = 3;
  EXPECT_EQ(ErrorOf([&] { view.FlagParcelTextures(); }), "");
}

// --- overlaps and draw lists ----------------------------------------------------------------

TEST_F(FloorView, OverlapNeighboursFollowTheEntriesSwitches) {
  Make(3, 3, 6);
  // Neighbours in collection order: below, left, right, above, then the diagonals.
  Parcel(1, 0).texture = 2;
  Parcel(0, 1).texture = 3;
  Parcel(2, 1).texture = 1;  // the tile's own texture never overlaps it
  Parcel(1, 2).texture = 4;
  Parcel(0, 0).texture = 0;  // the black floor never overlaps
  Parcel(2, 0).texture = 5;
  Parcel(0, 2).texture = -1;
  view.floorCfg[4].overlap = 0;  // takes no part
  int16_t n[9];
  view.GetOverlapNeighbours(1, 1, n);
  EXPECT_EQ(std::vector<int16_t>(n, n + 9), (std::vector<int16_t>{1, 2, 3, -1, -1, -1, 5, -1, -1}));
  view.floorCfg[1].passiveOverlap = 0;
  view.GetOverlapNeighbours(1, 1, n);
  EXPECT_EQ(std::vector<int16_t>(n, n + 9), (std::vector<int16_t>{1, -1, -1, -1, -1, -1, -1, -1, -1}));
  view.floorCfg[1].passiveOverlap = 1;
  view.textureOverlap = 0;
  view.GetOverlapNeighbours(1, 1, n);
  EXPECT_EQ(n[1], -1);
  // A tile without texture has none.
  view.GetOverlapNeighbours(0, 0, n);
  EXPECT_EQ(std::vector<int16_t>(n, n + 9), std::vector<int16_t>(9, -1));
}

TEST_F(FloorView, DrawListsMergeBorderPlacesKeepEightTexturesAndSortHighestFirst) {
  Make(3, 3, 12);
  // Around the centre (entry 1): nine neighbours, of which below and above share entry 9.
  const int16_t around[8][3] = {{1, 0, 9}, {0, 1, 3}, {2, 1, 4}, {1, 2, 9}, {0, 0, 6}, {2, 0, 7}, {0, 2, 8}, {2, 2, 10}};
  for (const auto& a : around) Parcel(a[0], a[1]).texture = a[2];
  // The neighbour below is turned a quarter: its step (0, 1) becomes (1, 0).
  Parcel(1, 0).flags = 1 << 1;
  Parcel(1, 0).subX = 4;
  Parcel(1, 0).subY = 2;
  view.windowX0 = view.windowY0 = 0;
  view.BuildFloorDrawLists();
  ASSERT_EQ(view.floorDrawList.size(), 9u);
  for (size_t k = 1; k < view.floorDrawList.size(); ++k)
    EXPECT_GE(view.floorDrawList[k - 1].textureId, view.floorDrawList[k].textureId);
  // The centre's overlaps: entry 9 from below and above in one slot (7 | 112), its sub-tile
  // that of the first (4 + 1, 2 + 0) and the turned neighbour's flags.
  std::vector<VSD_Viewer::FloorDrawEntry> centre;
  for (const auto& e : view.floorOverlapList)
    if (e.x == 1 && e.y == 1) centre.push_back(e);
  ASSERT_EQ(centre.size(), 7u);
  const int16_t order[7] = {10, 9, 8, 7, 6, 4, 3};
  for (size_t k = 0; k < centre.size(); ++k) EXPECT_EQ(centre[k].textureId, order[k]) << k;
  EXPECT_EQ(centre[1].mask, 7 | 112);
  EXPECT_EQ(centre[1].subX, 5);
  EXPECT_EQ(centre[1].subY, 2);
  EXPECT_EQ(centre[1].flags, 2);
  EXPECT_EQ(centre[0].mask, 16);   // (x + 1, y + 1): corner 2
  EXPECT_EQ(centre[5].mask, 28);   // (x + 1, y): the right edge and its corners
  EXPECT_EQ(centre[6].mask, 193);  // (x - 1, y)
}

TEST_F(FloorView, EightDifferentNeighboursFillEverySlotAndHiddenTilesAreLeftOut) {
  Make(3, 3, 12);
  const int16_t around[8][3] = {{1, 0, 2}, {0, 1, 3}, {2, 1, 4}, {1, 2, 5}, {0, 0, 6}, {2, 0, 7}, {0, 2, 8}, {2, 2, 9}};
  for (const auto& a : around) Parcel(a[0], a[1]).texture = a[2];
  view.windowX0 = view.windowY0 = 0;
  view.BuildFloorDrawLists();
  int centreOverlaps = 0;
  for (const auto& e : view.floorOverlapList) centreOverlaps += e.x == 1 && e.y == 1;
  EXPECT_EQ(centreOverlaps, 8);
  // Not drawn (window class bit 0): neither main entry nor overlaps.
  view.windowClasses[1 + 1 * 5] |= 1;
  view.BuildFloorDrawLists();
  for (const auto& e : view.floorDrawList) EXPECT_FALSE(e.x == 1 && e.y == 1);
  for (const auto& e : view.floorOverlapList) EXPECT_FALSE(e.x == 1 && e.y == 1);
  EXPECT_EQ(view.floorDrawList.size(), 8u);
}

TEST_F(FloorView, ALevelOfOneTextureHasNoOverlaps) {
  Make(6, 6, 3);
  Parcel(2, 2).texture = 0;
  Parcel(3, 3).texture = -1;
  view.windowX0 = view.windowY0 = -2;  // the window reaches beyond the level
  view.BuildFloorDrawLists();
  EXPECT_TRUE(view.floorOverlapList.empty());
  // The window covers tiles 0..2 in both directions; tile (2, 2) has the black floor.
  EXPECT_EQ(view.floorDrawList.size(), 8u);
  for (const auto& e : view.floorDrawList) {
    EXPECT_GE(e.x, 2);
    EXPECT_GE(e.y, 2);
  }
}

// --- texture coordinates and tangent frames -------------------------------------------------

TEST_F(FloorView, TileTextureCoordinatesTurnMirrorAndWrapTheSubTile) {
  Make(2, 2, 2);
  VSD_FloorCfg entry;
  entry.subX = 2;
  entry.subY = 4;
  struct Case {
    int subX, subY, rotation, mirror;
    float uv[4][2];
  } cases[] = {
      {1, 1, 0, 0, {{0.5f, 0.25f}, {1.0f, 0.25f}, {1.0f, 0.5f}, {0.5f, 0.5f}}},
      {1, 1, 1, 0, {{0.5f, 0.5f}, {0.5f, 0.25f}, {1.0f, 0.25f}, {1.0f, 0.5f}}},
      {1, 1, 0, 1, {{1.0f, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.5f}, {1.0f, 0.5f}}},
      {1, 1, 2, 1, {{0.5f, 0.5f}, {1.0f, 0.5f}, {1.0f, 0.25f}, {0.5f, 0.25f}}},
      // Negative and large sub-tiles wrap into the grid; -2 of 2 is column 0.
      {-2, -1, 0, 0, {{0.0f, 0.75f}, {0.5f, 0.75f}, {0.5f, 1.0f}, {0.0f, 1.0f}}},
      {3, 9, 0, 0, {{0.5f, 0.25f}, {1.0f, 0.25f}, {1.0f, 0.5f}, {0.5f, 0.5f}}},
  };
  for (const Case& c : cases) {
    float uv[4][2];
    VSD_Frame frames[5];
    view.CalcTileTexCoords(entry, c.subX, c.subY, 0, c.rotation, c.mirror, uv, frames);
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(uv[k][0], c.uv[k][0]) << c.subX << "," << c.subY << " r" << c.rotation << " m" << c.mirror << " corner " << k;
      EXPECT_FLOAT_EQ(uv[k][1], c.uv[k][1]) << c.subX << "," << c.subY << " r" << c.rotation << " m" << c.mirror << " corner " << k;
    }
  }
}

TEST_F(FloorView, TangentFramesTurnWithTheTexture) {
  const Vec3 t{1, 0, 0}, b{0, 1, 0};
  const struct {
    Vec3 t, b;
  } expected[8] = {{t, b}, {-t, b}, {b, -t}, {-b, -t}, {-t, -b}, {t, -b}, {-b, t}, {b, t}};
  for (int c = 0; c < 8; ++c) {
    VSD_Frame frame{{0, 0, 1}, b, t};
    VSD_Viewer::RotateTangentFrame(frame, c / 2, c % 2);
    EXPECT_EQ(frame.t, expected[c].t) << c;
    EXPECT_EQ(frame.s, expected[c].b) << c;
    EXPECT_EQ(frame.n, (Vec3{0, 0, 1})) << c;
  }
}

// --- fade, heights and filtering ------------------------------------------------------------

TEST_F(FloorView, TheFloorFadesOutBeforeTheViewRadiusAndWithTheFogOfWar) {
  Make(40, 40, 2);
  view.SetFloorSize(21);  // view radius (21 + 1) * 100 / 2 = 1100
  view.windowX0 = view.windowY0 = 0;
  view.viewCentre = {0.0f, 0.0f};
  view.fogOfWar = 0;
  view.CalcFloorFade();
  const int stride = 22;
  // Full up to R - 3.5 s = 750, then falling over 2 s to 0 at R - 1.5 s = 950.
  struct {
    int i;
    uint8_t alpha;
  } along[] = {{0, 255}, {7, 255}, {8, 191}, {9, 63}, {10, 0}};
  for (const auto& a : along) EXPECT_EQ(view.windowVertexAlpha[size_t(a.i)], a.alpha) << a.i;
  // The centre of tile (7, 0) lies at 751.7: just below full.
  EXPECT_EQ(view.windowCentreAlpha[7], 252);

  view.fogOfWar = 1;
  view.GetFloorVertex(1, 0).visibility = 0.5f;
  view.GetFloorVertex(0, 1).visibility = 0.0f;
  view.GetFloorVertex(1, 1).visibility = 0.0f;
  view.GetFloorVertex(0, 0).visibility = 0.25f;
  view.CalcFloorFade();
  EXPECT_EQ(view.windowVertexAlpha[1], 127);
  // Tile (0, 0): the greatest corner visibility, or with the wall mark their mean.
  EXPECT_EQ(view.windowCentreAlpha[0], 127);
  view.GetFloorVertex(0, 0).flags |= 2;
  view.CalcFloorFade();
  EXPECT_EQ(view.windowCentreAlpha[0], 47);
  // Four unseen corners hide the tile.
  view.GetFloorVertex(1, 0).visibility = 0.0f;
  view.GetFloorVertex(0, 0).visibility = 0.0f;
  view.CalcFloorFade();
  EXPECT_EQ(view.windowCentreAlpha[0], 0);
  EXPECT_EQ(view.windowClasses[0] & 1, 1);
  EXPECT_EQ(view.windowVertexAlpha[size_t(stride) + 1], 0);

  // Unlit: everything opaque.
  view.lightingOff = true;
  view.CalcFloorFade();
  EXPECT_EQ(view.windowVertexAlpha[9], 255);
  EXPECT_EQ(view.windowCentreAlpha[0], 255);
}

TEST_F(FloorView, WindowHeightsReachTheLevelsLastVertexColumnAndRow) {
  Make(4, 4, 2);
  for (int y = 0; y <= 4; ++y)
    for (int x = 0; x <= 4; ++x) view.vertexHeights[size_t(x) + size_t(y) * 5] = float(10 * x + y);
  view.tileCenterHeights[1 + 2 * 5] = 99.0f;
  view.windowX0 = view.windowY0 = 0;
  view.UpdateWindowHeights();
  const int stride = 6;
  EXPECT_EQ(view.windowVertexPositions[4 + 4 * stride].z, 44.0f);
  EXPECT_EQ(view.windowVertexPositions[2 + 3 * stride].z, 23.0f);
  EXPECT_EQ(view.windowTileCentres[1 + 2 * stride].z, 99.0f);
  view.terrainCenterVertex = false;
  view.UpdateWindowHeights();
  EXPECT_EQ(view.windowTileCentres[1 + 2 * stride].z, (22.0f + 13.0f) / 2.0f);
}

TEST_F(FloorView, AnUnknownFilterModeIsAnError) {
  Make(2, 2, 2);
  EXPECT_EQ(ErrorOf([&] { view.SetFloorFiltering(3); }), "Invalid filtering specified");
}

// --- the graphics set-up's tables and the light texture window --------------------------------

TEST(FloorGraphics, SaturatingAddTableAndLightSampleOffsets) {
  TestView view;
  view.InitGraphics();
  ASSERT_EQ(view.saturationTable.size(), 65536u);
  const int cases[][3] = {{0, 0, 0}, {10, 20, 30}, {128, 128, 255}, {255, 255, 255}, {200, 55, 255}, {254, 0, 254}};
  for (const auto& c : cases) EXPECT_EQ(view.saturationTable[size_t(c[0]) * 256 + size_t(c[1])], c[2]);
  EXPECT_FLOAT_EQ(view.lightSampleOffsets[0][1], -0.4f);
  EXPECT_FLOAT_EQ(view.lightSampleOffsets[3][0], 0.4f);
  EXPECT_FLOAT_EQ(view.lightSampleOffsets[3][1], -0.1f);
  EXPECT_FLOAT_EQ(view.lightSampleOffsets[16][0], 0.0f);
  // Without a device there is no normal mapping: plain wall vertices.
  EXPECT_FALSE(view.normalMapping);
  EXPECT_EQ(view.wallVertexFormat, 450u);
  EXPECT_EQ(view.wallLightArrays[0].size(), 33u * 16u);
  EXPECT_EQ(view.fixedFunctionShader, nullptr);
}

TEST(FloorGraphics, TheLightTextureWindowIsClippedToTheLightMap) {
  int window[4], clip[2];
  // Centre tile (2, 3) of a 100 x 80 light map: clipped at the top-left by 165 and 164.
  ASSERT_TRUE(VSD_Viewer::CalcLightTextureWindow(2, 3, 100, 80, window, clip));
  EXPECT_EQ(std::vector<int>(window, window + 4), (std::vector<int>{0, 0, 100, 80}));
  EXPECT_EQ(clip[0], 165);
  EXPECT_EQ(clip[1], 164);
  // Inside a large map nothing is clipped: 167 on each side of the centre.
  ASSERT_TRUE(VSD_Viewer::CalcLightTextureWindow(500, 400, 1024, 1024, window, clip));
  EXPECT_EQ(std::vector<int>(window, window + 4), (std::vector<int>{333, 233, 667, 567}));
  EXPECT_EQ(clip[0], 0);
  // Entirely outside: nothing to copy.
  EXPECT_FALSE(VSD_Viewer::CalcLightTextureWindow(-400, 10, 100, 100, window, clip));
}

}  // namespace
