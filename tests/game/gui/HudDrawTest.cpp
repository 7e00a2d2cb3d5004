// The HUD, the monster health bar and the mini map drawn off screen with a fixed hero, the
// demo's pictures and texts and the GUI's default font, compared with stored images. The
// screen is 320 x 240: the HUD is drawn twice, once with its health side and once with its
// energy side in view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../engine/gui/GuiWidgetSupport.h"
#include "DemoFolder.h"
#include "core/TextDatabase.h"
#include "game/control/GameConfig.h"
#include "game/control/Localisation.h"
#include "game/gui/GuiResources.h"
#include "game/gui/HUD_MainBar.h"
#include "game/gui/MiniMapGui.h"
#include "game/gui/MonsterHealthBarGui.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

#if !defined(__SANITIZE_ADDRESS__)

// The game's controller with a hero of the test's own.
class HudCtrl : public KorvexGameCtrl {
 public:
  CreatureObj* hero = nullptr;
  CreatureObj* GetMainCharacter() override { return hero; }
  HUDSkills& SkillBar() { return hudSkills; }
  HUDSkillsRollup& Rollup(int kind) { return skillRollups[kind - 1]; }
};

class HudDrawTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    g_Gfx = gfx.get();
    // The demo's pictures, effects and texts under the names the windows load them by, in a
    // folder of the test's own (the log goes there too).
    previous = EnterDemoFolder("hud_draw", {"graphics", "shaders", "cfg", "lang"});
    InitializeTextDatabase();
    g_GameConfig.SetString("DatabaseFile", "lang/en/localisation.db");
    OpenLocalisationDatabase();
    ctrl = std::make_unique<HudCtrl>();
    try {
      ctrl->LoadShaders(false);
    } catch (const ErrorMsg& error) {
      FAIL() << error.message;
    }
    ctrl->LoadExperienceTable();
    ShaderParamSet* statusBar = ctrl->LookupShader("statusBar");
    ASSERT_TRUE(statusBar && statusBar->effect && statusBar->effect->IsValid());
    hero.SetMaxHealth(100.0f);
    hero.SetMaxMana(20.0f);
    hero.baseAttributes.shieldEnergyMax = 10.0f;
    hero.RecalculateAttributes(false);
    hero.health = 7.0f;  // 7 % with its dim leading zero
    hero.mana = 20.0f;   // 100 %: the picture in place of the digits
    hero.shieldEnergy = 5.0f;
    hero.dodgeEnergy = 1.0f;
    ctrl->hero = &hero;
  }
  void TearDown() override {
    ctrl.reset();
    CloseLocalisationDatabase();
    g_GameConfig.SetString("DatabaseFile", "lang\\LANG\\localisation.db");
    ShutdownTextDatabase();
    std::filesystem::current_path(previous);
    g_Gfx = nullptr;
    WidgetTest::TearDown();
  }

  std::filesystem::path previous;
  std::unique_ptr<HudCtrl> ctrl;
  CreatureObj_KX hero;
};

TEST_F(HudDrawTest, TheHudShowsTheHerosValues) {
  HUD_MainBar hud;
  gui->AddWindow(&hud);
  hud.BuildLayout();
  ASSERT_EQ(hud.GetSize().x, 1000);
  hud.Show(1);
  hud.SetPos(0, kScreenH - hud.GetSize().y);
  Frame();
  EXPECT_EQ(hud.GetShownHealthPercent(), 7);
  EXPECT_EQ(hud.GetShownEnergyPercent(), 100);
  EXPECT_FLOAT_EQ(hud.shieldBar.GetFill(), 0.5f);
  ExpectImage("hud_health_side", ReadBack(kScreenW, kScreenH), kScreenW, kScreenH);
  hud.SetPos(kScreenW - hud.GetSize().x, kScreenH - hud.GetSize().y);
  Frame();
  ExpectImage("hud_energy_side", ReadBack(kScreenW, kScreenH), kScreenW, kScreenH);

  // Without a hero nothing of the HUD is drawn.
  ctrl->hero = nullptr;
  Frame();
  const std::vector<uint32_t> empty = ReadBack(kScreenW, kScreenH);
  for (uint32_t pixel : empty) ASSERT_EQ(pixel, 0xFF000000u);
  gui->GetRoot()->RemoveChild(&hud);
}

TEST_F(HudDrawTest, TheMonsterBarShowsItsCreature) {
  CreatureObj_KX imp;
  imp.SetName(wString(u"Imp"));
  imp.level = 3;
  imp.SetMaxHealth(40.0f);
  imp.health = 10.0f;
  imp.guiColor = 0xFFFF8040u;
  MonsterHealthBarGui bar;
  RVM_Texture back, front;
  ASSERT_TRUE(LoadOptionalTexture(back, "graphics/gui/ui_load_02_back.png"));
  ASSERT_TRUE(LoadOptionalTexture(front, "graphics/gui/ui_load_02_front.png"));
  bar.SetTextures(&back, &front);
  gui->AddWindow(&bar);
  bar.SetRect(10, 20, 310, 50);
  bar.SetTarget(&imp);
  Frame();
  EXPECT_FLOAT_EQ(bar.GetFill(), 0.25f);
  ExpectImage("monster_bar_imp", ReadBack(kScreenW, kScreenH), kScreenW, kScreenH);
  gui->GetRoot()->RemoveChild(&bar);
}

TEST_F(HudDrawTest, TheMiniMapShowsTheHeroAndTheExperience) {
  // A level map of 32 x 32 cells in a chequer of 4-cell squares; the hero at cell (4, 5).
  hero.level = 1;
  hero.experience = 50.0f;
  WorldCtrl& world = ctrl->GetWorld();
  world.tileW = world.tileH = 10.0f;
  world.mapTexture = std::make_unique<RVM_Texture>();
  ASSERT_EQ(gfx->CreateTexture(world.mapTexture.get(), 32, 32, 4, -1, 1), 1);
  D3DLOCKED_RECT locked{};
  world.mapTexture->LockRect(locked, 0);
  ASSERT_NE(locked.pBits, nullptr);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      static_cast<uint32_t*>(static_cast<void*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch))[x] =
          (x / 4 + y / 4) % 2 ? 0xFF406020u : 0xFF80A040u;
  world.mapTexture->UnlockRect();
  hero.x = 40.0f, hero.y = 45.0f;
  hero.angle = 0.5f;
  MiniMapGui map;
  gui->AddWindow(&map);
  RVM_Texture window;
  ASSERT_TRUE(LoadOptionalTexture(window, MiniMapGui::kWindowTexture));
  map.SetTexture(&window, true);
  map.BuildLayout(nullptr);
  map.SetCharacter(&hero);
  map.SetPos(-136, 0);
  map.Show(1);
  Frame();
  EXPECT_GT(map.GetExperienceShown(), 0.0f);
  ExpectImage("mini_map_hero", ReadBack(kScreenW, kScreenH), kScreenW, kScreenH);
  gui->GetRoot()->RemoveChild(&map);
}

// The roll-up of the HUD's skill slots as the player meets it: a click on the bar's active
// icon opens it above the icon; the cursor resting on it or moving straight down onto the HUD
// keeps it open, moving sideways out of it closes it once 0.7 s have passed.
TEST_F(HudDrawTest, TheSkillRollupStaysOverItsColumnAndHidesAwayFromIt) {
  for (const char* name : {"bolt", "storm"}) {
    SkillTreeEntry* entry = ctrl->GetSkillTree().Insert(name);
    entry->name = name;
    entry->type = 1;
    entry->ownClass = 1;
    entry->learned = 1;
  }
  HUDSkills& bar = ctrl->SkillBar();
  HUDSkillsRollup& rollup = ctrl->Rollup(1);
  gui->AddWindow(&bar);
  gui->AddWindow(&rollup);
  rollup.Show(0);
  rollup.SetSize(72, 251);
  bar.SetSize(HUDSkills::kWidth, HUDSkills::kHeight);
  bar.SetPos(20, kScreenH - 64);
  Click(20 + 26 + 10, kScreenH - 30);
  ASSERT_TRUE(rollup.IsVisible());
  ASSERT_EQ(rollup.GetButtonCount(), 2);
  const RVM_Rect r = rollup.GetScreenRect();
  EXPECT_EQ(r.left, 20 + 26 - 4);
  EXPECT_EQ(r.top + rollup.GetEntry(1).GetRect().bottom, kScreenH - 64 - 7);

  const float step = g_LastRenderStep;
  g_LastRenderStep = 0.2f;
  struct Move {
    int x, y, frames;
    bool open;
  } moves[] = {
      {r.left + 2, r.top + 10, 5, true},        // resting over the list
      {r.left + 2, kScreenH - 2, 5, true},      // straight down onto the HUD
      {r.left + 2, r.top - 5, 3, true},         // above it: away for 0.6 s
      {r.left + 2, r.top - 5, 1, false},        // ... and at 0.8 s it is gone
  };
  for (const Move& m : moves) {
    MoveTo(m.x, m.y);
    for (int i = 1; i < m.frames; ++i) Frame();
    EXPECT_EQ(rollup.IsVisible() != 0, m.open) << m.x << "," << m.y;
  }
  // Opened again, the clock starts from 0: sideways out of the list closes it after 0.7 s.
  Click(20 + 26 + 10, kScreenH - 30);
  ASSERT_TRUE(rollup.IsVisible());
  EXPECT_EQ(rollup.GetAwayTime(), 0.0);
  MoveTo(r.right + 40, r.top + 10);
  Frame();
  Frame();
  EXPECT_TRUE(rollup.IsVisible());
  Frame();
  Frame();
  EXPECT_FALSE(rollup.IsVisible());
  g_LastRenderStep = step;
  gui->GetRoot()->RemoveChild(&rollup);
  gui->GetRoot()->RemoveChild(&bar);
}

#endif

}  // namespace
