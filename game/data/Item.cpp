#include "game/data/Item.h"

// Placeholder bodies: the item model replaces them.

void ItemAbility::Set(int32_t k, int32_t sub, float v) {
  *this = ItemAbility();
  key = k;
  subKey = sub;
  value = v;
}
void ItemAbility::Clear() { *this = ItemAbility(); }
bool ItemAbility::operator==(const ItemAbility& other) const { return key == other.key && subKey == other.subKey; }

ItemBase* ItemBase::Create() const { return new ItemBase(); }
void ItemBase::CopyTo(rkDynamicObject& target) const {
  if (auto* item = dynamic_cast<ItemBase*>(&target)) *item = *this;
}
int ItemBase::AddAbility(ItemAbility ability, int level, bool) {
  ability.level = int16_t(level);
  abilities.Add(ability);
  ++abilityCount;
  return 1;
}
int ItemBase::AddAbilitiesFrom(ItemBase* target, const ItemBase* source) { return target && source ? 1 : 0; }
float ItemBase::GetAbilityValue(int, int) const { return 0.0f; }
int ItemBase::CountAbilities(int) const { return 0; }
bool ItemBase::HasKeyId(int) const { return false; }
ItemAbility* ItemBase::GetAbility(int index) { return abilities.GetSlot(index); }
const ItemAbility* ItemBase::GetAbility(int index) const { return abilities.GetSlot(index); }
int ItemBase::GetGoldValue() const { return 0; }
int ItemBase::GetStrongestAbility(float*, int*) const { return 0; }
bool ItemBase::IsStackableWith(const ItemBase&) const { return false; }
bool ItemBase::IsSingleAttribute7Or32() const { return false; }
bool ItemBase::IsSingleAttribute8Or33() const { return false; }
bool ItemBase::IsQuestOrLinked() const { return questKind != 0; }
int ItemBase::GetValue() const { return int(value.value); }
void ItemBase::PlayDropSound() const {}
void ItemBase::PlayPickupSound() const {}

wString GetItemDisplayName(const ItemBase*) { return wString(); }
float GetAttributeWeight(int) { return 1.0f; }
void DeleteItem(ItemBase* item) { delete item; }
ItemHolder::ItemHolder() {}
