/*
 * Takes the program from its command line to its exit code. RunClient runs the whole course inside
 * the top-level error handlers: it reads the configuration, makes the window, builds the engine,
 * plays games until one returns 0, and takes everything down again. g_Settings carries the
 * start-up values from ReadGameConfig to InitInstance and CreateEngine, so these three must run in
 * that order. Meanwhile MainWndProc feeds window messages to the current state manager, which
 * exists only while a game runs.
 */
#include "game/control/ProgramEntry.h"

#include <cctype>
#include <cmath>
#include <future>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/File.h"
#include "core/FileList.h"
#include "core/Globals.h"
#include "core/Log.h"
#include "core/NumericCast.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/EngineLinks.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameConfig.h"
#include "game/control/LobbyGlue.h"
#include "game/control/Localisation.h"
#include "game/control/StateManager.h"
#include "game/control/TopLevelErrors.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/Messages.h"
#include "platform/win32/SystemInfo.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/Window.h"

ConfigFileReader g_GameConfig;
ConfigFileReader g_CommandLineConfig;
String g_LanguageDir;
// Holds at most 1023 characters and the terminating zero; ReadGameConfig cuts a longer directory.
char16_t g_StartDir[1024] = {};
int g_DebugMode = 0;
int g_NoSound = 0;
int g_ScreenShotMode = 0;
int g_PauseKeyCount = 0;
GameCtrl* g_GameCtrlHolder = nullptr;
StateManager* g_StateManager = nullptr;

namespace {

// The window title and class name.
const char kWindowTitle[] = "Brask";
const char kWindowClassName[] = "Brask";

// The configuration values start-up reads, kept from ReadGameConfig for the later steps.
struct StartupSettings {
  // A size below 1 counts as not configured, and DeriveScreenSize fills it in.
  int resX = -1;
  int resY = -1;
  int multiThread = 0;
  bool multisamplePostRender = true;
  bool windowed = false;
  bool titleBar = false;
  bool centerWindow = false;
  bool borderless = false;
  int adapter = 0;
  WindowRect workArea;
  DisplayMode desktopMode;
  bool startedByLobby = false;
};
StartupSettings g_Settings;

int ReadInt(const char* key, int fallback) {
  int value = fallback;
  // The fallback is returned again on failure, so nothing a failed read may have left in value
  // gets through.
  return g_GameConfig.GetInt(key, value) == 0 ? value : fallback;
}

double ReadDouble(const char* key, double fallback) {
  double value = fallback;
  return g_GameConfig.GetDouble(key, value) == 0 ? value : fallback;
}

// Numbers the table calls "rounded": half away from zero, beyond the int range at its ends.
int ReadRounded(const char* key, int fallback) {
  double value = 0;
  return g_GameConfig.GetDouble(key, value) == 0 ? RoundToInt(value) : fallback;
}

String ReadString(const char* key) {
  String value;
  if (g_GameConfig.GetString(key, value) != 0) value = "";
  return value;
}

// Changes the first occurrence only; a text without it stays as it is.
void ReplaceFirst(std::string& text, const std::string& what, const std::string& with) {
  size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
}

}  // namespace

// Returns an empty text on success. A failure code and a thrown ErrorMsg both end up as a text, so
// the caller decides whether the problem is fatal: it is reported for game.cfg and ignored for the
// command line's file.
std::string LoadConfigFile(ConfigFileReader& reader, const char* name) {
  try {
    if (reader.Open(name) != 0) {
      std::string text = reader.GetErrorText();
      return text.empty() ? std::string("Can not load ") + name : text;
    }
  } catch (const ErrorMsg& error) {
    return error.message;
  }
  return {};
}

// For "my.cfg" -x with its quotes, the closing quote is at index 7, so six characters from index 1
// give my.cfg. Without a closing quote the rest of the line is taken, and an unquoted line is
// taken whole, spaces included.
String GetCommandLineFileName(const char* commandLine) {
  std::string line = commandLine ? commandLine : "";
  if (!line.empty() && line[0] == '"') {
    size_t close = line.find('"', 1);
    return String(line.substr(1, close == std::string::npos ? std::string::npos : close - 1).c_str());
  }
  return String(line.c_str());
}

// A single given side yields the other: height 800 gives width 1280 on a wide desktop and 1000
// otherwise, and width 1280 gives height 800 or 1024. With neither side given, a window fills the
// work area without a border and full screen takes the desktop's size. Two given sides pass
// unchanged.
ScreenSize DeriveScreenSize(int resX, int resY, bool windowed, bool wideDesktop, int workWidth, int workHeight,
                            int desktopWidth, int desktopHeight) {
  ScreenSize size{resX, resY, false};
  if (resX < 1) {
    if (resY > 0) {
      size.width = RoundToInt(resY * (wideDesktop ? 1.6 : 1.25));
    } else if (windowed) {
      size.width = workWidth;
      size.height = workHeight;
      size.borderless = true;
    } else {
      size.width = desktopWidth;
      size.height = desktopHeight;
    }
  } else if (resY < 1) {
    size.height = RoundToInt(resX * (wideDesktop ? 0.625 : 0.8));
  }
  return size;
}

// Fills g_Settings afresh. The command line's file is linked before the first key is read, so that
// the reads below can see its values.
void ReadGameConfig(const char* commandLine) {
  g_Settings = StartupSettings();
  wString startDir(platform::GetStartDirectory().c_str());
  int copied = startDir.GetLength() < 1023 ? startDir.GetLength() : 1023;
  for (int i = 0; i < copied; ++i) g_StartDir[i] = startDir.CStr()[i];
  g_StartDir[copied] = 0;

  CreateGraphicsObject();
  WriteLog("RVM_Gfx initialised");

  std::string problem = LoadConfigFile(g_GameConfig, "cfg\\game.cfg");
  if (!problem.empty()) ReportGraphicsError((std::string("cfgLoader Error: ") + problem).c_str());

  if (commandLine && *commandLine) {
    WriteLog("command line param: %s", commandLine);
    String name = GetCommandLineFileName(commandLine);
    // A command line that names no existing path is logged and otherwise ignored.
    if (!name.IsEmpty() && platform::PathExists(name.CStr())) {
      // A broken override file is not reported: the reader just stays unloaded.
      LoadConfigFile(g_CommandLineConfig, name.CStr());
      g_GameConfig.SetLinkedReader(&g_CommandLineConfig);
    }
  }
  WriteLog("game.cfg loaded");

  // The setting names the language folder below lang\; without it there is no folder to look in.
  if (g_GameConfig.GetString("langdir", g_LanguageDir) != 0)
    ReportGraphicsError((std::string("No language directory! (setting 'langdir' missing in ") +
                         g_GameConfig.PlaceOf(-1).CStr() + ": it names the folder below 'lang\\')")
                            .c_str());
  // The folder replaces "LANG\" together with its backslash, so it must end in one itself.
  if (g_LanguageDir.IsEmpty() || g_LanguageDir.CStr()[g_LanguageDir.GetLength() - 1] != '\\') g_LanguageDir += "\\";

  if (ReadInt("LogFileAccess", 0) != 0) {
    wString record(g_StartDir);
    if (record.IsEmpty() || record.CStr()[record.GetLength() - 1] != u'\\') record += u"\\";
    record += u"filelist.txt";
    // The old record goes first, so the list covers this run alone. game.cfg is entered by hand
    // because it was opened before this key could be read.
    platform::RemoveFile(String(record.CStr()).CStr());
    g_FileAccessList->SetRecordFile(record);
    g_FileAccessList->Insert("cfg\\game.cfg");
    PublishFileAccessList(true);
  }

  StartupSettings& s = g_Settings;
  s.resX = ReadInt("resX", -1);
  s.resY = ReadInt("resY", -1);
  s.multiThread = ReadInt("MultiThread_d3d", 0);
  bool multisample = true;
  if (g_GameConfig.GetBool("multisamplePostRender", multisample) == 0) s.multisamplePostRender = multisample;
  s.windowed = ReadDouble("windowed", 0) != 0;
  s.titleBar = ReadInt("WindowTitleBar", 0) != 0;
  s.centerWindow = ReadInt("CenterWindow", 0) != 0;
  double hwSkinning = 0;
  int hwSkinningSet = g_GameConfig.GetDouble("hwskinning", hwSkinning) == 0;
  int maxBones = 0;
  int maxBonesSet = g_GameConfig.GetInt("MaxBonesForHWSkinning", maxBones) == 0;
  s.adapter = ReadRounded("adapter", 0);
  // An adapter number outside the present adapters falls back to the first one.
  if (s.adapter < 0 || s.adapter >= GetAdapterCount()) s.adapter = 0;
  SetGraphicsSwitches(s.multiThread, s.multisamplePostRender, s.windowed, hwSkinningSet, hwSkinning, maxBonesSet,
                      maxBones);

  if (!GetMonitorWorkArea(s.adapter, s.workArea)) s.workArea = GetDesktopRect();
  if (!s.windowed) SetGraphicsAdapter(s.adapter);
  std::string modeError;
  if (!GetAdapterDisplayMode(s.adapter, s.desktopMode, modeError))
    ReportGraphicsError((std::string("GetAdapterDisplayMode() failed: ") + modeError).c_str());

  // From here on resX and resY hold the size to use, no longer the raw keys.
  ScreenSize size = DeriveScreenSize(s.resX, s.resY, s.windowed, IsWideDesktop(), s.workArea.right - s.workArea.left,
                                     s.workArea.bottom - s.workArea.top, s.desktopMode.width, s.desktopMode.height);
  s.resX = size.width;
  s.resY = size.height;
  s.borderless = size.borderless;

  // The lobby kit is initialised when a product id is configured; its command decides
  // whether the menu joins or hosts.
  const int productId = ReadInt("GameRangerProductID", 1);
  LobbySetProductID(productId);
  LobbySetEnabled(productId > 0);
  if (productId > 0) LobbyInit();
  LobbyRecheck();
  s.startedByLobby = LobbyIsLaunched();
}

// Needs ReadGameConfig first, since g_Settings starts with a size of -1 by -1. The window gets the
// configured or derived size; CreateEngine matches the size to a listed mode only afterwards.
bool InitInstance() {
  const StartupSettings& s = g_Settings;
  MainWindowRequest request{kWindowTitle,  kWindowClassName, s.windowed, s.titleBar,
                            !s.borderless, s.centerWindow,   s.resX,     s.resY,
                            s.workArea};
  return CreateMainWindow(request);
}

// The first rule that applies wins: a configured rate, then 0 for a window, then the desktop's own
// rate when the size is the desktop's, and the listed rates last.
int ChooseRefreshRate(int refreshKey, bool windowed, int width, int height, int desktopWidth, int desktopHeight,
                      int desktopRefreshRate, const std::vector<int>& listedRates) {
  if (refreshKey != 0) return refreshKey;
  if (windowed) return 0;
  if (width == desktopWidth && height == desktopHeight) return desktopRefreshRate;
  if (listedRates.empty()) return 0;
  // The last listed rate not above 100 wins, so the order of the list matters: 60, 75, 120 gives
  // 75. When all are higher, as in 120, 144, the first one stays.
  int chosen = listedRates.front();
  for (int rate : listedRates)
    if (rate <= 100) chosen = rate;
  return chosen;
}

// Lowers the requested level step by step, and each check works on the result of the one before. A
// request of 2 with 8 lights and shader version 0 drops to 1 and then to 0, logging both reasons;
// with fewer than 4 lights it goes straight to 0 and the later checks no longer apply.
int AdjustVertexProcessing(int hvproc, int maxActiveLights, int vertexShaderVersion) {
  if (maxActiveLights < 4) {
    if (hvproc != 0) WriteLog("Hardware lighting insufficient - hardware vertex processing disabled");
    hvproc = 0;
  }
  if (hvproc > 1 && vertexShaderVersion < 200) {
    WriteLog("Pure hardware vertex processing not allowed for GPU without VS 2.0");
    hvproc = 1;
  }
  if (hvproc > 0 && vertexShaderVersion == 0) {
    WriteLog("Hardware vertex processing not allowed for GPU without vertex shader");
    hvproc = 0;
  }
  return hvproc;
}

// Builds the engine in a fixed order: switches, display mode, device, then what is made on top of
// the device. It needs the window from InitInstance and the values in g_Settings.
void CreateEngine() {
  // 1, 2: sound switches.
  int screenShotMode = ReadInt("ScreenShotMode", 0);
  g_ScreenShotMode = screenShotMode != 0;
  // The NoSound key counts only in modes 0 and 54; any other screenshot mode forces the sound off.
  if (screenShotMode == 0 || screenShotMode == 54) g_NoSound = ReadInt("NoSound", 0);
  else g_NoSound = 1;
  int softwareSound = ReadInt("SoftwareSoundDevice", 0);
  bool logSound = ReadRounded("LogSound", 0) != 0;
  bool softwareDevice = softwareSound == 1;
  // A value of -1 skips the search for the card and keeps the hardware device, 1 chooses the
  // software device outright, and other values leave the choice to the search.
  if (softwareSound != -1) {
    for (const std::string& name : ListSoundDeviceNames()) {
      std::string lower = name;
      // The cast is needed because tolower is undefined for negative char values, which device
      // names with non-ASCII letters can contain.
      for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (lower.find("realtek") != std::string::npos) {
        WriteLog("Realtek audio card found - switched to software device");
        softwareDevice = true;
        break;
      }
    }
  }

  // 3: graphics switches.
  int hvproc = ReadInt("hvproc", 1);
  int refRast = ReadInt("RefRast", 0);
  g_DebugMode = ReadInt("debug", 0);
  int vsync = ReadInt("vsync", 0);

  // 4: the objects, without devices.
  CreateInputObjects();
  WriteLog("RVM Objects created");

  // 5: the mode request; full screen takes the nearest listed size, in 16 bit when the
  // adapter lists no 32-bit mode.
  StartupSettings& s = g_Settings;
  DisplayMode mode;
  mode.width = s.resX;
  mode.height = s.resY;
  mode.format = 32;
  if (!s.windowed && !IsDisplayModeListed(mode)) {
    if (!HasDisplayModes(32)) {
      WriteLog("Changed pixel format to 16 bit");
      mode.format = 16;
    }
    // Changes mode in place, so the size may differ from the configured one; the refresh rate
    // below is chosen for the new size.
    FindClosestDisplayMode(mode);
  }
  s.resX = mode.width;
  s.resY = mode.height;

  // 6: the refresh rate.
  int refreshKey = ReadRounded("refresh", 0);
  std::vector<int> rates;
  bool desktopSize = mode.width == s.desktopMode.width && mode.height == s.desktopMode.height;
  // The rates are listed only when ChooseRefreshRate will get as far as reading them; in the other
  // cases it answers from its earlier rules.
  if (refreshKey == 0 && !s.windowed && !desktopSize) rates = ListRefreshRates(mode.width, mode.height);
  mode.refreshRate = ChooseRefreshRate(refreshKey, s.windowed, mode.width, mode.height, s.desktopMode.width,
                                       s.desktopMode.height, s.desktopMode.refreshRate, rates);

  // 7: the bpp key, and the full-screen mode checked once more.
  int bpp = ReadInt("bpp", 0);
  // Other values of the key leave the format found above. If the wanted depth is not listed at
  // this size, 16 bit is the last try: bpp 24 on an adapter listing only 16 and 32 ends at 16.
  if (bpp == 16 || bpp == 24 || bpp == 32) mode.format = bpp;
  if (!s.windowed && !IsDisplayModeListed(mode)) {
    WriteLog("Changed pixel format to 16 bit");
    mode.format = 16;
    if (!IsDisplayModeListed(mode)) ReportGraphicsError("Display mode not supported by your video card!");
  }

  // 8: vertex processing the adapter can do.
  int maxActiveLights = 0, vertexShaderVersion = 0;
  GetVertexProcessingCaps(maxActiveLights, vertexShaderVersion);
  // Must come before the device is created, which takes the lowered level.
  hvproc = AdjustVertexProcessing(hvproc, maxActiveLights, vertexShaderVersion);

  // 9: the device.
  LogDeviceInfo();
  CreateGraphicsDevice(mode, s.windowed, vsync, hvproc, refRast, s.multiThread);
  WriteLog("RVM_Gfx init");
  WriteLog("Free video mem: %i MB", GetFreeVideoMemoryMB());
  FinishDeviceSetup();

  // 10: one frame with the maker's logo.
  ShowStartupLogo("graphics\\gui_2\\windows\\logo_maker_small_i.dds");

  // 11: the input devices.
  bool windowsCursor = ReadRounded("WindowsMouseCursor", 0) != 0;
  CreateInputDevice();
  CreateKeyboardDevice();
  CreateMouseDevice(windowsCursor);

  // 12, 13: fonts and texts.
  CreateBuiltinFont();
  // Reads its path from g_GameConfig, and a database that cannot be opened ends the start-up here.
  OpenLocalisationDatabase();
  LoadFontStyles("cfg/fonts.cfg");
  SetNoTextures(ReadRounded("NoTextures", 0) != 0);
  if (!SetBuiltinFontAsDefault()) ReportGraphicsError("Tried to set invalid font");
  WriteLog("Fonts init");

  // 14 to 17.
  LoadTextureCatalogue("cfg/texCatalogue.cfg", g_LanguageDir.CStr());
  CreateGui(!windowsCursor);
  SetSoundDevice(g_NoSound != 0, softwareDevice, logSound);
  CreateVideoPlayer(ReadRounded("LogVMR", 0) != 0, g_LanguageDir.CStr(),
                    ReadRounded("VideoPlayerUseTempSurface", 0) != 0);
  WriteLog("VMR9 VideoPlayer initialised");
}

// Runs once after CreateEngine, which has made the GUI and the mouse that are set up here. The
// games played one after another share the result.
void LoadSharedGuiTextures() {
  LoadSharedTexturesIntoGui();
  SetMouseAcceleration(float(ReadDouble("MouseAccel", 2.0)), float(ReadDouble("MouseAccelMax", 1.0)));
  CenterGuiCursor();
  SetGraphicsTextureFolders();
}

intptr_t MainWndProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // A close request ends the program as the window's destruction does, but the window
  // itself stays until the program finishes: the graphics device draws into it, and its
  // resources are released only at shutdown.
  if (message == platform::WM_CLOSE) {
    // The flag keeps a close request that arrives while no state manager exists, during start-up
    // for instance.
    g_QuitRequested = true;
    if (g_StateManager) g_StateManager->HandleWindowMessage(window, platform::WM_DESTROY, 0, 0);
    // The message is not passed on, because the default window procedure answers WM_CLOSE by
    // destroying the window.
    return 0;
  }
  // Messages also arrive before the first game and after the last, when there is no state manager;
  // the pointer is therefore tested each time.
  if (g_StateManager) g_StateManager->HandleWindowMessage(window, message, wParam, lParam);
  ForwardMouseMessageToGui(message, wParam, lParam);
  if (message == platform::WM_KEYDOWN && wParam == platform::VK_PAUSE) ++g_PauseKeyCount;
  if (message == platform::WM_SIZE) ReadClientRect(window);
  return DefaultWindowProcedure(window, message, wParam, lParam);
}

// Any earlier controller is deleted first, so there is at most one. Without a factory function the
// holder stays null.
void CreateGameCtrl(const GameFactories& factories) {
  DestroyGameCtrl();
  if (factories.createGameCtrl) g_GameCtrlHolder = factories.createGameCtrl();
}

void DestroyGameCtrl() {
  GameCtrl* ctrl = g_GameCtrlHolder;
  // The holder is cleared before the deletion, so code that runs during it finds null instead of a
  // half-destroyed object. A second call does nothing.
  g_GameCtrlHolder = nullptr;
  if (ctrl) DeleteGameCtrl(ctrl);
}

void CreateStateManager(const GameFactories& factories) {
  DestroyStateManager();
  // The manager is owned here and released with delete, so a factory must return an object made
  // with new.
  g_StateManager = factories.createStateManager ? factories.createStateManager() : new GameStateManager();
}

void DestroyStateManager() {
  StateManager* manager = g_StateManager;
  // Cleared before the delete, because MainWndProc may be called while the destructor runs and
  // would otherwise use the dying manager.
  g_StateManager = nullptr;
  delete manager;
}

// Plays one game with a controller and a state manager of its own and returns the manager's code;
// RunClient calls it again until that code is 0, so nothing held by these two objects carries
// over.
int RunGame(const GameFactories& factories) {
  CreateGameCtrl(factories);
  CreateStateManager(factories);
  // A quit asked for before the main loop existed ends it at its first frame.
  if (IsProgramQuitRequested()) g_StateManager->HandleWindowMessage(GetMainWindow(), platform::WM_DESTROY, 0, 0);
  GameCtrlAttachStateManager(g_GameCtrlHolder, g_StateManager);
  WriteLog("GameCtrl created");
  GameCtrlGameInit(g_GameCtrlHolder, !LobbyIsLaunched());
  GameCtrlInitView(g_GameCtrlHolder);
  // Only a GameStateManager takes the devices and debug keys; another manager from a factory runs
  // without this step.
  if (auto* game = dynamic_cast<GameStateManager*>(g_StateManager)) {
    game->SetDevices(GetGfx(), GetGui(), GetKeyboard(), GetMainWindow());
    game->SetDebugKeys(g_DebugMode != 0);
  }
  g_StateManager->SetState(GameCtrlTestChar(g_GameCtrlHolder) ? StateManager::kStateGame : StateManager::kStateMenu);
  int code = g_StateManager->Run();
  // The manager goes first, the reverse of creation, as it was attached to the controller.
  DestroyStateManager();
  DestroyGameCtrl();
  return code;
}

void ShutdownEngine() {
  // Usually RunGame has already destroyed both, and the calls then do nothing.
  DestroyStateManager();
  DestroyGameCtrl();

  // The GUI, the fonts and the video player are deleted while the graphics device still exists;
  // the device is released only after them, and the graphics object last.
  DeleteGui();
  DeleteSoundManager();
  WriteLog("SoundManager deinit");

  DeleteMouse();
  WriteLog("RVM_Mouse deinit");
  DeleteKeyboard();
  WriteLog("RVM_Keyboard");
  DeleteDefaultFont();
  WriteLog("Fonts deinit");
  DeleteInput();
  PumpMainWindowMessages();
  WriteLog("RVM_Input deinit");

  DeleteVideoPlayer();
  WriteLog("RVM_VideoPlayer deinit");
  PumpMainWindowMessages();

  ReleaseGraphicsDevice();
  WriteLog("RVM_Gfx deinit");
  CloseLocalisationDatabase();
  DeleteGraphicsObject();

  SendCapsLockOff();
  PumpMainWindowMessages();
}

// Writes the counters only when they are not zero. The window is destroyed here explicitly, since
// MainWndProc keeps it alive on a close request.
void LogProgramFinish() {
  int32_t repeats = TakeWarningRepeatCount();
  if (repeats != 0) WriteLog("Warning Repeat: %i", repeats);
  int32_t engineRepeats = TakeEngineWarningRepeatCount();
  if (engineRepeats != 0) WriteLog("Warning Repeat: %i", engineRepeats);
  int32_t open = File::m_OpenHandlesCount.load();
  if (open != 0) WriteLog("%u file(s) were not close properly", unsigned(open));
  WriteLog("Program finish");
  DestroyMainWindow();
}

namespace {

// The system information block comes first in the log after "Program entrance", but its
// processor clock takes 100 ms to measure: a thread of its own measures the clock and writes
// the block while the start-up goes on (the driver loads, the window and the device with its
// logo frame are made, the engine and the game are set up). The log keeps the block's place
// meanwhile: the lines written before the block follow it. The object waits for the thread
// as it goes, at the program's end or when the start-up fails, before the error is reported.
class SystemInfoBlock {
 public:
  SystemInfoBlock() {
    // The place must be held before the thread starts, or the block could be written before there
    // is a gap for it.
    HoldLinesForSystemInfo();
    writer = std::async(std::launch::async, [] { LogSystemInfo(platform::MeasureCpuClock()); });
  }
  ~SystemInfoBlock() {
    if (writer.valid()) writer.wait();
  }
  SystemInfoBlock(const SystemInfoBlock&) = delete;
  SystemInfoBlock& operator=(const SystemInfoBlock&) = delete;

 private:
  std::future<void> writer;
};

}  // namespace

// Returns 1 only when the handlers report a failure; a quit by the user and a normal end both give
// 0.
int RunClient(int argc, char** argv, const GameFactories& factories) {
  // From the first moment on, a termination signal asks for an orderly end.
  platform::InstallQuitSignalHandlers();
  InitializeGlobals();
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    // Joining with spaces lets an unquoted file name with a space work: the arguments my and
    // game.cfg become "my game.cfg", which GetCommandLineFileName takes whole.
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  RegisterWindowClass(kWindowClassName);
  WriteLog("Program entrance");
  if (factories.picturesToDecodeAhead) RVM_Gfx::DecodeAheadBeforeDevice(factories.picturesToDecodeAhead, factories.picturesLoadedLater);

  FileList slides;
  TopLevelEnd end = RunWithTopLevelHandlers([&] {
    SystemInfoBlock systemInfo;
    ReadGameConfig(commandLine.c_str());
    if (!InitInstance()) {
      std::string reason = platform::GetLastWindowError();
      // The size comes from the keys resX and resY; where they are set is where to mend it.
      std::string keys;
      // Builds a hint such as " (resX not set, resY: place)", where the place tells in which file
      // the key was found.
      for (const char* key : {"resX", "resY"}) {
        keys += keys.empty() ? " (" : ", ";
        keys += key;
        double value = 0;
        keys += g_GameConfig.GetDouble(key, value) != 0 ? std::string(" not set")
                                                        : std::string(": ") + g_GameConfig.PlaceOf(-1, key).CStr();
      }
      keys += ")";
      ReportGraphicsError((std::string("Can not create the game window (") + std::to_string(g_Settings.resX) + " x " +
                           std::to_string(g_Settings.resY) + ")" + (reason.empty() ? "" : ": " + reason) + keys)
                              .c_str());
    }
    WriteLog("Window init");
    CreateEngine();
    WriteLog("Program init");

    int maxWidth = 0, maxHeight = 0, pixelShader = 0;
    GetDeviceLimits(maxWidth, maxHeight, pixelShader);
    // Weak hardware is only noted in the log; the start-up goes on.
    if (maxWidth < 1024 || maxHeight < 1024) WriteLog("1024x1024 sized textures not supported by the video hardware");
    if (pixelShader < 200) WriteLog("Pixel shader 2.0 not supported by the video hardware");

    LoadSharedGuiTextures();

    String slideList = ReadString("SlideShowAtExit");
    float secondsPerSlide = float(ReadDouble("TimePerSlide", 1.0));
    if (!slideList.IsEmpty()) {
      // The names are parsed into a list of their own first, because the language folder has to be
      // put into each before it goes into slides.
      FileList parsed;
      String source;
      source.Format("key 'SlideShowAtExit' in file '%s'", g_GameConfig.GetFileName());
      parsed.Parse(slideList.CStr(), source.CStr());
      // The list stores "\" already; the language folder stands for the first "LANG\".
      for (int i = 0; i < parsed.GetCount(); ++i) {
        const char* name = parsed.GetName(i);
        if (!name) continue;
        std::string text = name;
        ReplaceFirst(text, "LANG\\", g_LanguageDir.CStr());
        slides.Add(text.c_str());
      }
    }

    // A nonzero code asks for another game on the same engine; 0 leaves the loop.
    while (RunGame(factories) != 0) {
    }

    // The slides need the graphics device, so they run before ShutdownEngine. The file in
    // OpenFileAtExit is opened after it, when the program has let go of its devices.
    if (slides.GetCount() > 0) RunSlideShow(slides, secondsPerSlide);
    String openAtExit = ReadString("OpenFileAtExit");
    ShutdownEngine();
    if (!openAtExit.IsEmpty()) OpenWithDesktop(openAtExit.CStr());
  });
  // The user's quit from a nested loop ends the program as normally as a quit from the game.
  LogProgramFinish();
  // Comes after LogProgramFinish, which still writes to the log.
  ShutdownGlobals();
  return end == TopLevelEnd::kFailed ? 1 : 0;
}
