// Item definitions: the reader of one item entry, the attribute reader, the definitions by
// name, attach points and the reference checks between items and world objects.

#include <cmath>
#include <cstring>
#include <string>

#include "core/NumericCast.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameCtrl.h"

namespace {

// One ability as the item reader adds it: no merging, level 0.
void AddItemAbility(ItemBase* item, int key, int subKey, float value, float value2, const String* function = nullptr) {
  ItemAbility ability;
  ability.Set(key, subKey, value);
  ability.value2 = value2;
  if (function) ability.function = *function;
  item->AddAbility(ability, 0, false);
}

// Three numbers of a key into out; the values before a missing one are taken.
void ReadTriple(ConfigFileReader* reader, const char* key, float* out, int entry) {
  // The copy starts from the present values, so a component the reader does not write goes back as
  // it was. Result 2 leaves out untouched, while other results still copy what was read.
  float v[3] = {out[0], out[1], out[2]};
  if (reader->GetFloat3(key, v[0], v[1], v[2], entry) == 2) return;
  for (int i = 0; i < 3; ++i) out[i] = v[i];
}

// p turned by angle (radians) about axis; p unchanged for a zero axis.
void RotateAboutAxis(float* p, const float* axis, float angle) {
  const double length = std::sqrt(double(axis[0]) * axis[0] + double(axis[1]) * axis[1] + double(axis[2]) * axis[2]);
  // Written as a negated test so that a NaN length also returns here, before the division by
  // length.
  if (!(length > 0.0)) return;
  const double k[3] = {axis[0] / length, axis[1] / length, axis[2] / length};
  const double c = std::cos(double(angle)), s = std::sin(double(angle));
  // Rodrigues' formula: p cos + (k x p) sin + k (k.p)(1 - cos). The dot and cross products are
  // finished before the loop because it overwrites p. With axis (0,0,1), a quarter turn and p
  // (1,0,0), dot is 0, cross is (0,1,0) and p becomes (0,1,0).
  const double dot = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
  const double cross[3] = {k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2], k[0] * p[1] - k[1] * p[0]};
  for (int i = 0; i < 3; ++i) p[i] = float(p[i] * c + cross[i] * s + k[i] * dot * (1.0 - c));
}

// Pairs a text with a number. Besides the body parts, ReadItemEntry uses it for its mesh and
// texture keys, where the id is the body section stored as the ability's sub key.
struct BodyPartName {
  const char* name;
  int id;
};
// The ids have gaps (6, 9, 10, 21 and 23 are absent), so they are not positions in this array.
// Look them up by name through GetBodyPartID, never by index.
constexpr BodyPartName kBodyParts[] = {
    {"none", 0},         {"head", 1},         {"neck", 2},        {"pelvis", 3},      {"shoulder_r", 4},
    {"shoulder_l", 5},   {"hand_r", 7},       {"hand_l", 8},      {"upperarm_r", 11}, {"upperarm_l", 12},
    {"forearm_r", 13},   {"forearm_l", 14},   {"thigh_r", 15},    {"thigh_l", 16},    {"calf_r", 17},
    {"calf_l", 18},      {"finger_r", 19},    {"finger_l", 20},   {"staff", 22},      {"hand", 24},
    {"shoulder", 25},    {"upperarm", 26},    {"forearm", 27},    {"thigh", 28},      {"calf", 29},
    {"finger", 30},
};

}  // namespace

// Fills item from one entry. With full set, several missing keys get a default (sub type and uses
// -1, plain class, name built from the id) and a missing picture is an error; without it those
// fields keep what the item already held, so an entry can override just part of an item. Abilities
// are added to the ones present.
void GameCtrl::ReadItemEntry(ConfigFileReader* reader, ItemBase* item, int entry, bool full) {
  if (!reader || !item) return;
  String text;
  // Shared by every call of has below, which overwrites it. The value must be used before the next
  // key is asked for.
  double number = 0.0;
  auto has = [&](const char* key) { return reader->GetDouble(key, number, entry) == 0; };
  // Reads into a local first, so out changes only when the reader reports success.
  auto str = [&](const char* key, String& out) {
    String value;
    if (reader->GetString(key, value, entry) != 0) return false;
    out = value;
    return true;
  };

  // A key with any value, also one that is not a quoted text.
  auto present = [&](const char* key) {
    const int result = reader->GetString(key, text, entry);
    return result == 0 || result == 9;
  };

  // The id has to be read before the name, which falls back on it: an entry with desc "sword" and
  // no ItemName is named "DB:sword".
  if (full) str("desc", item->itemId);
  if (!str("ItemName", item->name) && full) item->name = String("DB:") + item->itemId;

  // The base definition: the end of the chain of base items.
  const ItemBase* base = nullptr;
  if (str("BaseItem", item->baseItem)) {
    base = GetItemDef(item->baseItem.CStr(), false);
    // Follows the links to the last definition that can be found: if A names B and B names C, base
    // is C. A link to an unknown name stops at the definition before it.
    for (int links = 0; base && !base->baseItem.IsEmpty(); ++links) {
      const ItemBase* next = GetItemDef(base->baseItem.CStr(), false);
      if (!next) break;
      // Definitions that name each other in a circle would keep this loop running for ever. After
      // 100 steps it reports the item and goes on with the definition it has reached.
      if (links >= 100) {
        Error("Recursive BaseItem in item %s", item->name.CStr());
        break;
      }
      base = next;
    }
  }

  char img[256];
  if (reader->GetString("img", img, int(sizeof img), entry) == 0) item->img = img;
  else if (full) Error("Missing 'img' entry in item file in entry %i (%s)", entry, item->name.CStr());
  // Relies on img having been read just above, since it serves as the default.
  if (!str("imgInfo", item->imgInfo) && full) item->imgInfo = item->img;
  if (has("mirrorImg") && number != 0.0) item->mirrorImg = true;
  str("objID", item->objId);
  if (has("SubType")) item->subType = TruncateToInt(number);
  else if (full) item->subType = -1;
  // A class text other than these two leaves the class unchanged; the plain class is set only when
  // the key is missing and full is set.
  if (str("class", text)) {
    if (StrICmp(text.CStr(), "weapon") == 0) item->itemClass = ItemBase::kClassWeapon;
    else if (StrICmp(text.CStr(), "armour") == 0) item->itemClass = ItemBase::kClassArmour;
  } else if (full) {
    item->itemClass = ItemBase::kClassPlain;
  }
  if (has("RequiresCharacterClass")) item->requiresCharacterClass = TruncateToInt(number);
  if (has("RequiresLevel")) item->requiresLevel = int16_t(TruncateToInt(number));
  reader->GetBool("SpecialItem", item->specialItem, entry);
  reader->GetBool("NoBoost", item->noBoost, entry);
  reader->GetBool("QuickSlotItem", item->quickSlotItem, entry);
  reader->GetFloat("might", item->might, entry);
  reader->GetFloat("TreasureProb", item->treasureProb, entry);
  // A named quest implies kind 1. QuestItem is read afterwards so that it can replace this, even
  // with 0; numbers outside 0 to 2 are ignored.
  if (str("Quest", item->quest) && !item->quest.IsEmpty()) item->questKind = 1;
  if (has("QuestItem")) {
    const int kind = TruncateToInt(number);
    if (kind >= 0 && kind <= 2) item->questKind = kind;
  }
  if (has("sndPickUp")) item->sndPickUp = uint8_t(TruncateToInt(number));
  else if (base) item->sndPickUp = base->sndPickUp;
  if (has("sndDrop")) item->sndDrop = uint8_t(TruncateToInt(number));
  else if (base) item->sndDrop = base->sndDrop;
  if (str("BodyPart", text)) item->bodyPart = int16_t(GetBodyPartID(text.CStr()));
  if (str("EquipmentType", text)) item->equipmentSlot = int16_t(GetEquipmentSlotID(text.CStr(), true));

  // Angles are given in degrees and kept in radians, as RotateAboutAxis expects: 90 becomes about
  // 1.5708. The body position, scale and rotation must be read before the emitters further down,
  // which are placed with them.
  constexpr float kDegree = 0.0174533f;
  ReadTriple(reader, "BodyPos", item->bodyPos, entry);
  ReadTriple(reader, "BodyScale", item->bodyScale, entry);
  ReadTriple(reader, "BodyRotAxis", item->bodyRotAxis, entry);
  if (has("BodyRotAngle")) item->bodyRotAngle = float(number) * kDegree;
  ReadTriple(reader, "BodyPosLeft", item->bodyPosLeft, entry);
  ReadTriple(reader, "BodyScaleLeft", item->bodyScaleLeft, entry);
  ReadTriple(reader, "BodyRotAxisLeft", item->bodyRotAxisLeft, entry);
  if (has("BodyRotAngleLeft")) item->bodyRotAngleLeft = float(number) * kDegree;
  ReadTriple(reader, "PicCol", item->picCol, entry);

  // The three speed bonuses pass true for percent and are stored as factors; the other attributes
  // are stored as the plain number.
  ReadItemAttribute(reader, item, base, "hitp", kAttrHitPoints, false, entry);
  ReadItemAttribute(reader, item, base, "manaMax", kAttrManaMax, false, entry);
  ReadItemAttribute(reader, item, base, "spdMoveBonus", kAttrMoveBonus, true, entry);
  ReadItemAttribute(reader, item, base, "spdCombatBonus", kAttrCombatBonus, true, entry);
  ReadItemAttribute(reader, item, base, "spdMagicBonus", kAttrMagicBonus, true, entry);
  ReadItemAttribute(reader, item, base, "ManaRecoverAbs", kAttrManaRecoverAbs, false, entry);
  ReadItemAttribute(reader, item, base, "ManaRecoverRel", kAttrManaRecoverRel, false, entry);
  ReadItemAttribute(reader, item, base, "HealthRecoverAbs", kAttrHealthRecoverAbs, false, entry);
  ReadItemAttribute(reader, item, base, "HealthRecoverRel", kAttrHealthRecoverRel, false, entry);

  // The amount is tested after truncation, so 0.5 adds no ability.
  if (has("money") && TruncateToInt(number) != 0) AddItemAbility(item, kAttrMoney, TruncateToInt(number), 0, 0);
  if (has("pile")) item->maxStack = RoundToInt(number);
  str("BookText", item->bookText);
  if (has("uses")) item->uses = TruncateToInt(number);
  else if (full) item->uses = -1;
  str("snd", item->useSound);

  // Potions: amount (or fill) and time.
  float a = 0.0f, b = 0.0f;
  // Both numbers are reset first so that nothing of the previous key is left over. A missing
  // second number does not reject the key, but an amount of zero or less does.
  auto pair = [&](const char* key) {
    a = b = 0.0f;
    return reader->GetFloat2(key, a, b, entry) != 2 && a > 0.0f;
  };
  // An absolute amount goes into the integer sub key, the time into value: 50 and 10 give sub key
  // 50, value 10.
  if (pair("mana")) AddItemAbility(item, kAttrManaPotion, RoundToInt(a), b, 0);
  // A relative fill may be a fraction, which the integer sub key would lose, so it travels in
  // value2: 0.5 and 10 give sub key 0, value 10, value2 0.5.
  if (pair("manaFillRel")) AddItemAbility(item, kAttrManaFillRel, 0, b, a);
  if (pair("healthFillRel")) AddItemAbility(item, kAttrHealthFillRel, 0, b, a);
  if (pair("health")) AddItemAbility(item, kAttrHealthPotion, RoundToInt(a), b, 0);
  if (has("knockback") && number != 0.0) AddItemAbility(item, kAttrKnockback, 0, float(number), 0);

  // Meshes and textures of the wearer's body sections.
  static constexpr BodyPartName kMeshKeys[] = {{"MeshUpperBody", 1}, {"MeshLowerBody", 2}, {"MeshHead", 4},
                                               {"MeshHands", 3},     {"MeshHair", 7},      {"MeshBeard", 6},
                                               {"MeshBelt", 8},      {"MeshEyeGlow", 9}};
  // Section numbers agree with the mesh table above. Section 5, the boots, has a texture key but
  // no mesh key.
  static constexpr BodyPartName kTextureKeys[] = {
      {"TextureUpperBody", 1}, {"TextureLowerBody", 2}, {"TextureHead", 4}, {"TextureHands", 3}, {"TextureBoots", 5},
      {"TextureHair", 7},      {"TextureBelt", 8},      {"TextureBeard", 6}, {"TextureEyeGlow", 9}};
  // The file counts from 1 and the ability from 0: MeshHead 3 is stored as sub key 4 with value 2.
  // An entry of 0 gives -1.
  for (const BodyPartName& key : kMeshKeys)
    if (has(key.name)) AddItemAbility(item, kAttrMesh, key.id, float(TruncateToInt(number) - 1), 0);
  for (const BodyPartName& key : kTextureKeys)
    if (has(key.name)) AddItemAbility(item, kAttrTexture, key.id, float(TruncateToInt(number) - 1), 0);

  if (has("DestroyAfterUse")) item->destroyAfterUse = number != 0.0;
  if (has("key")) AddItemAbility(item, kAttrKey, RoundToInt(number), 0, 0);
  str("onItemUse", item->onItemUse);
  if (present("onDrop")) Warning("Obsolete: onDrop found in item: %s", item->itemId.CStr());
  if (present("onPickUp")) Warning("Obsolete: onPickup found in item: %s", item->itemId.CStr());
  str("shader", item->shader);
  str("onTransfer", item->onTransfer);
  str("AbilityText", item->abilityText);

  // The emitters of this entry, placed in the attach frame of the item. The ones the item
  // had already (a definition's, under a world object's override) are placed already.
  const int firstNew = item->emitters.GetCount();
  ReadEmitEffects(item->emitters, reader, entry, nullptr);
  for (int i = firstNew; i < item->emitters.GetCount(); ++i) {
    float* p = item->emitters.GetAt(i)->position;
    RotateAboutAxis(p, item->bodyRotAxis, item->bodyRotAngle);
    // The offset is added before scaling, so it is scaled too: without rotation, 1 with an offset
    // of 2 and a scale of 2 ends at 6. The position is changed in place, so a second pass over the
    // same emitter would move it again.
    for (int k = 0; k < 3; ++k) p[k] = (p[k] + item->bodyPos[k]) * item->bodyScale[k];
  }

  if (has("dimX")) item->dimX = int8_t(TruncateToInt(number));
  if (has("dimY")) item->dimY = int8_t(TruncateToInt(number));
  item->combine = has("combine") && number != 0.0;
  ReadDamageValues(reader, entry, item, base, full);
}

// Adds at most one ability. A number under the key itself wins; otherwise the value is derived
// from the base definition through the might function, if the entry names one.
void GameCtrl::ReadItemAttribute(ConfigFileReader* reader, ItemBase* item, const ItemBase* base, const char* key,
                                 int attribute, bool percent, int entry, int index) {
  if (!reader || !item || !key) return;
  // "<key>_func" names the ability's function; "<key>Func" the item-might function applied to
  // the base definition's value when the key itself is missing.
  String function, text;
  if (reader->GetString((std::string(key) + "_func").c_str(), text, entry) == 0 && !text.IsEmpty()) function = text;
  double value = 0.0;
  if (reader->GetDouble(key, value, entry) == 0) {
    // A percentage becomes a factor, 20 being stored as 1.2. An explicit 0 adds nothing and,
    // because of the return below, also keeps the base value from being used.
    if (value != 0.0) AddItemAbility(item, attribute, index, float(percent ? value * 0.01 + 1.0 : value), 0, &function);
    return;
  }
  const std::string mightKey = std::string(key) + "Func";
  String mightFunction;
  // Without a base the result is set to 1, which the next line turns away, so base is not null
  // from there on. Result 9, a value that is not quoted text, is accepted like 0.
  const int found = base ? reader->GetString(mightKey.c_str(), mightFunction, entry) : 1;
  if (found != 0 && found != 9) return;
  float v = base->GetAbilityValue(attribute, index);
  if (!(v > 0.0f)) return;
  // The might function works on the number as written in the file, so the factor is turned back
  // first: 1.2 becomes 20, and a result of 30 is stored as 1.3.
  if (percent) v = (v - 1.0f) * 100.0f;
  v = ApplyItemMightFunction(v, mightFunction.CStr(), item, base);
  if (percent) v = v * 0.01f + 1.0f;
  if (v != 0.0f) AddItemAbility(item, attribute, index, v, 0, &function);
}

void GameCtrl::ReadDamageValues(ConfigFileReader*, int, ItemBase*, const ItemBase*, bool) {}

ItemBase* GameCtrl::GetItemDef(const char* name, bool loadPicture) {
  // A null name, or entries that are not loaded, give index -1. The entry number doubles as the
  // definition's index, which holds because ReadItemDefinitions creates one definition per entry
  // in file order.
  const int entry = itemEntries.IsLoaded() && name ? itemEntries.FindEntry(name) : -1;
  ItemBase* def = GetItemDefAt(entry);
  // The picture is fetched on the first request that wants it and then kept. Lookups that need
  // only the data pass false and load nothing.
  if (def && loadPicture && !def->picture) def->picture = GetItemIcon(name);
  return def;
}

// For callers that expect the item to exist: an unknown name is warned about, but null is still
// returned and has to be handled.
ItemBase* GameCtrl::FindItemDefByName(const char* name) {
  ItemBase* def = GetItemDef(name, false);
  if (!def) Warning("Invalid item name: '%s'", name ? name : "");
  return def;
}

// The entry name takes precedence. Only when it fails are the display names searched one by one,
// and the first match in file order is returned.
ItemBase* GameCtrl::GetItemDefByEntryOrName(const String& key) {
  if (ItemBase* def = GetItemDef(key.CStr(), false)) return def;
  for (int i = 0; i < GetItemDefCount(); ++i)
    if (ItemBase* def = GetItemDefAt(i); def && def->name == key) return def;
  return nullptr;
}

// Case does not matter. An unknown or null name is reported and yields 0, the same id as "none",
// so callers cannot tell the two apart by the result.
int GameCtrl::GetBodyPartID(const char* name) {
  for (const BodyPartName& part : kBodyParts)
    if (name && StrICmp(name, part.name) == 0) return part.id;
  Error("Unknown body part: '%s'", name ? name : "");
  return 0;
}

void GameCtrl::CheckItemReferences() {
  ConfigFileReader& objects = worldObjectEntries;
  // The items' ground objects are checked once per run: the item files do not change with
  // the level.
  if (!itemObjIdsChecked) {
    itemObjIdsChecked = true;
    for (int i = 0; i < GetItemDefCount(); ++i) {
      const ItemBase* def = GetItemDefAt(i);
      if (def && objects.FindEntry(def->objId.CStr()) < 0)
        Warning("item.cfg objID reference ('%s') in item '%s' invalid", def->objId.CStr(), def->name.CStr());
    }
  }
  for (int entry = 0; entry < objects.GetEntryCount(); ++entry) {
    ThrowIfQuitRequested();
    const int kind = GetWorldObjectEntryKind(entry);
    // Both ends of the range are checked; entries of other kinds are skipped without reading their
    // item key.
    if (kind < 200 || kind > 299) continue;
    String item;
    // An empty "item" makes no item, so it names nothing to check.
    if (objects.GetString("item", item, entry) != 0 || item.IsEmpty()) continue;
    if (!GetItemDef(item.CStr(), false)) {
      String desc;
      objects.GetString("desc", desc, entry);
      Error("Invalid item specified ('%s') in wrldobj entry '%s'", item.CStr(), desc.CStr());
    }
  }
}

// Definitions and entries are cleared together because they are matched by index. Pointers
// obtained earlier from GetItemDef must not be used afterwards.
void GameCtrl::ClearItemDefs() {
  itemDefs.clear();
  itemEntries.Clear();
}

void GameCtrl::ReadItemDefinitions(const char* fileName) {
  ClearItemDefs();
  LinkToConstants(itemEntries);
  if (!OpenConfigFile(itemEntries, fileName)) Error("%s", itemEntries.GetErrorText());
  // Every definition exists before the first is read: a base item may come later in the file.
  const int count = itemEntries.GetEntryCount();
  itemDefs.reserve(size_t(count));
  for (int i = 0; i < count; ++i) itemDefs.emplace_back(NewItem());
  for (int i = 0; i < count; ++i) {
    // The file decides how many entries there are: the program's quit request ends the reading.
    ThrowIfQuitRequested();
    // Reading may look up other items by name through GetItemDef, so itemEntries must stay loaded
    // and itemDefs complete during this loop.
    ReadItemEntry(&itemEntries, itemDefs[size_t(i)].get(), i, true);
  }
}
