// The event object's filter, activation, copies and reset; its record lives with the other
// element records.
#include "world/objects/EventObj.h"

#include "game/control/GameCtrl.h"
#include "game/data/DamageValues.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/CopyFields.h"

// Implements a trigger's life from defaults through filtering and activation to copying.
// AcceptsContactWith only judges a contact and changes nothing; Activate repeats the count and
// cooldown tests, then spends an activation, runs the script and deals entry damage. Both depend
// on remainingActivations, activationTime and lastActivationTime. The object owns damageValues, so
// copies clone it and the destructor deletes it.
EventObj::EventObj() {
  SetClassName("EventObj");
  // The factory's damage class; the engine's own when the event lives in no game yet.
  damageValues = g_GameCtrl ? g_GameCtrl->NewDamageValues() : new DamageValues_Default;
  for (int32_t& party : effByParty) party = kNoParty;
  sightPointCount = 0;
  for (Vec2& p : sightPoints) p = {};
  ResetEvent();
}

EventObj::~EventObj() { delete damageValues; }

// Leaves damageValues, effByParty and the sight point coordinates as they are; the constructor
// sets those itself.
void EventObj::ResetEvent() {
  elementType = kElemEvent;
  vsize = 32.0f;
  size = 32.0f;
  solid = 0;
  solidForProjectiles = 0;
  effBy = 1;
  eventKind = kScriptTrigger;
  // A negative count is never decremented, so it means unlimited; 0 means used up.
  remainingActivations = -1;
  activateOnExit = 0;
  // Far enough in the past that an ordinary cooldown doesn't block the first activation.
  lastActivationTime = -99999.0f;
  lastDamageTick = -1.0f;
  activationTime = 0.0f;
  onActivate.Free();
  damageEnter = 0.0f;
  damagePerTime = 0.0f;
  damageFallOff = 0.5f;
  effByID.Free();
  sightPointCount = 0;
}

void EventObj::ResetForReuse() {
  WorldElem::ResetForReuse();
  ResetEvent();
}

void EventObj::MakeMarker(int32_t markerKind) {
  eventKind = markerKind;
  cfgID.Free();
  inactive = 1;
  effBy = 0;
  // Zero makes both AcceptsContactWith and Activate refuse, so a marker never triggers.
  remainingActivations = 0;
  netSync = 0;
  if (markerKind == kVisibilityObject) lastActivationTime = 0.0f;
}

bool EventObj::AcceptsContactWith(WorldElemBase* other, int entering) {
  if (!entering && !activateOnExit) return false;
  if (eventKind != kScriptTrigger || remainingActivations == 0) return false;
  // The limit itself is still refused: with activationTime 5 and a last activation at 100, time
  // 105 fails and 105.1 passes.
  if (activationTime > 0.0f && double(activationTime) >= GetGameTime() - double(lastActivationTime)) return false;
  auto* whole = dynamic_cast<WorldElem*>(other);
  // The first slot switches the whole party filter on; later slots are ignored while it is
  // kNoParty.
  if (effByParty[0] != kNoParty) {
    // A shot or a summoned element counts for the party of its creator.
    int32_t party = -2;
    if (whole) party = whole->creator ? whole->creator->GetParty() : whole->GetParty();
    bool listed = false;
    for (int32_t p : effByParty) listed = listed || p == party;
    if (!listed) return false;
  }
  // Must precede the null test, since -1 accepts even a contact without an element.
  if (effBy == -1) return true;
  if (!other) return false;
  // A creature that fails the player bits can still match by ID below, while a projectile is
  // decided by bit 4 alone.
  if (other->elementType == kElemCreature) {
    const bool player = other->IsPlayerCreature();
    if (((effBy & 1) && player) || ((effBy & 2) && !player)) return true;
  } else if (other->elementType == kElemProjectile) {
    return (effBy & 4) != 0;
  }
  if ((effBy & 8) && other->cfgID.EqualsNoCase(effByID.CStr())) return true;
  if ((effBy & 0x10) && other->worldID.EqualsNoCase(effByID.CStr())) return true;
  return false;
}

int EventObj::Activate(WorldElem* activator, int activationKind, double time) {
  if (remainingActivations == 0) return 1;
  GameCtrl* game = world ? world->gameCtrl : nullptr;
  if (game && game->IsMultiplayer()) return 1;
  if (activationTime > 0.0f && double(activationTime) >= time - double(lastActivationTime)) return 1;
  if (activating) {
    Warning("Event '%s' activated again from its own activation; ignored", cfgID.CStr());
    return 1;
  }
  // The activation may delete the event (a script removes it); the flag then dies with it.
  SmartPtr<WorldElem> self(this);
  // Clears the flag on every return path, but only while the event still exists.
  struct Guard {
    SmartPtr<WorldElem>& self;
    bool& flag;
    ~Guard() {
      if (self) flag = false;
    }
  } guard{self, activating};
  // The script may end the activator as well: the damage then has no one to hit.
  const SmartGuard activatorAlive(activator);
  activating = true;
  // Time and count are updated before the script runs, so the script already sees this activation
  // as spent.
  lastActivationTime = float(time);
  if (remainingActivations > 0) --remainingActivations;
  if (eventKind == kScriptTrigger && world) {
    if (game) {
      game->activatorId = activator ? activator->objectId : -1;
      // Enter (1) stays 1, leave (0) becomes -1, and a direct activation (-1) becomes 0.
      game->activationKind = activationKind == 1 ? 1 : (activationKind == 0 ? -1 : 0);
    }
    String label;
    label.Format("OnActivate:%s", cfgID.CStr());
    if (!onActivate.IsEmpty()) world->CallScript(onActivate.CStr(), this, 1, 1, label.CStr(), 1, 255);
  }
  // After the script, members may be touched only if the event survived.
  if (!self) return 1;
  SmartPtr<WorldElem> target(activatorAlive ? activator : nullptr);
  if (activationKind > 0 && damageEnter > 0.0f && target && game) {
    // SetValue works on a copy, so the event's own damage values stay unchanged.
    if (DamageValues* copy = CloneDamageValues()) {
      copy->SetValue(damageEnter);
      const Vec2 at = GetPos();
      const Vec2 towards = target->GetPos() - at;
      game->DealDamage(target->objectId, objectId, copy, at.x, at.y, towards.x, towards.y);
      delete copy;
    }
  }
  return 1;
}

DamageValues* EventObj::CloneDamageValues() const {
  if (!damageValues) return nullptr;
  // Create supplies the new object through the stored one, so a game-specific damage class can be
  // kept.
  auto* copy = static_cast<DamageValues*>(damageValues->Create());
  damageValues->CopyTo(*copy);
  return copy;
}

void EventObj::CopyEventFields(const EventObj& o) {
  using Self = EventObj;
  CopyFields(*this, o, &Self::eventKind, &Self::remainingActivations, &Self::activateOnExit, &Self::lastActivationTime,
             &Self::lastDamageTick, &Self::activationTime, &Self::onActivate, &Self::damageEnter, &Self::damagePerTime,
             &Self::damageFallOff);
  // The old values are freed before cloning, so o must be a different object; CopyInto ensures
  // this by returning early.
  delete damageValues;
  damageValues = o.CloneDamageValues();
  effByID = o.effByID;
  for (int i = 0; i < 4; ++i) effByParty[i] = o.effByParty[i];
  sightPointCount = o.sightPointCount;
  for (int i = 0; i < kMaxSightPoints; ++i) sightPoints[i] = o.sightPoints[i];
}

void EventObj::CopyInto(EventObj& target) const {
  if (&target == this) return;
  // The reset comes first because it would otherwise overwrite the copied fields.
  target.ResetForReuse();
  target.CopyEventFields(*this);
  target.CopySetupFrom(*this);
}
