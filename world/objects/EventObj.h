#pragma once
// An event object: an invisible trigger area of the level. Kind 1 runs its activation script
// when an element that passes its filters enters (or, with ActivateOnExit, leaves) it or a
// script activates it, limited by a count and a minimum time between activations, and can
// hurt the activator on entry. Kind 3 marks a start position, kind 4 a visibility object with
// up to four sight points.

#include <cstdint>

#include "core/String.h"
#include "core/Vector.h"
#include "world/objects/WorldElem.h"

class DamageValues;

class EventObj : public WorldElem {
 public:
  static constexpr int kMaxSightPoints = 4;
  static constexpr int32_t kNoParty = -999;
  enum Kind : int32_t { kScriptTrigger = 1, kStartPosition = 3, kVisibilityObject = 4 };

  EventObj();
  ~EventObj() override;
  // Only the generic part is copied by assignment (WorldElem::operator=); the class's own
  // fields and owned objects have their own copy operations.
  EventObj& operator=(const EventObj&) = delete;

  // --- operations of the generic element replaced here ---
  // The event filter: kind, count, cooldown, parties and the EffBy bits.
  bool AcceptsContactWith(WorldElemBase* other, int entering) override;
  // A zone deals its damage per time in steps of 0.2 s; a visibility object counts down.
  void Update(float dt) override;
  void ResetForReuse() override;
  void Save(File& file, bool forNetwork) override;
  void Load(File& file, bool forNetwork) override;

  // A copy of the event's damage values (null when it has none); the caller owns it.
  virtual DamageValues* CloneDamageValues() const;
  // The values a damage zone deals; the game's event resolves its attribute functions. The
  // caller owns the copy (null when the event has none).
  virtual DamageValues* GetDamageValues() { return CloneDamageValues(); }
  // Makes target a copy of this event (its reset first, then every event field).
  virtual void CopyInto(EventObj& target) const;

  // Activates the event: kind 1 enter, 0 leave, any other value a direct activation (the
  // script function passes -1). Runs "OnActivate:%s" and deals the entry damage. Always 1.
  int Activate(WorldElem* activator, int activationKind, double time);

  // Copies every event field of other (the damage values as a fresh copy).
  void CopyEventFields(const EventObj& other);
  // Makes the event a start position or a visibility object as the world-object creator does.
  void MakeMarker(int32_t markerKind);

  int32_t eventKind = kScriptTrigger;
  int32_t remainingActivations = -1;
  uint8_t activateOnExit = 0;
  float lastActivationTime = -99999.0f;
  float lastDamageTick = -1.0f;
  float activationTime = 0.0f;
  String onActivate;
  float damageEnter = 0.0f;
  float damagePerTime = 0.0f;
  float damageFallOff = 0.5f;
  DamageValues* damageValues = nullptr;  // owned
  String effByID;
  int32_t effByParty[4] = {kNoParty, kNoParty, kNoParty, kNoParty};
  int32_t sightPointCount = 0;
  Vec2 sightPoints[kMaxSightPoints];

 private:
  void ResetEvent();
  // Set while the event's own activation runs: a script or damage run from it that activates
  // the event again is refused, so one activation can never loop into itself.
  bool activating = false;
};
