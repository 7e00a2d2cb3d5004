/*
 * Turns mouse events into button state and clicks, for push, toggle and radio behaviour. The base
 * field decides first whether this button was hit; only then do state, click counter and click
 * hook change. Radio buttons share no group object, just a doubly linked chain that is walked both
 * ways from the chosen button.
 */
#include "engine/gui/RVM_GuiButton.h"

#include "engine/gui/RVM_Gui.h"

RVM_GuiButton::RVM_GuiButton() {
  SetName("RVM_GuiButton");
  m_ClickSound = 1;
}

void RVM_GuiButton::Show(int show) {
  // A push button never stays down while hidden.
  if (show == 0 && !m_Toggle) m_State = 0;
  RVM_GuiField::Show(show);
}

void RVM_GuiButton::ClearGroupStates(RVM_GuiButton* start, bool backwards) {
  for (RVM_GuiButton* b = start; b; b = backwards ? b->m_GroupPrev : b->m_GroupNext) b->m_State = 0;
}

// Each new button goes directly after the member, so joining B and then C to A gives the chain A,
// C, B.
void RVM_GuiButton::JoinGroup(RVM_GuiButton* newButton, RVM_GuiButton* member) {
  if (!newButton || !member || newButton == member) return;
  newButton->m_GroupPrev = member;
  newButton->m_GroupNext = member->m_GroupNext;
  if (member->m_GroupNext) member->m_GroupNext->m_GroupPrev = newButton;
  member->m_GroupNext = newButton;
  ClearGroupStates(member->m_GroupPrev, true);
  ClearGroupStates(newButton->m_GroupNext, false);
  newButton->m_State = 1;
  newButton->m_Radio = 1;
  member->m_Radio = 1;
}

void RVM_GuiButton::Check(RVM_GuiButton* button, bool countClick) {
  if (!button) return;
  if (button->m_Radio) {
    ClearGroupStates(button->m_GroupPrev, true);
    ClearGroupStates(button->m_GroupNext, false);
    button->m_State = 1;
  } else if (button->m_Toggle) {
    button->m_State = 1;
  }
  if (countClick) ++button->m_ClickCount;
}

void RVM_GuiButton::NotifyClick(int value) {
  if (m_ClickSound && m_Gui) m_Gui->ClickHook(value, this);
}

RVM_GuiField* RVM_GuiButton::OnMouse(int button, int kind, int x, int y) {
  RVM_GuiField* r = RVM_GuiField::OnMouse(button, kind, x, y);
  // Another field or null took the event, so this button's state must stay untouched.
  if (r != this) return r;
  if (!m_Enabled || !CanReceiveMouse()) return this;
  if (m_Radio) {
    if (kind == kPress) {
      ++m_ClickCount;
      ClearGroupStates(m_GroupPrev, true);
      ClearGroupStates(m_GroupNext, false);
      m_State = 1;
      NotifyClick(1);
    }
  } else if (m_Toggle) {
    if (kind == kPress) {
      ++m_ClickCount;
      m_State = m_State ? 0 : 1;
      NotifyClick(1);
    }
  } else if (kind == kPress) {
    m_State = 1;
  } else if (kind == kRelease) {
    // A push button counts its click on release, and only if it is still down with the cursor over
    // it; dragging off cancels the click.
    if (m_State == 1 && IsVisible() && IsMouseOver(false)) ++m_ClickCount;
    m_State = 0;
    NotifyClick(0);
  }
  return this;
}
