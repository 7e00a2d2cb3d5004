/*
 * Keeps a shot's flight state and decides what it may hit. Update advances the distance and ramps
 * the speed, UpdateGroundOffset corrects the height that GetZ reports, and EmitTrace fills in the
 * trail of the step just made, so it relies on distanceFlown already including that step. The same
 * distance drives the damage that CopyDamageValues hands out. The functions after them decide
 * whether a shot passes through an element and keep one attack from striking the same creature
 * twice.
 */
#include "world/objects/Projectile.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/Random.h"
#include "game/control/GameCtrl.h"
#include "game/data/ActionEntry.h"
#include "game/data/DamageValues.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"

namespace {

// A trail that would spawn more effects than this in one frame (a tiny "TraceWayPerEmit" or a
// huge "TraceProb") is cut to it, so that a bad value cannot stall the game.
constexpr int kMaxTraceEmitsPerFrame = 1000;
// The wobble curve: this many keys one unit apart, from a generator of its own with a fixed
// seed, so that the wobble does not use up draws of the world's generator.
constexpr int kWobbleKeys = 64;
constexpr uint32_t kWobbleSeed = 0x5EEDu;

// u in [0, 1) from the process-wide generator.
double Draw01() { return double(RandomUInt32()) * (1.0 / 4294967296.0); }

// Floor division and modulo of the trail's distance by |w|.
double FloorDiv(double d, double w) { return std::floor(d / w); }
// Unlike fmod this gives no negative result for a positive w: d = -3 with w = 10 yields 7, not -3.
double FloorMod(double d, double w) { return d - std::floor(d / w) * w; }

}  // namespace

Projectile::Projectile() {
  SetClassName("Projectile");
  elementType = kElemProjectile;
  z = 20.0f;
  moveSpeed = 300.0f;
  size = 0.0f;
  effBy = -5;
  netSync = 0;
  damage = g_GameCtrl ? g_GameCtrl->NewDamageValues() : new DamageValues_Default;
}

Projectile::~Projectile() {
  delete damage;
  damage = nullptr;
}

const BezierSpline<float>& Projectile::WobbleCurve() {
  static const BezierSpline<float> curve = [] {
    BezierSpline<float> c;
    MersenneTwister generator;
    generator.Seed(kWobbleSeed, 0);
    c.Resize(kWobbleKeys);
    for (int i = 0; i < kWobbleKeys; ++i) {
      c.GetKey(i).time = float(i);
      c.GetKey(i).value = generator.NextFloat01() * 2.0f - 1.0f;
    }
    c.interpolation = 0;
    c.loop = true;
    c.loopEnd = float(kWobbleKeys);
    return c;
  }();
  return curve;
}

void Projectile::Update(float dt) {
  WorldElem::Update(dt);
  distanceFlown += moveSpeed * dt;
  if (randomMove[0] > 0.0f) {
    // The creation time shifts the place on the shared curve, so that shots fired at different
    // moments do not swing in step.
    const double t = double(randomMove[1]) * GetGameTime() + creationTime * 100.0;
    SetAngle(flightBaseAngle + randomMove[0] * WobbleCurve().Evaluate(float(t)));
  }
  if (mass > 0.0f && dt > 0.0f) {
    // The ramp towards targetSpeed is 500 units per second squared, less the push taken as an
    // acceleration. With mass 1 and dt 0.02 a push of 4 leaves 500 - 200 = 300, a step of 6; a
    // push of 10 or more stops the ramp for this frame.
    const float a = 500.0f - pushMagnitude / (mass * dt);
    if (a > 0.0f && moveSpeed != targetSpeed) {
      const float step = a * dt;
      if (std::fabs(targetSpeed - moveSpeed) <= step)
        moveSpeed = targetSpeed;
      else
        moveSpeed += targetSpeed > moveSpeed ? step : -step;
    }
  }
  pushMagnitude = 0.0f;
}

void Projectile::AddPush(float px, float py) {
  if (mass <= 0.0f) return;
  const float a = GetAngle();
  // Mass 2 at speed 300 along x with a push of (0, 600) adds up to (600, 600), so the shot turns
  // to 45 degrees and its speed becomes 848.5 / 2 = 424.
  const Vec2 v = Vec2{std::cos(a), std::sin(a)} * (mass * moveSpeed) + Vec2{px, py};
  SetAngle(std::atan2(v.y, v.x));
  // The momentum back to a speed: the push changes the speed by push / mass.
  moveSpeed = Length(v) / mass;
  pushMagnitude = Length(Vec2{px, py});
}

float Projectile::GetZ() const { return WorldElemGridBase::GetZ() + groundOffset; }

void Projectile::UpdateGroundOffset(float dt) {
  const float g = GetGroundZ();
  // A last height of 8e9 or more means that none is known yet; the call then only records the
  // ground.
  if (lastGroundHeight < 8e9f) {
    const float k = world && world->gameCtrl ? world->gameCtrl->gameConstants.projectileTerrainSmoothFactor : 3.0f;
    // The ground's rise is taken off the offset while the old offset decays towards 0. From offset
    // 0 a rise of 10 gives -10, which cancels it; at factor 3 and dt 0.02 the next step on level
    // ground shrinks that to -9.4.
    groundOffset -= groundOffset * std::min(k * dt, 1.0f) + (g - lastGroundHeight);
    const float hz = z;
    if (hz >= 0.0f)
      groundOffset = std::clamp(groundOffset, -0.5f * hz, 1.8f * hz + 50.0f);
    else
      groundOffset = std::clamp(groundOffset, -10.0f, 10.0f);
  }
  lastGroundHeight = g;
}

void Projectile::EmitTrace(float dt, float px, float py, float pz) {
  if (dt <= 0.0f || !shot || shot->TraceEffect.IsEmpty() || !world) return;
  const float s = moveSpeed * dt;
  const double d0 = double(distanceFlown) - double(s);
  const Vec3 c = GetPosAndZ();
  const Vec3 p0{px, py, pz};
  const float a = GetAngle();
  auto emitAt = [&](float t) {
    const Vec3 at = p0 + (c - p0) * (t / dt);
    world->SpawnEffect(shot->TraceEffect, at.x, at.y, at.z, a, nullptr, -double(t), true);
  };
  if (shot->TraceProb > 0.0f) {
    const int k = std::min(RandomizedCount(s, shot->TraceProb), kMaxTraceEmitsPerFrame);
    for (int i = 0; i < k; ++i) emitAt(float(Draw01()) * dt);
  }
  const float w = shot->TraceWayPerEmit;
  if (w > 0.0f && moveSpeed != 0.0f) {
    // Counts the multiples of w crossed in this step. With w = 10, d0 = 95 and a step of 20 that
    // is 11 - 9 = 2; at speed 1000 they fall at t = 0.005 and 0.015, at distances 100 and 110.
    // Counting on the total distance keeps the spacing even across frames.
    const double kd = std::fabs(FloorDiv(d0 + double(s), double(w)) - FloorDiv(d0, double(w)));
    const int k = int(std::min(kd, double(kMaxTraceEmitsPerFrame)));
    double t = (double(w) - FloorMod(d0, double(w))) / double(moveSpeed);
    for (int i = 0; i < k; ++i, t += double(w) / double(moveSpeed)) emitAt(float(t));
  }
}

void Projectile::CopyDamageValues(DamageValues*& holder) const {
  delete holder;
  holder = nullptr;
  if (!damage) return;
  holder = static_cast<DamageValues*>(damage->Create());
  damage->CopyTo(*holder);
  // Only the copy is scaled, so damage keeps its base values for the next copy at another
  // distance.
  holder->Scale(GetTrackValue());
}

float Projectile::GetTrackValue() const {
  if (shot && shot->DamFactorWay.GetKeyCount() > 0) return damageFactor * shot->DamFactorWay.Evaluate(distanceFlown);
  return damageFactor;
}

int Projectile::AddToHitList(WorldElem* element) {
  for (int i = 0; i < hitList.GetCount(); ++i)
    if (hitList.GetAt(i)->Get() == element) return hitList.GetIdAt(i);
  const int slot = hitList.Add();
  *hitList.GetSlot(slot) = element;
  return slot;
}

bool Projectile::IsInHitList(const WorldElem* element) const {
  for (int i = 0; i < hitList.GetCount(); ++i)
    if (hitList.GetAt(i)->Get() == element) return true;
  return false;
}

void Projectile::Save(File& file, bool forNetwork) {
  WorldElem::Save(file, forNetwork);
  const float values[8] = {damageFactor, damageRadius, maxDistance, distanceFlown,
                           targetSpeed,  randomMove[0], randomMove[1], flightBaseAngle};
  for (float v : values) file.Write(v);
  file.WriteString(shot && shot->owner ? shot->owner->name : String());
  file.Write(int32_t(shot ? shot->listIndex : -1));
  file.Write(attackId);
}

void Projectile::Load(File& file, bool forNetwork) {
  WorldElem::Load(file, forNetwork);
  float* values[8] = {&damageFactor, &damageRadius, &maxDistance, &distanceFlown,
                      &targetSpeed,  &randomMove[0], &randomMove[1], &flightBaseAngle};
  for (float* v : values) file.Read(*v);
  String actionName;
  file.ReadString(actionName);
  int32_t index = -1;
  file.Read(index);
  // Older files lack the attack id, so attackId keeps its value. All reads come before the lookup
  // of the shot, so the record is read to its end even when the shot is not found.
  if (file.GetVersion() >= 195) file.Read(attackId);
  shot = nullptr;
  const ActionEntry* entry = nullptr;
  if (world) {
    entry = world->GetActionEntry(actionName, true);
  } else {
    Error("Action entry '%s' not found", actionName.CStr());
  }
  if (entry) shot = entry->shots.GetSlot(index);
  if (!shot) Error("Tried to load invalid shot: '%s' / %i", actionName.CStr(), index);
}

// --- the pierce rule -------------------------------------------------------------------------

bool ShotPassesThrough(Projectile* shot, WorldElem* element) {
  if (!element) return false;
  if (auto* creature = dynamic_cast<CreatureObj*>(element); creature && shot) {
    if (!element->solid && (!creature->receiveDamage || !creature->IsHostileTo(shot, true))) return true;
    float c = shot->shot ? shot->shot->pervasive.value : 0.0f;
    if (shot->shot && !shot->shot->pervasive.function.IsEmpty()) {
      GameCtrl* ctrl = element->world ? element->world->gameCtrl : g_GameCtrl;
      if (ctrl) c = ctrl->ApplyCreatureAttributeFunction(shot->shot->pervasive.function, c, element);
    }
    if (c <= 0.0f) return false;
    // One fixed draw per pair of projectile and element, alike on every peer.
    const uint32_t tags = uint32_t(shot->MyRnd) ^ uint32_t(element->MyRnd);
    // The exclusive or of both tags is scaled by 2^-31: 0x20000000 becomes 0.25, so a chance of
    // 0.3 passes and one of 0.2 stops.
    return double(c) > double(tags) * (1.0 / 2147483648.0);
  }
  // An item that simulates a creature and is not solid lets every shot through.
  return ItemObj::SimulatesCreature(element) && !element->solid;
}

// --- the attack memory of creatures against projectiles ------------------------------------

bool CreatureObj::WasHitByAttack(const Projectile* attacker, WorldElem* victim, bool remember) {
  auto* creature = dynamic_cast<CreatureObj*>(victim);
  if (!creature || !attacker || attacker->attackId == 0) return false;
  const int32_t id = attacker->attackId;
  if (creature->HasAttackId(id)) return true;
  if (remember) creature->RememberAttackId(id);
  return false;
}

int CreatureObj::RecordAttackHit(Projectile* attacker, WorldElem* victim) {
  // The check also stores the id, so a second projectile with the same nonzero attack id gets -1
  // for this creature. Other victims have no such memory and go straight to the hit list.
  if (!attacker || !victim || WasHitByAttack(attacker, victim, true)) return -1;
  return attacker->AddToHitList(victim);
}

int RandomizedCount(float amount, float rate) {
  const double v = 2.0 * Draw01() - 1.0;
  // A draw of 0.375 gives v = -0.25 and factor 0.5, a draw of 0.75 gives v = 0.5 and factor 1.09;
  // for 20 x 0.5 the counts are 5 and 11.
  const double factor = v < 0.0 ? std::sqrt(-v) : 3.0 * std::pow(v, 5.0) + 1.0;
  const double value = std::round(double(amount) * double(rate) * factor);
  // The negated test also catches NaN, which yields 0; values beyond the int range are held at its
  // ends.
  if (!(value > double(INT_MIN))) return value < 0.0 ? INT_MIN : 0;
  return value >= double(INT_MAX) ? INT_MAX : int(value);
}
