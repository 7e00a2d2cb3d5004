#pragma once
// The GUI manager over a graphics object, fed with mouse and key events through the window
// layer's message queue as the game's window procedure feeds it: mouse moves and left button
// messages become the cursor and queued button events, navigation keys and characters go to
// the focused field. Optionally the cursor and wheel come from the DirectInput mouse instead.

#include <memory>
#include <string>

#include "../gfx/GfxTestSupport.h"
#include "SdlTestEvents.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "platform/win32/Messages.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/Window.h"

inline RVM_Gui* g_WidgetTestGui = nullptr;

inline platform::LRESULT WidgetTestWindowProc(platform::HWND window, uint32_t message, platform::WPARAM wParam,
                                              platform::LPARAM lParam) {
  using namespace platform;
  RVM_Gui* gui = g_WidgetTestGui;
  if (gui) {
    const int x = GetXLParam(lParam), y = GetYLParam(lParam);
    switch (message) {
      case WM_MOUSEMOVE:
        gui->SetMouseWindowPos(x, y);
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
        gui->SetMouseWindowPos(x, y);
        gui->QueueMouseEvent(0, message == WM_LBUTTONDOWN ? 0 : 1, x, y);
        return 0;
      case WM_KEYDOWN: {
        int code = 0;
        switch (wParam) {
          case VK_END: code = 1; break;
          case VK_HOME: code = 2; break;
          case VK_LEFT: code = 17; break;
          case VK_UP: code = 18; break;
          case VK_RIGHT: code = 19; break;
          case VK_DOWN: code = 20; break;
          case VK_DELETE: code = 24; break;
          default: break;
        }
        if (code) gui->SendKey(code, int(lParam));
        return 0;
      }
      case WM_CHAR:
        gui->SendKey(int(wParam), int(lParam));
        return 0;
      default: break;
    }
  }
  return DefWindowProc(window, message, wParam, lParam);
}

class WidgetTest : public GfxImageTest {
 protected:
  static constexpr int kScreenW = 320, kScreenH = 240;

  void SetUp() override { Start(false); }

  // With mouseDevice the GUI reads the DirectInput mouse (and its wheel).
  void Start(bool mouseDevice) {
    GfxImageTest::SetUp();
    ASSERT_TRUE(platform::RegisterClass({"BraskWidgetTest", 0, WidgetTestWindowProc}));
    window = platform::CreateWindow("BraskWidgetTest", "widgets", platform::WS_POPUP | platform::WS_VISIBLE, 0, 0,
                                    kScreenW, kScreenH);
    ASSERT_NE(window, nullptr);
    platform::SetMainWindow(window);
    DrainMessages();
    if (mouseDevice) {
      input = std::make_unique<RVM_Input>();
      g_Input = input.get();
      ASSERT_TRUE(input->Create());
      mouse = std::make_unique<RVM_InputMouse>();
      ASSERT_TRUE(mouse->Create(platform::DISCL_NONEXCLUSIVE | platform::DISCL_FOREGROUND));
    }
    gui = std::make_unique<RVM_Gui>();
    gui->Init(mouse.get(), gfx.get(), nullptr);
    gui->SetCursor(-1);
    ASSERT_EQ(gfx->CreateBuiltinFont(&font, 0xFFFFFFFFu, 0xFFC0C0C0u), 1);
    gui->SetFont(font, 0xFFFFFFFFu);
    gfx->SetFont(&font, 1.0f, 0xFFFFFFFFu);
    g_WidgetTestGui = gui.get();
  }

  void TearDown() override {
    g_WidgetTestGui = nullptr;
    gui.reset();
    mouse.reset();
    g_Input = nullptr;
    input.reset();
    if (window) platform::DestroyWindow(window);
    DrainMessages();
    GfxImageTest::TearDown();
  }

  // Hands the queued messages to the window procedure, then runs one GUI frame.
  void Frame() {
    platform::MSG message;
    while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
      platform::TranslateMessage(&message);
      platform::DispatchMessage(&message);
    }
    if (mouse) mouse->Update();
    gfx->BeginScene();
    gfx->Clear(0xFF000000u);
    gui->Run(1, 1);
    gfx->EndScene();
  }

  void MoveTo(int x, int y) {
    PushMotion(window, x, y, 0, 0);
    Frame();
  }
  void Press(int x, int y) {
    PushMotion(window, x, y, 0, 0);
    PushButton(window, SDL_BUTTON_LEFT, true, x, y);
    Frame();
  }
  void Release(int x, int y) {
    PushMotion(window, x, y, 0, 0);
    PushButton(window, SDL_BUTTON_LEFT, false, x, y);
    Frame();
  }
  void Click(int x, int y) {
    Press(x, y);
    Release(x, y);
  }
  // Press at from, move to to (a frame each), release there.
  void Drag(RVM_Point from, RVM_Point to) {
    Press(from.x, from.y);
    MoveTo((from.x + to.x) / 2, (from.y + to.y) / 2);
    MoveTo(to.x, to.y);
    Release(to.x, to.y);
  }
  void Type(const char* text) {
    PushText(window, text);
    Frame();
  }
  void Key(SDL_Scancode key, uint16_t modifiers = 0) {
    PushKey(window, key, true, modifiers);
    PushKey(window, key, false, modifiers);
    Frame();
  }
  void CtrlKey(SDL_Scancode key) {
    PushKey(window, SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
    Key(key, KMOD_LCTRL);
    PushKey(window, SDL_SCANCODE_LCTRL, false);
    Frame();
  }
  void Wheel(int notches) {
    PushWheel(window, notches);
    Frame();
  }

  // A 32-bit texture of one colour.
  void MakeTexture(RVM_Texture& texture, int w, int h, uint32_t colour) {
    gfx->CreateTexture(&texture, w, h, 4, D3DFMT_A8R8G8B8, 1);
    texture.ColorFill(colour);
  }

  platform::HWND window = nullptr;
  std::unique_ptr<RVM_Input> input;
  std::unique_ptr<RVM_InputMouse> mouse;
  std::unique_ptr<RVM_Gui> gui;
  RVM_Font font;
};

// A widget test on the DirectInput mouse with a keyboard device as well: g_Keyboard and g_Gui
// point at the test's keyboard and GUI manager until it ends.
class KeyboardWidgetTest : public WidgetTest {
 protected:
  void SetUp() override {
    Start(true);
    keyboard = std::make_unique<RVM_InputKeyboard>();
    ASSERT_TRUE(keyboard->Create());
    g_Keyboard = keyboard.get();
    g_Gui = gui.get();
  }
  void TearDown() override {
    g_Gui = nullptr;
    g_Keyboard = nullptr;
    keyboard.reset();
    WidgetTest::TearDown();
  }

  std::unique_ptr<RVM_InputKeyboard> keyboard;
};
