// The level balance summary of the development keys: the hostile creatures of the level with
// the experience they are worth and the loot the world's objects carry, counted by name.

#include <cmath>

#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiTextViewerScl.h"
#include "game/gui/GuiResources.h"
#include "game/data/Item.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj.h"

// Opening the summary walks the world's elements once, tallies names into two trees local to that
// call, and prints the totals followed by each tree's entries. The two counting helpers share one
// scheme: find the name's entry, insert it if absent, then raise its count. The window is set up
// separately and starts hidden; what it shows is a snapshot, counted again only at the next
// opening.
void KorvexGameCtrl::CountCreatureName(SearchTree<BalanceListData>& tree, CreatureObj* creature) {
  if (!creature || creature->cfgID.IsEmpty()) return;
  BalanceListData* entry = tree.Find(creature->cfgID);
  if (!entry) entry = tree.Insert(creature->cfgID);
  if (entry) ++entry->count;
}

// Adds the stack's size, so a stack of 20 raises its name's line by 20, while the items total in
// the heading rises by one. The counted check matters for equipped items, which arrive here
// unfiltered.
void KorvexGameCtrl::CountItemName(const ItemBase* item, SearchTree<BalanceListData>& tree) {
  if (!item || !item->counted || item->name.IsEmpty()) return;
  BalanceListData* entry = tree.Find(item->name);
  if (!entry) entry = tree.Insert(item->name);
  if (entry) entry->count += item->count;
}

void KorvexGameCtrl::AddStatisticsWindow() {
  RVM_GuiTextViewerScl& window = *statisticsGui;
  window.Show(0);
  // The parent check keeps a repeated call from adding the window twice.
  if (g_Gui && !window.GetParent()) g_Gui->AddWindow(&window);
  // The window keeps its size; its text scrolls.
  window.SetFit(false, false);
  window.SetSize(480, 600);
  window.SetFont(FindStyleFont("Small"));
  window.SetColour(0xFFDCC8B4u);
  window.SetScale(1.0f);
  // Needs the size set above: at a width of 480 the button starts at 458 and, being 21 wide, ends
  // one pixel short of the right edge.
  window.GetCloseButton().SetPos(window.GetSize().x - 22, 1);
  window.GetCloseButton().SetSize(21, 21);
  window.GetCloseButton().Show(1);
  window.SetOpacity();
}

void KorvexGameCtrl::StyleConsole() {
  RVM_Font* font = FindStyleFont("console");
  if (!font && g_Gui) font = g_Gui->GetDefaultFont();
  consoleGui.input.SetFont(font);
  consoleGui.input.SetColour(0xFFFFFFFFu);
  consoleGui.input.SetScale(1.0f);
  consoleGui.FitSize();
}

void KorvexGameCtrl::ShowBalanceSummary() {
  RVM_GuiTextViewerScl& window = *statisticsGui;
  // The call is a toggle: on a visible window it only hides it and counts nothing.
  if (window.IsVisible()) {
    window.Show(0);
    return;
  }
  window.Show(1);
  window.BringToFront();

  SearchTree<BalanceListData> creatureNames, itemNames;
  CreatureObj* hero = GetMainCharacter();
  int creatures = 0, items = 0, goldStacks = 0, totalValue = 0;
  double experience = 0.0;
  for (int i = 0; i < world.elements.GetCount(); ++i) {
    WorldElem* element = world.elements.GetAt(i);
    if (!element) continue;
    auto* creature = element->GetType() == kElemCreature ? dynamic_cast<CreatureObj*>(element) : nullptr;
    // A skipped creature's inventory is left out too. Without a hero every creature is skipped,
    // and only the other elements' loot remains.
    if (creature && (creature->IsPlayer() || !hero || !hero->IsHostileTo(creature, false))) continue;
    if (Inventory* inventory = element->GetInventory()) {
      for (int k = 0; k < inventory->GetCount(); ++k) {
        const ItemBase* item = inventory->GetItem(k);
        if (!item || !item->counted) continue;
        // An item with a nonzero questKind adds no value but is still counted and listed.
        if (item->questKind == 0) totalValue += item->GetValue();
        if (item->GetGoldValue() > 0) ++goldStacks;
        else ++items;
        CountItemName(item, itemNames);
      }
    }
    if (!creature) continue;
    // Equipped items name their loot but are neither counted nor valued.
    for (int slot = 0; slot < CreatureObj::kEquipmentSlotCount; ++slot)
      if (Inventory* equipped = creature->GetEquipmentInventory(slot))
        for (int k = 0; k < equipped->GetCount(); ++k) CountItemName(equipped->GetItem(k), itemNames);
    // A creature with an empty cfgID gets no line yet still counts in the total and the
    // experience.
    CountCreatureName(creatureNames, creature);
    ++creatures;
    // What the kill gives: experience per point of health times the full health, plus the base.
    experience += double(creature->EvaluateCreatureValue(creature->expDamage)) * double(creature->GetMaxHealth(1)) +
                  double(creature->EvaluateCreatureValue(creature->expKill));
  }

  window.ClearText();
  window.AddPrintfLine("|c0FF%i Creatures (exp:%i)", creatures, int(std::round(experience)));
  char name[255];
  creatureNames.ResetIterator();
  while (const BalanceListData* entry = creatureNames.GetNext(name)) window.AddPrintfLine("%s: %i", name, entry->count);
  window.AddPrintfLine("|c0FF%i Items, %i Gold (value:%i)", items, goldStacks, totalValue);
  itemNames.ResetIterator();
  while (const BalanceListData* entry = itemNames.GetNext(name)) window.AddPrintfLine("%s: %i", name, entry->count);
}
