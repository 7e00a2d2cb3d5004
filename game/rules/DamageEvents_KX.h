#pragma once
// The game's two damage world events and their payloads, little-endian:
//   kind 11 (direct damage), 108 bytes: target id and tag, the 64-byte damage record, the two
//     physical values, the causer index, the causer's id and tag, the hit point and the
//     direction of the blow;
//   kind 1 (area damage), 96 bytes: centre, radius, the inner offset, the damage record, the
//     two physical values, the causer index and the attack id.
// The 64-byte damage record holds a zero word, the shared hit effects (with two zero bytes
// after the two flags) and the game's eight effect floats; the physical values travel beside
// it. Payloads arrive from the network too, so reading checks the exact size and refuses
// values that are not finite.

#include <cstdint>

#include "core/Vector.h"
#include "world/control/ObjIdentifier.h"
#include "world/control/WorldEvent.h"

class DamageValues;

// The damage fields that the events carry, in record order.
struct DamageEventValues_KX {
  float knockback = 0.0f, knockdown = 0.0f, stun = 0.0f, stunTime = 0.0f;
  // dealFactorApplied: the attacker's deal factor has scaled the values already.
  uint8_t enterHitCycle = 1, dealFactorApplied = 0;
  float slow = 0.0f, freeze = 0.0f;
  float damPoison = 0.0f, damPoisonTime = 0.0f, weaken = 0.0f, blastKnockDown = 0.0f;
  float healthLeech = 0.0f, manaLeech = 0.0f, inflameDamage = 0.0f, inflameTime = 0.0f;
  float damPhys[2] = {0.0f, 0.0f};

  // From damage values of any class: the shared hit effects always; the game's fields from
  // the game's damage classes, else the class's one value as physical kind 1.
  void From(const DamageValues& values);
  // Into damage values of any class, by the same rule.
  void To(DamageValues& values) const;
};

// Kind 11.
struct DirectDamageEvent_KX {
  static constexpr int32_t kPayloadSize = 108;
  ObjIdentifier target;
  DamageEventValues_KX damage;
  int32_t causer = -1;  // object index, -1 none; above 999899 a party code, not an index
  ObjIdentifier causerId;
  Vec2 hit{0.0f, 0.0f};
  Vec2 direction{0.0f, 0.0f};

  WorldEvent ToEvent() const;
  // False, leaving the record as it was, for a payload of another size or with values that
  // are not finite.
  bool FromPayload(const uint8_t* data, int32_t size);
};

// Kind 1.
struct AreaDamageEvent_KX {
  static constexpr int32_t kPayloadSize = 96;
  static constexpr int16_t kKind = 1;
  Vec2 centre{0.0f, 0.0f};
  float radius = 0.0f;
  float innerOffset = 0.0f;
  DamageEventValues_KX damage;
  int32_t causer = -1;
  int32_t attackId = 0;

  WorldEvent ToEvent() const;
  bool FromPayload(const uint8_t* data, int32_t size);
};
