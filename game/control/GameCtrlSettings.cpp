// The game-data loaders of the engine settings, the language list and the game constants,
// the named constants that every configuration reader of the controller may use, and the
// small lookups the loaders share.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/Log.h"
#include "core/NumericCast.h"
#include "core/Random.h"
#include "core/TextDataFileReader.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/media/SoundManager.h"
#include "game/control/GameConfig.h"
#include "game/control/GameCtrl.h"
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"
#include "platform/fs/PathResolver.h"

namespace {

// Configuration files are turned into the controller's engine settings and game constants, with
// the values already in the fields serving as defaults for most missing keys. LoadSettings drives
// the sequence: the main configuration is read against the device's capabilities, then the
// projection, the languages and the constants file follow, each using results of the steps before.
// KeyReader gives both large readers the same conversions and reports whether a key was present.
// Settings the device cannot support are lowered while reading, so later code sees the values
// after that adjustment. The main character list is filled from the constants file and then
// completed from the creature table.
constexpr float kDegreesToRadians = 0.017453292f;
const char kConstantsFile[] = "cfg\\constants.cfg";
const char kLanguagesFile[] = "lang\\languages.cfg";

// Readers of the value kinds of the settings, all outside any entry; a missing key leaves the
// value as it is.
struct KeyReader {
  ConfigFileReader& config;

  // A number taken to the nearest integer, non-zero is true.
  bool Bool(const char* key, bool& out) { return config.GetBool(key, out) == 0; }
  // Any number other than exactly 0 is true.
  bool Flag(const char* key, bool& out) {
    // Read into a local first, so a failed read leaves the caller's default untouched.
    double value = 0;
    if (config.GetDouble(key, value) != 0) return false;
    out = value != 0.0;
    return true;
  }
  bool Int(const char* key, int32_t& out) {
    int value = 0;
    if (config.GetInt(key, value) != 0) return false;
    out = value;
    return true;
  }
  // The number plus 0.5, truncated toward zero.
  bool IntHalfUp(const char* key, int32_t& out) {
    double value = 0;
    if (config.GetDouble(key, value) != 0) return false;
    // 1.5 becomes 2 and 2.4 becomes 2, while -0.7 becomes -0.2 and then 0, so negative numbers are
    // not rounded to the nearest.
    out = TruncateToInt(value + 0.5);
    return true;
  }
  bool Float(const char* key, float& out) { return config.GetFloat(key, out) == 0; }
  bool Angle(const char* key, float& out) {
    float degrees = 0;
    if (config.GetFloat(key, degrees) != 0) return false;
    // Files give degrees, the fields hold radians: 90 is stored as about 1.5708.
    out = degrees * kDegreesToRadians;
    return true;
  }
  bool Text(const char* key, String& out) { return config.GetString(key, out) == 0; }
  // A rate per second within [lowest, highest]; anything else, also a value that is no
  // number (which reads as 0) or infinity, is warned about, naming the key, and the
  // fallback taken.
  bool Rate(const char* key, float& out, float fallback, float lowest, float highest, ErrorClass& reporter) {
    float rate = 0;
    if (config.GetFloat(key, rate) != 0) return false;
    // Written as a test that must hold, so a NaN, which fails every comparison, also ends at the
    // fallback.
    if (rate >= lowest && rate <= highest) {
      out = rate;
    } else {
      reporter.Warning("%s is not a rate from %g to %g per second - %g used", key, double(lowest), double(highest),
                       double(fallback));
      out = fallback;
    }
    // True even when the fallback was taken: the result tells that the key was present, not that
    // its value was good. The refresh intervals in ReadEngineSettings rely on this to store the
    // fallback.
    return true;
  }
};

// The frame rates the main loop can keep to: below one frame a second the window stops
// answering, and no display shows more than a thousand.
constexpr float kLowestFrameRate = 1.0f;
constexpr float kHighestFrameRate = 1000.0f;

// The display the projection is set up for; 0 x 0 (a 4:3 display) while no device exists.
void GetDisplaySize(int& width, int& height) {
  width = height = 0;
  if (g_Gfx && g_Gfx->IsDeviceCreated()) {
    width = g_Gfx->GetScreenWidth();
    height = g_Gfx->GetScreenHeight();
  }
}

// On other processor families the answer is false, which keeps such a machine from counting as
// strong when the detail levels are chosen.
bool ProcessorHasSse2OrHyperThreading() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("sse2");
#else
  return false;
#endif
}

}  // namespace

void GameCtrl::SetSoundVolume(float volume) {
  engineSettings.globalVolume = volume;
  // The setting keeps the raw volume while the sound manager gets it raised to 1.5, so 0.25 is
  // applied as 0.125. Negative values are taken as 0 first, because a negative base with a
  // fractional exponent gives NaN.
  SoundManager::Instance()->SetMasterVolume(std::pow(volume < 0.0f ? 0.0f : volume, 1.5f));
}

// --- the loading frame ----------------------------------------------------------------------

bool GameCtrl::OpenConfigFile(ConfigFileReader& reader, const char* fileName, int flags) {
  // A missing optional file is no problem worth a warning: the reader is emptied, so it holds
  // nothing from an earlier file, and the caller just gets false.
  if ((flags & kOptional) && !platform::PathExists(fileName)) {
    reader.Clear();
    return false;
  }
  // The index key has to be set before Open reads the entries. With kKeepIndexKey the caller's own
  // choice stays in force.
  if (!(flags & kKeepIndexKey)) reader.SetIndexKey("desc");
  try {
    if (reader.Open(fileName) == 0) return true;
  } catch (const ErrorMsg& error) {
    // The reader has logged what is wrong with the file's structure; it stays not loaded and
    // keeps that reason for the loader's own report.
    reader.Clear();
    // Set after Clear, so that emptying the reader cannot take the reason with it.
    reader.SetErrorText(error.message);
    return false;
  }
  // Reached only when Open returns a nonzero result; a thrown error has left above without this
  // second message.
  Warning("Can not load file '%s': %s", fileName, reader.GetErrorText());
  return false;
}

void GameCtrl::LoadConstantsFile() {
  if (!platform::PathExists(kConstantsFile)) return;
  // Skips the work when the loaded file is unchanged, which makes the call cheap enough to repeat
  // from ReloadChangedGameData.
  if (constantsReader.IsLoaded() && !constantsReader.HasChanged()) return;
  if (!constantsReader.Load(kConstantsFile)) return;
  // Runs only after a successful load, so a file that fails to load leaves the named constants of
  // the last good one in place.
  constantsReader.ReadNamedValues(namedConstants);
}

void GameCtrl::ReloadChangedGameData() {
  // The debug level comes from the key read in ReadEngineSettings; at 0 no data is reloaded here.
  if (g_DebugMode == 0) return;
  LoadSounds();
  LoadFonts();
  // Placed before the loaders below it, so that they run with the constants already refreshed.
  LoadConstantsFile();
  LoadFunctions();
  LoadDebugScripts();
  Load3dObjects();
  Load3dCreatures();
  LoadAnicycles();
  LoadActions();
  LoadStrategies();
  LoadItems();
}

// Fills the caller's string and returns that same string, so the result lives no longer than the
// argument. Levels outside 1 to 3 give "unknown".
String& GameCtrl::GetDifficultyName(int level, String& name) const {
  switch (level) {
    case 1:
      name = "easy";
      break;
    case 2:
      name = "normal";
      break;
    case 3:
      name = "hard";
      break;
    default:
      name = "unknown";
      break;
  }
  return name;
}

GameCtrl::MainCharacterProperty& GameCtrl::GetMainCharacterInfo(MainCharacterProperty& info) {
  CreatureObj* hero = GetMainCharacter();
  // Without a hero in the world the configured default name is looked up instead.
  String name = hero ? String(hero->name.CStr()) : defaultHeroName;
  for (int i = 0; i < mainCharacterProperties.GetCount(); ++i) {
    const MainCharacterProperty* property = mainCharacterProperties.GetAt(i);
    // The comparison is case-sensitive and the first match wins, which matters if a name is listed
    // twice.
    if (std::strcmp(property->name.CStr(), name.CStr()) == 0) {
      info = *property;
      return info;
    }
  }
  // An unlisted character gets default properties with only the name filled in, so nothing the
  // caller had in info survives.
  info = MainCharacterProperty();
  info.name = name;
  return info;
}

bool GameCtrl::ReadTreasureKey(ConfigFileReader* reader, int entry, float& first, String& list, float& second) {
  // Only result 2 counts as failure. Other nonzero results pass too, unlike the readers above,
  // which accept 0 alone.
  return reader && reader->GetFloatStringFloat("Treasure", first, list, second, entry) != 2;
}

void GameCtrl::SetupProjection() {
  int width = 0, height = 0;
  GetDisplaySize(width, height);
  ApplyProjection(width, height);
}

void GameCtrl::ApplyProjection(int width, int height) {
  EngineSettings& s = engineSettings;
  // The blend runs between the two configured shapes for the camera height: with limits 10 and 12,
  // a factor of 0 gives 10, 0.5 gives 11 and 1 gives 12. The configured limits stay unchanged, so
  // this can be repeated for another display size.
  float t = WideScreenBlend(width, height);
  s.fieldOfView = BlendFieldOfView(s.fov, s.fov16x9, t);
  s.projectedMaxCamHeight = s.maxCamHeight + t * (s.maxCamHeight16x9 - s.maxCamHeight);
}

// --- engine settings --------------------------------------------------------------------------

DeviceCapabilities GameCtrl::QueryDeviceCapabilities() const {
  DeviceCapabilities caps;
  caps.sse2OrHyperThreading = ProcessorHasSse2OrHyperThreading();
  // Without a graphics object the remaining fields keep the defaults of DeviceCapabilities; only
  // the processor's answer is known.
  if (!g_Gfx) return caps;
  D3DCAPS9 d3dCaps = {};
  g_Gfx->GetCaps(d3dCaps);
  caps.deviceExists = g_Gfx->IsDeviceCreated();
  caps.maxActiveLights = int(d3dCaps.MaxActiveLights);
  // Direct3D puts the shader version in the low 16 bits, major number above minor, and a shader
  // type mark in the high ones. Masked, 0xFFFE0200 becomes 0x0200, version 2.0, and can be
  // compared directly.
  uint32_t vs = d3dCaps.VertexShaderVersion & 0xFFFF, ps = d3dCaps.PixelShaderVersion & 0xFFFF;
  // Both shader kinds must reach the version, so a device with newer pixel shaders but older
  // vertex shaders counts at the lower level.
  caps.shaderModel1 = vs >= 0x0101 && ps >= 0x0101;
  caps.shaderModel2 = vs >= 0x0200 && ps >= 0x0200;
  // Brought to the range 0 to 2: larger settings count as 2 and negative ones as 0.
  caps.vertexProcessing = g_Gfx->appSettings.hvproc >= 2 ? 2 : (g_Gfx->appSettings.hvproc == 1 ? 1 : 0);
  // Bytes to whole megabytes, any remainder dropped.
  caps.textureMemoryMB = g_Gfx->GetAvailableTextureMem() / (1024u * 1024u);
  // The device's sampler supports anisotropic filtering for both directions.
  caps.anisotropicMin = caps.anisotropicMag = caps.deviceExists;
  if (IDirect3D9* d3d = g_Gfx->GetDirect3D()) {
    D3DFORMAT display = g_Gfx->GetDisplayMode().Format;
    // CheckDeviceFormat needs a real display format to judge against, so an unknown one is
    // replaced by the common 32-bit format.
    if (display == D3DFMT_UNKNOWN) display = D3DFMT_X8R8G8B8;
    // Without a device the format is not queried and counts as unsupported.
    caps.dxt1 = caps.deviceExists &&
                d3d->CheckDeviceFormat(g_Gfx->adapter, g_Gfx->deviceType, display, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1) ==
                    D3D_OK;
    caps.dxt5 = caps.deviceExists &&
                d3d->CheckDeviceFormat(g_Gfx->adapter, g_Gfx->deviceType, display, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5) ==
                    D3D_OK;
  }
  return caps;
}

void GameCtrl::LoadSettings() {
  ReadEngineSettings(g_GameConfig, QueryDeviceCapabilities());
  SetupProjection();
  // Has to follow SetupProjection, which computes the height for the current display shape.
  engineSettings.cameraHeightLimit = engineSettings.projectedMaxCamHeight;
  LoadLanguages();
  // The file name may have been changed by the settingsCfg key, so this must come after the engine
  // settings are read.
  LoadSettingsFile(engineSettings.settingsCfg.CStr());
}

// The capabilities arrive as a parameter and decide compression, detail levels, shaders and light
// limits. Fields without a reset before their read keep what they hold when the key is missing,
// also on a repeated call.
void GameCtrl::ReadEngineSettings(ConfigFileReader& config, const DeviceCapabilities& caps) {
  EngineSettings& s = engineSettings;
  KeyReader read{config};

  // Debug, input and logging.
  int32_t debug = 0;
  // Read through a local starting at 0, so a file without the key switches debug mode off rather
  // than leaving the old level.
  read.Int("debug", debug);
  g_DebugMode = debug;
  bool windowsCursor = false;
  read.Bool("WindowsMouseCursor", windowsCursor);
  SetWindowsMouseCursor(windowsCursor);
  int32_t seed = -1;
  read.Int("randomSeed", seed);
  // -1, also the value for a missing key, asks for a different seed on each start: the timer seeds
  // the global generator and one number is drawn from it. Either way the seed handed to
  // randomGenerator ends up in the settings.
  if (seed == -1) {
    SeedRandomFromTimer();
    seed = int32_t(RandomUInt32());
  } else {
    SeedRandom(uint32_t(seed));
  }
  s.randomSeed = seed;
  s.randomSeedCompanion = 0;
  randomGenerator.Seed(uint32_t(seed), 0);
  read.Int("AutoTextureDownsize", s.autoTextureDownsize);
  read.Float("MouseGuiSpd", s.mouseGuiSpeed);
  if (g_Gui) g_Gui->SetMouseSpeed(s.mouseGuiSpeed);
  read.Float("ScreenshotModeMoveSpd", s.screenshotModeMoveSpeed);
  read.Bool("LogLoadScreenEvents", s.logLoadScreenEvents);
  read.Bool("LogObjIDs", s.logObjIDs);
  read.Bool("DebugMessages", s.debugMessages);
  read.Bool("AllowConsole", s.allowConsole);
  // Debug mode turns the frame rate display on by default; the key read next can override it in
  // either direction.
  s.showFPS = debug != 0;
  read.Bool("ShowFPS", s.showFPS);
  // A fresh object supplies the fallback rates, because the fields of s may already hold values
  // from an earlier read.
  const EngineSettings defaults;
  read.Rate("MaxFPS", s.maxFPS, defaults.maxFPS, kLowestFrameRate, kHighestFrameRate, *this);
  read.Rate("MinFPS", s.minFPS, defaults.minFPS, kLowestFrameRate, kHighestFrameRate, *this);
  if (stateManager) stateManager->SetRates(s.minFPS, s.maxFPS);
  // Only a state manager of the game's own kind can show the frame rate; a null or different one
  // makes the cast null and the step is skipped.
  if (auto* game = dynamic_cast<GameStateManager*>(stateManager.Get())) game->SetShowFrameRate(s.showFPS);
  // Reset first, so removing the key from the file takes effect on the next read. The two log and
  // hierarchy settings below follow the same pattern.
  testChar = 0;
  read.Int("TestChar", testChar);
  s.logAniCycleWarnings = 0;
  read.Int("LogAniCycleWarnings", s.logAniCycleWarnings);
  s.showObjectHierarchy = 0;
  read.Int("ShowObjectHierarchy", s.showObjectHierarchy);
  read.Bool("ShowEditName", s.showEditName);
  read.Flag("XFire", xfire);
  float speed = 1.0f;
  read.Float("GameSpeed", speed);
  SetGameSpeed(speed);
  read.Text("GameDifficulty", s.gameDifficulty);
  read.Text("level", startLevel);
  // The key is negative while both fields are positive, so a missing key leaves videos allowed.
  bool disableVideos = false;
  read.Flag("DisableVideos", disableVideos);
  s.videosAllowed = !disableVideos;
  videosEnabled = !disableVideos;
  // Emptied even when the key is missing, so repeated reading does not pile up the same videos.
  GetStartVideos().Clear();
  String videos;
  if (read.Text("VideosAtStart", videos)) {
    String source;
    source.Format("key 'VideosAtStart' in file '%s'", config.GetFileName());
    GetStartVideos().Parse(videos.CStr(), source.CStr());
  }
  String video;
  // An empty text counts like a missing key and keeps the default video. The shared local is used
  // only after a successful read, so one key's text cannot slip into the other field.
  if (read.Text("MainMenuVideo", video) && !video.IsEmpty()) s.mainMenuVideo = video;
  if (read.Text("MainMenuVideoAlpha", video) && !video.IsEmpty()) s.mainMenuVideoAlpha = video;
  config.GetFloat2("MainMenuVideoUpperLeft", s.mainMenuVideoUpperLeft[0], s.mainMenuVideoUpperLeft[1]);
  config.GetFloat2("MainMenuVideoLowerRight", s.mainMenuVideoLowerRight[0], s.mainMenuVideoLowerRight[1]);

  // Camera and view.
  read.Angle("FoV_diag", s.fovDiagonal);
  // A positive diagonal angle takes precedence: both fields of view get the same angle, derived
  // from the display size, and the FoV keys are not read at all.
  if (s.fovDiagonal > 0.0f) {
    int width = 0, height = 0;
    GetDisplaySize(width, height);
    s.fov = s.fov16x9 = s.fieldOfView = FieldOfViewFromDiagonal(s.fovDiagonal, width, height);
  } else {
    read.Angle("FoV", s.fov);
    // The wide-screen angle starts as the normal one, so giving FoV alone covers both shapes.
    s.fov16x9 = s.fov;
    read.Angle("FoV_16_9", s.fov16x9);
  }
  read.Angle("SnapAimAngle", s.snapAimAngle);
  read.Float("cameraSlide", s.cameraSlide);
  read.Float("CamOffsetMoveSpd", s.camOffsetMoveSpeed);
  read.Bool("CamOffsetViaProjection", s.camOffsetViaProjection);
  read.Angle("AutoCamFollow", s.autoCamFollow);
  float rotation = 0;
  // The file holds thousandths: 5 is stored as 0.005.
  if (read.Float("MouseRotSpd", rotation)) s.mouseRotSpeed = rotation * 0.001f;
  read.Float("MaxCamHeight", s.maxCamHeight);
  read.Float("MaxCamHeight_16_9", s.maxCamHeight16x9);
  read.Float("MinCamHeight", s.minCamHeight);
  read.Angle("MaxPitch", s.maxPitch);
  read.Angle("MaxPitch2", s.maxPitch2);
  read.Angle("StartPitch", s.startPitch);

  // Display, textures and shaders.
  read.Int("EffectVBType", s.effectVBType);
  read.Bool("NoMeshDraw", s.noMeshDraw);
  read.Bool("NoLightMap", s.noLightMap);
  read.Int("UseWallBump", s.useWallBump);
  // Refresh rates of 0 refresh every frame.
  for (auto [key, interval] : {std::pair{"LightingUpdateFPS", &s.lightingUpdateInterval},
                               std::pair{"VisibilityUpdateFPS", &s.visibilityUpdateInterval}}) {
    float rate = 0.0f;
    // Stored as seconds between updates, so 20 per second becomes 0.05. The zero test avoids a
    // division by zero, and a missing key leaves the interval as it was.
    if (read.Rate(key, rate, 0.0f, 0.0f, kHighestFrameRate, *this)) *interval = rate != 0.0f ? 1.0f / rate : 0.0f;
  }
  read.Int("SysMemFloor", s.sysMemFloor);
  read.IntHalfUp("CastShadows", s.castShadows);
  bool compress = true;
  read.Bool("CompressSavegames", compress);
  compressSavegames = compress ? 1 : 0;
  read.Int("BlurShadows", s.blurShadows);
  read.Int("FloorBufferNumVertices", s.floorBufferNumVertices);
  read.Int("FloorBufferNumFaces", s.floorBufferNumFaces);
  read.IntHalfUp("FloorSize", s.floorSize);

  // Texture compression: a level of 1 needs DXT1, a higher one DXT5 as well.
  auto compressionSupported = [&](int level) {
    bool supported = true;
    // Each format is tested separately, so a level above 1 on a device lacking both gets two
    // format warnings before the summary. Levels below 1 pass without any test.
    if (level >= 1 && !(caps.deviceExists && caps.dxt1)) {
      Warning("Texture format %i mode %i not supported by device", int(D3DFMT_DXT1), level);
      supported = false;
    }
    if (level > 1 && !(caps.deviceExists && caps.dxt5)) {
      Warning("Texture format %i mode %i not supported by device", int(D3DFMT_DXT5), level);
      supported = false;
    }
    if (!supported) Warning("Texture compression not supported - disabled");
    return supported;
  };
  int32_t level = 0;
  if (read.IntHalfUp("CompressTex", level)) {
    // Compression is off here, but the minimum size is still read. An unsupported level, by
    // contrast, is stored as 0 and skips that key.
    if (level < 1) {
      s.textureCompressionOn = false;
      read.IntHalfUp("CompressTexSizeMin", s.compressTexSizeMin);
    } else if (!compressionSupported(level)) {
      s.textureCompressionOn = false;
      level = 0;
    } else {
      read.IntHalfUp("CompressTexSizeMin", s.compressTexSizeMin);
      s.textureCompressionOn = true;
    }
    s.compressTex = level;
  }
  // Copied after the level was checked, so the floor inherits a downgrade to 0 unless its own key
  // says otherwise.
  s.compressFloorTex = s.compressTex;
  int32_t floorLevel = 0;
  if (read.IntHalfUp("CompressFloorTex", floorLevel))
    s.compressFloorTex = floorLevel >= 1 && !compressionSupported(floorLevel) ? 0 : floorLevel;

  if (read.IntHalfUp("TexFilter", s.texFilter)) {
    // Values above 2 are an error, while 2 without anisotropic support only brings a warning and
    // stays selected.
    if (s.texFilter > 2) Error("%s: Invalid filter", config.PlaceOf(-1, "TexFilter").CStr());
    if (s.texFilter == 2 && !(caps.anisotropicMin && caps.anisotropicMag))
      Warning("Anisotropic filtering not (entirely) supported");
  }

  // Detail levels that are missing or -1 follow what the machine can do.
  bool strongMachine = caps.shaderModel2 && caps.sse2OrHyperThreading && caps.textureMemoryMB >= 256;
  // The reset makes a missing key behave like -1. Shader model 2 with SSE2 but only 128 MB of
  // texture memory is not a strong machine, so it gets 25 here and 5 for the shadows below.
  s.effectDetails = -1;
  read.Int("EffectDetails", s.effectDetails);
  if (s.effectDetails == -1) {
    if (strongMachine) {
      s.effectDetails = 100;
    } else if (caps.shaderModel1) {
      s.effectDetails = 25;
      WriteLog("Effect details set to 'low'");
    } else {
      s.effectDetails = 0;
      WriteLog("Effect details set to 'very low'");
    }
  }
  read.Int("ShadowDetails", s.shadowDetails);
  // Any negative value asks for the automatic choice here, not just -1, and the field is not reset
  // beforehand.
  if (s.shadowDetails < 0) {
    if (strongMachine) {
      s.shadowDetails = 10;
    } else {
      s.shadowDetails = 5;
      WriteLog("Shadow details set to 'low'");
    }
  }

  read.Int("WallShader", s.wallShader);
  read.Int("UseFixedFunctionShader", s.useFixedFunctionShader);
  // Runs before the check for shader 2.0 below, so the forced setting is settled before the map
  // and highlight switches depend on it.
  if (caps.vertexProcessing == 2 && s.useFixedFunctionShader == 0) {
    if (!caps.shaderModel2) Error("Internal error: Pure hardware vertex processing with Shader version < 2.0");
    s.useFixedFunctionShader = 1;
    Warning("fixed function shader required with pure hardware vertex processing");
  }
  if (s.useFixedFunctionShader != 0 && !caps.shaderModel2) {
    s.useFixedFunctionShader = 0;
    Warning("Fixed function shader requires vertex shader 2.0, ffshader disabled");
  }
  read.Int("MaxObjLights", s.maxObjLights);
  read.Int("MaxCreatureLights", s.maxCreatureLights);
  // The device's light limit counts only when it processes vertices itself; with software
  // processing the configured number stands.
  if (caps.vertexProcessing >= 1 && s.maxObjLights > caps.maxActiveLights) s.maxObjLights = caps.maxActiveLights;
  read.Int("FloorMipMaps", s.floorMipMaps);
  float fadeOut[2] = {85.0f, 95.0f};
  // Angles are stored as their cosines. The defaults 85 and 95 give about 0.087 and -0.087, so the
  // order is reversed: the larger angle has the smaller value. Result 2 leaves the stored pair
  // unchanged.
  if (config.GetFloat2("BackDrawFadeOutAngle", fadeOut[0], fadeOut[1]) != 2) {
    s.backDrawFadeOut[0] = std::cos(fadeOut[0] * kDegreesToRadians);
    s.backDrawFadeOut[1] = std::cos(fadeOut[1] * kDegreesToRadians);
  }
  float specular = 0;
  if (read.Float("SpecularLighting", specular)) {
    // Zero or less switches specular lighting off but keeps the previous factor; a positive number
    // is both switch and factor.
    s.specularLighting = specular > 0.0f;
    if (s.specularLighting) s.specularFactor = specular;
  }
  if (g_NoTextures) {
    s.noBump = s.noSpecMaps = s.noSelfillumMaps = s.noReflectionMaps = 1;
  } else {
    read.Int("NoBump", s.noBump);
    // Two keys share one setting; when both are present, this later one wins.
    read.Int("NoBumpMaps", s.noBump);
    read.Int("NoSpecMaps", s.noSpecMaps);
    read.Int("NoSelfillumMaps", s.noSelfillumMaps);
    read.Int("NoReflectionMaps", s.noReflectionMaps);
  }
  read.Int("UseHighlightShader", s.useHighlightShader);
  // These map and highlight effects depend on the fixed function shader. They are forced off after
  // their keys are read, so the file cannot turn them on again, and before the positive flags
  // below are derived.
  if (s.useFixedFunctionShader == 0) {
    s.noSpecMaps = s.noSelfillumMaps = 1;
    s.useHighlightShader = 0;
  }
  s.specularMapsOn = s.noSpecMaps == 0;
  s.selfIllumMapsOn = s.noSelfillumMaps == 0;
  s.bumpMapsOn = s.noBump == 0;
  s.reflectionMapsOn = s.noReflectionMaps == 0;
  read.Bool("preload", s.preload);
  read.Float("AmbiLightAttachedFactor", s.ambiLightAttachedFactor);
  read.Float("AmbiLightFactor", s.ambiLightFactor);
  float shadow[3] = {0, 0, 0};
  if (config.GetFloat3("ShadowCol", shadow[0], shadow[1], shadow[2]) == 0) {
    for (int i = 0; i < 3; ++i) {
      // The colour is stored in reverse order: 1, 0.5, 0 becomes the bytes 0, 127, 255. Clamping
      // keeps a component such as 1.2, which gives 306, from wrapping round in the byte.
      const int byte = TruncateToInt(shadow[2 - i] * 255.0f);
      s.shadowColor[i] = uint8_t(std::clamp(byte, 0, 255));
    }
  }
  read.Float("WallFade", s.wallFade);
  read.Int("WallMipMap", s.wallMipMap);
  read.Float("MipMapLoD", s.mipMapLoD);
  read.Float("LightingVSize3DFactor", s.lightingVSize3DFactor);
  read.Float("PointLightSizeFactor", s.pointLightSizeFactor);
  read.Float("WallFadeOutTime", s.wallFadeOutTime);
  read.Bool("BloomShader", s.bloomShader);
  // Applied after the key, so a request for bloom cannot outvote a device without shader 2.0.
  if (!caps.shaderModel2) s.bloomShader = false;
  if (caps.shaderModel1) {
    read.Bool("NoPRShader", noPRShader);
  } else {
    // Without shader model 1 the key is ignored and the shader stays disabled.
    noPRShader = true;
  }
  static const char* const kHighlightKeys[3] = {"UseHighlightShader0", "UseHighlightShader1", "UseHighlightShader2"};
  for (int i = 0; i < 3; ++i) read.Flag(kHighlightKeys[i], s.useHighlightShaderKind[i]);
  String effects;
  if (!g_NoTextures && read.Text("ShaderEffects", effects)) {
    std::string list = effects.CStr();
    size_t start = 0;
    // Splits at semicolons and drops empty parts, so "a;;b" adds a and b. After the last part,
    // start is one past the size, which ends the loop; an empty text takes one pass and adds
    // nothing.
    while (start <= list.size()) {
      size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) s.shaderEffects.Add(String(list.substr(start, end - start).c_str()));
      start = end + 1;
    }
  }

  // Sound, music, interface and game.
  read.Float("DialogTextSpeed", s.dialogTextSpeed);
  read.Float("MusicFadeTime", s.musicFadeTime);
  // Fight music takes the general fade time unless its own key follows.
  s.musicFightFadeTime = s.musicFadeTime;
  read.Float("MusicFightFadeTime", s.musicFightFadeTime);
  read.Float("MusicCheckTime", s.musicCheckTime);
  read.Float("MusicFightCheckTime", s.musicFightCheckTime);
  read.Float("TimeBetweenAIEnemySearch", s.timeBetweenAIEnemySearch);
  read.Bool("AllowXMove", s.allowXMove);
  read.Float("MinSpdForSetAniCycle", s.minSpdForSetAniCycle);
  // One is the value for a missing key, set anew on each read.
  guiInactiveTime = 1.0f;
  read.Float("GuiInactiveTime", guiInactiveTime);
  // A configured overall volume is applied as the default one is.
  read.Float("GlobalVolume", s.globalVolume);
  SetSoundVolume(s.globalVolume);
  read.Float("AudioVolume", s.audioVolume);
  read.Float("SoundFxVolume", s.soundFxVolume);
  read.Float("MusicVolume", s.musicVolume);
  read.Float("AmbientMusicVolume", s.ambientMusicVolume);
  read.Float("SpeechVolume", s.speechVolume);
  read.Bool("Subtitles", s.subtitles);
  read.Bool("QuickPause", s.quickPause);
  read.Bool("AutoSave", s.autoSave);
  read.Float("VolumeFallOff", s.volumeFallOff);
  read.Text("settingsCfg", s.settingsCfg);
}

// --- language list ----------------------------------------------------------------------------

void GameCtrl::LoadLanguages() {
  languages.Clear();
  // The language folders live in world control: the current one and the one for file paths.
  world.languageDir = g_LanguageDir;
  world.languageFileDir = g_LanguageDir;
  // With no list file both folders stay at the current language, as set above.
  if (!platform::PathExists(kLanguagesFile)) return;
  TextDataFileReader reader;
  if (!reader.Load(kLanguagesFile)) return;
  ReadLanguageList(reader, languages);
  String fileDir = FindLanguageFileDir(languages, g_LanguageDir);
  // Only the folder for file paths is redirected; the language itself keeps its own folder, and an
  // empty result changes nothing.
  if (!fileDir.IsEmpty()) world.languageFileDir = fileDir;
}

// --- game constants ---------------------------------------------------------------------------

void GameCtrl::LoadSettingsFile(const char* fileName) {
  ConfigFileReader reader;
  // Linked before opening, so the named constants are available while the file is read.
  LinkToConstants(reader);
  // This file is required: beyond the warning from OpenConfigFile, a failure is raised as an
  // error.
  if (!OpenConfigFile(reader, fileName)) Error("Can not open '%s'", fileName);
  LoadConstants(&reader);
}

void GameCtrl::LoadConstants(ConfigFileReader* reader) {
  if (!reader) return;
  GameConstants& c = gameConstants;
  KeyReader read{*reader};
  read.Text("BoostScript", c.boostScript);
  read.Float("MinTimeBetweenBloodEffects", c.minTimeBetweenBloodEffects);
  read.Float("ClickPlaneAboveTerrain", c.clickPlaneAboveTerrain);
  read.Float("ProjectileTerrainSmoothFactor", c.projectileTerrainSmoothFactor);
  read.Float("AttributeDisplayFactor", c.attributeDisplayFactor);
  read.Float("AttributeDisplayFactorArmour", c.attributeDisplayFactorArmour);
  read.Float("FriendlyFire", friendlyFire);
  read.Text("onHeroLevelUp", onHeroLevelUpScript);
  read.Text("onFirstUseGui", c.onFirstUseGui);
  read.Text("onKeyPressed", c.onKeyPressed);
  read.Text("onKeyReleased", c.onKeyReleased);
  read.Text("onTrade", c.onTrade);
  // The built-in name is restored before each read, so a file without the key does not keep an
  // earlier custom item.
  c.goldCoinsItemID = "Gold Coins";
  read.Text("GoldCoinsItemID", c.goldCoinsItemID);
  read.Float("ItemScale", c.itemScale);
  read.Float("CreatureScale", c.creatureScale);
  read.Float("WallScale", c.wallScale);
  read.Float("LightScale", c.lightScale);
  read.Float("NoneRangedLightsIntensityPower", c.noneRangedLightsIntensityPower);
  float steepness = 0;
  // The angle is stored as a slope, height over distance: 45 degrees becomes 1.
  if (read.Angle("MaxTerrainSteepness", steepness)) c.maxTerrainSlope = std::tan(steepness);
  // The file lists are always loaded again, so a missing key empties a list.
  struct ListKey {
    const char* key;
    FileList* list;
  } lists[] = {{"ObjectCfgFiles", &c.objectCfgFiles}, {"WallCfgFiles", &c.wallCfgFiles}, {"InitScript", &c.initScript}};
  for (const ListKey& entry : lists) {
    entry.list->Clear();
    String names;
    if (read.Text(entry.key, names)) entry.list->Parse(names.CStr());
  }
  read.Int("MaxSummonedMonsters", c.maxSummonedMonsters);
  c.mcLight = "";
  read.Text("mcLight", c.mcLight);
  read.Float("MainCharCombatSpeed", c.mainCharCombatSpeed);
  read.Float("MainCharMagicSpeed", c.mainCharMagicSpeed);
  read.Float("MainCharMovementSpeed", c.mainCharMovementSpeed);
  // Taken only when exactly four numbers are given; a longer list is not stored.
  float glow[8] = {};
  if (reader->GetFloatList("HighlightGlowColor", glow, 8) == 4) c.highlightGlowColor = PackGlowColor(glow);
  read.Int("HighlightGlowTexSize", c.highlightGlowTexSize);
  read.Int("HighlightGlowNrIteration", c.highlightGlowNrIteration);
  reader->GetFloat3("HighLightEmissAddCol", c.highLightEmissAddCol[0], c.highLightEmissAddCol[1],
                    c.highLightEmissAddCol[2]);
  read.Float("CycleIntTimeUB", c.cycleIntTimeUB);
  read.Float("CycleIntTimeLB", c.cycleIntTimeLB);

  // MainChar1, MainChar2 ... up to the first one missing, appended to the list.
  for (int d = 1;; ++d) {
    char key[32];
    std::snprintf(key, sizeof key, "MainChar%d", d);
    MainCharacterProperty property;
    // Numbering must have no gaps: with MainChar1 and MainChar3 only the first is taken. The
    // skills file read below is optional, so a missing one does not end the list.
    if (!read.Text(key, property.name)) break;
    std::snprintf(key, sizeof key, "MainCharSkillsCfg%d", d);
    read.Text(key, property.skillsCfg);
    if (mainCharacterProperties.Add(property) < 0) break;
  }
  // Comes after the list is filled, because the fallback is its first character; "Hero" is used
  // only when the list is empty.
  if (!read.Text("MainChar", defaultHeroName)) {
    defaultHeroName = mainCharacterProperties.IsEmpty() ? String("Hero") : mainCharacterProperties.GetAt(0)->name;
  }
  read.Float("SpellSlowDown", c.spellSlowDown);
  // Each pass takes one value of the same key: the value number counts from 1 while the array
  // index counts from 0. The -1 places the key outside any entry.
  for (int i = 0; i < 8; ++i) reader->GetString("SpecialMark", c.specialMark[i], -1, i + 1);
  // The engine settings read this key too. LoadSettings runs this reader later, so a level given
  // here replaces the earlier one.
  read.Text("level", startLevel);
  float delay = 0;
  if (read.Float("MouseOverDelay", delay)) {
    c.mouseOverDelay = delay;
    // The same delay as a whole number, cut rather than rounded: 1.9 gives 1.
    c.mouseOverDelayTicks = TruncateToInt(delay);
  }
  reader->GetInt2("MouseOverOffset", c.mouseOverOffset[0], c.mouseOverOffset[1]);
  read.Angle("WallFadeOutAngleIfInWall", c.wallFadeOutAngleIfInWall);
  for (int d = 0; d < 3; ++d) {
    char key[32];
    std::snprintf(key, sizeof key, "Highlight%dMode", d);
    int32_t mode = 0;
    read.Int(key, mode);
    // A missing key counts as 0 and is stored. Other numbers, such as 2, are ignored and leave the
    // mode already set.
    if (mode == 0 || mode == 1) c.highlightMode[d] = mode;
  }
  // Last, because it walks the character list completed above.
  ReadMainCharacterClasses();
}

void GameCtrl::ReadMainCharacterClasses() {
  for (int i = 0; i < mainCharacterProperties.GetCount(); ++i) {
    MainCharacterProperty* property = mainCharacterProperties.GetAt(i);
    int entry = creatureTable.FindEntry(property->name.CStr());
    double mask = 0;
    // A failed read stores 0, so a mask from an earlier pass does not remain. The table gives the
    // number as a double and the fraction is dropped.
    property->classMask = creatureTable.GetDouble("CharacterClass", mask, entry) == 0 ? TruncateToInt(mask) : 0;
  }
}
