#pragma once
// Items: one class serves as the definition read from the item files and as every instance
// made from it (an instance is a copy of its definition). An item carries its abilities
// (attribute records), its value with an optional value function, stacking limits, its
// attach point and offsets on a body, its picture, sounds, scripts and effect emitters.
// Inventories stack, place and pay with items; the item record stores and sends them.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/DynamicObject.h"
#include "core/LeaAllocator.h"
#include "core/SmartPtr.h"
#include "core/String.h"
#include "game/data/EffectEmitterInfo.h"
#include "game/data/GameFunction.h"

class File;
class RVM_Texture;

// The attribute keys that the engine gives a meaning to; the game adds its own.
enum ItemAttributeKey : int32_t {
  kAttrHealthPotion = 7,   // subKey: amount (rounded), value: time
  kAttrManaPotion = 8,     // subKey: amount (rounded), value: time
  kAttrKey = 11,           // subKey: the lock id the item opens
  kAttrHitPoints = 16,
  kAttrManaMax = 17,
  kAttrMoney = 20,         // subKey: money per piece
  kAttrMoveBonus = 21,     // multiplier 1 + percent / 100
  kAttrCombatBonus = 22,   // multiplier
  kAttrMagicBonus = 23,    // multiplier
  kAttrTexture = 25,       // subKey: body section, value: texture number - 1
  kAttrMesh = 26,          // subKey: body section, value: mesh number - 1
  kAttrKnockback = 29,
  kAttrManaRecoverAbs = 30,
  kAttrHealthRecoverAbs = 31,
  kAttrHealthFillRel = 32,  // value: time, value2: fill
  kAttrManaFillRel = 33,    // value: time, value2: fill
  kAttrManaRecoverRel = 34,
  kAttrHealthRecoverRel = 35,
};

// One ability of an item.
struct ItemAbility {
  int32_t key = 0;
  int32_t subKey = 0;
  float value = 0.0f;
  float value2 = 0.0f;
  String text;
  int16_t level = 0;
  String function;  // the attribute function, "<key>_func" in the item files

  // key, subKey and value; value2 0, level 0, both texts empty.
  void Set(int32_t k, int32_t sub, float v);
  void Clear();
  // key, subKey, value, value2, text (case-sensitive), level and function (without case).
  bool operator==(const ItemAbility& other) const;

  // The ability record: key, subKey, value, value2 (int32, int32, float, float), level
  // (int16), function, text. Load reads the form of the file's format version.
  bool Save(File& file) const;
  bool Load(File& file);
  // The form of that format version: the 20-byte form before 238, no text before 254.
  bool Load(File& file, int version);
  // The fewest bytes one record of that format version takes.
  static int MinRecordBytes(int version);
};

class ItemBase : public rkDynamicObject, public SmartClass, public rkLeaAllocator {
 public:
  using rkLeaAllocator::operator new;
  using rkLeaAllocator::operator delete;

  // Item classes.
  enum Class : int32_t { kClassPlain = 1, kClassWeapon = 2, kClassArmour = 3 };
  // Grid place of money and quest items: they take no cell.
  static constexpr int32_t kOffGrid = -100000;
  static constexpr uint8_t kNoRiddleSlot = 255;
  static constexpr int kExtraValueCount = 8;

  ItemBase() = default;
  ItemBase(const ItemBase& other) = default;
  // Frees the texts and both lists; the picture belongs to the definition's texture.
  ~ItemBase() override = default;
  // Every field, the ability and emitter lists as new records and the shared picture pointer
  // (the pointers at this item stay with it).
  ItemBase& operator=(const ItemBase& other) = default;

  // --- the item's own virtual operations ---
  ItemBase* Create() const override;
  void CopyTo(rkDynamicObject& target) const override;
  // The item record (the integer is not used).
  virtual bool Save(File& file, int flags) const;
  // Reads the item record; version -1 takes the file's format version. False when the record
  // cannot be read (the file's or the controller's message has been given).
  virtual bool Load(File& file, int version, int flags);

  // --- abilities ---
  // Merging combines with the first ability of the same key and subKey (percent keys 21 to 23
  // as multipliers), taking the larger level; else a copy with that level goes into a new
  // slot. Returns 1.
  int AddAbility(ItemAbility ability, int level, bool merge);
  // Appends every ability of the source without merging; 0 for a null source, else 1.
  static int AddAbilitiesFrom(ItemBase* target, const ItemBase* source);
  float GetAbilityValue(int key, int subKey) const;
  int CountAbilities(int key) const;
  bool HasKeyId(int lockId) const;
  // The ability at index 0 .. abilityCount - 1, or null.
  ItemAbility* GetAbility(int index);
  const ItemAbility* GetAbility(int index) const;
  int GetAbilityCount() const { return abilityCount; }
  // Money: the first money ability's amount per piece times count; 0 without one.
  int GetGoldValue() const;
  // The key of the ability with the largest value times its attribute weight (strictly above
  // 0), with its value and subKey; 0 and the outputs untouched when none scores.
  int GetStrongestAbility(float* value, int* subKey) const;

  // --- stacking, kind and value ---
  bool IsStackableWith(const ItemBase& other) const;
  // An instant health (keys 7 or 32) or mana (8 or 33) potion: uses left, one ability, no
  // use script.
  bool IsSingleAttribute7Or32() const;
  bool IsSingleAttribute8Or33() const;
  bool IsQuestOrLinked() const;
  // The value, through its value function when one is named; rounded half away from zero.
  int GetValue() const;
  void PlayDropSound() const;
  void PlayPickupSound() const;

  // Fields in declaration order.
  String name = "NoNameItem";
  String text2;
  int32_t itemClass = 0;
  int32_t subType = -1;
  int32_t count = 1;
  int32_t maxStack = 1;
  TransformableAttribute value{1.0f, String()};
  float might = 1.0f;
  int32_t uses = 0;
  String useSound;
  String onItemUse;
  String onTransfer;
  String itemId;
  String bookText;
  String abilityText;
  String shader;
  int16_t abilityCount = 0;
  int16_t equipmentSlot = -1;
  int16_t bodyPart = 0;
  float load1 = 1.0f, load2 = 1.0f;
  float extraValue = 0.0f;
  float treasureProb = 1.0f;
  float bodyPos[3] = {0, 0, 0}, bodyPosLeft[3] = {0, 0, 0};
  float bodyScale[3] = {1, 1, 1}, bodyScaleLeft[3] = {1, 1, 1};
  float bodyRotAxis[3] = {0, 0, 0}, bodyRotAxisLeft[3] = {0, 0, 0};
  float picCol[3] = {1, 1, 1};
  float bodyRotAngle = 0.0f, bodyRotAngleLeft = 0.0f;  // radians
  DynaMem<EffectEmitterInfo, 2, 1> emitters;
  DynaMem<ItemAbility, 4, 1> abilities;
  float extraValues[kExtraValueCount] = {0, 0, 0, 0, 0, 0, 0, 0};
  String text3;
  RVM_Texture* picture = nullptr;  // shared with the definition, never owned
  String imgInfo;
  String img;
  bool mirrorImg = false;
  bool destroyAfterUse = true;
  int32_t questKind = 0;  // 0 plain, 1 quest item, 2 quest item that needs room in a grid
  bool boosted = false;
  bool specialItem = false;
  bool counted = true;
  bool quickSlotItem = false;
  bool noBoost = false;
  // Equipment that falls with its wearer: a dying creature puts it into its inventory, which
  // it drops (no item key of this game sets it; it is not stored in item records).
  bool dropsWithWearer = false;
  uint8_t riddleSlot = kNoRiddleSlot;
  int32_t gridPos = -1;
  int8_t dimX = 0, dimY = 0;
  uint8_t sndDrop = 1;
  uint8_t sndPickUp = 0;
  String objId;
  String baseItem;
  String quest;
  int32_t requiresCharacterClass = 0;
  int16_t requiresLevel = 0;
  bool combine = false;

 protected:
  // A count of records about to be read from the record: refused with the file's read error
  // when it is negative or when that many records of at least recordBytes each do not fit in
  // the bytes left (the record may come from a peer).
  static bool CheckRecordCount(File& file, int64_t count, int64_t recordBytes, const char* what);
};

// The shown name: the "content" column of the "Items" table for the item's name key.
wString GetItemDisplayName(const ItemBase* item);
// The controller's weight of an attribute; 0 without a controller.
float GetAttributeWeight(int key);
// Deletes the item through its own class; nothing for null.
void DeleteItem(ItemBase* item);

// An owning pointer to an item made by the controller's factory (null when it makes none).
class ItemHolder {
 public:
  ItemHolder();
  explicit ItemHolder(ItemBase* owned) : item(owned) {}
  ItemHolder(const ItemHolder&) = delete;
  ItemHolder& operator=(const ItemHolder&) = delete;
  ~ItemHolder() { DeleteItem(item); }
  ItemBase* get() const { return item; }
  ItemBase* operator->() const { return item; }
  explicit operator bool() const { return item != nullptr; }
  // Gives up ownership.
  ItemBase* release() {
    ItemBase* out = item;
    item = nullptr;
    return out;
  }

 private:
  ItemBase* item = nullptr;
};
