#pragma once
// One emitter of a world object: a trail ("trace:" texture) or an effect emitted over time or
// distance from a point of the object's scene. Objects, items and action effects keep a list
// of them.

#include "core/String.h"
#include "core/Vector.h"

class File;
class VisualEffect;
class RVM_Mesh;
class RVM_3dObject;

struct EffectEmitterInfo {
  String traceTexture;           // a trail's texture (the value after "trace:")
  bool traceFlag = false;        // "TraceEffectFlag"
  float traceLifeTime = 0.1f;    // "TraceEffectLifeTime"
  float traceTexScale = 1.0f;    // "TraceEffectTexScale"
  int entry = -1;                // the configuration entry it was read from
  int emitterNumber = 0;         // the key's index minus 1
  VisualEffect* effect = nullptr;  // the emitted effect; none for a trail
  RVM_Mesh* meshObject = nullptr;  // "EmitEffectObject" resolved in the object's scene
  float position[3] = {0, 0, 0};   // "EmitEffectPos"
  float carriedValue = 0.0f;       // stored with the emitter; no key sets it
  float perTime = 0;               // emissions per second
  float perWay = 0;                // emissions per unit of distance moved
  bool random = false;             // "EmitEffectRand"
  String objectName;               // "EmitEffectObject" when no scene was given
  // Run-time state: the two flags and the emission's running vectors.
  bool runFlags[2] = {false, false};
  float runVectors[2][3] = {{0, 0, 0}, {0, 0, 0}};
  // The draw's placement state: the bone the entry follows in place of its own object (an
  // equipment entry's creature bone), whether one emission is due now, whether the entry came
  // from an equipped item, whether its time is over (deleted at the next draw), the world
  // points of the last two draws and of this one, the path tangent at the previous point,
  // the path not yet used up by whole emissions and the draws since the entry was added.
  RVM_3dObject* bone = nullptr;
  bool emitNow = false, fromEquipment = false, ended = false;
  Vec3 currentPoint, previousPoint, newPoint, previousTangent;
  float carriedDistance = 0.0f;
  int32_t updateCount = 0;
  // Emissions per unit of path: "EmitEffectPerWay", for a trail without it 0.3.
  float GetDensity() const { return perWay > 0.0f ? perWay : (traceTexture.IsEmpty() ? 0.0f : 0.3f); }

  // The values of a freshly read record: no effect or trail, position 0, one emission per
  // second, none per distance, random, run-time state cleared.
  void Reset();
  // Written only when it is not a trail and both run-time flags are clear.
  bool IsSaved() const;
  // The emitter record: effect name, position, rates per time and per distance, random flag,
  // the carried value and the emitting object's name. Load resolves the effect name in the
  // controller's effect table (an unknown name leaves no effect).
  bool Save(File& file) const;
  bool Load(File& file);
  // The fewest bytes one record takes (both names empty).
  static constexpr int kMinRecordBytes = 33;
  // Same effect, position, both rates, random flag and trail life time (the stacking test).
  bool SameEmission(const EffectEmitterInfo& other) const;
};
