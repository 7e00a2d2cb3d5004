// The skill tree: cfg\skills.cfg and the character classes' skills files read into the
// controller's name tree of skill entries, and the resolution of a skill's level chain.
#include <cstdio>
#include <string>

#include "core/ConfigFileReader.h"
#include "core/NumericCast.h"
#include "core/TextDatabase.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

constexpr char kSkillsFile[] = "cfg\\skills.cfg";
constexpr char kSkillTextStatement[] = "SELECT content, info FROM Skills WHERE id = ?";
// A chain longer than this many links is taken for a loop.
constexpr int kMaxLevelSteps = 10;
// The icon's texture: 32-bit ARGB, no stretching to a power of two, one level.
constexpr int kIconFormat = 21;
constexpr int kIconFlags = 0x1000;

const wString* FindColumn(const DBRows& rows, const char* column) {
  for (int i = 0; i < rows.GetCount(); ++i)
    if (StrICmp(rows.GetAt(i)->column.CStr(), column) == 0) return &rows.GetAt(i)->value;
  return nullptr;
}

bool StartsWithDatabasePrefix(const String& text) { return std::string(text.CStr()).compare(0, 3, "DB:") == 0; }

// The slots of a controller in the order they are emptied, with the effect id each slot's
// skill shows on the main character.
struct SlotRef {
  SkillTreeEntry* KorvexInputCtrl::*slot;
  int effectId;
};
constexpr SlotRef kSlotsInEmptyingOrder[] = {
    {&KorvexInputCtrl::activeSkill, 100},
    {&KorvexInputCtrl::defensiveSkill, 102},
    {&KorvexInputCtrl::offensiveSkill, 101},
};

}  // namespace

void KorvexGameCtrl::LoadSkills() {
  auto markOwnClass = [this] {
    skillTree.ResetIterator();
    while (SkillTreeEntry* entry = skillTree.GetNext()) entry->ownClass = 1;
  };
  if (IsDedicatedServer()) {
    ReadSkillsConfig(3);
    markOwnClass();
  } else {
    ReadSkillsConfig(1);
    markOwnClass();
    ReadSkillsConfig(2);  // the other classes' skills stay foreign (ownClass 0)
  }
  ResetSkillSlots();
}

void KorvexGameCtrl::ReadSkillsConfig(int pass) {
  const bool replacesTree = pass != 2;

  // Every controller's slots are emptied. A pass that rebuilds the tree also lets go of
  // the held hotkey skill, which would otherwise point into the destroyed entries.
  CreatureObj* hero = GetMainCharacter();
  for (int i = 0; i < GetInputCtrlCount(); ++i) {
    auto* input = dynamic_cast<KorvexInputCtrl*>(GetInputCtrl(i));
    if (!input) continue;
    bool changed = false;
    if (replacesTree && input->hotkeySkill) {
      input->hotkeySkill = nullptr;
      changed = true;
      if (hero) hero->EndBoneChildren(kSlotsInEmptyingOrder[0].effectId);
    }
    for (const SlotRef& ref : kSlotsInEmptyingOrder) {
      SkillTreeEntry*& slot = input->*ref.slot;
      if (!slot) continue;
      slot = nullptr;
      changed = true;
      if (hero) hero->EndBoneChildren(ref.effectId);
    }
    auto* creature = changed ? dynamic_cast<CreatureObj_KX*>(input->GetMainCreature()) : nullptr;
    if (creature) creature->RecalculateAttributes(false);
  }

  // The shortcuts and hotkeys forget their entries.
  for (int i = 0; i < kSkillShortcutCount; ++i) AssignSkillSlot(i, nullptr);
  for (int i = 0; i < kSkillHotkeyCount; ++i) AssignSkillDirectSlot(i, nullptr);

  // The files of the pass, one configuration.
  ConfigFileReader reader;
  LinkToConstants(reader);
  bool opened = false;
  // A class file that cannot be read adds nothing: it is read on its own first, so that a
  // broken one never reaches the pass's configuration.
  auto addClassFile = [&](const String& file) {
    if (file.IsEmpty()) return;
    ConfigFileReader probe;
    LinkToConstants(probe);
    if (!OpenConfigFile(probe, file.CStr(), kOptional)) return;
    if (!opened) {
      opened = OpenConfigFile(reader, file.CStr(), kOptional);
      return;
    }
    try {
      if (reader.Append(file.CStr(), true) != 0)
        Warning("Can not load file '%s': %s", file.CStr(), reader.GetErrorText());
    } catch (const ErrorMsg&) {
      // The reader has logged the problem; the file adds nothing more than it already did.
    }
  };
  MainCharacterProperty heroClass;
  GetMainCharacterInfo(heroClass);
  const DynaMem<MainCharacterProperty, 10, 1>& classes = GetMainCharacterProperties();
  if (replacesTree) {
    if (!OpenConfigFile(reader, kSkillsFile)) Error("%s", reader.GetErrorText());
    opened = true;
    if (pass == 1) {
      addClassFile(heroClass.skillsCfg);
    } else {
      for (int i = 0; i < classes.GetCount(); ++i) addClassFile(classes.GetAt(i)->skillsCfg);
    }
  } else {
    for (int i = 0; i < classes.GetCount(); ++i) {
      const MainCharacterProperty* property = classes.GetAt(i);
      if (property->name != heroClass.name) addClassFile(property->skillsCfg);
    }
  }

  // Passes 1 and 3 start from an empty tree; pass 2 adds to it.
  if (replacesTree) skillTree.Clear();

  // The entries, in file order.
  for (int n = 0; opened && n < reader.GetEntryCount(); ++n) {
    String name = reader.GetEntryDesc(n);
    if (name.IsEmpty()) {
      // An entry the index left out for its name: a second entry of a name in the pass.
      const ConfigFileReader::Entry* record = reader.GetEntry(n);
      if (record && record->parent < 0 && reader.GetString("desc", name, n) == 0 && !name.IsEmpty())
        Error("%s: Duplicate skill entry '%s'", reader.PlaceOf(n, "desc").CStr(), name.CStr());
      continue;
    }
    SkillTreeEntry* entry = skillTree.Insert(name);
    if (!entry) Error("%s: Duplicate skill entry '%s'", reader.PlaceOf(n, "desc").CStr(), name.CStr());
    ReadSkillEntry(reader, n, name, *entry);
  }

  // Required skills by name, up to the first empty or already resolved place.
  skillTree.ResetIterator();
  while (SkillTreeEntry* entry = skillTree.GetNext()) {
    for (int i = 0; i < SkillTreeEntry::kRequirementCount; ++i) {
      const String& required = entry->RequSkill[i];
      if (entry->requiredSkills[i] || required.IsEmpty()) break;
      if (reader.FindEntry(required.CStr()) < 0) {
        const std::string key = "RequSkill" + std::to_string(i + 1);
        Error("%s: Unknown skill entry reference '%s' in entry '%s'",
              reader.PlaceOf(reader.FindEntry(entry->name.CStr()), key.c_str()).CStr(), required.CStr(),
              entry->name.CStr());
      }
      entry->requiredSkills[i] = skillTree.Find(required);
    }
  }

  // The level-up values, wherever the pass's configuration holds them.
  double value = 0.0;
  if (reader.GetDouble("AdvancePointsSkillPerLevel", value) == 0) skillPointsPerLevel = TruncateToInt(value);
  if (reader.GetDouble("AdvancePointsAttribPerLevel", value) == 0) attributePointsPerLevel = TruncateToInt(value);
  reader.GetFloat("AdvanceGainHitpoint", hitPointGain);
  reader.GetFloat("AdvanceGainMana", manaGain);
  reader.GetFloat("AdvanceGainShield", shieldGain);
}

void KorvexGameCtrl::ReadSkillEntry(ConfigFileReader& reader, int n, const String& name, SkillTreeEntry& entry) {
  entry.name = name;
  double number = 0.0;
  auto has = [&](const char* key) { return reader.GetDouble(key, number, n) == 0; };
  auto text = [&](const char* key, String& out, int index = -1) {
    String value;
    if (reader.GetString(key, value, n, index) != 0) return false;
    out = value;
    return true;
  };

  if (has("ID")) entry.ID = TruncateToInt(number);

  // The shown name and the description: the Skills table's row of the name key, else the
  // written name and the "info" key.
  String written;
  const bool named = text("name", written);
  if (!named) written = name;
  String nameKey = named && StartsWithDatabasePrefix(written) ? written : String("DB:") + written;
  entry.displayName = wString(nameKey.CStr());
  int found = 0;
  DBRows rows;
  if (IsTextDatabaseOpen()) {
    // The id reaches the statement as a bound parameter, whatever it holds.
    const String id(nameKey.CStr() + 3);
    found = g_TextDatabase->RunQuery(kSkillTextStatement, &id, 1);
    rows = g_TextDatabase->GetRows();
  }
  const wString* content = found == 1 ? FindColumn(rows, "content") : nullptr;
  const wString* info = found == 1 ? FindColumn(rows, "info") : nullptr;
  if (content && info) {
    entry.displayName = *content;
    entry.info = *info;
  } else {
    entry.displayName = found == 1 && rows.GetCount() > 0 ? rows.GetAt(0)->value : wString(written.CStr());
    String infoText;
    if (text("info", infoText)) entry.info = wString(infoText.CStr());
  }

  text("InfoScript", entry.InfoScript);
  for (int i = 0; i < SkillTreeEntry::kRequirementCount; ++i) {
    text("RequSkill", entry.RequSkill[i], i + 1);
    text("DisallowSkill", entry.DisallowSkill[i], i + 1);
  }
  entry.RequireLogic = 1;
  if (has("RequireLogic")) entry.RequireLogic = TruncateToInt(number);
  if (text("NextLevelSkill", entry.NextLevelSkill)) entry.nextLevelPlace = reader.PlaceOf(n, "NextLevelSkill");
  if (has("SkillLevel")) entry.SkillLevel = TruncateToInt(number);
  if (has("RequLevel")) entry.RequLevel = TruncateToInt(number);
  if (has("learned")) entry.learnedAtStart = RoundToInt(number) != 0 ? 1 : 0;
  entry.learned = entry.learnedAtStart;
  if (has("AdvanceCost")) entry.AdvanceCost = TruncateToInt(number);
  text("SkillIcon", entry.SkillIcon);
  int column = 0, row = 0;
  if (reader.GetInt2("IconGuiPos", column, row, n) == 0) {
    entry.IconGuiPos[0] = column;
    entry.IconGuiPos[1] = row;
  }

  text("damDealFactorScript", entry.damDealFactorScript);
  text("damReceiveFactorScript", entry.damReceiveFactorScript);
  text("damWeaponFactorScript", entry.damWeaponFactorScript);
  String strategyName;
  text("strategy", strategyName);
  text("UpdateScript", entry.UpdateScript);
  reader.GetFloat("UpdateScriptInterval", entry.UpdateScriptInterval, n);
  if (has("HighlightDeadMonsters")) entry.HighlightDeadMonsters = RoundToInt(number) != 0 ? 1 : 0;
  if (has("TargetMode")) entry.TargetMode = TruncateToInt(number);
  if (has("TargetFilter")) entry.TargetFilter = TruncateToInt(number);
  if (has("WeaponStrategy")) entry.WeaponStrategy = TruncateToInt(number) - 1;

  String type;
  if (text("type", type)) {
    if (StrICmp(type.CStr(), "active") == 0) entry.type = 1;
    else if (StrICmp(type.CStr(), "offensive") == 0) entry.type = 2;
    else if (StrICmp(type.CStr(), "defensive") == 0) entry.type = 3;
  }

  entry.strategy = strategyName.IsEmpty() ? nullptr : world.GetStrategyEntry(strategyName.CStr(), false);
  if (!strategyName.IsEmpty() && !entry.strategy)
    Error("%s: Strategy entry '%s' not found", reader.PlaceOf(n, "strategy").CStr(), strategyName.CStr());

  if (!entry.SkillIcon.IsEmpty() && g_Gfx && g_Gfx->IsDeviceCreated()) {
    // The icon is wanted at once, not as the shared placeholder of a deferred load.
    const int noTextures = g_Gfx->noTextures;
    g_Gfx->noTextures = 0;
    try {
      g_Gfx->LoadTexture(&entry.icon, entry.SkillIcon.CStr(), 0, kIconFlags, kIconFormat, 1);
    } catch (...) {
      g_Gfx->noTextures = noTextures;
      throw;
    }
    g_Gfx->noTextures = noTextures;
  }

  for (int i = 1; i <= SkillTreeEntry::kEffectListCount; ++i) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "Effect%i_", i);
    ReadEffectSlot(this, prefix, entry.effects[i - 1], &reader, n);
  }

  if (has("NoSkill")) entry.NoSkill = number != 0.0 ? 1 : 0;
  if (entry.NoSkill) entry.IconGuiPos[0] = entry.IconGuiPos[1] = -1;

  ReadItemEntry(&reader, &entry.item, n, false);
}

SkillTreeEntry* KorvexGameCtrl::ResolveNextLevelSkill(SkillTreeEntry* entry, bool onlyLearned, bool withBonus) {
  if (!entry) return nullptr;
  int bonus = 0;
  if (withBonus)
    if (auto* hero = dynamic_cast<CreatureObj_KX*>(GetMainCharacter()))
      bonus = hero->GetSkillBonus(entry->ID) + hero->skillBonusTotal;
  SkillTreeEntry* current = entry;
  for (int steps = 1; !current->NextLevelSkill.IsEmpty(); ++steps) {
    if (steps > kMaxLevelSteps || StrICmp(current->NextLevelSkill.CStr(), current->name.CStr()) == 0) {
      // Named with the line of the entry's NextLevelSkill when it came from a file.
      if (current->nextLevelPlace.IsEmpty()) Error("NextLevelSkill loop in skill: %s", current->name.CStr());
      Error("%s: NextLevelSkill loop in skill: %s", current->nextLevelPlace.CStr(), current->name.CStr());
    }
    SkillTreeEntry* next = FindSkillByName(current->NextLevelSkill.CStr());
    if (!next) break;
    if (onlyLearned && !next->learned && --bonus < 0) break;
    current = next;
  }
  return current;
}
