// The reader of the game's own client kinds.
#include "server/KorvexGameServerInput.h"

#include <cmath>

#include "net/GameWire.h"

namespace KorvexInput {

// Decides which packet kinds count as player input and parses the raw bytes of one unit into a
// Unit. The switches of both functions must list the same kinds: one accepted here but absent from
// ReadUnit would always be malformed.
bool IsInputKind(uint16_t kind) {
  switch (kind) {
    case kActionAtPosition:
    case kActionOnObject:
    case kActionReleased:
    case kCursorPosition:
    case kCursorCleared:
    case kMoveDirection:
    case kSetActiveSkill:
    case kSetOffensiveSkill:
    case kSetDefensiveSkill:
      return true;
    default:
      return false;
  }
}

bool ReadUnit(uint16_t kind, const uint8_t* data, size_t n, Unit& out) {
  // Clears what an earlier unit left, so fields that this kind lacks hold their defaults.
  out = Unit{};
  out.kind = kind;
  if (n > size_t(kMaxUnitBytes)) return false;
  WireReader r(data, n);
  switch (kind) {
    case kActionAtPosition:
    case kActionOnObject: {
      int32_t button = 0;
      bool ok = r.I32(button);
      // Only the low byte counts: 0x0101 is button 1.
      out.button = button & 0xFF;
      ok = ok && (kind == kActionAtPosition ? r.F32(out.x) && r.F32(out.y) : r.Obj(out.object));
      // A strategy name follows only for buttons 1 and 2; for others it stays empty.
      if (ok && (out.button == 1 || out.button == 2)) ok = r.CountedString(out.name);
      // For an object x and y are still 0, so the test passes.
      return ok && std::isfinite(out.x) && std::isfinite(out.y);
    }
    case kActionReleased: {
      uint8_t button = 0;
      const bool ok = r.U8(button);
      out.button = button;
      return ok;
    }
    case kCursorPosition:
    case kMoveDirection:
      return r.F32(out.x) && r.F32(out.y) && std::isfinite(out.x) && std::isfinite(out.y);
    case kCursorCleared:
      return true;
    case kSetActiveSkill:
    case kSetOffensiveSkill:
    case kSetDefensiveSkill:
      return r.CountedString(out.name);
    default:
      return false;
  }
}

}  // namespace KorvexInput
