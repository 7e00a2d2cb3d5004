/*
 * Draws skill icons, learns skills by click, assigns them to slots by key, and fills the window
 * that holds the icons. Rebuild picks one entry per skill chain and gives it a button; from then
 * on each button works on its own entry, asking the game controller for the rules and the hero
 * anew in each call. Slot keys are polled while an icon is drawn, clicks arrive through OnMouse,
 * and tooltips are built when the cursor is over an icon. Learning a level swaps the button's
 * entry, so the same icon climbs its chain.
 */
#include "game/gui/SkillTreeGui.h"

#include <algorithm>
#include <vector>

#include "core/ConfigFileReader.h"
#include "core/SearchTree.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/Controls.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/ProgramEntry.h"
#include "game/gui/GuiResources.h"
#include "game/gui/ItemDragBase.h"
#include "game/gui/MenuWindowText.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/dinput/ScanCodes.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

constexpr uint32_t kSkillWhite = 0xFFFFFFFFu;
constexpr uint32_t kSkillUnaffordable = 0xFF646464u;
constexpr uint32_t kSkillNotLearned = 0x50FFFFFFu;
constexpr uint32_t kSkillBonusPip = 0xFFFFFF64u;
constexpr uint32_t kSkillSlotLabel = 0xFF32FFFFu;
constexpr uint32_t kSkillDirectLabel = 0xFFFFC83Cu;
constexpr uint32_t kSkillLabelBox = 0x78000000u;
constexpr char kSkillLayoutFile[] = "cfg/skills.cfg";

KorvexGameCtrl* SkillWindowCtrl() { return GetWindowGameCtrl(); }

// Null when there is no main character or it is of another creature class, so callers test the
// result before using it.
CreatureObj_KX* SkillWindowHero(KorvexGameCtrl& ctrl) { return dynamic_cast<CreatureObj_KX*>(ctrl.GetMainCharacter()); }

// Whether an action was pressed in this frame: a key of its bindings hit, or a mouse button
// of its bindings pressed (the press only: a held button would toggle the slot every frame).
bool SkillActionPressed(int action) {
  const ActionKeys& keys = g_Controls.GetAction(action);
  for (const KeyCode& binding : {keys.first, keys.second}) {
    if (binding.kind == 1 && g_Keyboard && g_Keyboard->GetKeyHits(binding.code) > 0) return true;
    if (binding.kind == 2 && g_Mouse && binding.code >= 0 && binding.code < 8 && g_Mouse->WasButtonPressed(binding.code))
      return true;
  }
  return false;
}

// DirectInput marks a held key by the high bit of its state byte.
bool SkillKeyHeld(int code) { return g_Keyboard && (g_Keyboard->GetState()[code] & 0x80) != 0; }

}  // namespace

// --- the skill button ------------------------------------------------------------------------

SkillButton::SkillButton() {
  SetName("SkillButton");
  // Moved only while Left Shift is held (the layout editor of the skill tree).
  SetWindowLevel(2);
  SetSize(kSize, kSize);
}

void SkillButton::SetSkill(SkillTreeEntry* entry) {
  // Setting the same entry again keeps the tooltip that is already built.
  if (entry == skill) return;
  skill = entry;
  InvalidateToolTip();
}

void SkillButton::DrawTexture() {
  KorvexGameCtrl* ctrl = SkillWindowCtrl();
  if (!skill || !ctrl || !m_Gfx) return;
  CreatureObj_KX* hero = SkillWindowHero(*ctrl);
  const RVM_Rect r = GetScreenRect();
  const bool usable = hero && ctrl->CanLearnSkill(skill, hero);
  // An unlearned skill stays faint. A learned one is white in the tree; with the markers off it is
  // white only if there is a hero who has the mana for its strategy, or if it has no strategy, and
  // grey otherwise.
  uint32_t tint = kSkillNotLearned;
  if (skill->learned) {
    if (showMarkers) tint = kSkillWhite;
    else tint = hero && (!skill->strategy || ctrl->HasManaForStrategy(skill->strategy, hero)) ? kSkillWhite : kSkillUnaffordable;
  }
  // Drawn before the icon so that it lies beneath it.
  if (usable && showMarkers) GuiDrawTexture(m_Gfx, ctrl->GetSkillAdvanceIcon(), r.left, r.top, r.right, r.bottom, kSkillWhite);
  if (skill->icon.HasData()) GuiDrawTexture(m_Gfx, skill->icon, r.left, r.top, r.right, r.bottom, tint);

  // Keys are polled from drawing, so a button that is not drawn assigns nothing.
  if (showSlots && allowAssign && IsVisible() && IsMouseOver(true)) AssignPressedSlots(*ctrl);

  if (!skill->NoSkill) {
    // The bonus for this skill and the bonus for all skills add up. At SkillLevel 2 a bonus of 1
    // shows pip icon 3 in the bonus colour, and a bonus of 4 gives 6, cut to 5. A bonus on an
    // unlearned skill is not shown: it keeps icon 0 in white.
    const int bonus = hero ? hero->GetSkillBonus(skill->ID) + hero->skillBonusTotal : 0;
    int pip = 0;
    uint32_t colour = kSkillWhite;
    if (bonus > 0 && skill->learned) {
      pip = std::clamp(bonus + skill->SkillLevel, 0, 5);
      colour = kSkillBonusPip;
    } else if (skill->learned && skill->SkillLevel >= 0) {
      pip = std::min(skill->SkillLevel, 5);
    }
    GuiDrawTexture(m_Gfx, ctrl->GetSkillLevelIcon(pip), r.left, r.top, r.right, r.bottom, colour);
  }
  if (showSlots) DrawSlotLabels(*ctrl);
}

void SkillButton::AssignPressedSlots(KorvexGameCtrl& ctrl) {
  // The actions of the slots must be numbered without gaps from kActionSkill1, because the slot
  // index is added to it. The controller is asked again before each slot.
  for (int i = 0; i < KorvexGameCtrl::kSkillShortcutCount && ctrl.IsMainGuiClosed(); ++i) {
    if (!SkillActionPressed(kActionSkill1 + i)) continue;
    if (skill->learned || skill->NoSkill) {
      // Pressing the key of the slot that already holds this skill empties the slot.
      ctrl.AssignSkillSlot(i, ctrl.GetSkillShortcut(i) == skill ? nullptr : skill);
      PlayWindowSound("GuiClick");
    } else {
      PlayWindowSound("GuiError");
    }
    // Set after a refused assignment as well as after an accepted one.
    ctrl.skipHotkeysOnce = true;
  }
  // Direct slots take only entries of type 1 that are real skills, whereas the loop above also
  // accepts NoSkill entries, even unlearned ones.
  if (skill->type != 1 || skill->NoSkill) return;
  for (int i = 0; i < KorvexGameCtrl::kSkillHotkeyCount && ctrl.IsMainGuiClosed(); ++i) {
    if (!SkillActionPressed(kActionSkillDirect1 + i)) continue;
    if (skill->learned) {
      ctrl.AssignSkillDirectSlot(i, ctrl.GetSkillHotkey(i) == skill ? nullptr : skill);
      PlayWindowSound("GuiClick");
    } else {
      PlayWindowSound("GuiError");
    }
    ctrl.skipHotkeysOnce = true;
  }
}

void SkillButton::DrawSlotLabels(KorvexGameCtrl& ctrl) {
  if (skill->shortcutIndex < 0 && skill->hotkeyIndex < 0) return;
  RVM_Font* font = GuiResolveFont(m_Gui, FindStyleFont("Medium"));
  if (!font) return;
  const RVM_Rect r = GetScreenRect();
  // The slot label hangs in the right top corner and the direct label in the left one, so a skill
  // with both shows them side by side. The dark box goes down first and the text is printed over
  // it.
  auto label = [&](const wString& text, uint32_t colour, bool right) {
    GuiTextScope scope(m_Gfx, font, 0.0f, colour, 0);
    if (!scope.IsActive()) return;
    const RVM_Point size = scope.Measure(0, text.CStr());
    if (right) {
      m_Gfx->DrawRect2D(kSkillLabelBox, true, r.right - size.x, r.top + 5, r.right - 3, r.top + size.y - 4);
      m_Gfx->PrintfW(r.right - 2 - size.x, r.top, u"%s", text.CStr());
    } else {
      m_Gfx->DrawRect2D(kSkillLabelBox, true, r.left + 3, r.top + 5, r.left + size.x, r.top + size.y - 4);
      m_Gfx->PrintfW(r.left + 2, r.top, u"%s", text.CStr());
    }
  };
  if (skill->shortcutIndex >= 0) label(ctrl.GetShortcutLabel(skill->shortcutIndex), kSkillSlotLabel, true);
  if (skill->hotkeyIndex >= 0) label(ctrl.GetHotkeyLabel(skill->hotkeyIndex), kSkillDirectLabel, false);
}

RVM_GuiField* SkillButton::OnMouse(int button, int kind, int x, int y) {
  RVM_GuiField* taken = RVM_GuiTexField::OnMouse(button, kind, x, y);
  // A child of the button that took the event keeps it.
  if (taken && taken != this) return taken;
  KorvexGameCtrl* ctrl = SkillWindowCtrl();
  if (button != 0 || kind != kClick || !skill || !ctrl) return this;
  SkillTreeEntry* next = skill;
  int shortcut = -1, hotkey = -1;
  if (next->learned) {
    // Clicking a learned skill aims at its next level. The slots of the current level are noted
    // here, before learning, so that the new level can take them over: a skill in slot 3 is still
    // in slot 3 after its level rises. At the end of the chain next is null and the click does
    // nothing.
    if (!next->NextLevelSkill.IsEmpty()) {
      shortcut = next->shortcutIndex;
      hotkey = next->hotkeyIndex;
      next = ctrl->FindSkillByName(next->NextLevelSkill.CStr());
    } else {
      next = nullptr;
    }
  }
  CreatureObj_KX* hero = SkillWindowHero(*ctrl);
  // The rules are asked about the entry on the button, even when the one to be learned is its next
  // level.
  if (next && hero && ctrl->CanLearnSkill(skill, hero)) {
    PlayWindowSound("gui_spend_chooseskill");
    ctrl->LearnSkill(next->name.CStr(), true, true);
    SetSkill(next);
    if (shortcut >= 0) ctrl->AssignSkillSlot(shortcut, next);
    if (hotkey >= 0) ctrl->AssignSkillDirectSlot(hotkey, next);
  }
  return this;
}

void SkillButton::Draw() {
  // Only the icon under the cursor pays for building its text.
  if (skill && IsVisible() && IsMouseOver(true)) UpdateToolTip();
  RVM_GuiTexField::Draw();
}

void SkillButton::UpdateToolTip() {
  KorvexGameCtrl* ctrl = SkillWindowCtrl();
  if (!skill || !ctrl) {
    SetToolTip(u"");
    return;
  }
  SkillTreeEntry* shown = ctrl->ResolveNextLevelSkill(skill, true, true);
  SkillTreeEntry* resolved = ctrl->ResolveNextLevelSkill(skill, true, false);
  CreatureObj* hero = ctrl->GetMainCharacter();
  const int level = hero ? hero->level : -1;
  const int learned = resolved ? resolved->learned : 0;
  // The text is built again only if the hero's level, one of the two entries or the learned state
  // differs from the last time. InvalidateToolTip forces this by setting cachedLearned to -1.
  if (level == cachedLevel && shown == cachedShownEntry && resolved == cachedResolvedEntry && learned == cachedLearned)
    return;
  cachedLevel = level;
  cachedShownEntry = shown;
  cachedResolvedEntry = resolved;
  cachedLearned = learned;
  SetToolTip(ctrl->BuildSkillInfoText(resolved).CStr());
}

// --- the skill tree window -------------------------------------------------------------------

SkillTreeGui::SkillTreeGui() {
  SetName("SkillTreeGui");
  SetWindowLevel(0);
  for (RVM_GuiText* text : {&heading, &activeCaption, &offensiveCaption, &defensiveCaption, &skillPointLabel})
    AddChild(text);
  PlaceWindowText(heading, 0, 30, 400, 30, "big", 2, 4, GetGuiText("skilltree", "heading"));
  struct Caption {
    RVM_GuiText& text;
    const char *name, *info;
  } captions[] = {{activeCaption, "active", "activeinfo"},
                  {offensiveCaption, "offensive", "offensiveinfo"},
                  {defensiveCaption, "defensive", "defensiveinfo"}};
  for (const Caption& c : captions) {
    PlaceWindowText(c.text, 0, 0, 200, 25, "medium", 1, 4, GetGuiText("skilltree", c.name));
    c.text.SetToolTip(GetGuiText("skilltree", c.info).CStr());
  }
  PlaceWindowText(skillPointLabel, 580, 30, 200, 25, "small", 1, 4, wString());
  skillPointLabel.SetToolTip(GetGuiText("skilltree", "advpointsinfo").CStr());
  // Stays hidden until UpdateSkillPointLabel finds points to spend.
  skillPointLabel.Show(0);
}

void SkillTreeGui::Rebuild(SearchTree<SkillTreeEntry>& skills) {
  // The buttons leave the window before the array is cleared, so that the window keeps no child
  // that is gone.
  for (int i = 0; i < buttons.GetCount(); ++i) RemoveChild(buttons.GetAt(i));
  buttons.Clear();
  KorvexGameCtrl* ctrl = SkillWindowCtrl();
  std::vector<SkillTreeEntry*> kept, chainEnds;
  // The iterator is part of the tree itself, so all entries are collected first; the calls made
  // for them below then cannot disturb the walk.
  skills.ResetIterator();
  std::vector<SkillTreeEntry*> all;
  while (SkillTreeEntry* entry = skills.GetNext()) all.push_back(entry);
  for (SkillTreeEntry* entry : all) {
    if (entry->NoSkill || !entry->ownClass || !entry->icon.HasData()) continue;
    // Entries that resolve to the same chain end are levels of one skill. If levels 1, 2 and 3 all
    // end at level 3, the first one met in the walk is kept and the others are skipped. Without a
    // controller each entry counts as its own end.
    SkillTreeEntry* end = ctrl ? ctrl->ResolveNextLevelSkill(entry, false, false) : entry;
    if (std::find(chainEnds.begin(), chainEnds.end(), end) != chainEnds.end()) continue;
    chainEnds.push_back(end);
    kept.push_back(entry);
  }
  for (SkillTreeEntry* entry : kept) {
    // A negative coordinate means no place in the window; 0 is a valid one.
    if (!entry->icon.HasData() || entry->IconGuiPos[0] < 0 || entry->IconGuiPos[1] < 0 || entry->NoSkill) continue;
    const int slot = buttons.Add();
    // Add returns a slot number, negative on failure, and that number is read with GetSlot, not
    // with the running index of GetAt.
    SkillButton* button = slot >= 0 ? buttons.GetSlot(slot) : nullptr;
    if (!button) continue;
    button->SetSkill(entry);
    AddChild(button);
    button->SetPos(entry->IconGuiPos[0], entry->IconGuiPos[1]);
    button->SetSize(SkillButton::kSize, SkillButton::kSize);
  }
  // The captions shrink to their texts first, because centring the heading depends on its width.
  for (RVM_GuiText* text : {&heading, &activeCaption, &offensiveCaption, &defensiveCaption}) {
    const RVM_Point size = text->GetTextSize();
    text->SetSize(size.x, size.y);
  }
  heading.SetPos(0, 30);
  heading.CenterX();
  activeCaption.SetPos(52, 64);
  offensiveCaption.SetPos(55, 390);
  defensiveCaption.SetPos(55, 470);
  skillPointLabel.SetPos(580, 30);
}

SkillButton* SkillTreeGui::FindButton(const SkillTreeEntry* entry) {
  for (int i = 0; i < buttons.GetCount(); ++i)
    if (buttons.GetAt(i)->GetSkill() == entry) return buttons.GetAt(i);
  return nullptr;
}

void SkillTreeGui::UpdateSkillPointLabel() {
  KorvexGameCtrl* ctrl = SkillWindowCtrl();
  CreatureObj_KX* hero = ctrl ? SkillWindowHero(*ctrl) : nullptr;
  const int points = hero ? hero->skillPoints : 0;
  if (points == 0) {
    skillPointLabel.Show(0);
    return;
  }
  // Called every frame, so the text is made only when the number changes. Going from 3 to 0 and
  // back to 3 just hides and shows the label, whose text still fits.
  if (points != shownSkillPoints) {
    String number;
    number.Format("%i", points);
    skillPointLabel.SetText(wString((std::u16string(GetGuiText("skilltree", "advpoints").CStr()) + u": " +
                                     std::u16string(wString(number.CStr()).CStr()))
                                        .c_str()));
    shownSkillPoints = points;
  }
  skillPointLabel.Show(1);
}

void SkillTreeGui::SaveLayout() {
  ConfigFileReader reader;
  // The skill names are looked up under this key by FindEntry below.
  reader.SetIndexKey("desc");
  try {
    // A file that cannot be opened ends the save quietly, by return code or by exception, with
    // nothing written.
    if (reader.Open(kSkillLayoutFile) != 0) return;
  } catch (const ErrorMsg&) {
    return;
  }
  for (int i = 0; i < buttons.GetCount(); ++i) {
    SkillButton* button = buttons.GetAt(i);
    const SkillTreeEntry* skill = button->GetSkill();
    if (!skill) continue;
    const int entry = reader.FindEntry(skill->name.CStr());
    // Skills without an entry in the file are passed over; none is added.
    if (entry < 0) continue;
    const RVM_Point at = button->GetPos();
    reader.SetInt2("IconGuiPos", entry, at.x, at.y);
  }
  reader.Save();
}

void SkillTreeGui::InvalidateButtons() {
  // This only marks the texts as stale, so it is cheap to call for all icons.
  for (int i = 0; i < buttons.GetCount(); ++i) buttons.GetAt(i)->InvalidateToolTip();
}

void SkillTreeGui::AdvanceButtonSkills() {
  KorvexGameCtrl* ctrl = SkillWindowCtrl();
  if (!ctrl) return;
  for (int i = 0; i < buttons.GetCount(); ++i) {
    SkillButton* button = buttons.GetAt(i);
    SkillTreeEntry* skill = button->GetSkill();
    // Unlearned skills keep their entry, since the hero has no level in them to move to.
    if (!skill || !skill->learned) continue;
    button->SetSkill(ctrl->ResolveNextLevelSkill(skill, true, false));
  }
}

void SkillTreeGui::Draw() {
  if (g_DebugMode != 0 && m_CloseButton.GetClickCount() > 0 &&
      SkillKeyHeld(platform::DIK_RSHIFT))
    SaveLayout();
  // Runs before the base class draws the children, so the label is right in the same frame.
  UpdateSkillPointLabel();
  RVM_GuiTexFieldEx::Draw();
}
