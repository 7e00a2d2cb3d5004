/*
 * Fills one AniCycleSet from an entry of a parsed config file. ReadAniCycleSet reads the numbered
 * bored cycles first, then the named cycles, then the attack cycles with their variants; SetReader
 * does the key lookups and writes straight into the set's parallel arrays, which share one slot id
 * per cycle. The order matters because missing walk, run, die and hit cycles are filled with
 * copies of slots read earlier. A last pass prepares the cycles that are still unprepared, and
 * only then is the set marked as loaded.
 */
#include "game/data/AniCycleSet.h"

#include <string>
#include <vector>

#include "core/ConfigFileReader.h"
#include "core/Error.h"
#include "core/FileList.h"
#include "platform/fs/PathResolver.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Ties a config key to its slot in the set's arrays. The loop flag is only a default, which the
// key's own "Loop" setting can override.
struct NamedCycle {
  const char* key;
  int id;
  bool loop;
};

// The named cycles in reading order. "acWalk", "acRun", "acDie" and "acHit" have fallbacks
// of their own when absent.
const NamedCycle kNamedCycles[] = {
    {"acWalk", 128, true},          {"acRun", 148, true},           {"acLeft", 132, true},
    {"acRight", 133, true},         {"acBack", 131, true},          {"acTurn", 134, true},
    {"acTurnR", 165, true},         {"acDie", 129, false},          {"acDie2", 448, false},
    {"acDie3", 449, false},         {"acDie4", 450, false},         {"acHit", 130, false},
    {"acBlock", 143, false},        {"acHitBlock", 154, false},     {"acDodgeLeft", 149, false},
    {"acDodgeRight", 150, false},   {"acDrawWeapon", 141, false},   {"acJumpFW", 144, false},
    {"acJumpBW", 145, false},       {"acJumpL", 146, false},        {"acJumpR", 147, false},
    {"acStun", 142, true},          {"acKnockDown", 153, false},    {"acStunWeapon", 135, true},
    {"acHitWeapon", 136, false},    {"acLeftWeapon", 137, true},    {"acRightWeapon", 138, true},
    {"acBackWeapon", 140, true},    {"acTurnWeapon", 139, true},    {"acDodgeFW", 151, false},
    {"acDodgeBW", 152, false},      {"acLeftFW", 156, true},        {"acRightFW", 157, true},
    {"acLeftFWWeapon", 158, true},  {"acRightFWWeapon", 159, true}, {"acLeftBW", 160, true},
    {"acRightBW", 161, true},       {"acLeftBWWeapon", 162, true},  {"acRightBWWeapon", 163, true},
    {"acWalkSlow", 164, true},
};

// The key as the reader composes it with its index (-1: none).
std::string KeyName(const std::string& key, int index) { return index < 0 ? key : key + std::to_string(index); }

// Holds references to everything but the entry number, so it must not outlive the objects passed
// to the constructor. It keeps no progress of its own: results go directly into the set.
class SetReader {
 public:
  SetReader(ConfigFileReader& reader, int entry, AniCycleSet& set, ErrorClass& reporter,
            const AniCycleSplineReader& readSpline)
      : reader(reader), entry(entry), set(set), reporter(reporter), readSpline(readSpline) {}

  // Reads the cycle of key (with index, -1 for none) into slot id; false when the key is absent.
  bool ReadCycle(const std::string& key, int index, int id, bool loopDefault) {
    String file;
    // An absent key leaves the slot untouched, so the caller can still put a fallback there.
    if (reader.GetString(key.c_str(), file, entry, index) != 0) return false;
    AniCycle& cycle = set.cycles[id];
    cycle.fileName = file;
    if (!platform::PathExists(file.CStr()))
      reporter.Error("%s: Anicycle '%s' not found", reader.PlaceOf(entry, KeyName(key, index).c_str()).CStr(),
                     file.CStr());
    if (g_FileAccessList) NoteFileAccess(file.CStr());
    ReadParameters(key, index, id, loopDefault);
    return true;
  }

  // Reads the settings that share the cycle's key as a prefix, for example "acWalkSpd" for
  // "acWalk". Height curves and foot steps are added to their lists without clearing them, so the
  // set should come in with those lists empty.
  void ReadParameters(const std::string& key, int index, int id, bool loopDefault) {
    AniCycle& cycle = set.cycles[id];
    reader.GetFloat((key + "Start").c_str(), cycle.start, entry, index);
    reader.GetFloat((key + "End").c_str(), cycle.end, entry, index);
    reader.GetFloat((key + "Spd").c_str(), cycle.speed, entry, index);
    int value = 0;
    // Stored only when the read reports success; otherwise the slot keeps the value it had.
    if (reader.GetInt((key + "Movement").c_str(), value, entry, index) == 0) set.movement[id] = int16_t(value);
    if (reader.GetInt((key + "Rotation").c_str(), value, entry, index) == 0) set.rotation[id] = int16_t(value);
    reader.GetFloat((key + "Angle").c_str(), cycle.angle, entry, index);
    reader.GetFloat((key + "IntTime").c_str(), set.intTime[id], entry, index);
    bool loop = loopDefault;
    reader.GetBool((key + "Loop").c_str(), loop, entry, index);
    cycle.loop = loop;
    // Without a spline reader all curves are skipped, while the foot steps below are still read.
    if (readSpline) {
      readSpline(reader, set.damFactorAngle[id], (key + "DamFactorAngle").c_str(), entry, index, -1);
      readSpline(reader, set.damFactorTime[id], (key + "DamFactorTime").c_str(), entry, index, -1);
      BezierSpline<float> curve;
      // The unnumbered curve is the gate for the numbered ones, which are read from 1 up to the
      // first gap. With "HeightCurve", "HeightCurve1" and "HeightCurve3" present, two curves are
      // added and the third is never looked up.
      if (readSpline(reader, curve, (key + "HeightCurve").c_str(), entry, index, -1)) {
        set.heightCurves[id].Add(curve);
        for (int n = 1;; ++n) {
          BezierSpline<float> further;
          std::string name = key + "HeightCurve" + std::to_string(n);
          if (!readSpline(reader, further, name.c_str(), entry, index, -1)) break;
          set.heightCurves[id].Add(further);
        }
      }
    }
    std::vector<float> steps(AniCycleSet::kMaxFootSteps);
    int count = reader.GetFloatList((key + "FootSteps").c_str(), steps.data(), AniCycleSet::kMaxFootSteps, entry,
                                    index);
    for (int i = 0; i < count; ++i) set.footSteps[id].Add(steps[size_t(i)]);
  }

  // Attack numbers may have gaps, but the variants of one attack may not: the first missing
  // variant ends that attack. If the plain key is missing, the count is 0 and no further variants
  // are tried.
  void ReadAttacks() {
    for (int n = 1; n <= AniCycleSet::kAttackCount; ++n) {
      int variants = 0;
      for (int v = 0; v < AniCycleSet::kAttackVariants; ++v) {
        // Variant 0 is written without a second index, so -1 is passed for it; later variants pass
        // their own number.
        const int j = v == 0 ? -1 : v;
        String file;
        if (GetIndexed("acAttack", file, n, j) != 0) break;
        const int id = AniCycleSet::AttackId(n, v);
        AniCycle& cycle = set.cycles[id];
        cycle.fileName = file;
        reader.GetFloat("acAttackStart", cycle.start, entry, n, j);
        reader.GetFloat("acAttackEnd", cycle.end, entry, n, j);
        reader.GetFloat("acAttackSpd", cycle.speed, entry, n, j);
        reader.GetFloat("acAttackAngle", cycle.angle, entry, n, j);
        bool loop = true;
        reader.GetBool("acAttackLoop", loop, entry, n, j);
        cycle.loop = loop;
        // Points lie in blocks of 64 per variant: attack 3, variant 2 goes to 2 + 64 * 2 = 130. An
        // attack number above 64 would run into the next variant's block.
        reader.GetFloat("acAttackPoint", set.attackPoints[(n - 1) + 64 * v], entry, n, j);
        int16_t value = 0;
        if (reader.GetShort("acAttackMovement", value, entry, n, j) == 0) set.movement[id] = value;
        if (reader.GetShort("acAttackRotation", value, entry, n, j) == 0) set.rotation[id] = value;
        ++variants;
      }
      set.attackVariantCounts[n - 1] = variants;
    }
  }

  int GetIndexed(const char* key, String& out, int i, int j) { return reader.GetString(key, out, entry, i, j); }

  ConfigFileReader& reader;
  int entry;
  AniCycleSet& set;
  ErrorClass& reporter;
  const AniCycleSplineReader& readSpline;
};

// Loads a cycle's keys; a file the scene layer cannot read is the reporter's error.
void PrepareCycle(AniCycle& cycle, ErrorClass& reporter) {
  try {
    cycle.Prepare();
  } catch (const RVM_Error& error) {
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    reporter.Error("%s", error.text);
  }
}

}  // namespace

void ReadAniCycleSet(ConfigFileReader& reader, int entry, AniCycleSet& set, ErrorClass& reporter,
                     const AniCycleSplineReader& readSpline) {
  SetReader in(reader, entry, set, reporter, readSpline);
  // Points into the set itself, so the fallbacks below see slot 0 as it is after the bored cycles
  // have been read and prepared.
  const AniCycle* bored1 = &set.cycles[0];

  set.boredCount = 0;
  for (int i = 1; i <= AniCycleSet::kBoredCount; ++i)
    if (in.ReadCycle("acBored", i, i - 1, false)) ++set.boredCount;
  // Cycle 1 is required because the fallbacks copy it; having only "acBored2" is still reported.
  if (set.boredCount == 0 || !bored1->HasFile())
    reporter.Error("Bored cycle 1 not specified in cycle set '%s'!", reader.GetEntryDesc(entry));
  PrepareCycle(set.cycles[0], reporter);

  for (const NamedCycle& named : kNamedCycles) {
    AniCycle& cycle = set.cycles[named.id];
    if (in.ReadCycle(named.key, -1, named.id, named.loop)) {
      if (named.id == AniCycleSet::kWalk) PrepareCycle(cycle, reporter);
      continue;
    }
    // A fallback copies only the AniCycle record. Movement, rotation, curves and foot steps live
    // in separate arrays and are not taken over from the source slot.
    switch (named.id) {
      case AniCycleSet::kWalk:
        cycle = *bored1;
        PrepareCycle(cycle, reporter);
        break;
      case AniCycleSet::kRun:
        // Relies on "acWalk" standing before "acRun" in the table: by now the walk slot holds
        // either its own cycle or the copy of bored cycle 1.
        cycle = set.cycles[AniCycleSet::kWalk];
        break;
      case AniCycleSet::kDie:
        // The numbered key "acDie1" is tried before falling back to bored cycle 1.
        if (!in.ReadCycle("acDie1", -1, named.id, named.loop)) cycle = *bored1;
        break;
      case AniCycleSet::kHit:
        cycle = *bored1;
        break;
      default:
        break;
    }
  }
  // Optional: the result is ignored and no fallback is copied when the key is absent.
  in.ReadCycle("acWalkWeapon", 1, AniCycleSet::kWalkWeapon, true);

  // The slots are 0 for knock down, 1 for dodge and 2 for jump, which is not the order of the
  // reads.
  reader.GetFloat("acKnockDownFreePoint", set.freePoints[0], entry);
  reader.GetFloat("acJumpFreePoint", set.freePoints[2], entry);
  reader.GetFloat("acDodgeFreePoint", set.freePoints[1], entry);
  reader.GetFloat("acHeightMin", set.heightMin, entry);
  reader.GetFloat("acHeightMax", set.heightMax, entry);
  float degrees = 0.0f;
  // Configured in degrees and stored in radians, so 180 becomes about 3.1416; an absent key leaves
  // the stored angle alone.
  if (reader.GetFloat("acTurnTotalAngle", degrees, entry) == 0) set.turnTotalAngle = degrees * kDegreesToRadians;

  in.ReadAttacks();

  // Every cycle that names a file is prepared, whichever group it was read in.
  for (AniCycle& cycle : set.cycles)
    if (cycle.HasFile() && !cycle.prepared) PrepareCycle(cycle, reporter);
  // Set last, so an exception thrown out of any step above leaves the flag as it was.
  set.loaded = 1;
}
