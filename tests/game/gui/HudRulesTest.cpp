// The rules of the HUD, the bars and the mini map, apart from drawing: the percentages, the
// frames of the big bars, the counters, the dodge icon, the cut of a bar's front picture, the
// mini map's marks and the experience bar.
#include <gtest/gtest.h>

#include <cmath>

#include "game/data/ExperienceTable.h"
#include "game/gui/BarGui.h"
#include "game/gui/HUD_MainBar.h"
#include "game/gui/MiniMapGui.h"
#include "game/gui/MonsterHealthBarGui.h"

namespace {

TEST(HudRules, HealthAndEnergyPercentages) {
  struct Case {
    float value, maximum;
    int health, energy;
  } cases[] = {
      {0.4f, 100.0f, 1, 0},      // a hero with any health left shows 1; energy has no minimum
      {0.0f, 100.0f, 0, 0},
      {99.99f, 100.0f, 99, 99},  // 99 shows as digits
      {100.0f, 100.0f, 100, 100},
      {150.0f, 100.0f, 100, 100},
      {-5.0f, 100.0f, 0, 0},
      {30.0f, 0.0f, 1, 0},       // no maximum: the guarded division
      {NAN, 100.0f, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HudRules::HealthPercent(c.value, c.maximum), c.health) << c.value << " of " << c.maximum;
    EXPECT_EQ(HudRules::EnergyPercent(c.value, c.maximum), c.energy) << c.value << " of " << c.maximum;
  }
}

TEST(HudRules, BigBarFramesEachShowATenth) {
  struct Case {
    float fill;
    int alphas[10];
  } cases[] = {
      {0.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0.05f, {128, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0.1f, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0.55f, {255, 255, 255, 255, 255, 128, 0, 0, 0, 0}},
      {1.0f, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {1.7f, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {-0.3f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int got[10];
    HudRules::BigBarFrameAlphas(c.fill, got);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], c.alphas[i]) << "fill " << c.fill << " frame " << i;
  }
}

TEST(HudRules, CountersAndTheDodgeIcon) {
  EXPECT_EQ(HudRules::ClampCount(25), 19);
  EXPECT_EQ(HudRules::ClampCount(19), 19);
  EXPECT_EQ(HudRules::ClampCount(3), 3);
  EXPECT_EQ(HudRules::ClampCount(-2), 0);
  // The float nearest 0.9999 lies just below it: no icon; the next float above it shows it.
  EXPECT_FALSE(HudRules::ShowsDodgeIcon(0.9998f));
  EXPECT_FALSE(HudRules::ShowsDodgeIcon(0.9999f));
  EXPECT_TRUE(HudRules::ShowsDodgeIcon(std::nextafter(0.9999f, 2.0f)));
  EXPECT_TRUE(HudRules::ShowsDodgeIcon(1.0f));
}

// The HUD and its two bar kinds are textured fields under the textured field's own name.
TEST(HudRules, TheHudAndItsBarsKeepTheTexturedFieldsName) {
  HUD_MainBar hud;
  EXPECT_STREQ(hud.GetName(), "RVM_GuiTexField");
  EXPECT_STREQ(hud.healthBar.GetName(), "RVM_GuiTexField");
  EXPECT_STREQ(hud.shieldBar.GetName(), "RVM_GuiTexField");
}

TEST(BarGuiRules, TheFrontPictureIsCutNotSqueezed) {
  // A 101-pixel front image in a 128 x 32 texture at half fill: cut after 51 pixels.
  BarGui::FrontCut half = BarGui::CutFront(0.5f, 101.0f, 30.0f, 128.0f, 32.0f);
  EXPECT_EQ(half.filled, 51);
  EXPECT_FLOAT_EQ(half.u0, 0.25f / 128.0f);
  EXPECT_FLOAT_EQ(half.u1, (51.0f - 0.02f) / 128.0f);
  EXPECT_FLOAT_EQ(half.v0, 0.25f / 32.0f);
  EXPECT_FLOAT_EQ(half.v1, (30.0f - 0.02f) / 32.0f);
  EXPECT_EQ(BarGui::FilledWidth(528, 0.5f), 264);
  EXPECT_EQ(BarGui::FilledWidth(101, 0.5f), 51);
  // Fill 0: from -0.25 texel to +0.02 texel, and a quad of no width.
  BarGui::FrontCut empty = BarGui::CutFront(0.0f, 101.0f, 30.0f, 128.0f, 32.0f);
  EXPECT_EQ(empty.filled, 0);
  EXPECT_FLOAT_EQ(empty.u0, -0.25f / 128.0f);
  EXPECT_FLOAT_EQ(empty.u1, 0.02f / 128.0f);
  EXPECT_EQ(BarGui::FilledWidth(528, 0.0f), 0);
  EXPECT_EQ(BarGui::FilledWidth(528, NAN), 0);
}

TEST(MonsterHealthBarRules, FillAndText) {
  CreatureObj_KX monster;
  monster.SetName(wString(u"Imp"));
  monster.level = 4;
  monster.SetMaxHealth(80.0f);
  struct Case {
    float health, fill;
  } cases[] = {{40.0f, 0.5f}, {80.0f, 1.0f}, {200.0f, 1.0f}, {-3.0f, 0.0f}};
  for (const Case& c : cases) {
    monster.health = c.health;
    EXPECT_FLOAT_EQ(MonsterHealthBarGui::FillFor(monster), c.fill) << c.health;
  }
  EXPECT_EQ(std::u16string(MonsterHealthBarGui::TextFor(monster, wString(u"level")).CStr()), u"Imp - level 4");
  monster.nameOnly = 1;
  EXPECT_EQ(std::u16string(MonsterHealthBarGui::TextFor(monster, wString(u"level")).CStr()), u"Imp");
}

// The map's viewport is 256 x 211 around the centre (128 to the left, 128 to the right, 105
// up, 106 down).
TEST(MiniMapRules, MarksInsideOnTheEdgeAndOutside) {
  constexpr float kNoTurn = 0.0f;
  struct Case {
    float mx, my;
    bool arrow;
    bool drawn, inside;
    float x, y;
  } cases[] = {
      {10.0f, -20.0f, false, true, true, 10.0f, -20.0f},
      {-128.0f, 0.0f, false, true, true, -128.0f, 0.0f},  // the left bound is inside
      {128.0f, 0.0f, false, false, false, 0.0f, 0.0f},    // the right bound is outside: no story mark
      {300.0f, 0.0f, false, false, false, 0.0f, 0.0f},
      // A player on the right bound: an arrow at the bound shrunk by half the mark's width.
      {128.0f, 0.0f, true, true, false, 122.0f, 0.0f},
      {0.0f, -400.0f, true, true, false, 0.0f, -99.0f},
      {20.0f, 10.0f, true, true, true, 20.0f, 10.0f},
  };
  for (const Case& c : cases) {
    const MiniMapGui::MarkPlace place = MiniMapGui::PlaceMark(c.mx, c.my, kNoTurn, 256, 211, c.arrow, 12, 12);
    EXPECT_EQ(place.drawn, c.drawn) << c.mx << "," << c.my;
    EXPECT_EQ(place.inside, c.inside) << c.mx << "," << c.my;
    if (!place.drawn) continue;
    EXPECT_NEAR(place.x, c.x, 1e-3f) << c.mx << "," << c.my;
    EXPECT_NEAR(place.y, c.y, 1e-3f) << c.mx << "," << c.my;
  }
  // The arrow points away from the centre towards the player: up is angle 0.
  EXPECT_NEAR(MiniMapGui::PlaceMark(0.0f, -400.0f, 0.0f, 256, 211, true, 12, 12).angle, 0.0f, 1e-5f);
  EXPECT_NEAR(MiniMapGui::PlaceMark(400.0f, 0.0f, 0.0f, 256, 211, true, 12, 12).angle, 1.5707963f, 1e-5f);
}

TEST(MiniMapRules, TheMapTurnsWithTheCamera) {
  // Turned by 90 degrees a mark to the right of the hero comes below him.
  const MiniMapGui::MarkPlace place = MiniMapGui::PlaceMark(50.0f, 0.0f, 1.5707963f, 256, 211, false, 0, 0);
  ASSERT_TRUE(place.inside);
  EXPECT_NEAR(place.x, 0.0f, 1e-3f);
  EXPECT_NEAR(place.y, 50.0f, 1e-3f);
}

TEST(MiniMapRules, TheExperienceBar) {
  ExperienceTable table;
  table.levels.Add(100.0f);
  table.levels.Add(300.0f);
  table.levels.Add(600.0f);
  struct Case {
    int level;
    float xp, fill;
  } cases[] = {
      {0, 50.0f, 0.5f},     // level 0: from 0 to the first threshold
      {1, 200.0f, 0.5f},    // from 100 to 300
      {1, 50.0f, 0.0f},     // below the level's threshold
      {2, 900.0f, 1.0f},    // beyond the next threshold
      {3, 900.0f, 0.0f},    // the last level of the table: empty
      {-1, 50.0f, 0.0f},
      {1, NAN, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(MiniMapGui::ExperienceFill(c.level, c.xp, table), c.fill) << c.level << " " << c.xp;
}

}  // namespace
