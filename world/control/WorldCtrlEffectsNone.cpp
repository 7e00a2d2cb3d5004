// Effect spawning of the server build: the server has no visual effects, so the calls spawn
// nothing, report nothing and return false.
#include "world/control/WorldCtrl.h"

bool WorldCtrl::SpawnEffect(const char*, float, float, float, float, WorldElemGridBase*, double, bool) {
  return false;
}

bool WorldCtrl::SpawnEffectAndCollect(const char*, float, float, float, float, WorldElemGridBase*, float, bool) {
  return false;
}

bool WorldCtrl::SpawnEffectDefinition(VisualEffect*, float, float, float, float, WorldElemGridBase*, float, bool) {
  return false;
}

void WorldCtrl::SpawnObject(VisualEffect*, float, float, float, float, WorldElemGridBase*, float, double, bool) {}

EffectObj* WorldCtrl::NewEffect() { return nullptr; }
