#pragma once
// The game's item: the engine's item plus the names of the socket items set into it, the AI
// strategies its wielder uses with it and its tier (the colour of its name).

#include <cstdint>

#include "core/DynaMem.h"
#include "core/String.h"
#include "game/data/Item.h"

struct KI_Strategy;

class Item_KX : public ItemBase {
 public:
  Item_KX() = default;
  Item_KX(const Item_KX& other) = default;
  Item_KX& operator=(const Item_KX& other) = default;
  ~Item_KX() override = default;

  Item_KX* Create() const override;
  // The engine item's copy, then the socket names, the same strategy pointers and the tier.
  void CopyTo(rkDynamicObject& target) const override;
  // The item record, then the socket names, the strategy names and the tier.
  bool Save(File& file, int flags) const override;
  bool Load(File& file, int version, int flags) override;

  // The number of sockets: the index of the item's first socket attribute (kind 107), 0
  // without one.
  int GetSocketCount() const;

  DynaMem<String, 4, 1> socketItems;
  DynaPtrList<KI_Strategy*, 4, 1> weaponStrategies;  // not owned
  int32_t tier = 0;
};
