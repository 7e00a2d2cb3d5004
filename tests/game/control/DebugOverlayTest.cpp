// The main loop's debug overlay, printed through the graphics object that the start-up
// creates (offscreen window, built-in font).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/EngineLinks.h"
#include "game/control/StateManager.h"

namespace {

class DebugOverlayTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    RegisterWindowClass("BraskOverlayTest");
    MainWindowRequest request{"Brask test", "BraskOverlayTest", true, true, false, false, 320, 240, {}};
    ASSERT_TRUE(CreateMainWindow(request));
    CreateGraphicsObject();
    CreateGraphicsDevice(DisplayMode{320, 240, 0, 32}, true, 0, 1, 0, 0);
    g_DefaultFont = new RVM_Font();
    CreateBuiltinFont();
    ASSERT_TRUE(SetBuiltinFontAsDefault());
    manager.SetDevices(GetGfx(), nullptr, nullptr, GetMainWindow());
  }
  void TearDown() override {
    ReleaseGraphicsDevice();
    DeleteGraphicsObject();
    DeleteDefaultFont();
    DestroyMainWindow();
  }

  // The overlay's last print, line by line joined by "/".
  static std::string Printed() {
    std::string out;
    const PrintfBlock& block = GetGfx()->GetTextContainer().GetBlock();
    for (size_t l = 0; l < block.lines.size(); ++l) {
      if (l) out += "/";
      for (const PrintfEntity& e : block.lines[l].entities)
        for (char16_t c : e.text) out += char(c);
    }
    return out;
  }

  GameStateManager manager;
};

TEST_F(DebugOverlayTest, TheFrameRateIsPrintedRightAlignedAtTheOverlayPosition) {
  RVM_Gfx* gfx = GetGfx();
  gfx->Clear(0xFF000000u);
  manager.DrawOverlay();  // nothing to show: nothing printed
  EXPECT_EQ(Printed(), "");

  manager.SetShowFrameRate(true);
  manager.SetOverlayPosition(300, 1, 3);
  manager.DrawOverlay();
  EXPECT_EQ(Printed(), "FPS: 0.0");
  EXPECT_FALSE(gfx->IsInScene());  // the overlay closed the scene it opened
  // Eight glyphs of 6 pixels less the last gap end at x = 300: the 'F' starts at 253 with
  // the built-in font's top-left colour; the pixels left of it stay black.
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(253, 1), 0xFF96DCFFu);
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(252, 1), 0xFF000000u);

  // Inside an open scene the overlay prints into it and leaves it open.
  gfx->BeginScene();
  manager.SetOverlayPosition(10, 20, 0);
  manager.DrawOverlay();
  EXPECT_TRUE(gfx->IsInScene());
  gfx->EndScene();
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(10, 20), 0xFF96DCFFu);
}

TEST_F(DebugOverlayTest, WithTheDebugKeysTheMousePositionFollowsOnItsOwnLine) {
  RVM_Gui gui;
  gui.SetScreenSize(320, 240);
  gui.Init(nullptr, nullptr, nullptr);
  gui.SetMouseWindowPos(5, 6);
  manager.SetDevices(GetGfx(), &gui, nullptr, GetMainWindow());
  manager.SetShowFrameRate(true);
  manager.SetShowMousePosition(true);
  manager.DrawOverlay();
  EXPECT_EQ(Printed(), "FPS: 0.0");  // only with the debug keys
  manager.SetDebugKeys(true);
  manager.DrawOverlay();
  EXPECT_EQ(Printed(), "FPS: 0.0/MOUSEPOS: 5/6");  // the built-in font has upper case only
  // The position is relative to the focused field.
  RVM_GuiField window;
  window.SetRect(100, 40, 200, 100);
  gui.AddWindow(&window);
  ASSERT_TRUE(window.Activate(false));
  gui.SetMouseWindowPos(105, 46);
  manager.DrawOverlay();
  EXPECT_EQ(Printed(), "FPS: 0.0/MOUSEPOS: 5/6");
  gui.GetRoot()->RemoveChild(&window);
}

}  // namespace
