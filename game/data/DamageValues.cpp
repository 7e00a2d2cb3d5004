/*
 * Copies, stores and resets damage records. Resolve fills its new record through the virtual
 * CopyTo, which is where a derived class adds its own amount. Save and Load have to keep the same
 * field order, because the values are written without names.
 */
#include "game/data/DamageValues.h"

#include <initializer_list>

#include "core/File.h"
#include "game/control/GameCtrl.h"

void DamageValues::CopyHitEffectsTo(DamageValues& target) const {
  target.knockback = knockback;
  target.knockdown = knockdown;
  target.stun = stun;
  target.stunTime = stunTime;
  target.enterHitCycle = enterHitCycle;
  // Travels with the values, so a copy of already scaled damage is still marked as scaled.
  target.dealFactorApplied = dealFactorApplied;
  target.slow = slow;
  target.freeze = freeze;
}

void DamageValues::CopyTo(rkDynamicObject& target) const {
  if (auto* damage = dynamic_cast<DamageValues*>(&target)) CopyHitEffectsTo(*damage);
  target.CopyFrom(*this);
}

bool DamageValues::Save(File& file) const {
  return file.Write(knockback) && file.Write(knockdown) && file.Write(stun) && file.Write(stunTime) &&
         file.Write(slow) && file.Write(freeze) && file.Write(uint8_t(enterHitCycle ? 1 : 0));
}

bool DamageValues::Load(File& file) {
  bool complete = true;
  // The read stands left of && so that it runs even after an earlier failure; the other way round,
  // one failure would skip the remaining fields.
  for (float* field : {&knockback, &knockdown, &stun, &stunTime, &slow, &freeze})
    complete = file.Read(*field) && complete;
  uint8_t flag = 0;
  if (file.Read(flag)) enterHitCycle = flag != 0;
  else complete = false;
  return complete;
}

void DamageValues::Reset() {
  knockback = knockdown = stun = stunTime = slow = freeze = 0.0f;
  enterHitCycle = true;
  dealFactorApplied = 0;
}

DamageValues* DamageValues::Resolve(WorldElem*) const {
  DamageValues* resolved = g_GameCtrl ? g_GameCtrl->NewDamageValues() : static_cast<DamageValues*>(Create());
  if (resolved) CopyTo(*resolved);
  return resolved;
}

void DamageValues_Default::CopyTo(rkDynamicObject& target) const {
  DamageValues::CopyTo(target);
  if (auto* same = dynamic_cast<DamageValues_Default*>(&target)) same->value = value;
}

bool DamageValues_Default::Save(File& file) const { return DamageValues::Save(file) && file.Write(value); }

// value is read only after the whole shared part succeeded; otherwise it keeps what it held.
bool DamageValues_Default::Load(File& file) { return DamageValues::Load(file) && file.Read(value); }
