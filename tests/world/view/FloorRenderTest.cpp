// The floor drawn through the graphics device: the demo levels' floor textures with their
// sub-tile colours, the village's and the cellar's floor from fixed cameras compared with
// stored images, the batches of a large floor, the mini-map image and the light texture.
#include <chrono>
#include <filesystem>

#include "../../engine/gfx/GfxTestSupport.h"
#include "LevelTestSupport.h"
#include "engine/gfx/RVM_Texture.h"
#include "game/data/EngineSettings.h"
#include "platform/d3d9/D3DXImage.h"
#include "world/creatures/CreatureObj.h"

namespace {

constexpr int kImageWidth = 160, kImageHeight = 120;
// The floor images are drawn with filtering and blending: a little more room than the
// device tests give.
constexpr int kFloorTolerance = 4;

class FloorRenderTest : public GlobalGfxImageTest {
 protected:
  void SetUp() override {
    GlobalGfxImageTest::SetUp();
    for (const char* folder : {"levels", "graphics/floor", "graphics/walls", "graphics/models", "shaders"}) {
      std::filesystem::create_directories(folder);
      std::filesystem::copy(std::string(BRASK_BUILD_DATA_DIR) + "/" + folder, folder,
                            std::filesystem::copy_options::recursive |
                                std::filesystem::copy_options::overwrite_existing);
    }
    floor.effect = std::make_unique<RVM_ShaderEffect>();
    ASSERT_TRUE(floor.effect->Load("shaders/floor.fx"));
    floor.effect->setsWorldMatrix = false;
    floor.effect->setsMaterial = false;
    view = std::make_unique<TestView>();
    view->SetGameSettings(&settings, nullptr);
    view->floorShader = &floor;
    const char* semantics[4] = {"GlobalAmbient", "HeightMapScale", "SpecularPower_PS", "SpecularLevel_PS"};
    for (int i = 0; i < 4; ++i) view->floorShaderHandles[i] = floor.effect->FindParameterBySemantic(semantics[i]);
    ASSERT_NE(view->floorShaderHandles[0], 0);
    gfx->SetViewport(0, 0, kImageWidth, kImageHeight);
    gfx->SetPerspective(10.0f, 6000.0f, 1.0f);
    gfx->SetZBufferMode(1);
  }
  void TearDown() override {
    view.reset();
    floor.effect.reset();
    GlobalGfxImageTest::TearDown();
  }

  // Loads a demo level as the game does, explored everywhere (the fog of war is the level
  // map's), with the level configuration's ambient light.
  void Load(const char* file, Vec3 ambient) {
    view->InitGraphics();
    try {
      ASSERT_EQ(view->LoadLevel(file, 1, 0), 0);
    } catch (const ErrorMsg& error) {
      FAIL() << error.message;
    }
    for (VSD_FloorVertex& v : view->floorVertices) v.visibility = 1.0f;
    view->ambientColor = ambient;
  }
  // The camera looks at target from eye; the view window is centred on the target's tile.
  void LookAt(Vec3 eye, Vec3 target) {
    view->cameraEye = eye;
    view->cameraTarget = target;
    view->cameraUp = Vec3{0, 0, 1};
    view->viewCentre = {target.x, target.y};
    view->windowX0 = int(target.x / view->tileW + 0.5f) - view->windowCX;
    view->windowY0 = int(target.y / view->tileH + 0.5f) - view->windowCY;
  }
  // Stands in for the floor light maps: every colour slot grey, every light pointing up.
  void UniformLight(uint8_t grey) {
    std::fill(view->windowLightColors.begin(), view->windowLightColors.end(), grey);
    for (size_t at = 0; at + 24 <= view->windowLightDirections.size(); at += 24) {
      const float up[6] = {0, 0, 1, 0, 0, 1};
      std::memcpy(&view->windowLightDirections[at], up, sizeof up);
    }
  }
  std::vector<uint32_t> Draw() {
    gfx->BeginScene();
    gfx->Clear(0xFF182430u);
    EXPECT_EQ(view->RenderFloor(), 1);
    gfx->EndScene();
    return ReadBack(kImageWidth, kImageHeight);
  }

  EngineSettings settings;
  ShaderParamSet floor;
  std::unique_ptr<TestView> view;
};

TEST_F(FloorRenderTest, DemoFloorTexturesGetTheirImagesAndSubTileColours) {
  Load("levels\\village\\village.vsd", {0.35f, 0.35f, 0.4f});
  // Entries: 0 the dummy, then grass, path, cobbles (2 x 2 sub-tiles) and water.
  ASSERT_EQ(view->floorTexData.size(), 4u);
  for (const VSD_FloorTexData& record : view->floorTexData) {
    ASSERT_TRUE(record.texture->StageHasImage(0)) << record.entry;
    EXPECT_EQ(record.texture->GetMapInfo(0).mapType, eDiffuseMap);
    EXPECT_FALSE(record.texture->StageHasImage(1));
  }
  const VSD_FloorCfg& cobbles = view->GetFloorCfg(3);
  EXPECT_EQ(cobbles.desc, "cobbles");
  EXPECT_EQ(cobbles.subTileColorColumns, 2);
  EXPECT_EQ(cobbles.subTileColorRows, 2);
  ASSERT_EQ(cobbles.subTileColors.size(), 4u);
  for (uint32_t colour : cobbles.subTileColors) {
    EXPECT_EQ(colour >> 24, 0xFFu);
    // Grey stones: the three channels close together.
    const int r = int((colour >> 16) & 0xFF), g = int((colour >> 8) & 0xFF), b = int(colour & 0xFF);
    EXPECT_LE(std::abs(r - b), 16) << std::hex << colour;
    EXPECT_LE(std::abs(g - b), 16) << std::hex << colour;
  }
  const VSD_FloorCfg& grass = view->GetFloorCfg(1);
  ASSERT_EQ(grass.subTileColors.size(), 1u);
  const uint32_t green = grass.subTileColors[0];
  EXPECT_GT((green >> 8) & 0xFF, (green >> 16) & 0xFF);
  EXPECT_GT((green >> 8) & 0xFF, green & 0xFF);

  // Touching the path's image makes its record out of date, and only that one is loaded
  // again.
  for (const VSD_FloorTexData& record : view->floorTexData) EXPECT_TRUE(record.texture->FilesUpToDate());
  const auto time = std::filesystem::last_write_time("graphics/floor/path.png");
  std::filesystem::last_write_time("graphics/floor/path.png", time + std::chrono::minutes(1));
  EXPECT_FALSE(view->floorTexData[1].texture->FilesUpToDate());
  IDirect3DTexture9* grassImage = view->floorTexData[0].texture->GetStageTexture(0);
  view->ReloadChangedFloorTex();
  for (const VSD_FloorTexData& record : view->floorTexData) EXPECT_TRUE(record.texture->FilesUpToDate());
  EXPECT_EQ(view->floorTexData[0].texture->GetStageTexture(0), grassImage);
  EXPECT_TRUE(view->floorTexData[1].texture->StageHasImage(0));
}

// A sub-tile's pixels: the entry's image split into its sub-tile counts, sub-tile x in the low
// byte and y in the high byte of the argument.
TEST_F(FloorRenderTest, SubTileRectsCutTheEntrysImageIntoItsSubTiles) {
  Load("levels\\village\\village.vsd", {0.35f, 0.35f, 0.4f});
  const VSD_FloorCfg& cobbles = view->GetFloorCfg(3);
  ASSERT_EQ(cobbles.subX, 2);
  ASSERT_EQ(cobbles.subY, 2);
  RVM_IntRect source;
  view->floorTexData[size_t(cobbles.texDataIndex)].texture->GetSourceRect(source);
  const int w = (source.right - source.left) / 2, h = (source.bottom - source.top) / 2;
  ASSERT_GT(w, 0);
  struct Case {
    uint16_t subTile;
    int column, row;
  } cases[] = {{0x0000, 0, 0}, {0x0001, 1, 0}, {0x0100, 0, 1}, {0x0101, 1, 1}};
  for (const Case& c : cases) {
    const RVM_IntRect r = view->GetSubTileRect(3, c.subTile);
    EXPECT_EQ(r.left, source.left + w * c.column) << c.subTile;
    EXPECT_EQ(r.top, source.top + h * c.row) << c.subTile;
    EXPECT_EQ(r.right - r.left, w);
    EXPECT_EQ(r.bottom - r.top, h);
  }
  // One sub-tile: the whole image.
  const RVM_IntRect grass = view->GetSubTileRect(1, 0);
  RVM_IntRect grassSource;
  view->floorTexData[size_t(view->GetFloorCfg(1).texDataIndex)].texture->GetSourceRect(grassSource);
  EXPECT_EQ(grass.right, grassSource.right);
  EXPECT_EQ(grass.bottom, grassSource.bottom);
}

TEST_F(FloorRenderTest, MapsGoToTheNextFreeStageAsTheSettingsAllow) {
  struct Case {
    bool normalMap, specularMap;
    int noBump, noSpecMaps;
    int kinds[3];  // per stage, 0 for none
  } cases[] = {
      {true, true, 0, 0, {eDiffuseMap, eNormalMap, eSpecularMap}},
      {false, true, 0, 0, {eDiffuseMap, eSpecularMap, 0}},
      {true, true, 0, 1, {eDiffuseMap, eNormalMap, 0}},
      {true, true, 1, 0, {eDiffuseMap, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.normalMap << c.specularMap << c.noBump << c.noSpecMaps);
    settings.noBump = c.noBump;
    settings.noSpecMaps = c.noSpecMaps;
    view->floorTexData.clear();
    view->floorCfg.assign(2, VSD_FloorCfg{});
    view->floorCfg[1].file = "graphics/floor/stone.png";
    if (c.normalMap) view->floorCfg[1].normalMap = "graphics/floor/water.png";
    if (c.specularMap) view->floorCfg[1].specularMap = "graphics/floor/rubble.png";
    ASSERT_EQ(view->AddFloorTexData(1), 0);
    const RVM_Texture& texture = *view->floorTexData[0].texture;
    EXPECT_EQ(texture.GetCurrentStage(), 0);
    for (int stage = 0; stage < 3; ++stage) {
      EXPECT_EQ(texture.StageHasImage(stage), c.kinds[stage] != 0) << stage;
      if (c.kinds[stage]) {
        EXPECT_EQ(texture.GetMapInfo(stage).mapType, c.kinds[stage]) << stage;
      }
    }
  }
  // An entry without an image gets no record.
  view->floorCfg[1].file = "";
  EXPECT_EQ(view->AddFloorTexData(1), -1);
}

TEST_F(FloorRenderTest, SubTileColoursComeFromAReducedMipLevel) {
  // With mip maps a 64-pixel image has seven levels; level 6 is a single pixel, so eight
  // sub-tile columns shrink to one. Without them the full image gives all eight.
  for (int mipMaps : {1, 0}) {
    settings.floorMipMaps = mipMaps;
    view->floorTexData.clear();
    view->floorCfg.assign(2, VSD_FloorCfg{});
    view->floorCfg[1].file = "graphics/floor/path.png";
    view->floorCfg[1].subX = 8;
    view->floorCfg[1].subY = 0;
    view->floorCfg[1].texDataIndex = view->AddFloorTexData(1);
    view->BuildSubTileColors(view->floorCfg[1]);
    EXPECT_EQ(view->floorTexData[0].texture->GetLevelCount(), mipMaps ? 7 : 1);
    EXPECT_EQ(view->floorCfg[1].subTileColorColumns, mipMaps ? 1 : 8) << mipMaps;
    EXPECT_EQ(view->floorCfg[1].subTileColorRows, 1);
    EXPECT_EQ(view->floorCfg[1].subTileColors.size(), mipMaps ? 1u : 8u);
    int w = 0, h = 0;
    view->floorTexData[0].texture->GetSize(w, h);
    EXPECT_EQ(w, 64);  // level 0 is selected again
  }
}

TEST_F(FloorRenderTest, TheVillageFloorFromAboveTheSquare) {
  Load("levels\\village\\village.vsd", {0.35f, 0.35f, 0.4f});
  view->SetFloorSize(20);
  LookAt({1250, -50, 1100}, {1250, 750, 0});
  std::vector<uint32_t> got = Draw();
  // One batch per texture (grass, path, cobbles, water), then the overlaps of grass, path
  // and cobbles (water takes no part in overlaps).
  EXPECT_FALSE(view->floorOverlapList.empty());
  EXPECT_EQ(view->floorDrawCalls, 7);
  EXPECT_GT(view->floorFaces, 0);
  ExpectImage("floor_village", got, kImageWidth, kImageHeight, kFloorTolerance);
}

TEST_F(FloorRenderTest, TheCellarFloorUnderAUniformLight) {
  Load("levels\\cellar\\cellar.vsd", {0.1f, 0.1f, 0.15f});
  view->SetFloorSize(16);
  LookAt({600, -150, 900}, {600, 500, 0});
  UniformLight(150);
  std::vector<uint32_t> got = Draw();
  ExpectImage("floor_cellar", got, kImageWidth, kImageHeight, kFloorTolerance);
}

TEST_F(FloorRenderTest, ACreatureCastsItsBlobShadowOnceOntoTheCellarFloor) {
  Load("levels\\cellar\\cellar.vsd", {0.1f, 0.1f, 0.15f});
  view->SetFloorSize(16);
  LookAt({600, -150, 900}, {600, 500, 0});
  UniformLight(150);
  settings.castShadows = 1;
  view->windowCentreX = 600.0f;
  view->windowCentreY = 500.0f;
  view->centreCellX = 1;
  view->centreCellY = 0;
  CreatureObj creature;
  creature.x = 600.0f;
  creature.y = 500.0f;
  creature.shadowSize = 120.0f;
  ASSERT_NE(creature.castShadow, 0);
  VSD_GridCell* cell = view->GetGridCell(1, 0);
  ASSERT_NE(cell, nullptr);
  cell->elements.Add(&creature);
  // The tile under the creature: its corner slot darkened to a fifth of 150 at the centre
  // vertex (600, 500), once, however many frames are drawn before the light is composed
  // again.
  const int i = 600 / int(view->tileW) - view->windowX0, j = 500 / int(view->tileH) - view->windowY0;
  std::vector<uint32_t> got = Draw();
  EXPECT_EQ(view->GetWindowTileLight(i, j)[0], 29);
  Draw();
  EXPECT_EQ(view->GetWindowTileLight(i, j)[0], 29);
  cell->elements.Clear();
  ExpectImage("floor_cellar_shadow", got, kImageWidth, kImageHeight, kFloorTolerance);
}

TEST_F(FloorRenderTest, ALargeFloorIsDrawnInBatchesThatFitTheMesh) {
  // 1,000 tiles of one texture: 4 triangles each, flushed at 384 tiles (fewer than 4 faces
  // of 1,536 left).
  levelgen::LevelDescription level;
  level.W = 40;
  level.H = 25;
  level.tileX = level.tileY = 100;
  level.floorFiles = {"levels\\village\\floor.cfg"};
  level.objectFiles = {"levels\\village\\objects.cfg"};
  level.wallFiles = {"levels\\village\\walls.cfg"};
  level.textures = {"", "grass"};
  level.parcels.assign(size_t(level.W) * size_t(level.H), {1, 0, 0, 0});
  level.heights.assign(size_t(level.W + 1) * size_t(level.H + 1), 0.0f);
  WriteBytes("large.vsd", levelgen::WriteLevelFile(level));
  Load("large.vsd", {0.3f, 0.3f, 0.3f});
  LookAt({2000, -500, 2500}, {2000, 1250, 0});
  Draw();
  EXPECT_EQ(view->floorDrawList.size(), 1000u);
  EXPECT_TRUE(view->floorOverlapList.empty());
  EXPECT_EQ(view->floorDrawCalls, 3);
  EXPECT_EQ(view->floorFaces, 4000);
}

// A 3 x 3 level whose centre tile alone has a texture, its corner 0 split by a wall and its
// centre split by a diagonal wall; colour slot k of the tile is 20 k grey and the light's
// intensity is one half.
class FloorTileGeometryTest : public FloorRenderTest {
 protected:
  void SetUp() override {
    FloorRenderTest::SetUp();
    levelgen::LevelDescription level;
    level.W = level.H = 3;
    level.tileX = level.tileY = 100;
    level.floorFiles = {"levels\\village\\floor.cfg"};
    level.objectFiles = {"levels\\village\\objects.cfg"};
    level.wallFiles = {"levels\\village\\walls.cfg"};
    level.textures = {"", "grass", "path"};
    level.parcels.assign(9, {-1, 0, 0, 0});
    level.parcels[4] = {1, 0, 0, 0};
    level.heights.assign(16, 0.0f);
    WriteBytes("tile.vsd", levelgen::WriteLevelFile(level));
    Load("tile.vsd", {0.3f, 0.3f, 0.3f});
    view->SetFloorSize(9);
    LookAt({150, -200, 500}, {100, 100, 0});
    view->GetFloorVertex(1, 1).wallDirections = 1 << 3;
    view->GetFloorVertex(1, 1).splitType = 1;
    const int tile = (1 - view->windowX0) + (1 - view->windowY0) * view->windowW;
    for (int slot = 0; slot < 12; ++slot)
      for (int c = 0; c < 3; ++c) view->windowLightColors[size_t(tile) * 36 + size_t(slot) * 3 + size_t(c)] = uint8_t(20 * slot);
    for (size_t at = 0; at + 24 <= view->windowLightDirections.size(); at += 24) {
      const float half[6] = {0, 0, 0.5f, 0, 0, 0.5f};
      std::memcpy(&view->windowLightDirections[at], half, sizeof half);
    }
  }
  // The window alpha of level vertex (x, y).
  int Alpha(int x, int y) const {
    return view->windowVertexAlpha[size_t(x - view->windowX0) + size_t(y - view->windowY0) * size_t(view->windowW + 1)];
  }
  // The grey of each vertex of the last batch, and its faces.
  void ReadMesh(int vertices, int faces, std::vector<int>& greys, std::vector<int>& alphas, std::vector<int>& indices) {
    RVM_MeshBase& mesh = *view->floorMesh;
    mesh.LockBuffers(0);
    for (int i = 0; i < vertices; ++i) {
      uint32_t colour;
      std::memcpy(&colour, mesh.Vertex(i) + 12, 4);
      greys.push_back(int(colour & 0xFF));
      alphas.push_back(int(colour >> 24));
    }
    for (int f = 0; f < faces * 3; ++f) indices.push_back(mesh.Face(0)[f]);
    mesh.UnlockBuffers();
  }
};

TEST_F(FloorTileGeometryTest, SplitCornersAndCentresTakeTheirOwnColourSlots) {
  Draw();
  ASSERT_EQ(view->floorDrawList.size(), 1u);
  ASSERT_TRUE(view->floorOverlapList.empty());
  EXPECT_EQ(view->floorFaces, 4);
  std::vector<int> greys, alphas, indices;
  ReadMesh(9, 4, greys, alphas, indices);
  // Corner 0 twice (slots 0 and 1), corners 1 to 3 (slots 2, 4, 6), four centres (8 to 11),
  // each halved by the intensity in 16.16 fixed point.
  EXPECT_EQ(greys, (std::vector<int>{0, 10, 20, 40, 60, 80, 90, 100, 110}));
  // Each corner copy serves the triangle of its slot: the copy after corner 0 the first
  // triangle, the one before it the last.
  EXPECT_EQ(indices, (std::vector<int>{1, 2, 5, 2, 3, 6, 3, 4, 7, 4, 0, 8}));
  for (int alpha : alphas) EXPECT_GT(alpha, 0);
}

// After the bumped technique's program is built, the leak checker of the sanitizer build
// fails on the software OpenGL driver's thread-local storage when run under ctest ("Tracer
// caught signal 11"); the test runs in the plain build.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(FloorTileGeometryTest, ANormalMappedTextureTakesTheBumpedTechniqueAndTheLightDirection) {
  ASSERT_TRUE(view->normalMapping);
  VSD_FloorCfg& grass = view->floorCfg[1];
  grass.normalMap = "graphics/floor/water.png";
  view->floorTexData[size_t(grass.texDataIndex)].Load(*view);
  std::vector<uint32_t> got = Draw();
  EXPECT_EQ(floor.effect->GetTechnique(), 1);
  EXPECT_TRUE(floor.effect->GetRecord()->techniques[1].ownTexCoordSets);
  // The colours are the slots as they are; the light direction goes into set 1 and the
  // tile's frame into sets 2 to 4.
  std::vector<int> greys, alphas, indices;
  ReadMesh(9, 4, greys, alphas, indices);
  EXPECT_EQ(greys, (std::vector<int>{0, 20, 40, 80, 120, 160, 180, 200, 220}));
  RVM_MeshBase& mesh = *view->floorMesh;
  mesh.LockBuffers(0);
  float sets[12];
  std::memcpy(sets, mesh.Vertex(2) + 24, sizeof sets);
  mesh.UnlockBuffers();
  EXPECT_EQ(std::vector<float>(sets, sets + 3), (std::vector<float>{0, 0, 0.5f}));
  EXPECT_FLOAT_EQ(sets[5], 1.0f);  // the flat floor's normal
  // The bumped tile is drawn: some of the image is not the background.
  EXPECT_GT(std::count_if(got.begin(), got.end(), [](uint32_t p) { return p != 0xFF182430u; }), 100);
}
#endif

TEST_F(FloorTileGeometryTest, OverlapsFadeFromTheBorderPlacesTheyCover) {
  // The tile to the right takes the path, which overlaps the grass tile from the right:
  // places 2, 3 and 4 (corner 1, the right edge, corner 2). The path itself takes none.
  view->parcels[5].texture = 2;
  view->floorCfg[2].passiveOverlap = 0;
  view->GetFloorVertex(1, 1).wallDirections = 0;
  view->GetFloorVertex(1, 1).splitType = 0;
  Draw();
  ASSERT_EQ(view->floorOverlapList.size(), 1u);
  EXPECT_EQ(view->floorOverlapList[0].textureId, 2);
  EXPECT_EQ(view->floorOverlapList[0].mask, 28);
  std::vector<int> greys, alphas, indices;
  ReadMesh(9, 8, greys, alphas, indices);
  // Ring: corner 0, edge, corner 1, edge, corner 2, edge, corner 3, edge; then the centre.
  const int a1 = Alpha(2, 1), a2 = Alpha(2, 2);
  ASSERT_GT(a1, 0);
  EXPECT_EQ(alphas, (std::vector<int>{0, 0, a1 / 2, (a1 + a2) / 4, a2 / 2, 0, 0, 0, 0}));
  // Edge midpoints average their corners' slots; all halved by the intensity.
  EXPECT_EQ(greys, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 30, 80}));
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 8, 1, 2, 8, 2, 3, 8, 3, 4, 8, 4, 5, 8, 5, 6, 8, 6, 7, 8, 7, 0, 8}));
}

TEST_F(FloorRenderTest, TheLightTextureTakesTheLightMapWindowAroundThePosition) {
  view->SetTileSize(100, 100);
  view->lightTextureFormat = D3DFMT_A8R8G8B8;
  RVM_Texture lightMap;
  gfx->CreateTexture(&lightMap, 64, 32, 4, D3DFMT_A8R8G8B8, 1);
  lightMap.ColorFill(0xFF405060u);
  view->lightMapSurface = &lightMap;
  // Tile (2, 3): the 335-texel window is clipped at the top-left by 165 and 164 and at the
  // map's far sides; the texture is cleared before the copy.
  view->UpdateLightTexture(210.0f, 340.0f);
  EXPECT_EQ(std::vector<int>(view->lightTextureWindow, view->lightTextureWindow + 4), (std::vector<int>{0, 0, 165, 164}));
  EXPECT_NEAR(view->lightTextureCentreOffset[0], 0.1f, 1e-5f);
  EXPECT_NEAR(view->lightTextureCentreOffset[1], 0.4f, 1e-5f);
  RVM_Texture& texture = *view->lightTexture;
  int x0, y0, x1, y1;
  texture.GetSourceRect(x0, y0, x1, y1);
  EXPECT_EQ(x1 - x0, 64);
  EXPECT_EQ(y1 - y0, 32);
  texture.LockRect(nullptr, 0);
  EXPECT_EQ(texture.GetPixel(10, 10), 0xFF405060u);
  EXPECT_EQ(texture.GetPixel(100, 10), 0u);
  texture.UnlockRect();
  // Entirely outside the light map: nothing is copied.
  texture.ColorFill(0xFF000000u);
  view->UpdateLightTexture(-50000.0f, 340.0f);
  texture.LockRect(nullptr, 0);
  EXPECT_EQ(texture.GetPixel(10, 10), 0xFF000000u);
  texture.UnlockRect();
  view->RecreateFloorGraphics();
  EXPECT_EQ(texture.GetCurrentStage(), 0);
  view->lightMapSurface = nullptr;
}

TEST_F(FloorRenderTest, TheMiniMapHasATexelPerTile) {
  Load("levels\\village\\village.vsd", {0.35f, 0.35f, 0.4f});
  view->parcels[0].texture = 0;
  view->parcels[1].texture = -1;
  view->SaveMiniMap("minimap.bmp");
  std::string bytes = ReadWholeFile("minimap.bmp");
  platform::d3dx::DecodedImage image;
  ASSERT_TRUE(SUCCEEDED(platform::d3dx::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, image)));
  ASSERT_EQ(image.info.Width, 24u);
  ASSERT_EQ(image.info.Height, 16u);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = image.levels[0].data() + (size_t(y) * 24 + size_t(x)) * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  // The BMP file keeps the colours only: the black floor and no floor (transparent) are
  // both black there.
  EXPECT_EQ(pixel(0, 0) & 0xFFFFFFu, 0u);
  EXPECT_EQ(pixel(1, 0) & 0xFFFFFFu, 0u);
  // Grass elsewhere: its sub-tile colour.
  EXPECT_EQ(pixel(5, 14) & 0xFFFFFFu, view->GetFloorCfg(1).subTileColors[0] & 0xFFFFFFu);
  EXPECT_NE(pixel(5, 14) & 0xFFFFFFu, 0u);
}

TEST_F(FloorRenderTest, TheMapAndFogImagesReachTheirDeviceTextures) {
  Load("levels\\village\\village.vsd", {0.35f, 0.35f, 0.4f});
  RVM_Texture* map = view->GetMapTexture();
  RVM_Texture* fog = view->GetFogTexture();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(fog, nullptr);
  EXPECT_EQ(view->fogOfWarSurface, fog);  // the light texture's fog image copies it
  ASSERT_EQ(map->GetWidth(), 24);
  ASSERT_EQ(map->GetHeight(), 16);
  // The texel of tile (x, y), read as A8R8G8B8 through the texture's own conversion.
  auto texel = [](RVM_Texture& texture, int x, int y) {
    D3DLOCKED_RECT locked{};
    texture.LockRect(locked, 0);
    const uint32_t value = texture.GetPixel(x, y);
    texture.UnlockRect();
    return value;
  };
  // Nothing explored yet: both clear.
  EXPECT_EQ(texel(*map, 5, 14), 0u);
  EXPECT_EQ(texel(*fog, 5, 14) >> 24, 0u);
  // A tile drawn onto the map shows on both once they are asked for again.
  view->DrawMapTile(5, 14);
  EXPECT_EQ(texel(*view->GetMapTexture(), 5, 14), view->GetMapColor(5, 14));
  EXPECT_EQ(texel(*view->GetFogTexture(), 5, 14) >> 24, 255u);
  EXPECT_EQ(texel(*fog, 6, 14) >> 24, 0u);
  // Uncovered everywhere, covered again in a corner.
  view->UncoverMap();
  const int corner[4] = {0, 0, 2, 2};
  view->CoverMap(corner);
  view->UploadMapImages();
  EXPECT_EQ(texel(*fog, 1, 1) >> 24, 0u);
  EXPECT_EQ(texel(*fog, 3, 3) >> 24, 255u);
  EXPECT_EQ(texel(*map, 1, 1), 0u);
  EXPECT_EQ(texel(*map, 3, 3), view->GetMapPixel(3, 3));
}

}  // namespace
