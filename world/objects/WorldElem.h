#pragma once
// The world's elements as the game controller sees them: kind, position, facing, the
// treasure-dropped mark, an inventory and the use action; creatures add level, class bits
// and the can-act query. The element class tree fills these in.

#include <cstdint>

#include "core/SmartPtr.h"
#include "core/String.h"

class Inventory;
class ItemBase;

class WorldElem : public virtual SmartClass {
 public:
  // Element kinds: 2 light, 4 creature, 5 projectile, 6 object, 7 wall, 8 event, 9 effect.
  explicit WorldElem(int kind = 0) : kind(kind) {}
  ~WorldElem() override = default;

  // The element's own use action; false stops the controller's use handling.
  virtual bool Use(int mode, int a, int b) {
    (void)mode, (void)a, (void)b;
    return true;
  }
  virtual String GetDisplayName() const { return name; }

  int GetKind() const { return kind; }
  Inventory* GetInventory() const { return inventory; }

  int kind;
  int32_t objectId = -1;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float angle = 0.0f;  // facing, radians
  uint8_t treasureDropped = 0;
  Inventory* inventory = nullptr;  // not owned
  String name;
  String useScript;              // run when the element is used; empty for none
  bool canPickUp = false;
  ItemBase* carriedItem = nullptr;  // the item an item element carries
};

class CreatureObj : public WorldElem {
 public:
  CreatureObj() : WorldElem(4) {}

  // True while the creature cannot act (stunned, dying ...).
  virtual bool CannotAct() const { return cannotAct; }
  // Recomputes the values derived from level and equipment.
  virtual void RefreshValues() { ++refreshCount; }
  // The inventory of equipment slot 0, 1 or 2 (each holds at most one item); null for other
  // slots and for an empty place.
  virtual Inventory* GetEquipmentInventory(int slot) const {
    return slot >= 0 && slot < kEquipmentSlotCount ? equipment[slot] : nullptr;
  }
  static constexpr int kEquipmentSlotCount = 3;

  int32_t level = 1;
  int32_t party = 0;  // team id; above 0 the players' side
  uint32_t characterClass = 0;  // class bits
  bool cannotAct = false;
  bool playerCharacter = false;
  int refreshCount = 0;
  Inventory* equipment[kEquipmentSlotCount] = {nullptr, nullptr, nullptr};  // not owned
};
