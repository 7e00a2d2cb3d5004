#pragma once
// Items with hand-made abilities and the game's creature placed in a world, for the tests of
// the game's creature and its use of items.

#include <initializer_list>

#include "game/control/GameCtrl.h"
#include "game/data/Item.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"

// A game controller whose world is a grid of 8 x 8 active cells.
class SmallWorldGameCtrl : public GameCtrl {
 public:
  using GameCtrl::world;
  SmallWorldGameCtrl() {
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
  }
};

// An item ability: its id, index and values.
struct Attr {
  int id;
  int index;
  float value;
  float value2 = 0.0f;
};

// A plain item with the given abilities.
inline ItemBase* MakeAbilityItem(const char* id, std::initializer_list<Attr> attrs) {
  auto* item = new ItemBase();
  item->itemId = id;
  for (const Attr& a : attrs) {
    ItemAbility ability;
    ability.Set(a.id, a.index, a.value);
    ability.value2 = a.value2;
    item->AddAbility(ability, 0, false);
  }
  return item;
}

// The game's creature "hero" of size 16 at (at, at) with the game's damage values, added to
// the world with an inventory of inventorySize slots and reset.
inline CreatureObj_KX* AddGameCreature(WorldCtrl& world, float at, int inventorySize) {
  auto* c = new CreatureObj_KX();
  c->cfgID = "hero";
  c->size = c->movementSize = 16.0f;
  c->x = c->y = at;
  delete c->damageValues;
  c->damageValues = new DamageValues_KX;
  world.AddObj(c, 0, false);
  c->CreateInventory(inventorySize);
  c->Reset();
  return c;
}
