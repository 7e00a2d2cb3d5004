// Moving items: creation by name, pick-up, drop, take and transfer with their scripts.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "game/data/Inventory.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"

namespace {

// The object id of the inventory's owner, -1 without inventory or owner.
int OwnerId(const Inventory* inventory) {
  const WorldElem* owner = inventory ? inventory->GetOwner() : nullptr;
  return owner ? owner->objectId : -1;
}

// The element's state travels with its item while the item lies in an inventory: the world
// ID and the eight script values (the item's text3 and extraValues).
void StoreElementStateInItem(const WorldElem& element, ItemBase& item) {
  item.text3 = element.worldID;
  std::copy(std::begin(element.scriptValues), std::end(element.scriptValues), item.extraValues);
}

// The way back from StoreElementStateInItem: DropItem calls it with the new element's record, so
// an item picked up and dropped again has the world ID and script values it had on the ground.
void TakeElementStateFromItem(WorldElem& element, const ItemBase& item) {
  element.worldID = item.text3;
  std::copy(std::begin(item.extraValues), std::end(item.extraValues), element.scriptValues);
}

// A world element, not a wall, an effect or nothing.
WorldElem* AsWorldElement(WorldElemGridBase* created) {
  if (!created) return nullptr;
  const int16_t type = created->GetType();
  if (type == kElemNone || type == kElemWall || type == kElemEffect) return nullptr;
  return dynamic_cast<WorldElem*>(created->AsElementBase());
}

}  // namespace

// --- creation and pictures ---------------------------------------------------------------------

ItemBase* GameCtrl::CreateItemByName(const String& name, bool improve) {
  // The caller gets a copy of the definition and owns it, so it may change count or scale without
  // touching the definition; AddItemsToObject, for one, deletes the item when no slot takes it.
  // The icon is loaded first, so the copy is taken from a definition that already has its picture.
  ItemBase* def = GetItemDef(name.CStr(), false);
  if (!def) {
    Warning("Invalid item name: '%s'", name.CStr());
    return nullptr;
  }
  LoadItemIcon(def);
  ItemBase* item = NewItem();
  if (!item) return nullptr;
  def->CopyTo(*item);
  if (improve) DropTreasure(item, -1, -1.0f);
  return item;
}

RVM_Texture* GameCtrl::GetItemIcon(const char* itemId) {
  ItemBase* def = GetItemDef(itemId, false);
  if (!def) {
    Warning("Invalid itemID: '%s'", itemId ? itemId : "");
    return nullptr;
  }
  return LoadItemIcon(def);
}

RVM_Texture* GameCtrl::LoadItemIcon(ItemBase* definition) {
  if (!definition) return nullptr;
  if (definition->picture) return definition->picture;
  // Without a device (the dedicated server, tests) or without a picture file a definition
  // still answers with a picture: the shared empty one, so that nothing takes the definition
  // for a missing one.
  if (definition->img.IsEmpty() || g_NoTextures || !g_Gfx || !g_Gfx->IsDeviceCreated()) {
    // The placeholder is stored like a real picture, so the next call returns it at the check
    // above.
    definition->picture = &itemIconPlaceholder;
    return definition->picture;
  }
  auto icon = std::make_unique<RVM_Texture>();
  g_Gfx->LoadTexture(icon.get(), definition->img.CStr());
  // The definition only points to the texture; itemIcons owns it, so an entry may not leave that
  // list while a definition still uses it.
  definition->picture = icon.get();
  itemIcons.push_back(std::move(icon));
  definition->img.Free();
  return definition->picture;
}

// --- the transfer scripts ----------------------------------------------------------------------

void GameCtrl::TransferItem(ItemBase* item, Inventory* from, Inventory* to, int count, WorldElem* element) {
  // Nothing is moved here: only the scripts of a move run, and the callers do the moving. The
  // item's onTransfer comes first, then the script of the giving owner, then that of the receiving
  // one.
  if (!item) return;
  // A transfer started by a script of a running transfer is refused: the obj values of the
  // outer one stay as they are.
  if (m_SaveObjScriptVariablesCount != 0) {
    Warning("internal error: m_SaveObjScriptVariablesCount != 0");
    return;
  }
  // From here on every way out has to restore the values: the normal end, the return without a
  // usable element and the catch block.
  SaveObjScriptVariables();
  const int fromOwner = OwnerId(from), toOwner = OwnerId(to);
  WorldElem* temporary = nullptr;
  ItemBase* temporaryRecord = nullptr;
  // The temporary element gets its own record back before it is deleted, so that it does not go
  // while holding the caller's item. Clearing the pointer makes a second call harmless, which
  // happens when an owner's script throws after the item's script has finished.
  auto releaseTemporary = [&]() {
    if (!temporary) return;
    temporary->itemRecord = temporaryRecord;
    if (temporary->objectId >= 0 && world.IsObj(temporary->objectId)) world.DelObj(temporary->objectId, true);
    else delete temporary;
    temporary = nullptr;
  };
  try {
    if (!item->onTransfer.IsEmpty()) {
      // The item's script sees giver, receiver, count and element in 0 to 3, with -1 for a side
      // without an owner. Three pieces picked up from the ground give -1, the picker's id, 3 and
      // the id of the element lying there.
      scriptObjects[0] = fromOwner;
      scriptObjects[1] = toOwner;
      scriptObjects[2] = count;
      // An item in an inventory has no element, but its script expects one, so an element is made
      // from objId for the length of the call and lent the item.
      if (!element) {
        const int entry = item->objId.IsEmpty() ? -1 : FindWorldObjectIndex(item->objId.CStr());
        WorldElemGridBase* created = nullptr;
        if (entry >= 0) {
          world.BeginSilentCreation();
          try {
            created = CreateWorldObject(entry, true, false, false, false, 0.0f, nullptr, 0.0f, nullptr, -1);
          } catch (...) {
            // Silent creation must end on the failing path too, or it would stay switched on for
            // whatever is created next.
            world.EndSilentCreation();
            throw;
          }
          world.EndSilentCreation();
        }
        temporary = AsWorldElement(created);
        if (!temporary) {
          Error("Tried to transfer none WorldElem item");
          RestoreObjScriptVariables();
          return;
        }
        temporaryRecord = temporary->itemRecord;
        temporary->itemRecord = item;
        element = temporary;
      }
      scriptObjects[3] = element->objectId;
      world.CallScript(item->onTransfer.CStr(), nullptr, 1, 0, "onTransfer", 0, 255);
      releaseTemporary();
    }
    WorldElem* owner = from ? from->GetOwner() : nullptr;
    // Each owner's script gets the other side in 1 and the change as seen by that owner in 2. When
    // 3 pieces go from A to B, A's script sees B's id and -3, B's script sees A's id and 3.
    if (owner && !owner->onInventoryTransfer.IsEmpty()) {
      scriptObjects[1] = toOwner;
      scriptObjects[2] = -count;
      world.RunInlineScript(owner->onInventoryTransfer.CStr(), owner, 0.0f, 1, "OnInventoryTransfer", 255);
    }
    owner = to ? to->GetOwner() : nullptr;
    if (owner && !owner->onInventoryTransfer.IsEmpty()) {
      scriptObjects[1] = fromOwner;
      scriptObjects[2] = count;
      world.RunInlineScript(owner->onInventoryTransfer.CStr(), owner, 0.0f, 1, "OnInventoryTransfer", 255);
    }
  } catch (...) {
    releaseTemporary();
    RestoreObjScriptVariables();
    throw;
  }
  RestoreObjScriptVariables();
}

// --- picking up --------------------------------------------------------------------------------

bool GameCtrl::PickUpItem(CreatureObj* creature, WorldElem* element) {
  // Only asks for the pick-up: the transfer scripts run here, while the item changes hands in
  // ProcessPickupEvent. With 10 pieces on the ground and room for 4, the event asks for 4.
  if (!creature || !element || !element->pickUp || !element->itemRecord) return false;
  ItemBase* item = element->itemRecord;
  const int n = std::min(creature->GetAcceptableCount(item), item->count);
  if (n <= 0) {
    world.QueueSoundEvent("CanNotPickUp", -1);
    return false;
  }
  TransferItem(item, nullptr, creature->GetInventory(), n, element);
  PickupEventRecord record;
  // The event names both objects by identifier, not by pointer, because either may be gone when it
  // is processed.
  record.picker = WorldCtrl::MakeObjIdentifier(creature);
  record.element = WorldCtrl::MakeObjIdentifier(element);
  record.amount = n;
  AddNetEvent(WorldEvent(WorldEvent::kPickup, &record, int32_t(sizeof record)));
  return true;
}

// Carries out what PickUpItem asked for and checks everything again, since the stack or the room
// may have changed meanwhile. With force the picker's capacity does not reduce the amount, and a
// missing picker does not stop the pieces from leaving the ground.
void GameCtrl::ProcessPickupEvent(const PickupEventRecord& record, bool force) {
  WorldElem* picker = record.picker.id >= 0 ? world.GetObjByIdentifier(record.picker) : nullptr;
  WorldElem* element = record.element.id >= 0 ? world.GetObjByIdentifier(record.element) : nullptr;
  if (!element) return;
  ItemBase* item = element->itemRecord;
  if (!item) {
    if (IsSinglePlayerMode()) world.QueueSoundEvent("GuiError", -1);
    return;
  }
  int amount = record.amount;
  // Zero stands for the whole stack, and a request for more than is left is cut: 5 asked for with
  // 3 lying there gives 3.
  if (amount == 0 || amount > item->count) amount = item->count;
  if (amount <= 0) {
    Warning("internal error: amount <= 0 in GameCtrl::ProcessPickupEvent");
    return;
  }
  if (!picker) {
    if (!force) return;
    if (amount < item->count) item->count -= amount;
    else world.DelObj(element->objectId, true);
    return;
  }
  const int capacity = picker->GetAcceptableCount(item);
  // An unforced pick-up takes what fits: 5 pieces with room for 2 become 2, and 3 stay on the
  // ground.
  if (!force && capacity < amount) {
    amount = capacity;
    if (amount < 1) {
      world.QueueSoundEvent("GuiError", -1);
      return;
    }
  }
  // This has to come before the split and the deletion below: a split-off part is copied from the
  // item as it is now, and after a full pick-up the element no longer exists.
  StoreElementStateInItem(*element, *item);
  if (picker == GetMainCharacter()) {
    world.QueueSoundEvent("ItemPickedUp", -1);
    // The line names the pieces the picker gets.
    wString line(u"|Cada68d");
    line += GetGuiText("logmsg", "pickedup");
    line += u" |Cdadada";
    line += GetItemDisplayName(item);
    if (amount > 1) {
      char number[24];
      const int length = std::snprintf(number, sizeof number, " (%i)", amount);
      char16_t wide[24] = {};
      for (int i = 0; i < length && i < 23; ++i) wide[i] = char16_t(number[i]);
      line += wide;
    }
    world.AddLogMessage(line, 4.0f, false);
  }
  // The part is a new item and the original stays on the ground with the rest: taking 4 of 10
  // leaves 6, and a refused part brings it back to 10.
  if (amount < item->count) {
    ItemBase* part = NewItem();
    if (!part) return;
    item->CopyTo(*part);
    part->count = amount;
    item->count -= amount;
    // When the picker has no room after all, the pieces stay on the ground.
    if (picker->AddToInventory(part, 0) < 0) {
      item->count += amount;
      DeleteItem(part);
    }
    return;
  }
  // The element lets go of the item before the inventory gets it, because an inventory may delete
  // an item it merges, and the element is deleted afterwards. A refused item is hung back on the
  // element.
  element->itemRecord = nullptr;
  if (picker->AddToInventory(item, 0) < 0) {
    element->itemRecord = item;
    return;
  }
  world.DelObj(element->objectId, true);
}

// --- dropping ----------------------------------------------------------------------------------

int GameCtrl::DropItem(ItemBase* item, Inventory* from, WorldElem* dropper, float minDistance, float angleOffset,
                       float fadeIn) {
  // Puts a copy of the item on the ground and returns the new element's id, or -1. The item itself
  // stays with the caller, who has to take it out of its inventory and delete it, as MoveItem
  // does.
  if (!item) return -1;
  if (!dropper) dropper = GetMainCharacter();
  if (!dropper) return -1;
  const int entry = item->objId.IsEmpty() ? -1 : FindWorldObjectIndex(item->objId.CStr());
  if (entry < 0) return -1;
  const Vec2 at = dropper->GetPos();
  const float position[2] = {at.x, at.y};
  WorldElemGridBase* created =
      CreateWorldObject(entry, true, false, false, true, dropper->GetAngle(), position, 0.0f, nullptr, -1);
  if (!created) return -1;
  WorldElem* element = AsWorldElement(created);
  if (!element) {
    Error("Tried to drop none WorldElem item");
    return -1;
  }

  Inventory* own = dropper->GetInventory();
  // For the scripts, an item dropped out of somebody else's inventory is first handed to the
  // dropper. Comparing the owners as well keeps this from happening between two inventories of the
  // same owner.
  if (from && own && own != from && own->GetOwner() != from->GetOwner())
    TransferItem(item, from, own, item->count, nullptr);
  TransferItem(item, from, nullptr, item->count, nullptr);

  ItemBase* carried = NewItem();
  if (carried) item->CopyTo(*carried);
  // The record the element was created with gives way to the copy, which brings the count and the
  // other values of the dropped item.
  DeleteItem(element->itemRecord);
  element->itemRecord = carried;
  element->SetZ(dropper->GetLocalZ());
  element->alwaysOnGround = dropper->alwaysOnGround;

  // When no place beside the dropper is found, an element without collisions lies at the dropper's
  // own position, and any other goes to a random point on a circle around it. With a hit radius of
  // 40 and a minimum distance of 0, a draw of 0.25 puts it 40 units along the y axis.
  if (!world.PlaceBeside(dropper, element, minDistance, angleOffset)) {
    element->SetAngle(dropper->GetAngle());
    if (element->noCollisions) {
      element->SetPos(at.x, at.y);
    } else {
      const float r = std::max(dropper->GetRadiusForHits(), minDistance);
      const float a = world.NextRandomFloat() * 6.2831855f;
      element->SetPos(at.x + std::cos(a) * r, at.y + std::sin(a) * r);
    }
  }
  if (fadeIn > 0.0f) world.FadeInObj(element, fadeIn, true);
  if (carried) TakeElementStateFromItem(*element, *carried);
  // The walls an item carries follow its position and angle, so they are placed only after both
  // are final.
  if (auto* object = dynamic_cast<ItemObj*>(element)) object->PlaceWallChildren();
  world.QueueSoundEvent("ItemDropped", -1);
  return element->objectId;
}

// --- taking between inventories ----------------------------------------------------------------

bool GameCtrl::TakeItem(ItemBase* item, Inventory* from, Inventory* to, int count, bool equip, bool interactive) {
  if (!item || !from || !to) {
    if (interactive) world.QueueSoundEvent("GuiError", -1);
    return false;
  }
  if (interactive) {
    CreatureObj* hero = GetMainCharacter();
    if (!hero || hero->IsDead()) {
      world.QueueSoundEvent("GuiError", -1);
      return false;
    }
  }
  int n = 1;
  // A count of -2 means the whole stack, and larger counts are cut to it: from a stack of 5, 3
  // gives 3 while -2 and 9 give 5. A single item moves whatever the count says.
  if (item->count > 1) n = std::min(count == -2 ? item->count : count, item->count);
  // Asking for no pieces counts as done, so a result of true does not prove that something moved.
  if (n <= 0) return true;
  if (interactive) item->PlayDropSound();
  return MoveItem(from, item, to, n, equip);
}

// Tries three ways in turn: equipping a single piece through the target's owner, moving the pieces
// into the target, and swapping with the one item that occupies it. True is also returned when the
// item is not in the source, or when the owner refuses to equip it.
bool GameCtrl::MoveItem(Inventory* from, ItemBase* item, Inventory* to, int n, bool equip) {
  if (!from || !item || !to || n <= 0) return false;
  const int oldCount = item->count;
  n = std::min(n, oldCount);
  // The accept test sees the pieces that move; every way that moves nothing puts the old
  // count back.
  item->count = n;
  // All or nothing: with room for 3 of the 4 pieces asked for, none are moved this way.
  if (to->GetAcceptableCount(item) >= n) {
    const int slot = from->IndexOf(item);
    if (slot < 0) {
      item->count = oldCount;
      return true;
    }
    WorldElem* owner = to->GetOwner();
    if (equip && n == 1 && owner) {
      // From a larger stack one piece is equipped and the rest stays where it was.
      ItemBase* moving = item;
      if (oldCount > 1) {
        moving = NewItem();
        if (!moving) {
          item->count = oldCount;
          return false;
        }
        item->CopyTo(*moving);
        moving->count = 1;
      }
      Inventory* taken = nullptr;
      // The owner picks the inventory and reports it in taken. The piece is added before the
      // source changes, so a refusal only needs the count put back and the copy deleted.
      const int placed = owner->AddToInventory(moving, 1, &taken);
      if (placed < 0) {
        if (moving != item) DeleteItem(moving);
        item->count = oldCount;
        return true;
      }
      if (moving != item) item->count = oldCount - 1;
      else from->RemoveEntry(slot, false);
      // The piece may have been merged into a stack and deleted, so the scripts get whatever lies
      // in the reported slot now.
      ItemBase* now = taken ? taken->GetEntryObject(placed) : nullptr;
      if (now) TransferItem(now, from, to, 1, nullptr);
      return true;
    }
    ItemBase* rest = nullptr;
    // The original item travels and a copy stays behind: moving 4 of 10 sends the item with 4 and
    // leaves a new one with 6. The copy is made before anything is removed, so a failure here
    // leaves both inventories as they were.
    if (n < oldCount) {
      rest = NewItem();
      if (!rest) {
        item->count = oldCount;
        return false;
      }
      item->CopyTo(*rest);
      rest->count = oldCount - n;
    }
    from->RemoveEntry(slot, false);
    const int placed = to->AddItem(item);
    if (placed < 0) {
      // Nothing went in after all: the stack goes back whole.
      DeleteItem(rest);
      item->count = oldCount;
      // DropItem works on a copy, so the original is deleted after it.
      if (from->AddItem(item) < 0) {
        DropItem(item, nullptr, nullptr, 0.0f, 0.0f, 0.5f);
        DeleteItem(item);
      }
      world.QueueSoundEvent("GuiError", -1);
      return false;
    }
    // The rest goes back only if it fits as a whole; otherwise it falls to the ground beside the
    // main character.
    if (rest && (from->GetAcceptableCount(rest) < rest->count || from->AddItem(rest) < 0)) {
      DropItem(rest, nullptr, nullptr, 0.0f, 0.0f, 0.5f);
      DeleteItem(rest);
    }
    if (ItemBase* now = to->GetEntryObject(placed)) TransferItem(now, from, to, now->count, nullptr);
    return true;
  }

  item->count = oldCount;
  const int slot = from->IndexOf(item);
  if (slot < 0) return true;
  ItemBase* other = to->GetKind() == 1 && to->GetCount() == 1 ? to->GetItem(0) : nullptr;
  // The source is asked about the other item while it still holds its own, so the swap is given up
  // before anything has been taken out.
  if (other && other != item && from->GetAcceptableCount(other) >= other->count) {
    const int otherSlot = to->GetSlotIndexAt(0);
    // Both items are taken out before either is put in, so each finds the other's place free.
    from->RemoveEntry(slot, false);
    to->RemoveEntry(otherSlot, false);
    // Each goes into the other's inventory; should one not fit after all it goes back (or,
    // with no room there either, to the ground).
    auto place = [this](ItemBase* piece, Inventory* target, Inventory* back) -> ItemBase* {
      int at = target->AddItem(piece);
      if (at >= 0) return target->GetEntryObject(at);
      at = back->AddItem(piece);
      if (at >= 0) return nullptr;
      DropItem(piece, nullptr, nullptr, 0.0f, 0.0f, 0.5f);
      DeleteItem(piece);
      return nullptr;
    };
    ItemBase* itemNow = place(item, to, from);
    ItemBase* otherNow = place(other, from, to);
    // Only an item that reached the other side runs its scripts; place returns null for one that
    // went back or to the ground.
    if (itemNow) TransferItem(itemNow, from, to, 1, nullptr);
    if (otherNow) TransferItem(otherNow, to, from, 1, nullptr);
    return true;
  }
  world.QueueSoundEvent("GuiError", -1);
  world.ShowMessage(1.5f, u"InvFull");
  return false;
}

// --- use ---------------------------------------------------------------------------------------

void GameCtrl::UseInventoryItem(ItemBase* item, int index) {
  CreatureObj* hero = GetMainCharacter();
  if (!item || !hero || hero->IsDead() || !IsLocalControl()) return;
  Inventory* inventory = hero->GetInventory();
  if (!inventory) return;
  // The index is only a hint: if the item no longer lies there, it is looked for by its address,
  // and an item that has left the inventory is not used.
  if (index < 0 || index >= inventory->GetCount() || inventory->GetItem(index) != item) {
    index = -1;
    for (int i = 0; i < inventory->GetCount(); ++i)
      if (inventory->GetItem(i) == item) index = i;
    if (index < 0) return;
  }
  hero->UseItem(inventory, index);
}
