// The level countdown that scripts start ("CountDown"): the controller keeps its values, so
// that savegames and the countdown bar have them; the world counts it down in its update.

#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"

void WorldCtrl::StartCountDown(float seconds, const char* script) {
  if (!gameCtrl) return;
  gameCtrl->countdownTotal = gameCtrl->countdownRemaining = seconds > 0.0f ? seconds : 0.0f;
  gameCtrl->countdownKey = script ? script : "";
}

void WorldCtrl::UpdateCountDown(float dt) {
  if (!gameCtrl || gameCtrl->countdownTotal <= 0.0f) return;
  gameCtrl->countdownRemaining -= dt;
  if (gameCtrl->countdownRemaining > 0.0f) return;
  // Stopped before its script runs, so that the script may start the next countdown.
  const String script = gameCtrl->countdownKey;
  gameCtrl->countdownRemaining = gameCtrl->countdownTotal = 0.0f;
  gameCtrl->countdownKey.Free();
  if (!script.IsEmpty()) CallScript(script.CStr(), nullptr, 1, 0, "CountDown", 0, 255);
}
