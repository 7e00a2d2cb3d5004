#pragma once
// A hidden window with the graphics device, the input devices and the GUI root as the game
// has them; the SDL events pushed to the window reach the devices when they update, and the
// window's messages go to the window procedure given (none: the default one).

#include <string>

#include "SdlTestEvents.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/GameCtrl.h"
#include "platform/d3d9/D3D9.h"
#include "platform/win32/Window.h"

class GameDevices {
 public:
  using WindowProc = platform::LRESULT (*)(platform::HWND, uint32_t, platform::WPARAM, platform::LPARAM);

  GameDevices(const char* className, int width, int height, WindowProc procedure = nullptr) {
    using namespace platform;
    UseOffscreenVideo();
    D3DPrepareWindowCreation();
    RegisterClass({className, 0, procedure ? procedure : [](HWND w, uint32_t m, WPARAM wp, LPARAM lp) {
                     return DefWindowProc(w, m, wp, lp);
                   }});
    window = CreateWindow(className, className, WS_POPUP | WS_VISIBLE, 0, 0, width, height);
    if (!window) {
      error = "no window";
      return;
    }
    SetMainWindow(window);
    g_Gfx = new RVM_Gfx();
    g_Gfx->appSettings.window = window;
    g_Gfx->appSettings.windowed = 1;
    g_Gfx->CreateDevice(nullptr, 0);
    if (!g_Gfx->IsDeviceCreated()) error = "no graphics device";
    // The program's built-in font, which the world's labels and message log print with.
    g_DefaultFont = new RVM_Font();
    if (g_Gfx->IsDeviceCreated()) g_Gfx->CreateBuiltinFont(g_DefaultFont, 0xFF96DCFFu, 0xFF006473u);
    g_Input = new RVM_Input();
    g_Keyboard = new RVM_InputKeyboard();
    g_Mouse = new RVM_InputMouse();
    if (!g_Input->Create() || !g_Keyboard->Create() || !g_Mouse->Create(int32_t(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)))
      error = "no input devices";
    DrainMessages();
    g_Gui = new RVM_Gui();
    g_Gui->SetScreenSize(width, height);
    g_Gui->Init(g_Mouse, g_Gfx, g_Keyboard);
    g_Gui->UseAllMouseButtons();
    g_Gui->KeepDragOnDrop();
  }
  ~GameDevices() {
    delete g_Gui;
    g_Gui = nullptr;
    delete g_Mouse;
    g_Mouse = nullptr;
    delete g_Keyboard;
    g_Keyboard = nullptr;
    delete g_Input;
    g_Input = nullptr;
    delete g_DefaultFont;
    g_DefaultFont = nullptr;
    delete g_Gfx;
    g_Gfx = nullptr;
    resX = resY = -1;
    if (window) platform::DestroyWindow(window);
    DrainMessages();
  }
  GameDevices(const GameDevices&) = delete;
  GameDevices& operator=(const GameDevices&) = delete;

  platform::HWND window = nullptr;
  std::string error;
};
