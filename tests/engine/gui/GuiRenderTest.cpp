// The GUI manager over the graphics object on a hidden offscreen window: the screen size, the
// built-in default textures, the skin setters and a drawn frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "GuiTestSupport.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiTexField.h"

namespace {

class GuiRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("gui", 0, 0, 320, 240, D3DPrepareWindowCreation() | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    gfx = std::make_unique<RVM_Gfx>();
    gfx->appSettings.window = window;
    gfx->appSettings.windowed = 1;
    try {
      ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
      gui = std::make_unique<RVM_Gui>();
      gui->Init(nullptr, gfx.get(), nullptr);
    } catch (const RVM_Error& e) {
      FAIL() << e.name << ": " << e.text;
    }
  }
  void TearDown() override {
    gui.reset();
    gfx.reset();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // The pixel (x, y) of a 32-bit texture.
  static uint32_t Pixel(RVM_Texture& texture, int x, int y) {
    D3DLOCKED_RECT locked;
    texture.LockRect(locked);
    uint32_t value = reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch)[x];
    texture.UnlockRect();
    return value;
  }

  SDL_Window* window = nullptr;
  std::unique_ptr<RVM_Gfx> gfx;
  std::unique_ptr<RVM_Gui> gui;
};

}  // namespace

TEST_F(GuiRenderTest, TheRootCoversTheViewport) {
  EXPECT_EQ(gui->GetScreenSize().x, 320);
  EXPECT_EQ(gui->GetScreenSize().y, 240);
  EXPECT_EQ(gui->GetRoot()->GetSize().x, 320);
  EXPECT_EQ(gui->GetMousePos().x, 160);  // centred
}

TEST_F(GuiRenderTest, InitBuildsTheDefaultTextures) {
  RVM_Texture* track = gui->GetDefaultTexture(RVM_Gui::kTrack);
  ASSERT_TRUE(track->HasData());
  EXPECT_EQ(track->GetWidth(), 64);
  EXPECT_EQ(Pixel(*track, 10, 10), 0xFF28C8A0u);
  RVM_Texture* normal = gui->GetDefaultTexture(RVM_Gui::kButtonNormal);
  EXPECT_EQ(Pixel(*normal, 31, 31), 0xFFC8643Cu);
  EXPECT_EQ(Pixel(*gui->GetDefaultTexture(RVM_Gui::kButtonPressed), 0, 0), 0xFF64503Cu);
  RVM_Texture* horizontal = gui->GetDefaultTexture(RVM_Gui::kHorizontalTrack);
  EXPECT_EQ(horizontal->GetWidth(), 32);
  EXPECT_EQ(horizontal->GetHeight(), 16);
  EXPECT_EQ(Pixel(*horizontal, 31, 8), 0xFF0A0A1Eu);
  EXPECT_EQ(Pixel(*horizontal, 31, 7), 0u);
  RVM_Texture* vertical = gui->GetDefaultTexture(RVM_Gui::kVerticalTrack);
  EXPECT_EQ(Pixel(*vertical, 8, 31), 0xFF0A0A1Eu);
  EXPECT_FALSE(gui->GetDefaultTexture(RVM_Gui::kScrollArrow)->HasData());
  // Toggle textures fall back to the button textures.
  EXPECT_EQ(gui->GetToggleNormalTexture(), normal);
  EXPECT_EQ(gui->GetDefaultTexture(99), nullptr);
}

TEST_F(GuiRenderTest, ButtonTexturesFillTheMissingScrollTextures) {
  RVM_Texture normal, pressed;
  gfx->CreateTexture(&normal, 8, 8, 4, D3DFMT_A8R8G8B8, 1);
  gfx->CreateTexture(&pressed, 4, 4, 4, D3DFMT_A8R8G8B8, 1);
  gui->SetButtonTextures(&normal, &pressed, nullptr);
  EXPECT_EQ(gui->GetDefaultTexture(RVM_Gui::kButtonHover)->GetD3DTexture(), normal.GetD3DTexture());
  EXPECT_EQ(gui->GetDefaultTexture(RVM_Gui::kScrollArrow)->GetD3DTexture(), normal.GetD3DTexture());
  EXPECT_EQ(gui->GetDefaultTexture(RVM_Gui::kScrollThumb)->GetD3DTexture(), normal.GetD3DTexture());
  EXPECT_EQ(gui->GetDefaultTexture(RVM_Gui::kScrollArrowPressed)->GetD3DTexture(), pressed.GetD3DTexture());
  gui->SetToggleTextures(&pressed, &normal);
  EXPECT_EQ(gui->GetToggleHoverTexture()->GetD3DTexture(), pressed.GetD3DTexture());
  EXPECT_EQ(gui->GetTogglePressedTexture()->GetD3DTexture(), normal.GetD3DTexture());
  gui->SetCursorTexture(7, &normal);  // ignored
  gui->SetCursorTexture(0, nullptr);
}

TEST_F(GuiRenderTest, TheHorizontalTrackIsTheVerticalOneTransposed) {
  RVM_Texture source;
  gfx->CreateTexture(&source, 4, 8, 4, D3DFMT_A8R8G8B8, 1);
  D3DLOCKED_RECT locked;
  source.LockRect(locked);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x)
      reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF000000u | (y << 8) | x;
  source.UnlockRect();
  gui->BuildScrollBarBackgrounds(&source);
  RVM_Texture* horizontal = gui->GetDefaultTexture(RVM_Gui::kHorizontalTrack);
  ASSERT_EQ(horizontal->GetWidth(), 8);
  ASSERT_EQ(horizontal->GetHeight(), 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(*horizontal, x, y), 0xFF000000u | (x << 8) | y) << x << "," << y;
}

// The software OpenGL driver keeps two small blocks of its first draw call unreachable, which
// the leak checker of the sanitizer build reports; the drawn frame is checked without it.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(GuiRenderTest, AFrameDrawsTheTreeTheCursorAndTheDebugFrames) {
  RVM_Texture image;
  gfx->CreateTexture(&image, 16, 16, 4, D3DFMT_A8R8G8B8, 1);
  RVM_GuiTexField field;
  field.SetTexture(&image);
  EXPECT_TRUE(field.HasTexture());
  field.SetRect(10, 10, 60, 40);
  gui->AddWindow(&field);
  field.SetDebugLevel(2);
  field.SetClientOrigin(4, 4);
  gui->SetDragData(1, "EquipmentItem");
  gui->SetDragImage(&image);
  EXPECT_EQ(gui->GetDragImageField()->GetSize().x, 16);
  ASSERT_EQ(gfx->BeginScene(), 1);
  gui->Run(1, 1);
  gui->SetCursor(-1);
  gui->Run(1, 1);
  gfx->EndScene();
  field.SetTexture(nullptr);
  EXPECT_FALSE(field.HasTexture());
}
#endif

namespace {
// A window that tells whether its picture is loaded (not only named).
struct PictureWindow : RVM_GuiTexField {
  bool PictureLoaded() const { return m_Texture.HasData(); }
};
}  // namespace

// A game window's picture is read when the window is first drawn while shown, and then kept;
// until then the window has the picture's size from the file's header. A hidden window
// inside a shown one does not read it.
TEST_F(GuiRenderTest, AWindowPictureLoadsWhenTheWindowIsFirstDrawnShownAndStays) {
  const std::string file = std::string(BRASK_BUILD_DATA_DIR) + "/graphics/gui/ui_window_options.png";
  PictureWindow shown, drawn, missing, hiddenChild;
  for (PictureWindow* window : {&shown, &drawn, &missing}) gui->AddWindow(window);
  shown.AddChild(&hiddenChild);
  hiddenChild.Show(0);
  ASSERT_TRUE(hiddenChild.SetTextureWhenShown(file.c_str()));
  shown.Show(0);
  const auto frame = [&] {
    ASSERT_EQ(gfx->BeginScene(), 1);
    gui->Run(1, 1);
    gfx->EndScene();
  };
  // The first frame makes what every frame draws with; the pictures are counted after it.
  frame();
  const int created = gfx->GetCreatedTextureCount();
  ASSERT_TRUE(shown.SetTextureWhenShown(file.c_str()));
  ASSERT_TRUE(drawn.SetTextureWhenShown(file.c_str()));
  EXPECT_EQ(shown.GetSize().x, 900);
  EXPECT_EQ(shown.GetSize().y, 600);
  EXPECT_EQ(shown.GetTextureSize().x, 900);
  EXPECT_TRUE(shown.HasTexture());
  EXPECT_FALSE(shown.PictureLoaded());
  EXPECT_FALSE(drawn.PictureLoaded());
  EXPECT_EQ(gfx->GetCreatedTextureCount(), created);

  frame();
  EXPECT_TRUE(drawn.PictureLoaded());
  EXPECT_FALSE(shown.PictureLoaded());
  EXPECT_EQ(gfx->GetCreatedTextureCount(), created + 1);
  shown.Show(1);
  frame();
  EXPECT_TRUE(shown.PictureLoaded());
  EXPECT_FALSE(hiddenChild.PictureLoaded());
  EXPECT_EQ(shown.GetTextureSize().x, 900);
  const int loaded = gfx->GetCreatedTextureCount();
  shown.Show(0);
  shown.Show(1);
  frame();
  EXPECT_TRUE(shown.PictureLoaded());
  EXPECT_EQ(gfx->GetCreatedTextureCount(), loaded);

  // A picture that cannot be read leaves the window's size and no texture.
  missing.SetSize(30, 20);
  EXPECT_FALSE(missing.SetTextureWhenShown((std::string(BRASK_BUILD_DATA_DIR) + "/graphics/gui/none.png").c_str()));
  EXPECT_EQ(missing.GetSize().x, 30);
  EXPECT_FALSE(missing.HasTexture());
}
