// How a creature uses its animation-cycle set: the choice of the concrete row and its speed for
// a requested cycle type, the preparation and root-motion measurement of rows, the blend of the
// two fade channels into the creature's pose, and the named bones of its scene.

#include <algorithm>
#include <cmath>

#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

constexpr float kTwoPi = 6.2831853f;

// Whether the row has keys to play: loaded with entries, or naming a file not loaded yet.
bool HasKeys(const AniCycleSet* set, int row) {
  // The range check comes before any indexing, so callers may pass computed rows, such as an
  // attack row with a variant added, without testing them first.
  if (!set || row < 0 || row >= AniCycleSet::kCycleCount) return false;
  const AniCycle& cycle = set->cycles[row];
  // Loaded keys decide alone: a row whose keys hold no entries is unplayable even if it names a
  // file.
  if (cycle.keys) return cycle.keys->HasEntries();
  // A file that is still waiting to be loaded counts as playable, so a row picked on this answer
  // has to go through PrepareCycle before it is used.
  return cycle.HasFile() && !cycle.prepared;
}

// An angle brought into [0, 2pi) by whole turns.
float PositiveAngle(float a) {
  while (a < 0.0f) a += kTwoPi;
  while (a >= kTwoPi) a -= kTwoPi;
  // The second loop also catches rounding: a tiny negative angle such as -1e-9 becomes exactly
  // kTwoPi in float after the first loop, and is then brought down to 0.
  return a;
}

// The root object's position (x, y) and heading in the cycle as it stands.
void ReadRoot(const RVM_3dObject& root, Vec2& position, float& heading) {
  position = {root.currentPosition.x, root.currentPosition.y};
  RVM_Quaternion q = root.currentRotation;
  // Only the rotation is combined with the parent's; the position above is the root's own.
  if (root.parent) q = QuatMultiply(q, root.parent->currentRotation);
  // For a pure turn about z this is the turn angle with its sign reversed. The result spans two
  // whole turns, and q and -q, which are the same rotation, give headings one turn apart, so
  // compare headings only after PositiveAngle.
  heading = -2.0f * std::atan2(q.z, q.w);
}

}  // namespace

float CreatureObj::GetAnimationSpeedScale() const {
  if (IsPlayer()) return 1.0f;
  // A random factor of 0.5 gives 1.0, and factors from 0 to 1 give 0.9 to 1.1, so creatures of one
  // kind need not move in step.
  return 0.9f + 0.2f * GetRndFactor();
}

// Looser than HasKeys: a row with loaded keys passes even when those keys have no entries.
// SetAniCycle uses this test for the bored rows only.
bool CreatureObj::IsCycleUsable(int row, const AniCycleSet* set) {
  if (!set || row < 0 || row >= AniCycleSet::kCycleCount) return false;
  return set->cycles[row].keys != nullptr || HasKeys(set, row);
}

// The result points into the creature's own set, so it is valid no longer than that set. Null
// means there is no creature, no set, or a number without a direct row here, for example 148, 154
// or 160.
AniCycle* CreatureObj::GetCycleForType(int type, CreatureObj* creature) {
  AniCycleSet* set = creature ? creature->GetCycleSet() : nullptr;
  if (!set) return nullptr;
  auto row = [&](int r) { return &set->cycles[r]; };
  if ((type >= 0 && type <= 130) || (type >= 135 && type <= 147) || (type >= 149 && type <= 153) || type == 155 ||
      type == 166 || (type >= 192 && type <= 255) || (type >= 448 && type <= 450))
    return row(type);
  // These types fall back to the walk row, so the caller gets a row even when the set has no
  // special one.
  if (type >= 131 && type <= 134) return HasKeys(set, type) ? row(type) : row(AniCycleSet::kWalk);
  if (type == 165) {
    if (HasKeys(set, 165)) return row(165);
    return HasKeys(set, 134) ? row(134) : row(AniCycleSet::kWalk);
  }
  return nullptr;
}

void CreatureObj::AttachChannelsToCycleSet() {
  AniCycleSet* set = GetCycleSet();
  // The model's rotation is copied into the set before the channels receive it.
  if (set && typeData) set->setRotation = typeData->cycleSetRotation;
  fadeChannels[0].SetCycleSet(set);
  fadeChannels[1].SetCycleSet(set);
  float lower = 1.0f, upper = 1.0f;
  if (g_GameCtrl) {
    lower = g_GameCtrl->gameConstants.cycleIntTimeLB;
    upper = g_GameCtrl->gameConstants.cycleIntTimeUB;
  }
  // Each channel has its own fade time factor; without a game control both stay at 1.
  fadeChannels[0].SetFadeTimeFactor(lower);
  fadeChannels[1].SetFadeTimeFactor(upper);
}

// Needs keys that are already loaded, and changes them in place. Without typeData nothing is
// scaled or marked, so the measurement simply runs again on each call.
void CreatureObj::ComputeCycleMotion(int row) {
  AniCycleSet* set = GetCycleSet();
  if (!set || row < 0 || row >= AniCycleSet::kCycleCount) return;
  AniCycle& cycle = set->cycles[row];
  if (!cycle.keys) return;
  if (typeData) {
    // A row is scaled and turned once for this model; its keys may still be shared with the
    // game's set or another row, so the model takes its own copy first.
    if (typeData->measuredRows[row]) return;
    // Marking the row keeps Scale and Rotate from being applied twice: a scale of 1.2 done again
    // would give 1.44.
    typeData->measuredRows[row] = 1;
    if (cycle.keys.use_count() > 1) {
      auto own = std::make_shared<RVM_AniCycle>();
      RVM_AniCycle::CopyFrom(*cycle.keys, *own, 1);
      cycle.keys = std::move(own);
    }
  }
  RVM_AniCycle& keys = *cycle.keys;
  int root = -1;
  // The loop ends at the first match, whatever its letter case. With no match root stays -1, which
  // is stored as "no root" and leaves the row's offset and rotation untouched.
  for (int i = 0; i < keys.helperEntryCount && root < 0; ++i)
    if (keys.helperEntries[i].objectName.EqualsNoCase("BaseDummy")) root = i;
  set->rootObject[row] = root;
  if (typeData) {
    // Scaling and turning come before the measurement, so the root offset below is already in the
    // model's size and orientation.
    const float s = typeData->cycleSetScale * typeData->cycleScale;
    keys.Scale(s, s, s);
    keys.Rotate(Vec3{0, 0, 1}, typeData->cycleSetRotation);
  }
  if (RVM_3dScene* scene = GetScene()) RVM_AniCycle::CheckSceneCompatible(*scene, keys, 0);
  keys.Animate(0.0);
  if (root < 0) return;
  Vec2 p1, p0;
  float a1 = 0.0f, a0 = 0.0f;
  // The end is read first and the start second, so the keys are left standing at time 0. For a
  // cycle of 2 seconds the end sample is taken at 1.998.
  keys.Animate(0.999 * double(keys.GetDuration()));
  ReadRoot(keys.helperEntries[root], p1, a1);
  keys.Animate(0.0);
  ReadRoot(keys.helperEntries[root], p0, a0);
  set->rootOffset[row][0] = p1.x - p0.x;
  set->rootOffset[row][1] = p1.y - p0.y;
  // The turn is start minus end, while the offset above is end minus start. Taking the shorter way
  // round handles the wrap: a start of 0.1 and an end of 6.2 give -6.1, which becomes about 0.18.
  // A root turning more than half a circle is therefore measured as the smaller turn the other
  // way.
  float turn = PositiveAngle(a0) - PositiveAngle(a1);
  if (turn > 3.1415925f) turn -= kTwoPi;
  else if (turn < -3.1415925f) turn += kTwoPi;
  set->rootRotation[row] = turn;
}

void CreatureObj::PrepareCycle(int row) {
  AniCycleSet* set = GetCycleSet();
  if (!set || row < 0 || row >= AniCycleSet::kCycleCount) return;
  AniCycle& cycle = set->cycles[row];
  // Loading happens on first use. If there are still no keys afterwards, the row is left
  // unmeasured.
  if (!cycle.keys) cycle.Prepare();
  if (cycle.keys && !(typeData && typeData->measuredRows[row])) ComputeCycleMotion(row);
}

void CreatureObj::PrepareBoredCycles() {
  AniCycleSet* set = GetCycleSet();
  if (!set) return;
  for (int kind = 0; kind < kBoredKindCount; ++kind) {
    const int setting = boredCycles[kind];
    // Settings count from 1, so setting 5 prepares row 4. Zero and negative settings name no fixed
    // row; SetAniCycle draws a random row for the negative ones.
    if (setting > 0) PrepareCycle(setting - 1);
  }
}

void CreatureObj::RestoreChannelCycles() {
  for (int c = 0; c < 2; ++c) {
    AC_FadeProperties& channel = fadeChannels[c];
    const int row = channel.GetCurrentRow();
    // -1 and -2 are accepted as channel states without a row.
    if (row >= AniCycleSet::kCycleCount || row < -2) {
      // A saved row beyond the set is never used as an index: the channel stops.
      Warning("Invalid saved anicycle %i on channel %i", row, c);
      channel.ClearCurrentRow();
      continue;
    }
    // Row 0 and the negative states need no cycle attached here and are left as saved.
    if (row <= 0) continue;
    PrepareCycle(row);
    AniCycle* cycle = GetCycleForType(row, this);
    if (!cycle || !AC_FadeProperties::IsLoaded(cycle)) continue;
    // The time is read before SetCycle and put back after it, so the creature resumes at the saved
    // point of the cycle.
    const float time = channel.GetTime();
    channel.SetCycle(cycle, row, true, false);
    channel.SetTime(time);
    channel.LoadRowParams();
  }
  // Set even when no row was restored, so that the next UpdateChannelBlend rebuilds the pose and
  // root motion.
  channelsChanged = true;
}

float CreatureObj::GetRowLength(int row) {
  AniCycleSet* set = GetCycleSet();
  if (!set || row < 0 || row >= AniCycleSet::kCycleCount) return 0.0f;
  const AniCycle& cycle = set->cycles[row];
  return cycle.keys ? cycle.keys->GetDuration() : 0.0f;
}

// Looks only at loaded keys and does not load any: a row whose file is still waiting counts as
// absent, and the 1.5 default is returned.
float CreatureObj::GetHitCycleLength() {
  AniCycleSet* set = GetCycleSet();
  if (set && set->cycles[154].keys) return GetRowLength(154);
  if (set && set->cycles[AniCycleSet::kHit].keys) return GetRowLength(AniCycleSet::kHit);
  return 1.5f;
}

float CreatureObj::GetKnockDownCycleLength() {
  AniCycleSet* set = GetCycleSet();
  if (set && set->cycles[153].keys) return GetRowLength(153);
  return 1.5f;
}

// Plays the turn row just fast enough for its total angle to match the creature's rotation. With a
// rotation speed of 3, a cycle length of 1 and a total angle of 1.5 the speed is 2. The length is
// that of channel 0's current row, so the row must be set first.
float CreatureObj::GetTurnCycleSpeed() {
  AniCycleSet* set = GetCycleSet();
  const float total = set ? set->turnTotalAngle : 0.0f;
  if (!(total > 0.0f)) return 0.01f;
  return std::max(0.01f, std::fabs(spdRot) * fadeChannels[0].GetCycleLength() / total);
}

bool CreatureObj::IsChannel0CycleFinished() { return fadeChannels[0].IsFinished(); }

void CreatureObj::SetOverlayDuration(float seconds) { fadeChannels[1].SetLength(seconds); }

float CreatureObj::GetBlendedHitFactor(float angle) {
  const float w0 = fadeChannels[0].GetWeight(), w1 = fadeChannels[1].GetWeight();
  // Avoids dividing by zero below when neither channel has weight; the factor is then neutral.
  if (w0 == 0.0f && w1 == 0.0f) return 1.0f;
  // Weights of 1 and 0.5 give t = 1/3, so channel 0 counts for two thirds.
  const float t = w1 / (w0 + w1);
  return (1.0f - t) * fadeChannels[0].GetDamageFactor(angle) + t * fadeChannels[1].GetDamageFactor(angle);
}

void CreatureObj::SetDefaultBoneWeights(bool enable) {
  if (!typeData) return;
  typeData->boneWeights.ResetBoneWeights(enable ? 1 : 0);
  // An empty list no longer matches the pose's entry count, which makes UpdateChannelBlend look
  // the weights up again by name.
  poseWeights.clear();
}

RVM_3dObject* CreatureObj::GetBone(int which) {
  static const char* const kBones[] = {
      nullptr,           "Bip01 HeadNub",   "Bip01 Neck",      "Bip01 Pelvis",    "Bip01 R Clavicle",
      "Bip01 L Clavicle", nullptr,          "Bip01 R Hand",    "Bip01 L Hand",    "Bip01 R Foot",
      "Bip01 L Foot",    "Bip01 R Upperarm", "Bip01 L Upperarm", "Bip01 R Forearm", "Bip01 L Forearm",
      "Bip01 R Thigh",   "Bip01 L Thigh",   "Bip01 R Calf",    "Bip01 L Calf",    "Bip01 R Finger1",
      "Bip01 L Finger2", "Bip01 Spine1",    "staff_dummy",
  };
  RVM_3dScene* scene = GetScene();
  // The upper bound must follow the table's last index. Slots 0 and 6 have no name and give null.
  if (!scene || which < 1 || which > 22 || !kBones[which]) return nullptr;
  return scene->GetObjectByName(kBones[which], 1);
}

void CreatureObj::UpdateRootMotionVelocity() {
  if (frozen) {
    // A frozen creature gets no movement or turn from its animation; angleOffset keeps its last
    // value.
    animDelta[0] = animDelta[1] = 0.0f;
    animTurnDelta = 0.0f;
    return;
  }
  const AC_FadeProperties& c0 = fadeChannels[0];
  const AC_FadeProperties& c1 = fadeChannels[1];
  const float w0 = c0.GetWeight(), w1 = c1.GetWeight();
  const Vec2 d0 = c0.GetRootDelta(), d1 = c1.GetRootDelta();
  // The weights are not normalised, so a channel still fading in at 0.5 contributes half its root
  // movement.
  const float dx = (w0 * d0.x + w1 * d1.x) * scale.x;
  const float dy = -(w0 * d0.y + w1 * d1.y) * scale.y;
  const float a = GetAngle();
  const float ca = std::cos(a), sa = std::sin(a);
  // Rotates the movement from the creature's own axes into its heading: at a quarter turn, (1, 0)
  // becomes (0, 1).
  animDelta[0] = dx * ca - dy * sa;
  animDelta[1] = dx * sa + dy * ca;
  animTurnDelta = w0 * c0.GetRootTurnDelta() + w1 * c1.GetRootTurnDelta();
  angleOffset = w0 * c0.GetRootAngle() + w1 * c1.GetRootAngle();
}

void CreatureObj::UpdateChannelBlend() {
  if (!channelsChanged) return;
  // Cleared before the early returns below, so a change that yields no pose is not retried until
  // something sets the flag again.
  channelsChanged = false;
  UpdateRootMotionVelocity();
  const float w0 = fadeChannels[0].GetWeight(), w1 = fadeChannels[1].GetWeight();
  if (w0 + w1 == 0.0f) return;
  float k = 1.0f;
  if (fadeChannels[0].GetCurrentRow() < 0) k = w0;
  // With channel 1 empty at weight 0.4 and channel 0 playing, k is 0.4. With both empty at 0.3 and
  // 0.4 it is -0.3, which is why the call to Blend clamps it at 0.
  if (fadeChannels[1].GetCurrentRow() < 0) k -= 1.0f - w1;
  RVM_AniCycle& first = fadeChannels[0].GetCurrentPose();
  RVM_AniCycle& second = fadeChannels[1].GetCurrentPose();
  RVM_AniCycle* a = first.HasEntries() ? &first : (second.HasEntries() ? &second : nullptr);
  if (!a) return;
  // A second pose exists only when channel 0 supplied the first; if channel 1 is alone it takes
  // the place of a and t stays 0.
  RVM_AniCycle* b = a == &first && second.HasEntries() ? &second : nullptr;
  // The two poses must be matched to one scene layout to be blended.
  if (b && (b->sceneHelperCount != a->sceneHelperCount || b->sceneMeshCount != a->sceneMeshCount ||
            b->helperMap.size() != a->helperMap.size() || b->meshMap.size() != a->meshMap.size()))
    b = nullptr;
  // The pose keeps the layout of the model's own animation when the poses fit it, else that
  // of the first pose; the objects' weights are looked up by name once per layout.
  if (!pose.HasEntries() || pose.sceneHelperCount != a->sceneHelperCount || pose.sceneMeshCount != a->sceneMeshCount ||
      pose.helperMap.size() != a->helperMap.size() || pose.meshMap.size() != a->meshMap.size()) {
    const RVM_AniCycle* layout = a;
    if (typeData) {
      const RVM_AniCycle& own = typeData->baseCycles[0];
      if (own.HasEntries() && own.sceneHelperCount == a->sceneHelperCount && own.sceneMeshCount == a->sceneMeshCount &&
          own.helperMap.size() == a->helperMap.size() && own.meshMap.size() == a->meshMap.size())
        layout = &own;
    }
    RVM_AniCycle::CopyFrom(*layout, pose, 0);
    // The entry count alone would not reveal a new layout that happens to have as many entries, so
    // the old weights are dropped here.
    poseWeights.clear();
  }
  if (poseWeights.size() != size_t(pose.helperEntryCount)) {
    poseWeights.assign(size_t(pose.helperEntryCount), 0.0f);
    for (int i = 0; i < pose.helperEntryCount; ++i)
      poseWeights[size_t(i)] = typeData ? typeData->boneWeights.WeightOf(pose.helperEntries[i].objectName.CStr())
                                        : DefaultBoneWeight(pose.helperEntries[i].objectName.CStr());
  }
  const float t = b ? w1 / (w0 + w1) : 0.0f;
  RVM_AniCycle::Blend(pose, *a, b, t, poseWeights.empty() ? nullptr : poseWeights.data(), -1, overlayBias,
                      std::max(k, 0.0f));
}

void CreatureObj::ApplyPoseToScene() {
  RVM_3dScene* scene = GetScene();
  // The pose is built in UpdateChannelBlend; until it has entries the scene keeps its own
  // placement.
  if (!scene || !pose.HasEntries()) return;
  RVM_AniCycle::ApplyToScene(pose, *scene);
}

// Turns a requested type into a row, by weapon class, combat mode and the rows that have keys.
// True means a row plays, or that a stop was asked for; false means the request failed, even where
// a bored cycle was started instead.
bool CreatureObj::SetAniCycle(int type, int channel, bool sheathe, bool restart) {
  const int w = GetWeaponClass();
  const bool armed = w >= 1;
  // Class 1 gives row 155. The value is used only when armed, since class 0 would point at 154, a
  // hit row.
  const int weaponWalk = 154 + w;
  const float s = GetAnimationSpeedScale();
  // Must be worked out before the next lines overwrite combatModeChanged and requestedCycle.
  // Requests on channel 1 are never treated as unchanged.
  const bool unchanged = !restart && channel == 0 && type == requestedCycle && !combatModeChanged;
  combatModeChanged = false;
  if (channel != 0 && channel != 1) Error("Invalid CycleType");
  if (channel == 0) requestedCycle = type;
  AC_FadeProperties& ch = fadeChannels[channel];
  if (!ch.GetCycleSet()) AttachChannelsToCycleSet();
  if (restart) ch.ClearCurrentRow();
  AniCycleSet* set = GetCycleSet();
  auto keys = [&](int row) { return HasKeys(set, row); };
  auto play = [&](int row, float speed, bool force = false, float length = 0.0f, bool backwards = false) {
    // The row is loaded and measured before the channel takes it up.
    PrepareCycle(row);
    ch.SetSpeedAndLength(row, speed, force, length, backwards, channel == 0 && IsPlayer());
    channelsChanged = true;
    return true;
  };
  auto stop = [&] {
    ch.SetSpeedAndLength(-1, 1.0f, false, 0.0f, false, false);
    channelsChanged = true;
  };
  const float W = walkCycleScale;
  auto G = [&] { return GetSpeedFactor(); };
  // Adapts a forward row to another direction: a side speed of 60 against a forward speed of 120
  // plays it at half speed. A forward speed of zero gives 1 instead of a division by zero.
  auto ratio = [&](float speed) {
    const float forward = GetMoveSpd();
    return forward != 0.0f ? speed / forward : 1.0f;
  };
  auto turnSpeed = [&] {
    if (set && set->turnTotalAngle > 0.0f) ch.SetSpeed(GetTurnCycleSpeed());
  };
  auto hit = [&](int row) {
    play(row, 1.0f, hardHitPending != 0, hardHitTime);
    // The pending flag forces the row once; it is cleared only after play has read it.
    hardHitPending = 0;
    return true;
  };
  // The sideways rows: the row of the class when it has keys, else the class's fallbacks.
  auto side = [&](int unarmedRow, int armedRow, bool armedWithG) {
    if (unchanged) return true;
    const float sideRatio = ratio(GetMoveSpdSide());
    if (!armed) {
      if (keys(unarmedRow)) return play(keys(type) ? type : unarmedRow, G() * W);
      return play(AniCycleSet::kWalk, G() * W * sideRatio);
    }
    if (keys(armedRow)) return play(armedRow, G() * W);
    const float speed = (armedWithG ? G() : 1.0f) * W * sideRatio;
    return play(keys(weaponWalk) ? weaponWalk : AniCycleSet::kWalk, speed);
  };
  auto backSide = [&](int unarmedRow, int unarmedBack, int armedRow, int armedBack) {
    if (unchanged) return true;
    if (!armed) {
      if (keys(unarmedRow)) return play(keys(type) ? type : unarmedRow, G() * W);
      // Without a row of its own, the movement uses the paired forward row in reverse, for example
      // 157 for type 160.
      if (keys(unarmedBack)) return play(unarmedBack, G() * W, false, 0.0f, true);
    } else {
      if (keys(armedRow)) return play(armedRow, G() * W);
      if (keys(armedBack)) return play(armedBack, G() * W, false, 0.0f, true);
    }
    // On channel 0 this leaves 131 as the requested cycle, so a repeated request for the original
    // type goes through the selection again.
    return SetAniCycle(131, channel, sheathe, restart);
  };

  if (type >= 0 && type <= 127) {
    int row = type;
    // A dead creature keeps exactly the row asked for; a living one has it replaced according to
    // dialog, weapon and health.
    if (!dead) {
      const int cls = armed ? 1 : 0;
      int setting = 0;
      const int dialog = boredCycles[cls ? kBoredStaffDialog : kBoredDialog];
      if (IsInDialog() && dialog > 0) {
        setting = dialog;
      } else {
        const float max = GetMaxHealth(1);
        int kind = cls ? kBoredStaff : kBored;
        // With a maximum health of 100, 25 or less selects the very exhausted kind and anything
        // above that up to 50 the exhausted one.
        if (health <= 0.25f * max) kind = cls ? kBoredStaffVeryExhausted : kBoredVeryExhausted;
        else if (health <= 0.5f * max) kind = cls ? kBoredStaffExhausted : kBoredExhausted;
        setting = boredCycles[kind];
      }
      if (setting < 0) {
        const int count = set ? set->boredCount : 0;
        // The unsigned cast keeps the remainder from being negative, so the row lies between 0 and
        // count - 1.
        row = count > 0 && world ? int(uint32_t(world->NextRandom()) % uint32_t(count)) : 0;
      } else {
        // A setting of 0 becomes row -1, which fails the check below and ends at row 0.
        row = setting - 1;
      }
    }
    // An unchanged request may still draw a different random row, so playback continues untouched
    // only if the draw matches the last one.
    if (row == lastBoredCycle && unchanged) return true;
    if (channel == 0) lastBoredCycle = row;
    if (!IsCycleUsable(row, set)) {
      Warning("Invalid bored cycle requested: %i", row);
      row = 0;
      // A set without even the first bored row has nothing to play: the channel stops.
      if (!IsCycleUsable(row, set)) {
        stop();
        return false;
      }
    }
    return play(row, (1.0f - slowFactor) * boredCycleScale);
  }
  if (type >= 192 && type <= 255) {
    const int n = set ? set->attackVariantCounts[type - 192] : 0;
    if (n > 0) {
      const int v = world ? int(uint32_t(world->NextRandom()) % uint32_t(n)) : 0;
      // Variants lie 64 rows apart: type 200 with variant 2 is row 328. Each request draws anew,
      // and a variant without keys stops the channel rather than trying another.
      const int row = type + 64 * v;
      if (keys(row)) return play(row, 1.0f);
      Warning("Invalid attack cycle set: %i", type - 192 + 64 * v);
    } else {
      Warning("Invalid attack cycle set: %i", type - 192);
    }
    stop();
    return false;
  }
  // Cubing widens the spread between creatures: 0.9 becomes 0.729 and 1.1 becomes 1.331.
  if (type >= 448 && type <= 450) return play(type, s * s * s);
  switch (type) {
    case 128: case 148: case 155: case 164: {
      if (unchanged) return true;
      const float speed = type == 164 ? W : G() * W;
      // Combat mode, not the requested type, picks the gait here; the type matters only for the
      // speed, where 164 leaves out the speed factor.
      if (combatMode == -2) return play(keys(164) ? 164 : AniCycleSet::kWalk, speed);
      if (combatMode == -1) return play(AniCycleSet::kRun, speed);
      return play(armed && keys(weaponWalk) ? weaponWalk : AniCycleSet::kWalk, speed);
    }
    case 129:
      return play(type, s * s * s);
    case 130: case 136:
      return hit(armed && keys(136) ? 136 : AniCycleSet::kHit);
    case 154:
      return hit(keys(154) ? 154 : (armed && keys(136) ? 136 : AniCycleSet::kHit));
    case 131: case 140: {
      if (unchanged) return true;
      // This speed suits forward rows played in reverse. Outside combat mode -1, rows 140 and 131
      // play without the ratio.
      const float back = G() * W * ratio(GetMoveSpdBack());
      if (combatMode == -1) return keys(131) ? play(131, back) : play(AniCycleSet::kWalk, back, false, 0.0f, true);
      if (armed) {
        if (keys(140)) return play(140, G() * W);
        if (keys(weaponWalk)) return play(weaponWalk, back, false, 0.0f, true);
      }
      if (keys(131)) return play(131, G() * W);
      return play(AniCycleSet::kWalk, back, false, 0.0f, true);
    }
    case 132: case 137:
      return side(132, 137, false);
    case 133: case 138:
      return side(133, 138, true);
    case 156: case 158:
      return side(156, 158, false);
    case 157: case 159:
      return side(157, 159, true);
    case 134: case 139: case 165: case 166: {
      if (unchanged) {
        // The rotation speed can change while the same turn goes on, so the playback speed is
        // refreshed even for an unchanged request.
        turnSpeed();
        return true;
      }
      int row = AniCycleSet::kWalk;
      if (!armed) {
        if (type == 165 || type == 166) row = keys(165) ? 165 : (keys(134) ? 134 : AniCycleSet::kWalk);
        else row = keys(134) ? 134 : AniCycleSet::kWalk;
      } else if ((type == 165 || type == 166) && keys(166)) {
        row = 166;
      } else {
        row = keys(139) ? 139 : (keys(weaponWalk) ? weaponWalk : AniCycleSet::kWalk);
      }
      play(row, G() * W);
      // Has to follow play, because the speed depends on the length of the row just set. Without a
      // total turn angle in the set, the speed given to play remains.
      turnSpeed();
      return true;
    }
    case 160: case 162:
      return backSide(160, 157, 162, 159);
    case 161: case 163:
      return backSide(161, 156, 163, 158);
    case 141: {
      const int row = keys(141) ? 141 : 0;
      play(row, 1.0f - slowFactor, false, 0.0f, sheathe);
      // A row played backwards has to begin at its end.
      if (sheathe) ch.SetTime(ch.GetCycleLength());
      return true;
    }
    case 142: {
      int row = -1;
      if (armed) row = keys(135) ? 135 : (keys(142) ? 142 : -1);
      else if (keys(142)) row = 142;
      if (row >= 0) return play(row, (1.0f - slowFactor) * s);
      // The bored cycle stands in for the missing row, and false tells the caller that the
      // requested action is not playing.
      SetAniCycle(0, channel, sheathe, restart);
      return false;
    }
    case 143:
      return play(keys(143) ? 143 : 0, GetActionSpeedFactor());
    case 144: case 145: case 146: case 147:
      // Without keys no new row is set and the channel is not stopped, unlike a failed attack
      // request.
      if (keys(type)) return play(type, G());
      Warning("Invalid jump cycle set: %i", type);
      return false;
    case 149: case 150: case 151: case 152:
      if (keys(type)) return play(type, G());
      Warning("Invalid dodge cycle set: %i", type);
      return false;
    case 153:
      if (keys(153)) return play(153, s);
      SetAniCycle(0, channel, sheathe, restart);
      return false;
    case -1:
      // An intended stop reports success, whereas the stops above that follow a missing row return
      // false.
      stop();
      return true;
    default:
      Error("Unknown anicycle: %i", type);
      return false;
  }
}
