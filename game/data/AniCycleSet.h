#pragma once
// The animation-cycle sets of cfg\anicycles.cfg. A set is a fixed table of 451 cycle slots
// (idle variants, movement, hits, deaths, jumps, weapon variants and 64 attacks of up to four
// variants) with per-cycle parameters, read from the set's entry the first time a creature
// definition names it.
//
//   #Hero
//   desc="hero"
//   acBored1="models\hero\idle.x"     a cycle: the key's value is its scene file
//   acBoredStart1=0                   parameters: the cycle's key, a word, then its index
//   acWalk="models\hero\walk.x"
//   acWalkSpd=1.2
//   acAttack1="models\hero\hit.x"     attack 1 variant 0; acAttack1_1 is variant 1

#include <cstdint>
#include <functional>

#include "core/BezierSpline.h"
#include "core/DynaMem.h"
#include "world/objects/AniCycle.h"

class ConfigFileReader;
class ErrorClass;

struct AniCycleSet {
  static constexpr int kCycleCount = 451;
  static constexpr int kBoredCount = 128;
  static constexpr int kAttackCount = 64;
  static constexpr int kAttackVariants = 4;
  static constexpr int kMaxFootSteps = 1024;
  // Cycle ids.
  static constexpr int kWalk = 128, kDie = 129, kHit = 130, kRun = 148, kWalkWeapon = 155;
  static constexpr int kFirstAttack = 192;
  static constexpr int AttackId(int attack, int variant) { return kFirstAttack + (attack - 1) + 64 * variant; }

  AniCycle cycles[kCycleCount];
  float attackPoints[kAttackCount * kAttackVariants] = {};
  int32_t attackVariantCounts[kAttackCount] = {};
  int32_t boredCount = 0;
  int16_t movement[kCycleCount] = {};
  int16_t rotation[kCycleCount] = {};
  float intTime[kCycleCount] = {};
  // "acKnockDownFreePoint", "acDodgeFreePoint", "acJumpFreePoint".
  float freePoints[3] = {};
  BezierSpline<float> damFactorAngle[kCycleCount];
  BezierSpline<float> damFactorTime[kCycleCount];
  DynaMem<BezierSpline<float>, 4, 1> heightCurves[kCycleCount];
  float heightMin = 0.0f, heightMax = 0.0f;
  float turnTotalAngle = 0.0f;  // radians
  DynaMem<float, 4, 1> footSteps[kCycleCount];
  int32_t loaded = 0;
  // The root motion of each row over one loop (measured when the row is prepared) and the
  // index of the row's root object ("BaseDummy") among the cycle's helper entries (-1 none).
  float rootOffset[kCycleCount][2] = {};
  float rootRotation[kCycleCount] = {};
  int32_t rootObject[kCycleCount];
  // The rotation subtracted from the root object's facing (radians).
  float setRotation = 0.0f;
  AniCycleSet() {
    for (int32_t& r : rootObject) r = -1;
  }
};

// Reads a one-dimensional curve of the reader (key, entry, two indices, -1 for none); false
// when the key is absent. The game controller supplies its curve reader.
using AniCycleSplineReader =
    std::function<bool(ConfigFileReader& reader, BezierSpline<float>& curve, const char* key, int entry, int i, int j)>;

// Fills the set from entry `entry` of the reader; errors ("Anicycle '%s' not found" for a
// missing scene file, "Bored cycle 1 not specified in cycle set '%s'!") go through reporter
// and throw. Cycle keys that are absent leave their slots empty or copy the fallback cycle.
// Without a curve reader the curve keys are left unread.
void ReadAniCycleSet(ConfigFileReader& reader, int entry, AniCycleSet& set, ErrorClass& reporter,
                     const AniCycleSplineReader& readSpline);
