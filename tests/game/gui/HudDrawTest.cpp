// The HUD, the monster health bar and the mini map drawn off screen with a fixed hero, the
// demo's pictures and texts and the GUI's default font, compared with stored images. The
// screen is 320 x 240: the HUD is drawn twice, once with its health side and once with its
// energy side in view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../engine/gui/GuiWidgetSupport.h"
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
};

class HudDrawTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    g_Gfx = gfx.get();
    // The demo's pictures, effects and texts under the names the windows load them by, in a
    // folder of the test's own (the log goes there too).
    previous = std::filesystem::current_path();
    const std::filesystem::path folder = previous / "hud_draw";
    std::filesystem::create_directories(folder);
    for (const char* name : {"graphics", "shaders", "cfg", "lang"}) {
      std::error_code ignored;
      std::filesystem::create_directory_symlink(std::filesystem::path(BRASK_BUILD_DATA_DIR) / name, folder / name,
                                                ignored);
    }
    std::filesystem::current_path(folder);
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

#endif

}  // namespace
