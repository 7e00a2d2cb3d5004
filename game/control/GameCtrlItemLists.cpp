// Items from configuration: the item keys of world-object entries and the level's item lists.

#include "game/control/GameCtrl.h"

// Placeholder bodies: the item list readers replace them.

ItemBase* GameCtrl::AddItemsToObject(WorldElem*, const char*, int, int, bool* found) {
  if (found) *found = false;
  return nullptr;
}
void GameCtrl::LoadItemList(const char*) { itemLists.clear(); }
