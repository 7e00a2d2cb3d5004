#pragma once
// One item slot: shows the one item of a small inventory (an equipment slot of the hero, or
// the hand while an item is carried) and takes an item dropped on it. A right press uses the
// equipped item; a left press while an item is carried equips it, swaps it with the equipped
// one (the player then holds that), buys it into the slot (offering the equipped item in part
// payment when the gold is short), or sets it into a socket of the equipped item.

#include <cstdint>

#include "engine/gfx/RVM_Texture.h"
#include "game/gui/ItemDragBase.h"

class ItemHolderGui : public ItemDragBase {
 public:
  ItemHolderGui();

  // Binds the slot to an inventory (or none) and forgets the information panel's creature.
  void SetInventory(Inventory* target);

  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;
  void Draw() override;

  // The equipment kind the slot takes (0 weapon, 1 head, 2 body, 100 every kind).
  int32_t slotKind = -1;
  // The creature the information panel of the hovered item is shown for.
  WorldElem* infoOwner = nullptr;
  // Drawn, half transparent, while the slot is empty.
  RVM_Texture emptyPicture;
  // Relative to the field; when wider than 0 the icon goes here instead of the whole field.
  RVM_Rect iconRect;
  int32_t showCount = 0;
  // Written into an item's slot byte when it is equipped through this slot.
  uint8_t slotId = 255;

 private:
  ItemBase* GetSlotItem() const;
  void DropHeld();
  // The held item fits the slot and its owner: into the slot, swapped or bought.
  void Equip(ItemBase* held);
};

// The hero's three equipment slots at their places in the character and trade windows, each
// told the kind it takes.
void PlaceEquipmentSlots(ItemHolderGui& head, ItemHolderGui& body, ItemHolderGui& weapon);
