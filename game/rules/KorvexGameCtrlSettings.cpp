// The game's settings: the keys of the settings file, the camera look-ahead of the display's
// aspect ratio, the controls files and the key names, and the options written back by the
// options window.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/ConfigFileReader.h"
#include "core/Error.h"
#include "core/NumericCast.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/GameConfig.h"
#include "game/control/Localisation.h"
#include "game/control/ProgramEntry.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/fs/PathResolver.h"

bool g_LoadVideoAudioStreamed = false;
float g_Gamma = 0.5f;
bool g_KeyNamesUtf8 = false;

void SetDisplayGamma(float gamma) {
  g_Gamma = gamma;
  if (g_Gfx && g_Gfx->IsDeviceCreated()) g_Gfx->SetGamma(gamma + 0.5f);
}

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr const char* kControlsFile = "cfg\\controls.cfg";
constexpr const char* kUserControlsFile = "cfg\\controls_user.cfg";
constexpr const char* kKeyNamesFile = "lang\\LANG\\keynames.cfg";
// The screenshot mode in which the debug messages are switched off.
constexpr int kQuietScreenShotMode = 54;

// A switch of the settings: the number taken to the nearest whole number, halves away from
// zero, any value other than 0 true. False when the key is missing.
bool ReadSwitch(ConfigFileReader& settings, const char* key, bool& out) {
  double value = 0.0;
  if (settings.GetDouble(key, value) != 0) return false;
  out = std::round(value) != 0.0;
  return true;
}

// The whole contents of a file; false when it cannot be opened or read.
bool ReadFileBytes(const char* path, std::string& out) {
  std::FILE* file = platform::OpenFile(path, "rb");
  if (!file) return false;
  out.clear();
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// Writes bytes to path through a temporary file in the same folder that is flushed and
// renamed over it; on a failure the previous file stays and false is returned.
bool ReplaceFileContents(const char* path, const std::string& bytes) {
  const std::string temporary = std::string(path) + ".tmp";
  std::FILE* file = platform::OpenFile(temporary, "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok) ok = platform::ReplaceFile(temporary, path);
  if (!ok) platform::RemoveFile(temporary);
  return ok;
}

// The reader's text saved over its own file through a temporary file in the same folder, so
// that a failed write leaves the previous settings.
bool SaveSettingsFile(ConfigFileReader& settings) {
  const std::string path = settings.GetFileName();
  if (path.empty()) return false;
  const std::string temporary = path + ".tmp";
  platform::RemoveFile(temporary);
  if (settings.Save(temporary.c_str()) == 0 && platform::ReplaceFile(temporary, path)) return true;
  platform::RemoveFile(temporary);
  return false;
}

}  // namespace

// --- the settings file -------------------------------------------------------------------

void KorvexGameCtrl::LoadSettings() {
  KorvexGameCtrlBase::LoadSettings();
  ReadGameSettings(g_GameConfig);
}

void KorvexGameCtrl::ReadGameSettings(ConfigFileReader& settings) {
  ReadSwitch(settings, "LoadVideoAudioStreamed", g_LoadVideoAudioStreamed);
  streamVideoAudio = g_LoadVideoAudioStreamed;
  settings.GetFloat("CamAboveGround", g_CamAboveGround);
  ReadSwitch(settings, "AllowMoveAndAttack", allowMoveAndAttack);
  settings.GetInt("ControlType", clickScheme);
  settings.GetFloat2("CamOffCenter", lookAheadBase.x, lookAheadBase.y);
  settings.GetFloat2("CamOffCenterDynamicHor", lookAheadHor[0], lookAheadHor[1]);
  settings.GetFloat2("CamOffCenterDynamicVer", lookAheadVer[0], lookAheadVer[1]);
  settings.GetFloat2("CamOffCenterDynamicHor_16_9", lookAheadHor16x9[0], lookAheadHor16x9[1]);
  settings.GetFloat2("CamOffCenterDynamicVer_16_9", lookAheadVer16x9[0], lookAheadVer16x9[1]);
  SetupProjection();

  float degrees = 0.0f;
  if (settings.GetFloat("CamStartAngle", degrees) == 0) startYaw = degrees * kDegreesToRadians;
  // The start camera: the zoom of the engine's projection set-up; the yaw and pitch the debug
  // keys' camera reset returns to; the engine camera faces the start yaw.
  cameraDistance = engineSettings.cameraHeightLimit;
  resetYaw = startYaw;
  resetPitch = engineSettings.startPitch;
  cameraYaw = startYaw;
  orbitYaw = orbitTargetYaw = startYaw;

  float gamma = 0.0f;
  if (settings.GetFloat("GammaCorrection", gamma) == 0) {
    gamma = (gamma + 1.0f) * 0.5f;
    // A value that is no number counts as the darkest gamma rather than reaching the device.
    g_Gamma = std::isnan(gamma) ? 0.0f : std::clamp(gamma, 0.0f, 1.0f);
  }
  SetDisplayGamma(g_Gamma);

  // The mouse buttons of the player's control: click scheme 0 has the primary and the
  // secondary action on one button.
  primaryButton = 0;
  secondaryButton = clickScheme == 0 ? 0 : 1;
  skillActionButton = clickScheme == 0 ? 1 : 2;

  int screenShotMode = 0;
  if (g_ScreenShotMode && settings.GetInt("ScreenShotMode", screenShotMode) == 0 &&
      screenShotMode == kQuietScreenShotMode)
    engineSettings.debugMessages = false;
}

// --- the camera look-ahead ---------------------------------------------------------------

float KorvexGameCtrl::LookAheadBlend(int width, int height) {
  if (width <= 0 || height <= 0) return 0.0f;
  const float a = (float(width) / float(height) - 1.3333334f) * 2.2500002f;
  return std::clamp(a, 0.0f, 1.0f);
}

void KorvexGameCtrl::ApplyLookAhead(int width, int height) {
  const float a = LookAheadBlend(width, height);
  lookAheadLeft = lookAheadHor[0] + (lookAheadHor16x9[0] - lookAheadHor[0]) * a;
  lookAheadRight = lookAheadHor[1] + (lookAheadHor16x9[1] - lookAheadHor[1]) * a;
  lookAheadUp = lookAheadVer[0] + (lookAheadVer16x9[0] - lookAheadVer[0]) * a;
  lookAheadDown = lookAheadVer[1] + (lookAheadVer16x9[1] - lookAheadVer[1]) * a;
}

void KorvexGameCtrl::SetupProjection() {
  KorvexGameCtrlBase::SetupProjection();
  int width = 0, height = 0;
  if (g_Gfx && g_Gfx->IsDeviceCreated()) {
    width = g_Gfx->GetScreenWidth();
    height = g_Gfx->GetScreenHeight();
  }
  ApplyLookAhead(width, height);
}

// --- controls and key names --------------------------------------------------------------

void KorvexGameCtrl::ReadControlsConfig() {
  if (platform::PathExists(kUserControlsFile)) {
    if (!g_Controls.LoadActionKeys(kUserControlsFile)) return;
    // A user file that the reader refuses is replaced below; the player's bindings are kept
    // beside it rather than lost.
    const std::string backup = std::string(kUserControlsFile) + ".bak";
    if (platform::ReplaceFile(kUserControlsFile, backup))
      Warning("Can not read \"%s\" - kept as \"%s\", the shipped controls are used", kUserControlsFile,
              backup.c_str());
  }
  std::string bytes;
  if (!ReadFileBytes(kControlsFile, bytes) || !ReplaceFileContents(kUserControlsFile, bytes)) {
    // Without a copy the shipped bindings are read directly.
    g_Controls.LoadActionKeys(kControlsFile);
    return;
  }
  g_Controls.LoadActionKeys(kUserControlsFile);
}

void KorvexGameCtrl::LoadControls() {
  if (!platform::PathExists(kControlsFile)) return;
  ReadControlsConfig();

  String folder = world.GetLangDir(0).IsEmpty() ? g_LanguageDir : world.GetLangDir(0);
  std::string languageFolder = folder.CStr();
  if (languageFolder.empty() || languageFolder.back() != '\\') languageFolder += '\\';
  std::string path = kKeyNamesFile;
  path.replace(path.find("LANG\\"), 5, languageFolder);

  keyNamesLoaded = false;
  ConfigFileReader& keyNames = g_Controls.GetKeyNames();
  String reason;
  try {
    if (keyNames.Open(path.c_str()) != 0) reason = keyNames.GetErrorText();
  } catch (const ErrorMsg& error) {
    reason = error.message;
  }
  // The language's file must be there.
  if (!platform::PathExists(path)) Error("Can not load file: \"%s\"", path.c_str());
  if (!keyNames.IsLoaded() || !reason.IsEmpty()) {
    // The key names only translate the keys' own names: a damaged file costs no more than
    // that, as damaged key bindings cost no more than the bindings.
    Warning("Can not load file: \"%s\" (%s): the built-in key names stand in", path.c_str(),
            reason.IsEmpty() ? "unknown reason" : reason.CStr());
    keyNames.Clear();
    keyNames.LoadFromMemory(0, "");
  } else {
    keyNamesLoaded = true;
  }
  ReadSwitch(keyNames, "utf8", g_KeyNamesUtf8);
  g_Controls.SetKeyNamesUtf8(g_KeyNamesUtf8);
  g_Controls.SetGuiTextLookup([](const char* section, const char* key) { return GetGuiText(section, key); });
}

bool KorvexGameCtrl::SaveActionKeys() {
  if (!g_Controls.SaveActionKeys()) return true;
  Warning("Can not write file: \"%s\"", g_Controls.GetFileName());
  return false;
}

// --- user options ------------------------------------------------------------------------

bool KorvexGameCtrl::UpdateBoolSetting(const char* key, bool value) {
  bool stored = false;
  if (ReadSwitch(g_GameConfig, key, stored) && stored == value) return false;
  g_GameConfig.SetInt(key, value ? 1 : 0);
  return true;
}

void KorvexGameCtrl::WriteUserOptions() {
  ConfigFileReader& settings = g_GameConfig;
  const EngineSettings& s = engineSettings;
  bool changed = false;

  auto number = [&](const char* key, float current) {
    float stored = 0.0f;
    if (settings.GetFloat(key, stored) == 0 && stored == current) return;
    settings.SetValue(key, double(current));
    changed = true;
  };
  auto whole = [&](const char* key, int current) {
    double stored = 0.0;
    if (settings.GetDouble(key, stored) == 0 && std::trunc(stored) == double(current)) return;
    settings.SetInt(key, current);
    changed = true;
  };
  auto flag = [&](const char* key, bool current) { changed = UpdateBoolSetting(key, current) || changed; };

  number("GammaCorrection", g_Gamma * 2.0f - 1.0f);
  number("GlobalVolume", s.globalVolume);
  number("MusicVolume", s.musicVolume);
  number("SoundFxVolume", s.soundFxVolume);
  number("SpeechVolume", s.speechVolume);
  whole("EffectDetails", s.effectDetails);
  flag("UseHighlightShader0", s.useHighlightShaderKind[0]);
  flag("UseHighlightShader1", s.useHighlightShaderKind[1]);
  flag("UseHighlightShader2", s.useHighlightShaderKind[2]);
  whole("ShadowDetails", s.shadowDetails);
  flag("NoPRShader", noPRShader);
  number("MouseGuiSpd", g_Gui ? g_Gui->GetMouseSpeed() : s.mouseGuiSpeed);

  if (changed && !SaveSettingsFile(settings)) Warning("Can not write file: \"%s\"", settings.GetFileName());
  SaveActionKeys();
}
