// Light sources: the level view's light list, the range and grid set-up of a light, its
// per-frame intensity, and world control's adding, lookup and removal of lights.
#include <gtest/gtest.h>

#include <cmath>

#include "WorldFixture.h"
#include "world/view/VSD_LightSource.h"

namespace {

// Adds light sources to a fixture world and checks the internal lights built from them. A test
// fills in a VSD_LightSource, passes it through Add and then reads or changes the VSD_LightIntern
// that the world keeps under an id. The light's range, sample grid and dirty flag are covered
// first, then its link to a grid cell, its intensity over game time, its colour, and lookups by
// name, distance and id. Game time and light map settings that adding a light depends on are set
// before the Add call.
class LightsTest : public WorldFixture {
 protected:
  // A negative id means the world refused the light, which becomes nullptr here; callers that go
  // on to use the light assert on it first.
  VSD_LightIntern* Add(VSD_LightSource& source) {
    const int id = world.AddLight(source);
    return id < 0 ? nullptr : world.GetLight(id);
  }
};

// For grey 128, maxDist is the root of 1002.1 (31.656) and reach the root of 17902.1 (133.80); a
// size of 10 is added to both.
TEST_F(LightsTest, DefaultLightRangeFollowsColourIntensityAndHeight) {
  struct Case {
    uint8_t red, green, blue;
    float size;
    float maxDist, reach;
  };
  // q = 5000 / (3.75 / 128 + 0.25) = 17902.1; q - 130^2 = 1002.1.
  const Case cases[] = {
      {128, 128, 128, 0.0f, 31.656f, 133.80f},
      {128, 128, 128, 10.0f, 41.656f, 143.80f},
      {0, 0, 0, 5.0f, 5.0f, 5.0f},   // black: the size
      {0, 0, 0, 0.0f, 1.0f, 0.0f},   // black and no size: at least 1
  };
  for (const Case& c : cases) {
    VSD_LightSource source;
    source.red = c.red;
    source.green = c.green;
    source.blue = c.blue;
    source.size = c.size;
    source.SetPos(100, 100);
    VSD_LightIntern* light = Add(source);
    ASSERT_NE(light, nullptr);
    EXPECT_NEAR(light->maxDist, c.maxDist, 0.01f) << int(c.red) << " size " << c.size;
    EXPECT_NEAR(light->reach, c.reach, 0.01f);
    EXPECT_FLOAT_EQ(light->maxDistSq, light->maxDist * light->maxDist);
    EXPECT_EQ(light->dirty, 1);
    // Lights of earlier cases stay in the world, so the newest id is the count less one.
    EXPECT_EQ(light->objectId, world.GetLightCount() - 1);
  }
}

TEST_F(LightsTest, RangeIsClampedAndGridKeptWhenUnchanged) {
  VSD_LightSource source;
  source.intensity = 1e9f;
  source.SetPos(10, 10);
  VSD_LightIntern* light = Add(source);
  ASSERT_NE(light, nullptr);
  // The huge intensity would give a far larger range; it is cut to 100 tile widths and logged.
  EXPECT_FLOAT_EQ(light->maxDist, 100.0f * world.tileW);
  EXPECT_TRUE(LogHas("Light radius too large"));
  EXPECT_EQ(light->wallCasterCap, 128);
  EXPECT_EQ(light->objCasterCap, 64);

  VSD_LightSource small;
  small.SetPos(10, 10);
  VSD_LightIntern* other = Add(small);
  ASSERT_NE(other, nullptr);
  const int gw = other->gridW;
  // A marker value: had CalcRadius rebuilt the grid for the unchanged range, the 42 would be lost.
  other->gridSamples[0] = 42.0f;
  // Adding leaves the flag at 1, so it is cleared to show that CalcRadius does not set it again.
  other->dirty = 0;
  VSD_LightSource::CalcRadius(world, other->objectId);
  EXPECT_EQ(other->gridW, gw);
  EXPECT_EQ(other->gridSamples[0], 42.0f);  // kept
  EXPECT_EQ(other->dirty, 0);
  // Samples sit on the cell corners, one more than the cells each way, with 12 values apiece.
  EXPECT_EQ(other->gridSamples.size(), size_t(other->gridW + 1) * size_t(other->gridH + 1) * 12);
}

TEST_F(LightsTest, StaticLightsBecomeDynamicWithoutLightMaps) {
  VSD_LightSource source;
  source.lightUpdate = -1;
  world.lightMap = 0;
  EXPECT_EQ(Add(source)->lightUpdate, 0);
  world.lightMap = 1;
  // The same source is added again, so the -1 also shows that the first Add did not change the
  // source itself.
  EXPECT_EQ(Add(source)->lightUpdate, -1);
}

TEST_F(LightsTest, AddLightLinksPhaseTimeAndGridCell) {
  world.ownGameTime = 12.5;
  VSD_LightSource source;
  source.cfgID = "Torch";
  source.SetPos(700, 300);
  VSD_LightIntern* light = Add(source);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->world, &world);
  EXPECT_GE(light->clock, 0.0);
  EXPECT_LT(light->clock, 100.0);
  EXPECT_DOUBLE_EQ(light->creationTime, 12.5);
  // x 700 falls in column 1, while y 300 is still in row 0.
  VSD_GridCell* cell = world.GetGridCell(1, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->lights.GetCount(), 1);
  EXPECT_EQ(world.FindLightByName("torch"), light);
  EXPECT_EQ(world.FindLightByName(""), nullptr);

  // Outside the grid the light cannot be filed and is deleted again.
  VSD_LightSource outside;
  outside.SetPos(-5000, -5000);
  EXPECT_EQ(world.AddLight(outside), -1);
  EXPECT_TRUE(LogHas("Light grid buffer full!"));
  EXPECT_EQ(world.GetLightCount(), 1);

  // The id is copied first because the light must not be read once DelLight has removed it.
  const int id = light->objectId;
  world.DelLight(id);
  EXPECT_EQ(cell->lights.GetCount(), 0);
  EXPECT_EQ(world.GetLight(id), nullptr);
  world.DelLight(id);
  EXPECT_TRUE(LogHas("Invalid light id in DelLight: " + std::to_string(id)));
  world.DelLight(-3);
  EXPECT_TRUE(LogHas("Invalid light id in DelLight: -3"));
}

TEST_F(LightsTest, IntensityFollowsFlickerCurveAndFades) {
  VSD_LightSource source;
  source.SetPos(100, 100);
  source.flickering = 0.5f;
  source.intensityCurve.Resize(2);
  source.intensityCurve.interpolation = 0;
  source.intensityCurve.GetKey(0).time = 0;
  source.intensityCurve.GetKey(0).value = 1.0f;
  source.intensityCurve.GetKey(1).time = 10;
  source.intensityCurve.GetKey(1).value = 0.0f;
  VSD_LightIntern* light = Add(source);
  ASSERT_NE(light, nullptr);
  world.ownGameTime = 5.0;
  light->UpdateIntensity();
  const float wave = LightFlickerWave(5.0);
  // Halfway between the keys the linear curve gives 0.5, the factor outside the bracket. A wave of
  // 0 would give 0.5, a wave of 1 would give 0.625.
  EXPECT_NEAR(light->colorFactor, (wave * 0.5f * 0.5f + 1.0f) * 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(light->lightFactor, 1.0f);

  // A fade-out of time 0 switches the light off and recomputes at once; -1 only switches off.
  light->StartFadeOut(0.0f);
  EXPECT_FLOAT_EQ(light->colorFactor, 0.0f);
  EXPECT_FLOAT_EQ(light->lightFactor, 0.0f);
  light->StartFadeIn(-1.0f);
  EXPECT_FLOAT_EQ(light->fadeValue, 1.0f);
  EXPECT_FLOAT_EQ(light->lightFactor, 0.0f);  // not recomputed
  // The fade value is already 1, but the factors only follow at this update.
  light->UpdateIntensity();
  EXPECT_FLOAT_EQ(light->lightFactor, 1.0f);
}

TEST_F(LightsTest, ColourFromPackedValueAndFreeClearsTheList) {
  VSD_LightSource source;
  source.SetPos(100, 100);
  VSD_LightIntern* light = Add(source);
  light->dirty = 0;
  // Red is in bits 16 to 23, green in 8 to 15, blue in the lowest eight.
  VSD_Viewer::SetLightColor(*light, 0x12AB7Fu);
  EXPECT_EQ(light->red, 0x12);
  EXPECT_EQ(light->green, 0xAB);
  EXPECT_EQ(light->blue, 0x7F);
  EXPECT_EQ(light->dirty, 1);
  world.ClearLights();
  EXPECT_EQ(world.GetLightCount(), 0);
  // The cell's list has to be emptied too, or it would still refer to removed lights.
  EXPECT_EQ(world.GetGridCell(0, 0)->lights.GetCount(), 0);
}

TEST_F(LightsTest, TheNearestLightSkipsTheHerosOwnAndLightsTooFar) {
  struct Place {
    const char* name;
    float x, y;
  } places[] = {{"__MainCharLight__", 1010, 1000}, {"Lamp", 1100, 1000}, {"Candle", 1150, 1000}, {"Far", 1000, 1350}};
  for (const Place& p : places) {
    VSD_LightSource source;
    source.cfgID = p.name;
    source.SetPos(p.x, p.y);
    ASSERT_NE(Add(source), nullptr) << p.name;
  }
  // The distances are 10, 100, 150 and 350: the closest is passed over for its name, so Lamp at
  // 100 wins.
  VSD_LightIntern* near = world.FindNearestLight(1000.0f, 1000.0f);
  ASSERT_NE(near, nullptr);
  EXPECT_STREQ(near->cfgID.CStr(), "Lamp");
  // 350 units away is beyond the 300 of the search.
  EXPECT_EQ(world.FindNearestLight(1000.0f, 1700.0f), nullptr);
  EXPECT_EQ(world.FindNearestLight(NAN, 0.0f), nullptr);
}

TEST_F(LightsTest, ScriptLookupsAndMovedLightIds) {
  VSD_LightSource source;
  source.cfgID = "Lamp";
  source.SetPos(300, 300);
  VSD_LightIntern* lamp = Add(source);
  ASSERT_NE(lamp, nullptr);
  const int id = lamp->objectId;
  EXPECT_EQ(world.GetScriptLight(id), lamp);
  // Unlike GetLight, which returns nullptr for an unused id, the script lookup logs and throws.
  EXPECT_THROW(world.GetScriptLight(id + 5), ErrorMsg);
  EXPECT_TRUE(LogHas("Invalid light: " + std::to_string(id + 5)));
  ASSERT_TRUE(world.MoveLightToID(id, 40));
  ASSERT_NE(world.GetLight(40), nullptr);
  EXPECT_EQ(world.GetLight(40)->objectId, 40);
  EXPECT_STREQ(world.GetLight(40)->cfgID.CStr(), "Lamp");
  EXPECT_EQ(world.GetLight(id), nullptr);
  // Ids the light handles cannot carry are refused.
  EXPECT_THROW(world.MoveLightToID(40, 1 << 24), ErrorMsg);
  // The refused move must leave the light under its old id.
  EXPECT_NE(world.GetLight(40), nullptr);
}

}  // namespace
