// The game creature's per-frame update: the engine creature's, then the weapon fade-in, poison
// and burning, the shield recharge timer and, while it lives, its regeneration.

#include <algorithm>

#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

void CreatureObj_KX::Update(float dt) {
  const SmartGuard self(this);
  CreatureObj::Update(dt);
  if (!self) return;
  // A weapon appears hidden for a moment, then becomes opaque within 0.26 s.
  if (equipmentSlots[0].GetItem(0)) {
    const float frame = world ? world->frameTime : dt;
    weaponFadeIn = std::min(1.0f, weaponFadeIn + 5.0f * frame);
  } else {
    weaponFadeIn = -0.3f;
  }
  TickPoisonAndBurn(dt);
  if (!self) return;
  shieldRechargeTimer += dt;
  if (dead) return;
  Regenerate(dt);
}
