// The engine's script functions of the camera, the screen and the player's input: fades of
// elements, walls, lights and the whole view, camera shakes and camera reads, post-render
// effects, the automap cover, input switches, the select menu, the clipboard, the mouse's
// world point and the level countdown.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/String.h"
#include "core/Utf8.h"
#include "game/control/GameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "platform/win32/Clipboard.h"
#include "world/control/WorldCtrl.h"

namespace script_functions::view {

// "FadeIn", "FadeOut" (id, seconds): the element with its children fades in or out; outside
// the active part of the level at once, as nobody sees it there.
ScriptArgument FadeElement(const ScriptCall& call) {
  WorldElem* element = call.Obj(0);
  const float seconds = call.world.IsInActiveCell(element) ? call.Float(1) : 0.0f;
  if (call.Name()[4] == 'I')
    call.world.FadeInObj(element, seconds, false);
  else
    call.world.SetObjFade(element, seconds, false);
  call.Relay(element, 1, 1);
  return ScriptArgument();
}

// "FadeInWall", "FadeOutWall" (wall id, seconds).
ScriptArgument FadeWall(const ScriptCall& call) {
  VSD_WallIntern* wall = call.world.GetScriptWall(call.Int(0));
  if (call.Name()[4] == 'I')
    call.world.FadeInObj(wall, call.Float(1), false);
  else
    call.world.SetObjFade(wall, call.Float(1), false);
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

// "FadeInLight", "FadeOutLight" (light id, seconds).
ScriptArgument FadeLight(const ScriptCall& call) {
  VSD_LightIntern* light = call.world.GetScriptLight(call.Int(0));
  if (call.Name()[4] == 'I')
    light->StartFadeIn(call.Float(1));
  else
    call.world.SetObjFade(light, call.Float(1), false);
  return ScriptArgument();
}

// "FadeOutWorld" (direction, [seconds = 0.5]): 0 darkens the view, any other value brings it
// back; 0 seconds at once.
ScriptArgument FadeOutWorld(const ScriptCall& call) {
  call.world.SetViewFade(call.Int(0) == 0, call.Count() >= 2 ? call.Float(1) : 0.5f);
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

// "EarthQuake" (x, y, [duration = 1], [strength = 1], [frequency = 1]): the camera shakes,
// the less the farther its target is from the point.
ScriptArgument EarthQuake(const ScriptCall& call) {
  call.Relay(nullptr, 1, 1);
  auto value = [&](int i) { return call.Count() > i ? call.Float(i) : 1.0f; };
  call.world.AddEarthQuake(value(2), value(3), value(4), call.Float(0), call.Float(1));
  return ScriptArgument();
}

// "AlignCameraToHero": the camera looks the way the main character faces.
ScriptArgument AlignCameraToHero(const ScriptCall& call) {
  call.game.AlignCameraToHero();
  return ScriptArgument();
}

// The camera reads: its angle and pitch in degrees (the pitch from the horizontal), its
// target's distance and height, the fields of view in radians.
ScriptArgument GetCameraAngle(const ScriptCall& call) {
  return ScriptCall::FloatResult(call.game.GetCameraYaw() * 57.29578f);
}
ScriptArgument GetCameraPitch(const ScriptCall& call) {
  return ScriptCall::FloatResult(90.0f - call.game.GetCameraPitch() * 57.29578f);
}
ScriptArgument GetCameraTargetDistance(const ScriptCall& call) {
  return ScriptCall::FloatResult(call.game.GetCameraTargetDistance());
}
ScriptArgument GetCameraTargetHeight(const ScriptCall& call) {
  return ScriptCall::FloatResult(call.game.GetCameraTargetAndOffset().z);
}
ScriptArgument GetFovVertical(const ScriptCall& call) {
  return ScriptCall::FloatResult(call.game.engineSettings.fieldOfView);
}
ScriptArgument GetFovHorizontal(const ScriptCall&) {
  return ScriptCall::FloatResult(GetHorizontalFieldOfView());
}

// "EnablePostRenderEffect", "DisablePostRenderEffect" (name): adds or drops a reference to the
// level's post-render effect of that shader entry.
ScriptArgument SwitchPostRenderEffect(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(0))) return ScriptArgument();
  const String shader = call.Str(0);
  if (call.Name()[0] == 'E')
    call.world.EnablePostRenderEffect(shader.CStr());
  else
    call.world.DisablePostRenderEffect(shader.CStr());
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

// "CoverMap" ([x1, y1, x2, y2]): the automap is covered again, whole or in the tile rectangle.
ScriptArgument CoverMap(const ScriptCall& call) {
  if (call.Count() != 0 && call.Count() != 4) {
    call.InvalidArguments();
    return ScriptArgument();
  }
  const int rect[4] = {call.Int(0), call.Int(1), call.Int(2), call.Int(3)};
  call.world.CoverMap(call.Count() == 4 ? rect : nullptr);
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

// "AdjustVisibility": the fog of war of floor and walls is worked out again now.
ScriptArgument AdjustVisibility(const ScriptCall& call) {
  call.game.GetWorld().RecalcVisibility();
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

// "GetPointPosition": the floor point under the mouse into fTmp[0..2]; 1, or 0 without one.
ScriptArgument GetPointPosition(const ScriptCall& call) {
  ScriptArgument result;
  Vec3 point;
  if (!call.game.GetMouseWorldPos(point, 0.0f)) {
    result.SetInt(0);
    return result;
  }
  float* fTmp = call.game.GetScriptVariables().fTmp;
  fTmp[0] = point.x;
  fTmp[1] = point.y;
  fTmp[2] = point.z;
  result.SetInt(1);
  return result;
}

// "GetEffectDuration" (effect): how long the longest part of the effect definition lasts; Int 0
// for an effect with a part that lasts until it is removed, and for an unknown name.
ScriptArgument GetEffectDuration(const ScriptCall& call) {
  ScriptArgument result;
  if (call.Count() < 1 || !call.IsString(0)) {
    call.InvalidArguments();
    return result;
  }
  const String effectName = call.Str(0);
  VisualEffect* effect = call.world.FindEffectDefinition(effectName.CStr());
  result.SetInt(0);
  if (!effect) {
    call.game.ScriptError("Effect '%s' not found", effectName.CStr());
    return result;
  }
  double longest = 0.0;
  bool endless = false;
  auto part = [&](const VisualEffectElement& element) {
    if (element.Life <= 0.0) endless = true;
    longest = std::max(longest, element.BirthTime + element.Life);
  };
  for (int i = 0; i < effect->m_Particles.GetCount(); ++i) part(*effect->m_Particles.GetAt(i));
  for (int i = 0; i < effect->m_Meshes.GetCount(); ++i) part(*effect->m_Meshes.GetAt(i));
  for (int i = 0; i < effect->m_Specials.GetCount(); ++i) part(*effect->m_Specials.GetAt(i));
  if (!endless) result.SetFloat(float(longest));
  return result;
}

// "DisableInput", "EnableInput" ([type = 0]): 0 the players' input controllers, 1 the AI's;
// disables count, so each disable wants its enable.
ScriptArgument SwitchInput(const ScriptCall& call) {
  const int type = call.Int(0);
  if (type != 0 && type != 1) {
    call.game.ScriptError("Invalid input type:%i", type);
    return ScriptArgument();
  }
  // Controller kinds: 1 the players', 3 the AI's.
  const int kind = type == 0 ? 1 : 3;
  if (call.Name()[0] == 'D')
    call.game.DisableInputType(kind);
  else
    call.game.EnableInputType(kind);
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

// "AllowXMove" ([allow = 1]): switches the debug key actions.
ScriptArgument AllowXMove(const ScriptCall& call) {
  call.game.engineSettings.allowXMove = call.Count() < 1 || call.Int(0) != 0;
  return ScriptArgument();
}

// "CloseGui": the game's open windows close.
ScriptArgument CloseGui(const ScriptCall& call) {
  call.game.CloseGuis(0);
  return ScriptArgument();
}

// "AddToSelectMenu" (text, ...): one line of every argument printed one after the other.
ScriptArgument AddToSelectMenu(const ScriptCall& call) {
  const std::string text = call.Text(0);
  call.game.AddToSelectMenu(text.c_str());
  return ScriptArgument();
}

ScriptArgument CloseSelectMenu(const ScriptCall& call) {
  call.game.CloseSelectMenu();
  return ScriptArgument();
}

// "CopyToClipboard" (text, ...): the printed arguments become the clipboard's text.
ScriptArgument CopyToClipboard(const ScriptCall& call) {
  const std::string text = call.Text(0);
  wString wide;
  Utf8ToWide(text.c_str(), wide);
  platform::SetClipboardText(std::u16string(wide.CStr(), size_t(wide.GetLength())));
  return ScriptArgument();
}

// "CountDown" (seconds, script): the level countdown, which runs the script at its end.
ScriptArgument CountDown(const ScriptCall& call) {
  if (call.Refuse(!call.IsString(1))) return ScriptArgument();
  const String script = call.Str(1);
  call.world.StartCountDown(call.Float(0), script.CStr());
  call.Relay(nullptr, 1, 1);
  return ScriptArgument();
}

ScriptArgument GetCountDown(const ScriptCall& call) {
  return ScriptCall::FloatResult(call.game.countdownRemaining);
}

const ScriptFunctionEntry kRows[] = {
    {"FadeIn", FadeElement, 2, 2},
    {"FadeOut", FadeElement, 2, 2},
    {"FadeInWall", FadeWall, 2, 2},
    {"FadeOutWall", FadeWall, 2, 2},
    {"FadeInLight", FadeLight, 2, 2},
    {"FadeOutLight", FadeLight, 2, 2},
    {"FadeOutWorld", FadeOutWorld, 1, -1},
    {"EarthQuake", EarthQuake, 2, -1},
    {"AlignCameraToHero", AlignCameraToHero},
    {"GetCameraAngle", GetCameraAngle},
    {"GetCameraPitch", GetCameraPitch},
    {"GetCameraTargetDistance", GetCameraTargetDistance},
    {"GetCameraTargetHeight", GetCameraTargetHeight},
    {"GetFOV_ver", GetFovVertical},
    {"GetFOV_hor", GetFovHorizontal},
    {"EnablePostRenderEffect", SwitchPostRenderEffect, 1, 1},
    {"DisablePostRenderEffect", SwitchPostRenderEffect, 1, 1},
    {"CoverMap", CoverMap},
    {"AdjustVisibility", AdjustVisibility},
    {"GetPointPosition", GetPointPosition},
    {"GetEffectDuration", GetEffectDuration},
    {"DisableInput", SwitchInput},
    {"EnableInput", SwitchInput},
    {"AllowXMove", AllowXMove},
    {"CloseGui", CloseGui, 0, 0},
    {"AddToSelectMenu", AddToSelectMenu, 1, -1},
    {"CloseSelectMenu", CloseSelectMenu},
    {"CopyToClipboard", CopyToClipboard, 1, -1},
    {"CountDown", CountDown, 2, -1},
    {"GetCountDown", GetCountDown},
};

}  // namespace script_functions::view

std::span<const ScriptFunctionEntry> script_functions::ViewFunctions() { return view::kRows; }
