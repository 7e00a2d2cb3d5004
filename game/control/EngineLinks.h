#pragma once
// Internal to game/control: the calls through which the program's entry, its error handlers
// and the main loop reach the engine's objects (graphics, input, GUI, sound, video, the
// window and the game controller). Keeping them in one place keeps the start-up sequence
// readable as a list of steps.

#include <cstdint>
#include <string>
#include <vector>

#include "core/String.h"

#include "engine/gfx/RVM_Base.h"

class FileList;
class GameCtrl;
class StateManager;
class RVM_Gfx;
class RVM_Gui;
class RVM_InputKeyboard;
class RVM_Texture;

struct DisplayMode {
  int width = 0;
  int height = 0;
  int refreshRate = 0;
  int format = 0;
};

struct WindowRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Window and system.
void RegisterWindowClass(const char* className);
void PumpThreadMessages(bool drain);
void PumpMainWindowMessages();
struct MainWindowRequest {
  const char* title;
  const char* className;
  bool windowed;
  bool titleBar;
  bool border;
  bool center;
  int width;
  int height;
  WindowRect workArea;
};
bool CreateMainWindow(const MainWindowRequest& request);
void* GetMainWindow();
void DestroyMainWindow();
void MinimizeWindow(void* window);
intptr_t DefaultWindowProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void ReadClientRect(void* window);
// Mouse moves and button presses to the GUI, when a GUI root and a controller exist and the
// controller uses the system cursor.
void ForwardMouseMessageToGui(uint32_t message, uintptr_t wParam, intptr_t lParam);
void ShowSystemCursor();
void ShowErrorBox(const char* text, const char* caption);
void SendCapsLockOff();
bool OpenWithDesktop(const char* path);
// The work area of monitor index (false when there is no such monitor) and the desktop.
bool GetMonitorWorkArea(int index, WindowRect& area);
WindowRect GetDesktopRect();

// Graphics.
void CreateGraphicsObject();
bool HasGraphicsObject();
[[noreturn]] void ReportGraphicsError(const char* message);
void SetGraphicsSwitches(int multiThread, bool multisamplePostRender, bool windowed, int hwSkinningSet,
                         double hwSkinning, int maxBonesSet, int maxBones);
int GetAdapterCount();
void SetGraphicsAdapter(int adapter);
bool GetAdapterDisplayMode(int adapter, DisplayMode& mode, std::string& errorText);
bool IsWideDesktop();
bool IsGfxWindowed(RVM_Gfx* gfx);
void RestoreDesktopDisplayMode();
float GfxFrameRate(RVM_Gfx* gfx);
void GfxPrintOverlay(RVM_Gfx* gfx, int x, int y, bool rightAligned, const char* text);
void LogDeviceInfo();
// Display modes of the adapter in a format (bits 16, 24 or 32): whether any is listed,
// whether the mode's size is listed, and the nearest listed size (with its refresh rate).
bool HasDisplayModes(int bits);
bool IsDisplayModeListed(const DisplayMode& mode);
void FindClosestDisplayMode(DisplayMode& mode);
// The refresh rates listed for a size over the 16- and 32-bit formats, ascending.
std::vector<int> ListRefreshRates(int width, int height);
// Maximum active lights and the vertex shader version (major * 100 + minor; 0 none).
void GetVertexProcessingCaps(int& maxActiveLights, int& vertexShaderVersion);
void CreateGraphicsDevice(const DisplayMode& mode, bool windowed, int vsync, int hvproc, int refRast, int multiThread);
int GetFreeVideoMemoryMB();
void FinishDeviceSetup();
void ShowStartupLogo(const char* file);
// Maximum texture width and height and the pixel shader version (major * 100 + minor).
void GetDeviceLimits(int& maxTextureWidth, int& maxTextureHeight, int& pixelShaderVersion);
void CreateBuiltinFont();
void LoadFontStyles(const char* file);
bool SetBuiltinFontAsDefault();
void SetNoTextures(bool on);
void LoadTextureCatalogue(const char* file, const char* languageDir);
void LoadSharedTexturesIntoGui();
void SetGraphicsTextureFolders();
void ReleaseGraphicsDevice();
void DeleteGraphicsObject();
RVM_Gfx* GetGfx();
// The engine reporter's pending warning repeats, reset to 0.
int32_t TakeEngineWarningRepeatCount();

// Input.
void CreateInputObjects();
void CreateInputDevice();
void CreateKeyboardDevice();
void CreateMouseDevice(bool nonExclusive);
void SetMouseAcceleration(float accel, float accelMax);
bool IsKeyHeld(RVM_InputKeyboard* keyboard, uint8_t code);
// The keyboard's and the mouse's state of this frame.
void UpdateInputDevices(RVM_InputKeyboard* keyboard);
void DeleteMouse();
void DeleteKeyboard();
void DeleteDefaultFont();
void DeleteInput();
RVM_InputKeyboard* GetKeyboard();

// GUI.
void CreateGui(bool useMouseDevice);
// The skin textures in the start-up's load order, then cursor 0 and the caption colours.
void AssignSharedTexturesToGui(RVM_Texture** textures, int count);
void CenterGuiCursor();
void DeleteGui();
RVM_Gui* GetGui();
void GuiSendKey(RVM_Gui* gui, intptr_t lParam, int code);
void GuiSendCharacter(RVM_Gui* gui, uintptr_t character, intptr_t lParam);
String GuiMouseOverlayText(RVM_Gui* gui, bool withFieldName);

// Sound, video, slide show.
std::vector<std::string> ListSoundDeviceNames();
void SetSoundDevice(bool silent, bool software, bool logging);
void DeleteSoundManager();
void CreateVideoPlayer(bool logGraph, const char* languageDir, bool tempSurface);
void DeleteVideoPlayer();
void RunSlideShow(FileList& slides, float secondsPerSlide);

// The game controller.
void GameCtrlAttachStateManager(GameCtrl* ctrl, StateManager* manager);
void GameCtrlGameInit(GameCtrl* ctrl, bool startupVideo);
void GameCtrlInitView(GameCtrl* ctrl);
// Whether the controller exists and takes the GUI's mouse from window messages.
bool GameCtrlUsesSystemCursor(GameCtrl* ctrl);
bool GameCtrlTestChar(GameCtrl* ctrl);
void DeleteGameCtrl(GameCtrl* ctrl);
// " level:<file>" and, with a main character, ";heropos:%i,%i"; empty without a controller.
String GetErrorLocationSuffix();
