/*
 * Implements how an item gathers abilities, answers questions about them, decides whether it
 * stacks with another, and yields its value, sounds and shown name. The abilities sit in a list
 * beside a separate 16-bit count, and the queries go through GetAbility, which bounds the index by
 * both. Value functions, attribute weights, sounds and new items come from the global controller,
 * and each of these paths has a plain result for when there is none.
 */
#include "game/data/Item.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/NumericCast.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"

// --- abilities ------------------------------------------------------------------------------

void ItemAbility::Set(int32_t k, int32_t sub, float v) {
  Clear();
  key = k;
  subKey = sub;
  value = v;
}

void ItemAbility::Clear() { *this = ItemAbility(); }

// Floats are compared exactly, so two abilities whose values differ only by rounding are unequal
// and keep their items from stacking.
bool ItemAbility::operator==(const ItemAbility& other) const {
  return key == other.key && subKey == other.subKey && value == other.value && value2 == other.value2 &&
         text == other.text && level == other.level && function.EqualsNoCase(other.function);
}

// --- the item's virtual operations ------------------------------------------------------------

ItemBase* ItemBase::Create() const { return new ItemBase(); }

void ItemBase::CopyTo(rkDynamicObject& target) const {
  // The cast leaves a target of another class untouched, and the self test skips a pointless copy.
  // A derived target gets only its ItemBase fields replaced.
  if (auto* item = dynamic_cast<ItemBase*>(&target); item && item != this) item->ItemBase::operator=(*this);
}

// --- abilities of the item --------------------------------------------------------------------

namespace {

// The percent keys whose values are multipliers (1 + percent / 100).
bool IsMultiplierKey(int key) { return key == kAttrMoveBonus || key == kAttrCombatBonus || key == kAttrMagicBonus; }

}  // namespace

int ItemBase::AddAbility(ItemAbility ability, int level, bool merge) {
  if (merge) {
    for (int i = 0; i < abilityCount; ++i) {
      ItemAbility* existing = GetAbility(i);
      if (!existing || existing->key != ability.key || existing->subKey != ability.subKey) continue;
      // Percentages add up instead of multiplying: 1.2 merged with 1.3 gives 0.2 + 0.3 + 1 = 1.5,
      // not 1.56. Other keys take the plain sum. The existing record keeps its own value2, text
      // and function.
      if (IsMultiplierKey(ability.key))
        existing->value = (existing->value - 1.0f) + (ability.value - 1.0f) + 1.0f;
      else
        existing->value += ability.value;
      if (level > existing->level) existing->level = int16_t(level);
      return 1;
    }
  }
  // The count is stored as 16 bits: one more would wrap it.
  if (abilityCount >= std::numeric_limits<int16_t>::max()) {
    abilities.Error("Maximum number of data elements reached: %i", int(abilityCount));
    return 1;
  }
  ability.level = int16_t(level);
  // The count rises only when the list took the record, which keeps the two in step.
  if (abilities.Add(ability) >= 0) ++abilityCount;
  return 1;
}

int ItemBase::AddAbilitiesFrom(ItemBase* target, const ItemBase* source) {
  if (!source) return 0;
  if (!target) return 1;
  // A copy of the list first, so that an item may take its own abilities twice.
  const DynaMem<ItemAbility, 4, 1> added = source->abilities;
  // The smaller of the two numbers bounds the loop, so GetAt is never asked for a record the list
  // lacks.
  const int n = std::min<int>(source->abilityCount, added.GetCount());
  for (int i = 0; i < n; ++i) {
    const ItemAbility* ability = added.GetAt(i);
    // The ability's own level is passed along because AddAbility overwrites the level of the copy
    // it stores.
    target->AddAbility(*ability, ability->level, false);
  }
  return 1;
}

// Both limits matter: abilityCount is a public field that could run ahead of the list. Callers
// that loop to abilityCount therefore test for null.
ItemAbility* ItemBase::GetAbility(int index) {
  if (index < 0 || index >= abilityCount || index >= abilities.GetCount()) return nullptr;
  return abilities.GetAt(index);
}

const ItemAbility* ItemBase::GetAbility(int index) const {
  if (index < 0 || index >= abilityCount || index >= abilities.GetCount()) return nullptr;
  return abilities.GetAt(index);
}

float ItemBase::GetAbilityValue(int key, int subKey) const {
  // The first match wins and duplicates are not summed: unmerged values 5 and 3 under one key and
  // subKey give 5. A result of 0 may also be a stored 0.
  for (int i = 0; i < abilityCount; ++i)
    if (const ItemAbility* a = GetAbility(i); a && a->key == key && a->subKey == subKey) return a->value;
  return 0.0f;
}

int ItemBase::CountAbilities(int key) const {
  int n = 0;
  for (int i = 0; i < abilityCount; ++i)
    if (const ItemAbility* a = GetAbility(i); a && a->key == key) ++n;
  return n;
}

bool ItemBase::HasKeyId(int lockId) const {
  for (int i = 0; i < abilityCount; ++i)
    if (const ItemAbility* a = GetAbility(i); a && a->key == kAttrKey && a->subKey == lockId) return true;
  return false;
}

// The product is taken in 64 bits and held to the int range: counts and amounts come from
// files and the network.
int ItemBase::GetGoldValue() const {
  for (int i = 0; i < abilityCount; ++i) {
    const ItemAbility* a = GetAbility(i);
    if (!a || a->key != kAttrMoney) continue;
    // A subKey of 50 with count 3 gives 150; 1,000,000 with count 3,000 exceeds an int and is held
    // at 2,147,483,647.
    const int64_t gold = int64_t(a->subKey) * int64_t(count);
    if (gold > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (gold < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(gold);
  }
  return 0;
}

int ItemBase::GetStrongestAbility(float* outValue, int* outSubKey) const {
  const ItemAbility* strongest = nullptr;
  float best = 0.0f;
  for (int i = 0; i < abilityCount; ++i) {
    const ItemAbility* a = GetAbility(i);
    if (!a) continue;
    // The weighted score picks the winner but the unweighted value is handed out. Value 10 at
    // weight 0.5 scores 5 and loses to value 3 at weight 2, which scores 6, so 3 is returned. On a
    // tie the earlier ability stays.
    const float score = a->value * GetAttributeWeight(a->key);
    if (score > best) {
      best = score;
      strongest = a;
    }
  }
  if (!strongest) return 0;
  if (outValue) *outValue = strongest->value;
  if (outSubKey) *outSubKey = strongest->subKey;
  return strongest->key;
}

// --- stacking, kind and value -----------------------------------------------------------------

bool ItemBase::IsStackableWith(const ItemBase& other) const {
  // Count and grid place take no part, so piles of different sizes can match. Equal ability counts
  // let the loop below walk both items with one index.
  if (abilityCount != other.abilityCount || equipmentSlot != other.equipmentSlot || bodyPart != other.bodyPart ||
      load1 != other.load1 || load2 != other.load2 || destroyAfterUse != other.destroyAfterUse ||
      objId != other.objId || itemClass != other.itemClass || maxStack != other.maxStack ||
      subType != other.subType || value.value != other.value.value || name != other.name ||
      onItemUse != other.onItemUse || bookText != other.bookText || might != other.might ||
      questKind != other.questKind || boosted != other.boosted || counted != other.counted ||
      abilityText != other.abilityText || quickSlotItem != other.quickSlotItem ||
      requiresCharacterClass != other.requiresCharacterClass)
    return false;
  for (int i = 0; i < 3; ++i)
    if (picCol[i] != other.picCol[i]) return false;
  // Abilities are compared slot by slot: the same abilities in another order do not stack. Slots
  // missing on both sides count as equal.
  for (int i = 0; i < abilityCount; ++i) {
    const ItemAbility* a = GetAbility(i);
    const ItemAbility* b = other.GetAbility(i);
    if (!a || !b) {
      if (a != b) return false;
      continue;
    }
    if (!(*a == *b)) return false;
  }
  for (int i = 0; i < kExtraValueCount; ++i)
    if (extraValues[i] != other.extraValues[i]) return false;
  // The lengths must agree before the loop, which indexes the other list by this one's length.
  if (emitters.GetCount() != other.emitters.GetCount()) return false;
  for (int i = 0; i < emitters.GetCount(); ++i)
    if (!emitters.GetAt(i)->SameEmission(*other.emitters.GetAt(i))) return false;
  return true;
}

namespace {

// An instant potion: uses left, exactly one ability of one of the two keys, no use script.
bool IsSingleAttribute(const ItemBase& item, int keyA, int keyB) {
  if (item.uses <= 0 || item.abilityCount != 1 || !item.onItemUse.IsEmpty()) return false;
  const ItemAbility* first = item.GetAbility(0);
  return first && (first->key == keyA || first->key == keyB);
}

}  // namespace

bool ItemBase::IsSingleAttribute7Or32() const { return IsSingleAttribute(*this, kAttrHealthPotion, kAttrHealthFillRel); }

bool ItemBase::IsSingleAttribute8Or33() const { return IsSingleAttribute(*this, kAttrManaPotion, kAttrManaFillRel); }

bool ItemBase::IsQuestOrLinked() const { return questKind != 0 || CountAbilities(kAttrKey) > 0; }

int ItemBase::GetValue() const {
  float number = value.value;
  // The function receives the stored number and the item itself. Without a function name or a
  // controller the stored number is rounded as it is.
  if (!value.function.IsEmpty() && g_GameCtrl)
    number = g_GameCtrl->ApplyItemAttributeFunction(value.function.CStr(), number, this);
  return RoundToInt(double(number));
}

namespace {

// Plays the numbered item sound without a position; 0 is no sound.
void PlayItemSound(const char* format, int number) {
  if (!g_GameCtrl || number == 0) return;
  String sound;
  // The number completes the sound's name: "ItemDrop%i" with 3 becomes "ItemDrop3".
  sound.Format(format, number);
  g_GameCtrl->GetWorld().QueueSoundEvent(sound.CStr(), -1);
}

}  // namespace

void ItemBase::PlayDropSound() const { PlayItemSound("ItemDrop%i", sndDrop); }

// A default item has sndPickUp 0 and is silent here, whereas its sndDrop of 1 plays "ItemDrop1"
// when dropped.
void ItemBase::PlayPickupSound() const { PlayItemSound("ItemPickup%i", sndPickUp); }

// --- free functions ---------------------------------------------------------------------------

wString GetItemDisplayName(const ItemBase* item) {
  if (!item) return wString();
  wString text(item->name.CStr());
  GetDBText(text, "Items", "content");
  return text;
}

// With no controller every score in GetStrongestAbility is 0, so it reports no ability.
float GetAttributeWeight(int key) { return g_GameCtrl ? g_GameCtrl->GetDamageFactor(key) : 0.0f; }

void DeleteItem(ItemBase* item) { delete item; }

ItemHolder::ItemHolder() : item(g_GameCtrl ? g_GameCtrl->NewItem() : nullptr) {}
