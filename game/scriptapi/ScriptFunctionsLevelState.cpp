// The engine's script functions for the level and the game state: level changes, resets and
// restarts (queued for the next world update), saving, the start level, difficulty, game
// mode and speed, pause, frame-rate limits, skipped frames, screenshots, the automap, the
// floor size, the interactive scene's place and loading things ahead of their use.

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "engine/effects/VisualEffectSystem.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameCtrl.h"
#include "game/control/StateManager.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "platform/fs/PathResolver.h"
#include "world/control/WorldCtrl.h"
#include "world/control/WorldEvent.h"

namespace state_functions {
namespace {

using Result = ScriptArgument;
constexpr int kMany = ScriptCall::kAnyCount;

// A file a script may write or read by name: relative, below the game's folder (no ".."
// part, no drive). Calls relayed from a server may name files too, so nothing else is taken.
bool IsSafeScriptFile(const String& file) {
  if (file.IsEmpty() || IsAbsolutePath(file.CStr()) || std::strchr(file.CStr(), ':')) return false;
  const char* p = file.CStr();
  while (*p) {
    const char* end = p + std::strcspn(p, "/\\");
    if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
    p = *end ? end + 1 : end;
  }
  return true;
}

// "LoadLevel" (String! level, [start name or number], ...): queues the change to the level for
// the next world update; 0 in a network game, which changes levels for all its players.
// Refused arguments give nothing. A name too long for its field is refused, never cut.
Result LoadLevel(const ScriptCall& call) {
  if (call.game.IsMultiplayer()) return ScriptCall::IntResult(0);
  if (!call.Accepts(1, kMany) || call.Refuse(!call.IsString(0))) return Result();
  LevelChangeRecord record = {};
  const String file = call.Str(0), entry = call.Str(1);
  if (call.Refuse(file.GetLength() >= int(sizeof record.file) ||
                  (call.IsString(1) && entry.GetLength() >= int(sizeof record.entry))))
    return Result();
  // The change saves the level's state and takes the hero out before it opens the new level:
  // a name that is no level file is refused here, while the game can still go on.
  if (file.IsEmpty() || !platform::PathExists(file.CStr()) || IsFolder(file.CStr())) {
    call.game.ScriptError("Level file '%s' not found in function %s", file.CStr(), call.Name());
    return Result();
  }
  std::memcpy(record.file, file.CStr(), size_t(file.GetLength()));
  record.value = 0;
  if (call.Count() >= 2 && call.IsString(1)) {
    std::memcpy(record.entry, entry.CStr(), size_t(entry.GetLength()));
    record.value = -1;
  } else if (call.Count() >= 2) {
    record.value = call.Int(1);
  }
  call.game.AddNetEvent(WorldEvent(WorldEvent::kLevelChange, &record, int32_t(sizeof record), 0.0));
  return ScriptCall::IntResult(1);
}

// "ResetLevel" (arguments not read): the level is reset in the next world update.
Result ResetLevel(const ScriptCall& call) {
  call.game.SendByteEvent(1);
  return Result();
}

// "RestartGame" ([mode = 0], ...): relayed first, then the restart is queued and the next
// frame is not drawn.
Result RestartGame(const ScriptCall& call) {
  call.Relay(nullptr, 1, 1);
  call.game.RequestRestart(uint8_t(call.Int(0)));
  return Result();
}

// "SaveGame" (type, ...): saves the game into the savegame folder of the type (-3 the profile
// folder itself, -1 the working folder, 0 the quick save, 1 to 99 the numbered saves); 1 when
// it saved, 0 when the save was refused or failed.
Result SaveGame(const ScriptCall& call) {
  Result result = ScriptCall::IntResult(0);
  if (!call.Accepts(1, kMany)) return result;
  const int type = call.Int(0);
  if (call.Refuse(!call.IsNum(0) || type < -3 || type == -2 || type > 99)) return result;
  result.SetInt(call.game.SaveGame(type, nullptr, -1, nullptr, 0, wString(), 0) ? 1 : 0);
  call.Relay(nullptr, 1, 1);
  return result;
}

// "SetStartLevel" (String! level).
Result SetStartLevel(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return Result();
  call.game.SetStartLevel(call.Str(0));
  return Result();
}

// "SetGameDifficulty" (difficulty): the difficulty's values are taken and applied.
Result SetGameDifficulty(const ScriptCall& call) {
  call.game.SetDifficulty(call.Int(0), 1, 1);
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "SetGameMode" (mode, [scene], [flag = 1], [sizeA = 1.0], [sizeB = 1.25], ...): the game mode
// through the controller; mode 2 plays the interactive scene of that name.
Result SetGameMode(const ScriptCall& call) {
  const int mode = call.Int(0);
  const String scene = call.Count() >= 2 && call.IsString(1) ? call.Str(1) : String();
  const bool flag = call.Count() < 3 || call.Int(2) != 0;
  const float sizeA = call.Count() >= 4 ? call.Float(3) : 1.0f;
  const float sizeB = call.Count() >= 5 ? call.Float(4) : 1.25f;
  call.game.PlayInteractiveScene(mode, scene.IsEmpty() ? nullptr : scene.CStr(), flag, sizeA, sizeB);
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "SetGameSpeed" (speed).
Result SetGameSpeed(const ScriptCall& call) {
  call.game.SetGameSpeed(call.Float(0));
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "SetPause" (paused, ...): pausing resets the world's sound timers and updates its fades.
Result SetPause(const ScriptCall& call) {
  call.game.SetPauseByte(call.Int(0) != 0);
  if (call.game.GetPauseByte()) {
    call.world.ResetSoundTimers();
    call.world.UpdateSoundFades();
  }
  return Result();
}

// "IsBossFight" (no arguments).
Result IsBossFight(const ScriptCall& call) {
  return ScriptCall::IntResult(call.game.IsBossFight() ? 1 : 0);
}

// "SetMaxFPS", "SetMinFPS" (fps, ...): the setting, and the state manager's rates when it exists.
template <bool maximum>
Result SetFPS(const ScriptCall& call) {
  if (!call.Accepts(1, kMany)) return Result();
  (maximum ? call.game.engineSettings.maxFPS : call.game.engineSettings.minFPS) = call.Float(0);
  if (StateManager* manager = call.game.GetStateManager())
    manager->SetRates(call.game.engineSettings.minFPS, call.game.engineSettings.maxFPS);
  return Result();
}

// "SetShowFPS" (show, ...).
Result SetShowFPS(const ScriptCall& call) {
  call.game.engineSettings.showFPS = call.Int(0) != 0;
  return Result();
}

// "RequestDoNotDrawFrame" ([frames = 1], ...): at least that many frames are not drawn.
Result RequestDoNotDrawFrame(const ScriptCall& call) {
  call.game.RequestDoNotDrawFrames(call.Count() >= 1 ? call.Int(0) : 1);
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "ScreenShot" ([file], ...): the picture into the file (its extension chooses the format,
// PNG without a known one), or numbered into the folder "screenshots".
Result ScreenShot(const ScriptCall& call) {
  if (!g_Gfx) return Result();
  if (!call.IsString(0)) {
    CreateFolder("screenshots");
    g_Gfx->ScreenShot("screenshots\\scrshot", 3, true);
    return Result();
  }
  static const char* const kExtensions[] = {".bmp", ".jpg", ".tga", ".png", ".dds"};
  const String file = call.Str(0);
  int format = 3;
  String base = file;
  for (int i = 0; i < 5; ++i) {
    const int length = int(std::strlen(kExtensions[i]));
    if (file.GetLength() > length && String(file.CStr() + file.GetLength() - length).EqualsNoCase(kExtensions[i])) {
      format = i;
      base = ChangeFileExtension(file, "");
    }
  }
  if (call.Refuse(!IsSafeScriptFile(file))) return Result();
  g_Gfx->ScreenShot(base.CStr(), format, false);
  return Result();
}

// "SaveMiniMap" (String! file, ...).
Result SaveMiniMap(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0) || !IsSafeScriptFile(call.Str(0)))) return Result();
  call.world.SaveMiniMap(call.Str(0).CStr());
  return Result();
}

// "SetFloorSize" (size, ...): below 1 the level's own size or the setting.
Result SetFloorSize(const ScriptCall& call) {
  call.world.SetFloorSize(call.Int(0));
  return Result();
}

// "UncoverMap" (arguments not read): the whole automap is shown.
Result UncoverMap(const ScriptCall& call) {
  call.game.GetWorld().UncoverMap();
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "SetInteractiveScenePos" (x, y, ...).
Result SetInteractiveScenePos(const ScriptCall& call) {
  call.game.SetInteractiveScenePos(call.Float(0), call.Float(1));
  return Result();
}

// The preload functions refuse a call without a String name with their own message.
bool PreloadName(const ScriptCall& call) {
  if (call.Count() >= 1 && call.IsString(0)) return true;
  call.game.ScriptError("Invalid argument in in function %s", call.Name());
  return false;
}

// "PreloadObject", "PreloadSound", "PreloadEffect" (String! name, ...).
Result PreloadObject(const ScriptCall& call) {
  if (!PreloadName(call)) return Result();
  call.world.PreloadObject(call.Str(0).CStr());
  call.Relay(nullptr, 1, 1);
  return Result();
}
Result PreloadSound(const ScriptCall& call) {
  if (!PreloadName(call)) return Result();
  call.world.PreloadSound(call.Str(0).CStr(), true);
  call.Relay(nullptr, 1, 1);
  return Result();
}
Result PreloadEffect(const ScriptCall& call) {
  if (!PreloadName(call)) return Result();
  if (g_EffectSystem) g_EffectSystem->PreloadEffect(call.Str(0));
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "PreloadFile" (String! file, ...): the whole file is read once, so that the system holds it
// in its cache for its use; one that does not open is only logged.
Result PreloadFile(const ScriptCall& call) {
  if (!PreloadName(call)) return Result();
  const String file = call.Str(0);
  if (call.Refuse(!IsSafeScriptFile(file))) return Result();
  if (std::FILE* stream = std::fopen(platform::ResolvePath(file.CStr()).c_str(), "rb")) {
    std::vector<char> buffer(1 << 16);
    while (std::fread(buffer.data(), 1, buffer.size(), stream) == buffer.size()) {
    }
    std::fclose(stream);
  } else {
    WriteLog("script: Can not preload file: %s", file.CStr());
  }
  call.Relay(nullptr, 1, 1);
  return Result();
}

const ScriptFunctionEntry kRows[] = {
    {"LoadLevel", LoadLevel},
    {"ResetLevel", ResetLevel},
    {"RestartGame", RestartGame},
    {"SaveGame", SaveGame},
    {"SetStartLevel", SetStartLevel, 1, 1},
    {"SetGameDifficulty", SetGameDifficulty, 1, 1},
    {"SetGameMode", SetGameMode, 1, kMany},
    {"SetGameSpeed", SetGameSpeed, 1, 1},
    {"SetPause", SetPause, 1, kMany},
    {"IsBossFight", IsBossFight, 0, 0},
    {"SetMaxFPS", SetFPS<true>},
    {"SetMinFPS", SetFPS<false>},
    {"SetShowFPS", SetShowFPS, 1, kMany},
    {"RequestDoNotDrawFrame", RequestDoNotDrawFrame},
    {"ScreenShot", ScreenShot},
    {"SaveMiniMap", SaveMiniMap, 1, kMany},
    {"SetFloorSize", SetFloorSize, 1, kMany},
    {"UncoverMap", UncoverMap},
    {"SetInteractiveScenePos", SetInteractiveScenePos, 2, kMany},
    {"PreloadObject", PreloadObject},
    {"PreloadSound", PreloadSound},
    {"PreloadEffect", PreloadEffect},
    {"PreloadFile", PreloadFile},
};

}  // namespace
}  // namespace state_functions

std::span<const ScriptFunctionEntry> script_functions::GameStateRows() { return state_functions::kRows; }
