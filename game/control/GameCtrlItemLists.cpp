// Items from configuration: the item keys of world-object entries and the level's item lists.

#include <cstdint>
#include <string>

#include "core/TextDataFileReader.h"
#include "game/control/GameCtrl.h"
#include "game/data/Inventory.h"

ItemBase* GameCtrl::AddItemsToObject(WorldElem* element, const char* key, int entry, int index, bool* found) {
  bool present = false;
  if (found) *found = false;
  if (!element || !key) return nullptr;
  ConfigFileReader& reader = worldObjectEntries;
  String name;
  float scale[3] = {1.0f, 1.0f, 1.0f};
  bool scaled = false;
  if (reader.GetStringFloat3(key, name, scale[0], scale[1], scale[2], entry, index) == 0) {
    present = scaled = true;
  } else {
    name.Free();
    present = reader.GetString(key, name, entry, index) == 0;
  }
  if (found) *found = present;
  // A controller that loaded no item file (the engine's own) makes no items and checks no
  // names, as with the treasure lists.
  if (!present || name.IsEmpty() || !itemEntries.IsLoaded()) return nullptr;

  ItemBase* item = CreateItemByName(name, true);
  if (!item) {
    const std::string indexed = index < 0 ? std::string(key) : key + std::to_string(index);
    const String place = reader.PlaceOf(entry, indexed.c_str());
    Error("%s: Tried to add unknown item '%s' to object : '%s'", place.CStr(), name.CStr(), element->cfgID.CStr());
    return nullptr;
  }
  if (!element->GetInventory() || element->GetInventory()->GetSlotCount() == 0) element->CreateInventory(-1);
  if (scaled)
    for (int i = 0; i < 3; ++i) {
      item->bodyScale[i] *= scale[i];
      item->bodyScaleLeft[i] *= scale[i];
    }
  // A merged item is deleted by the inventory: only its address is compared afterwards.
  const uintptr_t added = reinterpret_cast<uintptr_t>(item);
  Inventory* inventory = nullptr;
  const int slot = element->AddToInventory(item, 0, &inventory);
  if (slot < 0) {
    DeleteItem(item);
    return nullptr;
  }
  if (!inventory) inventory = element->GetInventory();
  ItemBase* kept = inventory ? inventory->GetEntryObject(slot) : nullptr;
  return reinterpret_cast<uintptr_t>(kept) == added ? kept : nullptr;
}

void GameCtrl::LoadItemList(const char* fileName) {
  itemLists.clear();
  if (!fileName) return;
  ConfigFileReader reader;
  LinkToConstants(reader);
  reader.SetIndexKey("desc");
  bool opened = false;
  try {
    opened = reader.Open(fileName) == 0;
  } catch (const ErrorMsg& error) {
    reader.SetErrorText(error.message);
  }
  if (!opened) {
    Error("%s", reader.GetErrorText());
    return;
  }
  TextDataFileReader tokens;
  tokens.SetConstants(&namedConstants);
  if (!tokens.Load(fileName)) return;
  // Until item definitions are loaded there is nothing to check a name against; the name is
  // kept and resolved when the item is made.
  ReadItemLists(
      reader, tokens, itemLists,
      [this](const char* name) { return !itemEntries.IsLoaded() || GetItemDef(name, false) != nullptr; }, *this);
}
