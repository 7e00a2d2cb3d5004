// The creature's per-frame services: the update of its two fade channels with the rows' height
// curves, the footstep sound of the floor under it, and the warning an attack gives to the
// creatures in front of the attacker.

#include <algorithm>
#include <cmath>

#include "core/NumericCast.h"
#include "game/control/GameCtrl.h"
#include "game/data/ActionEntry.h"
#include "game/data/KI_Strategy.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

void CreatureObj::UpdateFadeChannels(float dt, bool animate) {
  AC_FadeProperties& c0 = fadeChannels[0];
  AC_FadeProperties& c1 = fadeChannels[1];
  const float w0 = c0.GetWeight(), w1 = c1.GetWeight();
  // A stopped channel fades with its partner's time, so that its next start fades alike.
  if (c0.GetCurrentRow() == -1) c0.SetFadeTime(c1.GetFadeTime());
  if (c1.GetCurrentRow() == -1) c1.SetFadeTime(c0.GetFadeTime());
  // The dedicated server draws nothing: the channels' poses, which only the drawing reads,
  // are left unblended there; times, root motion and footsteps go on as everywhere.
  const bool pose = !(world && world->gameCtrl && world->gameCtrl->IsDedicatedServer());
  float h = 0.0f;
  if (w0 > 0.0f) {
    h += c0.GetHeightCurveDelta(heightCurve, dt) * w0;
    c0.Update(dt, animate, pose);
  } else {
    c0.Update(dt, false);
  }
  if (w1 > 0.0f) {
    h += c1.GetHeightCurveDelta(heightCurve, dt) * w1;
    c1.Update(dt, animate, pose);
  } else {
    c1.Update(dt, false);
  }
  if (h != 0.0f) {
    const AniCycleSet* set = GetCycleSet();
    const float low = set ? set->heightMin : 0.0f, high = set ? set->heightMax : 0.0f;
    const float z0 = GetZ();
    if (h < 0.0f && z0 > low) SetZ(std::max(low, z0 + h));
    else if (h > 0.0f && z0 < high) SetZ(std::min(high, z0 + h));
  }
  channelsChanged = true;
}

void CreatureObj::PlayFootstepSound() {
  if (!world || !typeData) return;
  const Vec2 p = GetPos();
  const WorldCtrl& view = *world;
  int kind = 1;
  if (view.tileW > 0.0f && view.tileH > 0.0f) {
    const int cx = TruncateToInt(p.x / view.tileW), cy = TruncateToInt(p.y / view.tileH);
    // The floor's edge cells and cells without a known floor entry step like kind 1.
    if (cx >= 0 && cx < view.W - 1 && cy >= 0 && cy < view.H - 1 &&
        size_t(cx) + size_t(cy) * size_t(view.W) < view.parcels.size()) {
      const int material = view.GetParcel(cx, cy).texture;
      if (material >= 0 && size_t(material) < view.floorCfg.size()) {
        kind = view.floorCfg[size_t(material)].material;
        if (kind == 0) kind = 1;
      }
    }
  }
  if (kind < 1 || kind > CreatureEffectSlots::kFootStepCount) return;
  const String& sound = typeData->effects.footStepSounds[kind - 1];
  if (!sound.IsEmpty()) world->QueueSoundEvent(sound.CStr(), -1, this, p.x, p.y, true);
}

void CreatureObj::WarnOfAttack(const ActionEntry& action, CreatureObj* attacker) {
  if (!attacker || !attacker->world) return;
  WorldCtrl& w = *attacker->world;
  constexpr float kMinHalfAngle = 0.05235988f;  // 3 degrees
  float reach = 0.0f, halfAngle = 0.0f;
  for (int i = 0; i < action.attacks.GetCount(); ++i) {
    const ActionAttack* attack = action.attacks.GetAt(i)->attack.Get();
    if (!attack) continue;
    reach = std::max(reach, attack->damFromTo[1]);
    halfAngle = std::max(halfAngle, attack->angle);
  }
  const float range = w.tileW * float(w.visibleTiles) / 2.0f;
  for (int i = 0; i < action.shots.GetCount(); ++i) {
    const ActionShot& shot = *action.shots.GetAt(i);
    reach = std::max(reach, std::clamp(shot.MaxDist + 100.0f, 0.0f, 1.5f * range + 100.0f));
    halfAngle = std::max(halfAngle, shot.angle + shot.ScatterAngle + kMinHalfAngle);
  }
  const float r = attacker->size + 10.0f + reach;
  halfAngle = std::clamp(halfAngle, kMinHalfAngle, 3.14159265f);
  const Vec2 p = attacker->GetPos();
  const float a = attacker->GetAngle();
  const int count = w.RankInSector(halfAngle, true, 0.0f, 0, nullptr, p.x, p.y, r * std::cos(a), r * std::sin(a));
  for (int i = 0; i < count; ++i) {
    WorldElemBase* hit = w.GetCollected(i).element;
    if (!hit || hit == attacker || hit->GetType() != kElemCreature) continue;
    auto* creature = dynamic_cast<CreatureObj*>(hit);
    if (!creature) continue;
    // A creature without a strategy is warned; one with a strategy only when it uses its
    // OnAttacked block (entries or a switch to another block).
    if (creature->currentStrategy) {
      creature->TriggerOnAttacked(attacker);
      continue;
    }
    creature->pendingEvent.attacked = 1;
    creature->pendingEvent.attacker.Set(attacker);
    creature->reassessNow = 1;
    creature->reassessTimer = 0.0f;
  }
}
