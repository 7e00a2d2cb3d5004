// The game creature's items: taking items into the equipment slots or the backpack, how many
// pieces it accepts, removing and finding items across the backpack and the slots, potion
// counts and the choice of the best potion, and using and consuming items.

#include <algorithm>
#include <cmath>

#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureGameValues.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// Potion and collection limit: a creature carries at most this many of each potion kind.
constexpr int kMaxPotions = 9;

// Adds up the pieces in the stacks, not the entries: stacks of 3 and 2 potions count as 5. A
// missing inventory counts as 0.
int CountStacks(const Inventory* inventory, bool (ItemBase::*test)() const) {
  if (!inventory) return 0;
  int total = 0;
  for (int i = 0; i < inventory->GetCount(); ++i)
    if (const ItemBase* item = inventory->GetItem(i); item && (item->*test)()) total += item->count;
  return total;
}

// Later abilities with the same key are ignored; the item itself must not be null.
const ItemAbility* FirstAbility(const ItemBase* item, int id) {
  for (int i = 0; i < item->GetAbilityCount(); ++i)
    if (const ItemAbility* a = item->GetAbility(i); a && a->key == id) return a;
  return nullptr;
}

}  // namespace

// --- taking items --------------------------------------------------------------------------------

int CreatureObj_KX::AddToInventory(ItemBase* item, int mode, Inventory** inventoryOut) {
  if (!item) return -1;
  const int type = item->equipmentSlot;
  // Only a positive mode tries the equipment slot, and only for a creature that can equip and is
  // not dying. Types up to 99 pass this test, but GetEquipmentInventory returns null for those
  // beyond the real slots, and the item then takes the base class's path.
  if (mode > 0 && !dying && canEquip && type >= 0 && type < 100) {
    if (Inventory* slot = GetEquipmentInventory(type)) {
      // Mode 2 clears the place for the new item first; any other positive mode leaves it to
      // AddItem whether an occupied slot takes the item.
      if (mode == 2 && slot->GetCount() > 0) slot->RemoveItem(0, -1, true);
      if (slot->AddItem(item) >= 0) {
        if (inventoryOut) *inventoryOut = slot;
        // Needed here because a return from the slot branch bypasses the base class; it brings
        // models, emitters and attributes in line with the new item.
        UpdateEquipmentVisuals();
        return 0;
      }
    }
  }
  return CreatureObj::AddToInventory(item, mode, inventoryOut);
}

void CreatureObj_KX::OnInventoryChanged() { UpdateEquipmentVisuals(); }

int CreatureObj_KX::GetAcceptableCount(const ItemBase* item) {
  if (!item) return 0;
  // -1 stands for an item without a potion limit. For potions the limit is what is left of
  // kMaxPotions: with 7 health potions in the backpack, 9 - 7 = 2 more are accepted.
  int limit = -1;
  if (item->IsSingleAttribute7Or32())
    limit = kMaxPotions - CountHealthPotions();
  else if (item->IsSingleAttribute8Or33())
    limit = kMaxPotions - CountManaPotions();
  // A full potion stock ends here with a message, before backpack or slots are asked.
  if (limit == 0 || limit < -1) {
    if (world) world->ShowMessage(3.0f, u"DB:medi_energy_full");
    return 0;
  }
  Inventory* main = GetInventory();
  int n = main ? main->GetAcceptableCount(item) : 0;
  if (limit > 0) n = std::min(n, limit);
  // The slot is asked only when the backpack takes nothing, and it then offers a single piece
  // whatever the size of the stack. The conditions below mirror those of AddToInventory.
  if (n > 0) return n;
  const int type = item->equipmentSlot;
  if (type < 0 || type >= 100 || !canEquip || dying) return 0;
  Inventory* slot = GetEquipmentInventory(type);
  return slot && slot->GetAcceptableCount(item) > 0 ? 1 : 0;
}

// --- removing and finding ------------------------------------------------------------------------

int CreatureObj_KX::RemoveItemsByName(const char* itemId, int count) {
  // A negative count removes every matching piece, while 0 removes nothing. The backpack is
  // emptied before the worn items are touched.
  if (count == 0 || !itemId) return 0;
  int removed = 0;
  if (Inventory* main = GetInventory()) {
    removed = main->RemoveItemsByName(itemId, count);
    OnInventoryChanged();
  }
  for (int i = 0; i < kEquipmentSlotCount; ++i) {
    Inventory* slot = GetEquipmentInventory(i);
    if (!slot) continue;
    if (count >= 0 && removed >= count) break;
    // Each slot is asked only for the remainder: with a count of 5 and 3 found in the backpack,
    // the first slot is asked for 2.
    const int n = slot->RemoveItemsByName(itemId, count < 0 ? -1 : count - removed);
    removed += n;
    if (n > 0) OnInventoryChanged();
  }
  return removed;
}

// The base class's search comes first, so a worn item is returned only if that finds nothing. For
// a worn item inventoryOut receives its slot, which a caller needs to remove it from the right
// place.
ItemBase* CreatureObj_KX::FindInventoryItem(const char* itemId, Inventory** inventoryOut) {
  if (ItemBase* item = CreatureObj::FindInventoryItem(itemId, inventoryOut)) return item;
  if (!itemId) return nullptr;
  for (int i = 0; i < kEquipmentSlotCount; ++i)
    if (Inventory* slot = GetEquipmentInventory(i); ItemBase* item = slot ? slot->GetEntryObject(slot->FindItemByName(itemId)) : nullptr) {
      if (inventoryOut) *inventoryOut = slot;
      return item;
    }
  return nullptr;
}

// Without withEquipment the worn items stay, and the equipment visuals are not updated from here.
void CreatureObj_KX::ClearInventory(bool withEquipment) {
  CreatureObj::ClearInventory();
  if (!withEquipment) return;
  for (int i = 0; i < kEquipmentSlotCount; ++i)
    if (Inventory* slot = GetEquipmentInventory(i)) slot->Clear(true);
  OnInventoryChanged();
}

bool CreatureObj_KX::HasItem(const char* itemId) { return IsEquippedWith(itemId) || CreatureObj::HasItem(itemId); }

// Worn items are searched as well, after the base class, so a matching item works from a slot too.
ItemBase* CreatureObj_KX::FindItemByAttribute(int lockId) {
  if (ItemBase* item = CreatureObj::FindItemByAttribute(lockId)) return item;
  for (int i = 0; i < kEquipmentSlotCount; ++i)
    if (const Inventory* slot = GetEquipmentInventory(i))
      if (ItemBase* item = slot->FindItemByAttribute11(lockId)) return item;
  return nullptr;
}

// A worn item counts only if it is marked dropsWithWearer; the final call covers the items that
// are not worn.
bool CreatureObj_KX::HasDroppableItems() {
  for (int n = 0; n < kEquipmentSlotCount; ++n)
    if (const Inventory* slot = GetEquipmentInventory(n))
      for (int i = 0; i < slot->GetCount(); ++i)
        if (const ItemBase* item = slot->GetItem(i); item && item->dropsWithWearer) return true;
  return HasInventoryItems();
}

void CreatureObj_KX::MoveDroppingEquipment() {
  Inventory* main = GetInventory();
  if (!main) {
    // Only an item that goes on lies on the ground: without a backpack one is made for it.
    if (!HasDroppableItems()) return;
    // The pointer is fetched again because creation returns nothing here that is used; if there is
    // still no backpack, the slots are left as they are.
    CreateInventory(-1);
    main = GetInventory();
    if (!main) return;
  }
  bool changed = false;
  for (int n = 0; n < kEquipmentSlotCount; ++n) {
    Inventory* slot = GetEquipmentInventory(n);
    if (!slot) continue;
    // Counts down because removing an entry moves the later ones forward.
    for (int i = slot->GetCount() - 1; i >= 0; --i) {
      ItemBase* item = slot->GetItem(i);
      if (!item || !item->dropsWithWearer) continue;
      // Into the backpack first, out of the slot after: an item the backpack refuses stays
      // where it was, never lost; one merged into a stack of the backpack is gone, and its
      // emptied entry leaves the slot the same way.
      if (main->AddItem(item) < 0) continue;
      slot->RemoveItem(i, -1, false);
      changed = true;
    }
  }
  // One update after all slots is enough, and none is made if nothing moved.
  if (changed) OnInventoryChanged();
}

// --- equipment -----------------------------------------------------------------------------------

Inventory* CreatureObj_KX::GetEquipmentInventory(int slot) const {
  // The range check for the whole class: callers may pass any number and only have to handle null.
  if (slot < 0 || slot >= kEquipmentSlotCount) return nullptr;
  return CreatureObj::GetEquipmentInventory(slot);
}

// Compares itemId without regard to case and looks at every entry of a slot, whereas GetEquipment
// returns only the first.
bool CreatureObj_KX::IsEquippedWith(const char* itemId) const {
  if (!itemId) return false;
  for (int n = 0; n < kEquipmentSlotCount; ++n)
    if (const Inventory* slot = GetEquipmentInventory(n))
      for (int i = 0; i < slot->GetCount(); ++i)
        if (const ItemBase* item = slot->GetItem(i); item && item->itemId.EqualsNoCase(itemId)) return true;
  return false;
}

ItemBase* CreatureObj_KX::GetEquipment(int slot) const {
  const Inventory* place = GetEquipmentInventory(slot);
  return place && place->GetCount() > 0 ? place->GetItem(0) : nullptr;
}

// An invalid type is reported as an error; an empty slot just returns false, so callers can try it
// freely.
bool CreatureObj_KX::UnEquip(int type) {
  if (type < 0 || type >= kEquipmentSlotCount) {
    Error("Invalid Equipment type to unequip: %i", type);
    return false;
  }
  Inventory* slot = GetEquipmentInventory(type);
  if (!slot || slot->GetCount() == 0) return false;
  slot->RemoveItem(0, -1, true);
  OnInventoryChanged();
  return true;
}

void CreatureObj_KX::RemoveQuestItems() {
  if (Inventory* main = GetInventory()) main->RemoveQuestItems();
  for (int i = 0; i < kEquipmentSlotCount; ++i)
    if (Inventory* slot = GetEquipmentInventory(i)) slot->RemoveQuestItems();
}

// --- potions -------------------------------------------------------------------------------------

int CreatureObj_KX::CountHealthPotions() const { return CountStacks(GetInventory(), &ItemBase::IsSingleAttribute7Or32); }

int CreatureObj_KX::CountManaPotions() const { return CountStacks(GetInventory(), &ItemBase::IsSingleAttribute8Or33); }

// Returns a position in the inventory, or -1. The distance d is what a potion gives beyond the
// need: the smallest surplus wins, and if no potion covers the need, the one that falls short the
// least. With a weight of 1, a need of 50 and values 30, 100, 60, d is -20, 50, 10, and the choice
// moves from the first to the second to the third.
int CreatureObj_KX::FindBestPotion(const Inventory* inventory, int attributeId, float need) {
  if (!inventory) return -1;
  const float weight = GetAttributeWeight(attributeId);
  int best = -1;
  float bestD = 0.0f;
  for (int i = 0; i < inventory->GetCount(); ++i) {
    const ItemBase* item = inventory->GetItem(i);
    const ItemAbility* ability = item ? FirstAbility(item, attributeId) : nullptr;
    if (!ability) continue;
    const float d = weight * ability->value - need;
    // Strict comparisons keep the earlier of two equal potions. While the best still falls short,
    // any larger d replaces it; after that only a smaller positive surplus does.
    if (best < 0 || (bestD < 0.0f && d > bestD) || (bestD >= 0.0f && d > 0.0f && d < bestD)) {
      best = i;
      bestD = d;
    }
  }
  return best;
}

void CreatureObj_KX::UseHealthPotion() {
  Inventory* main = GetInventory();
  if (!main) return;
  const float most = effectiveAttributes.hitpointsMax;
  // Health still to come from a running refill counts as present: a maximum of 100 with 40 health
  // and 35 on its way leaves a need of 25.
  const float need = most - (health + healthRefillLeft);
  if (need <= 0.0f && CountHealthPotions() > 0) {
    if (GameCtrl* control = GetGameCtrl()) control->ShowObjectMessage(1.0f, u"DB:DoNotNeedPotion");
    return;
  }
  // A fixed-amount potion when there is one, else one that fills a share of the maximum.
  int position = FindBestPotion(main, kAttrHealthPotion, need);
  // The need is turned into a share to match the potion's value: 25 of 100 becomes 0.25. The test
  // on the maximum also prevents a division by zero.
  if (position < 0 && most > 0.0f) position = FindBestPotion(main, kAttrHealthFillRel, need / most);
  if (position >= 0) UseItem(main, position);
}

void CreatureObj_KX::UseManaPotion() {
  Inventory* main = GetInventory();
  if (!main) return;
  // The share of a mana potion that goes to the shield: 0 fills mana only, and above 0.9999 the
  // shield alone decides the need.
  const float f = fillShieldInsteadOfMana;
  const float manaNow = GetEffectiveMana();
  const float n = effectiveAttributes.manaMax - (manaRefillLeft + manaNow);
  const float s = effectiveAttributes.shieldEnergyMax - (shieldRefillRemaining + shieldEnergy);
  float m;
  bool needed;
  if (f <= 0.0f) {
    m = n;
    needed = n > 0.0f;
  } else if (f > 0.9999f) {
    m = f * s;
    needed = s > 0.0f;
  } else {
    // Both needs are weighted by their share and halved: f = 0.25, n = 40 and s = 20 give (30 + 5)
    // * 0.5 = 17.5.
    m = ((1.0f - f) * n + s * f) * 0.5f;
    needed = n > 0.0f || s > 0.0f;
  }
  if (!needed && CountManaPotions() > 0) {
    if (GameCtrl* control = GetGameCtrl()) control->ShowObjectMessage(1.0f, u"DB:DoNotNeedPotion");
    return;
  }
  int position = FindBestPotion(main, kAttrManaPotion, m);
  if (position < 0) {
    // The share is measured against the pool that gets the larger part, the shield from f = 0.5
    // on. The 17.5 from above with a manaMax of 100 looks for a potion of 0.175.
    const float most = f >= 0.5f ? effectiveAttributes.shieldEnergyMax : effectiveAttributes.manaMax;
    if (most > 0.0f) position = FindBestPotion(main, kAttrManaFillRel, m / most);
  }
  if (position >= 0) UseItem(main, position);
}

// --- using and consuming -------------------------------------------------------------------------

bool CreatureObj_KX::CanUseItem(const ItemBase* item) {
  if (!item) return false;
  // The same need as in UseHealthPotion, so a refill already running can make another potion
  // unusable.
  if (item->IsSingleAttribute7Or32()) return effectiveAttributes.hitpointsMax - (health + healthRefillLeft) > 0.0f;
  // Items that are not potions are not restricted here.
  if (!item->IsSingleAttribute8Or33()) return true;
  const float f = fillShieldInsteadOfMana;
  const float manaNow = GetEffectiveMana();
  const float n = effectiveAttributes.manaMax - (manaRefillLeft + manaNow);
  const float s = f > 0.0f ? effectiveAttributes.shieldEnergyMax - (shieldRefillRemaining + shieldEnergy) : 0.0f;
  // These limits have to match those in UseManaPotion, or the two would disagree on whether a
  // potion is needed.
  if (f > 0.9999f) return s > 0.0f;
  if (f > 0.0f) return s > 0.0f || n > 0.0f;
  return n > 0.0f;
}

// Applies the item's abilities one by one. Refills start during the loop, while raised base
// attributes are gathered and recalculated once after it. The item is only read: lowering its
// count is not done here.
void CreatureObj_KX::ConsumeItem(const ItemBase* item) {
  if (!item) return;
  GameCtrl* control = GetGameCtrl();
  const float f = fillShieldInsteadOfMana;
  // A reference, so the additions below go straight into the creature's base attributes and stay
  // there.
  CreatureAttributes& b = baseAttributes;
  bool baseChanged = false;
  // A refill without a positive duration comes at once: a rate of amount / 0 would not be a
  // number for a frame of length 0.
  auto refillHealth = [this](float amount, float duration) {
    if (duration > 0.0f)
      CreatureObj::RefillHealth(amount, duration, false);
    else
      RefillHealth(amount);
  };
  auto refillMana = [this](float amount, float duration) {
    if (duration > 0.0f)
      CreatureObj::RefillMana(amount, duration);
    else
      RefillMana(amount);
  };
  auto refillShield = [this](float amount, float duration) {
    if (duration > 0.0f)
      RefillShieldOverTime(amount, duration);
    else
      RefillShield(amount);
  };
  // Splits an amount by f: 40 for both with f = 0.25 gives the shield 10 and mana 30. From f = 1
  // on no mana refill is started.
  auto manaAndShield = [&](float manaAmount, float shieldAmount, float duration) {
    if (f > 0.0f) {
      refillShield(shieldAmount * f, duration);
      if (f < 1.0f) refillMana(manaAmount * (1.0f - f), duration);
    } else {
      refillMana(manaAmount, duration);
    }
  };
  for (int i = 0; i < item->GetAbilityCount(); ++i) {
    const ItemAbility* ability = item->GetAbility(i);
    if (!ability) continue;
    // An ability's function may replace the value before the switch, but subKey and value2 are
    // used as stored. For the refills v is the duration, so there the function changes the time
    // and not the amount.
    float v = ability->value;
    if (!ability->function.IsEmpty() && control)
      v = control->ApplyCreatureAttributeFunction(ability->function.CStr(), v, this);
    // subKey has two roles: for damage and defence it selects the entry, for the refills of keys
    // 7, 8 and 102 it is the amount.
    const int index = ability->subKey;
    const bool kind = index == 0 || index == 1;
    switch (ability->key) {
      case 1:
        if (kind) b.damPhys[index] += v, baseChanged = true;
        break;
      case 3:
        // The creature keeps one poison strength: an entry of either index raises it.
        if (kind) b.damPoison += v, baseChanged = true;
        break;
      case 4:
        // Index -1 raises both entries; an index other than -1, 0 and 1 is ignored, which keeps
        // the array access in range.
        if (index == -1) {
          b.defPhys[0] += v;
          b.defPhys[1] += v;
          baseChanged = true;
        } else if (kind) {
          b.defPhys[index] += v;
          baseChanged = true;
        }
        break;
      case 6:
        if (index >= -1 && index <= 1) b.defPoison += v, baseChanged = true;
        break;
      // A subKey of 50 with a value of 5 refills 50 health over a duration of 5.
      case 7: refillHealth(float(index), v); break;
      case 8: manaAndShield(float(index), float(index), v); break;
      case 15:
        b.armour += AtDisplayPrecision(v, control ? control->gameConstants.attributeDisplayFactorArmour : 1.0f);
        baseChanged = true;
        break;
      case 16: b.hitpointsMax += v, baseChanged = true; break;
      case 17: b.manaMax += v, baseChanged = true; break;
      // value2 is a share of the maximum: 0.25 of 200 gives 50. The effective maximum is the one
      // from before this item, since a raise by key 16 in the same item is recalculated only after
      // the loop.
      case 32: refillHealth(effectiveAttributes.hitpointsMax * ability->value2, v); break;
      case 33:
        // Each pool's amount comes from its own maximum and is then split by f in manaAndShield.
        manaAndShield(ability->value2 * effectiveAttributes.manaMax, ability->value2 * effectiveAttributes.shieldEnergyMax,
                      v);
        break;
      // Goes to the shield in full, without the split by f.
      case 102: refillShield(float(index), v); break;
      default: break;
    }
  }
  // A changed base block takes effect at once.
  if (baseChanged) RecalculateAttributes(true);
}
