#pragma once
// A shot in flight (element type 5). WorldCtrl::Shoot makes it for one shot record of the
// actions file and the world update flies it (WorldCtrl::UpdateProjectile): the projectile
// itself keeps its flight values, ramps its speed, wobbles its heading, holds its height over
// changing ground, emits its trail and knows the damage it deals at the distance flown.

#include <cstdint>

#include "core/BezierSpline.h"
#include "core/DynaMem.h"
#include "core/SmartPtr.h"
#include "world/objects/WorldElem.h"

class ActionShot;
class Projectile;
class DamageValues;

// Whether the shot passes through the element instead of stopping at it: a creature that is
// not solid and cannot be hurt by it, or by the shot's "pervasive" chance, drawn once per pair
// of tags; an item that simulates a creature and is not solid.
bool ShotPassesThrough(Projectile* shot, WorldElem* element);

class Projectile : public WorldElem {
 public:
  Projectile();
  ~Projectile() override;
  // Only the generic part is copied by assignment (WorldElem::operator=); the class's own
  // fields and owned objects have their own copy operations.
  Projectile& operator=(const Projectile&) = delete;

  // --- operations of the element replaced here ---
  // Projectiles go into savegames only, never into the state kept for a return to the level.
  bool ShouldSave(bool saveGame, bool second) override {
    (void)second;
    return saveGame;
  }
  // The shot's per-frame update before its flight: distance flown, heading wobble, speed ramp.
  void Update(float dt) override;
  // The start script "Proj:OnInit" unless creation is silent.
  bool OnInit() override;
  // A push turns the shot and changes its speed instead of adding a push velocity.
  void AddPush(float px, float py) override;
  // The stored height plus the ground offset (plus the parent's while attached).
  float GetZ() const override;
  // The record: the generic element's, then the flight values, the shot by action name and
  // index, and the attack id.
  void Save(File& file, bool forNetwork) override;
  void Load(File& file, bool forNetwork) override;

  // --- the shot's own operations ---
  // Keeps the flight height steady over changing ground, drifting back to the normal height
  // above the ground at the game's ProjectileTerrainSmoothFactor.
  void UpdateGroundOffset(float dt);
  // Spawns the trail effect along the step just made from (px, py, pz).
  void EmitTrace(float dt, float px, float py, float pz);
  // Replaces the holder's record by the damage the projectile deals now (none: empty).
  void CopyDamageValues(DamageValues*& holder) const;
  // The damage factor times the shot's damage curve at the distance flown.
  float GetTrackValue() const;
  // Adds the element to the hit list unless it is there already; its index.
  int AddToHitList(WorldElem* element);
  bool IsInHitList(const WorldElem* element) const;

  // The curve the heading wobble follows (values in [-1, 1], one key per unit, looping); the
  // same for every projectile and every peer.
  static const BezierSpline<float>& WobbleCurve();

  const ActionShot* shot = nullptr;  // not owned
  uint8_t blockedAtMuzzle = 0;
  SmartPtr<WorldElemBase> muzzleBlocker;
  SmartPtr<WorldElemBase> shooter;
  DynaMem<SmartPtr<WorldElem>, 2, 1> hitList;
  int32_t handledHits = 0;
  int32_t attackId = 0;
  uint8_t firstStep = 1;
  float targetSpeed = 300.0f;
  float flightBaseAngle = 0.0f;  // the heading the wobble swings around
  float randomMove[2] = {0.0f, 0.0f};  // wobble amplitude (radians) and rate
  float groundOffset = 0.0f;
  float lastGroundHeight = kGroundUnknown;
  float damageFactor = 1.0f;
  float damageRadius = 1.0f;
  float maxDistance = 2000.0f;
  float distanceFlown = 0.0f;
  float pushMagnitude = 0.0f;
  DamageValues* damage = nullptr;  // owned
};

// A random count around amount x rate from the process-wide generator: the factor is in
// (0, 1] for the lower half of the draws and in [1, 4) for the upper half.
int RandomizedCount(float amount, float rate);
