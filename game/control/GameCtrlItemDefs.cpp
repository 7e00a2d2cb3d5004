// Item definitions: the reader of one item entry, the attribute reader, the definitions by
// name, attach points and the reference checks between items and world objects.

#include "game/control/GameCtrl.h"

// Placeholder bodies: the item definition reader replaces them.

void GameCtrl::ReadItemEntry(ConfigFileReader*, ItemBase*, int, bool) {}
void GameCtrl::ReadItemAttribute(ConfigFileReader*, ItemBase*, const ItemBase*, const char*, int, bool, int) {}
void GameCtrl::ReadDamageValues(ConfigFileReader*, int, ItemBase*, const ItemBase*, bool) {}
ItemBase* GameCtrl::GetItemDef(const char* name, bool) {
  const int entry = itemEntries.IsLoaded() && name ? itemEntries.FindEntry(name) : -1;
  return GetItemDefAt(entry);
}
ItemBase* GameCtrl::FindItemDefByName(const char* name) {
  ItemBase* def = GetItemDef(name, false);
  if (!def) Warning("Invalid item name: '%s'", name ? name : "");
  return def;
}
int GameCtrl::GetBodyPartID(const char*) { return 0; }
void GameCtrl::CheckItemReferences() {}
void GameCtrl::ClearItemDefs() { itemDefs.clear(); }
