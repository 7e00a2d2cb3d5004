// The skill tree while a game runs: the hero's three skill slots and what a change of slot
// sets off (effects, values, the network message, the HUD button), learning, the default
// slots after loading, the skill texts of the skill windows, the HUD's roll-up lists, the item
// bonuses of offensive and defensive skills and of skill auras, and the mana test of a skill.
#include <string>
#include <vector>

#include "core/Log.h"
#include "game/control/Localisation.h"
#include "game/data/ActionEntry.h"
#include "game/data/KI_Strategy.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

// Per slot kind 1 active, 2 offensive, 3 defensive: the effect id on the hero.
constexpr int kSlotEffectIds[4] = {0, 100, 101, 102};
// The seconds an aura record lives without being renewed.
constexpr float kAuraRecordTime = 0.43f;
// Most text-database tags one property text has replaced (a text that keeps producing tags
// ends there).
constexpr int kMaxTextTags = 64;

bool IsSlotKind(int kind) { return kind >= 1 && kind <= 3; }

SkillTreeEntry*& SlotOf(KorvexInputCtrl& input, int kind) {
  return kind == 1 ? input.activeSkill : (kind == 2 ? input.offensiveSkill : input.defensiveSkill);
}

// The tree's entries in tree order, collected first: the operations called for them walk the
// tree themselves, and the tree keeps one iterator.
std::vector<SkillTreeEntry*> TreeOrder(SearchTree<SkillTreeEntry>& tree) {
  std::vector<SkillTreeEntry*> entries;
  tree.ResetIterator();
  while (SkillTreeEntry* entry = tree.GetNext()) entries.push_back(entry);
  return entries;
}

void RecomputeValues(CreatureObj* creature) {
  if (creature) creature->RefreshValues();
}

// The text with its first "%i" or "%d" replaced by the number; a text from the data is never
// used as a format.
std::u16string WithNumber(const std::u16string& text, int number) {
  for (size_t at = 0; at + 1 < text.size(); ++at) {
    if (text[at] != u'%') continue;
    if (text[at + 1] == u'%') {
      ++at;
      continue;
    }
    if (text[at + 1] == u'i' || text[at + 1] == u'd') {
      const std::string digits = std::to_string(number);
      return text.substr(0, at) + std::u16string(digits.begin(), digits.end()) + text.substr(at + 2);
    }
  }
  return text;
}

std::u16string ToU16(const wString& text) { return std::u16string(text.CStr() ? text.CStr() : u""); }

// Replaces each "<open>key)" tag by the column of table SkillsSpecific for the key. A tag
// without a later ")" stays; the scan goes on after each inserted text, so a database text
// that holds a tag itself is kept as it is.
std::u16string ReplaceTextTags(std::u16string text, const std::u16string& open, const char* column) {
  size_t from = 0;
  for (int replaced = 0; replaced < kMaxTextTags; ++replaced) {
    const size_t start = text.find(open, from);
    if (start == std::u16string::npos) break;
    const size_t close = text.find(u')', start + open.size());
    if (close == std::u16string::npos) break;
    wString value((u"DB:" + text.substr(start + open.size(), close - start - open.size())).c_str());
    GetDBText(value, "SkillsSpecific", column);
    const std::u16string inserted = ToU16(value);
    text.replace(start, close + 1 - start, inserted);
    from = start + inserted.size();
  }
  return text;
}

}  // namespace

// --- the slots ----------------------------------------------------------------------------

KorvexInputCtrl* KorvexGameCtrl::GetPlayerInputCtrl() {
  InputCtrl* input = inputCtrls.GetSlot(0);
  return input ? dynamic_cast<KorvexInputCtrl*>(input) : nullptr;
}

void KorvexGameCtrl::SetSkillSlot(int kind, SkillTreeEntry* entry) {
  if (!IsSlotKind(kind)) {
    Warning("Invalid skill slot: %i", kind);
    return;
  }
  if (!entry) entry = FindPlaceholderSkill(kind);
  CreatureObj* hero = GetMainCharacter();
  auto* input = hero ? dynamic_cast<KorvexInputCtrl*>(hero->controller) : nullptr;
  if (input && SlotOf(*input, kind) != entry) {
    SlotOf(*input, kind) = entry;
    if (CreatureObj* controlled = input->GetMainCreature()) {
      RestartSkillSlotEffect(kind);
      RecomputeValues(controlled);
    }
    if (entry) entry->updateTimer = 0.0f;
    if (IsMultiplayer()) {
      const SkillTreeEntry* held = SlotOf(*input, kind);
      SendSkillSlot(kind, held && !held->NoSkill ? held->name : String());
    }
  }
  hudSkills.slotButtons[kind - 1].SetSkill(entry);
}

void KorvexGameCtrl::RestartSkillSlotEffect(int kind) {
  if (!IsSlotKind(kind)) return;
  CreatureObj* hero = GetMainCharacter();
  auto* input = hero ? dynamic_cast<KorvexInputCtrl*>(hero->controller) : nullptr;
  if (!input) return;
  hero->EndBoneChildren(kSlotEffectIds[kind]);
  SkillTreeEntry* skill = input->GetSlotSkill(kind, false, false);
  if (skill) skill = ResolveNextLevelSkill(skill, true, true);
  if (!skill || skill->NoSkill) return;
  const SkillEffectList& effects = skill->GetSlotEffects();
  if (effects.GetCount() > 0) hero->StartAttachedEffects(effects, kSlotEffectIds[kind]);
}

void KorvexGameCtrl::ResetSkillSlots() {
  for (int kind = 1; kind <= 3; ++kind) SetSkillSlot(kind, nullptr);
  FillEmptySkillSlots();
  skillTreeGui.Rebuild(skillTree);
}

void KorvexGameCtrl::FillEmptySkillSlots() {
  CreatureObj* hero = GetMainCharacter();
  auto* input = hero ? dynamic_cast<KorvexInputCtrl*>(hero->controller) : nullptr;
  if (!input) return;
  // What the slots hold (a held hotkey skill is not the active slot's: it would be put
  // into the slot for good).
  SkillTreeEntry* skills[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int kind = 1; kind <= 3; ++kind) {
    SkillTreeEntry* held = SlotOf(*input, kind);
    skills[kind] = held && !held->NoSkill ? held : nullptr;
  }
  for (SkillTreeEntry* entry : TreeOrder(skillTree)) {
    if (skills[1] && skills[2] && skills[3]) break;
    if (entry->learned && entry->ownClass && IsSlotKind(entry->type) && !skills[entry->type])
      skills[entry->type] = entry;
  }
  for (int kind = 1; kind <= 3; ++kind)
    if (skills[kind]) SetSkillSlot(kind, ResolveNextLevelSkill(skills[kind], true, false));
}

// --- learning -----------------------------------------------------------------------------

void KorvexGameCtrl::LearnSkill(const char* name, bool payCost, bool refreshWindows) {
  const std::vector<SkillTreeEntry*> entries = TreeOrder(skillTree);
  bool typeLearned[4] = {false, false, false, false};
  for (const SkillTreeEntry* entry : entries)
    if (entry->ownClass && entry->learned && !entry->NoSkill && IsSlotKind(entry->type)) typeLearned[entry->type] = true;

  if (name && StrICmp(name, "all") == 0) {
    for (SkillTreeEntry* entry : entries)
      if (entry->ownClass) entry->learned = 1;
  } else {
    SkillTreeEntry* entry = FindSkillByName(name);
    if (!entry) {
      Error("Skill with name '%s' does not exist", name ? name : "");
      return;
    }
    if (!entry->ownClass) {
      Error("Can not learn skill of other character class type: '%s' ", name);
      return;
    }
    if (entry->learned) return;
    if (payCost) {
      auto* hero = dynamic_cast<CreatureObj_KX*>(GetMainCharacter());
      if (!hero || !hero->SpendSkillPoints(entry->AdvanceCost)) return;
    }
    entry->learned = 1;
    if (IsSlotKind(entry->type) && !typeLearned[entry->type]) SetSkillSlot(entry->type, entry);
  }
  if (refreshWindows) UpdateSkillTreeGui();
}

void KorvexGameCtrl::UpdateSkillTreeGui() {
  skillTreeGui.AdvanceButtonSkills();
  FillEmptySkillSlots();
  for (int type = 1; type <= 3; ++type)
    if (skillRollups[type - 1].IsVisible()) FillSkillRollup(type);
}

// --- the roll-up lists --------------------------------------------------------------------

void KorvexGameCtrl::FillSkillRollup(int type) {
  if (!IsSlotKind(type)) {
    Warning("Invalid skill type: %i", type);
    return;
  }
  std::vector<SkillTreeEntry*> skills;
  for (SkillTreeEntry* entry : TreeOrder(skillTree)) {
    if (!entry->ownClass || !entry->learned || entry->type != type) continue;
    SkillTreeEntry* resolved = ResolveNextLevelSkill(entry, true, false);
    bool listed = false;
    for (const SkillTreeEntry* s : skills) listed = listed || s == resolved;
    if (resolved && !listed) skills.push_back(resolved);
  }
  HUDSkillsRollup& rollup = skillRollups[type - 1];
  if (skills.empty()) {
    rollup.Show(false);
    return;
  }
  rollup.SetButtonCount(int(skills.size()));
  // The last entry's bottom lies 7 pixels above the HUD button of the kind.
  const RVM_Point button = hudSkills.slotButtons[type - 1].GetScreenPos();
  const int lastBottom = rollup.GetEntry(rollup.GetButtonCount() - 1).GetRect().bottom;
  rollup.SetPos(button.x - 4, button.y - lastBottom - 7);
  for (size_t i = 0; i < skills.size(); ++i) rollup.GetEntry(int(i)).SetSkill(skills[i]);
}

void KorvexGameCtrl::ToggleSkillRollup(int type) {
  if (!IsSlotKind(type)) {
    Warning("Invalid skill type: %i", type);
    return;
  }
  HUDSkillsRollup& rollup = skillRollups[type - 1];
  if (rollup.IsVisible()) {
    rollup.Show(false);
    return;
  }
  CloseSkillRollups();
  rollup.Show(true);
  FillSkillRollup(type);
  // The bar goes in front with the HUD that carries it: the list's lower part lies behind the
  // HUD, so that the bar's icons stay pressable while it is open.
  hudSkills.BringToFront();
  if (hudSkills.GetParent() == &hudBar) hudBar.Raise();
}

// --- texts --------------------------------------------------------------------------------

wString KorvexGameCtrl::BuildSkillInfoText(SkillTreeEntry* entry) {
  if (!entry) return wString();
  std::u16string text = ToU16(entry->displayName);
  SkillTreeEntry* resolved = ResolveNextLevelSkill(entry, true, true);
  if (!resolved) resolved = entry;
  if (resolved->learned) {
    const std::string level = std::to_string(resolved->SkillLevel);
    text += u" (" + ToU16(GetGuiText("skillInfo", "level")) + u":" + std::u16string(level.begin(), level.end()) + u")";
  }
  UpdateSkillPropsText(resolved);
  if (!resolved->info.IsEmpty()) text += u"\n|cAAA" + ToU16(resolved->info);
  if (!resolved->propsText.IsEmpty()) text += u"\n|cAAA" + ToU16(resolved->propsText);
  if (entry->learned) {
    if (SkillTreeEntry* next = FindSkillByName(entry->NextLevelSkill.CStr())) {
      SkillTreeEntry* nextResolved = ResolveNextLevelSkill(next, true, true);
      if (!nextResolved) nextResolved = next;
      UpdateSkillPropsText(nextResolved);
      if (!nextResolved->propsText.IsEmpty())
        text += u"\n\n|cAAA" + ToU16(GetGuiText("skillInfo", "nextLevelProps")) + u"\n" + ToU16(nextResolved->propsText);
    }
  }
  if (CreatureObj* hero = GetMainCharacter(); hero && hero->level < entry->RequLevel)
    text += u"\n\n" + WithNumber(ToU16(GetGuiText("skilltree", "requireLevel")), entry->RequLevel);
  return wString(text.c_str());
}

void KorvexGameCtrl::UpdateSkillPropsText(SkillTreeEntry* entry) {
  if (!entry || entry->InfoScript.IsEmpty()) return;
  ScriptArgument result;
  world.CallScriptFileFunction(entry->InfoScript.CStr(), "SkillInfoScript", GetMainCharacter(), result);
  std::u16string text;
  if (result.type == kScriptString) text = ToU16(wString(result.GetString()));
  text = ReplaceTextTags(text, u"DB_PRE(", "PreString");
  text = ReplaceTextTags(text, u"DB_POST(", "PostString");
  entry->propsText = text.c_str();
}

// --- item bonuses -------------------------------------------------------------------------

void KorvexGameCtrl::ApplySkillItems(CreatureObj_KX* creature) {
  if (!creature) return;
  auto* input = creature->IsPlayer() ? dynamic_cast<KorvexInputCtrl*>(creature->controller) : nullptr;
  if (input) {
    for (int kind : {2, 3}) {
      SkillTreeEntry* skill = input->GetSlotSkill(kind, false, false);
      if (skill) skill = ResolveNextLevelSkill(skill, true, true);
      if (skill && !skill->NoSkill) creature->ApplyItemAttributes(&skill->item);
    }
  }
  for (int i = 0; i < specialBonuses.GetCount(); ++i) {
    const SpecialBonusData* bonus = specialBonuses.GetAt(i);
    if (bonus->creature.Get() == creature && bonus->source.Get()) creature->ApplyItemAttributes(bonus->bonusItem);
  }
}

void KorvexGameCtrl::AddSpecialBonus(EventObj* source, const ItemBase* bonusItem, CreatureObj_KX* creature) {
  if (!creature) return;
  SpecialBonusData* record = nullptr;
  for (int i = 0; i < specialBonuses.GetCount() && !record; ++i) {
    SpecialBonusData* bonus = specialBonuses.GetAt(i);
    if (bonus->creature.Get() == creature && bonus->source.Get() == source && bonus->bonusItem == bonusItem)
      record = bonus;
  }
  if (!record) {
    record = specialBonuses.GetSlot(specialBonuses.Add());
    record->creature = creature;
    record->source = source;
    record->bonusItem = bonusItem;
  }
  record->remainingTime = kAuraRecordTime;
  RecomputeValues(creature);
}

// --- mana ---------------------------------------------------------------------------------

bool KorvexGameCtrl::HasManaForStrategy(KI_Strategy* strategy, CreatureObj* creature) {
  if (!strategy || !creature) return true;
  const KI_StratBlock& block = strategy->blocks[kEventDefault];
  const KI_StratEntry* first = block.GetCount() > 0 ? block.GetAt(0) : nullptr;
  if (!first || first->kind != kStratAction) return true;
  const ActionEntry* action = world.GetActionEntry(first->id.CStr(), false);
  return creature->HasMana(action ? float(action->mana) : 0.0f);
}

bool KorvexGameCtrl::HasManaForSkill(SkillTreeEntry* entry, CreatureObj* creature) {
  return !entry || !entry->strategy || HasManaForStrategy(entry->strategy, creature);
}

int KorvexGameCtrl::CanUseActiveSkill() {
  CreatureObj* hero = GetMainCharacter();
  auto* input = hero ? dynamic_cast<KorvexInputCtrl*>(hero->controller) : nullptr;
  if (!input) return 1;
  SkillTreeEntry* skill = input->GetSlotSkill(1, false, false);
  if (skill) skill = ResolveNextLevelSkill(skill, true, true);
  if (!skill || skill->NoSkill || !skill->strategy) return 1;
  return HasManaForStrategy(skill->strategy, hero) ? 1 : 2;
}
