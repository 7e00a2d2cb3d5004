#pragma once
// The game's own client kinds (a player's input and skill slots, 0xA001 to 0xA302): their
// numbers and the reader of one unit. A unit is read only when it is well formed: the fixed
// fields are there, a counted name fits the unit, and positions are finite numbers; further
// bytes of the unit are skipped.

#include <cstddef>
#include <cstdint>
#include <string>

#include "world/control/ObjIdentifier.h"

namespace KorvexInput {

constexpr uint16_t kActionAtPosition = 0xA001, kActionOnObject = 0xA002, kActionReleased = 0xA003,
                   kCursorPosition = 0xA100, kCursorCleared = 0xA101, kMoveDirection = 0xA200,
                   kSetActiveSkill = 0xA300, kSetOffensiveSkill = 0xA301, kSetDefensiveSkill = 0xA302;
// Largest unit of these kinds that the server reads (a button, a position or an object and a
// strategy name).
constexpr int32_t kMaxUnitBytes = 1024;

bool IsInputKind(uint16_t kind);

// One unit as read: the button (its low byte), the position or the object, and the strategy
// or skill name (empty when the kind has none).
struct Unit {
  uint16_t kind = 0;
  int32_t button = 0;
  float x = 0.0f, y = 0.0f;
  ObjIdentifier object;
  std::string name;
};

// Reads one unit of the kind from its n bytes; false for a malformed one.
bool ReadUnit(uint16_t kind, const uint8_t* data, size_t n, Unit& out);

}  // namespace KorvexInput
