/*
 * Turns presses on the HUD's skill icons into roll-up toggles, and presses on a list's entries
 * into the hero's current skills. Both widgets reach the game through the window controller and do
 * nothing but swallow the event when there is none. A roll-up has to be filled with SetButtonCount
 * before its entries are used, and its Draw also runs the timer that hides it.
 */
#include "game/gui/HUDSkills.h"

#include "engine/gui/RVM_Gui.h"
#include "game/control/GameCtrl.h"
#include "game/gui/ItemDragBase.h"
#include "game/rules/KorvexGameCtrl.h"

namespace {

constexpr int kSlotButtonLeft[HUDSkills::kButtonCount] = {26, 91, 156};

}  // namespace

HUDSkills::HUDSkills() {
  SetName("HUDSkills");
  SetStaysOpen(true);
  for (int i = 0; i < kButtonCount; ++i) {
    SkillButton& button = slotButtons[i];
    AddChild(&button);
    button.SetPos(kSlotButtonLeft[i], 0);
    button.SetSize(SkillButton::kSize, SkillButton::kSize);
    button.showMarkers = 0;
    button.showSlots = 0;
  }
}

RVM_GuiField* HUDSkills::OnMouse(int button, int kind, int x, int y) {
  if (!IsVisible()) return nullptr;
  if (button != 0 || kind != kPress) return this;
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  // The controller numbers the skill kinds from 1, the buttons from 0.
  for (int i = 0; i < kButtonCount && ctrl; ++i)
    if (slotButtons[i].ContainsPoint(x, y)) ctrl->ToggleSkillRollup(i + 1);
  return this;
}

HUDSkillsRollup::HUDSkillsRollup() {
  SetStaysOpen(true);
  Show(0);
}

HUDSkillsRollup::~HUDSkillsRollup() { DestroyEntries(); }

void HUDSkillsRollup::DestroyEntries() {
  // Each entry leaves the child list as it is destroyed.
  entries.reset();
  entryCount = 0;
}

void HUDSkillsRollup::SetButtonCount(int n) {
  DestroyEntries();
  if (n <= 0) return;
  entries = std::make_unique<SkillButton[]>(size_t(n));
  entryCount = n;
  const int width = GetSize().x;
  for (int i = 0; i < n; ++i) {
    SkillButton& entry = entries[size_t(i)];
    AddChild(&entry);
    entry.showMarkers = 0;
    // Entries are stacked downwards: the third one (i = 2) has its top at 5 + 59 * 2 = 123.
    entry.SetPos((width - entry.GetSize().x) / 2, kFirstEntryTop + kEntryStep * i);
  }
}

void HUDSkillsRollup::Show(int shown) {
  RVM_GuiTexField::Show(shown);
  // A list that is opened again starts with a full waiting time instead of the rest of the last
  // one.
  if (shown) awayTime = 0.0;
  chosen = false;
}

RVM_GuiField* HUDSkillsRollup::OnMouse(int button, int kind, int x, int y) {
  if (!IsVisible()) return nullptr;
  if (button == 0 && (kind == kClick || kind == kDoubleClick) && chosen) {
    // Hidden by the click that follows the release: hidden earlier, the list would leave
    // that click to the world, and the hero would walk towards the cursor.
    chosen = false;
    Show(0);
    return this;
  }
  if (button != 0 || kind != kPress) return this;
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  for (int i = 0; i < entryCount && ctrl; ++i) {
    SkillButton& entry = entries[size_t(i)];
    SkillTreeEntry* skill = entry.GetSkill();
    if (!skill || !entry.ContainsPoint(x, y)) continue;
    if (skill->type >= 1 && skill->type <= 3) ctrl->SetSkillSlot(skill->type, skill);
    // Set for an entry of any type, so the following click closes the list even when no slot was
    // changed.
    chosen = true;
    break;
  }
  return this;
}

void HUDSkillsRollup::Draw() {
  if (!IsVisible()) return;
  const RVM_Rect r = GetScreenRect();
  const RVM_Point cursor = m_Gui ? m_Gui->GetMousePos() : RVM_Point{};
  // Without a GUI the list's own bottom edge limits the area.
  const int screenBottom = m_Gui ? m_Gui->GetScreenSize().y : r.bottom;
  const bool near = cursor.x >= r.left && cursor.x <= r.right && cursor.y >= r.top && cursor.y <= screenBottom;
  if (near) {
    awayTime = 0.0;
  } else {
    // Time adds up only over consecutive draws with the cursor away; one draw with it near starts
    // the count again.
    awayTime += double(g_LastRenderStep);
    if (awayTime > kAwayLimit) {
      Show(0);
      return;
    }
  }
  RVM_GuiTexField::Draw();
}
