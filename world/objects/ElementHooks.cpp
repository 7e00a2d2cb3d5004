// The script hooks of the element classes: when "onUse", "onDamage", "onCollision" and the
// shot's "onInit" run and what they hand to the script, together with the decisions that come
// with them (the use counter and sound, an object's key request and use toggle, and the blow of
// a creature flying under a blast knock-down).
//
// The script array "obj" carries the other party of a hook: obj[1] the user, attacker or
// colliding element (-1 for none), obj[2] the side of a collision.

#include <cmath>

#include "core/Vector.h"
#include "game/control/GameCtrl.h"
#include "game/data/DamageValues.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/Projectile.h"
#include "world/objects/WorldElem.h"

// --- use ----------------------------------------------------------------------------------------

bool WorldElem::Use(int flag, int userId, int keyCheck) {
  (void)keyCheck;
  if (uses == 0) return true;
  if (uses > 0) --uses;
  // A silent use (flag not 0) counts down but runs neither the script nor the sound.
  if (flag == 0 && world) {
    if (!onUse.IsEmpty()) {
      world->SetScriptObject(1, userId);
      String label;
      label.Format("OnUse:%s", cfgID.CStr());
      world->CallScript(onUse, this, 1, 1, label, 1, 255);
    }
    if (!sounds[kSoundUse].IsEmpty()) {
      const Vec2 p = GetPos();
      world->QueueSoundEvent(sounds[kSoundUse], -1, this, p.x, p.y, true);
    }
  }
  return true;
}

bool ItemObj::Use(int flag, int userId, int keyCheck) {
  // An object that needs a key is opened by the controller's key request instead.
  if (keyCheck && neededKey > 0 && userId >= 0) {
    // The user may have gone since the use was asked for: then nothing happens.
    GameCtrl* game = world ? world->gameCtrl : nullptr;
    WorldElem* user = world ? world->GetObjSafe(userId, "Use", true) : nullptr;
    if (user && game) game->UseObjectByKind(user, neededKey, this);
    return false;
  }
  if (uses == 0) return true;
  WorldElem::Use(flag, userId, keyCheck);
  if (!simulateCreature && flag == 0 && toggleOnUse) SetAniDirection((direction + 1) % 2, false);
  return true;
}

// --- damage -------------------------------------------------------------------------------------

void WorldElem::RunOnDamageScript(DamageValues* damage, WorldElem* attacker) {
  if (onDamage.IsEmpty() || !world) return;
  world->SetScriptObject(1, attacker ? attacker->objectId : -1);
  if (GameCtrl* game = world->gameCtrl) {
    // A friend's blow shows the script no damage.
    if (damage && (!attacker || IsHostileTo(attacker, true)))
      game->SetTrackedValues(*damage);
    else
      game->ClearTrackedValues();
  }
  String label;
  label.Format("OnDamage:%s", cfgID.CStr());
  world->CallScript(onDamage, this, 1, 1, label, 0, 255);
}

// --- collisions ---------------------------------------------------------------------------------

void WorldElemBase::OnCollision(WorldElemBase* other, int value) {
  if (onCollision.IsEmpty() || !world) return;
  // Walls, effects and typeless elements are no party a script can address.
  int32_t otherId = -1;
  if (other && other->IsWorldElem()) otherId = other->objectId;
  world->SetScriptObject(1, otherId);
  world->SetScriptObject(2, value);
  String label;
  label.Format("OnCollision:%s", cfgID.CStr());
  world->CallScript(onCollision, dynamic_cast<WorldElem*>(this), 1, 1, label, 1, 255);
}

void CreatureObj::OnCollision(WorldElemBase* other, int value) {
  // Without a script of its own and without influences (so without a blast) a contact asks
  // nothing of the creature: the crowd's many contacts end here.
  if (onCollision.IsEmpty() && influences.GetCount() == 0) return;
  if (!onCollision.IsEmpty()) {
    // The script may end either party: a blow needs both.
    const SmartGuard self(this), otherAlive(other);
    WorldElemBase::OnCollision(other, value);
    if (!self || !otherAlive) return;
  }
  if (!world) return;
  auto* victim = other ? other->AsCreature() : nullptr;
  if (!victim || victim == this || victim->IsInfluenced(kInfluenceKnockDown, nullptr, false)) return;
  CreatureInfluenceData blast;
  if (!IsInfluenced(kInfluenceBlastKnockDown, &blast, false)) return;
  SmartPtr<WorldElem> held(victim);
  const Vec2 from = GetPos();
  Vec2 direction = victim->GetPos() - from;
  std::unique_ptr<DamageValues> values;
  CreateDamageValues(values);
  if (!values) return;
  values->knockdown = blast.strength;
  values->SetValue(blast.strength);
  // The blow is credited to the one who cast the blast; a monster's blast that carries a
  // player is the player's own.
  WorldElem* attacker = nullptr;
  if (WorldElem* source = blast.source.Get()) {
    if (source->IsPlayerCreature() || !IsPlayerCreature())
      attacker = source->creator ? source->creator.Get() : source;
    else
      attacker = this;
  } else if (IsPlayerCreature()) {
    attacker = this;
  }
  victim->ReceiveHit(values.get(), attacker, &from, &direction, 0, -2);
  values.reset();
  if (!held) return;
  const float length = Length(direction);
  if (length > 0.0f) victim->AddPush(direction.x / length * 400.0f, direction.y / length * 400.0f);
}

// --- shots ----------------------------------------------------------------------------------------

bool Projectile::OnInit() {
  // Shots restored from a savegame were initialised when they were fired.
  if (!world || world->silentCreation > 0 || onInit.IsEmpty()) return false;
  world->CallScript(onInit, this, 0, 1, "Proj:OnInit", 0, 1);
  return true;
}
