// The shell's calls into the engine's objects. Groups whose subsystem is not part of the
// build yet keep the least behaviour (nothing to create, no GUI, no controller) in its place.
#include "game/control/EngineLinks.h"

#include <algorithm>
#include <cmath>

#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/FileList.h"
#include "core/Log.h"
#include "core/NumericCast.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_FontStyles.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/GameConfig.h"
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"
#include "platform/dinput/DirectInput.h"
#include "platform/win32/Display.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Messages.h"
#include "platform/win32/ShellExecute.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/Window.h"

#include "engine/gui/RVM_Gui.h"
#include "engine/media/RVM_VideoPlayerEnhanced.h"
#include "engine/media/SlideShowPlayer.h"
#include "game/control/FinishProgramStruct.h"
#include "engine/media/SoundManager.h"
#include "game/control/GameCtrl.h"

// --- window and system ---------------------------------------------------------------------

namespace {

// Turns plain function calls into work on the window, graphics, input, GUI, sound, video and
// controller objects, most of them reached through globals such as g_Gfx, g_Input and g_Gui.
// Objects are allocated first and their devices created later, so CreateGraphicsObject and
// CreateInputObjects must run before the functions that use those pointers untested. Window
// messages travel from the pump functions through Dispatch to WindowProcedure, which hands them to
// MainWndProc. Shared textures are owned here and lent to the GUI by slot number, and they are
// deleted before the graphics device or object goes.
platform::HWND MainHandle() { return platform::GetMainWindow(); }

platform::LRESULT WindowProcedure(platform::HWND window, uint32_t message, platform::WPARAM wParam,
                                  platform::LPARAM lParam) {
  return MainWndProc(window, message, wParam, lParam);
}

// A quit message (a termination signal posts one) ends the program as closing the window
// does.
void Dispatch(const platform::MSG& message) {
  // A quit message belongs to no window, so dispatching it would reach no window procedure. It is
  // turned into a close message for the main window, or into the quit flag when there is no window
  // to close.
  if (message.message == platform::WM_QUIT) {
    if (platform::HWND window = MainHandle()) platform::SendMessage(window, platform::WM_CLOSE, 0, 0);
    else g_QuitRequested = true;
    return;
  }
  platform::TranslateMessage(&message);
  platform::DispatchMessage(&message);
}

platform::RECT g_ClientRect;

}  // namespace

// Must run before CreateMainWindow is called with the same class name. The two style bits make the
// whole client area redraw when its width or height changes.
void RegisterWindowClass(const char* className) {
  platform::WindowClass windowClass;
  windowClass.className = className;
  windowClass.style = platform::CS_HREDRAW | platform::CS_VREDRAW;
  windowClass.windowProc = WindowProcedure;
  platform::RegisterClass(windowClass);
}

void PumpThreadMessages(bool drain) {
  platform::MSG message;
  // With drain set, the queue is emptied and the call returns at once, even if nothing was
  // waiting. Without it, the call below blocks until one message arrives and handles just that
  // one.
  if (drain) {
    while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) Dispatch(message);
    return;
  }
  platform::GetMessage(&message, nullptr, 0, 0);
  Dispatch(message);
}

void PumpMainWindowMessages() {
  platform::HWND window = MainHandle();
  // Without this test a null window would turn the filter off, and the loop would take messages of
  // the whole thread.
  if (!window) return;
  platform::MSG message;
  while (platform::PeekMessage(&message, window, 0, 0, platform::PM_REMOVE)) Dispatch(message);
}

bool CreateMainWindow(const MainWindowRequest& request) {
  // These values stay in force for full screen: a plain overlapped window with the system's
  // default size. Only a windowed request applies its own style and size.
  uint32_t style = platform::WS_OVERLAPPED;
  int32_t width = platform::CW_USEDEFAULT, height = platform::CW_USEDEFAULT;
  if (request.windowed) {
    style = request.titleBar ? platform::WS_OVERLAPPEDWINDOW : platform::WS_POPUP;
    // The border bits are added to either style, so a popup without a title bar can still have a
    // sizing frame.
    if (request.border) style |= platform::WS_BORDER | platform::WS_THICKFRAME;
    width = request.width;
    height = request.height;
  }
  platform::HWND window = platform::CreateWindow(request.className, request.title, style, platform::CW_USEDEFAULT,
                                                 platform::CW_USEDEFAULT, width, height);
  if (!window) return false;
  platform::SetWindowProc(window, WindowProcedure);
  // MainHandle depends on this call, so it comes before the signal handlers are installed: a quit
  // message they cause can then find a window to close.
  platform::SetMainWindow(window);
  platform::InstallQuitSignalHandlers();
  if (request.windowed) {
    if (request.center) {
      const WindowRect& area = request.workArea;
      // Adding the area's left edge keeps the window on its monitor when that monitor does not
      // start at 0. With an area from 1920 to 3840 and a width of 1280, x is 1920 + 640 / 2 =
      // 2240.
      int x = area.left + (area.right - area.left - request.width) / 2;
      int y = area.top + (area.bottom - area.top - request.height) / 2;
      // SWP_NOSIZE makes the call ignore the two zeros given as size, so only the position
      // changes.
      platform::SetWindowPos(window, x, y, 0, 0, platform::SWP_NOSIZE);
    }
    platform::ShowWindow(window, platform::SW_SHOWNORMAL);
    platform::UpdateWindow(window);
  } else {
    platform::SetWindowPos(window, 0, 0, 0, 0, platform::SWP_NOREDRAW);
  }
  platform::GetClientRect(window, &g_ClientRect);
  return true;
}

void* GetMainWindow() { return MainHandle(); }

void DestroyMainWindow() {
  // The stored handle can outlive its window, for example after the user closed it, so it is
  // checked with the system before it is destroyed.
  if (platform::HWND window = MainHandle(); window && platform::IsWindow(window)) platform::DestroyWindow(window);
}

void MinimizeWindow(void* window) {
  if (window) platform::ShowWindow(static_cast<platform::HWND>(window), platform::SW_MINIMIZE);
}

intptr_t DefaultWindowProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return platform::DefWindowProc(static_cast<platform::HWND>(window), message, wParam, lParam);
}

void ReadClientRect(void* window) {
  if (window) platform::GetClientRect(static_cast<platform::HWND>(window), &g_ClientRect);
}

void ShowSystemCursor() { platform::ShowCursor(true); }

void ShowErrorBox(const char* text, const char* caption) {
  platform::MessageBox(MainHandle(), text, caption, platform::MB_OK);
}

void SendCapsLockOff() { platform::SwitchCapsLockOff(); }
bool OpenWithDesktop(const char* path) { return platform::ShellExecuteOpen(path); }

bool GetMonitorWorkArea(int index, WindowRect& area) {
  platform::RECT rect;
  // On failure the caller's area keeps its former contents.
  if (!platform::GetMonitorWorkArea(index, &rect)) return false;
  area = WindowRect{rect.left, rect.top, rect.right, rect.bottom};
  return true;
}

WindowRect GetDesktopRect() {
  platform::RECT rect;
  platform::GetDesktopRect(&rect);
  return WindowRect{rect.left, rect.top, rect.right, rect.bottom};
}

// --- graphics ------------------------------------------------------------------------------

namespace {

// The textures the GUI shares, loaded after the engine start; released with the device.
constexpr int kSharedTextureCount = 16;
// A slot's index fixes its role in the GUI: LoadSharedTexturesIntoGui fills the slots and
// AssignSharedTexturesToGui reads them by the same numbers.
RVM_Texture* g_SharedTextures[kSharedTextureCount] = {};

void ReleaseSharedTextures() {
  // The loop takes each pointer by reference so that the null is stored in the array itself. A
  // second call then deletes only nulls, which lets several shutdown steps call this function.
  for (RVM_Texture*& texture : g_SharedTextures) {
    delete texture;
    texture = nullptr;
  }
}

// Waits for one window message while the device is lost; false once the program is to end.
bool WaitForMessageWhileDeviceLost() {
  // Blocking here keeps the program from spinning while it cannot draw. The flag is read after the
  // message is handled, so a quit caused by that message counts at once.
  PumpThreadMessages(false);
  return !g_QuitRequested;
}

// Expects a depth in bits, not a D3DFORMAT number. Any value other than 16 or 24, including 0,
// selects the 32-bit format with alpha.
D3DFORMAT FormatOfBits(int bits) {
  if (bits == 16) return D3DFMT_R5G6B5;
  if (bits == 24) return D3DFMT_R8G8B8;
  return D3DFMT_A8R8G8B8;
}

}  // namespace

void CreateGraphicsObject() {
  if (!g_Gfx) g_Gfx = new RVM_Gfx();
}

bool HasGraphicsObject() { return g_Gfx != nullptr; }

void ReportGraphicsError(const char* message) {
  // The graphics object reports the error first, because RaiseError does not return. The text is
  // passed as an argument to "%s" so that a percent sign in it is not read as a format.
  if (g_Gfx) g_Gfx->Error("%s", message);
  RaiseError("%s", message);
}

// Only the threading and windowed switches are stored; the unnamed parameters have no effect.
// CreateGraphicsDevice writes both settings again, so its arguments win.
void SetGraphicsSwitches(int multiThread, bool, bool windowed, int, double, int, int) {
  g_Gfx->appSettings.multiThreadD3d = multiThread;
  g_Gfx->appSettings.windowed = windowed ? 1 : 0;
}

int GetAdapterCount() { return platform::GetAdapterCount(); }
void SetGraphicsAdapter(int adapter) { g_Gfx->adapter = uint32_t(adapter); }

bool GetAdapterDisplayMode(int adapter, DisplayMode& mode, std::string& errorText) {
  // The query works on whichever adapter is selected in g_Gfx, so the wanted one is selected for
  // the call only. The former one is put back before the result is tested, which covers the
  // failure path too.
  uint32_t previous = g_Gfx->adapter;
  g_Gfx->adapter = uint32_t(adapter);
  D3DDISPLAYMODE current = {};
  bool ok = g_Gfx->GetAdapterDisplayMode(current);
  g_Gfx->adapter = previous;
  if (!ok) {
    errorText = DXGetErrorString9(g_Gfx->lastResult);
    return false;
  }
  // The format field receives the D3DFORMAT number here, whereas the functions that pass it to
  // FormatOfBits take it as a depth in bits.
  mode = DisplayMode{int(current.Width), int(current.Height), int(current.RefreshRate), int(current.Format)};
  return true;
}

bool IsWideDesktop() { return g_Gfx->IsWideDesktop(); }
// No graphics object counts as windowed.
bool IsGfxWindowed(RVM_Gfx* gfx) { return !gfx || gfx->IsWindowed(); }

void RestoreDesktopDisplayMode() {
  if (platform::HWND window = MainHandle()) platform::RestoreDisplayMode(window);
}

float GfxFrameRate(RVM_Gfx* gfx) { return gfx ? gfx->GetFrameRate() : 0.0f; }
void GfxPrintOverlay(RVM_Gfx* gfx, int x, int y, bool rightAligned, const char* text) {
  if (!gfx || !gfx->IsDeviceCreated()) return;
  // Text can be printed inside a scene the caller has open or outside one. Only a scene opened
  // here is ended here; ending the caller's would cut off the rest of its drawing.
  bool opened = !gfx->IsInScene();
  if (opened) gfx->BeginScene();
  if (rightAligned) gfx->PrintfRight(x, y, "%s", text);
  else gfx->Printf(x, y, "%s", text);
  if (opened) gfx->EndScene();
}
void LogDeviceInfo() { g_Gfx->LogDeviceInfo(); }

bool HasDisplayModes(int bits) {
  DynaMem<D3DDISPLAYMODE> modes;
  g_Gfx->GetDisplayModes(modes, FormatOfBits(bits));
  return modes.GetCount() > 0;
}

bool IsDisplayModeListed(const DisplayMode& mode) {
  D3DDISPLAYMODE wanted = {uint32_t(mode.width), uint32_t(mode.height), uint32_t(mode.refreshRate),
                           FormatOfBits(mode.format)};
  return g_Gfx->IsDisplayModeAvailable(wanted);
}

void FindClosestDisplayMode(DisplayMode& mode) {
  D3DDISPLAYMODE wanted = {uint32_t(mode.width), uint32_t(mode.height), uint32_t(mode.refreshRate),
                           FormatOfBits(mode.format)};
  g_Gfx->FindClosestDisplayMode(wanted);
  // Size and rate are copied back but not the format, which in the caller's structure is a bit
  // depth and not a D3DFORMAT number.
  mode.width = int(wanted.Width);
  mode.height = int(wanted.Height);
  mode.refreshRate = int(wanted.RefreshRate);
}

std::vector<int> ListRefreshRates(int width, int height) {
  std::vector<int> result;
  for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}) {
    DynaMem<int> rates;
    g_Gfx->GetRefreshRates(rates, format, width, height);
    for (int i = 0; i < rates.GetCount(); ++i) result.push_back(*rates.GetAt(i));
  }
  // Sorting merges the lists of the two formats but drops no duplicates: 60 and 75 listed for both
  // give 60, 60, 75, 75.
  std::sort(result.begin(), result.end());
  return result;
}

void GetVertexProcessingCaps(int& maxActiveLights, int& vertexShaderVersion) {
  D3DCAPS9 caps = {};
  g_Gfx->GetCaps(caps);
  maxActiveLights = int(caps.MaxActiveLights);
  // Packing the version into one number lets callers compare it directly: 3.0 becomes 300 and 2.0
  // becomes 200.
  vertexShaderVersion = int(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion) * 100 +
                            D3DSHADER_VERSION_MINOR(caps.VertexShaderVersion));
}

void CreateGraphicsDevice(const DisplayMode& mode, bool windowed, int vsync, int hvproc, int refRast, int multiThread) {
  RVM_GfxAppSettings& settings = g_Gfx->appSettings;
  // The settings are filled in before CreateDevice is called, and the main window must exist by
  // then because its handle is one of them.
  settings.window = MainHandle();
  settings.windowed = windowed ? 1 : 0;
  settings.hvproc = hvproc;
  settings.refRast = refRast;
  settings.multiThreadD3d = multiThread;
  // While the device is lost, this callback handles window messages one at a time and its false
  // result reports that the program is to end.
  settings.waitForMessage = WaitForMessageWhileDeviceLost;
  D3DDISPLAYMODE device = {uint32_t(mode.width), uint32_t(mode.height), uint32_t(mode.refreshRate),
                           FormatOfBits(mode.format)};
  // The mode is passed as a local copy, so anything written through the pointer does not reach the
  // caller's mode.
  g_Gfx->CreateDevice(&device, vsync);
}

// Bytes are divided down to whole megabytes, dropping the remainder.
int GetFreeVideoMemoryMB() { return int(g_Gfx->GetAvailableTextureMem() / (1024u * 1024u)); }

void FinishDeviceSetup() {
  g_Gfx->EnableZBuffer(true);
  g_Gfx->SetDefaultTextureExtensions("dds", "dds");
}

void ShowStartupLogo(const char* file) {
  RVM_Texture logo;
  g_Gfx->LoadTexture(&logo, file);
  g_Gfx->Clear(D3DCOLOR_ARGB(255, 0, 0, 0));
  g_Gfx->BeginScene();
  int width = logo.GetWidth(), height = logo.GetHeight();
  int x = (g_Gfx->GetScreenWidth() - width) / 2;
  // The logo is centred across and its lower edge stays 32 pixels above the bottom. On a 1024 x
  // 768 screen a 512 x 128 logo lands at x 256, y 608.
  int y = g_Gfx->GetScreenHeight() - 32 - height;
  g_Gfx->SetTexture(&logo);
  g_Gfx->DrawScreenQuad(x, y, x + width, y + height, D3DCOLOR_ARGB(255, 255, 255, 255));
  // The logo is a local object that dies at the end of this function, so the device must not keep
  // it as its current texture.
  g_Gfx->SetTexture(nullptr);
  g_Gfx->EndScene();
  g_Gfx->Present();
}

void GetDeviceLimits(int& maxTextureWidth, int& maxTextureHeight, int& pixelShaderVersion) {
  D3DCAPS9 caps = {};
  g_Gfx->GetCaps(caps);
  maxTextureWidth = int(caps.MaxTextureWidth);
  maxTextureHeight = int(caps.MaxTextureHeight);
  pixelShaderVersion = int(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion) * 100 +
                           D3DSHADER_VERSION_MINOR(caps.PixelShaderVersion));
}

void CreateBuiltinFont() { g_Gfx->CreateBuiltinFont(g_DefaultFont, 0xFF96DCFFu, 0xFF006473u); }
// The styles of cfg/fonts.cfg, the file the controller's font loader reads.
void LoadFontStyles(const char*) { GameCtrl::LoadFonts(); }

bool SetBuiltinFontAsDefault() {
  // A font without glyphs cannot show text, so the current font is left as it is and the caller is
  // told by the false result.
  if (!g_DefaultFont || g_DefaultFont->glyphCount <= 0) return false;
  g_Gfx->SetFont(g_DefaultFont);
  return true;
}

void SetNoTextures(bool on) {
  // The global and the graphics object's own switch are set together so that they agree.
  g_NoTextures = on ? 1 : 0;
  g_Gfx->noTextures = g_NoTextures;
}

void LoadTextureCatalogue(const char* file, const char* languageDir) {
  g_Gfx->LoadTextureCatalogue(file, "LANG\\", languageDir);
}

void LoadSharedTexturesIntoGui() {
  // The order is a contract with AssignSharedTexturesToGui: 0 to 2 close button, 3 to 6 cursors, 7
  // to 10 scroll bar, 11 to 13 button, 14 and 15 check box. Moving a file here means changing the
  // index there. A file listed twice is loaded into two separate textures.
  static const char* const kFiles[kSharedTextureCount] = {
      "graphics\\gui\\ui_button_close.png",
      "graphics\\gui\\ui_button_close_over.png",
      "graphics\\gui\\ui_button_close_over.png",
      "graphics\\gui\\ui_cursor_01.png",
      "graphics\\gui\\ui_cursor_02.png",
      "graphics\\gui\\ui_cursor_03.png",
      "graphics\\gui\\ui_cursor_04.png",
      "graphics\\gui_2\\windows\\scrollbar_bg_24_84.png",
      "graphics\\gui_2\\windows\\scrollbar_schieber_24_81.png",
      "graphics\\gui_2\\windows\\scrollbar_pfeil_24_24.png",
      "graphics\\gui_2\\windows\\scrollbar_pfeil_24_24.png",
      "graphics\\gui_2\\windows\\button_normal.png",
      "graphics\\gui_2\\windows\\button_pressed.png",
      "graphics\\gui_2\\windows\\button_highlight.png",
      "graphics\\gui_2\\windows\\checkbox_bg.png",
      "graphics\\gui_2\\windows\\checkbox_checked.png",
  };
  // Frees the textures of an earlier call, whose pointers the loop would otherwise overwrite and
  // leak.
  ReleaseSharedTextures();
  for (int i = 0; i < kSharedTextureCount; ++i) {
    g_SharedTextures[i] = new RVM_Texture();
    g_Gfx->LoadTexture(g_SharedTextures[i], kFiles[i]);
  }
  // This does nothing when there is no GUI, so CreateGui has to come before this function for the
  // skin to be applied.
  AssignSharedTexturesToGui(g_SharedTextures, kSharedTextureCount);
}

void SetGraphicsTextureFolders() { g_Gfx->SetTextureSearchDirectories("graphics\\objects\\shared_textures", "."); }

void ReleaseGraphicsDevice() {
  // Textures go first, while the device they were loaded through still exists.
  ReleaseSharedTextures();
  if (g_Gfx) g_Gfx->ReleaseDevice();
}

void DeleteGraphicsObject() {
  ReleaseSharedTextures();
  delete g_Gfx;
  g_Gfx = nullptr;
}

RVM_Gfx* GetGfx() { return g_Gfx; }

int32_t TakeEngineWarningRepeatCount() {
  // Reading and resetting belong together: each call returns only the repeats counted since the
  // previous one.
  int32_t count = RVM_GetWarningRepeatCount();
  RVM_SetWarningRepeatCount(0);
  return count;
}

// --- input ---------------------------------------------------------------------------------

void CreateInputObjects() {
  // Each object is created only if missing, so a repeated call keeps the existing ones. Nothing is
  // opened yet; the Create...Device functions below do that and use these pointers without a test.
  if (!g_Input) g_Input = new RVM_Input();
  if (!g_Keyboard) g_Keyboard = new RVM_InputKeyboard();
  if (!g_Mouse) g_Mouse = new RVM_InputMouse();
  if (!g_DefaultFont) g_DefaultFont = new RVM_Font();
}

void CreateInputDevice() {
  g_Input->Create();
  WriteLog("RVM_Input init");
}

void CreateKeyboardDevice() {
  g_Keyboard->Create();
  WriteLog("RVM_Keybord init");
}

void CreateMouseDevice(bool nonExclusive) {
  // Foreground access delivers mouse data only while the window is active. Exclusive access
  // additionally keeps other programs from taking the mouse exclusively at the same time.
  g_Mouse->Create(int32_t(platform::DISCL_FOREGROUND |
                          (nonExclusive ? platform::DISCL_NONEXCLUSIVE : platform::DISCL_EXCLUSIVE)));
  WriteLog("RVM_Mouse init");
}

void SetMouseAcceleration(float accel, float accelMax) {
  if (g_Mouse) g_Mouse->SetAcceleration(accel, accelMax);
}

bool IsKeyHeld(RVM_InputKeyboard* keyboard, uint8_t code) { return keyboard && keyboard->IsKeyDown(code); }

void DeleteMouse() {
  delete g_Mouse;
  g_Mouse = nullptr;
}

void DeleteKeyboard() {
  delete g_Keyboard;
  g_Keyboard = nullptr;
}

void DeleteDefaultFont() {
  // The font styles are freed while the default font still exists; the font itself follows.
  FreeFontStyles();
  delete g_DefaultFont;
  g_DefaultFont = nullptr;
}

void DeleteInput() {
  delete g_Input;
  g_Input = nullptr;
}

RVM_InputKeyboard* GetKeyboard() { return g_Keyboard; }

// --- GUI ---------------------------------------------------------------------------------


void CreateGui(bool useMouseDevice) {
  if (!g_Gui) g_Gui = new RVM_Gui();
  // Passing null leaves the GUI without a mouse device; ForwardMouseMessageToGui can then supply
  // moves and clicks from window messages. Init runs on every call, even when the GUI already
  // exists.
  g_Gui->Init(useMouseDevice ? g_Mouse : nullptr);
  g_Gui->UseAllMouseButtons();
  if (g_DefaultFont) g_Gui->SetFont(*g_DefaultFont, 0xFFFFFFFFu);
  // The item windows decide themselves when a drop ends a drag.
  g_Gui->KeepDragOnDrop();
}

void DeleteGui() {
  delete g_Gui;
  g_Gui = nullptr;
}

RVM_Gui* GetGui() { return g_Gui; }
// The two values change places on the way: SendKey takes the code first and the message's lParam
// second.
void GuiSendKey(RVM_Gui* gui, intptr_t lParam, int code) { gui->SendKey(code, int(lParam)); }
// Characters go down the focused-field chain as the navigation keys do, unless the GUI
// blocks the keyboard.
void GuiSendCharacter(RVM_Gui* gui, uintptr_t character, intptr_t lParam) {
  gui->SendKey(int(character), int(lParam));
}

String GuiMouseOverlayText(RVM_Gui* gui, bool withFieldName) {
  // The cursor relative to the focused field (the root when nothing is focused).
  RVM_Point p = gui->GetMousePos();
  if (RVM_GuiField* focused = gui->GetFocusedField()) {
    RVM_Point origin = focused->GetScreenPos();
    // Subtracting the field's screen position gives local coordinates: a cursor at 410/300 over a
    // field at 400/250 shows as 10/50.
    p.x -= origin.x;
    p.y -= origin.y;
  }
  String text;
  text.Format("\nMousePos: %d/%d", p.x, p.y);
  if (withFieldName) {
    // The field under the mouse can differ from the focused one used for the position, and there
    // may be none, in which case the name line is left out.
    if (RVM_GuiField* field = gui->GetFieldUnderMouse()) {
      String name;
      name.Format("\nGuiName: %s", field->GetName());
      text += name;
    }
  }
  return text;
}

void AssignSharedTexturesToGui(RVM_Texture** t, int count) {
  // The highest index read below is 15, so a shorter array is refused as a whole and the GUI keeps
  // its present skin.
  if (!g_Gui || count < 16) return;
  g_Gui->SetCloseButtonTextures(t[0], t[2], t[1]);
  // Cursors 0 to 3 come from slots 3 to 6.
  for (int i = 0; i < 4; ++i) g_Gui->SetCursorTexture(i, t[3 + i]);
  g_Gui->BuildScrollBarBackgrounds(t[7]);
  g_Gui->SetScrollBarTextures(t[9], t[10], t[8]);
  g_Gui->SetButtonTextures(t[11], t[12], t[13]);
  g_Gui->SetToggleTextures(t[14], t[15]);
  // Cursor 0 is selected only after its texture has been set above.
  g_Gui->SetCursor(0);
  g_Gui->SetCaptionColours(0xFFFFFFFFu, 0xFFAAAAAAu, 0xFFFFFFFFu);
}

void CenterGuiCursor() {
  if (!g_Gui) return;
  RVM_Point size = g_Gui->GetScreenSize();
  g_Gui->SetMouseWindowPos(size.x / 2, size.y / 2);
}

void UpdateInputDevices(RVM_InputKeyboard* keyboard) {
  if (keyboard) keyboard->Update(false);
  if (g_Mouse) g_Mouse->Update();
}


// --- sound, video, slide show --------------------------------------------------------------


namespace {
// Owns the player under its full type, while g_VideoPlayer is the pointer the rest of the program
// uses. Both are set and cleared together, so neither is left pointing at a deleted player.
RVM_VideoPlayerEnhanced* g_VideoPlayerObject = nullptr;
}

std::vector<std::string> ListSoundDeviceNames() {
  String name = ::GetSoundDeviceNames();
  // The list has exactly one element, holding the whole text that the sound code returns, however
  // many devices it names.
  return {std::string(name.CStr())};
}

void SetSoundDevice(bool silent, bool software, bool logging) {
  SoundManager* manager = SoundManager::Instance();
  manager->SetDevice(silent ? 0 : 1, software);
  // The device is looked up after SetDevice has made its choice, and it may be null, in which case
  // the logging switch is dropped.
  if (manager->device) manager->device->setLogging(logging ? 1 : 0);
}

void DeleteSoundManager() { SoundManager::DestroyInstance(); }

void CreateVideoPlayer(bool logGraph, const char* languageDir, bool tempSurface) {
  if (!g_VideoPlayerObject) g_VideoPlayerObject = new RVM_VideoPlayerEnhanced();
  g_VideoPlayer = g_VideoPlayerObject;
  g_VideoPlayerObject->SetGraphLog(logGraph);
  g_VideoPlayerObject->SetLanguageFolder(languageDir);
  g_VideoPlayerObject->SetUseTempSurface(tempSurface);
}

void DeleteVideoPlayer() {
  // Playback is stopped before the object is deleted. With no player, the rest of the function
  // only handles nulls.
  if (g_VideoPlayerObject) g_VideoPlayerObject->Stop();
  delete g_VideoPlayerObject;
  g_VideoPlayerObject = nullptr;
  g_VideoPlayer = nullptr;
}

void RunSlideShow(FileList& slides, float secondsPerSlide) {
  SlideShowPlayer player;
  player.SetFit(true);
  player.SetDisplayTime(secondsPerSlide);
  // The window's messages at every pass; a quit request (the window closed, a signal) ends
  // the show.
  player.SetFrameHook([] {
    // Draining returns at once when the queue is empty. The blocking form would hold up the show
    // until some message arrived.
    PumpThreadMessages(true);
    return IsProgramQuitRequested();
  });
  player.Run(slides);
  player.ReleaseTextures();
}


// --- the game controller -------------------------------------------------------------------


void GameCtrlAttachStateManager(GameCtrl* ctrl, StateManager* manager) {
  if (ctrl) ctrl->SetStateManager(manager);
}

void GameCtrlGameInit(GameCtrl* ctrl, bool startupVideo) {
  if (ctrl) ctrl->GameInit(startupVideo);
}

void GameCtrlInitView(GameCtrl* ctrl) {
  if (ctrl) ctrl->InitView();
}

bool GameCtrlTestChar(GameCtrl* ctrl) { return ctrl && ctrl->GetTestChar() != 0; }
// Deleting null does nothing. The pointer is passed by value, so the caller's own copy still holds
// the old address afterwards.
void DeleteGameCtrl(GameCtrl* ctrl) { delete ctrl; }

String GetErrorLocationSuffix() {
  String suffix;
  // An error can occur before a controller exists, so the empty text is a normal result here.
  if (!g_GameCtrl) return suffix;
  suffix = " level:";
  suffix += g_GameCtrl->GetLevelName();
  if (CreatureObj* hero = g_GameCtrl->GetMainCharacter()) {
    String position;
    // Positions are rounded to whole units: x 12.4 and y -6.7 give ";heropos:12,-7".
    position.Format(";heropos:%i,%i", RoundToInt(hero->x), RoundToInt(hero->y));
    suffix += position;
  }
  return suffix;
}


bool GameCtrlUsesSystemCursor(GameCtrl* ctrl) {
  // The controller takes its use-system-cursor flag from this setting of the game
  // configuration, which the start-up also reads to bind the GUI to no mouse device.
  double value = 0.0;
  // GetDouble returns 0 on success, so a missing setting counts as off. The value is rounded
  // before the test: 0.4 is off and 0.6 is on.
  return ctrl && g_GameConfig.GetDouble("WindowsMouseCursor", value) == 0 && std::round(value) != 0;
}

void ForwardMouseMessageToGui(uint32_t message, uintptr_t, intptr_t lParam) {
  // The setting is looked up for each message. When it is off, nothing is passed on, so the GUI
  // does not get the same input from both a mouse device and the window.
  if (!g_Gui || !GameCtrlUsesSystemCursor(g_GameCtrl)) return;
  // Both coordinates are packed into lParam as signed 16-bit halves and can be negative, for
  // example while the mouse is captured and left of the window.
  int x = platform::GetXLParam(lParam), y = platform::GetYLParam(lParam);
  switch (message) {
    case platform::WM_MOUSEMOVE: g_Gui->SetMouseWindowPos(x, y); break;
    // The first argument is the button (0 left, 1 right) and the second the change (0 pressed, 1
    // released). Other buttons and the wheel end in the default case.
    case platform::WM_LBUTTONDOWN: g_Gui->QueueMouseEvent(0, 0, x, y); break;
    case platform::WM_LBUTTONUP: g_Gui->QueueMouseEvent(0, 1, x, y); break;
    case platform::WM_RBUTTONDOWN: g_Gui->QueueMouseEvent(1, 0, x, y); break;
    case platform::WM_RBUTTONUP: g_Gui->QueueMouseEvent(1, 1, x, y); break;
    default: break;
  }
}
