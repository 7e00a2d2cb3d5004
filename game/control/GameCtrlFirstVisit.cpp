// The pass over a level's objects when the level is entered for the first time: the elements
// and walls that nothing can change need no network synchronisation, and the lights that
// nothing moves are static.
#include "game/control/GameCtrl.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/view/VSD_LightSource.h"

namespace {

bool HasMovePath(const WorldElem& element) {
  return element.movePath.GetKeyCount() > 0 && element.movePath.GetKeys() != nullptr;
}

// Whether the light can never move: its own path, or the parent it hangs on, decides.
int StaticLightFlag(VSD_LightSource& light) {
  if (HasMovePath(light)) return 0;
  WorldElemBase* parent = light.parent.Get();
  if (!parent) return 1;
  const int kind = parent->elementType;
  if (kind == kElemCreature) return 0;
  if (kind == kElemWall || kind == kElemEffect || kind == kElemNone) return 1;
  const auto* top = dynamic_cast<const WorldElem*>(parent->GetRootParent(true));
  return top && HasMovePath(*top) ? 0 : 1;
}

}  // namespace

void GameCtrl::FinishFirstVisit() {
  for (int i = 0; i < world.GetElementCount(); ++i) {
    WorldElem* element = world.GetElementByOrder(i);
    if (!element || element->netSync != 2) continue;
    // A creature moves, fights and dies on its own: the peers must always see it.
    if (element->IsCreature()) continue;
    if (!element->worldID.IsEmpty() || !element->onInit.IsEmpty() || !element->onCollision.IsEmpty() ||
        !element->onUse.IsEmpty() || !element->onDamage.IsEmpty())
      continue;
    // A pick-up object carrying an item hands it over: the peers must agree on it.
    if (element->pickUp && element->itemRecord) continue;
    element->netSync = 0;
  }
  for (int i = 0; i < world.walls.GetCount(); ++i) {
    VSD_WallIntern* wall = world.walls.GetAt(i);
    if (!wall || wall->netSync != 2) continue;
    if (wall->worldID.IsEmpty() && wall->onCollision.IsEmpty() && wall->onUse.IsEmpty()) wall->netSync = 0;
  }
  for (int i = 0; i < world.lights.GetCount(); ++i) {
    VSD_LightIntern* light = world.lights.GetAt(i);
    if (light && light->staticLight == 255) light->staticLight = StaticLightFlag(*light);
  }
}
