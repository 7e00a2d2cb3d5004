// The creature's influences: timed status effects (stun, hit, knock-down, invisibility,
// freeze, slow, poisoned and weakened weapons, burning, armours, forces, party conversion,
// shields, item effects). Adding one checks the immunities and the running action and starts
// the forced action, cycle and effect of its kind; the per-frame update applies the running
// effects, counts the durations down and undoes the kinds whose last influence ended.
#include <algorithm>
#include <cmath>

#include "game/control/GameCtrl.h"
#include "game/data/ActionEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/EffectObj.h"

namespace {

// The names by kind; kind 3 has none.
constexpr const char* kInfluenceNames[kInfluenceKindCount] = {
    "none",         "stun",         "hit",          nullptr,        "knockdown", "invisible",   "freeze",
    "slow",         "weaponPoison", "weaponWeaken", "BlastKnockDown", "inflame", "MagicArmour1", "MagicArmour2",
    "MagicArmour3", "weaken",       "force",        "PartyConvert", "ShadowRun", "Shield",      "ComboReplace",
    "item"};

// The running action entry's interrupt flags ("Immune"): what it is not interrupted by.
constexpr int kResistHits = 1, kResistStuns = 2, kResistKnockDowns = 4;

// The cycle type of the knock-down.
constexpr int kKnockDownCycle = 153;
// The knock-down's length without a knock-down cycle.
constexpr float kDefaultKnockDownTime = 1.5f;
// Forced actions up to this code give way to a stun, hit or knock-down.
constexpr int kInterruptibleForcedCode = 5;
// The slow factor without a game controller (the game constant's default).
constexpr float kDefaultSpellSlowDown = 0.5f;

// The effect slot of the creature's type that a kind shows while it is active; -1 none.
int InfluenceEffectSlot(int kind) {
  switch (kind) {
    case kInfluenceStun: return CreatureEffectSlots::kStun;
    case kInfluenceWeaponPoison: return CreatureEffectSlots::kPoisonWeapon;
    case kInfluenceInflame: return CreatureEffectSlots::kInflamed;
    case kInfluenceWeaken: return CreatureEffectSlots::kWeakened;
    case kInfluenceShield: return CreatureEffectSlots::kShield;
    default: return -1;
  }
}

// Whether the kind's end removes effects tagged with it.
bool InfluenceEndsEffects(int kind) {
  return kind == kInfluenceStun || kind == kInfluenceWeaponPoison || kind == kInfluenceInflame ||
         kind == kInfluenceWeaken || kind == kInfluenceShadowRun || kind == kInfluenceShield;
}

// The movement a kind's forced action plays while it is the strongest influence; -1 none.
int InfluenceReactionMovement(int kind) {
  switch (kind) {
    case kInfluenceStun: return 18;
    case kInfluenceHit: return 1;
    case kInfluenceHitReaction: return 24;
    case kInfluenceKnockDown: return 19;
    default: return -1;
  }
}

bool HasKnockDownCycle(const CreatureObj& creature) {
  const CreatureModelData* type = creature.typeData.get();
  return type && type->cycleSet && type->cycleSet->cycles[kKnockDownCycle].keys != nullptr;
}

// Spawns the effects of one of the type's effect slots on the creature, tagged with the kind,
// so that the kind's end can find them among the bone children.
void StartInfluenceEffect(CreatureObj& creature, int kind) {
  const int slot = InfluenceEffectSlot(kind);
  if (slot < 0 || !creature.typeData) return;
  creature.StartAttachedEffects(creature.typeData->effects.slots[slot], kind);
}

}  // namespace

void CreatureObj::StartAttachedEffects(const DynaMem<VisualEffectIntern, 4, 1>& entries, int attachmentId) {
  if (!world) return;
  for (int n = 0; n < entries.GetCount(); ++n) {
    const VisualEffectIntern& entry = *entries.GetAt(n);
    if (!entry.effect) continue;
    const Vec3 offset{entry.position[0], entry.position[1], entry.position[2]};
    const float a = GetAngle();
    if (entry.child) {
      world->SpawnEffectDefinition(entry.effect, offset.x, offset.y, offset.z, 0.0f, this, 0.0f, true);
    } else {
      const Vec2 at = GetPos();
      const float c = std::cos(a), s = std::sin(a);
      world->SpawnEffectDefinition(entry.effect, at.x + offset.x * c - offset.y * s,
                                   at.y + offset.x * s + offset.y * c, GetZ() + offset.z, a, nullptr, 0.0f, true);
    }
    for (const int32_t id : world->spawnedEffects) {
      EffectObj* effect = world->GetEffect(id);
      if (!effect) continue;
      AddBoneChild(effect, entry.mesh, entry.objectName.CStr(), offset);
      for (int i = boneChildren.GetCount() - 1; i >= 0; --i) {
        BoneChildInfo& info = *boneChildren.GetAt(i);
        if (info.child.Get() == effect && info.attachmentId == 0) {
          info.attachmentId = attachmentId;
          break;
        }
      }
    }
  }
}

int32_t InfluenceTypeFromName(const char* name) {
  if (!name) return kInfluenceNone;
  const String text(name);
  for (int kind = 1; kind < kInfluenceKindCount; ++kind)
    if (kInfluenceNames[kind] && text.EqualsNoCase(kInfluenceNames[kind])) return kind;
  return kInfluenceNone;
}

String InfluenceNameFromType(int32_t kind) {
  if (kind < 0 || kind >= kInfluenceKindCount || !kInfluenceNames[kind]) return String("unknown");
  return String(kInfluenceNames[kind]);
}

int32_t InfluenceImmunityBit(int32_t kind) {
  switch (kind) {
    case kInfluenceStun: return 1;
    case kInfluenceKnockDown:
    case kInfluenceBlastKnockDown: return 2;
    case kInfluenceFreeze: return 4;
    case kInfluenceSlow: return 8;
    case kInfluenceWeaken: return 16;
    case kInfluenceInflame: return 32;
    case kInfluenceForce: return 64;
    case kInfluencePartyConvert: return 128;
    default: return 0;
  }
}

int32_t InfluenceDefaultForcedCode(int32_t kind) {
  switch (kind) {
    case kInfluenceStun: return 9;
    case kInfluenceHit: return 10;
    case kInfluenceHitReaction: return 8;
    case kInfluenceKnockDown: return 11;
    default: return -1;
  }
}

// --- adding -------------------------------------------------------------------------------

CreatureInfluence* CreatureObj::AddInfluence(const CreatureInfluenceRequest& request) {
  const int kind = request.kind;
  if (kind <= kInfluenceNone || kind >= kInfluenceKindCount) return nullptr;
  if (immunity & InfluenceImmunityBit(kind)) return nullptr;
  CreatureInfluenceData data = request.data;
  if (kind == kInfluenceFreeze) data.duration *= freezeTimeModify;
  if (kind == kInfluenceStun) data.duration *= stunTimeModify;
  if (!(data.duration > 0.0f)) return nullptr;
  if (kind == kInfluencePartyConvert) {
    // At most one conversion: the new one replaces the earlier ones (they undo nothing).
    influences.Fix();
    const int n = influences.GetCount();
    for (int i = 0; i < n; ++i) {
      const CreatureInfluence* other = influences.GetAt(i);
      if (other && other->kind == kInfluencePartyConvert) influences.Delete(influences.GetIdAt(i));
    }
    influences.Unfix();
    NoteSideChange();
  }

  const ActionEntry* entry = actionState.actionEntry;
  const int resists = entry ? entry->Immune : 0;
  if (kind == kInfluenceHit && entry) {
    // Past the entry's hit-interrupt point the attack goes through.
    const float speed = GetActionSpeedFactor();
    if (speed > 0.0f && actionState.actionTime >= entry->duration / speed * entry->HitInterruptPoint) return nullptr;
  }

  CreatureInfluence* same = nullptr;
  int sameCount = 0;
  for (int i = 0; i < influences.GetCount(); ++i) {
    CreatureInfluence* other = influences.GetAt(i);
    if (other->kind != kind) continue;
    if (!same) same = other;
    ++sameCount;
    // A player shakes off a second hit or knock-down that comes while the first is fresh.
    if (playerCharacter && (kind == kInfluenceHit || kind == kInfluenceKnockDown) &&
        std::fabs(other->data.duration - data.duration) <= hardHitTime * 0.5f)
      return nullptr;
  }
  if (playerCharacter && (kind == kInfluenceHit || kind == kInfluenceKnockDown) && sameCount >= 2) return nullptr;
  if (request.extend && same) {
    same->data.duration = std::max(same->data.duration, data.duration);
    return same;
  }

  const int code = InfluenceDefaultForcedCode(kind) < 0 ? -1
                   : request.forcedActionCode >= 0      ? request.forcedActionCode
                                                        : InfluenceDefaultForcedCode(kind);
  switch (kind) {
    case kInfluenceStun:
      if (resists & kResistStuns) return nullptr;
      RemoveForcedActions(kInterruptibleForcedCode);
      AddForcedAction(code, 3, data.duration);
      break;
    case kInfluenceHit:
      if (resists & kResistHits) return nullptr;
      RemoveForcedActions(kInterruptibleForcedCode);
      AddForcedAction(code, 3, data.duration);
      hardHitPending = 1;
      break;
    case kInfluenceHitReaction:
      AddForcedAction(code, 3, data.duration);
      hardHitPending = 1;
      break;
    case kInfluenceKnockDown: {
      if ((resists & kResistKnockDowns) || !HasKnockDownCycle(*this)) return nullptr;
      RemoveForcedActions(kInterruptibleForcedCode);
      float hold = GetKnockDownCycleLength();
      // A player may act again from the cycle set's knock-down free point on.
      if (playerCharacter) hold *= typeData->cycleSet->freePoints[0];
      if (hold > 0.0f) AddForcedAction(code, 3, hold);
      SetAniCycle(kKnockDownCycle, 0, false, true);
      break;
    }
    case kInfluenceInvisible:
      StartFadeOut(kInvisibleFadeTime);
      break;
    default:
      break;
  }
  if (InfluenceEffectSlot(kind) >= 0 && !same) StartInfluenceEffect(*this, kind);

  CreatureInfluence& added = *influences.GetSlot(influences.Add());
  added.kind = kind;
  added.data = data;
  NoteSideChange();
  added.forcedActionCode = code;
  if (kind == kInfluenceWeaponPoison || kind == kInfluenceItem) OnInfluencesChanged(0);
  return &added;
}

void CreatureObj::KnockDown(WorldElem* source) {
  CreatureInfluenceRequest request;
  request.kind = kInfluenceKnockDown;
  request.forcedActionCode = -1;
  request.data = CreatureInfluenceData(1.0f, HasKnockDownCycle(*this) ? GetKnockDownCycleLength() : kDefaultKnockDownTime,
                                       source, 0);
  AddInfluence(request);
}

CreatureInfluenceData CreatureObj::AddItemInfluence(const char* itemName, float duration) {
  (void)itemName;
  CreatureInfluenceData data(1.0f, duration, nullptr, 0);
  // The item definitions of the game's item data are looked up here once the game keeps them;
  // until then an item influence carries none.
  data.itemDef = nullptr;
  return data;
}

// --- looking up and removing -------------------------------------------------------------------

int CreatureObj::GetInfluenceMask() {
  int mask = 0;
  influences.Fix();
  const int n = influences.GetCount();
  for (int i = 0; i < n; ++i) {
    const CreatureInfluence* influence = influences.GetAt(i);
    if (influence && influence->kind > 0 && influence->kind <= 32) mask |= 1 << (influence->kind - 1);
  }
  influences.Unfix();
  return mask;
}

bool CreatureObj::IsInfluenced(int kind, CreatureInfluenceData* out, bool strongest) {
  const CreatureInfluence* best = nullptr;
  for (int i = 0; i < influences.GetCount(); ++i) {
    const CreatureInfluence* influence = influences.GetAt(i);
    if (influence->kind != kind) continue;
    if (!strongest) {
      if (out) *out = influence->data;
      return true;
    }
    if (!best || influence->data.strength > best->data.strength) best = influence;
  }
  if (!best) return false;
  if (out) *out = best->data;
  return best->data.strength >= 0.0f;
}

void CreatureObj::EndInfluenceEffects(int kind) {
  if (InfluenceEndsEffects(kind)) EndBoneChildren(kind);
  if (kind == kInfluenceInvisible && GetOpacity() < 1.0f) StartFadeIn(kInvisibleFadeTime);
}

void CreatureObj::RemoveInfluence(int kind) {
  int removed = 0;
  influences.Fix();
  const int n = influences.GetCount();
  for (int i = 0; i < n; ++i) {
    const CreatureInfluence* influence = influences.GetAt(i);
    if (influence && influence->kind == kind) removed += influences.Delete(influences.GetIdAt(i));
  }
  influences.Unfix();
  // Only a removal can change the creature's side (the enemy search's index is made again
  // after every change): a kind it did not have changes nothing.
  if (removed == 0) return;
  NoteSideChange();
  EndInfluenceEffects(kind);
  if (kind == kInfluenceWeaponPoison) OnInfluencesChanged(0);
}

void CreatureObj::ClearInfluences() {
  if (influences.IsEmpty()) return;
  bool ended[kInfluenceKindCount] = {};
  for (int i = 0; i < influences.GetCount(); ++i) {
    const int kind = influences.GetAt(i)->kind;
    if (kind > 0 && kind < kInfluenceKindCount) ended[kind] = true;
  }
  influences.Clear();
  NoteSideChange();
  for (int kind = 1; kind < kInfluenceKindCount; ++kind)
    if (ended[kind]) EndInfluenceEffects(kind);
  OnInfluencesChanged(0);
}

// --- the per-frame update ----------------------------------------------------------------------

void CreatureObj::UpdateInfluences(float dt) {
  slowFactor = 0.0f;
  for (float& f : influenceFactors) f = 1.0f;
  shieldFactor = 0.0f;
  frozen = invisible = weakened = 0;
  if (influences.IsEmpty()) return;

  GameCtrl* game = world ? world->gameCtrl : nullptr;
  const float spellSlowDown = game ? game->gameConstants.spellSlowDown : kDefaultSpellSlowDown;
  bool expired[kInfluenceKindCount] = {};
  influences.Fix();
  const int n = influences.GetCount();
  for (int i = 0; i < n; ++i) {
    CreatureInfluence* influence = influences.GetAt(i);
    if (!influence) continue;
    CreatureInfluenceData& data = influence->data;
    switch (influence->kind) {
      case kInfluenceInvisible: invisible = 1; break;
      case kInfluenceFreeze: frozen = 1; break;
      case kInfluenceSlow: slowFactor = spellSlowDown; break;
      case kInfluenceWeaken: weakened = 1; break;
      case kInfluenceShield: shieldFactor = std::max(shieldFactor, std::clamp(data.strength, 0.0f, 1.0f)); break;
      case kInfluenceForce: {
        WorldElem* source = data.source.Get();
        if (!source) {
          // A force without its source has nothing left to push with.
          data.duration = 0.0f;
          break;
        }
        if (world && world->HasLineBetween(this, source, WorldCtrl::kTraceWalls)) {
          const Vec2 away = GetPos() - source->GetPos();
          const float d = Length(away);
          if (d > 0.0f) AddPush(away.x / d * data.strength * dt, away.y / d * data.strength * dt);
        }
        break;
      }
      default: break;
    }
    data.duration -= dt;
    if (data.duration <= 0.0f) {
      if (influence->kind > 0 && influence->kind < kInfluenceKindCount) expired[influence->kind] = true;
      influences.Delete(influences.GetIdAt(i));
      NoteSideChange();
    }
  }
  influences.Unfix();

  // The kinds whose last influence ran out are undone; the reaction of the strongest forced
  // influence left plays while it holds the forced-action maximum.
  const CreatureInfluence* strongest = nullptr;
  for (int i = 0; i < influences.GetCount(); ++i) {
    const CreatureInfluence* influence = influences.GetAt(i);
    if (influence->kind > 0 && influence->kind < kInfluenceKindCount) expired[influence->kind] = false;
    if (influence->forcedActionCode >= 0 && (!strongest || influence->forcedActionCode > strongest->forcedActionCode))
      strongest = influence;
  }
  bool changed = false;
  for (int kind = 1; kind < kInfluenceKindCount; ++kind) {
    if (!expired[kind]) continue;
    EndInfluenceEffects(kind);
    changed = changed || kind == kInfluenceItem || kind == kInfluenceWeaponPoison;
  }
  if (strongest && strongest->forcedActionCode >= actionState.forcedMax1) {
    const int movement = InfluenceReactionMovement(strongest->kind);
    if (movement >= 0 && actionState.movementCode != movement)
      SetMovement(movement, facing, nullptr, strongest->forcedActionCode, 0.0f, nullptr, nullptr, 0.0f, 0.0f);
  }
  if (changed) OnInfluencesChanged(0);
}
