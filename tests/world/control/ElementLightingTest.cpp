// How the world lights an element as it draws it: the hero's creature by two directional lights
// coloured by the floor lighting in front of and behind it, every light off again after the
// draw; and how strongly creatures and items cast their shadows.
#include <cmath>

#include "../../engine/gfx/GfxTestSupport.h"
#include "WorldFixture.h"
#include "game/data/EngineSettings.h"
#include "world/objects/ItemObj.h"

namespace {

constexpr int kTiles = 16;

class ElementLightingTest : public GlobalGfxImageTest {
 protected:
  void SetUp() override {
    GlobalGfxImageTest::SetUp();
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
    world.W = world.H = kTiles;
    world.tileW = world.tileH = 64.0f;
    world.windowW = world.windowH = kTiles;
    world.SetupViewWindow();
    world.windowX0 = world.windowY0 = 0;
    std::fill(world.windowClasses.begin(), world.windowClasses.end(), uint8_t(0));
    world.vertexHeights.assign(size_t(kTiles + 1) * (kTiles + 1), 10.0f);
    world.tileCenterHeights.assign(size_t(kTiles + 1) * (kTiles + 1), 10.0f);
  }
  // Every colour slot of the window tiles of row j.
  void PaintRow(int j, uint8_t red, uint8_t green, uint8_t blue) {
    for (int i = 0; i < kTiles; ++i) {
      uint8_t* tile = world.GetWindowTileLight(i, j);
      for (int slot = 0; slot < 12; ++slot) {
        tile[slot * 3] = red;
        tile[slot * 3 + 1] = green;
        tile[slot * 3 + 2] = blue;
      }
    }
  }
  WorldCtrl world;
};

TEST_F(ElementLightingTest, TheHerosCreatureTakesTheFloorLightInFrontAndBehind) {
  PaintRow(8, 200, 100, 50);  // y 512 .. 576: in front of a creature facing +y at y = 500
  PaintRow(7, 40, 80, 160);   // behind it
  auto* hero = new CreatureObj();
  hero->x = 512.0f;
  hero->y = 500.0f;
  hero->reveal = 1;
  world.AddObj(hero, 0, false);
  ASSERT_NEAR(hero->GetAngle(), 0.0f, 1e-6f);
  world.DrawElementLit(hero, 0.0f);

  const EngineSettings settings;
  const float ks = settings.specularFactor, ka = settings.ambiLightFactor;
  struct Case {
    int index;
    float red, green, blue;
    float dy;
    bool ambient;
  };
  const Case cases[] = {{0, 200, 100, 50, -1.0f, true}, {1, 40, 80, 160, 1.0f, false}};
  for (const Case& c : cases) {
    const D3DLIGHT9& l = gfx->GetLightRecord(c.index);
    EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL) << c.index;
    // The floor colour is interpolated in the tile and truncated: within one step.
    const float step = 1.01f / 255.0f;
    EXPECT_NEAR(l.Diffuse.r, c.red / 255.0f, step) << c.index;
    EXPECT_NEAR(l.Diffuse.g, c.green / 255.0f, step);
    EXPECT_NEAR(l.Diffuse.b, c.blue / 255.0f, step);
    EXPECT_NEAR(l.Specular.r, c.red * ks / 255.0f, step);
    EXPECT_NEAR(l.Ambient.r, c.ambient ? c.red * ka * 0.5f / 382.5f : 0.0f, 1e-4f);
    EXPECT_NEAR(l.Direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(l.Direction.y, c.dy, 1e-5f);
    EXPECT_NEAR(l.Direction.z, 0.0f, 1e-5f);
  }
  // Turned a quarter, the creature faces -x: its front light comes from the other rows.
  hero->SetAngle(1.5707964f);
  hero->x = 540.0f;
  hero->y = 540.0f;
  world.DrawElementLit(hero, 0.0f);
  EXPECT_NEAR(gfx->GetLightRecord(0).Diffuse.r, 200 / 255.0f, 1.01f / 255.0f);
  EXPECT_NEAR(gfx->GetLightRecord(0).Direction.x, 1.0f, 1e-5f);
  EXPECT_NEAR(gfx->GetLightRecord(1).Direction.x, -1.0f, 1e-5f);
  // More element lights asked for than the device has: the device's eight are switched off.
  EngineSettings many;
  many.maxObjLights = 12;
  world.SetGameSettings(&many, nullptr);
  EXPECT_NO_THROW(world.DrawElementLit(hero, 0.0f));
  world.SetGameSettings(nullptr, nullptr);
}

TEST_F(ElementLightingTest, ShadowsFadeWithDeathDistanceHeightAndDetail) {
  world.cameraEye = Vec3{512, 0, 800};
  world.fogDistance = 4000.0f;
  world.fogStartDistance = 3900.0f;
  world.viewDir = Vec3{0, 0.6f, -0.8f};
  auto* orc = new CreatureObj();
  orc->x = orc->y = 512.0f;
  orc->castShadow = 1;
  world.AddObj(orc, 0, false);
  struct Case {
    const char* what;
    float timeDead;
    int castShadow;
    uint8_t groundFlags;
    float expected;
  };
  const Case cases[] = {
      {"alive", 0.0f, 1, 0, 1.0f},
      {"dead for 8 s", 8.0f, 1, 0, 0.5f},
      {"dead for 10 s", 10.0f, 1, 0, 0.0f},
      {"casts none", 0.0f, 0, 0, 0.0f},
      {"on a floor object", 0.0f, 1, 0x01, 0.0f},
      {"on a floor object that shows shadows", 0.0f, 1, 0x11, 1.0f},
  };
  for (const Case& c : cases) {
    orc->timeDead = c.timeDead;
    orc->castShadow = c.castShadow;
    orc->groundFlags = c.groundFlags;
    EXPECT_NEAR(world.GetShadowStrength(*orc, 1.0f), c.expected, 1e-4f) << c.what;
  }
  orc->timeDead = 0.0f;
  orc->castShadow = 1;
  orc->groundFlags = 0;
  // Near the end of the shadow range the shadow fades over the last 0.15.
  world.shadowRangeFactor = Length(Vec3{512, 512, 0} - world.cameraEye) / world.fogDistance + 0.075f;
  EXPECT_NEAR(world.GetShadowStrength(*orc, 1.0f), 0.5f, 1e-3f);
  world.shadowRangeFactor = 0.1f;
  EXPECT_EQ(world.GetShadowStrength(*orc, 1.0f), 0.0f);
  world.shadowRangeFactor = 1.0f;
  // High above the floor: full up to half the highest caster, none above it.
  world.maxShadowHeight = 100.0f;
  orc->vsize = 0.0f;
  orc->z = 75.0f;
  EXPECT_NEAR(world.GetShadowStrength(*orc, 1.0f), 0.5f, 1e-4f);
  orc->z = 101.0f;
  EXPECT_EQ(world.GetShadowStrength(*orc, 1.0f), 0.0f);
  orc->z = 0.0f;
  // An item with a special effect casts none, a plain one does.
  auto* item = new ItemObj();
  item->x = item->y = 500.0f;
  item->castShadow = 1;
  world.AddObj(item, 0, false);
  EXPECT_NEAR(world.GetShadowStrength(*item, 0.8f), 0.8f, 1e-4f);
  item->specialEffect = 1;
  EXPECT_EQ(world.GetShadowStrength(*item, 0.8f), 0.0f);
}

TEST_F(ElementLightingTest, TheShadowPatchIsClippedToTheFloorAndItsLimit) {
  struct Case {
    float x, y, e;
    bool textureKind;
    int across, down, x0, y0;
  };
  const Case cases[] = {
      {512, 512, 100, false, 5, 5, 6, 6},    // x 6 .. 10: (412 / 64, 675 / 64)
      {20, 30, 100, false, 3, 4, 0, 0},      // at the corner: clipped to the floor
      {512, 512, 2000, false, 17, 17, 0, 0}, // the whole floor, within the limit of 32
  };
  for (const Case& c : cases) {
    std::vector<Vec3> points;
    int across = 0, down = 0, x0 = -1, y0 = -1;
    const int tiles = world.BuildShadowPatch(c.x, c.y, c.e, c.textureKind, points, across, down, x0, y0);
    EXPECT_EQ(across, c.across) << c.x << "," << c.y;
    EXPECT_EQ(down, c.down);
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(y0, c.y0);
    EXPECT_EQ(tiles, (c.across - 1) * (c.down - 1));
    ASSERT_EQ(points.size(), size_t(across * down));
    EXPECT_FLOAT_EQ(points[0].x, float(x0) * 64.0f);
    EXPECT_FLOAT_EQ(points[0].z, 10.2f);
  }
  // A patch larger than the limit keeps its middle.
  world.shadowPatchLimit = 4;
  std::vector<Vec3> points;
  int across = 0, down = 0, x0 = 0, y0 = 0;
  world.BuildShadowPatch(512, 512, 200, false, points, across, down, x0, y0);
  EXPECT_EQ(across, 4);
  EXPECT_EQ(x0, 6);  // 4 .. 12 less 2 below and 3 above
  world.BuildShadowPatch(512, 512, 200, true, points, across, down, x0, y0);
  EXPECT_EQ(down, 5);  // the texture kind keeps a row more
  EXPECT_EQ(y0, 6);
  // Eight points in y (4 .. 11): the texture kind takes 2 below and 1 above, the dynamic kind
  // 2 and 2.
  world.BuildShadowPatch(512, 500, 200, true, points, across, down, x0, y0);
  EXPECT_EQ(down, 5);
  EXPECT_EQ(y0, 6);
  world.BuildShadowPatch(512, 500, 200, false, points, across, down, x0, y0);
  EXPECT_EQ(down, 4);
  EXPECT_EQ(y0, 6);
}

}  // namespace
