// The controller's small requests: the level-reset and restart events that the scripts send
// through the world-event queue, the render-skip request, the engine's targetability rule and
// the rebuild after a device reset.
#include <algorithm>

#include "core/Log.h"
#include "game/control/GameCtrl.h"

void GameCtrl::SendByteEvent(uint8_t value) { AddNetEvent(WorldEvent(WorldEvent::kLevelReset, &value, 1)); }

void GameCtrl::RequestRestart(uint8_t mode) {
  AddNetEvent(WorldEvent(WorldEvent::kRestart, &mode, 1));
  RequestDoNotDrawFrames(1);
}

void GameCtrl::RequestDoNotDrawFrames(int count) { renderSkipCounter = std::max(renderSkipCounter, count); }

// An element the player can aim at: one with a use script, a container that is not a
// creature, or an item lying to be picked up. The engine's creatures pass none of these.
bool GameCtrl::IsObjectTargetable(WorldElem* object) {
  if (!object) return false;
  if (!object->onUse.IsEmpty()) return true;
  if (object->elementType != kElemCreature && object->GetInventory()) return true;
  return object->pickUp && object->itemRecord;
}

void GameCtrl::RecreateSurfaces() {
  WriteLog("RecreateSurfaces");
  world.RecreateGraphics();
  InvalidateFrozenFrame();
  frozenFrame.reset();
  lastRenderTime = -1.0;
  LayoutGuis();
  SetupProjection();
}
