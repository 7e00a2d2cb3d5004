// Lighting of the level view: the spot cone, one light at a point with fall-off and hard and
// soft shadows, all lights at a point, the light grids and the light map of a small floor,
// the composed window light at chosen points, and the device lights of an element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "../WorldFixture.h"
#include "tools/levelgen/LevelWriter.h"
#include "engine/scene/RVM_Target3dObject.h"
#include "game/data/EngineSettings.h"
#include "world/objects/LightIlluminationListData.h"
#include "world/view/VSD_LightSource.h"

namespace {

constexpr float kPi = 3.14159265f;

// A floor of 32 x 32 tiles of 64 units, flat at height 0, with a 16 x 16 view window at the
// origin; every element cell active.
// Makes the light source one at (x, y) reaching maxDist whose shadows are cast (light flag 1).
void PlaceShadowCastingLight(VSD_LightSource& source, float x, float y, float maxDist) {
  source.lightFlags = 1;
  source.maxDist = maxDist;
  source.x = x;
  source.y = y;
}

class LightingTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    world.W = world.H = 32;
    world.SetTileSize(64, 64);
    const size_t vertices = size_t(33) * 33;
    world.vertexHeights.assign(vertices, 0.0f);
    world.tileCenterHeights.assign(vertices, 0.0f);
    world.floorVertices.assign(vertices, VSD_FloorVertex{});
    for (VSD_FloorVertex& v : world.floorVertices) v.subSampleCount = 1, v.subSamples[0] = 16;
    world.activeX1 = world.activeY1 = 0;
    world.activeX2 = world.activeY2 = 31;
    world.fogOfWar = 0;
    world.SetGameSettings(&settings, nullptr);
    world.windowW = world.windowH = 16;
    world.SetupViewWindow();
    std::fill(world.windowClasses.begin(), world.windowClasses.end(), uint8_t(0));
    world.windowX0 = world.windowY0 = 0;
    world.viewCentre = {512.0f, 512.0f};
  }
  int AddLight(float x, float y, uint8_t red = 255, uint8_t green = 255, uint8_t blue = 255) {
    VSD_LightSource source;
    source.red = red;
    source.green = green;
    source.blue = blue;
    source.x = x;
    source.y = y;
    return world.AddLight(source);
  }
  int AddLight(VSD_LightSource& source) { return world.AddLight(source); }
  VSD_LightIntern& Light(int id) { return *world.GetLight(id); }
  float At(float x, float y, int id, Vec3* direction = nullptr, bool shadowOnly = false) {
    Vec3 d;
    const float v = world.LightAt(x, y, id, shadowOnly, d);
    if (direction) *direction = d;
    return v;
  }
  EngineSettings settings;
};

TEST(SpotFactorTest, ConeBandAndDegenerateCones) {
  const Vec2 light{0.0f, 0.0f}, facing{2.0f, 0.0f};
  struct Case {
    float span, fallOff;
    Vec2 point;
    float expected;
  };
  // span 45 degrees, fall-off 10 degrees, spot size 50: r = 50 / sin(55 deg) = 61.04, apex
  // 61.04 behind the light, E = 35.01, H = 50 - tan(10 deg) * 35.01 = 43.83.
  const Case cases[] = {
      {6.2831855f, 0.1745f, {-100.0f, 3.0f}, 1.0f},  // all around
      {kPi, 0.0f, {-10.0f, 0.0f}, 1.0f},
      {0.7854f, 0.1745f, {100.0f, 0.0f}, 1.0f},      // on the axis
      {0.7854f, 0.1745f, {0.0f, 100.0f}, 0.0f},      // beside the light, outside the cone
      {0.7854f, 0.1745f, {100.0f, 250.0f}, 0.0f},    // 57.2 deg from the apex: outside the cone
      // delta from the apex = atan2(110, 161.04) = 34.34 deg < 45: inside.
      {0.7854f, 0.1745f, {100.0f, 110.0f}, 1.0f},
      // delta = atan2(140, 161.04) = 41.0 deg < 45: still inside.
      {0.7854f, 0.1745f, {100.0f, 140.0f}, 1.0f},
      // delta = atan2(200, 161.04) = 51.16 deg: band; 1 - (50 - tan(3.84 deg) * 35.01 - 43.83) / 6.17.
      {0.7854f, 0.1745f, {100.0f, 200.0f}, 1.0f - (50.0f - std::tan(0.9599f - std::atan2(200.0f, 161.04f)) * 35.01f - 43.83f) / 6.17f},
      // A cone of no width lights nothing; one past a half turn lights all around.
      {0.0f, 0.0f, {100.0f, 0.0f}, 0.0f},
      {3.0f, 0.5f, {-100.0f, 0.0f}, 1.0f},
  };
  for (const Case& c : cases) {
    const float f = VSD_Viewer::SpotFactor(c.span, c.fallOff, 50.0f, light, facing, c.point);
    EXPECT_NEAR(f, c.expected, 0.01f) << c.span << " at " << c.point.x << "," << c.point.y;
    EXPECT_TRUE(std::isfinite(f));
  }
}

TEST_F(LightingTest, RangedAndNonRangedFallOff) {
  const int ranged = AddLight(320.0f, 320.0f);
  VSD_LightIntern& r = Light(ranged);
  ASSERT_GT(r.maxDist, 30.0f);
  Vec3 d;
  // (5000 / (130^2 + 30^2 + 300) - 0.25) * 1.5
  const float expected = (5000.0f / (16900.0f + 900.0f + 300.0f) - 0.25f) * 1.5f;
  EXPECT_NEAR(At(350.0f, 320.0f, ranged, &d), expected, 1e-4f);
  const float n = std::sqrt(900.0f + 16900.0f);
  EXPECT_NEAR(d.x, 30.0f / n, 1e-4f);
  EXPECT_NEAR(d.y, 0.0f, 1e-6f);
  EXPECT_NEAR(d.z, 130.0f / n, 1e-4f);
  // Beyond maxDist nothing, in shadow-only mode the cone and shadow factor alone.
  EXPECT_EQ(At(320.0f + r.maxDist + 1.0f, 320.0f, ranged), 0.0f);
  EXPECT_FLOAT_EQ(At(320.0f + r.maxDist + 1.0f, 320.0f, ranged, nullptr, true), 1.0f);

  VSD_LightSource source;

  PlaceShadowCastingLight(source, 1000.0f, 1000.0f, 500.0f);
  source.noneRangedFallOff = 64.0f;
  const int flat = AddLight(source);
  struct Case {
    float distance, value;
  };
  const Case cases[] = {{0.0f, 1.0f}, {300.0f, 1.0f}, {436.0f, 1.0f}, {468.0f, 0.75f}, {490.0f, 10.0f / 64.0f * 1.5f},
                        {500.0f, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(At(1000.0f + c.distance, 1000.0f, flat), c.value, 1e-4f) << c.distance;
}

TEST_F(LightingTest, HardAndSoftShadowsOfWallsAndElements) {
  VSD_LightSource source;
  source.lightFlags = 1;  // not ranged: the value is the shadow factor times 1.5, capped
  source.maxDist = 400.0f;
  source.x = 500.0f;
  source.y = 500.0f;
  source.softShadows = 0;
  const int hard = AddLight(source);
  source.softShadows = 1;
  source.sourceSize = 20.0f;
  source.x = 1500.0f;
  const int soft = AddLight(source);
  // A wall across the ray to the east of each light, one half covering wall.
  AddWall({600.0f, 400.0f}, {600.0f, 600.0f});
  AddWall({1600.0f, 400.0f}, {1600.0f, 600.0f});
  world.BuildCasterLists(hard);
  world.BuildCasterLists(soft);
  EXPECT_EQ(Light(hard).wallCasterCount, 1);
  EXPECT_EQ(Light(soft).wallCasterCount, 1);

  EXPECT_EQ(At(700.0f, 500.0f, hard), 0.0f);
  EXPECT_NEAR(At(550.0f, 500.0f, hard), 1.0f, 1e-5f);
  EXPECT_NEAR(At(500.0f, 500.0f, hard), 1.0f, 1e-5f);  // under the light: never shadowed
  // An opaque wall covering the whole light body: 0 with soft shadows too.
  EXPECT_EQ(At(1700.0f, 500.0f, soft), 0.0f);
  EXPECT_NEAR(At(1400.0f, 500.0f, soft), 1.0f, 1e-5f);

  // A wall that covers the lower half of the light body from p = (1700, 540): its end (1600,
  // 500) projects to across (500 - 540) / 20 / 1 ... seen from p, the wall [400, 500] blocks
  // the body's part below the ray's line.
  world.GetWallChecked(1)->SetSegment({1600.0f, 400.0f}, {1600.0f, 500.0f});
  // From (1700, 500) the ray runs along y = 500 and the wall's end lies on it: half covered,
  // blocked part = (1 * 1) / 2 and the sample adds 0.5; times 1.5.
  EXPECT_NEAR(At(1700.0f, 500.0f, soft), 0.75f, 1e-4f);

  // An element of half opacity in the middle of the soft light's ray.
  world.GetWallChecked(1)->opacity = 0.0f;
  world.GetWallChecked(1)->SetSegment({1600.0f, 900.0f}, {1600.0f, 901.0f});
  WorldElem* box = AddElement(1600.0f, 500.0f, 30.0f);
  box->opacity = 0.5f;
  Light(soft).dirty = 1;
  world.BuildCasterLists(soft);
  EXPECT_EQ(Light(soft).objCasterCount, 1);
  // Seen from (1700, 500) the element spans +-29.9 across at half the ray's length: it covers
  // the whole body with opacity 0.5: both sides become (1 - 0.5) * 0 + 0.5, blocked 0.5.
  EXPECT_NEAR(At(1700.0f, 500.0f, soft), 0.75f, 1e-4f);
  // Hard shadows ignore elements.
  box->SetPos(600.0f, 500.0f);
  world.GetWallChecked(0)->opacity = 0.0f;
  Light(hard).dirty = 1;
  world.BuildCasterLists(hard);
  EXPECT_EQ(Light(hard).wallCasterCount, 0);
  EXPECT_NEAR(At(700.0f, 500.0f, hard), 1.0f, 1e-5f);
}

TEST_F(LightingTest, LightsAtAPointTakeOnlyTheStrongestNonRangedLight) {
  VSD_LightSource source;
  PlaceShadowCastingLight(source, 400.0f, 400.0f, 300.0f);
  source.red = 100, source.green = 0, source.blue = 0;
  AddLight(source);
  source.x = 420.0f;
  source.red = 0, source.green = 80, source.blue = 0;
  AddLight(source);
  Vec3 d;
  // Both give the value 1 at (430, 400); the first found (the red one) is the strongest.
  const uint32_t colour = world.GetLightAt(430.0f, 400.0f, d);
  EXPECT_EQ(colour, 0xFF640000u);
  EXPECT_NEAR(Length(d), 1.0f, 1e-5f);
  // Nothing in reach: opaque black, straight up.
  EXPECT_EQ(world.GetLightAt(1900.0f, 1900.0f, d), 0xFF000000u);
  EXPECT_FLOAT_EQ(d.z, 1.0f);
}

TEST_F(LightingTest, StaticBakeFillsTheLightMapAndDropsBakeOnlyLights) {
  world.levelLightColors.assign(size_t(32) * 32 * VSD_Viewer::kTileColorBytes, 0);
  world.levelLightDirections.assign(size_t(33) * 33 * 24, 0);
  VSD_LightSource source;
  PlaceShadowCastingLight(source, 640.0f, 640.0f, 200.0f);
  source.lightUpdate = -1;
  source.red = 200, source.green = 100, source.blue = 50;
  const int baked = AddLight(source);
  source.lightUpdate = -2;
  source.x = 1280.0f;
  AddLight(source);
  ASSERT_EQ(world.GetLightCount(), 2);
  world.BakeStaticLights();
  EXPECT_EQ(world.GetLightCount(), 1);
  ASSERT_NE(world.GetLight(baked), nullptr);
  // Vertex (10, 10) lies under the light (value 1): slot 0 of tile (10, 10) takes its colour.
  const uint8_t* tile = world.GetLevelTileLight(10, 10);
  EXPECT_EQ(tile[0], 200);
  EXPECT_EQ(tile[1], 100);
  EXPECT_EQ(tile[2], 50);
  // Vertex (12, 10), 128 units away: still full value.
  EXPECT_EQ(world.GetLevelTileLight(12, 10)[0], 200);
  // Vertex (13, 10), 192 units away: (200 - 192) / 64 * 1.5 = 0.1875 of the colour.
  EXPECT_EQ(world.GetLevelTileLight(13, 10)[0], int(int64_t(0.1875f * 65536.0f) * 200 / 65536));
  // Far away, and where the dropped light stood: dark.
  EXPECT_EQ(world.GetLevelTileLight(20, 10)[0], 0);
  EXPECT_EQ(world.GetLevelTileLight(20, 20)[0], 0);
  // Directions are unit vectors; the vertex east of the light points east and up.
  const float* dir = world.GetLevelVertexLightDirs(11, 10);
  EXPECT_NEAR(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2], 1.0f, 1e-4f);
  EXPECT_GT(dir[0], 0.0f);

  // With NoLightMap and no diffuse level colour the floor is a flat dark grey.
  settings.noLightMap = true;
  world.BakeStaticLights();
  EXPECT_EQ(world.GetLevelTileLight(10, 10)[0], 50);
  EXPECT_EQ(world.GetLevelTileLight(3, 3)[35], 50);
}

TEST_F(LightingTest, LightAreaUpdateRefusesRectanglesOutsideTheGrid) {
  const int id = AddLight(320.0f, 320.0f);
  VSD_LightIntern& light = Light(id);
  const int gx = 5 - light.gridHalfW, gy = 5 - light.gridHalfH;
  EXPECT_EQ(world.UpdateLightArea(id, gx, gy, gx + light.gridW - 1, gy + light.gridH - 1), 1);
  EXPECT_EQ(world.UpdateLightArea(id, gx - 1, gy, gx, gy), 0);
  EXPECT_EQ(world.UpdateLightArea(id, gx, gy, gx + light.gridW, gy), 0);
  EXPECT_TRUE(LogHas("Invalid light update area"));
  EXPECT_EQ(world.UpdateLight(999), 0);
  EXPECT_TRUE(LogHas("Invalid light id: 999"));
}

TEST_F(LightingTest, ComposedWindowLightAtChosenPoints) {
  VSD_LightSource source;
  PlaceShadowCastingLight(source, 512.0f, 512.0f, 300.0f);
  source.lightUpdate = 0;
  source.red = 0, source.green = 0, source.blue = 240;
  const int id = AddLight(source);
  world.terrainCenterVertex = true;
  world.UpdateFloorLighting();
  // The light sampled its grid once, inside the window only.
  const int updates = world.lightAreaUpdates;
  EXPECT_GE(updates, 1);
  VSD_LightIntern& light = Light(id);
  EXPECT_EQ(light.tileRect[0], 8 - light.gridHalfW);
  EXPECT_EQ(light.dirty, 0);

  // At the light's vertex and the centre of its tile the full colour.
  uint32_t colour;
  Vec3 d;
  ASSERT_EQ(world.GetFloorLightColor(513.0f, 513.0f, colour, &d), 1);
  EXPECT_EQ(colour & 0xFF, 240u);
  EXPECT_EQ(colour >> 24, 255u);
  // A tile centre 288 units away: (300 - 288) / 64 * 1.5 = 0.28125 of 240 = 67.
  ASSERT_EQ(world.GetFloorLightColor(512.0f + 256.0f + 32.0f, 512.0f + 32.0f, colour), 1);
  EXPECT_NEAR(double(colour & 0xFF), 240.0 * 1.5 * (300.0 - std::sqrt(288.0 * 288.0 + 32.0 * 32.0)) / 64.0, 1.5);
  // Between a lit centre and unlit corners the colour is interpolated.
  ASSERT_EQ(world.GetFloorLightColor(1024.0f - 1.0f, 512.0f + 32.0f, colour), 1);
  EXPECT_EQ(colour & 0xFF, 0u);
  // Outside the window: nothing.
  EXPECT_EQ(world.GetFloorLightColor(1500.0f, 100.0f, colour, &d), 0);
  EXPECT_EQ(colour, 0u);
  EXPECT_FLOAT_EQ(d.z, 1.0f);
  const Vec3 dir = world.GetFloorLightDir(600.0f, 512.0f);
  EXPECT_NEAR(Length(dir), 1.0f, 1e-4f);

  // A light that neither moves nor turns is not sampled again.
  world.UpdateFloorLighting();
  EXPECT_EQ(world.lightAreaUpdates, updates);
  // Moving it resamples.
  light.SetPos(576.0f, 512.0f);
  world.UpdateFloorLighting();
  EXPECT_GT(world.lightAreaUpdates, updates);
}

TEST_F(LightingTest, ThirtyFirstLightOfATileIsLeftOutWithOneWarning) {
  VSD_LightSource source;
  PlaceShadowCastingLight(source, 512.0f, 512.0f, 100.0f);
  source.lightUpdate = 0;
  for (int n = 0; n < 32; ++n) AddLight(source);
  world.UpdateFloorLighting();
  const size_t k = size_t(8) + size_t(8) * 16;
  const auto* list = reinterpret_cast<const int16_t*>(world.tileLightLists.data() + k * 64);
  EXPECT_EQ(list[0], 30);
  const std::string log = Log();
  const auto first = log.find("Maximum number of light sources reached!");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("Maximum number of light sources reached!", first + 1), std::string::npos);
}

class ElementLightingTest : public LightingTest {
 protected:
  CreatureObj* LitCreature(float x, float y) {
    return AddCreature(x, y, 1);
  }
};

TEST_F(ElementLightingTest, StrongestLightsBecomeDeviceLightsAndTheRestAmbient) {
  world.wallOmniLightIntFactorCount = 6;
  world.wallDirectionLightIntFactorCount = 2;
  settings.maxCreatureLights = 4;
  CreatureObj* hero = LitCreature(512.0f, 512.0f);
  for (int n = 0; n < 6; ++n) {
    VSD_LightSource source;
    source.intensity = 20000.0f - float(n) * 1000.0f;
    source.x = 512.0f + 40.0f * float(n + 1);
    source.y = 512.0f;
    AddLight(source);
  }
  const int count = world.UpdateLights(*hero);
  // Three point lights, the fourth device light carries the ambient.
  ASSERT_EQ(count, 4);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(world.deviceLights[size_t(k)]->light.Type, D3DLIGHT_POINT) << k;
  EXPECT_EQ(world.deviceLights[3]->light.Type, D3DLIGHT_DIRECTIONAL);
  // The strongest (nearest, most intense) first.
  EXPECT_NEAR(world.deviceLights[0]->light.Position.x, 552.0f, 1e-3f);
  EXPECT_FLOAT_EQ(world.deviceLights[0]->light.Attenuation0, 300.0f);
  EXPECT_FLOAT_EQ(world.deviceLights[0]->light.Attenuation2, 1.0f);
  // Each leftover adds at most 0.3 of its colour to the ambient.
  EXPECT_GT(world.deviceLights[3]->light.Ambient.r, 0.0f);
  EXPECT_LE(world.deviceLights[3]->light.Ambient.r, 3 * 0.3f * 128.0f / 255.0f + 1e-4f);

  // An element without a scene takes no light.
  WorldElem* box = AddElement(300.0f, 300.0f);
  EXPECT_EQ(world.UpdateLights(*box), 0);
}

TEST_F(ElementLightingTest, OwnLightOnlyAndWithoutShaderSlots) {
  CreatureObj* ghost = LitCreature(512.0f, 512.0f);
  IlluminationData& part = ghost->illumination;
  part.ownLightOnly = 1;
  part.ownColor[0] = 10, part.ownColor[1] = 20, part.ownColor[2] = 30;
  part.ownDirection[2] = 1.0f;
  AddLight(540.0f, 512.0f);
  ASSERT_EQ(world.UpdateLights(*ghost), 1);
  const D3DLIGHT9& l = world.deviceLights[0]->light;
  EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(l.Diffuse.g, 20.0f);
  EXPECT_FLOAT_EQ(l.Specular.b, 21.0f);
  EXPECT_FLOAT_EQ(l.Direction.z, -1.0f);

  // Without the shader's light slots every light goes into the ambient light.
  CreatureObj* other = LitCreature(520.0f, 520.0f);
  EXPECT_EQ(world.UpdateLights(*other), 1);
  EXPECT_EQ(world.deviceLights[0]->light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_GT(world.deviceLights[0]->light.Ambient.r, 0.0f);
}

TEST_F(ElementLightingTest, AReceiverOfAnyScaleLooksOnlyAtTheCellsOfTheGrid) {
  // A model's scale from 3dobjs.cfg of -2147483649 makes its radius reach millions of grid
  // cells beyond the level (or beyond the numbers of an int): the lights are still those of
  // the grid, found in the grid's own cells.
  world.wallOmniLightIntFactorCount = 6;
  world.wallDirectionLightIntFactorCount = 2;
  AddLight(540.0f, 512.0f);
  for (const float scale : {1.0f, -2147483649.0f, 1e6f, 1e7f, 1e30f, 3e38f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(scale);
    CreatureObj* giant = LitCreature(512.0f, 512.0f);
    giant->scale = {scale, scale, scale};
    EXPECT_EQ(world.UpdateLights(*giant), 1);
  }
}

TEST_F(ElementLightingTest, LightModeOneKeepsTheFirstLights) {
  world.wallOmniLightIntFactorCount = 6;
  world.wallDirectionLightIntFactorCount = 2;
  CreatureObj* statue = LitCreature(512.0f, 512.0f);
  statue->illumination.lightMode = 1;
  AddLight(540.0f, 512.0f);
  EXPECT_EQ(world.UpdateLights(*statue), 1);
  AddLight(500.0f, 512.0f);
  EXPECT_EQ(world.UpdateLights(*statue), 1);
  statue->illumination.lightMode = 0;
  EXPECT_EQ(world.UpdateLights(*statue), 2);
}

TEST_F(ElementLightingTest, WallsTakeDeviceLightsWithoutRangeWeight) {
  world.wallOmniLightIntFactorCount = 4;
  world.wallDirectionLightIntFactorCount = 2;
  const int id = AddWall({400.0f, 500.0f}, {600.0f, 500.0f});
  VSD_WallIntern& wall = *world.GetWallChecked(id);
  ASSERT_EQ(wall.GetType(), kElemWall);
  EXPECT_EQ(world.UpdateLights(wall), 0);  // no light near
  AddLight(500.0f, 470.0f);
  ASSERT_EQ(world.UpdateLights(wall), 1);
  const D3DLIGHT9& l = world.deviceLights[0]->light;
  EXPECT_EQ(l.Type, D3DLIGHT_POINT);
  // A ranged point light: colour times power, attenuation (size factor, 0, 1); with the fall-off
  // approximation J = 0.25, a wall's u is not weighted by its distance: C = 255 * 1.5 / 255 *
  // 5000, diffuse 0.95 of it.
  EXPECT_FLOAT_EQ(l.Attenuation0, 300.0f);
  EXPECT_NEAR(l.Diffuse.r, 0.95f * 1.5f * 5000.0f, 0.5f);
  EXPECT_NEAR(l.Position.y, 470.0f, 1e-3f);
  // Behind a second, opaque wall the light is gone: both ends in shadow.
  AddWall({380.0f, 490.0f}, {620.0f, 490.0f});
  Light(0).dirty = 1;
  world.BuildCasterLists(0);
  EXPECT_EQ(world.UpdateLights(wall), 0);
}

TEST_F(ElementLightingTest, MovingElementsAndWallsMarkTheLightsThatReachThem) {
  const int nearId = AddLight(500.0f, 500.0f);
  const int farId = AddLight(2500.0f, 2500.0f);
  Light(nearId).dirty = Light(farId).dirty = 0;
  WorldElem* box = AddElement(520.0f, 500.0f);
  world.UpdateObjLight(*box);
  EXPECT_EQ(Light(nearId).dirty, 1);
  EXPECT_EQ(Light(farId).dirty, 0);
  Light(nearId).dirty = 0;
  const int wall = AddWall({2400.0f, 2510.0f}, {2600.0f, 2510.0f});
  world.UpdateWallLight(wall);
  EXPECT_EQ(Light(farId).dirty, 1);
  EXPECT_EQ(Light(nearId).dirty, 0);
}

// The shadow value of each light a receiver is lit by is remembered in the receiver's own lists
// (a scene object's illuminatingLights, a wall's endLights, one per end). A light at (300, 500)
// facing east, a wall at x = 250 behind it, and two receivers east of it: a creature at
// (400, 500) and a short wall across the light's axis at x = 400.
class RememberedShadowTest : public ElementLightingTest {
 public:
  void SetUpScene(int16_t lightUpdate) {
    world.wallOmniLightIntFactorCount = 4;
    world.wallDirectionLightIntFactorCount = 2;
    VSD_LightSource source;
    PlaceShadowCastingLight(source, 300.0f, 500.0f, 400.0f);
    source.lightUpdate = lightUpdate;
    source.intensity = 40000.0f;
    source.softShadows = 0;
    source.span = 1.0f;
    lightId = AddLight(source);
    AddWall({250.0f, 300.0f}, {250.0f, 700.0f});
    creature = LitCreature(400.0f, 500.0f);
    wall = world.GetWallChecked(AddWall({400.0f, 480.0f}, {400.0f, 520.0f}));
    world.BuildCasterLists(lightId);
    // As after the floor light update: the light's casters are gathered and it is clean.
    Light(lightId).dirty = 0;
  }
  VSD_LightIntern& TheLight() { return Light(lightId); }
  std::vector<LightIlluminationListData::List*> Lists() {
    return {&creature->illuminatingLights, &wall->endLights[0], &wall->endLights[1]};
  }
  // A wall between the light and the receivers, its casters gathered again.
  void AddCasterBetween(bool markLight) {
    AddWall({350.0f, 300.0f}, {350.0f, 700.0f});
    Light(lightId).dirty = markLight ? 1 : 0;
    world.BuildCasterLists(lightId);
  }
  void MoveReceivers(float x) {
    creature->SetPos(x, 500.0f);
    wall->SetSegment({x, 480.0f}, {x, 520.0f});
  }
  int lightId = -1;
  CreatureObj* creature = nullptr;
  VSD_WallIntern* wall = nullptr;
};

TEST_F(RememberedShadowTest, EachReceiverKeepsOneValuePerLightUntilTheLightIsGone) {
  SetUpScene(0);
  ASSERT_EQ(world.UpdateLights(*creature), 1);
  ASSERT_EQ(world.UpdateLights(*wall), 1);
  for (LightIlluminationListData::List* list : Lists()) {
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_NEAR(LightIlluminationListData::Lookup(*list, Light(lightId)), 1.0f, 1e-5f);
  }
  // Lighting again neither adds entries nor changes them.
  ASSERT_EQ(world.UpdateLights(*creature), 1);
  ASSERT_EQ(world.UpdateLights(*wall), 1);
  for (LightIlluminationListData::List* list : Lists()) EXPECT_EQ(list->GetCount(), 1);

  world.DelLight(lightId);
  EXPECT_EQ(world.UpdateLights(*creature), 0);
  EXPECT_EQ(world.UpdateLights(*wall), 0);
  for (LightIlluminationListData::List* list : Lists()) EXPECT_EQ(list->GetCount(), 0);
}

// A scene object that moves drops the lights found for it and their values (its lighting is
// gathered anew), and is lit as before at its next lighting.
TEST_F(RememberedShadowTest, AMovedSceneObjectGathersItsLightsAnew) {
  SetUpScene(0);
  ASSERT_EQ(world.UpdateLights(*creature), 1);
  ASSERT_EQ(creature->illuminatingLights.GetCount(), 1);
  ASSERT_NE(creature->illumination.lightCache.cache, nullptr);
  creature->SetPos(380.0f, 500.0f);
  EXPECT_EQ(creature->illuminatingLights.GetCount(), 0);
  EXPECT_EQ(creature->illumination.lightCache.cache, nullptr);
  EXPECT_EQ(world.UpdateLights(*creature), 1);
  EXPECT_EQ(creature->illuminatingLights.GetCount(), 1);
}

// Every change that puts both receivers into shadow must reach them at their next lighting.
struct ShadowChange {
  const char* name;
  int16_t lightUpdate;
  void (*apply)(RememberedShadowTest& t);
};

void PrintTo(const ShadowChange& change, std::ostream* os) { *os << change.name; }

class RememberedShadowChangeTest : public RememberedShadowTest, public ::testing::WithParamInterface<ShadowChange> {};

TEST_P(RememberedShadowChangeTest, TheReceiversSeeTheNewShadow) {
  const ShadowChange& change = GetParam();
  SetUpScene(change.lightUpdate);
  ASSERT_EQ(world.UpdateLights(*creature), 1);
  ASSERT_EQ(world.UpdateLights(*wall), 1);
  const int kept = change.lightUpdate == LightIlluminationListData::kUncachedLightUpdate ? 0 : 1;
  for (LightIlluminationListData::List* list : Lists()) ASSERT_EQ(list->GetCount(), kept);

  change.apply(*this);
  EXPECT_EQ(world.UpdateLights(*creature), 0);
  EXPECT_EQ(world.UpdateLights(*wall), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RememberedShadowChangeTest,
    ::testing::Values(
        // A caster that moved in marks the light dirty (the lights around a moving element or
        // wall are marked).
        ShadowChange{"ACasterCameBetweenAndMarkedTheLight", 0,
                     [](RememberedShadowTest& t) { t.AddCasterBetween(true); }},
        ShadowChange{"TheLightMovedBehindTheWall", 0,
                     [](RememberedShadowTest& t) { t.TheLight().SetPos(200.0f, 500.0f); }},
        ShadowChange{"TheLightTurnedAway", 0,
                     [](RememberedShadowTest& t) { t.TheLight().SetAngle(kPi); }},
        ShadowChange{"TheReceiversMovedBehindTheWall", 0,
                     [](RememberedShadowTest& t) { t.MoveReceivers(200.0f); }},
        // A light whose casters are gathered at every update is sampled every time: a caster
        // shows at once, without the light being marked.
        ShadowChange{"ACasterCameBetweenALightThatIsNeverRemembered", 3,
                     [](RememberedShadowTest& t) { t.AddCasterBetween(false); }}),
    [](const ::testing::TestParamInfo<ShadowChange>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A level of 8 x 6 tiles of 64 units made by the level writer, with one wall running north
// along x = 256 from y = 64 to y = 320, loaded into a world.
class LightMapLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    ResetErrorState();
    std::filesystem::create_directories("lm");
    WriteWholeFile("lm/floor.cfg", "#grass\ndesc=\"grass\"\nfile=\"g.png\"\n");
    WriteWholeFile("lm/walls.cfg", "#a\ndesc=\"Wall A\"\ntype=\"nomesh\"\n");
    WriteWholeFile("lm/objects.cfg", "#t\ndesc=\"Torch\"\ntype=\"light\"\n");
    objectCfg.SetIndexKey("desc");
    ASSERT_EQ(objectCfg.Open("lm/objects.cfg"), 0);
    levelgen::LevelDescription level;
    level.W = 8;
    level.H = 6;
    level.tileX = level.tileY = 64;
    level.floorFiles = {"lm\\floor.cfg"};
    level.objectFiles = {"lm\\objects.cfg"};
    level.wallFiles = {"lm\\walls.cfg"};
    level.textures = {"", "grass"};
    level.parcels.assign(size_t(level.W) * size_t(level.H), levelgen::ParcelSpec{1, 0, 0, 0});
    level.heights.assign(size_t(level.W + 1) * size_t(level.H + 1), 0.0f);
    level.wallNames = {"Wall A"};
    level.walls = {{0, 256, 64, 256, 320, 0.0f, 1.0f, ""}};
    const std::vector<uint8_t> bytes = levelgen::WriteLevelFile(level);
    WriteWholeFile("lm/level.vsd", std::string(bytes.begin(), bytes.end()));
    world.objectCfgReader = &objectCfg;
    world.SetGameSettings(&settings, nullptr);
    ASSERT_EQ(world.LoadLevel("lm\\level.vsd", 1, 0), 0);
    world.ActivateAllCells();
  }
  int AddStaticLight(float x, float y) {
    VSD_LightSource source;
    PlaceShadowCastingLight(source, x, y, 300.0f);
    source.lightUpdate = -1;
    source.noneRangedFallOff = 64.0f;
    source.softShadows = 0;
    source.red = 180, source.green = 120, source.blue = 60;
    return world.AddLight(source);
  }
  const uint8_t* Slot(int x, int y, int slot) { return world.GetLevelTileLight(x, y) + slot * 3; }

  EngineSettings settings;
  ConfigFileReader objectCfg;
  WorldCtrl world;
};

TEST_F(LightMapLevelTest, WallVerticesTakeTheLightOfEachSide) {
  ASSERT_EQ(world.levelLightColors.size(), size_t(8 * 6 * 36));
  ASSERT_EQ(world.GetWallCount(), 1);
  const VSD_FloorVertex& onWall = world.GetFloorVertex(4, 3);
  ASSERT_NE(onWall.wallDirections, 0);
  AddStaticLight(160.0f, 192.0f);
  world.BakeStaticLights();

  // West of the wall the light reaches the floor, east of it the wall's shadow.
  EXPECT_EQ(Slot(2, 2, 0)[0], 180);
  EXPECT_EQ(Slot(2, 2, 0)[1], 120);
  EXPECT_EQ(Slot(2, 2, 0)[2], 60);
  EXPECT_EQ(Slot(5, 2, 0)[0], 0);
  EXPECT_EQ(Slot(5, 3, 0)[0], 0);
  // At the wall's vertex (4, 3) the tiles west of it take the light there, those east of it
  // not: tile (3, 3) at its corner (x+1, y), tile (3, 2) at (x+1, y+1), tile (4, 3) at (x, y),
  // tile (4, 2) at (x, y+1).
  EXPECT_EQ(Slot(3, 3, 2)[0], 180);
  EXPECT_EQ(Slot(3, 3, 3)[0], 180);
  EXPECT_EQ(Slot(3, 2, 4)[0], 180);
  EXPECT_EQ(Slot(3, 2, 5)[0], 180);
  EXPECT_EQ(Slot(4, 3, 0)[0], 0);
  EXPECT_EQ(Slot(4, 3, 1)[0], 0);
  EXPECT_EQ(Slot(4, 2, 6)[0], 0);
  EXPECT_EQ(Slot(4, 2, 7)[0], 0);
  // The centre of a tile west of the wall, 32 units off the light's: full light; east: dark.
  EXPECT_EQ(Slot(2, 2, 8)[0], 180);
  EXPECT_EQ(Slot(5, 2, 8)[0], 0);
  EXPECT_EQ(Slot(2, 2, 9)[0], 0);  // split type 0: the centre sample is in slot 8 only
  // The light's direction at the lit vertex (2, 2) points away from the light, level.
  const float* dir = world.GetLevelVertexLightDirs(2, 2);
  EXPECT_LT(dir[0], 0.0f);
  EXPECT_LT(dir[1], 0.0f);

  // The composed window light: the light map copied, its colour read back in the middle of
  // a lit and of a shadowed tile.
  world.windowX0 = world.windowY0 = 0;
  std::fill(world.windowClasses.begin(), world.windowClasses.end(), uint8_t(0));
  world.fogOfWar = 0;
  world.UpdateFloorLighting();
  uint32_t colour;
  ASSERT_EQ(world.GetFloorLightColor(2.5f * 64.0f, 2.5f * 64.0f, colour), 1);
  EXPECT_EQ(colour, 0xFFB4783Cu);
  ASSERT_EQ(world.GetFloorLightColor(5.5f * 64.0f, 2.5f * 64.0f, colour), 1);
  EXPECT_EQ(colour, 0xFF000000u);
}

// --- blob shadows ---------------------------------------------------------------------------

class BlobShadowTest : public LightingTest {
 protected:
  void SetUp() override {
    LightingTest::SetUp();
    std::fill(world.windowLightColors.begin(), world.windowLightColors.end(), uint8_t(200));
    world.windowCentreX = world.windowCentreY = 512.0f;
    world.centreCellX = world.centreCellY = 1;
  }
  std::vector<int> Slots(int i, int j) {
    const uint8_t* colours = world.GetWindowTileLight(i, j);
    std::vector<int> red;
    for (int k = 0; k < 12; ++k) red.push_back(colours[k * 3]);
    return red;
  }
  bool Untouched() {
    return std::all_of(world.windowLightColors.begin(), world.windowLightColors.end(),
                       [](uint8_t c) { return c == 200; });
  }
};

TEST_F(BlobShadowTest, CreaturesDarkenTheFloorToAFifthUnderThemAndFullAtTheirShadowRadius) {
  CreatureObj* orc = AddCreature(128.0f, 128.0f, 1);
  orc->shadowSize = 80.0f;
  world.CastFloorShadows();
  // Vertex (2, 2) under the creature: 0.2 (39 of 200); its four neighbours at 64: 0.84 (167);
  // the diagonal vertices at 90.5 lie beyond 80; the four tile centres at 45.25: 0.6525 (130).
  EXPECT_EQ(Slots(2, 2), (std::vector<int>{39, 39, 167, 167, 200, 200, 167, 167, 130, 130, 130, 130}));
  EXPECT_EQ(Slots(1, 1), (std::vector<int>{200, 200, 167, 167, 39, 39, 167, 167, 130, 130, 130, 130}));
  EXPECT_EQ(Slots(1, 2), (std::vector<int>{167, 167, 39, 39, 167, 167, 200, 200, 130, 130, 130, 130}));
  EXPECT_EQ(Slots(3, 3), std::vector<int>(12, 200));
  // Green and blue go the same way.
  EXPECT_EQ(world.GetWindowTileLight(2, 2)[1], 39);
  EXPECT_EQ(world.GetWindowTileLight(2, 2)[2], 39);
}

TEST_F(BlobShadowTest, OnlyShadowCastingCreaturesAndItemsNearTheViewDarkenTheFloor) {
  struct Case {
    const char* what;
    int castShadow;
    float shadowSize;
    float viewRadius;
    bool plainElement;
  };
  const Case cases[] = {
      {"no shadow", 0, 80.0f, 600.0f, false},
      {"shadow radius below 16", 1, 15.0f, 600.0f, false},
      {"farther than its radius outside the view", 1, 80.0f, 100.0f, false},
      {"neither creature nor item", 1, 80.0f, 600.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.viewRadius = c.viewRadius;
    WorldElem* element = nullptr;
    if (c.plainElement) {
      element = AddElement(128.0f, 128.0f, 10.0f);
    } else {
      CreatureObj* orc = AddCreature(128.0f, 128.0f, 1);
      orc->castShadow = c.castShadow;
      orc->shadowSize = c.shadowSize;
      element = orc;
    }
    world.CastFloorShadows();
    EXPECT_TRUE(Untouched());
    world.DelObj(element->objectId, true);
  }
}

TEST_F(BlobShadowTest, AShadowAtTheWindowsEdgeStaysInsideTheWindow) {
  CreatureObj* orc = AddCreature(0.0f, 0.0f, 1);
  orc->shadowSize = 80.0f;
  world.viewRadius = 800.0f;
  world.CastFloorShadows();
  EXPECT_EQ(Slots(0, 0)[0], 39);
  EXPECT_EQ(Slots(0, 0)[2], 167);
  EXPECT_EQ(Slots(0, 0)[8], 130);
}

}  // namespace
