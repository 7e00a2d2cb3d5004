/*
 * Turns a parsed strategy configuration into a StrategyTable, using case-insensitive name tables
 * to translate its words into codes. ReadStrategyTable takes each entry in turn, reads the
 * strategy's own keys and then walks its nested blocks: event blocks go to ReadEventBlock, whose
 * inner blocks become entries through ReadEntry. The reader carries the position within the
 * nesting, so each EnterBlock needs its ExitBlock and unwanted blocks are skipped explicitly.
 * Kind-specific defaults are set before the keys are read, so that values in the configuration
 * override them. Problems go to the reporter together with the place where they occurred.
 */
#include "game/data/KI_Strategy.h"

#include <cstdio>
#include <string>

#include "core/String.h"
#include "game/data/GameFunction.h"
#include "game/data/TableEntryNames.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

struct NamedCode {
  const char* name;
  int code;
};

// The movement keywords in the order they are compared.
const NamedCode kMovementKeywords[] = {
    {"CHANGE_STRATEGY", kStratChangeStrategy},
    {"FLEE", kStratFlee},
    {"WAIT", kStratWait},
    {"WALK_AROUND", kStratWalkAround},
    {"GO_ASIDE", kStratGoAside},
    {"GO_LEFT_ENEMY", kStratGoLeftEnemy},
    {"GO_RIGHT_ENEMY", kStratGoRightEnemy},
    {"GO_BACK_ENEMY", kStratGoBackEnemy},
    {"GO_DIRECTION_ENEMY", kStratGoDirectionEnemy},
    {"GOTO", kStratGoto},
    {"AIM_AT", kStratAimAt},
    {"DODGE_LEFT", kStratDodgeLeft},
    {"DODGE_RIGHT", kStratDodgeRight},
    {"DODGE_FRONT", kStratDodgeFront},
    {"DODGE_BACK", kStratDodgeBack},
    {"JUMP_LEFT", kStratJumpLeft},
    {"JUMP_RIGHT", kStratJumpRight},
    {"JUMP_FRONT", kStratJumpFront},
    {"JUMP_BACK", kStratJumpBack},
    {"DRAW_WEAPON", kStratDrawWeapon},
    {"SHEATH_WEAPON", kStratSheathWeapon},
    {"BLOCK", kStratBlock},
};

// These codes stay below 100 because ParseTargetName gives the numbered targets 101 to 116.
const NamedCode kTargets[] = {
    {"LastEnemy", 1}, {"LastTarget", 2}, {"Creator", 3}, {"Friends", 4}, {"hero", 5},
};

// Ids are unique but not contiguous: 3 is unassigned. ReadStateMask stores id n as bit n - 1 of a
// 32-bit mask, so an id has to lie between 1 and 32.
const NamedCode kStates[] = {
    {"stun", 1},          {"hit", 2},           {"knockdown", 4},     {"invisible", 5},     {"freeze", 6},
    {"slow", 7},          {"weaponPoison", 8},  {"weaponWeaken", 9},  {"BlastKnockDown", 10},
    {"inflame", 11},      {"MagicArmour1", 12}, {"MagicArmour2", 13}, {"MagicArmour3", 14}, {"weaken", 15},
    {"force", 16},        {"PartyConvert", 17}, {"ShadowRun", 18},    {"Shield", 19},       {"ComboReplace", 20},
    {"item", 21},
};

const NamedCode kEvents[] = {
    {"OnHardHit", kEventOnHardHit},     {"OnHit", kEventOnHit},       {"OnAttacked", kEventOnAttacked},
    {"OnEnemy", kEventOnEnemy},         {"OnLostTarget", kEventOnLostTarget}, {"Default", kEventDefault},
};

// Compares whole names without regard to case and returns the first match. The caller picks a
// value for none that no row of its table uses; a null name gives that value too, before any
// comparison is made.
template <size_t N>
int Lookup(const NamedCode (&table)[N], const char* name, int none) {
  if (!name) return none;
  for (const NamedCode& named : table)
    if (StrICmp(named.name, name) == 0) return named.code;
  return none;
}

// Configuration angles are in degrees and stored ones in radians. When the key is absent, out
// keeps its value, so callers put their default there first.
void GetAngle(ConfigFileReader& reader, const char* key, float& out, int entry) {
  float degrees = 0.0f;
  if (reader.GetFloat(key, degrees, entry) == 0) out = degrees * kDegreesToRadians;
}

// Reads a list of state names with index 1, 2, ... until one is absent into a mask.
void ReadStateMask(ConfigFileReader& reader, const char* key, uint32_t& mask, int entry,
                   ErrorClassSimple& reporter) {
  String state;
  // An index beyond the number of states can only repeat one; the bound keeps the loop finite.
  for (int i = 1; i <= 1024 && reader.GetString(key, state, entry, i) == 0; ++i) {
    // With "stun" (id 1) and "freeze" (id 6) listed, bits 0 and 5 are set and the mask becomes 33.
    // A repeated name changes nothing.
    const int id = ParseStrategyState(state.CStr());
    // Unknown names give 0, which has to be caught here because the shift below would otherwise be
    // by -1.
    if (id < 1) {
      reporter.Error("%s: Unknown strategy state '%s'", reader.PlaceOf(entry, (key + std::to_string(i)).c_str()).CStr(),
                     state.CStr());
      continue;
    }
    mask |= 1u << (id - 1);
  }
}

// Reads a score curve; true when the key was given.
bool ReadScore(ConfigFileReader& reader, BezierSpline<float>& curve, const char* key, int entry,
               ErrorClassSimple& reporter) {
  return ReadBezierSpline(reader, "Strategy", curve, key, entry, -1, -1, reporter);
}

// Fills an entry whose kind, owner and kind-specific defaults the caller has already set. The kind
// decides which keys are required, which are read at all and what a missing one means, so it has
// to be known before this runs.
void ReadEntry(ConfigFileReader& reader, int entry, KI_StratEntry& e, const String& strategy,
               ErrorClassSimple& reporter) {
  const bool isAction = e.kind == kStratAction;
  // "id" is mandatory only for ACTION and CHANGE_STRATEGY. GOTO and AIM_AT need it only when no
  // usable "target" is given, which is checked further down; the other kinds may leave it out.
  if (reader.GetString("id", e.id, entry) != 0 && (isAction || e.kind == kStratChangeStrategy))
    reporter.Error("%s: Missing 'id' entry in strategy '%s'", reader.PlaceOf(entry).CStr(), strategy.CStr());
  reader.GetString("CallScript", e.CallScript, entry);
  reader.GetString("FinishScript", e.FinishScript, entry);
  ReadStateMask(reader, "RequireState", e.requireStates, entry, reporter);
  ReadStateMask(reader, "DisallowState", e.disallowStates, entry, reporter);
  reader.GetInt("RequireID", e.RequireID, entry);
  reader.GetInt("MyID", e.MyID, entry);
  reader.GetInt("MyID2", e.MyID2, entry);
  reader.GetInt("DisallowID", e.DisallowID, entry);
  reader.GetInt("prior", e.prior, entry);
  reader.GetBool("FindBetterWay", e.FindBetterWay, entry);
  reader.GetBool("FinishAction", e.FinishAction, entry);
  reader.GetFloat("AimDeviation", e.AimDeviation, entry);
  reader.GetFloat("maxForceTime", e.maxForceTime, entry);
  reader.GetFloat("maxForceTimeRand", e.maxForceTimeRand, entry);
  reader.GetBool("AllowDeadTarget", e.AllowDeadTarget, entry);
  reader.GetFloat2("ScaleScore", e.ScaleScore[0], e.ScaleScore[1], entry);
  // Records whether the entry has a score source, which decides the default score range below.
  bool scored = false;
  if (reader.GetString("scoreScript", e.scoreScript, entry) == 0) {
    scored = true;
    ReadScore(reader, e.scoreScriptTransf, "scoreScriptTransf", entry, reporter);
  }
  // The |= operator evaluates its right side even when scored is already true. A short-circuiting
  // || would stop after the first curve found and leave the others unread.
  scored |= ReadScore(reader, e.scoreDist, "scoreDist", entry, reporter);
  scored |= ReadScore(reader, e.scoreMana, "scoreMana", entry, reporter);
  scored |= ReadScore(reader, e.scoreHealth, "scoreHealth", entry, reporter);
  scored |= ReadScore(reader, e.scoreAimAngle, "scoreAimAngle", entry, reporter);
  scored |= ReadScore(reader, e.scoreEnemyAngle, "scoreEnemyAngle", entry, reporter);
  scored |= ReadScore(reader, e.scoreTargetHealth, "scoreTargetHealth", entry, reporter);
  for (int i = 0; i < KI_StratEntry::kMobVariableCount; ++i) {
    char key[32];
    // Keys count from 1 and slots from 0: "scoreMobVariable1" fills slot 0 and
    // "scoreMobVariable16" slot 15.
    std::snprintf(key, sizeof key, "scoreMobVariable%i", i + 1);
    scored |= ReadScore(reader, e.scoreMobVariables[i], key, entry, reporter);
  }
  // A result of 2 is taken to mean that no range was given. An entry with a score source then gets
  // 0 to 1000, while one without keeps the 1 to 100 set by Reset.
  if (reader.GetFloat2("scoreMinMax", e.scoreMinMax[0], e.scoreMinMax[1], entry) == 2 && scored) {
    e.scoreMinMax[0] = 0.0f;
    e.scoreMinMax[1] = 1000.0f;
  }
  reader.GetFloat2("MinMaxDist", e.MinMaxDist[0], e.MinMaxDist[1], entry);
  // Just the first value is an angle, so the second is left unconverted.
  if (reader.GetFloat2("GoZigZag", e.GoZigZag[0], e.GoZigZag[1], entry) != 2) e.GoZigZag[0] *= kDegreesToRadians;
  reader.GetFloat("MaxApproach", e.MaxApproach, entry);
  reader.GetFloat("CalcAimAngle", e.CalcAimAngle, entry);

  if (isAction) {
    reader.GetFloat2("StartEndAction", e.StartEndAction[0], e.StartEndAction[1], entry);
    // Written as a negated comparison so that equal bounds and NaN are rejected along with
    // reversed ones; the defaults 5 and 50 pass.
    if (!(e.StartEndAction[0] < e.StartEndAction[1]))
      reporter.Error("%s: EndAction must be > than StartAction (in strategy '%s')",
                     reader.PlaceOf(entry, "StartEndAction").CStr(), strategy.CStr());
    reader.GetBool("RandomActionStart", e.RandomActionStart, entry);
    reader.GetFloat2("ActionDelay", e.ActionDelay[0], e.ActionDelay[1], entry);
    reader.GetFloat("TeaseDist", e.TeaseDist, entry);
    reader.GetFloat("TeaseProb", e.TeaseProb, entry);
    bool goDoAction = true;
    // Turning GoDoAction off also forces FindBetterWay off, whatever that key said. This has to
    // stay after the FindBetterWay read above, or the key would win.
    if (reader.GetBool("GoDoAction", goDoAction, entry) == 0) {
      e.GoDoAction = goDoAction;
      if (!goDoAction) e.FindBetterWay = false;
    } else if (!e.GoDoAction) {
      e.FindBetterWay = false;
    }
    GetAngle(reader, "MaxAimAngle", e.MaxAimAngle, entry);
  }
  // The angles assigned from here on are defaults by kind and must precede the read of "angle",
  // which replaces them if present. GO_LEFT_ENEMY without that key ends up with -90 degrees in
  // radians, and WALK_AROUND keeps the 180 degrees its caller preset.
  if (e.kind == kStratFlee) {
    if (reader.GetFloat("fleeDist", e.fleeDist, entry) != 0) e.fleeDist = 1000.0f;
    if (reader.GetFloat("fleeDistRand", e.fleeDistRand, entry) != 0) e.fleeDistRand = 0.0f;
    e.angle = 30.0f * kDegreesToRadians;
  }
  if (e.kind == kStratGoLeftEnemy) e.angle = -90.0f * kDegreesToRadians;
  if (e.kind == kStratGoRightEnemy) e.angle = 90.0f * kDegreesToRadians;
  if (e.kind == kStratGoBackEnemy) e.angle = 180.0f * kDegreesToRadians;
  GetAngle(reader, "angle", e.angle, entry);

  String target;
  if (reader.GetString("target", target, entry) == 0) {
    // An unknown name leaves -1 here, whereas an absent key leaves the default 0. Both are below 1
    // and count as no target in the GOTO/AIM_AT step.
    e.target = ParseTargetName(target.CStr());
    if (e.target < 1)
      reporter.Error("%s: Unknown target id: '%s' in strategy '%s'", reader.PlaceOf(entry, "target").CStr(),
                     target.CStr(), strategy.CStr());
  }
  // These two kinds need a position. A valid "target" takes precedence; otherwise "id" is read as
  // a target name and fills both fields, so an id of "Target3" gives target and positionTarget
  // 103.
  if (e.kind == kStratGoto || e.kind == kStratAimAt) {
    if (e.target >= 1) {
      e.positionTarget = e.target;
    } else {
      if (e.id.IsEmpty())
        reporter.Error("%s: Unknown target in GOTO/AIM_AT block in strategy '%s'", reader.PlaceOf(entry).CStr(),
                       strategy.CStr());
      e.positionTarget = e.target = ParseTargetName(e.id.CStr());
      if (e.positionTarget < 1)
        reporter.Error("%s: Unknown position id: '%s'", reader.PlaceOf(entry, "id").CStr(), e.id.CStr());
    }
  }
  reader.GetFloat2("targetPosOff", e.targetPosOff[0], e.targetPosOff[1], entry);
}

void ReadStrategyKeys(ConfigFileReader& reader, int entry, KI_Strategy& s) {
  reader.GetFloat("recalcTime", s.recalcTime, entry);
  reader.GetInt("ReassessPrior", s.ReassessPrior, entry);
  reader.GetBool("AlertIfEnemySpot", s.AlertIfEnemySpot, entry);
  reader.GetFloat("AttackRadius", s.AttackRadius, entry);
  // The back radius follows the front one unless it has its own key: AttackRadius 300 alone makes
  // both 300. The copy therefore belongs between the two reads.
  s.AttackRadiusBack = s.AttackRadius;
  reader.GetFloat("AttackRadiusBack", s.AttackRadiusBack, entry);
  float parties[KI_Strategy::kMaxEnemyParties];
  const int count = reader.GetFloatList("EnemyParties", parties, KI_Strategy::kMaxEnemyParties, entry);
  for (int i = 0; i < count; ++i) {
    // Party numbers far outside the int range are cut to its ends rather than overflowing.
    const float p = parties[i];
    // NaN fails p == p and becomes 0. 2147483520 is the largest float below 2 to the power 31, so
    // testing against it keeps the cast within int; other values lose their fraction, 3.7 becoming
    // 3. The lowest int is written as a subtraction because 2147483648 does not fit an int
    // literal.
    const int party = p != p ? 0 : p >= 2147483520.0f ? 2147483647 : p <= -2147483520.0f ? -2147483647 - 1 : int(p);
    s.EnemyParties.Add(party);
  }
  reader.GetString("MobScript", s.MobScript, entry);
  reader.GetFloat("MobScriptInterval", s.MobScriptInterval, entry);
  reader.GetBool("MoveForwardOnly", s.MoveForwardOnly, entry);
  reader.GetBool("MoveIfOpposingTarget", s.MoveIfOpposingTarget, entry);
}

// Reads the block's own keys first and then each inner block as one entry. The owner has to stay
// at its address as long as the entries are used, since each keeps a pointer to it.
void ReadEventBlock(ConfigFileReader& reader, int entry, KI_StratBlock& block, const KI_Strategy& owner,
                    ErrorClassSimple& reporter) {
  const String& strategy = owner.name;
  reader.GetInt("decision", block.decision, entry);
  static const char* const kSwitchKeys[kStratEventCount] = {"OnHardHit", "OnHit",        "OnAttacked",
                                                            "OnEnemy",   "OnLostTarget", "Default"};
  // Read in the file's order of the keys; stored in the order of the events.
  static const int kReadOrder[kStratEventCount] = {kEventOnAttacked, kEventOnEnemy, kEventOnLostTarget,
                                                   kEventOnHit,      kEventOnHardHit, kEventDefault};
  for (int event : kReadOrder) reader.GetFloat(kSwitchKeys[event], block.switchValues[event], entry);
  // One work entry serves all inner blocks. Reset at the top of the loop keeps values of the
  // previous block from leaking into the next, and as it also clears owner and kind, those are
  // assigned after it.
  KI_StratEntry work;
  String name;
  while (reader.NextBlock(name)) {
    work.Reset();
    work.owner = &owner;
    work.kind = ParseStrategyKind(name.CStr());
    if (work.kind == kStratUnknown) {
      // A name starting with ';' marks a block that is commented out, so it is skipped without a
      // warning.
      if (name.CStr()[0] != ';')
        reporter.Warning("%s: Unknown block in strategy.cfg: %s", reader.PlaceOf(entry).CStr(), name.CStr());
      reader.SkipBlock();
      continue;
    }
    // Narrower distances than the 0 to 999999 of Reset, placed before ReadEntry so that
    // "MinMaxDist" and "angle" in the block can still replace them.
    if (work.kind == kStratWalkAround) {
      work.MinMaxDist[0] = 30.0f;
      work.MinMaxDist[1] = 200.0f;
      work.angle = 180.0f * kDegreesToRadians;
    } else if (work.kind == kStratGoAside) {
      work.MinMaxDist[0] = 80.0f;
      work.MinMaxDist[1] = 100.0f;
    }
    reader.EnterBlock();
    ReadEntry(reader, entry, work, strategy, reporter);
    reader.ExitBlock();
    block.Add(work);
  }
}

}  // namespace

int ParseMovementKeyword(const char* keyword) { return Lookup(kMovementKeywords, keyword, kStratUnknown); }

// "ACTION" is tested apart from the keyword table, so ParseMovementKeyword reports it as unknown
// and accepts movements only.
int ParseStrategyKind(const char* name) {
  if (name && StrICmp(name, "ACTION") == 0) return kStratAction;
  return ParseMovementKeyword(name);
}

bool IsStratBlockUsed(const KI_StratBlock& block) {
  if (block.GetCount() > 0) return true;
  for (float value : block.switchValues)
    if (value != 0.0f) return true;
  return false;
}

int ParseStrategyState(const char* name) { return Lookup(kStates, name, 0); }

// Failure is -1 here and not 0, because 0 is the valid event OnHardHit.
int ParseStrategyEvent(const char* name) { return Lookup(kEvents, name, -1); }

// Fixed names are tried first, then the numbered form. "Target12" builds n as 1, then 12, and
// returns 112; "Target05", "Target17" and "Target123" all give -1.
int ParseTargetName(const char* name) {
  const int named = Lookup(kTargets, name, -1);
  // A null name leaves here, before the prefix test and the pointer arithmetic that need a real
  // string.
  if (named >= 0 || !name) return named;
  // "Target" followed by the number 1..16 written in decimal without leading zeros.
  if (StrNICmp(name, "Target", 6) != 0) return -1;
  const char* digits = name + 6;
  if (*digits < '1' || *digits > '9') return -1;
  int n = 0;
  for (const char* c = digits; *c; ++c) {
    // The length limit of two digits also keeps n at 99 or less, so it cannot overflow.
    if (*c < '0' || *c > '9' || c - digits >= 2) return -1;
    n = n * 10 + (*c - '0');
  }
  if (n > 16) return -1;
  return 100 + n;
}

void ReadStrategyTable(ConfigFileReader& reader, StrategyTable& table, ErrorClassSimple& reporter) {
  table.Clear();
  for (int entry = 0; entry < reader.GetEntryCount(); ++entry) {
    KI_Strategy* strategy = InsertNamedEntry(reader, entry, table, "Strategy", "strategy", reporter);
    // Without a strategy to fill, the entry is passed over, nested blocks included.
    if (!strategy) continue;
    ReadStrategyKeys(reader, entry, *strategy);
    reader.StartBlockRead(entry);
    String name;
    while (reader.NextBlock(name)) {
      const int event = ParseStrategyEvent(name.CStr());
      if (event < 0) {
        if (name.CStr()[0] != ';')
          reporter.Warning("%s: Unknown block in strategy.cfg: %s", reader.PlaceOf(entry).CStr(), name.CStr());
        reader.SkipBlock();
        continue;
      }
      reader.EnterBlock();
      // A second block for the same event adds its entries to those already collected in that
      // slot.
      ReadEventBlock(reader, entry, strategy->blocks[event], *strategy, reporter);
      reader.ExitBlock();
    }
    reader.EndBlockRead();
  }
}
