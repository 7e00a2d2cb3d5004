// Effect spawning of the client build: a name must be a definition of the world's effect
// system; the effect objects themselves come with the rest of the effect system.
#include "world/control/WorldCtrl.h"

bool WorldCtrl::SpawnEffect(const char* name, float px, float py, float pz, float angle, WorldElemGridBase* parent,
                            double timeOffset, bool allElements) {
  (void)px, (void)py, (void)pz, (void)angle, (void)parent, (void)timeOffset, (void)allElements;
  if (!effectSystem.FindEffect(name)) {
    Warning("Effect '%s' not found", name ? name : "");
    return false;
  }
  return true;
}

bool WorldCtrl::SpawnEffectAndCollect(const char* name, float px, float py, float pz, float angle,
                                      WorldElemGridBase* parent, float lifeTime, bool allElements) {
  (void)px, (void)py, (void)pz, (void)angle, (void)parent, (void)lifeTime, (void)allElements;
  if (!effectSystem.FindEffect(name)) {
    Warning("Effect '%s' not found", name ? name : "");
    return false;
  }
  spawnedEffectCount = 0;
  spawnDepth = 0;
  return true;
}
