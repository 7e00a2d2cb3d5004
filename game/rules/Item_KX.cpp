/*
 * Copies, saves and loads what the game adds to an item, and reads its socket count from its
 * abilities. Save and Load must keep one order after the base record: counted socket names,
 * counted strategy names, tier. Strategies are stored by name and looked up again on load, since
 * pointers mean nothing in a file.
 */
#include "game/rules/Item_KX.h"

#include <algorithm>

#include "core/File.h"
#include "game/control/GameCtrl.h"
#include "game/data/KI_Strategy.h"

namespace {

// A string record takes at least its 4-byte length.
constexpr int kMinStringBytes = 4;

}  // namespace

Item_KX* Item_KX::Create() const { return new Item_KX(); }

int Item_KX::GetSocketCount() const {
  for (int i = 0; i < abilities.GetCount(); ++i) {
    const ItemAbility* ability = abilities.GetAt(i);
    if (ability->key == 107) return ability->subKey;
  }
  return 0;
}

void Item_KX::CopyTo(rkDynamicObject& target) const {
  ItemBase::CopyTo(target);
  auto* item = dynamic_cast<Item_KX*>(&target);
  // A target of another class keeps just the base copy made above.
  if (!item || item == this) return;
  item->socketItems = socketItems;
  item->weaponStrategies = weaponStrategies;
  item->tier = tier;
}

bool Item_KX::Save(File& file, int flags) const {
  if (!ItemBase::Save(file, flags)) return false;
  // The capped count also bounds the loop, so the number written matches the strings that follow:
  // 70000 names would store 65535.
  const uint16_t sockets = uint16_t(std::min(socketItems.GetCount(), 0xFFFF));
  bool ok = file.Write(sockets);
  for (int i = 0; i < sockets && ok; ++i) ok = file.WriteString(*socketItems.GetAt(i));
  const uint16_t strategies = uint16_t(std::min(weaponStrategies.GetCount(), 0xFFFF));
  ok = ok && file.Write(strategies);
  for (int i = 0; i < strategies && ok; ++i) ok = file.WriteString(weaponStrategies.GetAt(i)->name);
  return ok && file.Write(tier);
}

bool Item_KX::Load(File& file, int version, int flags) {
  if (!ItemBase::Load(file, version, flags)) return false;
  // A negative version means the file's own.
  const int v = version < 0 ? int(file.GetVersion()) : version;
  weaponStrategies.Clear();
  socketItems.Clear();
  uint16_t sockets = 0;
  if (!file.Read(sockets) || !CheckRecordCount(file, sockets, kMinStringBytes, "socket")) return false;
  for (int i = 0; i < sockets; ++i) {
    String socket;
    if (!file.ReadString(socket) || socketItems.Add(socket) < 0) return false;
  }
  uint16_t strategies = 0;
  if (!file.Read(strategies) || !CheckRecordCount(file, strategies, kMinStringBytes, "strategy")) return false;
  for (int i = 0; i < strategies; ++i) {
    String name;
    if (!file.ReadString(name)) return false;
    KI_Strategy* strategy = g_GameCtrl ? g_GameCtrl->GetWorld().GetStrategyEntry(name.CStr(), false) : nullptr;
    // An unknown strategy is reported and dropped while loading goes on, so the next save no
    // longer names it.
    if (strategy) {
      weaponStrategies.Add(strategy);
    } else if (g_GameCtrl) {
      g_GameCtrl->Warning("Item load: strategy '%s' unknown", name.CStr());
    } else {
      file.Warning("Item load: strategy '%s' unknown", name.CStr());
    }
  }
  // Records before version 271 hold no tier; the reset keeps a reused item from retaining its old
  // one.
  tier = 0;
  return v < 271 || file.Read(tier);
}
