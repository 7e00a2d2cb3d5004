// Short texts of a creature's action type and animation cycle, for the development displays.
#include "game/control/GameCtrl.h"

// Turns two kinds of creature state number into short text by indexing fixed tables. The two
// functions share no state, and a number without a name gives "unknown" while the all-ones value
// (-1 or 0xFFFFFFFF) gives "none", so a display has text for every input.
String GetCreatureActionName(int action) {
  static const char* const kNames[] = {
      "bored",  "hit",         "dead",    "moverotate",  "gotoObj",      "gotoPos",      "doAction",
      nullptr,  "block",       "jumpFW",  "jumpBW",      "jumpL",        "jumpR",        "dodgeL",
      "dodgeR", "dodgeFW",     "dodgeBW", "drawWeapon",  "stunned",      "KnockDown",    "rotateToObj",
      "GoLeftEnemy", "GoRightEnemy", "GoBackObj", "hitBlock", "SpecialAniCycle", nullptr, "gotoPosNoRot"};
  if (action == -1) return String("none");
  // The table has 28 slots, so 0 to 27 can be looked up. Slots 7 and 26 are null and end as
  // "unknown", like numbers outside the range.
  const char* name = action >= 0 && action < int(sizeof kNames / sizeof *kNames) ? kNames[action] : nullptr;
  return String(name ? name : "unknown");
}

String GetAniCycleName(uint32_t cycle) {
  static const char* const kNames[] = {
      "walk",        "die",          "hit",        "backwalk",    "leftwalk",        "rightwalk",
      "turnLeft",    "stunWeapon",   "hitWeapon",  "leftWeapon",  "rightWeapon",     "turnWeaponLeft",
      "backWeapon",  "drawWeapon",   "stun",       "block",       "jumpFW",          "jumpBW",
      "jumpL",       "jumpR",        "run",        "dodgeL",      "dodgeR",          "dodgeFW",
      "dodgeBW",     "knockdown",    "hitBlock",   "walkWeapon",  "forwardLeft",     "forwardRight",
      "forwardLeftWeapon", "forwardRightWeapon"};
  String text;
  if (cycle == 0xFFFFFFFFu) return String("none");
  if (cycle < 128) {
    text.Format("bored %i", int(cycle));
    return text;
  }
  // The 32 names cover cycles 128 to 159; 160 to 164 fall through to "unknown".
  if (cycle < 128 + sizeof kNames / sizeof *kNames) return String(kNames[cycle - 128]);
  if (cycle == 165) return String("turnRight");
  if (cycle == 166) return String("turnWeaponRight");
  // An attack cycle is 192 + 64 x its alternative (0 to 3) + the attack number (0 to 63).
  if (cycle >= 192 && cycle < 448) {
    // 192 is a multiple of 64, so the remainder needs no subtraction: cycle 325 gives attack 5,
    // alternative 2.
    text.Format("attack %i (alt:%i)", int(cycle % 64), int((cycle - 192) / 64));
    return text;
  }
  return String("unknown");
}
