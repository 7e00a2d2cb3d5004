#include "game/data/DamageValues.h"

#include "core/File.h"

void DamageValues::CopyHitEffectsTo(DamageValues& target) const {
  target.knockback = knockback;
  target.knockdown = knockdown;
  target.stun = stun;
  target.stunTime = stunTime;
  target.enterHitCycle = enterHitCycle;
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
  uint8_t flag = 0;
  if (!(file.Read(knockback) && file.Read(knockdown) && file.Read(stun) && file.Read(stunTime) &&
        file.Read(slow) && file.Read(freeze) && file.Read(flag)))
    return false;
  enterHitCycle = flag != 0;
  return true;
}

void DamageValues::Reset() {
  knockback = knockdown = stun = stunTime = slow = freeze = 0.0f;
  enterHitCycle = true;
}

void DamageValues_Default::CopyTo(rkDynamicObject& target) const {
  DamageValues::CopyTo(target);
  if (auto* same = dynamic_cast<DamageValues_Default*>(&target)) same->value = value;
}

bool DamageValues_Default::Save(File& file) const { return DamageValues::Save(file) && file.Write(value); }

bool DamageValues_Default::Load(File& file) { return DamageValues::Load(file) && file.Read(value); }
