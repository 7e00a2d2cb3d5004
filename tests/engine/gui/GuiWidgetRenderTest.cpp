// The widgets drawn into the back buffer and compared with stored images: a textured button
// in each of its states with its caption, a label with its icons, a window drawn from a
// nine-part frame, the same frame mirrored from one corner image, and a textured window
// with its close button.
#include "../gfx/GfxTestSupport.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "engine/gui/RVM_GuiTexButton.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiTexFieldScaleable.h"
#include "engine/gui/RVM_GuiText.h"
#include "engine/gui/RVM_InputMouse.h"

namespace {

int g_Buttons[8] = {};
int ButtonState(int button) { return g_Buttons[button]; }

class GuiWidgetRenderTest : public GfxImageTest {
 protected:
  void SetUp() override {
    GfxImageTest::SetUp();
    for (int& b : g_Buttons) b = 0;
    gui = std::make_unique<RVM_Gui>();
    gui->Init(&mouse, gfx.get(), nullptr);
    gui->SetButtonCallback(ButtonState);
    gui->SetCaptionColours(0xFFFFFFFF, 0xFFAAAAAA, 0xFFFFFF40);
    gui->SetFont(*gui->GetDefaultFont(), 0xFFFFFFFF);
  }
  void TearDown() override {
    gui.reset();
    GfxImageTest::TearDown();
  }
  // A texture of that size filled with fill and framed by a line of edge.
  void MakeTexture(RVM_Texture& texture, int w, int h, uint32_t fill, uint32_t edge) {
    ASSERT_EQ(gfx->CreateTexture(&texture, w, h, 4, D3DFMT_A8R8G8B8, 1), 1);
    D3DLOCKED_RECT locked;
    texture.LockRect(locked);
    texture.FillLocked(fill);
    texture.DrawLine(0, 0, w - 1, 0, edge);
    texture.DrawLine(0, h - 1, w - 1, h - 1, edge);
    texture.DrawLine(0, 0, 0, h - 1, edge);
    texture.DrawLine(w - 1, 0, w - 1, h - 1, edge);
    texture.UnlockRect();
  }
  void MoveTo(int x, int y) {
    RVM_Point p = gui->GetMousePos();
    mouse.m_X += float(x - p.x);
    mouse.m_Y += float(y - p.y);
  }
  // Processes the input of a frame (its cursor is cleared away), then draws the tree alone
  // on a dark ground.
  void DrawFrame() {
    Input();
    gfx->BeginScene();
    gfx->Clear(0xFF202020u);
    GuiSetRenderState(gfx.get());
    gui->GetRoot()->Draw();
    gfx->EndScene();
  }

  // A frame's input alone (it draws the cursor, inside a scene).
  void Input() {
    gfx->BeginScene();
    gui->Run(1, 0);
    gfx->EndScene();
  }

  RVM_InputMouse mouse;
  std::unique_ptr<RVM_Gui> gui;
};

}  // namespace

TEST_F(GuiWidgetRenderTest, AButtonInEachOfItsStates) {
  RVM_Texture normal, pressed, hover;
  MakeTexture(normal, 16, 16, 0xFF3050A0, 0xFF101830);
  MakeTexture(pressed, 16, 16, 0xFF203060, 0xFFA0B0C0);
  MakeTexture(hover, 16, 16, 0xFF6080D0, 0xFFE0E8F0);
  gui->SetButtonTextures(&normal, &pressed, &hover);
  RVM_GuiTexButton button;
  button.SetRect(8, 4, 88, 28);
  button.SetCaption("OK");
  gui->AddWindow(&button);
  const struct {
    const char* image;
    int cursorX, cursorY;
    bool down, enabled;
    int state;
  } cases[] = {
      {"gui_button_normal", 200, 200, false, true, 0},
      {"gui_button_hover", 40, 16, false, true, 0},
      {"gui_button_pressed", 40, 16, true, true, 1},
      {"gui_button_disabled", 40, 16, true, false, 0},
  };
  for (const auto& c : cases) {
    button.SetEnabled(c.enabled);
    MoveTo(c.cursorX, c.cursorY);
    g_Buttons[0] = c.down ? 1 : 0;
    DrawFrame();
    EXPECT_EQ(button.GetState(), c.state) << c.image;
    ExpectImage(c.image, ReadBack());
    g_Buttons[0] = 0;
    Input();
    button.TakeClicks();
  }
}

TEST_F(GuiWidgetRenderTest, ALabelWithIconsAlignedInItsRectangle) {
  RVM_Texture icon;
  MakeTexture(icon, 6, 10, 0xFFE04040, 0xFFFFFFFF);
  D3DLOCKED_RECT locked;
  icon.LockRect(locked);
  icon.DrawLine(1, 1, 1, 8, 0xFF40E040);  // a green column on the icon's left shows the mirroring
  icon.UnlockRect();
  RVM_GuiText label;
  label.SetRect(0, 0, 96, 32);
  label.SetText(u"HI |cF80THERE");
  label.SetAlignment(2, 2);
  label.SetIcons(&icon);
  gui->AddWindow(&label);
  label.SetWindowLevel(0);
  const RVM_Point size = label.GetTextSize();
  EXPECT_GT(size.x, 20);
  EXPECT_GT(size.y, 4);
  DrawFrame();
  ExpectImage("gui_label_icons", ReadBack());

  // At twice the font's size, right and bottom aligned, the icons centred on the text.
  label.SetFont(gui->GetDefaultFont(), 2.0f, 0xFFFFFFFF);
  label.SetText(u"AB");
  label.SetAlignment(3, 5);
  label.SetOffset(-14, -2);
  label.SetIconShift(0.0f);
  DrawFrame();
  ExpectImage("gui_label_icons_scaled", ReadBack());
  gui->GetDefaultFont()->scale = 1.0f;
}

TEST_F(GuiWidgetRenderTest, AWindowDrawnFromANinePartFrame) {
  RVM_Texture corner, edgeH, edgeV, background;
  MakeTexture(corner, 8, 8, 0xFFC08030, 0xFF603010);
  MakeTexture(edgeH, 8, 4, 0xFF30A060, 0xFF30A060);
  MakeTexture(edgeV, 4, 8, 0xFF3060A0, 0xFF3060A0);
  MakeTexture(background, 16, 16, 0xFF404040, 0xFF909090);
  RVM_FrameStyle style;
  style.topLeft = style.topRight = style.bottomLeft = style.bottomRight = &corner;
  style.top = style.bottom = &edgeH;
  style.left = style.right = &edgeV;
  style.background = &background;
  RVM_GuiTexFieldScaleable::MakeFrameStyleFromTextures(style);
  const int corners[8] = {0, 0, 8, 0, 0, 8, 8, 8};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(style.cornerOffsets[i], corners[i]) << i;
  EXPECT_EQ(style.edgeOffsets[1], 4);
  EXPECT_EQ(style.edgeOffsets[2], 4);
  EXPECT_EQ(style.insets[0], 4);
  EXPECT_EQ(style.insets[3], 4);
  // The tooltip's frame is the default one: a window without a frame of its own copies it.
  gui->SetToolTipFrameStyle(style);
  RVM_GuiTexFieldScaleable window;
  window.SetRect(12, 2, 84, 30);  // a tiled background: 72 x 28 is 4.5 by 1.75 images
  gui->AddWindow(&window);
  EXPECT_FALSE(window.GetBackground().HasData());
  DrawFrame();
  EXPECT_TRUE(window.GetBackground().HasData());
  ExpectImage("gui_frame_tiled", ReadBack());

  window.SetBackground(&background, 1, 2, 2, 2, 2);
  window.SetOpacity();
  window.SetExpand(2, 1);
  DrawFrame();
  ExpectImage("gui_frame_stretched", ReadBack());
}

TEST_F(GuiWidgetRenderTest, AFrameMirroredFromOneCornerImage) {
  RVM_Texture corner, background;
  ASSERT_EQ(gfx->CreateTexture(&corner, 8, 8, 4, D3DFMT_A8R8G8B8, 1), 1);
  D3DLOCKED_RECT locked;
  corner.LockRect(locked);
  corner.FillLocked(0);
  // A diagonal corner piece: red outside, yellow at its innermost column and row.
  for (int i = 0; i < 8; ++i) corner.DrawLine(i, 0, i, 7 - i, 0xFFD04040);
  corner.DrawLine(7, 0, 7, 7, 0xFFE0E040);
  corner.DrawLine(0, 7, 7, 7, 0xFFE0E040);
  corner.UnlockRect();
  MakeTexture(background, 8, 8, 0xFF305030, 0xFF305030);
  RVM_GuiTexFieldScaleable window;
  window.SetFrameFromCornerTexture(&corner);
  window.SetBackground(&background, 1, 0, 0, 0, 0);
  window.SetRect(16, 6, 80, 26);
  gui->AddWindow(&window);
  DrawFrame();
  ExpectImage("gui_frame_from_corner", ReadBack());
}

TEST_F(GuiWidgetRenderTest, ATexturedWindowWithItsCloseButton) {
  RVM_Texture page, closeNormal, closePressed, closeHover;
  MakeTexture(page, 32, 32, 0xFF506070, 0xFFC0C0C0);
  MakeTexture(closeNormal, 8, 8, 0xFFA03030, 0xFFFFFFFF);
  MakeTexture(closePressed, 8, 8, 0xFF601010, 0xFFFFFFFF);
  MakeTexture(closeHover, 8, 8, 0xFFE05050, 0xFFFFFFFF);
  gui->SetCloseButtonTextures(&closeNormal, &closePressed, &closeHover);
  RVM_GuiTexFieldEx window;
  window.SetTexture(&page);
  window.SetRect(8, 2, 88, 30);
  gui->AddWindow(&window);
  RVM_GuiTexButton& close = window.GetCloseButton();
  close.SetCaption("");
  close.SetRect(66, 4, 76, 14);
  close.Show(1);
  MoveTo(200, 200);
  DrawFrame();
  ExpectImage("gui_window_close", ReadBack());
  // A click on the close button hides the window in that frame: nothing but the ground.
  MoveTo(80, 10);
  g_Buttons[0] = 1;
  Input();
  g_Buttons[0] = 0;
  DrawFrame();
  EXPECT_FALSE(window.IsVisible());
  for (uint32_t pixel : ReadBack()) ASSERT_EQ(pixel, 0xFF202020u);
}

TEST_F(GuiWidgetRenderTest, TheStartMenusArrowTakesItsImagesSize) {
  // As the start menu builds it: the normal image, and the hover image for both other states.
  RVM_Texture left, over;
  ASSERT_EQ(gfx->LoadTexture(&left, Data("graphics\\gui\\ui_button_left.png").c_str()), 1);
  ASSERT_EQ(gfx->LoadTexture(&over, Data("graphics\\gui\\ui_button_left_over.png").c_str()), 1);
  RVM_GuiTexButton arrow;
  arrow.SetPos(10, 1);
  arrow.SetNormalTexture(&left, true);
  arrow.SetPressedTexture(&over);
  arrow.SetHoverTexture(&over);
  EXPECT_EQ(arrow.GetSize().x, 24);
  EXPECT_EQ(arrow.GetSize().y, 30);
  gui->AddWindow(&arrow);
  const struct {
    int cursorX;
    uint32_t fill;
  } cases[] = {{200, 0xFF405060}, {20, 0xFF5878A0}};
  for (const auto& c : cases) {
    MoveTo(c.cursorX, 10);
    DrawFrame();
    EXPECT_EQ(gfx->GetDevice()->TestReadPixel(13, 4) | 0xFF000000u, c.fill) << c.cursorX;
    EXPECT_EQ(gfx->GetDevice()->TestReadPixel(35, 4) | 0xFF000000u, 0xFF202020u);  // past its right edge
  }
}
