// Treasure: random items and gold from the treasure lists and item lists into a receiver's
// inventory, the treasure hook and the treasure keys of world-object entries.
//
// The chance, gold and count draws and the skill-upgrade picks come from the world's
// generator, so a level plays alike on every machine that shares its seed; the weighted
// choices of list entries come from the process-wide generator.

#include <cmath>
#include <string>
#include <vector>

#include "core/NumericCast.h"
#include "core/ProbListBase.h"
#include "core/Random.h"
#include "game/control/EntryKeys.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "game/data/TreasureList.h"
#include "game/data/WorldObjectCreateOptions.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/objects/WorldElem.h"

namespace {

// A candidate of one random item choice.
struct MyItemProbStruct {
  float weight = 0.0f;
  int32_t available = 0;
  int32_t spare = 0;
  String name;
};

using ItemCandidates = ProbListBase<MyItemProbStruct, &MyItemProbStruct::weight, 32, &MyItemProbStruct::available>;

constexpr int kTreasureTypeItem = -1;
constexpr int kTreasureTypeGold = 101;
constexpr int kAttrSkillUpgrade = 118;
// Values a "SkillUpgrade%i" list may hold: the count, the candidate skills and the levels.
constexpr int kSkillUpgradeValues = 64;

float GlobalRandom01() { return float(RandomFloat01()); }

}  // namespace

ItemBase* KorvexGameCtrl::CreateTreasure(const char* listName, WorldElem* receiver, float probability, float might,
                                         bool pickBySpline, int addFlags, int enchantMode, float enchantParam,
                                         float goldBase, float goldRange) {
  // A chance of 0 never gives treasure, not even on a draw of exactly 0.
  const float chance = world.NextRandomFloat();
  if (!(probability > 0.0f) || probability < chance) return nullptr;
  const char* name = listName ? listName : "";
  TreasureList* list = FindTreasureList(name);
  if (!list) {
    Error("Treasure list entry '%s' not found", name);
    return nullptr;
  }
  if (!receiver) return nullptr;
  if (!receiver->GetInventory()) receiver->CreateInventory(-1);
  if (might < 0.0f) might = list->defaultMight;
  might += world.itemMight;

  const int slot = list->PickWeighted(GlobalRandom01());
  const TreasureListEntry* entry = slot >= 0 ? list->GetSlot(slot) : nullptr;
  if (!entry) return nullptr;

  ItemBase* item = nullptr;
  if (entry->type == kTreasureTypeItem) {
    item = CreateItemByName(entry->name, false);
    if (!item) {
      Error("Could not create item '%s' for treasure", entry->name.CStr());
      return nullptr;
    }
    DropTreasure(item, enchantMode, enchantParam);
  } else if (entry->type == kTreasureTypeGold) {
    float base = goldBase, range = goldRange;
    if (goldBase == -1.0f && goldRange == 0.0f) {
      const float perMightBase = list->TreasureGoldMight[0], perMightRange = list->TreasureGoldMight[1];
      base = list->TreasureGold[0];
      range = list->TreasureGold[1];
      if (!defaultValueFunction) {
        base += perMightBase * might;
        range += perMightRange * might;
      } else {
        const float v = defaultValueFunction->Apply(perMightBase, might);
        base += v;
        range += perMightBase > 0.0f ? v / perMightBase * perMightRange
                                     : defaultValueFunction->Apply(perMightRange, might);
      }
    }
    const float draw = world.NextRandomFloat();
    const float amount = (2.0f * range * (draw - 0.5f) + base) * world.gold;
    const int gold = TruncateToInt(amount);
    if (gold > 0) receiver->AddGold(gold);
    return nullptr;
  } else {
    item = CreateTreasureItem(entry->type, might, pickBySpline, enchantMode, enchantParam);
  }
  if (!item) return nullptr;

  Inventory* holder = nullptr;
  const int place = receiver->AddToInventory(item, addFlags, &holder);
  if (place < 0) {
    DeleteItem(item);
    return nullptr;
  }
  // A stacked item has gone into the stack it joined: the stack is the result.
  return holder ? holder->GetEntryObject(place) : nullptr;
}

ItemBase* KorvexGameCtrl::CreateTreasureItem(int equipmentType, float might, bool pickBySpline, int enchantMode,
                                             float enchantParam) {
  const int listIndex = TreasureItemListOf(equipmentType);
  if (listIndex < 0) {
    Error("Invalid treasure type %i", equipmentType);
    return nullptr;
  }
  ItemList& list = treasureItemLists[listIndex];
  const BezierSpline<float>& mightProb = GetMightProbFunct();
  const int keyCount = mightProb.GetKeyCount();

  ItemCandidates candidates;
  for (int i = 0; i < list.GetCount(); ++i) {
    const ItemListEntry* entry = list.GetAt(i);
    const ItemBase* def = FindItemDefByName(entry->itemName.CStr());
    if (!def) continue;
    MyItemProbStruct candidate;
    candidate.name = entry->itemName;
    if (!pickBySpline) {
      if (def->might < might - 0.5f || def->might > might + 0.5f) continue;
      candidate.weight = GetClassMatchFactor(def);
    } else {
      const float d = def->might - might;
      float weight = 0.0f;
      if (keyCount > 0 && d >= mightProb.GetKey(0).time && d <= mightProb.GetKey(keyCount - 1).time)
        weight = mightProb.Evaluate(d) * def->treasureProb * GetClassMatchFactor(def);
      if (!(weight > 0.0f)) continue;
      candidate.weight = weight;
    }
    candidates.Add(candidate);
  }
  if (candidates.GetCount() == 0) return nullptr;
  const int slot = candidates.PickWeighted(GlobalRandom01());
  const MyItemProbStruct* chosen = slot >= 0 ? candidates.GetSlot(slot) : nullptr;
  if (!chosen) return nullptr;
  ItemBase* item = CreateItemByName(chosen->name, false);
  if (!item) return nullptr;
  DropTreasure(item, enchantMode, enchantParam);
  return item;
}

int KorvexGameCtrl::DropTreasure(ItemBase* item, int enchantMode, float enchantParam) {
  if (!item) return 0;
  ConfigFileReader& entries = GetItemEntries();
  const int entry = entries.IsLoaded() ? entries.FindEntry(item->itemId.CStr()) : -1;
  if (entry < 0) return 0;

  // "SkillUpgrade1", "SkillUpgrade2", ...: the count of upgrades, the candidate skills and
  // the levels each upgrade gives.
  float values[kSkillUpgradeValues];
  for (int k = 1;; ++k) {
    const int count = entries.GetFloatList("SkillUpgrade", values, kSkillUpgradeValues, entry, k);
    if (count <= 0) break;
    if (count < 3 || values[count - 1] == 0.0f) continue;
    std::vector<float> skills(values + 1, values + count - 1);
    const float levels = values[count - 1];
    int picks = TruncateToInt(values[0]);
    if (picks > int(skills.size())) picks = int(skills.size());
    for (int n = 0; n < picks; ++n) {
      const size_t taken = size_t(world.NextRandom()) % skills.size();
      const int skill = RoundToInt(skills[taken]);
      skills.erase(skills.begin() + std::ptrdiff_t(taken));
      if (skill == -1) continue;
      ItemAbility upgrade;
      upgrade.Set(kAttrSkillUpgrade, skill, levels);
      item->AddAbility(upgrade, 0, false);
    }
  }
  // The level's chances leave items marked "NoBoost" alone.
  if (enchantMode == -1 && item->noBoost) return 0;
  return KorvexGameCtrlBase::DropTreasure(item, enchantMode, enchantParam);
}

void KorvexGameCtrl::AddItemListTreasure(WorldElem* receiver, int list, float count, float countSpread,
                                         float goldBase, float goldSpread) {
  ItemList* items = GetItemList(list);
  if (!items) {
    Warning("Invalid itemlist: %i", list);
    return;
  }
  if (!receiver || items->GetCount() == 0) return;
  const float n = std::fabs(count) + countSpread * 2.0f * (world.NextRandomFloat() - 0.5f);
  int k = RoundToInt(n);
  if (k < 1) return;
  // A negative count draws distinct entries, so at most every entry once.
  const bool distinct = count < 0.0f;
  if (distinct && k > items->GetCount()) k = items->GetCount();
  if (!receiver->GetInventory()) receiver->CreateInventory(-1);
  items->UpdateTotal();

  const String& goldItem = gameConstants.goldCoinsItemID;
  for (int i = 0; i < k; ++i) {
    const int slot = distinct ? items->ExtractRndID() : items->PickWeighted(GlobalRandom01());
    const ItemListEntry* entry = slot >= 0 ? items->GetSlot(slot) : nullptr;
    if (!entry) break;
    if (!entry->itemName.EqualsNoCase(goldItem)) {
      ItemBase* item = CreateItemByName(entry->itemName, false);
      if (!item) continue;
      DropTreasure(item, -1, -1.0f);
      if (receiver->AddToInventory(item, 0) < 0) DeleteItem(item);
    } else {
      const int gold = TruncateToInt(goldSpread * 2.0f * (world.NextRandomFloat() - 0.5f) + goldBase);
      if (gold < 1) break;
      receiver->AddGold(gold);
    }
  }
}

int KorvexGameCtrl::TreasureItemListOf(int equipmentType) {
  switch (equipmentType) {
    case 100: return 0;
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 102: return 4;
    case 103: return 5;
    case 200: return 6;
    case 201: return 7;
    case 202: return 8;
    default: return -1;
  }
}

void KorvexGameCtrl::ReadWorldObjectEntry(WorldElem* element, int entry, WorldObjectCreateOptions& options) {
  KorvexGameCtrlBase::ReadWorldObjectEntry(element, entry, options);
  // A restored element brings its contents along; it gets no new treasure. Without item
  // definitions (no item file was loaded) no treasure can be made either.
  if (!element || options.restoring || !GetItemEntries().IsLoaded()) return;
  ConfigFileReader& reader = GetWorldObjectReader();

  // Numbers no float holds (1e999) are refused with a warning naming the file, entry and key:
  // the key counts as absent.
  EntryKeys keys(&reader, entry, nullptr);
  const auto pair = [&](const char* key, float& a, float& b) {
    const float oldA = a, oldB = b;
    if (reader.GetFloat2(key, a, b, entry) != 0) return false;
    if (keys.IsFloat(key, -1, double(a)) && keys.IsFloat(key, -1, double(b))) return true;
    a = oldA, b = oldB;
    return false;
  };
  float goldBase = -1.0f, goldSpread = 0.0f;
  pair("TreasureGold", goldBase, goldSpread);
  float listNumber = 0.0f;
  if (keys.Num("TreasureList", listNumber)) {
    float count = 0.5f, countSpread = 0.5f;
    pair("TreasureSize", count, countSpread);
    AddItemListTreasure(element, TruncateToInt(listNumber), count, countSpread, goldBase, goldSpread);
  }

  // "Treasure", then "Treasure1" to "Treasure8" up to the first one missing.
  const BezierSpline<float>& levelMight = GetMonsterLevelMightFunct();
  for (int k = 0; k <= 8; ++k) {
    float probability = 0.0f, might = 0.0f;
    String listName;
    const bool present =
        reader.GetFloatStringFloat("Treasure", probability, listName, might, entry, k == 0 ? -1 : k) != 2;
    if (!present) {
      if (k == 0) continue;
      break;
    }
    if (!(probability > 0.0f) || listName.IsEmpty()) continue;
    // A list the treasure file lacks is reported at the entry's key that names it.
    if (!FindTreasureList(listName.CStr())) {
      const std::string key = k == 0 ? "Treasure" : "Treasure" + std::to_string(k);
      Error("%s: Treasure list entry '%s' not found", reader.PlaceOf(entry, key.c_str()).CStr(), listName.CStr());
      continue;
    }
    if (levelMight.GetKeyCount() > 0) might += GetMightFromMonsterLevel(float(element->GetLevel()));
    CreateTreasure(listName.CStr(), element, probability, might, true, 1, -1, 1.0f, goldBase, goldSpread);
  }
}
