// The world-object factory and the level's object and wall configuration (filled in by the
// object-configuration loaders).

#include "game/control/GameCtrl.h"

ConfigFileReader* GameCtrl::LoadLevelObjectCfg() { return &worldObjectEntries; }
ConfigFileReader* GameCtrl::LoadLevelWallCfg() { return &wallEntries; }

WorldElemGridBase* GameCtrl::CreateWorldObjectFromConfig(int, WorldObjectCreateOptions& options) {
  options.isStartPos = false;
  return nullptr;
}

WorldElemGridBase* GameCtrl::CreateWorldObject(int entry, bool addToWorld, bool readItem, bool readAttackData,
                                               bool full, float angle, const float* position, float height,
                                               WorldElem* parent, int owner, bool* isStartPos) {
  WorldObjectCreateOptions options;
  options.addToWorld = addToWorld;
  options.readItem = readItem;
  options.readAttackData = readAttackData;
  options.createChildren = options.createBoxAndWallChildren = options.createEffectChildren = full;
  options.restoring = !full;
  options.angle = angle;
  if (position) {
    options.hasPos = true;
    options.pos[0] = position[0];
    options.pos[1] = position[1];
  }
  options.height = height;
  options.parent = parent;
  options.owner = owner;
  WorldElemGridBase* element = CreateWorldObjectFromConfig(entry, options);
  if (isStartPos) *isStartPos = options.isStartPos;
  return element;
}

WorldElemGridBase* GameCtrl::GetWorldObjectDef(const char* name, bool* isStartPos, bool addToWorld, bool readItem,
                                               bool full, bool readAttackData, float angle, const float* position,
                                               float height, WorldElem* parent, int owner) {
  const int entry = FindWorldObjectIndex(name);
  if (entry < 0) {
    Error("World object '%s' not found", name);
    return nullptr;
  }
  return CreateWorldObject(entry, addToWorld, readItem, readAttackData, full, angle, position, height, parent,
                           owner, isStartPos);
}

void GameCtrl::ReadEmitEffects(DynaMem<EffectEmitterInfo, 2, 1>&, ConfigFileReader*, int, RVM_3dScene*) {}
