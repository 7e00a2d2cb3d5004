#pragma once
// One fade channel of an animated object: it plays a cycle of its cycle set, cross-fades from
// the pose shown when the cycle changed to the new cycle, advances the cycle's time, takes
// the root motion that the animation carries and reports footstep moments.

#include <cstdint>

#include "core/Error.h"
#include "core/Vector.h"
#include "engine/scene/RVM_AniCycle.h"
#include "game/data/AniCycleSet.h"
#include "world/objects/AniCycle.h"

class File;

// A cycle played directly (not a row of the set) with its row parameters.
struct DirectCycleRecord {
  AniCycle* cycle = nullptr;
  int32_t rootObject = -1;
  int16_t movementMode = -1, rotationMode = -1;
  float fadeTime = 0.1f;
  Vec2 loopRootOffset;
  float loopRootRotation = 0.0f;
};

class AC_FadeProperties : public ErrorClass {
 public:
  AC_FadeProperties();
  AC_FadeProperties(const AC_FadeProperties&) = delete;
  AC_FadeProperties& operator=(const AC_FadeProperties&) = delete;

  // Whether the cycle has keys to play.
  static bool IsLoaded(const AniCycle* cycle) { return cycle && cycle->keys && cycle->keys->HasEntries(); }
  // The locomotion rows whose phase a player's channel 0 keeps across a change.
  static bool IsPhaseSyncRow(int row);
  // The fade curve: 0 at g <= 0, 1 at g >= 1, (1.1 g + 0.1 - 0.2 g^2) g between.
  static float FadeCurve(float g);

  // Starts cycle (row of the set, -2 direct) with a cross-fade from the pose shown. A cycle
  // without keys is the error "Invalid anicycle in SetCycle()" unless multiplayer allows it.
  void SetCycle(AniCycle* cycle, int row, bool force, bool restart, bool multiplayer = false);
  // Starts a row of the set (-1 stops the channel), preparing it when needed, with a speed
  // factor and, when length is not 0, a pass duration; keepPhase lets phase-sync rows carry
  // their time across (channel 0 of a player). Returns the row, -1 for a stopped channel.
  int SetSpeedAndLength(int row, float speedFactor, bool force, float length, bool reverse, bool keepPhase,
                        bool multiplayer = false);
  void SetLength(float seconds);
  void SetSpeed(float factor);
  void PlayDirect(const DirectCycleRecord& record);
  void LoadRowParams();
  void SwitchNow();
  // Advances the channel; animate also reports footsteps and, unless pose is false (nothing
  // draws the object, as on the dedicated server), blends the channel's pose.
  void Update(float dt, bool animate, bool pose = true);

  float GetHeightCurveDelta(int curve, float dt) const;
  float GetDamageFactor(float angle) const;
  bool IsFinished() const;
  float GetCycleLength() const;
  bool IsLooping() const;
  bool TakeFootstep() {
    const bool f = footstep != 0;
    footstep = 0;
    return f;
  }

  // --- accessors ---
  void SetCycleSet(AniCycleSet* set) { cycleSet = set; }
  AniCycleSet* GetCycleSet() const { return cycleSet; }
  AniCycle* GetRow(int row) const {
    return cycleSet && row >= 0 && row < AniCycleSet::kCycleCount ? &cycleSet->cycles[row] : nullptr;
  }
  int GetCurrentRow() const { return currentRow; }
  void ClearCurrentRow() { currentRow = -1; }
  float GetTime() const { return time; }
  void SetTime(float t) { time = t; }
  bool GetReverse() const { return reverse != 0; }
  void SetReverse(bool r) { reverse = r ? 1 : 0; }
  float GetFadeTime() const { return fadeTime; }
  void SetFadeTime(float t) { fadeTime = t; }
  void SetFadeTimeFactor(float f) { fadeTimeFactor = f; }
  float GetWeight() const { return weight; }
  float GetSpeedFactor() const { return speedFactor; }
  Vec2 GetRootDelta() const { return rootDelta; }
  float GetRootTurnDelta() const { return rootTurnDelta; }
  float GetRootAngle() const { return rootAngle; }
  float GetPassDuration() const { return passDuration; }
  float GetFadeRemaining() const { return fadeRemaining; }
  const AniCycle* GetNextCycle() const { return nextCycle; }
  RVM_AniCycle& GetCurrentPose() { return currentPose; }

 private:
  // Captures the shown pose and root values as the start of a change.
  void CaptureChange();
  // The root object's (x, y) and facing in the next cycle at time t.
  bool SampleRoot(float t, Vec2& position, float& facing);
  float Phase(float t) const;
  // The record's fields after the cycle row, in their written order (Self: const to save).
  template <class Self, class Fields>
  static void StateFields(Self& self, Fields&& io);

  int32_t currentRow = -1;
  RVM_AniCycle currentPose;
  RVM_AniCycle fadeFromPose;
  AniCycle* nextCycle = nullptr;
  float time = 0.0f;
  float fadeRemaining = 0.0f;
  float weight = 0.0f;
  float weightAtChange = 0.0f;
  int32_t reverse = 0;
  float fadeTimeFactor = 1.0f;
  float passDuration = 0.0f;
  float speedFactor = 1.0f;
  Vec2 rootDelta;
  Vec2 rootPosition;
  Vec2 rootPositionAtChange;
  float rootTurnDelta = 0.0f;
  float rootAngle = 0.0f;
  float rootAngleAtChange = 0.0f;
  AniCycleSet* cycleSet = nullptr;  // not owned
  AniCycle* playedCycle = nullptr;
  int32_t rootObject = -1;
  int16_t movementMode = -1;
  int16_t rotationMode = -1;
  float fadeTime = 0.0f;
  Vec2 loopRootOffset;
  float loopRootRotation = 0.0f;
  uint8_t footstep = 0;
 public:
  // --- creatures: records ---
  // The channel's play state in a savegame; LoadState clears the next cycle so that the
  // creature chooses its cycle again.
  void SaveState(File& file) const;
  void LoadState(File& file);
};
