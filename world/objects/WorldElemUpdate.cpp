// The per-frame update of the generic element and of event objects. The world calls it for
// every active element before it fades, pushes and moves the element (WorldCtrl::Update).

#include <algorithm>

#include "core/Random.h"
#include "game/control/GameCtrl.h"
#include "game/data/DamageValues.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/EventObj.h"
#include "world/objects/WorldElem.h"

void WorldElem::Update(float dt) {
  clock += double(dt);
  // The fog of war's discovery fade runs over half a second.
  if (discoveryFadeDirection != 0) {
    discoveryFade += float(discoveryFadeDirection) * 2.0f * dt;
    if (discoveryFade >= 1.0f || discoveryFade <= 0.0f) {
      discoveryFade = std::clamp(discoveryFade, 0.0f, 1.0f);
      discoveryFadeDirection = 0;
    }
  }
  if (!world) return;
  GameCtrl* game = world->gameCtrl;
  if (game && game->IsMultiplayer()) UpdateSyncMotion(dt);
  RunAutoAction(dt);
  if (!world) return;
  if (!sounds[kSoundRandom].IsEmpty()) {
    if (randomSoundTimer > 0.0f) {
      randomSoundTimer -= dt;
      if (randomSoundTimer <= 0.0f) {
        const Vec2 p = GetPos();
        world->QueueSoundEvent(sounds[kSoundRandom], -1, this, p.x, p.y, true);
      }
    }
    // A new countdown of a uniform interval starts at once and after every sound (also when
    // the countdown ends exactly on 0). A sound is no part of the game's course: its draw
    // leaves the world's generator, and with it every peer's game, alone.
    if (randomSoundTimer <= 0.0f)
      randomSoundTimer = float(RandomFloatRange(double(sndRandInterval[0]), double(sndRandInterval[1])));
  }
  if (!onUpdate.IsEmpty()) world->CallScript(onUpdate, this, 1, 1, "OnUpdate", 0, 255);
}

void EventObj::Update(float dt) {
  const SmartGuard self(this);
  WorldElem::Update(dt);
  if (!self || !world) return;
  const double now = GetGameTime();
  if (eventKind == kScriptTrigger) {
    GameCtrl* game = world->gameCtrl;
    if ((game && game->IsMultiplayer()) || damagePerTime <= 0.0f) return;
    if (now - double(lastDamageTick) <= 0.2) return;
    lastDamageTick = float(now);
    DamageValues* values = GetDamageValues();
    if (!values) return;
    // Five blows a second, each a fifth of the damage per time, weakened while the zone fades.
    const float strength = std::max(0.0f, std::min(1.0f, GetEffectiveOpacity()));
    values->Scale(strength * damagePerTime * 0.2f);
    const Vec2 p = GetPos();
    world->DamageAll(values, (1.0f - damageFallOff) * size, objectId, damageFallOff * size, 0, false, 0, -2, p.x,
                     p.y);
    delete values;
  } else if (eventKind == kVisibilityObject && lastActivationTime > 0.0f) {
    lastActivationTime -= dt;
    if (lastActivationTime > 0.0f) return;
    lastActivationTime = 0.0f;
    world->visibilityDirty = 1;
    remainingActivations = 0;
  }
}
