#pragma once
// The action definitions of cfg\actions.cfg: one ActionEntry per action with its timing and
// movement rules and its parts (melee attacks, effects, shots, spells), each firing at a point
// of the action's time line. World control owns the table; creatures start actions by name.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/BezierSpline.h"
#include "core/ConfigFileReader.h"
#include "core/DynaMem.h"
#include "core/SearchTree.h"
#include "core/String.h"
#include "game/data/ActionAttack.h"
#include "game/data/DamageValues.h"
#include "game/data/EffectEmitterInfo.h"
#include "game/data/GameFunction.h"

// An owned record of a class a game may replace: copying makes a new record of the source's
// own class (Create) and fills it through CopyTo, so two copies never share one record.
template <class T>
class OwnedDynamicRecord {
 public:
  OwnedDynamicRecord() = default;
  explicit OwnedDynamicRecord(T* record) : record(record) {}
  OwnedDynamicRecord(const OwnedDynamicRecord& other) { *this = other; }
  OwnedDynamicRecord& operator=(const OwnedDynamicRecord& other) {
    if (this != &other) record.reset(Clone(other.record.get()));
    return *this;
  }
  T* Get() const { return record.get(); }
  T* operator->() const { return record.get(); }
  T& operator*() const { return *record; }
  explicit operator bool() const { return record != nullptr; }
  void Reset(T* replacement) { record.reset(replacement); }
  T* Release() { return record.release(); }

  static T* Clone(const T* source) {
    if (!source) return nullptr;
    rkDynamicObject* made = source->Create();
    T* copy = dynamic_cast<T*>(made);
    if (!copy) {
      delete made;
      return nullptr;
    }
    source->CopyTo(*copy);
    return copy;
  }

 private:
  std::unique_ptr<T> record;
};

// An element of an action's attack list: one owned attack record.
struct DynActionAttack {
  OwnedDynamicRecord<ActionAttack> attack;
};

class ActionEffect : public ActionEntryBase {
 public:
  void Reset() { *this = ActionEffect(); }

  String effect;
  bool IsChild = false;
  float EffectPos[3] = {0.0f, 0.0f, 0.0f};
  String EffectObject;
  float quake[3] = {0.0f, 0.0f, 0.0f};
  String sounds[4];
  int soundCount = 0;
  String object;
  float ObjectLifeSpan = 0.0f;
  float ObjectPos[3] = {0.0f, 0.0f, 0.0f};
  float ObjectScale[3] = {1.0f, 1.0f, 1.0f};
  DynaMem<EffectEmitterInfo, 2, 1> emitters;
  float EmitDuration = 0.5f;
};

class ActionShot : public ActionEntryBase {
 public:
  // The defaults; the damage record is kept and reset through its own Reset.
  void Reset();

  String ProjectileEffect;
  String TraceEffect;
  String HitEffect;
  String HitEffectCreature;
  String ShootEffect;
  float spdMove = 500.0f;
  float size = 0.0f;
  float FriendlySizeFactor = 0.5f;
  float TraceProb = 0.0f;
  float TraceWayPerEmit = 0.0f;
  String children[4];
  float childPos[4][3] = {};
  float childScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int numShots = 1;
  float ScatterAngle = 20.0f * 0.017453292f;
  float Width = 0.0f;
  float height = 0.0f;
  float MaxDist = 2000.0f;
  float AngleDeviation = 0.0f;
  float angle = 0.0f;
  float DamDist = 0.0f;
  TransformableAttribute pervasive;
  bool CollideWithShots = false;
  float mass = 1.0f;
  int serialNumber = 0;
  BezierSpline<float> DamFactorWay;
  float StartOffsetLocal[2] = {0.0f, 0.0f};
  float StartOffsetLocalShootEffect[2] = {0.0f, 0.0f};
  float StartOffsetShootEffect[2] = {0.0f, 0.0f};
  float RandomStartOffsetLocalRadius = 0.0f;
  float runTimeFactors[2] = {1.0f, 1.0f};
  float RandomMove[2] = {0.0f, 0.0f};  // the first in radians
  int LightEveryNthCount = 1;
  float LghtInt = 0.0f;
  float LghtHeight = 0.0f;
  float LghtFadeIn = 0.0f;
  float HitLghtInt = 0.0f;
  float HitLghtHeight = 0.0f;
  float HitLghtFadeOut = 0.12f;
  uint32_t LghtCol = 0xFF000000u;
  uint32_t HitLghtCol = 0xFF000000u;
  OwnedDynamicRecord<DamageValues> damage;
  TransformableAttribute ItemDamFactor;
  String onHit;
  String onDamage;
  String onInit;
  String sndCollide;
  String sndAmbi;
};

class ActionSpell : public ActionEntryBase {
 public:
  // The defaults; the damage record is kept and reset through its own Reset.
  void Reset();

  String type;
  String id;
  float params[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  OwnedDynamicRecord<DamageValues> damage;
  float SummonHitpBonus[2] = {0.0f, 0.0f};
  float SummonSpellpowerBonus[2] = {0.0f, 0.0f};
  float SummonStrengthBonus[2] = {0.0f, 0.0f};
  float SummonLifeSpanSpellpowerBonus = 0.0f;
  float SummonLifeSpanStrengthBonus = 0.0f;
  String ReplaceCombo;
  String ReplaceComboWithAction;
};

// One action definition. It owns its four part lists and their elements; a copy copies them
// deeply and makes itself their owner.
struct ActionEntry {
  ActionEntry() = default;
  ActionEntry(const ActionEntry& other) { *this = other; }
  ActionEntry& operator=(const ActionEntry& other);

  int isMagic = 0;
  String name;
  float duration = 1.0f;
  float recharge = 0.0f;
  float RepeatPoint = 0.0f;
  float CanNotMoveFromToPoint[2] = {0.0f, 0.0f};
  float CanNotDodgeFromToPoint[2] = {0.0f, 1.0f};
  int anicycle = 0;  // the attack cycle number minus 1; -1 plays none
  int mana = 0;
  int DamageDisplayType = 1;
  float DisplayDamagePerSecond = 0.0f;
  float fame = 0.0f;
  int Immune = 0;
  float CostPoint = 1.0f;
  float FreePoint = 1.0f;
  float HitInterruptPoint = 1.0f;
  float WarnEnemyPoint = -1.0f;
  bool CanMove = false;
  bool CanRotate = false;
  float BoneBlendVal = 0.0f;
  int AnyDirection = 0;
  String sndAmbi;
  DynaMem<ActionEffect, 4, 1> effects;
  DynaMem<DynActionAttack, 4, 1> attacks;
  DynaMem<ActionShot, 4, 1> shots;
  DynaMem<ActionSpell, 4, 1> spells;
  BezierSpline<float> DamFactorAngle;
  BezierSpline<float> DamFactorTime;
};

using ActionTable = SearchTree<ActionEntry>;

// What the actions reader asks of the controller: its record factories and the readers of
// the attack, hit-effect and emitter keys (each may be left empty: the engine's attack keys,
// no hit effects, no emitters). readCurve reads a spline key and defaults to ReadBezierSpline.
struct ActionReadHooks {
  std::function<ActionAttack*()> newAttack;
  std::function<DamageValues*()> newDamageValues;
  std::function<void(ConfigFileReader*, int, ActionAttack**)> readAttackEffects;
  std::function<void(ConfigFileReader*, int, DamageValues**)> readHitEffects;
  std::function<void(DynaMem<EffectEmitterInfo, 2, 1>&, ConfigFileReader*, int)> readEmitEffects;
  const GameFunctionTable* functions = nullptr;
};

// Fills the table from a loaded and parsed actions reader, emptying it first. The errors of
// bad entries (no "desc", a repeated name, an "anicycle" outside 0..64, a "recharge" not
// below "duration") go through reporter and stop the load; unknown blocks are warned about.
void ReadActionTable(ConfigFileReader& reader, ActionTable& table, const ActionReadHooks& hooks,
                     ErrorClassSimple& reporter);

// The three colour numbers 0..1 (red, green, blue), each clamped to 0..1, packed as opaque
// alpha, red, green, blue from the high byte down.
uint32_t PackConfigColour(float red, float green, float blue);
