// The walls' meshes and what the view sees of them, on a small level written by the level
// writer: segment counts and light samples, the strip mesh and file meshes on an off-screen
// device, the visible tiles and the wall draw lists for chosen cameras, the fading of walls
// that hide the followed point, and the demo village's walls drawn from a fixed camera.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "../../engine/gfx/GfxTestSupport.h"
#include "LevelTestSupport.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/control/ProgramEntry.h"
#include "world/control/WorldCtrl.h"

namespace {

const char* kWallCfg =
    "#plain\ndesc=\"Plain\"\ntype=\"normal\"\nfile=\"graphics\\walls\\house.png\"\nHeight1=150\nHeight2=150\n"
    "#glass\ndesc=\"Glass\"\ntype=\"nomesh\"\n"
    "#fading\ndesc=\"Fading\"\ntype=\"normal\"\nObstructFadeOut=1\n"
    "#model\ndesc=\"Model\"\ntype=\"filemesh\"\nfile=\"graphics\\models\\barrel.rtx\"\ndimensionXZ=200,300\n"
    "#barrel\ndesc=\"Barrels\"\ntype=\"filemesh\"\nfile=\"graphics\\models\\barrel.rtx\"\ndimensionXZ=0.6,0.9\n";

// 12 x 8 tiles of 100 on flat ground, the walls in the order of the cases below.
const char* kLevel =
    "size 12 8\ntile 100 100\n"
    "floorcfg \"wm\\floor.cfg\"\nwallcfg \"wm\\walls.cfg\"\n"
    "texture \"ground\"\nfill ground\n"
    "wall \"Plain\" 100 100 600 100\n"     // 0: along x over 5 tiles
    "wall \"Plain\" 200 200 200 500\n"     // 1: along y over 3 tiles
    "wall \"Plain\" 700 150 950 420\n"     // 2: not along the grid
    "wall \"Plain\" 1000 600 1030 610\n"   // 3: within one vertex
    "wall \"Glass\" 300 600 500 600\n"     // 4: no mesh
    "wall \"Fading\" 600 500 800 500\n"    // 5, 6: continue each other at (8, 5)
    "wall \"Fading\" 800 500 1000 500\n";

class WallMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorState();
    g_DebugMode = 0;
    std::filesystem::create_directories("wm");
    WriteWholeFile("wm/walls.cfg", kWallCfg);
    WriteWholeFile("wm/floor.cfg", "#g\ndesc=\"ground\"\nfile=\"g.png\"\n");
    WriteBytes("wm/level.vsd", levelgen::WriteLevelFile(levelgen::ParseLevelDescription(kLevel)));
  }
  void Load(WorldCtrl& world) { ASSERT_GE(world.LoadLevel("wm\\level.vsd", 1, 0), 0); }
  // The wall that the level file's n-th record became (no record here is split).
  static VSD_WallIntern& Wall(WorldCtrl& world, int n) { return *world.walls.GetAt(n); }
};

TEST_F(WallMeshTest, SegmentsAndLightSamplesFollowTheTilesAWallCrosses) {
  WorldCtrl world;
  Load(world);
  ASSERT_EQ(world.GetWallCount(), 7);
  struct Case {
    int wall, segments;
    std::vector<WallLightSample> samples;
    std::vector<uint8_t> corners;
  } cases[] = {
      // Along x: the vertex of each segment's start, the last one left of the end.
      {0, 5, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 1}}, {0, 0, 0, 0, 0, 2}},
      // Along y: the vertex left of each, left of and below the end.
      {1, 3, {{1, 2}, {1, 3}, {1, 4}, {1, 4}}, {3, 3, 3, 5}},
      // Off the grid: the nearest vertex of each sample point.
      {2, 3, {{7, 2}, {8, 2}, {9, 3}, {10, 4}}, {0, 0, 0, 0}},
      {3, 1, {{10, 6}, {10, 6}}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wall);
    const VSD_WallIntern& wall = Wall(world, c.wall);
    EXPECT_EQ(wall.segmentCount, c.segments);
    EXPECT_EQ(wall.meshSlot, wall.configId);
    ASSERT_EQ(wall.lightSamples.size(), c.samples.size());
    for (size_t k = 0; k < c.samples.size(); ++k) {
      EXPECT_EQ(wall.lightSamples[k].x, c.samples[k].x) << k;
      EXPECT_EQ(wall.lightSamples[k].y, c.samples[k].y) << k;
      EXPECT_EQ(wall.lightCorners[k], c.corners[k]) << k;
    }
  }
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Invalid wall in VSD file at pos 1000,600 (too small)"),
            std::string::npos);
  // A wall without mesh gets no samples.
  EXPECT_EQ(Wall(world, 4).segmentCount, 0);
  EXPECT_TRUE(Wall(world, 4).lightSamples.empty());
}

TEST_F(WallMeshTest, AWallOverThirtyOneTilesIsAnError) {
  WriteBytes("wm/level.vsd",
             levelgen::WriteLevelFile(levelgen::ParseLevelDescription(
                 "size 40 4\ntile 10 10\nfloorcfg \"wm\\floor.cfg\"\nwallcfg \"wm\\walls.cfg\"\n"
                 "texture \"ground\"\nfill ground\nwall \"Plain\" 0 10 300 10\nwall \"Plain\" 0 20 310 20\n")));
  WorldCtrl world;
  std::string message;
  try {
    world.LoadLevel("wm\\level.vsd", 1, 0);
  } catch (const ErrorMsg& error) {
    message = error.message;
  }
  EXPECT_NE(message.find("Can not create wall with 31 segments"), std::string::npos) << message;
}

TEST_F(WallMeshTest, TheMeshMatrixStretchesAHundredUnitsOverTheWall) {
  WorldCtrl world;
  Load(world);
  VSD_WallIntern& wall = Wall(world, 0);
  wall.heightOffset1 = 10.0f;
  wall.heightOffset2 = 30.0f;
  const RVM_Matrix m = world.GetWallMeshMatrix(wall);
  const Vec3 start = TransformCoord(m, Vec3{0, 0, 0}), end = TransformCoord(m, Vec3{100, 0, 0});
  const Vec3 top = TransformCoord(m, Vec3{0, 0, 100}), side = TransformCoord(m, Vec3{0, 100, 0});
  EXPECT_NEAR(start.x, 100.0f, 1e-3f);
  EXPECT_NEAR(start.z, 10.0f, 1e-3f);
  EXPECT_NEAR(end.x, 600.0f, 1e-3f);
  EXPECT_NEAR(end.z, 30.0f, 1e-3f);
  EXPECT_NEAR(top.z, 160.0f, 1e-3f);  // height1 150 above the start's base
  EXPECT_NEAR(side.y, 100.0f - 100.0f, 1e-3f);  // row 1 is (b uy, -b ux): along -y for a wall along x
  EXPECT_NEAR(side.x, 100.0f, 1e-3f);
  // Mirrored, the model runs from the end back to the start.
  wall.mirrorX = 1;
  const RVM_Matrix mirrored = world.GetWallMeshMatrix(wall);
  EXPECT_NEAR(TransformCoord(mirrored, Vec3{0, 0, 0}).x, 600.0f, 1e-3f);
  EXPECT_NEAR(TransformCoord(mirrored, Vec3{100, 0, 0}).x, 100.0f, 1e-3f);
  EXPECT_LT(mirrored.Determinant() * m.Determinant(), 0.0f);
}

TEST_F(WallMeshTest, EdgeFadeFallsToZeroAtTheWindowRim) {
  WorldCtrl world;
  Load(world);
  world.viewCentre = Vec2{600, 400};
  const float r = world.GetViewRadius();
  struct Case {
    float distance, extra, fade;
  } cases[] = {{r - 150.0f, 0, 0.0f}, {r - 350.0f, 0, 1.0f}, {r - 400.0f, 0, 1.0f}, {r - 250.0f, 0, 0.5f},
               {r - 150.0f, 100.0f, 0.5f}, {r + 100.0f, 0, 0.0f}};
  for (const Case& c : cases)
    EXPECT_NEAR(world.GetEdgeFade(c.extra, 600.0f + c.distance, 400.0f), c.fade, 1e-4f) << c.distance;
}

// The same level on an off-screen device: strip and file meshes, the visible tiles and the
// draw lists for chosen cameras.
// World control with its highlight pass replaced by a record of what it was given.
class HighlightRecordingWorld : public WorldCtrl {
 public:
  void HighlightWall(VSD_WallIntern& wall, RVM_Mesh& mesh, const RVM_Matrix& placement) override {
    highlighted.push_back({wall.objectId, &mesh, placement});
  }
  struct Call {
    int wallId;
    RVM_Mesh* mesh;
    RVM_Matrix placement;
  };
  std::vector<Call> highlighted;
};

class WallViewTest : public GlobalGfxImageTest {
 protected:
  void SetUp() override {
    GlobalGfxImageTest::SetUp();
    ResetErrorState();
    g_DebugMode = 0;
    std::filesystem::create_directories("wm");
    std::filesystem::create_directories("graphics/models");
    std::filesystem::create_directories("graphics/walls");
    for (const char* file : {"graphics/models/barrel.rtx", "graphics/models/barrel_wood.dds", "graphics/walls/house.png"})
      std::filesystem::copy_file(std::string(BRASK_BUILD_DATA_DIR) + "/" + file, file,
                                 std::filesystem::copy_options::overwrite_existing);
    // The floor entry's image.
    std::filesystem::copy_file(std::string(BRASK_BUILD_DATA_DIR) + "/graphics/floor/grass.png", "g.png",
                               std::filesystem::copy_options::overwrite_existing);
    WriteWholeFile("wm/walls.cfg", kWallCfg);
    WriteWholeFile("wm/floor.cfg", "#g\ndesc=\"ground\"\nfile=\"g.png\"\n");
    std::string level = kLevel;
    level += "wall \"Model\" 800 700 1000 700\n";  // 7: a file mesh
    WriteBytes("wm/level.vsd", levelgen::WriteLevelFile(levelgen::ParseLevelDescription(level)));
    ASSERT_GE(world.LoadLevel("wm\\level.vsd", 1, 0), 0);
    world.fogOfWar = 0;
    world.SetFloorSize(16);
    world.windowX0 = -2;
    world.windowY0 = -4;
    world.viewCentre = Vec2{600, 400};
  }
  // The level's meshes go before the device.
  void TearDown() override {
    worldHolder.reset();
    GlobalGfxImageTest::TearDown();
  }
  // Looks from eye at target with the view's camera and the device's.
  void Camera(Vec3 eye, Vec3 target) {
    world.cameraEye = eye;
    world.cameraTarget = target;
    gfx->SetViewport(0, 0, kWidth, kHeight);
    gfx->SetPerspective(10.0f, 5000.0f, 0.8f);
    gfx->SetLookAt(eye, target, Vec3{0, 0, 1}, false);
  }
  // The classes of the window tiles over the level, a row per line: '.' drawn and lit, 'l'
  // lit only, '#' neither.
  std::string Classes() {
    std::string map;
    for (int y = 0; y < world.H; ++y) {
      for (int x = 0; x < world.W; ++x) {
        const int i = x - world.windowX0, j = y - world.windowY0;
        const uint8_t c = world.windowClasses[size_t(i) + size_t(j) * size_t(world.windowW)];
        map += c == 0 ? '.' : c == 1 ? 'l' : c == 3 ? '#' : '?';
      }
      map += '\n';
    }
    return map;
  }
  // Collects the walls for one frame of the game loop.
  void Collect(int frame, float step = 1.0f / 60.0f) {
    world.drawFrameNumber = frame;
    world.drawFrameStep = step;
    world.ClearDrawLists();
    world.CollectWalls();
  }
  const DrawListData* Entry(int wallId) {
    for (int n = 0; n < world.wallDrawList.GetCount(); ++n)
      if (world.wallDrawList.GetAt(n)->wallId == wallId) return world.wallDrawList.GetAt(n);
    return nullptr;
  }
  // The world's render pass keeps a drawn wall's fade from frame to frame.
  void Drawn(int frame) {
    for (int n = 0; n < world.wallDrawList.GetCount(); ++n) {
      const DrawListData& e = *world.wallDrawList.GetAt(n);
      VSD_WallIntern* wall = world.GetWallChecked(e.wallId);
      wall->drawnFrame = frame;
      wall->fadeLevel = e.frontAlpha;
      wall->drawnAlpha = e.alpha;
    }
  }

  std::unique_ptr<HighlightRecordingWorld> worldHolder = std::make_unique<HighlightRecordingWorld>();
  HighlightRecordingWorld& world = *worldHolder;
};

TEST_F(WallViewTest, TheStripAndTheMeshSlotsAreBuiltOncePerLevel) {
  RVM_Mesh* strip = world.GetWallStripMesh();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->vertexCount, 66);
  EXPECT_EQ(strip->faceCount, 64);
  strip->LockBuffers(0);
  EXPECT_EQ(*strip->Position(0), (Vec3{0, 0, 0}));
  EXPECT_EQ(*strip->Position(1), (Vec3{0, 0, 1}));
  EXPECT_EQ(*strip->Position(65), (Vec3{1, 0, 1}));
  EXPECT_FLOAT_EQ(strip->TexCoords(0)[1], 0.992f);
  EXPECT_FLOAT_EQ(strip->TexCoords(1)[1], 0.008f);
  const uint16_t second[6] = {2, 3, 4, 3, 5, 4};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(strip->Face(2)[k], second[k]);
  strip->UnlockBuffers();
  // One slot per entry; walls of one entry share it.
  ASSERT_NE(world.GetWallMeshSlot(0), nullptr);
  EXPECT_NE(world.GetWallMeshSlot(0)->front, nullptr);
  EXPECT_EQ(world.GetWallMeshSlot(1)->front, nullptr);  // no mesh
  EXPECT_EQ(world.GetWallMeshSlot(5), nullptr);
}

TEST_F(WallViewTest, ANormalWallsTextureFadesOutAtTheTop) {
  // WallFade 0.05 of a 64-pixel-high image: f = 3.2, so rows 0 to 3 keep (y + 1) / 4.2 of
  // their alpha and the rows below are unchanged.
  const VSD_Viewer::WallMeshSlot* slot = world.GetWallMeshSlot(0);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot->texture, nullptr);
  RVM_Texture& texture = *slot->texture;
  ASSERT_EQ(texture.GetHeight(), 64);
  D3DLOCKED_RECT locked{};
  texture.LockRect(locked, 0);
  ASSERT_NE(locked.pBits, nullptr);
  auto alpha = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch))[x] >> 24;
  };
  const uint32_t expected[6] = {60, 121, 182, 242, 255, 255};
  for (int y = 0; y < 6; ++y)
    for (int x : {1, 30, 63}) EXPECT_EQ(alpha(x, y), expected[y]) << x << "," << y;
  texture.UnlockRect();
  // Two walls of one entry share its slot and texture.
  EXPECT_EQ(world.walls.GetAt(0)->meshSlot, world.walls.GetAt(1)->meshSlot);
}

TEST_F(WallViewTest, AFileMeshIsBakedIntoTheWallsUnitFrame) {
  const VSD_WallIntern& wall = *world.walls.GetAt(7);
  EXPECT_EQ(wall.meshType, 3);
  const VSD_Viewer::WallMeshSlot* slot = world.GetWallMeshSlot(wall.meshSlot);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot->front, nullptr);
  EXPECT_EQ(slot->back, nullptr);
  EXPECT_EQ(wall.hasBackMesh, 0);
  // The barrel's model, loaded alone, scaled by 100 / 200 along x and 100 / 300 along z.
  RVM_3dScene scene;
  RVM_Gfx::LoadScene(gfx.get(), "graphics\\models\\barrel.rtx", scene, 8);
  RVM_Mesh* original = scene.GetMeshAt(0);
  ASSERT_NE(original, nullptr);
  original->Animate(0.0, 1, 1);
  original->CalcBounds();
  const RVM_Mesh& baked = *slot->front;
  EXPECT_EQ(baked.vertexCount, original->vertexCount);
  const Vec3 lo = TransformCoord(original->worldMatrix, original->boxMin);
  const Vec3 hi = TransformCoord(original->worldMatrix, original->boxMax);
  EXPECT_NEAR(baked.boxMax.x - baked.boxMin.x, (hi.x - lo.x) * 0.5f, 1e-3f);
  EXPECT_NEAR(baked.boxMax.y - baked.boxMin.y, hi.y - lo.y, 1e-3f);
  EXPECT_NEAR(baked.boxMax.z - baked.boxMin.z, (hi.z - lo.z) / 3.0f, 1e-3f);
  EXPECT_EQ(world.GetWallCfg(3).frontMirrored, 0);
}

TEST_F(WallViewTest, ANormalWallRewritesTheStripsFirstVertices) {
  VSD_WallIntern& wall = *world.walls.GetAt(0);
  wall.heightOffset1 = wall.heightOffset2 = 20.0f;
  // Every colour slot of every window tile a mid grey; no light direction.
  std::fill(world.windowLightColors.begin(), world.windowLightColors.end(), uint8_t(128));
  Camera(Vec3{350, 900, 500}, Vec3{350, 100, 0});
  RVM_Mesh* strip = world.GetWallMeshSlot(0)->front.get();
  gfx->BeginScene();
  const int triangles = gfx->GetTriangleCount();
  world.RenderWalls(0, 1.0f, false);
  EXPECT_EQ(gfx->GetTriangleCount(), triangles + 10);  // 2 n of the strip's 64
  strip->LockBuffers(0);
  for (int j = 0; j <= 5; ++j) {
    EXPECT_FLOAT_EQ(strip->Position(2 * j)->z, 20.0f) << j;
    EXPECT_FLOAT_EQ(strip->Position(2 * j + 1)->z, 170.0f) << j;
    EXPECT_EQ(*strip->Diffuse(2 * j), *strip->Diffuse(2 * j + 1)) << j;
    // Grey scaled by the light's angle (a zero direction counts as 0.2 along the normal:
    // 0.75 + 0.25), alpha by the edge fade at the sample point.
    const uint32_t alpha = uint32_t(255.0f * world.GetEdgeFade(0.0f, 100.0f + 100.0f * float(j), 100.0f));
    EXPECT_EQ(*strip->Diffuse(2 * j), (alpha << 24) | 0x808080u) << j;
  }
  strip->UnlockBuffers();
  // A light sample one tile outside the window gives black, transparent vertices.
  world.windowX0 = 2;
  world.RenderWalls(0, 1.0f, false);
  strip->LockBuffers(0);
  EXPECT_EQ(*strip->Diffuse(0), 0u);
  EXPECT_EQ(*strip->Diffuse(1), 0u);
  EXPECT_NE(*strip->Diffuse(2) & 0xFFFFFFu, 0u);
  strip->UnlockBuffers();
  // A normal wall has no back side; the cull mode is back to counter-clockwise and the
  // depth offset of a back side is undone.
  RVM_Matrix projection;
  gfx->GetProjectionMatrix(projection);
  world.RenderWalls(0, 0.5f, true);
  world.walls.GetAt(7)->lightingType = 2;
  world.RenderWalls(7, 0.5f, true);
  world.RenderWalls(7, 0.5f, false);
  gfx->EndScene();
  RVM_Matrix after;
  gfx->GetProjectionMatrix(after);
  EXPECT_FLOAT_EQ(after.m33, projection.m33);
  EXPECT_EQ(gfx->GetRequestedCullMode(), -1);
  EXPECT_EQ(gfx->GetBlendMode(), 9);
}

TEST_F(WallViewTest, VisibleTilesFollowTheFrustumOfTheCamera) {
  // From high above the middle the whole level is seen; the last row and column of tiles
  // only take light (their far corners are never tested).
  Camera(Vec3{600, 350, 3000}, Vec3{600, 400, 0});
  world.UpdateVisibility();
  EXPECT_EQ(Classes(),
            "...........l\n"
            "...........l\n"
            "...........l\n"
            "...........l\n"
            "...........l\n"
            "...........l\n"
            "...........l\n"
            "llllllllllll\n");
  // From the middle looking east, low: the western half lies behind the camera.
  Camera(Vec3{600, 400, 200}, Vec3{1200, 400, 0});
  world.UpdateVisibility();
  // Walls in the view radius still claim the tiles of their light samples for lighting.
  EXPECT_EQ(Classes(),
            "#######....l\n"
            "#llllll....l\n"
            "#llllll....l\n"
            "#ll####....l\n"
            "#ll####....l\n"
            "#ll###l....l\n"
            "######l....l\n"
            "#######lllll\n");
}

TEST_F(WallViewTest, DrawListsHoldTheWallsInViewWithTheirAlphas) {
  Camera(Vec3{500, 1500, 700}, Vec3{500, 300, 0});
  Collect(1);
  // From the north, in the order of the grid cells: the walls along x face the camera; the
  // one along y (facing west) and the file mesh (facing south) show their backs and are
  // left out, the one without mesh is entered only with the box display.
  std::string ids;
  for (int n = 0; n < world.wallDrawList.GetCount(); ++n) ids += std::to_string(world.wallDrawList.GetAt(n)->wallId) + " ";
  EXPECT_EQ(ids, "0 2 5 6 3 ");
  const DrawListData* plain = Entry(0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->kind, 1);
  EXPECT_EQ(plain->groupKey, 20000);
  EXPECT_FLOAT_EQ(plain->alpha, 1.0f);
  EXPECT_FLOAT_EQ(plain->frontAlpha, 1.0f);
  EXPECT_FLOAT_EQ(plain->backAlpha, 0.0f);
  EXPECT_GT(plain->depthKey, 0.0f);
  world.showWallBoxes = true;
  Collect(2);
  ASSERT_NE(Entry(4), nullptr);
  EXPECT_EQ(Entry(4)->blended, 0);
  world.showWallBoxes = false;
  // Seen from behind (from the south), the normal walls along x turn their back: skipped.
  Camera(Vec3{500, -500, 700}, Vec3{500, 300, 0});
  Collect(3);
  EXPECT_EQ(Entry(0), nullptr);
  ASSERT_NE(Entry(7), nullptr);
  EXPECT_FLOAT_EQ(Entry(7)->alpha, 1.0f);
  // Under fog of war nothing unseen is drawn.
  world.fogOfWar = 1;
  Camera(Vec3{500, 1500, 700}, Vec3{500, 300, 0});
  Collect(4);
  EXPECT_EQ(world.wallDrawList.GetCount(), 0);
}

// A script may put the camera at any finite place: a view centre beyond every grid cell an int
// can number (the sanitizer build checks the conversion) finds no walls and no lit tiles.
TEST_F(WallViewTest, AViewCentreFarBeyondTheLevelCollectsNothing) {
  Camera(Vec3{500, 1500, 700}, Vec3{500, 300, 0});
  for (const Vec2 centre : {Vec2{1e30f, 1e30f}, Vec2{-3e38f, 2e12f}}) {
    world.viewCentre = centre;
    Collect(1);
    EXPECT_EQ(world.wallDrawList.GetCount(), 0) << centre.x;
    world.MarkWallLightTiles();
  }
}

TEST_F(WallViewTest, WallsThatHideTheFollowedPointFadeWithTheWallsThatContinueThem) {
  // The camera north of walls 5 and 6 (along x at y 500, facing north), the followed point
  // south of wall 5.
  Camera(Vec3{700, 800, 300}, Vec3{700, 300, 0});
  Collect(1);
  const DrawListData* hiding = Entry(5);
  const DrawListData* next = Entry(6);
  ASSERT_NE(hiding, nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(hiding->obstructs, 1);
  EXPECT_EQ(hiding->obstructFade, 1);
  EXPECT_EQ(hiding->linkCount, 1);
  EXPECT_EQ(next->linkCount, 1);
  EXPECT_EQ(next->groupFade, 1);
  // Not drawn the frame before: fully faded at once, the back side shown.
  EXPECT_FLOAT_EQ(hiding->frontAlpha, 0.0f);
  EXPECT_FLOAT_EQ(hiding->backAlpha, 1.0f);
  EXPECT_FLOAT_EQ(next->frontAlpha, 0.0f);
  // Drawn every frame, a wall that starts to hide the point takes 30 frames at 60 per
  // second (WallFadeOutTime 0.5) from front alpha 1 to 0.
  for (int n = 0; n < world.walls.GetCount(); ++n) {
    world.walls.GetAt(n)->drawnFrame = 10;
    world.walls.GetAt(n)->fadeLevel = 1.0f;
  }
  float front[31];
  for (int frame = 11; frame <= 41; ++frame) {
    Collect(frame);
    front[frame - 11] = Entry(5)->frontAlpha;
    EXPECT_EQ(Entry(5)->blended, frame < 40 ? 1 : 0) << frame;
    Drawn(frame);
  }
  EXPECT_NEAR(front[0], 1.0f - 1.0f / 30.0f, 1e-4f);
  EXPECT_NEAR(front[14], 0.5f, 1e-4f);
  EXPECT_NEAR(front[28], 1.0f / 30.0f, 1e-3f);
  EXPECT_FLOAT_EQ(front[29], 0.0f);
  EXPECT_FLOAT_EQ(Entry(5)->backAlpha, 1.0f);
  // The point moves away: the wall comes back at the same rate.
  Camera(Vec3{700, 800, 300}, Vec3{700, 600, 0});
  Collect(42);
  EXPECT_NEAR(Entry(5)->frontAlpha, 1.0f / 30.0f, 1e-4f);
  EXPECT_EQ(Entry(5)->obstructFade, 0);
}

TEST_F(WallViewTest, TheWallShaderLightsAFileMeshFromItsLightSamples) {
  ShaderParamSet shader;
  ASSERT_TRUE(LoadShaderEffect((std::string(BRASK_BUILD_DATA_DIR) + "/shaders/walls.fx").c_str(), shader));
  ASSERT_NE(shader.effect, nullptr);
  ASSERT_TRUE(shader.effect->SelectTechnique());
  const char* const semantics[7] = {"WallLightScaleFactor", "WallLightColorArray", "WallLightDirectionArray",
                                    "WallSegmentScale", "WallSegmentCount", "WallAmbientCol", "WallMirrorX"};
  for (int i = 0; i < 7; ++i) {
    world.wallShaderHandles[i] = shader.effect->FindParameterBySemantic(semantics[i]);
    ASSERT_NE(world.wallShaderHandles[i], 0) << semantics[i];
  }
  world.wallShader = &shader;
  // A barrel stretched over a wall of 200 (its model is centred, so it starts 100 early).
  VSD_WallRecord record{4, 900, 720, 1100, 720, 0.0f, 1.0f, String()};
  const int id = world.CreateWall(record, 1, 1, 0);
  world.CreateWallMesh(id);
  // A red light on every sample, from no particular direction.
  for (size_t k = 0; k + 2 < world.windowLightColors.size(); k += 3) {
    world.windowLightColors[k] = 255;
    world.windowLightColors[k + 1] = 40;
    world.windowLightColors[k + 2] = 40;
  }
  Camera(Vec3{900, 250, 250}, Vec3{900, 700, 60});
  gfx->SetZBufferMode(1);
  gfx->BeginScene();
  gfx->Clear(0xFF000000u);
  gfx->ClearZBuffer();
  world.RenderWalls(id, 1.0f, false);
  gfx->EndScene();
  world.wallShader = nullptr;
  // The light colours went to the shader for the wall's segments plus one.
  const VSD_WallIntern& wall = *world.GetWallChecked(id);
  EXPECT_FLOAT_EQ(world.wallLightColorArray[0], 1.0f);
  EXPECT_FLOAT_EQ(world.wallLightColorArray[4 * wall.segmentCount + 1], 40.0f / 255.0f);
  EXPECT_FLOAT_EQ(world.wallLightDirectionArray[2], 1.0f);
  const std::vector<uint32_t> got = ReadBack();
  int lit = 0, red = 0;
  for (uint32_t p : got) {
    if ((p & 0xFFFFFFu) == 0) continue;
    ++lit;
    if (((p >> 16) & 0xFF) > 2 * ((p >> 8) & 0xFF)) ++red;
  }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(red, lit);
  ExpectImage("wall_filemesh", got);
}

// Every window vertex's light direction A (and B) set to d.
void SetLightDirections(WorldCtrl& world, Vec3 d) {
  for (size_t at = 0; at + 24 <= world.windowLightDirections.size(); at += 24) {
    const float both[6] = {d.x, d.y, d.z, d.x, d.y, d.z};
    std::memcpy(&world.windowLightDirections[at], both, sizeof both);
  }
}

TEST_F(WallViewTest, AFileMeshWithoutTheWallShaderIsLitThroughItsVertexColours) {
  // A barrel over a wall of 200 along x; its outside faces -y or +y as well as along x.
  VSD_WallRecord record{4, 900, 720, 1100, 720, 0.0f, 1.0f, String()};
  const int id = world.CreateWall(record, 1, 1, 0);
  world.CreateWallMesh(id);
  VSD_WallIntern& wall = *world.GetWallChecked(id);
  // The demo's models carry no vertex colours: the barrel again with them.
  std::unique_ptr<RVM_Mesh>& slotMesh = world.wallMeshSlots[size_t(wall.meshSlot)].front;
  RVM_Mesh& barrel = *slotMesh;
  ASSERT_TRUE(barrel.format & D3DFVF_NORMAL);
  auto coloured = std::make_unique<RVM_Mesh>();
  coloured->CreateDeviceMesh(gfx.get(), barrel.faceCount, barrel.vertexCount, 1,
                             D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, false, 0, true, false);
  barrel.LockBuffers(0);
  coloured->LockBuffers(0);
  for (int v = 0; v < barrel.vertexCount; ++v) {
    *coloured->Position(v) = *barrel.Position(v);
    *coloured->Normal(v) = *barrel.Normal(v);
    *coloured->Diffuse(v) = 0xFF123456u;
    coloured->TexCoords(v)[0] = barrel.TexCoords(v)[0];
    coloured->TexCoords(v)[1] = barrel.TexCoords(v)[1];
  }
  for (int f = 0; f < barrel.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) coloured->Face(f)[k] = barrel.Face(f)[k];
    *coloured->Attribute(f) = 0;
  }
  coloured->UnlockBuffers();
  barrel.UnlockBuffers();
  slotMesh = std::move(coloured);
  RVM_Mesh& mesh = *slotMesh;
  Camera(Vec3{900, 250, 250}, Vec3{900, 700, 60});
  const RVM_Matrix placement = world.GetWallMeshMatrix(wall);
  // The vertex whose normal, on the wall, faces -y the most, and the one facing +y.
  mesh.LockVertexBuffer(0);
  int front = 0, rear = 0;
  float best = 2.0f, worst = -2.0f;
  for (int v = 0; v < mesh.vertexCount; ++v) {
    const Vec3 n = TransformNormal(placement, *mesh.Normal(v));
    const float y = n.y / Length(n);
    if (y < best) best = y, front = v;
    if (y > worst) worst = y, rear = v;
  }
  mesh.UnlockVertexBuffer();
  ASSERT_LT(best, -0.95f);
  ASSERT_GT(worst, 0.95f);

  // The light factor of a vertex whose normal has y component ny for a light towards -y:
  // 0.75 of its facing and a constant quarter.
  const float frontFactor = 0.75f * -best + 0.25f, rearFactor = 0.25f;
  auto lit = [](uint32_t alpha, int r, int g, int b, float f) {
    return (alpha << 24) | (uint32_t(float(r) * f) << 16) | (uint32_t(float(g) * f) << 8) | uint32_t(float(b) * f);
  };
  struct Case {
    const char* what;
    bool lightingOff, ownLight, outside;
    float alpha;
    uint32_t front, rear;  // expected colours, a channel may be one off
  };
  // A red light map (255, 40, 40) with its light towards -y; the wall's own light
  // (0, 128, 255) from -y.
  const Case cases[] = {
      {"light map", false, false, false, 1.0f, lit(255, 255, 40, 40, frontFactor), lit(255, 255, 40, 40, rearFactor)},
      {"faded", false, false, false, 0.5f, lit(127, 255, 40, 40, frontFactor), lit(127, 255, 40, 40, rearFactor)},
      {"samples outside the window", false, false, true, 1.0f, 0u, 0u},
      {"lighting off", true, false, false, 1.0f, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"own light, whatever the map holds", false, true, true, 1.0f, lit(255, 0, 128, 255, frontFactor),
       lit(255, 0, 128, 255, rearFactor)},
  };
  ASSERT_EQ(lit(255, 255, 40, 40, rearFactor), 0xFF3F0A0Au);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t k = 0; k + 2 < world.windowLightColors.size(); k += 3) {
      world.windowLightColors[k] = 255;
      world.windowLightColors[k + 1] = 40;
      world.windowLightColors[k + 2] = 40;
    }
    SetLightDirections(world, Vec3{0, -1, 0});
    world.lightingOff = c.lightingOff;
    wall.illumination.flag = c.ownLight ? 1 : 0;
    wall.illumination.color = 0x0080FF;
    wall.illumination.vector[0] = 0.0f;
    wall.illumination.vector[1] = -1.0f;
    wall.illumination.vector[2] = 0.0f;
    world.windowX0 = c.outside ? 40 : -2;
    gfx->BeginScene();
    world.RenderWalls(id, c.alpha, false);
    gfx->EndScene();
    mesh.LockVertexBuffer(0);
    const uint32_t gotFront = *mesh.Diffuse(front), gotRear = *mesh.Diffuse(rear);
    mesh.UnlockVertexBuffer();
    for (int shift = 0; shift < 32; shift += 8) {
      EXPECT_NEAR(int((gotFront >> shift) & 0xFF), int((c.front >> shift) & 0xFF), 1) << std::hex << gotFront;
      EXPECT_NEAR(int((gotRear >> shift) & 0xFF), int((c.rear >> shift) & 0xFF), 1) << std::hex << gotRear;
    }
  }
  world.lightingOff = false;
}

TEST_F(WallViewTest, BumpMappedStripsTakeTheLightDirectionInTheWallsFrame) {
  // The strip made again with the second coordinate set of bump mapping.
  world.wallBump = true;
  world.wallStripMesh.reset();
  world.CreateWalls(false);
  RVM_Mesh& strip = *world.GetWallMeshSlot(0)->front;
  ASSERT_GE(strip.textureSetCount, 2);
  VSD_WallIntern& wall = *world.walls.GetAt(0);  // along +x
  std::fill(world.windowLightColors.begin(), world.windowLightColors.end(), uint8_t(128));
  Camera(Vec3{350, 900, 500}, Vec3{350, 100, 0});
  struct Case {
    const char* what;
    bool ownLight;
    Vec3 direction;
    float expected[3];
  };
  // Along the wall, up, along its normal; the normal part at least 0.2, halved and moved
  // into 0..1. A sample's light is level: its up part is dropped.
  const Case cases[] = {
      {"light map, along the wall", false, {1, 0, 0}, {0.99029f, 0.5f, 0.59806f}},
      {"light map, from above", false, {1, 0, 1}, {0.99029f, 0.5f, 0.59806f}},
      {"own light", true, {1, 0, 1}, {0.85007f, 0.85007f, 0.57001f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLightDirections(world, c.ownLight ? Vec3{0, 0, 1} : c.direction);
    wall.illumination.flag = c.ownLight ? 1 : 0;
    wall.illumination.color = 0x406080;
    for (int k = 0; k < 3; ++k) wall.illumination.vector[k] = (&c.direction.x)[k];
    gfx->BeginScene();
    world.RenderWalls(0, 1.0f, false);
    gfx->EndScene();
    strip.LockVertexBuffer(0);
    for (int v : {0, 1, 2 * wall.segmentCount + 1}) {
      const float* bump = strip.TexCoords(v) + 2;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(bump[k], c.expected[k], 1e-4f) << v << " " << k;
    }
    // With bump mapping the colour keeps its full light: the shader shades it.
    EXPECT_EQ(*strip.Diffuse(0) & 0xFFFFFFu, c.ownLight ? 0x406080u : 0x808080u);
    strip.UnlockVertexBuffer();
  }
}

TEST_F(WallViewTest, WallsWithoutMeshShowTheirBoxAndProfiledWallsTheirTimes) {
  // The glass wall (4) has no mesh: nothing at all, or its box outline in white.
  Camera(Vec3{400, 200, 400}, Vec3{400, 600, 0});
  for (bool boxes : {false, true}) {
    SCOPED_TRACE(boxes);
    world.showWallBoxes = boxes;
    gfx->BeginScene();
    gfx->Clear(0xFF000000u);
    world.RenderWalls(4, 1.0f, false);
    gfx->EndScene();
    int white = 0;
    for (uint32_t p : ReadBack()) white += p == 0xFFFFFFFFu;
    if (boxes)
      EXPECT_GT(white, 8);  // flat: both corners at the same height
    else
      EXPECT_EQ(white, 0);
  }
  world.showWallBoxes = false;
  // With the profiler on, each drawn side adds its time under the wall's name.
  ClearTimingStatistics();
  VSD_WallIntern& wall = *world.walls.GetAt(0);
  wall.cfgID = "west fence";
  world.profilerActive = true;
  gfx->BeginScene();
  world.RenderWalls(0, 1.0f, false);
  world.RenderWalls(0, 0.5f, false);
  world.profilerActive = false;
  world.RenderWalls(0, 1.0f, false);
  gfx->EndScene();
  const TimingStatistic timing = GetTimingStatistic("west fence");
  EXPECT_EQ(timing.count, 2);
  EXPECT_GE(timing.seconds, 0.0);
  wall.cfgID = "";
  world.profilerActive = true;
  gfx->BeginScene();
  world.RenderWalls(0, 1.0f, false);
  gfx->EndScene();
  world.profilerActive = false;
  EXPECT_EQ(GetTimingStatistic("").count, 1);
  EXPECT_EQ(GetTimingStatistic("*noname*").count, 1);
}

TEST_F(WallViewTest, EveryDrawnSideIsHandedToTheHighlightPassWithItsPlacement) {
  Camera(Vec3{350, 900, 500}, Vec3{350, 100, 0});
  gfx->BeginScene();
  world.RenderWalls(0, 1.0f, false);  // the strip over (100, 100) - (600, 100), 5 segments
  world.RenderWalls(0, 1.0f, true);   // a normal wall has no back side
  world.RenderWalls(4, 1.0f, false);  // no mesh
  world.RenderWalls(7, 1.0f, false);  // a file mesh out of view: culled, not drawn
  gfx->EndScene();
  ASSERT_EQ(world.highlighted.size(), 1u);
  Camera(Vec3{900, 250, 250}, Vec3{900, 700, 60});
  gfx->BeginScene();
  world.RenderWalls(7, 1.0f, false);
  gfx->EndScene();
  ASSERT_EQ(world.highlighted.size(), 2u);
  const auto& strip = world.highlighted[0];
  EXPECT_EQ(strip.wallId, 0);
  EXPECT_EQ(strip.mesh, world.GetWallMeshSlot(world.walls.GetAt(0)->meshSlot)->front.get());
  // The strip's 32 segments of x 0..1 stretched so that 5 of them span the wall.
  const float rows[4][4] = {{3200, 0, 0, 0}, {0, -3200, 0, 0}, {0, 0, 1, 0}, {100, 100, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(strip.placement.At(r, c), rows[r][c]) << r << "," << c;
  const auto& model = world.highlighted[1];
  EXPECT_EQ(model.wallId, 7);
  const RVM_Matrix expected = world.GetWallMeshMatrix(*world.walls.GetAt(7));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(model.placement.At(r, c), expected.At(r, c)) << r << "," << c;
}

// The demo village's walls from a fixed camera, lit by a uniform light map.
class VillageWallsTest : public GlobalGfxImageTest {
 protected:
  void SetUp() override {
    GlobalGfxImageTest::SetUp();
    ResetErrorState();
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  }
};

TEST_F(VillageWallsTest, TheWestHouseFromOutside) {
  auto holder = std::make_unique<WorldCtrl>();
  WorldCtrl& world = *holder;
  ASSERT_GE(world.LoadLevel("levels\\village\\village.vsd", 1, 0), 0);
  ASSERT_GT(world.GetWallCount(), 0);
  world.fogOfWar = 0;
  world.windowX0 = -13;
  world.windowY0 = -17;
  world.viewCentre = Vec2{1200, 800};
  std::fill(world.windowLightColors.begin(), world.windowLightColors.end(), uint8_t(200));
  const Vec3 eye{450, 1750, 420}, target{350, 1100, 60};
  world.cameraEye = eye;
  world.cameraTarget = target;
  gfx->SetViewport(0, 0, kWidth, kHeight);
  gfx->SetPerspective(10.0f, 5000.0f, 1.2f);
  gfx->SetLookAt(eye, target, Vec3{0, 0, 1}, false);
  gfx->SetZBufferMode(1);
  gfx->BeginScene();
  gfx->Clear(0xFF203040u);
  gfx->ClearZBuffer();
  world.UpdateVisibility();
  world.ClearDrawLists();
  world.CollectWalls();
  ASSERT_GT(world.wallDrawList.GetCount(), 0);
  for (int n = 0; n < world.wallDrawList.GetCount(); ++n) {
    const DrawListData& entry = *world.wallDrawList.GetAt(n);
    world.RenderWalls(entry.wallId, entry.alpha * entry.backAlpha, true);
    world.RenderWalls(entry.wallId, entry.alpha * entry.frontAlpha, false);
  }
  gfx->EndScene();
  ExpectImage("village_walls", ReadBack());
  holder.reset();
}

}  // namespace
