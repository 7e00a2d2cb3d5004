/*
 * Plays one animation cycle on a channel and fades from the previous state to it, giving a blended
 * pose, a weight, and the root's position, angle and motion per step. A change of cycle freezes
 * the present state with CaptureChange and sets fadeRemaining to 1; Update then runs it down to 0
 * and mixes the frozen values with the new cycle's through FadeCurve. Row parameters come from
 * cycleSet, except for a direct record, which brings its own and marks itself with currentRow -2.
 * Row -1 is the stopped channel, which still fades out.
 */
#include "world/objects/AC_FadeProperties.h"

#include <cmath>

#include "world/view/VSD_Viewer.h"

namespace {

// t wrapped into [0, length); 0 for an empty length.
float Wrap(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  float r = std::fmod(t, length);
  if (r < 0.0f) r += length;
  // Adding length to a tiny negative remainder can round up to length itself, so that case becomes
  // 0 and the range stays half open.
  return r < length ? r : 0.0f;
}

}  // namespace

AC_FadeProperties::AC_FadeProperties() { SetClassName("AC_FadeProperties"); }

bool AC_FadeProperties::IsPhaseSyncRow(int row) {
  switch (row) {
    case 128: case 131: case 132: case 133: case 137: case 138: case 139: case 140: case 148:
      return true;
    default:
      return row >= 155 && row <= 163;
  }
}

// Share of the old state for the remaining fade g: 0 at 0, 1 at 1, and below the straight line
// between. For g = 0.5 it is (0.55 + 0.1 - 0.05) * 0.5 = 0.3.
float AC_FadeProperties::FadeCurve(float g) {
  if (g <= 0.0f) return 0.0f;
  if (g >= 1.0f) return 1.0f;
  return (1.1f * g + 0.1f - 0.2f * g * g) * g;
}

float AC_FadeProperties::GetCycleLength() const {
  return nextCycle && nextCycle->keys ? nextCycle->keys->GetDuration() : 0.0f;
}

bool AC_FadeProperties::IsLooping() const { return nextCycle && nextCycle->keys && nextCycle->keys->loop != 0; }

bool AC_FadeProperties::IsFinished() const {
  if (!IsLoaded(nextCycle) || IsLooping()) return false;
  return reverse ? time <= 0.0f : time >= GetCycleLength();
}

// Fraction of the cycle at t. The end counts as 1, not as 0 again, so the full loop offset applies
// there; a negative t counts back from the end, -0.5 s of 2 s giving 0.75.
float AC_FadeProperties::Phase(float t) const {
  const float length = GetCycleLength();
  if (!(length > 0.0f) || t >= length) return 1.0f;
  return Wrap(t, length) / length;
}

// Start values of a fade. Update scales these by the falling curve, so they must be taken while
// weight, root and currentPose still hold the old state.
void AC_FadeProperties::CaptureChange() {
  if (currentPose.HasEntries()) RVM_AniCycle::CopyFrom(currentPose, fadeFromPose, 0);
  else fadeFromPose.Clear();
  rootPositionAtChange = rootPosition;
  rootAngleAtChange = rootAngle;
  weightAtChange = weight;
}

void AC_FadeProperties::SetCycle(AniCycle* cycle, int row, bool force, bool restart, bool multiplayer) {
  reverse = 0;
  if (cycle && !IsLoaded(cycle) && !multiplayer) Error("Invalid anicycle in SetCycle()");
  // The same row again keeps its time and fade, though reverse has already been cleared. A row
  // that had no cycle so far is taken up once one is given.
  if (!force && row == currentRow && (nextCycle || !cycle)) return;
  const float oldTime = time;
  currentRow = row;
  nextCycle = cycle;
  speedFactor = 1.0f;
  fadeRemaining = 1.0f;
  // The kept time is in seconds, wrapped by the new cycle's length, since nextCycle is already
  // set: 3.5 s going into a 2 s cycle continues at 1.5 s.
  time = restart || !cycle ? 0.0f : Wrap(oldTime, GetCycleLength());
  CaptureChange();
  // Comes after CaptureChange, so weightAtChange stays 0 and the fade still starts from nothing;
  // weight merely reads nonzero until Update recomputes it.
  if (cycle && weight == 0.0f) weight = 0.001f;
  LoadRowParams();
}

int AC_FadeProperties::SetSpeedAndLength(int row, float factor, bool force, float length, bool reverseFlag,
                                         bool keepPhase, bool multiplayer) {
  // A row from outside (records, packets, scripts) beyond the set stops the channel.
  if (row < 0 || row >= AniCycleSet::kCycleCount) row = -1;
  if (row == -1) {
    reverse = 0;
    if (currentRow == -1) return -1;
    currentRow = -1;
    speedFactor = 1.0f;
    fadeRemaining = 1.0f;
    nextCycle = nullptr;
    time = 0.0f;
    CaptureChange();
    LoadRowParams();
    return -1;
  }
  AniCycle* cycle = GetRow(row);
  // Prepared before SetCycle, which tests for a loaded cycle and already needs its length.
  if (cycle && !IsLoaded(cycle)) cycle->Prepare();
  // Decided before SetCycle overwrites currentRow: time is kept only when both the old and the new
  // row are in the sync set.
  const bool restart = !(keepPhase && IsPhaseSyncRow(row) && IsPhaseSyncRow(currentRow));
  SetCycle(cycle, row, force, restart, multiplayer);
  SetSpeed(factor);
  // A nonzero length replaces the speed just set from factor, so this order matters. Speed, length
  // and reverse are applied even when SetCycle left a repeated row running.
  if (length != 0.0f) SetLength(length);
  reverse = reverseFlag ? 1 : 0;
  return currentRow;
}

void AC_FadeProperties::SetLength(float seconds) {
  if (!nextCycle) {
    Warning("pNextCycle=NULL in SetLength");
    return;
  }
  passDuration = seconds;
  // A 2 s cycle asked to last 0.5 s runs at factor 4. Zero seconds keeps the present speed instead
  // of dividing by it.
  speedFactor = seconds != 0.0f ? GetCycleLength() / seconds : speedFactor;
}

void AC_FadeProperties::SetSpeed(float factor) {
  if (!nextCycle) {
    Warning("pNextCycle=NULL in SetSpeed");
    return;
  }
  speedFactor = factor;
  passDuration = factor != 0.0f ? GetCycleLength() / factor : 0.0f;
}

void AC_FadeProperties::PlayDirect(const DirectCycleRecord& record) {
  playedCycle = record.cycle;
  rootObject = record.rootObject;
  movementMode = record.movementMode;
  rotationMode = record.rotationMode;
  fadeTime = record.fadeTime;
  loopRootOffset = record.loopRootOffset;
  loopRootRotation = record.loopRootRotation;
  speedFactor = 1.0f;
  fadeRemaining = 1.0f;
  // Row -2 makes LoadRowParams leave the record's values alone, and being negative it turns off
  // the row's footsteps, height curves and damage factors.
  currentRow = -2;
  nextCycle = record.cycle;
  reverse = 0;
  time = 0.0f;
  CaptureChange();
}

void AC_FadeProperties::LoadRowParams() {
  if (nextCycle && currentRow >= 0 && cycleSet && currentRow < AniCycleSet::kCycleCount) {
    const int r = currentRow;
    passDuration = GetCycleLength();
    movementMode = cycleSet->movement[r];
    rotationMode = cycleSet->rotation[r];
    loopRootOffset = {cycleSet->rootOffset[r][0], cycleSet->rootOffset[r][1]};
    loopRootRotation = cycleSet->rootRotation[r];
    rootObject = cycleSet->rootObject[r];
    fadeTime = cycleSet->intTime[r] * fadeTimeFactor;
    playedCycle = nextCycle;
  } else if (currentRow != -2) {
    movementMode = rotationMode = -1;
    rootObject = -1;
    playedCycle = nullptr;
    loopRootOffset = {};
    loopRootRotation = 0.0f;
    fadeTime = 0.1f * fadeTimeFactor;
  }
}

void AC_FadeProperties::SwitchNow() {
  if (IsLoaded(nextCycle)) {
    RVM_AniCycle& keys = *nextCycle->keys;
    keys.Animate(time);
    RVM_AniCycle::CopyFrom(keys, currentPose, 0);
    // With the fade's source equal to the new pose, a fade still running has no older pose to
    // show.
    RVM_AniCycle::CopyFrom(keys, fadeFromPose, 0);
  }
  LoadRowParams();
}

// Leaves the outputs untouched when it returns false. Animate moves the cycle's shared keys to t,
// so whoever needs the pose of another time must animate again.
bool AC_FadeProperties::SampleRoot(float t, Vec2& position, float& facing) {
  if (!IsLoaded(nextCycle) || rootObject < 0) return false;
  RVM_AniCycle& keys = *nextCycle->keys;
  if (rootObject >= keys.helperEntryCount) return false;
  keys.Animate(t);
  const RVM_3dObject& root = keys.helperEntries[rootObject];
  position = {root.currentPosition.x, root.currentPosition.y};
  const RVM_Quaternion& q = root.currentRotation;
  facing = -(2.0f * std::atan2(q.z, q.w) - (cycleSet ? cycleSet->setRotation : 0.0f));
  return true;
}

void AC_FadeProperties::Update(float dt, bool animate, bool pose) {
  const float length = GetCycleLength();
  float step = speedFactor * dt;
  if (reverse) step = -step;
  footstep = 0;
  if (fadeTime > 0.0f) {
    // The fade runs in real time, untouched by speedFactor: dt 0.05 with fadeTime 0.2 takes off
    // 0.25.
    fadeRemaining -= dt / fadeTime;
    if (fadeRemaining < 0.0f) fadeRemaining = 0.0f;
  } else {
    fadeRemaining = 0.0f;
  }
  const float c = FadeCurve(fadeRemaining);
  if (!nextCycle) {
    rootDelta = {};
    rootTurnDelta = 0.0f;
    weight = weightAtChange * c;
    rootPosition = rootPositionAtChange * c;
    rootAngle = rootAngleAtChange * c;
    return;
  }
  // Footsteps crossed by this step.
  if (animate && fadeRemaining < 0.5f && currentRow >= 0 && cycleSet && currentRow < AniCycleSet::kCycleCount &&
      length > 0.0f) {
    const auto& steps = cycleSet->footSteps[currentRow];
    for (int i = 0; i < steps.GetCount(); ++i) {
      // Time since the mark was last passed; length - t is the time to its next pass. With length
      // 1, mark 0.5, time 0.45 and step 0.1, t is 0.95 and the 0.05 left lies within the step. A
      // mark landed on exactly counts in that step and not again in the next forward one.
      const float t = Wrap(time - *steps.GetAt(i) * length, length);
      if ((step >= 0.0f && length - t <= step) || (step < 0.0f && t < -step)) {
        footstep = 1;
        break;
      }
    }
  }
  Vec2 before;
  float facingBefore = 0.0f;
  const bool withRoot = SampleRoot(time, before, facingBefore);
  if (withRoot) {
    if (movementMode == 0) before = before - loopRootOffset * Phase(time);
    if (rotationMode == 0) facingBefore -= loopRootRotation * Phase(time);
  }
  const float oldTime = time;
  time += step;
  if (animate && pose && IsLoaded(nextCycle)) {
    RVM_AniCycle& keys = *nextCycle->keys;
    // SampleRoot left the keys at the old time, so they are moved to the new one before blending.
    keys.Animate(time);
    if (!currentPose.HasEntries() || currentPose.sceneHelperCount != keys.sceneHelperCount ||
        currentPose.sceneMeshCount != keys.sceneMeshCount)
      RVM_AniCycle::CopyFrom(keys, currentPose, 0);
    const bool fromUsable = fadeFromPose.HasEntries() && fadeFromPose.sceneHelperCount == keys.sceneHelperCount &&
                            fadeFromPose.sceneMeshCount == keys.sceneMeshCount;
    RVM_AniCycle::Blend(currentPose, keys, fromUsable ? &fadeFromPose : nullptr, weightAtChange * c, nullptr,
                        rootObject, 0.0f, 1.0f);
  }
  weight = weightAtChange * c + (1.0f - c);
  Vec2 after;
  float facingAfter = 0.0f;
  if (!withRoot || !SampleRoot(time, after, facingAfter)) {
    rootDelta = {};
    rootTurnDelta = 0.0f;
    rootPosition = rootPositionAtChange * c;
    rootAngle = rootAngleAtChange * c;
  } else {
    // Uses the full sampled position, so it must come before the loop's share is taken off for the
    // delta below.
    rootPosition = after * (1.0f - c) + rootPositionAtChange * c;
    if (rotationMode >= 0) rootAngle = rootAngleAtChange * c + facingAfter * (1.0f - c);
    if (movementMode == 0) after = after - loopRootOffset * Phase(time);
    if (rotationMode == 0) facingAfter -= loopRootRotation * Phase(time);
    rootDelta = movementMode < 0 ? Vec2{} : after - before;
    rootTurnDelta = rotationMode < 0 ? 0.0f : AngleDifference(facingBefore, facingAfter);
  }
  // A looping cycle that wrapped during this step adds one loop's motion.
  if (IsLooping() && length > 0.0f && std::floor(oldTime / length) != std::floor(time / length)) {
    const float sign = reverse ? -1.0f : 1.0f;
    if (movementMode == 1) rootDelta = rootDelta + loopRootOffset * sign;
    if (rotationMode == 1) rootTurnDelta += loopRootRotation * sign;
  }
}

float AC_FadeProperties::GetHeightCurveDelta(int curve, float dt) const {
  if (!nextCycle || currentRow < 0 || !cycleSet || currentRow >= AniCycleSet::kCycleCount) return 0.0f;
  const auto& curves = cycleSet->heightCurves[currentRow];
  if (curve < 0 || curve >= curves.GetCount()) return 0.0f;
  const BezierSpline<float>& h = *curves.GetAt(curve);
  // Height change over the dt that starts at the present time, so a call before Update covers the
  // step about to be made.
  return h.Evaluate(speedFactor * dt + time) - h.Evaluate(time);
}

float AC_FadeProperties::GetDamageFactor(float angle) const {
  if (!nextCycle || currentRow < 0 || !cycleSet || currentRow >= AniCycleSet::kCycleCount) return 1.0f;
  const BezierSpline<float>& byAngle = cycleSet->damFactorAngle[currentRow];
  const BezierSpline<float>& byTime = cycleSet->damFactorTime[currentRow];
  // The angle comes in radians and the curve is keyed in degrees. A curve without keys counts as
  // factor 1.
  float f = byAngle.GetKeyCount() > 0 ? byAngle.Evaluate(angle * 180.0f / 3.14159265f) : 1.0f;
  const float length = GetCycleLength();
  if (byTime.GetKeyCount() > 0 && length > 0.0f) f *= byTime.Evaluate(Wrap(time, length) / length);
  return f;
}
