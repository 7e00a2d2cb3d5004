#pragma once
// The skill tree window and its skill icons.
//
// SkillTreeGui shows one icon per skill chain of the hero's class at the position its entry
// gives ("IconGuiPos"), under the headings of the three skill kinds, with the unspent skill
// points. A click on an icon learns the skill, or the next level of a learned one, when the
// rules allow it; while the cursor rests on an icon the keys of the ten skill slots and the
// five direct slots assign the skill to that slot. In debug mode Right Shift and the close
// button write the icons' positions back into cfg/skills.cfg (the icons move with Left Shift).
//
// SkillButton draws one skill: its icon tinted by what the hero may do with it, the marker
// of a skill that can be learned now, its level pips and the key names of its slots. The
// HUD's slot buttons and roll-up entries use it too, with the markers (and on the bar the slot
// labels) switched off.

#include <cstdint>

#include "core/DynaMem.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiTexField.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiText.h"

struct SkillTreeEntry;
class KorvexGameCtrl;
template <class T>
class SearchTree;

class SkillButton : public RVM_GuiTexField {
 public:
  static constexpr int kSize = 64;

  SkillButton();

  // A different entry (or none) makes the tooltip be built again.
  void SetSkill(SkillTreeEntry* entry);
  SkillTreeEntry* GetSkill() const { return skill; }
  // The tooltip is built again at the next draw.
  void InvalidateToolTip() { cachedLearned = -1; }

  void DrawTexture() override;
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;
  void Draw() override;
  void UpdateToolTip();

  int32_t cachedLearned = -1;
  SkillTreeEntry* cachedShownEntry = nullptr;
  SkillTreeEntry* cachedResolvedEntry = nullptr;
  int32_t cachedLevel = -1;
  uint8_t allowAssign = 1;
  uint8_t showMarkers = 1;
  uint8_t showSlots = 1;

 private:
  // The slot and direct-slot keys pressed while the cursor is over the button.
  void AssignPressedSlots(KorvexGameCtrl& ctrl);
  void DrawSlotLabels(KorvexGameCtrl& ctrl);

  SkillTreeEntry* skill = nullptr;
};

class SkillTreeGui : public RVM_GuiTexFieldEx {
 public:
  SkillTreeGui();

  // The icons anew from the skill map, and the captions laid out.
  void Rebuild(SearchTree<SkillTreeEntry>& skills);
  // The skill point label shows the hero's unspent skill points; hidden at 0.
  void UpdateSkillPointLabel();
  // The icons' positions into cfg/skills.cfg as each entry's "IconGuiPos".
  void SaveLayout();
  // Every icon's tooltip is built again at its next draw (the hero gained a level).
  void InvalidateButtons();
  // Every icon of a learned skill takes the entry of the hero's learned level.
  void AdvanceButtonSkills();

  void SetSize(int w, int h) override { RVM_GuiTexFieldEx::SetSize(w, h); }
  void Draw() override;

  int GetButtonCount() const { return buttons.GetCount(); }
  SkillButton* GetButton(int n) { return buttons.GetAt(n); }
  // The icon that shows the entry, null when none does.
  SkillButton* FindButton(const SkillTreeEntry* entry);
  const RVM_GuiText& GetSkillPointLabel() const { return skillPointLabel; }

 private:
  int32_t shownSkillPoints = -1;
  RVM_GuiText heading, activeCaption, offensiveCaption, defensiveCaption, skillPointLabel;
  DynaMem<SkillButton, 64, 1> buttons;
};
