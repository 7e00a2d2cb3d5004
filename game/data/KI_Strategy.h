#pragma once
// The AI strategies of cfg\strategy.cfg: for each of six situations of a computer-controlled
// creature a block of candidate entries (an action of the actions file or a movement) with
// their conditions, score curves and targets. World control owns the table; the creature
// code evaluates and executes the entries.

#include <cstdint>
#include <memory>

#include "core/BezierSpline.h"
#include "core/ConfigFileReader.h"
#include "core/DynaMem.h"
#include "core/SearchTree.h"
#include "core/String.h"

struct KI_Strategy;
class ScriptReaderGameEngine;

// The kinds of strategy entries, named by their blocks.
enum KI_StratKind : int {
  kStratAction = 0,
  kStratChangeStrategy = 1,
  kStratFlee = 2,
  kStratWait = 3,
  kStratGoAside = 4,
  kStratWalkAround = 5,
  kStratBlock = 6,
  kStratGoto = 7,
  kStratAimAt = 8,
  kStratGoLeftEnemy = 9,
  kStratGoRightEnemy = 10,
  kStratGoBackEnemy = 11,
  kStratGoDirectionEnemy = 12,
  kStratDodgeFront = 13,
  kStratDodgeBack = 14,
  kStratDodgeLeft = 15,
  kStratDodgeRight = 16,
  kStratJumpFront = 17,
  kStratJumpBack = 18,
  kStratJumpLeft = 19,
  kStratJumpRight = 20,
  kStratDrawWeapon = 21,
  kStratSheathWeapon = 22,
  kStratUnknown = 23,
};

// The six situations, in the order of the strategy's blocks and of a block's switch values.
enum KI_StratEvent : int {
  kEventOnHardHit = 0,
  kEventOnHit = 1,
  kEventOnAttacked = 2,
  kEventOnEnemy = 3,
  kEventOnLostTarget = 4,
  kEventDefault = 5,
  kStratEventCount = 6,
};

struct KI_StratEntry {
  static constexpr int kMobVariableCount = 16;

  // The defaults of an entry not yet parsed, every curve empty.
  void Reset() { *this = KI_StratEntry(); }

  int kind = kStratUnknown;
  BezierSpline<float> scoreDist;
  BezierSpline<float> scoreHealth;
  BezierSpline<float> scoreMana;
  BezierSpline<float> scoreAimAngle;
  BezierSpline<float> scoreEnemyAngle;
  BezierSpline<float> scoreTargetHealth;
  float scoreMinMax[2] = {1.0f, 100.0f};
  float MinMaxDist[2] = {0.0f, 999999.0f};
  float StartEndAction[2] = {5.0f, 50.0f};
  float ActionDelay[2] = {0.0f, 0.0f};
  float TeaseDist = 0.0f;
  float TeaseProb = 0.0f;
  String scoreScript;
  BezierSpline<float> scoreScriptTransf;
  BezierSpline<float> scoreMobVariables[kMobVariableCount];
  int32_t runTimeValue = 0;
  float ScaleScore[2] = {1.0f, 0.0f};
  uint32_t requireStates = 0;
  uint32_t disallowStates = 0;
  int RequireID = 0;
  int DisallowID = 0;
  int MyID = 0;
  int MyID2 = -1;
  float MaxAimAngle = 0.1f * 0.017453292f;
  float CalcAimAngle = 0.0f;
  float AimDeviation = 0.0f;
  float angle = 0.0f;
  float MaxApproach = 5.0f;
  float GoZigZag[2] = {0.0f, 0.0f};  // the first in radians
  float fleeDist = 0.0f;
  float fleeDistRand = 0.0f;
  float runTimeFloats[2] = {0.0f, 0.0f};
  int prior = 0;
  float maxForceTime = 10.0f;
  float maxForceTimeRand = 0.0f;
  int positionTarget = 0;
  bool FindBetterWay = true;
  bool GoDoAction = true;
  bool RandomActionStart = false;
  bool FinishAction = true;
  bool AllowDeadTarget = false;
  String id;
  String CallScript;
  String FinishScript;
  int target = 0;
  float targetPosOff[2] = {0.0f, 0.0f};
  // The strategy that holds the entry (set by the loader; null for an entry made by a script).
  const KI_Strategy* owner = nullptr;
  // The compiled "scoreScript", made by the decision pass on the entry's first scoring and
  // shared by the copies of the entry.
  mutable std::shared_ptr<ScriptReaderGameEngine> compiledScoreScript;
  // Never set by the configuration: 0 marks an action without a time limit.
  int32_t runTimeValue2 = 0;
  // --- creatures: records ---
  // The values an AI action's copy of the entry keeps in a savegame.
  void SaveState(File& file) const;
  void LoadState(File& file);
};

// One event block: its entries in file order, the decision rule and six switch values.
class KI_StratBlock : public DynaMem<KI_StratEntry, 4, 1> {
 public:
  // Deletes the compiled score script of every entry; the next scoring compiles it anew.
  void FreeScriptReaders() {
    for (int i = 0; i < GetCount(); ++i) GetAt(i)->compiledScoreScript.reset();
  }
  int decision = 0;
  float switchValues[kStratEventCount] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

struct KI_Strategy {
  static constexpr int kMaxEnemyParties = 128;

  KI_StratBlock blocks[kStratEventCount];
  float recalcTime = 1.5f;
  float AttackRadius = 200.0f;
  float AttackRadiusBack = 200.0f;
  int ReassessPrior = 0;
  bool AlertIfEnemySpot = true;
  DynaMem<int, 4, 1> EnemyParties;
  String MobScript;
  float MobScriptInterval = 1.0f;
  bool MoveForwardOnly = false;
  bool MoveIfOpposingTarget = false;
  String name;
};

using StrategyTable = SearchTree<KI_Strategy>;

// Whether the block takes part in decisions: it has an entry or one of its six switch values
// is not 0 ("decision" is not looked at).
bool IsStratBlockUsed(const KI_StratBlock& block);

// The code of a movement keyword, 1 (CHANGE_STRATEGY) .. 22 (SHEATH_WEAPON), 23 for any other
// word and for none; without regard to case.
int ParseMovementKeyword(const char* keyword);
// The kind of an entry block's name: 0 for "ACTION", else its movement keyword's code.
int ParseStrategyKind(const char* name);
// The target id of a target name: LastEnemy 1, LastTarget 2, Creator 3, Friends 4, hero 5,
// Target1 .. Target16 101 .. 116; -1 for any other name and for none. Without regard to case.
int ParseTargetName(const char* name);
// The state mask bit id of a state name (0 for none), without regard to case.
int ParseStrategyState(const char* name);
// The event of an event block's name, -1 for none.
int ParseStrategyEvent(const char* name);

// Fills the table from a loaded and parsed strategy reader, emptying it first. Errors go
// through reporter and stop the load; unknown blocks are warned about.
void ReadStrategyTable(ConfigFileReader& reader, StrategyTable& table, ErrorClassSimple& reporter);
