// The floor surface (tile centres, normal frames), the view window and the floor queries on
// small hand-described levels, with the last row and column and points below 0.

#include <gtest/gtest.h>

#include <cmath>

#include "LevelTestSupport.h"
#include "VectorExpectations.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "game/data/EngineSettings.h"

namespace {

constexpr const char* kFloorCfg =
    "#grass\ndesc=\"grass\"\nfile=\"g.png\"\n#stone\ndesc=\"stone\"\nfile=\"s.png\"\nmaterial=3\n"
    "#sand\ndesc=\"sand\"\nfile=\"a.png\"\nmaterial=7\n";

// Writes the description as a level file with one floor and one wall file, loads it and
// derives its surface as the level loading does.
void LoadDescribed(TestView& view, const std::string& name, const std::string& description) {
  WriteWholeFile("q/floor.cfg", kFloorCfg);
  WriteWholeFile("q/walls.cfg", "#a\ndesc=\"Wall\"\ntype=\"normal\"\n");
  std::string text = "floorcfg \"q\\floor.cfg\"\nwallcfg \"q\\walls.cfg\"\n" + description;
  WriteBytes(name, levelgen::WriteLevelFile(levelgen::ParseLevelDescription(text)));
  try {
    ASSERT_EQ(LoadLevelFile(view, name), 1);
  } catch (const ErrorMsg& error) {
    FAIL() << error.message;
  }
  ASSERT_GT(view.ReadFloorCfg(view.floorCfg, view.floorCfgFiles), 0);
  view.floorCfgCount = int(view.floorCfg.size());
  view.CalcFloorNormals();
}

void ExpectVec(const Vec3& got, const Vec3& want, float tolerance = 1e-5f) {
  ExpectNearVec(got, want, tolerance);
}

// 4 x 3 tiles of 100 x 50 units. The first tile is a flat step of height 8, the last tile's
// far corner rises to 20, and tile (3, 2) shows stone, tile (2, 2) sand, (0, 2) no floor.
const char* kHeights =
    "size 4 3\ntile 100 50\ntexture \"grass\"\ntexture \"stone\"\ntexture \"sand\"\nfill grass\n"
    "parcel 3 2 stone\nparcel 2 2 sand\nparcel 0 2 -1\n"
    "vertex 0 0 8\nvertex 1 0 8\nvertex 0 1 8\nvertex 1 1 8\nvertex 4 3 20\n";

TEST(FloorHeight, AtChosenPoints) {
  TestView view;
  LoadDescribed(view, "heights.vsd", kHeights);
  struct Case {
    float x, y, height;
  } cases[] = {
      {50, 25, 8},          // the flat first tile
      {100, 50, 8},         // a corner is its vertex's height exactly
      {150, 75, 0},         // the centre of tile (1, 1): the corner 8 lies far off the others
      {-1, 25, 8},          // less than a tile below 0 extends the first tile
      {-99.9f, 25, 8},
      {-100, 25, 0},        // a whole tile below 0 is off the floor
      {50, -150, 0},
      {375, 137.5f, 10},    // the last tile, halfway up towards its raised corner
      {399.9f, 149.9f, 19.94f},
      {400, 100, 0},        // x = W * tileW is off the floor
      {100, 150, 0},        // y = H * tileH as well
      {2e30f, 10, 0},
      {NAN, 10, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(view.GetFloorHeight(c.x, c.y), c.height, 1e-3f) << c.x << "," << c.y;
  EXPECT_FLOAT_EQ(view.GetHeightAt(4, 3), 20.0f);
}

TEST(FloorHeight, TileCentresLeaveOutACornerFarOffTheOthers) {
  struct Case {
    float c0, c1, c2, c3, centre;
  } cases[] = {
      {0, 0, 0, 10, 0},       // 7.5 / 3.75 = 2 > 1.5: the 10 is dropped
      {0, 0, 1, 1, 0.5f},     // every ratio 1: the mean
      {2, 2, 2, 2, 2},        // 0 / 0 compares false: the mean
      {0, 10, 0, 0, 0},
      {3, 0, 6, 6, 5.0f},     // mean 3.75, deviations 0.75 3.75 2.25 2.25: 1 is dropped
      {1, 2, 3, 4, 2.5f},
  };
  for (const Case& c : cases) {
    TestView view;
    view.W = view.H = 1;
    view.vertexHeights = {c.c0, c.c1, c.c2, c.c3};
    view.tileCenterHeights.assign(4, -1.0f);
    view.CalcTileCenterHeights();
    EXPECT_NEAR(view.tileCenterHeights[0], c.centre, 1e-6f) << c.c0 << " " << c.c1 << " " << c.c2 << " " << c.c3;
  }
}

TEST(FloorMaterial, IsTheFloorEntrysUpToTheLastRowAndColumn) {
  TestView view;
  LoadDescribed(view, "material.vsd", kHeights);
  struct Case {
    float x, y;
    int material;
  } cases[] = {
      {50, 25, 1},      // grass, the entry's default
      {350, 125, 3},    // stone in the last column and row
      {250, 149.9f, 7}, // sand in the last row
      {50, 125, 0},     // no floor
      {-1, 25, 1},
      {400, 25, 0},
      {-150, 25, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(view.GetMaterialAt(c.x, c.y), c.material) << c.x << "," << c.y;
  EXPECT_EQ(view.GetTextureOverlap(2), 10);
  EXPECT_EQ(view.GetTextureOverlap(0), 0);
}

// 3 x 2 tiles of 100 units rising 50 units per tile along x.
const char* kRamp =
    "size 3 2\ntile 100 100\nfill 0\n"
    "vertex 1 0 50\nvertex 1 1 50\nvertex 1 2 50\nvertex 2 0 100\nvertex 2 1 100\nvertex 2 2 100\n"
    "vertex 3 0 150\nvertex 3 1 150\nvertex 3 2 150\n";

TEST(FloorNormal, FollowsTheSlopeEverywhereOnTheFloor) {
  TestView view;
  LoadDescribed(view, "ramp.vsd", kRamp);
  const Vec3 slope = Vec3{-0.5f, 0.0f, 1.0f} / std::sqrt(1.25f);
  for (int y = 0; y <= 2; ++y)
    for (int x = 0; x <= 3; ++x) ExpectVec(view.vertexFrames[size_t(x + y * 4)].n, slope);
  struct Case {
    float x, y;
    Vec3 normal;
  } cases[] = {
      {50, 50, slope},
      {150, 100, slope},
      {250, 150, slope},     // the last column and row
      {299.9f, 199.9f, slope},
      {-1, 50, slope},
      {300, 50, {0, 0, 1}},  // off the floor
      {50, -100, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Vec3 n = view.GetFloorNormal(c.x, c.y);
    ExpectVec(n, c.normal);
    // The slope: rise over run of the floor under the point.
    if (c.normal.z < 1.0f) {
      EXPECT_NEAR(std::hypot(n.x, n.y) / n.z, 0.5f, 1e-5f);
    }
  }
  Vec3 a, b, n;
  view.GetFloorFrame(150, 50, a, b, n);
  ExpectVec(n, slope);
  ExpectVec(a, Vec3{0.894427f, 0.0f, 0.447214f});
  ExpectVec(b, Vec3{0.0f, 1.0f, 0.0f});
  // The fans of a vertex: the same slope inside, at the top row and at the last column.
  for (auto [i, j] : {std::pair{1, 1}, std::pair{2, 2}}) ExpectVec(view.CalcVertexNormal(i, j), slope);
  ExpectVec(view.CalcVertexNormal(-1, 0), {0, 0, 1});
  ExpectVec(view.CalcVertexNormal(4, 0), {0, 0, 1});
}

TEST(FloorNormal, FlatFramesAndTilesWithoutFloor) {
  TestView view;
  LoadDescribed(view, "flat.vsd", "size 3 2\ntile 100 100\nfill 0\nparcels 0 0 1 0 -1\nheight 5\n");
  for (const VSD_Frame& frame : view.vertexFrames) {
    ExpectVec(frame.n, {0, 0, 1});
    ExpectVec(frame.t, {0, 1, 0});
    ExpectVec(frame.s, {1, 0, 0});
  }
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) ExpectVec(view.tileFrames[size_t(x + y * 4)].n, {0, 0, 1});
  ExpectVec(view.CalcVertexNormal(2, 2), {0, 0, 1});
  // A vertex whose tile and left tile have no floor has no x slope, whatever its neighbours.
  view.vertexHeights[2] = 40.0f;
  view.CalcFloorNormals();
  EXPECT_FLOAT_EQ(view.vertexFrames[1].n.x, 0.0f);
  EXPECT_GT(view.vertexFrames[2].n.x, 0.0f);
}

TEST(FloorQueries, AreasAndCells) {
  TestView view;
  LoadDescribed(view, "areas.vsd", "size 12 3\ntile 100 50\nactive 2 1 5 1\nfill 0\n");
  EXPECT_FALSE(view.IsOutsideFloor(0, 0));
  EXPECT_FALSE(view.IsOutsideFloor(1199.9f, 149.9f));
  EXPECT_TRUE(view.IsOutsideFloor(1200, 10));
  EXPECT_TRUE(view.IsOutsideFloor(10, 150));
  EXPECT_TRUE(view.IsOutsideFloor(-0.1f, 10));
  EXPECT_TRUE(view.IsInsideActiveArea(100, 0));
  EXPECT_FALSE(view.IsInsideActiveArea(99, 0));
  EXPECT_TRUE(view.IsInsideActiveArea(700, 150));
  EXPECT_FALSE(view.IsInsideActiveArea(701, 150));
  EXPECT_FALSE(view.IsInsideActiveArea(700, 151));
  // 1200 x 150 units: three cells across, one down.
  EXPECT_EQ(view.cellsAcross, 3);
  EXPECT_EQ(view.cellsDown, 1);
  EXPECT_TRUE(view.IsCellValid(2, 0));
  EXPECT_FALSE(view.IsCellValid(3, 0));
  EXPECT_FALSE(view.IsCellValid(0, 1));
  EXPECT_FALSE(view.IsCellValid(-1, 0));
  EXPECT_TRUE(view.IsTileInside(11, 2));
  EXPECT_FALSE(view.IsTileInside(12, 2));
}

TEST(FloorQueries, ElementGridOfTheCellSize) {
  struct Case {
    int W, H, tile, across, down;
  } cases[] = {{100, 60, 128, 25, 15}, {101, 60, 128, 26, 15}, {1, 1, 1, 1, 1}, {8, 4, 64, 1, 1}};
  for (const Case& c : cases) {
    TestView view;
    char text[128];
    std::snprintf(text, sizeof text, "size %d %d\ntile %d %d\nfill 0\n", c.W, c.H, c.tile, c.tile);
    LoadDescribed(view, "grid.vsd", text);
    EXPECT_EQ(view.cellsAcross, c.across) << c.W;
    EXPECT_EQ(view.cellsDown, c.down) << c.H;
    EXPECT_EQ(view.gridCells.size(), size_t(c.across * c.down));
  }
}

TEST(ViewWindow, SetUpForTheFloorSize) {
  TestView view;
  LoadDescribed(view, "window.vsd", "size 60 60\ntile 100 100\nfill 0\n");
  view.SetFloorSize(0);  // neither the level nor settings given: the default of 50
  EXPECT_EQ(view.windowW, 50);
  EXPECT_FLOAT_EQ(view.GetViewRadius(), 2550.0f);
  EXPECT_FLOAT_EQ(view.viewRadiusSq, 2550.0f * 2550.0f);
  EXPECT_FLOAT_EQ(view.innerRadius, 2450.0f);
  EXPECT_EQ(view.windowCX, 25);
  EXPECT_EQ(view.windowCY, 25);
  EXPECT_EQ(view.windowClasses[0], 3);          // 3535.5 > 2652
  EXPECT_EQ(view.windowClasses[25 + 25 * 50], 0);
  EXPECT_EQ(view.windowClassesInitial, view.windowClasses);
  EXPECT_EQ(view.windowVertexPositions.size(), 51u * 51u);
  ExpectVec(view.windowVertexPositions[0], {-2500, -2500, 0});
  ExpectVec(view.windowTileCentres[0], {-2450, -2450, 0});
  EXPECT_EQ(view.windowLightColors.size(), 50u * 50u * 36u);
  EXPECT_EQ(view.windowLightDirections.size(), 51u * 51u * 24u);
  EXPECT_EQ(view.tileLightLists.size(), 50u * 50u * 64u);
  EXPECT_EQ(view.floorDrawRange[2], 52);
  EXPECT_EQ(view.floorDrawRange[5], 51);
  EXPECT_EQ(view.windowBlocksAcross, 13);

  // The same size again only refreshes the far distance.
  view.cameraDistance = 300.0f;
  view.windowClasses[0] = 9;
  view.SetFloorSize(50);
  EXPECT_EQ(view.windowClasses[0], 9);
  EXPECT_FLOAT_EQ(view.cameraFarDistance, std::sqrt(300.0f * 300.0f + 5000.0f * 5000.0f) + 100.0f);
  // The level's size, then the setting; a script's size is held to the largest window.
  view.levelFloorSize = 20;
  view.SetFloorSize(-1);
  EXPECT_EQ(view.windowW, 20);
  EXPECT_EQ(view.windowClasses.size(), 400u);
  EngineSettings settings;
  settings.floorSize = 30;
  view.SetGameSettings(&settings, nullptr);
  view.levelFloorSize = -1;
  view.SetFloorSize(0);
  EXPECT_EQ(view.windowH, 30);
  view.SetFloorSize(1000000);
  EXPECT_EQ(view.windowW, 256);
  // A tile is in the window from its first corner on.
  view.windowX0 = 10;
  view.windowY0 = 4;
  EXPECT_TRUE(view.IsInViewWindow(10, 4));
  EXPECT_TRUE(view.IsInViewWindow(265, 259));
  EXPECT_FALSE(view.IsInViewWindow(266, 10));
  EXPECT_FALSE(view.IsInViewWindow(9, 10));
}

TEST(ViewQueries, CameraAndSetters) {
  TestView view;
  view.windowCentreX = 100;
  view.windowCentreY = 200;
  view.viewRadius = 50;
  EXPECT_FLOAT_EQ(view.GetDistanceOutsideView(130, 240), 0.0f);
  EXPECT_FLOAT_EQ(view.GetDistanceOutsideView(100, 200), 0.0f);
  EXPECT_FLOAT_EQ(view.GetDistanceOutsideView(160, 280), 50.0f);
  // Beyond the view around the view centre, negative inside.
  view.viewCentre = {10, 20};
  EXPECT_FLOAT_EQ(view.DistanceBeyondView(40, 60), 0.0f);
  EXPECT_FLOAT_EQ(view.DistanceBeyondView(10, 20), -50.0f);
  EXPECT_FLOAT_EQ(view.DistanceBeyondView(70, 100), 50.0f);
  view.cameraEye = {1, 2, 3};
  view.cameraTarget = {4, 6, 3};
  view.cameraUp = {0, 0, 1};
  ExpectVec(view.GetCameraViewVector(), {3, 4, 0});
  ExpectVec(view.GetCameraEye(), {1, 2, 3});
  ExpectVec(view.GetCameraUp(), {0, 0, 1});
  view.SetTileSize(64, 32);
  EXPECT_EQ(view.tileSizeX, 64);
  EXPECT_FLOAT_EQ(view.tileH, 32.0f);
  EXPECT_EQ(view.SetScreenRect(1, 2, 3, 4), 1);
  EXPECT_EQ(view.screenRect[3], 4);
  view.SetTerrainCenterVertex(false);
  EXPECT_FALSE(view.terrainCenterVertex);
  EXPECT_EQ(view.GetElementCount(), 0);
  VSD_Frame frame;
  frame.n = Vec3{0.6f, 0.0f, 0.8f};
  VSD_Viewer::CompleteFrame(frame);
  ExpectVec(frame.t, {0, 0.8f, 0});
  ExpectVec(frame.s, {0.64f, 0, -0.48f});
}

TEST(ViewQueries, BackFacingFadeBetweenTheTwoAngles) {
  TestView view;
  view.cameraEye = {0, 0, 0};
  const Vec3 point{0, 100, 0};
  // The default angles are 85 and 95 degrees: facing the camera 1, edge-on one half, away 0.
  struct Case {
    Vec3 normal;
    float fade;
  } cases[] = {{{0, -1, 0}, 1.0f},
               {{1, 0, 0}, 0.5f},
               {{0, 1, 0}, 0.0f},
               {{std::sin(0.0872665f), -std::cos(1.4835299f), 0}, 1.0f},
               {{1, 0.0436194f, 0}, 0.25f}};
  for (const Case& c : cases) {
    Vec3 n = c.normal / Length(c.normal);
    EXPECT_NEAR(view.GetBackFacingFade(point, n), c.fade, 0.01f) << n.x << "," << n.y;
  }
  EngineSettings settings;
  settings.backDrawFadeOut[0] = 0.5f;
  settings.backDrawFadeOut[1] = 0.0f;
  view.SetGameSettings(&settings, nullptr);
  EXPECT_NEAR(view.GetBackFacingFade(point, {0, -0.25f, 0.9682458f}), 0.5f, 1e-5f);
}

TEST(ParcelOffsets, TurnAndMirror) {
  struct Case {
    uint16_t flags;
    Vec2 result;
  } cases[] = {{0, {1, 2}}, {2, {2, -1}}, {4, {-1, -2}}, {6, {-2, 1}}, {1, {-1, 2}}, {3, {-2, -1}}, {0xFFF8, {1, 2}}};
  for (const Case& c : cases) {
    Vec2 got = VSD_Viewer::TransformParcelOffset(1, 2, c.flags);
    EXPECT_FLOAT_EQ(got.x, c.result.x) << c.flags;
    EXPECT_FLOAT_EQ(got.y, c.result.y) << c.flags;
  }
}

TEST(Parcels, EqualityAndCornerOrder) {
  const VSD_Parcel a{3, 2, 1, 0};
  EXPECT_TRUE(a == (VSD_Parcel{3, 2, 1, 0}));
  EXPECT_FALSE(a == (VSD_Parcel{4, 2, 1, 0}));
  EXPECT_FALSE(a == (VSD_Parcel{3, 3, 1, 0}));
  EXPECT_FALSE(a == (VSD_Parcel{3, 2, 1, 1}));
  // Without floor the rest does not count.
  EXPECT_TRUE((VSD_Parcel{-1, 2, 1, 0}) == (VSD_Parcel{-1, 5, 0, 9}));
  struct Case {
    uint16_t flags;
    int corners[4];
  } cases[] = {{0, {0, 1, 2, 3}}, {1, {1, 0, 3, 2}}, {3, {0, 3, 2, 1}}, {2, {1, 2, 3, 0}}, {6, {3, 0, 1, 2}},
               {7, {2, 1, 0, 3}}};
  for (const Case& c : cases) {
    int corners[4];
    ParcelCornerOrder(c.flags, corners);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(corners[k], c.corners[k]) << c.flags << " corner " << k;
  }
}

TEST(Colors, SaturatingAddAndScale) {
  // Bytes from the high one: (192, 128, 96, 64) + (128, 128, 128, 128).
  uint32_t a = 0xC0806040u;
  SaturatingColorAdd(a, 0x80808080u);
  EXPECT_EQ(a, 0xFFFFE0C0u);
  uint32_t b = 0x01020304u;
  SaturatingColorAdd(b, 0);
  EXPECT_EQ(b, 0x01020304u);
  // (200, 100, 3) by 0.5 is (100, 50, 1); the destination keeps its alpha or takes the source's.
  uint32_t scaled = 0x7F000000u;
  ScaleColor(scaled, 0x11C86403u, 0.5f);
  EXPECT_EQ(scaled, 0x7F643201u);
  ScaleColorWithAlpha(scaled, 0x11C86403u, 0.5f);
  EXPECT_EQ(scaled, 0x11643201u);
  ScaleColor(scaled, 0x00C86403u, 0.0f);
  EXPECT_EQ(scaled, 0x11000000u);
  ScaleColor(scaled, 0x00C86403u, 1e9f);  // held at 255
  EXPECT_EQ(scaled, 0x11FFFFFFu);
}

TEST(LevelBits, LowestAndCount) {
  struct Case {
    uint32_t v;
    int lowest, count;
  } cases[] = {{0, 255, 0}, {1, 0, 1}, {0xF0, 4, 4}, {0x80000000u, 31, 1}, {0xFFFFFFFFu, 0, 32}, {12, 2, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(LowestSetBit(c.v), c.lowest) << c.v;
    EXPECT_EQ(CountSetBits(c.v), c.count) << c.v;
  }
}

// A level view whose shader configuration names three entries, one of them invalid.
class ShaderView : public TestView {
 public:
  ShaderView() { broken.invalid = 1; }
  ShaderParamSet* LookupShader(const char* name) override {
    const std::string n = name;
    if (n == "pr_blur" || n == "blur_alias") return &blur;
    if (n == "pr_sepia") return &sepia;
    if (n == "pr_broken") return &broken;
    return nullptr;
  }
  // The list as name:count entries.
  std::string Listing() const {
    std::string text;
    for (const PostRenderEffect& e : postRenderEffects)
      text += (text.empty() ? "" : " ") + std::string(e.name.CStr()) + ":" + std::to_string(e.count);
    return text;
  }
  ShaderParamSet blur, sepia, broken;
};

TEST(PostRenderEffects, AreCountedPerShaderAndGoAtTheirLastReference) {
  ShaderView view;
  struct Step {
    bool enable;
    const char* name;
    const char* listing;
  } steps[] = {
      {true, "pr_missing", ""},                  // no shader entry: nothing
      {true, "pr_broken", ""},                   // an invalid entry: nothing
      {true, "pr_blur", "pr_blur:1"},
      {true, "pr_sepia", "pr_blur:1 pr_sepia:1"},
      {true, "pr_blur", "pr_blur:2 pr_sepia:1"},
      {true, "blur_alias", "pr_blur:3 pr_sepia:1"},  // the same shader under another name
      {false, "pr_blur", "pr_blur:2 pr_sepia:1"},    // enabled twice: still enabled once more
      {false, "pr_missing", "pr_blur:2 pr_sepia:1"},
      {false, "pr_sepia", "pr_blur:2"},
      {false, "blur_alias", "pr_blur:1"},
      {false, "pr_blur", ""},
      {false, "pr_blur", ""},
  };
  for (const Step& step : steps) {
    if (step.enable)
      view.EnablePostRenderEffect(step.name);
    else
      view.DisablePostRenderEffect(step.name);
    EXPECT_EQ(view.Listing(), step.listing) << (step.enable ? "enable " : "disable ") << step.name;
  }
  view.EnablePostRenderEffect("pr_sepia");
  ASSERT_EQ(view.postRenderEffects.size(), 1u);
  EXPECT_EQ(view.postRenderEffects[0].shader, &view.sepia);
  view.EnablePostRenderEffect(nullptr);
  view.DisablePostRenderEffect("");
  EXPECT_EQ(view.Listing(), "pr_sepia:1");
}

TEST(PostRenderEffects, AreFoundByShaderElseByName) {
  ShaderView view;
  view.EnablePostRenderEffect("pr_blur");
  view.postRenderEffects[0].name = "kept";
  // The entry is found by its shader, whatever name it was enabled under.
  view.DisablePostRenderEffect("blur_alias");
  EXPECT_EQ(view.Listing(), "");
  view.EnablePostRenderEffect("pr_sepia");
  view.postRenderEffects[0].shader = &view.blur;
  view.postRenderEffects[0].name = "pr_sepia";
  view.DisablePostRenderEffect("pr_sepia");  // its shader entry is not listed: found by name
  EXPECT_EQ(view.Listing(), "");
}

TEST(ViewQueries, ViewDepthAcrossTheFadeRange) {
  TestView view;
  view.cameraEye = {0, 0, 100};
  view.viewDir = {0, 1, 0};
  view.fogStartDistance = 200;
  view.fogDistance = 600;
  struct Case {
    Vec3 point;
    float depth;
  } cases[] = {{{0, 100, 0}, 0.0f}, {{0, 200, 50}, 0.0f}, {{50, 400, 0}, 0.5f}, {{0, 500, 100}, 0.75f},
               {{0, 600, 0}, 1.0f}, {{0, 5000, 0}, 1.0f}, {{0, -300, 0}, 0.0f}};
  for (const Case& c : cases)
    EXPECT_NEAR(view.GetViewDepth(c.point.x, c.point.y, c.point.z), c.depth, 1e-5f) << c.point.y;
  view.fogDistance = view.fogStartDistance;
  EXPECT_EQ(view.GetViewDepth(0, 500, 0), 0.0f);
}

TEST(ViewQueries, NewWallAndLightSlotsAreEmptyRecordsInTheirLists) {
  TestView view;
  const int wall = view.NewWallSlot(), secondWall = view.NewWallSlot();
  EXPECT_EQ(wall, 0);
  EXPECT_EQ(secondWall, 1);
  ASSERT_NE(view.GetWallChecked(secondWall), nullptr);
  EXPECT_EQ(view.GetWallCount(), 2);
  const int light = view.NewLightSlot();
  EXPECT_EQ(light, 0);
  EXPECT_EQ(view.GetLightCount(), 1);
  view.walls.Delete(wall);
  EXPECT_EQ(view.NewWallSlot(), wall);  // a freed slot is taken again
}

TEST(ViewQueries, AWallEntryIsShownThisFrameOrWhileWallsFadeAfterTheLast) {
  TestView view;
  view.NewWallSlot();
  view.drawFrameNumber = 10;
  struct Case {
    float alpha, front, back;
    int drawnFrame;
    int fading;
    bool shown;
  } cases[] = {
      {1.0f, 1.0f, 0.0f, -10, 0, true},   // visible this frame
      {0.5f, 0.0f, 0.3f, -10, 0, true},   // its back side is
      {0.0f, 1.0f, 0.0f, 9, 0, false},    // not visible, and walls do not fade
      {0.0f, 0.0f, 0.0f, 9, 1, true},     // walls fade and it was drawn in the last frame
      {0.0f, 0.0f, 0.0f, 8, 1, false},    // drawn longer ago
      {0.0f, 0.0f, 0.0f, 10, 1, false},
  };
  for (const Case& c : cases) {
    DrawListData entry;
    entry.wallId = 0;
    entry.alpha = c.alpha;
    entry.frontAlpha = c.front;
    entry.backAlpha = c.back;
    view.GetWallChecked(0)->drawnFrame = c.drawnFrame;
    view.anyWallFading = c.fading;
    EXPECT_EQ(view.IsWallEntryShown(entry), c.shown) << c.alpha << " " << c.drawnFrame << " " << c.fading;
  }
  DrawListData orphan;
  orphan.wallId = 7;
  view.anyWallFading = 1;
  EXPECT_FALSE(view.IsWallEntryShown(orphan));
}

TEST(ViewQueries, SubTileRectsOfEntriesWithoutImageAreEmpty) {
  TestView view;
  view.floorCfg.resize(2);
  view.floorCfg[1].subX = 2;
  view.floorCfg[1].subY = 0;  // a zero count is taken as one
  for (int entry : {-1, 0, 1, 5}) {
    const RVM_IntRect r = view.GetSubTileRect(entry, 0x0101);
    EXPECT_EQ(r.right - r.left, 0) << entry;
    EXPECT_EQ(r.bottom - r.top, 0) << entry;
  }
}

}  // namespace
