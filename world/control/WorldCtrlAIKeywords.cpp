// The AI's look-ups in the action table: the shot speed that aiming leads with, the preloading
// of the sounds and effects of the actions that the creatures' strategies use, and the
// interception angle of a shot at a moving target.

#include <cmath>

#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

float WorldCtrl::GetActionShotSpeed(const char* name) {
  const ActionEntry* action = GetActionEntry(name, true);
  if (!action || action->shots.GetCount() == 0) return 0.0f;
  return action->shots.GetAt(0)->spdMove;
}

void WorldCtrl::PreloadActionResources(const ActionEntry* entry) {
  if (!entry) return;
  for (int i = 0; i < entry->attacks.GetCount(); ++i)
    if (const ActionAttack* attack = entry->attacks.GetAt(i)->attack.Get()) PreloadSound(attack->sndHit.CStr(), true);
  for (int i = 0; i < entry->shots.GetCount(); ++i) {
    const ActionShot& shot = *entry->shots.GetAt(i);
    if (!shot.sndHit.IsEmpty()) PreloadSound(shot.sndHit.CStr(), true);
    for (const String* effect : {&shot.ProjectileEffect, &shot.TraceEffect, &shot.HitEffect, &shot.HitEffectCreature})
      effectSystem.PreloadEffect(*effect);
    PreloadSound(shot.sndCollide.CStr(), true);
  }
  for (int i = 0; i < entry->effects.GetCount(); ++i) {
    const ActionEffect& effect = *entry->effects.GetAt(i);
    PreloadSound(effect.sndHit.CStr(), true);
    for (int s = 0; s < effect.soundCount && s < 4; ++s) PreloadSound(effect.sounds[s].CStr(), true);
    effectSystem.PreloadEffect(effect.effect);
    for (int e = 0; e < effect.emitters.GetCount(); ++e) effectSystem.PrepareEffect(effect.emitters.GetAt(e)->effect);
  }
  for (int i = 0; i < entry->spells.GetCount(); ++i) PreloadSound(entry->spells.GetAt(i)->sndHit.CStr(), true);
}

void WorldCtrl::PreloadEntryAction(const KI_StratEntry& entry) {
  if (entry.kind != kStratAction || entry.id.IsEmpty()) return;
  PreloadActionResources(GetActionEntry(entry.id.CStr(), true));
}

void WorldCtrl::PreloadBlockActions(const KI_StratBlock& block) {
  for (int i = 0; i < block.GetCount(); ++i) PreloadEntryAction(*block.GetAt(i));
}

void WorldCtrl::PreloadStrategyActions(const KI_Strategy& strategy) {
  for (const KI_StratBlock& block : strategy.blocks) PreloadBlockActions(block);
}

void WorldCtrl::PreloadCreatureActions() {
  for (int i = 0; i < GetElementCount(); ++i) {
    const auto* creature = dynamic_cast<const CreatureObj*>(GetElementByOrder(i));
    if (creature && creature->currentStrategy) PreloadStrategyActions(*creature->currentStrategy);
  }
}

bool ComputeInterceptAngle(float speed, float& angle, float sx, float sy, float tx, float ty, float wx, float wy) {
  const float dx = sx - tx, dy = sy - ty;  // from the target to the shooter
  if (speed == 0.0f) return false;
  const float l = (dx * wy - dy * wx) / speed;
  const float m = dx * dx + dy * dy - l * l;
  if (m < 0.0f) return false;
  const float s = std::sqrt(m);
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d == 0.0f) return false;  // shooter and target in one place: no direction
  const float n = 1.0f / d;
  const float a1 = std::atan2((dx * l + dy * s) * n, (dx * s - dy * l) * n);
  const float a2 = std::atan2((dx * l - dy * s) * n, (-dy * l - dx * s) * n);
  // The meeting time of a candidate along the axis where the distance is larger.
  auto time = [&](float a) {
    if (std::fabs(dy) >= std::fabs(dx)) return dy / (wy - speed * std::sin(a));
    return dx / (wx - speed * std::cos(a));
  };
  const float t1 = time(a1), t2 = time(a2);
  if (t1 > 0.0f) {
    angle = t2 > 0.0f && t2 <= t1 ? a2 : a1;
    return true;
  }
  if (t2 > 0.0f) {
    angle = a2;
    return true;
  }
  return false;
}
