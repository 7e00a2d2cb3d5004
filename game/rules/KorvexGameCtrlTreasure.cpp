// Treasure: random items and gold from the treasure lists and item lists into a receiver's
// inventory, the treasure hook and the treasure keys of world-object entries.

#include "game/rules/KorvexGameCtrl.h"

// Placeholder bodies: the treasure code replaces them.

ItemBase* KorvexGameCtrl::CreateTreasure(const char*, WorldElem*, float, float, bool, int, int, float, float, float) {
  return nullptr;
}
ItemBase* KorvexGameCtrl::CreateTreasureItem(int, float, bool, int, float) { return nullptr; }
int KorvexGameCtrl::DropTreasure(ItemBase* item, int enchantMode, float enchantParam) {
  return GameNetworkNode::DropTreasure(item, enchantMode, enchantParam);
}
void KorvexGameCtrl::AddItemListTreasure(WorldElem*, int, float, float, float, float) {}
void KorvexGameCtrl::ReadWorldObjectEntry(WorldElem* element, int entry, WorldObjectCreateOptions& options) {
  GameNetworkNode::ReadWorldObjectEntry(element, entry, options);
}
