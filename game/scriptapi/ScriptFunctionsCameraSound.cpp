// The engine's script functions for the camera path, sounds, speech and subtitles, videos,
// the level's music, the master volume and the player's keys. Music and videos are queued as
// world events and start in the next world update; sounds go through the world's sound queue.

#include <algorithm>
#include <cstring>

#include "engine/media/SoundManager.h"
#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "world/control/WorldCtrl.h"
#include "world/control/WorldEvent.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/WorldElem.h"

namespace camera_functions {
namespace {

using Result = ScriptArgument;
constexpr int kMany = ScriptCall::kAnyCount;
constexpr float kDegree = 0.0174533f;

// "SetCameraMode" (mode): the camera path is dropped; a mode other than 0 makes the camera
// follow the path built later.
Result SetCameraMode(const ScriptCall& call) {
  call.game.SetCameraPathMode(call.Int(0));
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "SetCameraView" (time, x, y, height, distance, angle, pitch, [roll = 0], ...): the view the
// camera path reaches time seconds from now (angles in degrees, the pitch measured from the
// floor as "GetCameraPitch" gives it).
Result SetCameraView(const ScriptCall& call) {
  call.game.AddCameraPathKey(call.Float(0), call.Float(1), call.Float(2), call.Float(3), call.Float(5) * kDegree,
                        (90.0f - call.Float(6)) * kDegree, call.Float(4), call.Float(7) * kDegree);
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "SetCameraViewTarget" (element, below 0 for none, ...): the path's points are taken
// relative to that element.
Result SetCameraViewTarget(const ScriptCall& call) {
  call.game.SetCameraPathAnchor(call.Int(0) < 0 ? nullptr : call.Obj(0));
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "PlaySound" (sound or Int, [element or x], [y], ...): three arguments play at the point, two
// at (and for) the element, one or four and more without a place; an Int plays nothing.
Result PlaySound(const ScriptCall& call) {
  if (call.Count() < 1 || !(call.IsString(0) || call.IsInt(0))) {
    call.game.ScriptError("First argument must be 'String' or 'Int' in function '%s'", call.Name());
    return Result();
  }
  WorldElem* element = nullptr;
  if (call.IsString(0)) {
    const String sound = call.Str(0);
    if (call.Count() == 3) {
      call.world.QueueSoundEvent(sound.CStr(), -1, nullptr, call.Float(1), call.Float(2), true);
    } else if (call.Count() == 2) {
      element = call.Obj(1);
      call.world.QueueSoundEvent(sound.CStr(), -1, element, element->x, element->y, true);
    } else {
      call.world.QueueSoundEvent(sound.CStr(), -1);
    }
  }
  call.Relay(element, 0, 0);
  return Result();
}

// "SetObjectSound" (element, slot 0 to 8, String! text): slot 2 is "sndUse", 5 "sndAmbi",
// 8 "sndRand"; another slot changes nothing.
Result SetObjectSound(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(2))) return Result();
  WorldElem* element = call.Obj(0);
  const int slot = call.Int(1);
  if (slot >= 0 && slot < WorldElem::kSoundCount) element->sounds[slot] = call.Str(2);
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "Speak" (String! line, [number], ...): the line plays on the world's speech channel,
// stopping the line before; the number only has to be one.
Result Speak(const ScriptCall& call) {
  if (call.Count() < 1 || !call.IsString(0)) {
    call.game.ScriptError("First argument must be 'String' in function '%s'", call.Name());
    return Result();
  }
  if (call.Count() >= 2 && !call.IsNum(1)) {
    call.game.ScriptError("Second argument must be numerical in function '%s'", call.Name());
    return Result();
  }
  call.world.PlaySpeech(call.Str(0).CStr());
  call.Relay(nullptr, 0, 0);
  return Result();
}

// "SubTitle" (String! key, ...) and "SubTitleLength" (key): the line is spoken with its
// subtitle (or only measured); the seconds to wait before the next line.
template <bool lengthOnly>
Result SubTitle(const ScriptCall& call) {
  if (lengthOnly ? !call.Accepts(1, 1) : (!call.Accepts(1, kMany) || call.Refuse(!call.IsString(0)))) return Result();
  const float seconds = call.game.PlaySpeech(call.Str(0).CStr(), nullptr, lengthOnly);
  call.Relay(nullptr, 1, 1);
  return ScriptCall::FloatResult(seconds);
}

// "ShowBook" (String! key, [noLogEntry = 0], ...): the book opens in the book window.
Result ShowBook(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return Result();
  call.game.ShowBook(call.Str(0).CStr(), call.Int(1) != 0);
  call.Relay(nullptr, 1, 1);
  return Result();
}

// The text into a field of size bytes, cut to at most limit characters.
template <size_t size>
void CopyCut(char (&field)[size], const String& text, int limit) {
  const size_t length = std::min<size_t>(size_t(text.GetLength()), size_t(limit));
  std::memcpy(field, text.CStr(), length);
  field[length] = '\0';
}

// "PlayVideo" (String! file, [flag = 1], ...): queued; the next frame is not drawn.
Result PlayVideo(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return Result();
  VideoRecord record = {};
  CopyCut(record.name, call.Str(0), 122);
  record.flag = call.Count() >= 2 ? call.Int(1) : 1;
  call.game.AddNetEvent(WorldEvent(WorldEvent::kVideo, &record, int32_t(sizeof record), 0.0));
  call.game.RequestDoNotDrawFrames(1);
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "SetLevelMusic" (which, String! music, ...): 0 the level's music, any other its fight
// music; the music choice runs at once.
Result SetLevelMusic(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(1))) return Result();
  (call.Int(0) == 0 ? call.game.musicFile : call.game.musicFightFile) = call.Str(1);
  call.world.UpdateMusic(9e9f);
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "PlayMusic", "PlayAmbientMusic", "PlaySpecialMusic" (String! music, [fade = 0], ...): queued
// for the music channel, the ambient channel or as a special track.
template <int kind>
Result PlayMusic(const ScriptCall& call) {
  if (!call.Accepts(1, kMany) || call.Refuse(!call.IsString(0))) return Result();
  MusicRecord record = {};
  CopyCut(record.name, call.Str(0), 126);
  record.value = call.Float(1);
  record.mode = kind;
  call.game.AddNetEvent(WorldEvent(WorldEvent::kMusic, &record, int32_t(sizeof record), 0.0));
  call.Relay(nullptr, 1, 1);
  return Result();
}

// "SetGlobalVolume" (volume): the setting and the sound device's master volume.
Result SetGlobalVolume(const ScriptCall& call) {
  call.game.engineSettings.globalVolume = call.Float(0);
  SoundManager::Instance()->SetMasterVolume(call.Float(0));
  return Result();
}

// "IsKeyDown" (action): 1 while a key of the action's binding is held (a mouse button not
// while the cursor lies over a window); 0 for an action the key configuration lacks. The
// table's lookup refuses an empty name or a character outside its range with its error.
Result IsKeyDown(const ScriptCall& call) {
  const String action = call.Str(0);
  const VirtualKey* key = call.game.FindVirtualKey(action.CStr());
  InputCtrl* input = call.game.GetInputCtrlCount() > 0 ? call.game.GetInputCtrl(0) : nullptr;
  return ScriptCall::IntResult(key && input && input->IsKeyDown(*key, true) ? 1 : 0);
}

const ScriptFunctionEntry kRows[] = {
    {"SetCameraMode", SetCameraMode, 1, 1},
    {"SetCameraView", SetCameraView, 7, kMany},
    {"SetCameraViewTarget", SetCameraViewTarget, 1, kMany},
    {"PlaySound", PlaySound},
    {"SetObjectSound", SetObjectSound, 3, 3},
    {"Speak", Speak},
    {"SubTitle", SubTitle<false>},
    {"SubTitleLength", SubTitle<true>},
    {"PlayVideo", PlayVideo, 1, kMany},
    {"SetLevelMusic", SetLevelMusic, 2, kMany},
    {"PlayMusic", PlayMusic<0>},
    {"PlayAmbientMusic", PlayMusic<1>},
    {"PlaySpecialMusic", PlayMusic<-1>},
    {"SetGlobalVolume", SetGlobalVolume, 1, 1},
    {"IsKeyDown", IsKeyDown, 1, 1},
    {"ShowBook", ShowBook, 1, kMany},
};

}  // namespace
}  // namespace camera_functions

std::span<const ScriptFunctionEntry> script_functions::CameraSoundRows() { return camera_functions::kRows; }
