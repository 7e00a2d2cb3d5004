#pragma once
// What all creatures of one creature model share besides the model itself: the effects shown
// on damage, status changes and other events (fourteen slots, each a list of effects placed on
// the model), the level-up, dodge, jump and footstep sounds, and the click plane's height.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/String.h"

class VisualEffect;
class RVM_3dObject;

// One effect of an effect slot.
struct VisualEffectIntern {
  VisualEffect* effect = nullptr;  // none when the name is unknown
  float position[3] = {0, 0, 0};
  RVM_3dObject* mesh = nullptr;    // the mesh of the object name in the model scene
  uint8_t child = 0;               // the effect moves with the creature
  String objectName;
};

struct CreatureEffectSlots {
  // Slot numbers of the effect keys.
  enum Slot {
    kSmallDamage, kMediumDamage, kHeavyDamage, kStun, kBlock, kInflamed, kWeakened, kStealLife, kLevelUp,
    kPoisonWeapon, kShadowRun, kComboReplace, kShield, kHeal, kSlotCount
  };
  static constexpr int kFootStepCount = 8;

  DynaMem<VisualEffectIntern, 4, 1> slots[kSlotCount];
  String levelUpSound;                   // "sndLevelUp"
  String dodgeSound;                     // "sndDodge"
  String jumpSound;                      // "sndJump"
  String footStepSounds[kFootStepCount];  // "sndFootStep1" .. "sndFootStep8"
  void* reserved = nullptr;
  float clickPlaneAboveTerrain = 0.0f;   // "ClickPlaneAboveTerrain"
};
