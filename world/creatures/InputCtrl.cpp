// The input controller: its element list, the per-step update of the player's and the AI's
// creatures, the disable count, the player's key queries and the mobs of the AI.
#include "world/creatures/InputCtrl.h"

#include <cmath>

#include "core/Log.h"
#include "core/Random.h"
#include "engine/gui/Controls.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/GameCtrl.h"
#include "game/data/KI_Strategy.h"
#include "platform/dinput/ScanCodes.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

// A binding's device field is compared with these two numbers; with any other value that half of
// the binding counts as unpressed.
constexpr int kDeviceKeyboard = 1;
constexpr int kDeviceMouse = 2;

// The key's state bit 7, or false for a code outside the table or without a keyboard.
bool KeyHeld(int code) {
  return g_Keyboard && code >= 0 && code < 256 && (g_Keyboard->GetState()[code] & 0x80) != 0;
}

// Reads the count of hits, where KeyHeld reads the momentary state; without a keyboard the answer
// is false.
bool KeyHit(int code) { return g_Keyboard && g_Keyboard->GetKeyHits(code) > 0; }

// Buttons run from 0 to 7; a number outside that range, or no mouse, reads as not held before the
// device is asked.
bool ButtonHeld(int button) { return g_Mouse && button >= 0 && button < 8 && g_Mouse->GetButton(button) != 0; }

bool ButtonClicked(int button) {
  return g_Mouse && button >= 0 && button < 8 && g_Mouse->WasButtonPressed(button) != 0;
}

}  // namespace

InputCtrl::InputCtrl(int kind) : kind(kind) {
  SetClassName("InputCtrl");
  Reset();
}

// Elements that outlive the controller lose their link to it here. The call names this class's own
// Reset because a derived override can no longer run once the destructor has reached this class.
InputCtrl::~InputCtrl() { InputCtrl::Reset(); }

// Null without a world. The callers test for it, and the rules that come from the game, such as
// the window block on keys or the hold on the AI, then do not apply.
GameCtrl* InputCtrl::GetGameCtrl() const { return world ? world->gameCtrl : nullptr; }

void InputCtrl::Reset() {
  totalTime = 0.0;
  frameCounter = 0;
  disableCount = 0;
  mobs.Clear();
  // The walk covers the capacity, not the count, because freed slots leave gaps; GetSlot gives
  // null for those.
  for (int slot = 0; slot < elements.GetCapacity(); ++slot) {
    SmartPtr<WorldElem>* entry = elements.GetSlot(slot);
    if (!entry) continue;
    // The back link is cleared only while it still points here, so an element that another
    // controller has taken keeps its new link.
    if (WorldElem* element = entry->Get(); element && element->controller == this) {
      element->controller = nullptr;
      element->controllerIndex = -1;
    }
  }
  elements.Clear();
  mainIndex = -1;
}

// --- the controlled elements ----------------------------------------------------------------

int InputCtrl::AddElement(WorldElem* element, bool noDuplicate) {
  if (!element) return -1;
  // The former holder lets go first, and that may be this same controller: an element already
  // listed here leaves its slot and its mob, and may come back under another index.
  if (InputCtrl* previous = element->controller) previous->RemoveElementAt(element->controllerIndex);
  if (noDuplicate) {
    const int found = FindElement(element);
    if (found >= 0) {
      element->controller = this;
      element->controllerIndex = found;
      return found;
    }
  }
  const int slot = elements.Add();
  // By this point the former controller has already let go, so a failed add leaves the element
  // without a controller.
  if (slot < 0) return -1;
  elements.GetSlot(slot)->Set(element);
  element->controller = this;
  element->controllerIndex = slot;
  return slot;
}

// The creature leaves its mob while the entry still leads to it; only then are the links cleared
// and the slot freed. An entry whose element is already gone just loses its slot. mainIndex is not
// touched here: GetMainCreature resets it when it finds the slot empty.
void InputCtrl::RemoveElementAt(int index) {
  SmartPtr<WorldElem>* entry = elements.GetSlot(index);
  if (!entry) return;
  if (WorldElem* element = entry->Get()) {
    if (element->IsCreature()) {
      auto* creature = static_cast<CreatureObj*>(element);
      if (MobData* mob = creature->mob.Get()) mob->RemoveCreature(creature);
    }
    if (element->controller == this) {
      element->controller = nullptr;
      element->controllerIndex = -1;
    }
  }
  elements.Delete(index);
}

int InputCtrl::FindElement(WorldElem* element) const {
  // Null must be turned away, since an entry whose element has gone also yields null and would
  // match.
  if (!element) return -1;
  for (int slot = 0; slot < elements.GetCapacity(); ++slot)
    if (const SmartPtr<WorldElem>* entry = elements.GetSlot(slot); entry && entry->Get() == element) return slot;
  return -1;
}

void InputCtrl::SetMainElement(int index) {
  // An index without a living element is ignored and the former main element stays.
  if (HasElement(index)) mainIndex = index;
}

// Also tidies up: when the main element is gone, mainIndex falls back to -1. A living element that
// is no creature gives null too, but keeps its index.
CreatureObj* InputCtrl::GetMainCreature() {
  SmartPtr<WorldElem>* entry = elements.GetSlot(mainIndex);
  WorldElem* element = entry ? entry->Get() : nullptr;
  if (!element) {
    mainIndex = -1;
    return nullptr;
  }
  return element->IsCreature() ? static_cast<CreatureObj*>(element) : nullptr;
}

bool InputCtrl::HasElement(int index) const {
  const SmartPtr<WorldElem>* entry = elements.GetSlot(index);
  return entry && entry->Get();
}

// The index is the slot number that FindOrCreateMob stores in the mob and CallMobScript hands to
// the script.
MobData* InputCtrl::GetMob(int index) { return mobs.GetSlot(index); }

// --- disabling ------------------------------------------------------------------------------

void InputCtrl::Disable(bool stopCreatures) {
  // Only the step from 0 to 1 stops anything. Disable(false) followed by Disable(true) leaves the
  // count at 2 with no creature stopped, and two Enable calls are then needed.
  if (disableCount == 0 && stopCreatures) {
    for (int slot = 0; slot < elements.GetCapacity(); ++slot) {
      SmartPtr<WorldElem>* entry = elements.GetSlot(slot);
      WorldElem* element = entry ? entry->Get() : nullptr;
      if (!element || !element->IsCreature()) continue;
      auto* creature = static_cast<CreatureObj*>(element);
      if (kind == 3) {
        // Only the creatures that act on a strategy entry; scripted actions run on.
        const KI_ActionData* current = creature->GetCurrentAIActionRecord();
        if (!current || !current->entry.owner) continue;
      }
      if (creature->playerCharacter) creature->RemoveForcedActions(15);
      StopCreature(creature);
      creature->traceEffects.EndAll();
    }
  }
  ++disableCount;
}

// Action and movement are stopped independently: a forcedMax2 above 0 keeps the action, a
// forcedMax1 above 0 keeps the movement. The movement call passes the current angle, so the
// creature is not asked to turn.
void InputCtrl::StopCreature(CreatureObj* creature) {
  if (creature->actionState.forcedMax2 <= 0) creature->ClearAction();
  if (creature->actionState.forcedMax1 <= 0)
    creature->SetMovement(0, creature->GetAngle(), nullptr, 0, 0.0f, nullptr, nullptr, 0.0f, 0.0f);
}

void InputCtrl::Enable() {
  if (disableCount > 0) {
    --disableCount;
    return;
  }
  // An unmatched call is logged and the count stays at 0; below 0, the next Disable would no
  // longer count as the first and would stop no creature.
  WriteLog("InputCtrl::Enable() without prior Disable()");
  disableCount = 0;
}

bool InputCtrl::IsDisabled(bool ignoreHold) const {
  // The count decides for every kind; the game's own hold is asked about only for kind 3 and only
  // when ignoreHold is false, as UpdateAI does.
  if (disableCount > 0) return true;
  if (kind == 3 && !ignoreHold)
    if (GameCtrl* game = GetGameCtrl()) return game->IsInputBlocked(0);
  return false;
}

// --- the per-step update --------------------------------------------------------------------

void InputCtrl::Update(float dt) {
  totalTime += dt;
  GameCtrl* game = GetGameCtrl();
  const bool multiplayer = game && game->IsMultiplayer();
  if (kind == 1) {
    if (game && game->IsDedicatedServer()) {
      // Every remote player's creature in turn.
      for (int slot = 0; slot < elements.GetCapacity(); ++slot) {
        if (!HasElement(slot)) continue;
        // UpdatePlayerCreature reaches its creature only through mainIndex, so the index is moved
        // along the list; afterwards it names the last occupied slot that was visited.
        mainIndex = slot;
        UpdatePlayerCreature(dt);
      }
    } else {
      UpdatePlayerCreature(dt);
    }
  }
  // While the game control reports multiplayer, neither the AI nor the mobs are stepped here;
  // without a game control both are. The mob update is not tied to kind 3.
  if (kind == 3 && !multiplayer) UpdateAI(dt);
  if (!multiplayer) UpdateMobs(dt);
}

void InputCtrl::UpdatePlayerCreature(float dt) {
  if (CreatureObj* creature = GetMainCreature()) TickCreature(creature, dt);
}

void InputCtrl::TickCreature(CreatureObj* creature, float dt) { creature->TickAI(dt); }

bool InputCtrl::IsFarFromEveryPlayer(const CreatureObj* creature) const {
  if (!world) return false;
  const std::vector<Vec2>& centres = world->GetActiveAreaCentres();
  // Without a world or any centre the answer is "not far", so the creature decides in every frame.
  if (centres.empty()) return false;
  // Beyond the range in which the server tells a client of a creature (one and a half view
  // radii and its size from the client's character), with room for a few frames' walk.
  const float reach = world->GetViewRadius() * 1.5f + creature->size + kFarMargin;
  const Vec2 p = creature->GetPos();
  // One centre within reach is enough. Squares are compared, which saves the root. With a view
  // radius of 800 and a size of 32 the reach is 1200 + 32 + 64 = 1296, and a creature at exactly
  // that distance counts as far.
  for (const Vec2& centre : centres)
    if (Dot(p - centre, p - centre) < reach * reach) return false;
  return true;
}

void InputCtrl::UpdateAI(float dt) {
  GameCtrl* game = GetGameCtrl();
  const bool multiplayer = game && game->IsMultiplayer();
  const bool server = game && game->IsDedicatedServer();
  const double now = world ? world->GetGameTime() : 0.0;
  // A creature's tick may remove elements from this list; the walk keeps going by slot.
  for (int slot = 0; slot < elements.GetCapacity(); ++slot) {
    SmartPtr<WorldElem>* entry = elements.GetSlot(slot);
    WorldElem* element = entry ? entry->Get() : nullptr;
    if (!element || !element->IsCreature()) continue;
    // Outside the active cells a creature neither decides nor ticks, so its deferred time does not
    // grow there either.
    if (!world || !world->IsInActiveCell(element)) continue;
    auto* creature = static_cast<CreatureObj*>(element);
    const float t = creature->timeInAction;
    // Doubling the time makes each half second a whole number. From 0.48 with a dt of 0.05 the
    // values are int(1.06) = 1 and int(0.96) = 0, so the tick is set; from 0.55 both give 1 and it
    // is not.
    halfSecondTick = int((t + dt) * 2.0f) != int(t * 2.0f) ? 1 : 0;
    bool snapshot = halfSecondTick != 0;
    // With a dt of 0 no decision is made, but the creature's tick below still runs.
    if (!multiplayer && dt > 0.0f) {
      // On the dedicated server a creature that no player is near decides in one frame of
      // kFarDecisionPeriod (staggered by its id) with the time gathered since; its half-second
      // stuck test and position snapshot wait for that frame too. Near ones decide every frame.
      const bool justCreated = !creature->onAction.IsEmpty() && creature->creationTime == now;
      float step = dt;
      bool decide = true;
      if (server) {
        // With a period of 4 and a frame counter of 2, a far creature with id 10 decides (12
        // modulo 4 is 0), while id 11 waits until the next frame. A creature just created is never
        // put off.
        if (!justCreated && IsFarFromEveryPlayer(creature) &&
            PositiveModulo(kFarDecisionPeriod, creature->objectId + frameCounter) != 0) {
          decide = false;
          creature->deferredDecisionTime += dt;
          // The flag is gathered with OR, so a half second crossed in a skipped frame still counts
          // when the decision comes.
          creature->deferredHalfSecondTick |= halfSecondTick;
          snapshot = false;
        } else {
          // After three skipped frames of 0.05 the deciding frame works with 0.05 + 0.15 = 0.2.
          // The gathered values are then zeroed so that they count once; a creature that comes
          // near spends them at once.
          step += creature->deferredDecisionTime;
          halfSecondTick |= creature->deferredHalfSecondTick;
          snapshot = halfSecondTick != 0;
          creature->deferredDecisionTime = 0.0f;
          creature->deferredHalfSecondTick = 0;
        }
      }
      if (decide) {
        // Supervision alone carries on the current action: SuperviseCreature drops the result of
        // UpdateAIAction, so a request for a new decision has no effect while the AI is held.
        if (IsDisabled(false) || justCreated)
          SuperviseCreature(creature, step);
        else
          DecideCreature(creature, step);
      }
    }
    // The decision may have let the creature go; only a creature still here is ticked.
    entry = elements.GetSlot(slot);
    if (!entry || entry->Get() != creature) continue;
    const SmartGuard alive(creature);
    TickCreature(creature, dt);
    // The tick may have ended the creature (a contact script on its way, its action).
    if (!alive) continue;
    // Written after the decision and the tick, so this frame's supervision still saw the previous
    // snapshot and not the position it is about to be compared with.
    if (snapshot) {
      const Vec2 position = creature->GetPos();
      creature->lastPosition[0] = position.x;
      creature->lastPosition[1] = position.y;
      creature->lastAngle = creature->GetAngle();
    }
  }
  // Moves the stagger on by one, so each far creature gets its turn within kFarDecisionPeriod
  // passes.
  ++frameCounter;
}

// --- keys -----------------------------------------------------------------------------------

bool InputCtrl::IsKeyDown(const VirtualKey& key, bool blockMouseOverWindow) const {
  GameCtrl* game = GetGameCtrl();
  if (game && !game->IsMainGuiClosed()) return false;
  const bool mouseOver = game && game->mouseOverGui;
  const auto mouseDown = [&](int code) { return ButtonHeld(code) && !(blockMouseOverWindow && mouseOver); };
  bool down = false;
  // A held right Alt key masks a keyboard key of the first binding only; the second binding and
  // the mouse buttons do not look at it.
  if (key.firstDevice == kDeviceKeyboard) down = KeyHeld(key.firstCode) && !KeyHeld(platform::DIK_RMENU);
  if (key.firstDevice == kDeviceMouse) down = mouseDown(key.firstCode);
  if (key.secondDevice == kDeviceKeyboard) down = down || KeyHeld(key.secondCode);
  if (key.secondDevice == kDeviceMouse) down = down || mouseDown(key.secondCode);
  return down;
}

// Works on hits and clicks, not on held keys. Modifier keys are not looked at, and a click with
// the mouse over the GUI never counts.
bool InputCtrl::WasKeyPressed(const VirtualKey& key) const {
  GameCtrl* game = GetGameCtrl();
  if (game && !game->IsMainGuiClosed()) return false;
  const bool mouseOver = game && game->mouseOverGui;
  const auto pressed = [&](int device, int code) {
    if (device == kDeviceKeyboard) return KeyHit(code);
    if (device == kDeviceMouse) return ButtonClicked(code) && !mouseOver;
    return false;
  };
  return pressed(key.firstDevice, key.firstCode) || pressed(key.secondDevice, key.secondCode);
}

bool InputCtrl::IsKeyPressed(const VirtualKey& key, bool allowModifiers, bool ignoreMouseOverWindow) const {
  GameCtrl* game = GetGameCtrl();
  if (game && !game->IsMainGuiClosed()) return false;
  // Any held Alt or Ctrl key rejects the whole binding, mouse buttons included; Shift is not
  // tested.
  if (!allowModifiers && (KeyHeld(platform::DIK_RMENU) || KeyHeld(platform::DIK_LMENU) ||
                          KeyHeld(platform::DIK_RCONTROL) || KeyHeld(platform::DIK_LCONTROL)))
    return false;
  const bool mouseOver = game && game->mouseOverGui;
  const auto pressed = [&](int device, int code) {
    if (device == kDeviceKeyboard) return KeyHit(code);
    if (device == kDeviceMouse) return ButtonClicked(code) && (ignoreMouseOverWindow || !mouseOver);
    return false;
  };
  return pressed(key.firstDevice, key.firstCode) || pressed(key.secondDevice, key.secondCode);
}

bool InputCtrl::GetActionKey(const char* action, VirtualKey& key) {
  const int index = Controls::FindAction(action);
  // For an unknown name the caller's key is left as it was; otherwise it is reset first, so
  // nothing of its former contents survives.
  if (index < 0) return false;
  const ActionKeys& keys = g_Controls.GetAction(index);
  key = VirtualKey();
  key.firstDevice = keys.first.kind;
  key.firstCode = keys.first.code;
  key.secondDevice = keys.second.kind;
  key.secondCode = keys.second.code;
  return true;
}

// The one parser of binding texts is the keys file's.
bool InputCtrl::ParseKeyBinding(VirtualKey& key, const char* text) { return ::ParseKeyBinding(key, text); }

// --- mobs -----------------------------------------------------------------------------------

MobData* InputCtrl::FindOrCreateMob(const char* name, WorldElem* enemy) {
  for (int i = 0; i < mobs.GetCount(); ++i) {
    MobData* mob = mobs.GetAt(i);
    // The name is compared without regard to case, the enemy by identity; a null name counts as an
    // empty one.
    if (mob->name.EqualsNoCase(name ? name : "") && mob->enemy.Get() == enemy) return mob;
  }
  const int slot = mobs.Add();
  if (slot < 0) return nullptr;
  MobData* mob = mobs.GetSlot(slot);
  mob->name = name ? name : "";
  mob->enemy = enemy;
  mob->index = slot;
  mob->strategy = world ? world->GetStrategyEntry(mob->name.CStr(), false) : nullptr;
  if (!mob->strategy) {
    // The mob stays without a strategy and goes at the next mob update.
    if (GameCtrl* game = GetGameCtrl()) game->Error("Strategy entry '%s' not found", mob->name.CStr());
    return mob;
  }
  CallMobScript(mob);
  // The first run has just happened, so the timer starts with a full interval. A negative interval
  // leaves the timer negative, and UpdateMobs then never repeats the script.
  mob->scriptTimer = mob->strategy->MobScriptInterval;
  return mob;
}

void InputCtrl::UpdateMobs(float dt) {
  if (dt <= 0.0f) return;
  for (int slot = 0; slot < mobs.GetCapacity(); ++slot) {
    MobData* mob = mobs.GetSlot(slot);
    if (!mob) continue;
    // Members are pruned before they are counted. A new mob that nobody has joined by the next
    // update with a dt above 0 is deleted here.
    mob->PruneMembers();
    if (!mob->enemy.Get() || mob->members.GetCount() == 0 || !mob->strategy) mobs.Delete(slot);
  }
  for (int slot = 0; slot < mobs.GetCapacity(); ++slot) {
    MobData* mob = mobs.GetSlot(slot);
    if (!mob || mob->scriptTimer < 0.0f) continue;
    const KI_Strategy* strategy = mob->strategy;
    if (!strategy || strategy->MobScript.IsEmpty() || strategy->MobScriptInterval < 0.0f) continue;
    mob->scriptTimer -= dt;
    // With an interval of 1.0 and steps of 0.4 the timer goes 0.6, 0.2, -0.2, and the script runs
    // at the third step. The timer then restarts at 1.0; the overshoot is not carried over.
    if (mob->scriptTimer < 0.0f) {
      CallMobScript(mob);
      // The script may have destroyed the mob; the slot is looked up again.
      if (MobData* still = mobs.GetSlot(slot); still == mob) mob->scriptTimer = strategy->MobScriptInterval;
    }
  }
}

void InputCtrl::CallMobScript(MobData* mob) {
  GameCtrl* game = GetGameCtrl();
  if (!mob || !game || !world || !mob->strategy || mob->strategy->MobScript.IsEmpty()) return;
  // The object variables are shared by the game's scripts and this call may come from inside
  // another script, so they are saved first and put back on both ways out, the exception included.
  game->SaveObjScriptVariables();
  game->scriptObjects[0] = mob->index;
  WorldElem* enemy = mob->enemy.Get();
  game->scriptObjects[1] = enemy ? enemy->objectId : -1;
  // A copy of its own keeps the name valid during the call, whatever the script does to the mob.
  const String script = mob->strategy->MobScript;
  ScriptArgument result;
  try {
    world->CallGlobalScriptFunction(script.CStr(), nullptr, 0, result);
  } catch (...) {
    game->RestoreObjScriptVariables();
    throw;
  }
  game->RestoreObjScriptVariables();
}
