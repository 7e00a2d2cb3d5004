#pragma once
// One emitter of a world object: a trail ("trace:" texture) or an effect emitted over time or
// distance from a point of the object's scene. Objects and action effects keep a list of them.

#include "core/String.h"

class VisualEffect;
class RVM_Mesh;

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
  float perTime = 0;               // emissions per second
  float perWay = 0;                // emissions per unit of distance moved
  bool random = false;             // "EmitEffectRand"
  String objectName;               // "EmitEffectObject" when no scene was given
};
