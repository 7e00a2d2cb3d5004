// Effect spawning of the client build. The world has no effect definitions loaded yet, so
// every name is unknown: the calls warn and spawn nothing.
#include "world/control/WorldCtrl.h"

namespace {

// The effect definition of that name; none are loaded.
const void* FindDefinition(const char* name) {
  (void)name;
  return nullptr;
}

}  // namespace

bool WorldCtrl::SpawnEffect(const char* name, float px, float py, float pz, float angle, WorldElemGridBase* parent,
                            double timeOffset, bool allElements) {
  (void)px, (void)py, (void)pz, (void)angle, (void)parent, (void)timeOffset, (void)allElements;
  if (!FindDefinition(name)) {
    Warning("Effect '%s' not found", name ? name : "");
    return false;
  }
  return true;
}

bool WorldCtrl::SpawnEffectAndCollect(const char* name, float px, float py, float pz, float angle,
                                      WorldElemGridBase* parent, float lifeTime, bool allElements) {
  (void)px, (void)py, (void)pz, (void)angle, (void)parent, (void)lifeTime, (void)allElements;
  if (!FindDefinition(name)) {
    Warning("Effect '%s' not found", name ? name : "");
    return false;
  }
  spawnedEffectCount = 0;
  spawnDepth = 0;
  return true;
}
