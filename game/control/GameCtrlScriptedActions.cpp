// The controller's configurable scripts and the requests the world leaves behind: the item
// boost script, the key scripts of every frame, console lines and the debug scripts, and the
// pending save with the level and game requests of the world's events.
#include <cmath>

#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/GameCtrl.h"
#include "platform/dinput/ScanCodes.h"
#include "world/control/WorldCtrl.h"

namespace {

// The devices of a key binding.
constexpr int kDeviceKeyboard = 1, kDeviceMouse = 2;

// Whether one binding (device, code) went down (or, with released, up) in this frame. A
// mouse button over a GUI window does not count.
bool BindingChanged(int device, int code, bool released) {
  if (device == kDeviceKeyboard) {
    if (!g_Keyboard) return false;
    return released ? g_Keyboard->WasReleased(code) : g_Keyboard->GetKeyHits(code) > 0;
  }
  if (device == kDeviceMouse) {
    if (!g_Mouse || (g_Gui && g_Gui->IsMouseOverWindow())) return false;
    return (released ? g_Mouse->WasButtonReleased(code) : g_Mouse->WasButtonPressed(code)) != 0;
  }
  return false;
}

bool KeyChanged(const VirtualKey& key, bool released) {
  return BindingChanged(key.firstDevice, key.firstCode, released) ||
         BindingChanged(key.secondDevice, key.secondCode, released);
}

bool AltOrCtrlHeld() {
  if (!g_Keyboard) return false;
  using namespace platform;
  return g_Keyboard->IsKeyDown(DIK_LMENU) || g_Keyboard->IsKeyDown(DIK_RMENU) || g_Keyboard->IsKeyDown(DIK_LCONTROL) ||
         g_Keyboard->IsKeyDown(DIK_RCONTROL);
}

}  // namespace

ScriptArgument GameCtrl::CallScriptForObject(const char* script, WorldElem* object, const char* label,
                                             uint8_t callFlags, bool threaded) {
  world.CallScript(script, object, 1, 1, label, threaded ? 1 : 0, callFlags);
  return world.GetScriptReturnValue();
}

int GameCtrl::RunBoostScript(ItemBase* item, float enchantParam) {
  const String& script = gameConstants.boostScript;
  if (!item || script.IsEmpty()) return 0;
  float attributeValue = 0.0f;
  int subKey = 0;
  const int key = item->GetStrongestAbility(&attributeValue, &subKey);
  if (key == 0) return 0;

  ScriptVariablesGame& vars = scriptVariablesGame;
  // The item's kind, level and third value are its three carried measures.
  vars.iTmp[0] = int32_t(std::trunc(item->load1));
  vars.iTmp[1] = key;
  vars.iTmp[2] = subKey;
  vars.iTmp[3] = int32_t(std::trunc(item->load2));
  vars.fTmp[0] = attributeValue;
  vars.fTmp[1] = enchantParam;
  vars.fTmp[2] = item->extraValue;
  vars.sTmp[0] = item->name;

  const ScriptArgument result = CallScriptForObject(script.CStr(), nullptr, "BoostScript");
  if ((result.type != kScriptInt && result.type != kScriptFloat) || result.GetFloat() == 0.0f) return 0;

  item->load2 = float(vars.iTmp[3]);
  ItemAbility ability;
  ability.Set(vars.iTmp[1], vars.iTmp[2], vars.fTmp[0]);
  item->AddAbility(ability, 0, true);
  item->boosted = true;
  return 1;
}

void GameCtrl::RunKeyScripts() {
  const String& pressedScript = gameConstants.onKeyPressed;
  const String& releasedScript = gameConstants.onKeyReleased;
  keyBindings.ResetIterator();
  char name[255];
  const bool mayPress = !pressedScript.IsEmpty() && IsMainGuiClosed() && !AltOrCtrlHeld();
  while (const VirtualKey* key = keyBindings.GetNext(name)) {
    if (mayPress && KeyChanged(*key, false)) {
      scriptVariablesGame.sTmp[0] = name;
      world.CallScript(pressedScript.CStr(), nullptr, 1, 0, nullptr, 0, 255);
    }
    if (!releasedScript.IsEmpty() && KeyChanged(*key, true)) {
      scriptVariablesGame.sTmp[0] = name;
      world.CallScript(releasedScript.CStr(), nullptr, 1, 0, nullptr, 0, 255);
    }
  }
}

void GameCtrl::ExecuteConsoleLine(const char* line) {
  if (!line) return;
  // The line is kept as typed: the script run may change what the caller's text points at.
  const String typed = line;
  consoleRelevantCalls = 0;
  world.CallScript(typed.CStr(), nullptr, 1, 0, nullptr, 0, 255);
  consoleHistory.Add(typed);
  consoleHistoryCursor = -1;
  if (consoleRelevantCalls > 0) consoleUsed = true;
}

void GameCtrl::RunDebugScript(int index) {
  if (index < 0 || index > 8) return;
  LoadDebugScripts();
  const String script = GetDebugScript(index + 1);
  if (script.IsEmpty()) return;
  consoleRelevantCalls = 0;
  const bool silent = script.CStr()[0] == '@';
  CallScriptForObject(script.CStr() + (silent ? 1 : 0), nullptr, "DebugScript", silent ? 1 : 0);
  if (consoleRelevantCalls > 0) consoleUsed = true;
}

int GameCtrl::ProcessWorldRequests() {
  if (autoSaveRequest && CanPlayerAct() && renderSkipCounter == 0) {
    PerformAutoSave();
    autoSaveRequest = false;
    lastAutoSaveTime = gameClock;
  }
  const int request = world.ProcessWorldEventQueue();
  switch (request) {
    case 1:
      GotoLevel(world.levelChangeFile, world.levelChangeValue, world.levelChangeEntry.CStr());
      break;
    case 2:
      StartNewGame(nullptr);
      break;
    case 3:
    case 5:
      stateChangeKind = request == 3 ? 1 : 2;
      stateChangeRequest = 1;
      if (renderSkipCounter < 1) renderSkipCounter = 1;
      break;
    default:
      break;
  }
  return request;
}
