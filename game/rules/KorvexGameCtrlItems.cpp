// The game's items: loading cfg\items.cfg and cfg\itemFunctions.cfg, the item might
// transforms, item values and the game's own item keys.

#include <cmath>
#include <string>

#include "core/File.h"
#include "core/Log.h"
#include "game/data/KI_Strategy.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"

namespace {

// LoadItems reads the functions file before the items file, since item keys refer to transforms by
// name and ApplyItemMightFunction must be able to find them.
constexpr const char* kItemsFile = "cfg\\items.cfg";
constexpr const char* kItemFunctionsFile = "cfg\\itemFunctions.cfg";

// Halves away from zero, kept as a float (no int range to overflow).
float RoundAway(double value) { return float(std::round(value)); }

// The file-wide keys of cfg\itemFunctions.cfg and the constants they set.
struct ConstantKey {
  const char* key;
  int index;  // appended to the key when >= 0
  // A pointer to member lets the constant table name a field without an object; ReadItemFunctions
  // applies it to itemConstants.
  float ItemAttributeConstants::*member;
};

// The two physical damage values are not rows here, because a float member pointer cannot name an
// array element; ReadItemFunctions reads them in a loop of its own. A row with an index reads a
// numbered key, so {"ValuedamPoison", 1} reads ValuedamPoison1.
constexpr ConstantKey kConstantKeys[] = {
    {"baseValue", -1, &ItemAttributeConstants::baseValue},
    {"ValueArmour", -1, &ItemAttributeConstants::valueArmour},
    {"ValueHitp", -1, &ItemAttributeConstants::valueHitp},
    {"ValueManaMax", -1, &ItemAttributeConstants::valueManaMax},
    {"ValuespdMoveBonus", -1, &ItemAttributeConstants::valueMoveBonus},
    {"ValueknockBack", -1, &ItemAttributeConstants::valueKnockBack},
    {"ValueManaRecoverAbs", -1, &ItemAttributeConstants::valueManaRecoverAbs},
    {"ValueShieldMax", -1, &ItemAttributeConstants::valueShieldMax},
    {"ValueShieldRecAbs", -1, &ItemAttributeConstants::valueShieldRecAbs},
    {"ValueDodgeRefillMult", -1, &ItemAttributeConstants::valueDodgeRefillMult},
    {"ValueSkillBonus", -1, &ItemAttributeConstants::valueSkillBonus},
    {"ValueSkillUpgrade", -1, &ItemAttributeConstants::valueSkillUpgrade},
    {"ValuedefPhys", -1, &ItemAttributeConstants::valueDefPhys},
    {"ValuedefMagic", -1, &ItemAttributeConstants::valueDefMagic},
    {"ValuedefPoison", -1, &ItemAttributeConstants::valueDefPoison},
    {"ValuedamPoison", 1, &ItemAttributeConstants::valueDamPoison},
    {"PowerdamPhys", -1, &ItemAttributeConstants::powerDamPhys},
    {"PowerArmour", -1, &ItemAttributeConstants::powerArmour},
    {"PowerHitp", -1, &ItemAttributeConstants::powerHitp},
    {"PowerManaMax", -1, &ItemAttributeConstants::powerManaMax},
    {"PowerspdMoveBonus", -1, &ItemAttributeConstants::powerMoveBonus},
    {"PowerknockBack", -1, &ItemAttributeConstants::powerKnockBack},
    {"PowerManaRecoverAbs", -1, &ItemAttributeConstants::powerManaRecoverAbs},
    {"PowerShieldMax", -1, &ItemAttributeConstants::powerShieldMax},
    {"PowerShieldRecAbs", -1, &ItemAttributeConstants::powerShieldRecAbs},
    {"PowerDodgeRefillMult", -1, &ItemAttributeConstants::powerDodgeRefillMult},
    {"PowerSkillBonus", -1, &ItemAttributeConstants::powerSkillBonus},
    {"PowerSkillUpgrade", -1, &ItemAttributeConstants::powerSkillUpgrade},
    {"PowerdefPhys", -1, &ItemAttributeConstants::powerDefPhys},
    {"PowerdefMagic", -1, &ItemAttributeConstants::powerDefMagic},
    {"PowerdefPoison", -1, &ItemAttributeConstants::powerDefPoison},
    {"PowerdamPoison", -1, &ItemAttributeConstants::powerDamPoison},
};

// The attribute keys read through the attribute-key rules, in reading order.
struct AttributeKey {
  const char* key;
  int id;
  // Numbers in the key names count from 1 but indices count from 0, so damPhys2 is id 1, index 1.
  // ComputeItemValue relies on this when it uses the index to pick a damage constant.
  int index;
  bool percent;
  bool reference;  // a missing key may take its default from the reference item
};

constexpr AttributeKey kAttributeKeys[] = {
    {"damPhys1", 1, 0, false, true},
    {"damPhys2", 1, 1, false, true},
    {"damPhys1Bonus", 101, 0, true, false},
    {"damPhys2Bonus", 101, 1, true, false},
    {"damPhys1WeaponBonus", 117, 0, true, false},
    {"damPhys2WeaponBonus", 117, 1, true, false},
    {"armour", 15, 0, false, true},
    {"defPhys", 4, -1, false, true},
    {"defPhys1", 4, 0, false, true},
    {"defPhys2", 4, 1, false, true},
    {"defPhysRel1", 110, 0, false, true},
    {"defPhysRel2", 110, 1, false, true},
    {"damReflect1", 108, 0, false, true},
    {"damReflect2", 108, 1, false, true},
    {"SkillBonus", 114, 0, false, true},
    {"FillShieldInsteadOfMana", 115, 0, false, true},
    {"ManaShield", 106, 0, false, true},
    {"DodgeRefillMultiplier", 112, 0, false, true},
    {"ManaCostMultiplier", 109, 0, false, true},
    {"ManaMaxMultiplier", 111, 0, false, true},
};

// The poison keys whose default comes from the reference item through a transform.
struct PoisonKey {
  const char* key;
  int id;
  int index;
  // Names a key of the same entry whose text is the name of a transform. An entry without
  // damPoison1 but with damPoison1Func gets the reference item's value for id 3, index 0, passed
  // through that transform.
  const char* defaultKey;
};

constexpr PoisonKey kPoisonKeys[] = {
    {"damPoison1", 3, 0, "damPoison1Func"},
    {"damPoison2", 3, 1, "damPoison2Func"},
    {"defPoison", 6, -1, "defPoisonFunc"},
};

// Keys whose number, when present and not 0, is the value of an attribute.
struct DirectKey {
  const char* key;
  int id;
  int index;
};

constexpr DirectKey kDirectKeys[] = {
    {"defPoison1", 6, 0},      {"defPoison2", 6, 1},        {"DodgeEnergyMax", 113, 0},
    {"manaLeech", 27, 0},      {"healthLeech", 28, 0},      {"ShieldEnergy", 102, 0},
    {"ShieldEnergyMax", 103, 0}, {"ShieldRecoverAbs", 105, 0}, {"ShieldRecoverRel", 104, 0},
};

// The index is not always a position: for id 107 it carries the socket count while the value stays
// 0.
void AddAttribute(ItemBase* item, int id, int index, float value, const String& function) {
  ItemAbility ability;
  ability.Set(id, index, value);
  ability.function = function;
  item->AddAbility(ability, 0, false);
}

// The modification time of a file, -1 when it cannot be opened.
int64_t FileModificationTime(const char* name) {
  File file;
  if (!file.Open(name, true, File::kDiskAccess, false)) return -1;
  const int64_t time = file.GetModificationTime();
  file.Close();
  return time;
}

}  // namespace

// The result is (1 + rel) * x + abs, both curves taken at the might difference d. With rel 0.5,
// abs 2 and x 10 it is 17. A curve without keys counts as 0, so a transform with two empty curves
// returns x unchanged.
float ItemMightTransformFunction::Apply(float x, float d) const {
  const float rel = mightRel.GetKeyCount() > 0 ? mightRel.Evaluate(d) : 0.0f;
  const float abs = mightAbs.GetKeyCount() > 0 ? mightAbs.Evaluate(d) : 0.0f;
  return (rel + 1.0f) * x + abs;
}

// Items made here pass the cast to Item_KX in ReadDamageValues, which the tier and the weapon
// strategies need.
ItemBase* KorvexGameCtrl::NewItem() { return new Item_KX(); }

// --- the items configuration ------------------------------------------------------------------

void KorvexGameCtrl::ReadItemFunctions() {
  LinkToConstants(itemFunctionsReader);
  // LoadItems comes through here on each call, so an unchanged file must cost no second read.
  if (itemFunctionsReader.IsLoaded() && !itemFunctionsReader.HasChanged()) return;
  // defaultValueFunction was looked up in this table, so it is reset together with it and stays
  // null if the file cannot be opened.
  itemMightFunctions.Clear();
  defaultValueFunction = nullptr;
  // A file that fails to open leaves the transform table empty, but itemConstants keeps its
  // earlier values, because the reset comes further down.
  if (!OpenConfigFile(itemFunctionsReader, kItemFunctionsFile, kOptional)) {
    Warning("Could not open itemFunctions.cfg");
    return;
  }
  try {
    for (int i = 0; i < itemFunctionsReader.GetEntryCount(); ++i) {
      // Entries without a unique name have been warned about by the index.
      const char* name = itemFunctionsReader.GetEntryDesc(i);
      // ApplyItemMightFunction makes the same test before its lookup, so a name skipped here is
      // also never searched for. Change both together.
      if (!name || !*name || ItemMightTransformTable::OutOfRangeCharacter(name) != 0) continue;
      ItemMightTransformFunction* function = itemMightFunctions.Insert(name);
      if (!function) continue;
      ReadBezierSpline(&itemFunctionsReader, "itemFunctions.cfg", function->mightRel, "mightRel", i, -1, -1);
      ReadBezierSpline(&itemFunctionsReader, "itemFunctions.cfg", function->mightAbs, "mightAbs", i, -1, -1);
    }
  } catch (...) {
    // A malformed curve stops the read; the file counts as not read, so that the next load
    // reads it again.
    itemFunctionsReader.Clear();
    // In LoadItems the exception passes before itemsLoaded or the treasure lists are touched.
    throw;
  }
  // The lookup waits until all entries are inserted, so the place of value_default in the file
  // does not matter.
  defaultValueFunction = itemMightFunctions.Find("value_default");
  // Starting from fresh constants keeps values of an earlier read from carrying over into this
  // one.
  itemConstants = ItemAttributeConstants();
  for (const ConstantKey& constant : kConstantKeys)
    itemFunctionsReader.GetFloat(constant.key, itemConstants.*constant.member, -2, constant.index);
  // ValuedamPhys1 fills element 0 and ValuedamPhys2 element 1.
  for (int i = 0; i < 2; ++i) itemFunctionsReader.GetFloat("ValuedamPhys", itemConstants.valueDamPhys[i], -2, i + 1);
}

void KorvexGameCtrl::LoadItems() {
  ReadItemFunctions();
  const int64_t time = FileModificationTime(kItemsFile);
  // Any difference in time triggers a new read, an older file included. A file that cannot be
  // opened has the time -1, so it is read once it appears with a real time.
  if (itemsLoaded && time == itemsFileTime) return;

  UpdateLoadingScreen(float(GetLoadingPercent()), GetLoadingText());
  // The old definitions go first: nothing may keep using them once the file is read again.
  itemsLoaded = false;
  // The loop below only appends, so without this a second load would list each treasure item
  // twice.
  for (ItemList& list : treasureItemLists) list.Clear();
  ReadItemDefinitions(kItemsFile);
  WriteLog("item.cfg files loaded");
  UpdateLoadingScreen(float(GetLoadingPercent()), GetLoadingText());
  // Definition i and entry i of itemEntries must describe the same item, since the name stored in
  // the lists comes from the entry.
  for (int i = 0; i < GetItemDefCount(); ++i) AddToTreasureItemLists(GetItemDefAt(i), itemEntries.GetEntryDesc(i));
  // The time was taken before the read, so a file saved while it was being read differs at the
  // next call and is read again.
  itemsFileTime = time;
  // Set only at the end: if the read throws, the flag stays false and the next call starts over.
  itemsLoaded = true;
  WriteLog("General Items loaded");
}

void KorvexGameCtrl::AddToTreasureItemLists(const ItemBase* definition, const char* entryName) {
  if (!definition || definition->questKind != 0 || definition->specialItem) return;
  // Written as a negated comparison so that NaN is rejected along with zero and negative
  // probabilities.
  if (!(definition->treasureProb > 0.0f)) return;
  ItemListEntry entry;
  entry.probability = definition->treasureProb;
  entry.itemName = entryName ? entryName : "";
  treasureItemLists[0].Add(entry);
  const int list = TreasureItemListOf(definition->equipmentSlot);
  // List 0 already holds every accepted item; the test keeps an item whose slot has no list of its
  // own from being added there twice.
  if (list > 0) treasureItemLists[list].Add(entry);
}

// --- might transforms, values and power ------------------------------------------------------

float KorvexGameCtrl::ApplyItemMightFunction(float x, const char* function, const ItemBase* item,
                                             const ItemBase* reference) {
  // A name that no tree can hold (empty, or a first character outside the names' range)
  // names no transform either.
  const bool searchable = function && *function && ItemMightTransformTable::OutOfRangeCharacter(function) == 0;
  const ItemMightTransformFunction* transform = searchable ? itemMightFunctions.Find(function) : nullptr;
  // An unknown transform is not fatal: the caller gets x back unchanged, with a warning in the
  // log.
  if (!transform) {
    Warning("Item might transform function '%s' not found", function ? function : "");
    return x;
  }
  // A missing item or reference counts as might 0. An item of might 12 against a reference of
  // might 10 gives d = 2.
  const float d = (item ? item->might : 0.0f) - (reference ? reference->might : 0.0f);
  return transform->Apply(x, d);
}

// The value is a weighted sum over the abilities, starting at baseValue. With baseValue 10,
// valueArmour 2 and a single armour ability of 5 it is 20. The result is not rounded here;
// ReadDamageValues does that.
float KorvexGameCtrl::ComputeItemValue(const ItemBase* item) const {
  const ItemAttributeConstants& c = itemConstants;
  float value = c.baseValue;
  if (!item) return value;
  for (int i = 0; i < item->abilities.GetCount(); ++i) {
    const ItemAbility* ability = item->abilities.GetAt(i);
    const float v = ability->value;
    switch (ability->key) {
      case 1:
        // Abilities can carry other indices, such as -1, which would read outside the two-element
        // array.
        if (ability->subKey == 0 || ability->subKey == 1) value += c.valueDamPhys[ability->subKey] * v;
        break;
      case 15: value += c.valueArmour * v; break;
      case 16: value += c.valueHitp * v; break;
      case 17: value += c.valueManaMax * v; break;
      // This is a multiplier with 1 as its neutral value, so only the distance from 1 counts: 1.2
      // adds 0.2 times the constant and 0.9 takes 0.1 times off. Id 112 works the same way.
      case 21: value += c.valueMoveBonus * (v - 1.0f); break;
      case 29: value += c.valueKnockBack * v; break;
      case 30: value += c.valueManaRecoverAbs * v; break;
      case 103: value += c.valueShieldMax * v; break;
      case 105: value += c.valueShieldRecAbs * v; break;
      case 112: value += c.valueDodgeRefillMult * (v - 1.0f); break;
      // Skill bonuses count in whole steps, so 1.4 is valued as 1 and 1.5 as 2.
      case 114: value += c.valueSkillBonus * std::round(v); break;
      case 118: value += c.valueSkillUpgrade * std::round(v); break;
      default: break;
    }
  }
  return value;
}

// The kinds are the ability ids that ComputeItemValue weighs; a new id there needs a case here
// too, or its power constant is 0.
float KorvexGameCtrl::GetPowerConstant(int kind) const {
  const ItemAttributeConstants& c = itemConstants;
  switch (kind) {
    case 1: return c.powerDamPhys;
    case 15: return c.powerArmour;
    case 16: return c.powerHitp;
    case 17: return c.powerManaMax;
    case 21: return c.powerMoveBonus;
    case 29: return c.powerKnockBack;
    case 30: return c.powerManaRecoverAbs;
    case 103: return c.powerShieldMax;
    case 105: return c.powerShieldRecAbs;
    case 112: return c.powerDodgeRefillMult;
    case 114: return c.powerSkillBonus;
    case 118: return c.powerSkillUpgrade;
    default: return 0.0f;
  }
}

// --- the game's item keys ---------------------------------------------------------------------

void KorvexGameCtrl::ReadDamageValues(ConfigFileReader* reader, int entry, ItemBase* item, const ItemBase* base,
                                      bool full) {
  if (!reader || !item) return;
  // Null for an item of another class; then only the tier and the weapon strategies are left out.
  auto* gameItem = dynamic_cast<Item_KX*>(item);

  for (const AttributeKey& attribute : kAttributeKeys)
    ReadItemAttribute(reader, item, attribute.reference ? base : nullptr, attribute.key, attribute.id,
                      attribute.percent, entry, attribute.index);

  int tier = 0;
  // A result of 0 means the key was read, so an entry without Tier leaves the item's tier as it
  // was.
  if (gameItem && reader->GetInt("Tier", tier, entry) == 0) gameItem->tier = tier;

  for (const PoisonKey& poison : kPoisonKeys) {
    float value = 0.0f;
    // A key that is present with the value 0 still counts as read: it blocks the default from the
    // reference item, and the test below then adds no attribute.
    if (reader->GetFloat(poison.key, value, entry) != 0) {
      String transform;
      if (!base || reader->GetString(poison.defaultKey, transform, entry) != 0) continue;
      // The transform works on the difference in might, so the item's might must be set before
      // this method runs.
      value = ApplyItemMightFunction(base->GetAbilityValue(poison.id, poison.index), transform.CStr(), item, base);
    }
    if (value != 0.0f) AddAttribute(item, poison.id, poison.index, value, String());
  }

  for (const DirectKey& direct : kDirectKeys) {
    float value = 0.0f;
    if (reader->GetFloat(direct.key, value, entry) == 0 && value != 0.0f)
      AddAttribute(item, direct.id, direct.index, value, String());
  }

  if (item->dimX == 0) item->dimX = 1;
  if (item->dimY == 0) item->dimY = 1;

  if (gameItem) {
    // Read while the next numbered key exists; an empty name is skipped.
    for (int i = 1;; ++i) {
      String strategyName;
      const int result = reader->GetString("WeaponStrategy", strategyName, entry, i);
      // The first missing number ends the list: with WeaponStrategy1 and WeaponStrategy3 but no
      // WeaponStrategy2, only the first is read. Result 9 does not end it.
      if (result != 0 && result != 9) break;
      if (strategyName.IsEmpty()) continue;
      KI_Strategy* strategy = world.GetStrategyEntry(strategyName.CStr(), false);
      if (!strategy)
        Error("%s: Strategy entry '%s' not found",
              reader->PlaceOf(entry, ("WeaponStrategy" + std::to_string(i)).c_str()).CStr(), strategyName.CStr());
      gameItem->weaponStrategies.Add(strategy);
    }
  }

  int sockets = 0;
  // The count is clamped to 0 to 3, so 5 becomes 3 and -1 becomes 0, and is stored as the index of
  // the attribute. An explicit 0 adds no attribute at all.
  if (reader->GetInt("sockets", sockets, entry) == 0 && sockets != 0)
    AddAttribute(item, 107, sockets < 0 ? 0 : (sockets > 3 ? 3 : sockets), 0.0f, String());

  float recharge = 0.0f;
  if (reader->GetFloat("AlwaysRechargeShield", recharge, entry) == 0 && recharge != 0.0f)
    AddAttribute(item, 116, 0, recharge, String());

  // This must follow all the attribute reads, because ComputeItemValue sums the abilities added so
  // far. The explicit value is tried first on every read; full only decides whether a missing one
  // is worked out, so swapping the two conditions would make partial reads ignore the value key.
  if (!GetAttributeFunctionValue("value", reader, item->value, entry) && full) {
    String valueFunction;
    // Without a reference item valueFunc is not even looked at, and the value comes from the
    // abilities.
    if (base && reader->GetString("valueFunc", valueFunction, entry) == 0) {
      const float referenceValue = float(base->GetValue());
      // A reference value of 100 with rel 0.1 and abs 5 gives 115.
      item->value.value = RoundAway(ApplyItemMightFunction(referenceValue, valueFunction.CStr(), item, base));
    } else {
      item->value.value = RoundAway(ComputeItemValue(item));
    }
  }
  // The transform scales the value as it stands now, read or computed; before it, a full read
  // would replace the transformed value.
  float factor = 1.0f, addend = 0.0f;
  // With factor 1.5 and addend 10, a value of 101 becomes 161.5 and is rounded to 162. The sum is
  // done in double so that rounding happens once, at the end.
  if (reader->GetFloat2("valueTransform", factor, addend, entry) != 2)
    item->value.value = RoundAway(double(factor) * double(item->value.value) + double(addend));
}
