// The creature's per-frame update from the world: its influences, its animation and
// footsteps, the bored sound, the pending movement of a dead creature and the time limit of
// its AI action. The AI tick and the action step run from the controllers (TickAI).

#include <algorithm>
#include <cmath>

#include "core/Random.h"
#include "game/data/ActionEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

// The movement code of a dying creature: its death cycle plays even while it is frozen.
constexpr int kMovementDying = 2;

}  // namespace

void CreatureObj::Update(float dt) {
  const SmartGuard self(this);
  const float animationStep = frozen && actionState.movementCode != kMovementDying ? 0.0f : dt;
  SceneObject::Update(dt);
  if (!self) return;
  if (dead) timeDead += dt;
  UpdateInfluences(dt);
  if (!self) return;
  if (GetCycleSet()) {
    UpdateFadeChannels(animationStep, true);
    // One footstep per frame: slot 0's report first, else slot 1's.
    if (fadeChannels[0].TakeFootstep() || fadeChannels[1].TakeFootstep()) PlayFootstepSound();
  }
  // The bone blend follows the running action entry's "BoneBlendVal" by at most 2 a second.
  const ActionEntry* entry = actionState.actionCode == 6 ? actionState.actionEntry : nullptr;
  const float blendTarget = entry ? entry->BoneBlendVal : 0.0f;
  const float blendStep = 2.0f * dt;
  boneBlend = blendTarget > boneBlend ? std::min(blendTarget, boneBlend + blendStep)
                                      : std::max(blendTarget, boneBlend - blendStep);
  UpdateBoredSound(dt);
  // The living and controlled creatures apply their pending movement in their tick.
  if (!controller && dead) ApplyPendingMovement(dt);
  if (!self) return;
  KI_ActionData* action = GetCurrentAIActionRecord();
  if (action && action->countdown > 0.0f && CountDownCurrentAction(dt)) FinishAIAction();
}

void CreatureObj::UpdateBoredSound(float dt) {
  if (!world || dead || inactive || frozen) return;
  if (actionState.actionCode != -1 || actionState.movementCode != 0) return;
  boredSoundTimer -= dt;
  if (boredSoundTimer >= 0.0f) return;
  const String& sound = creatureSounds[kSndBored];
  if (!sound.IsEmpty()) {
    const Vec2 p = GetPos();
    world->QueueSoundEvent(sound, -1, this, p.x, p.y, true);
  }
  // Drawn apart from the world's generator, as the sound changes nothing in the game.
  boredSoundTimer = float(RandomFloatRange(double(sndBoredTime[0]), double(sndBoredTime[1])));
}

void CreatureObj::ApplyPendingMovement(float dt) {
  if (!world) return;
  if (pushVector[0] != 0.0f || pushVector[1] != 0.0f) {
    // A contact script on the way may end the creature: nothing is left to reset.
    const SmartGuard self(this);
    world->MoveBy(this, dt, 1, nullptr, nullptr, false, pushVector[0], pushVector[1]);
    if (!self) return;
    pushVector[0] = pushVector[1] = 0.0f;
  }
  if (pendingTurn != 0.0f) {
    world->TurnBy(this, pendingTurn);
    pendingTurn = 0.0f;
  }
}
