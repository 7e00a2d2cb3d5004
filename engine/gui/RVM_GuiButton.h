#pragma once
// The button logic without any drawing: push buttons, toggle buttons and radio groups. A
// button reports clicks only through its click counter, which its owner reads and clears
// once per frame; the manager's click hook plays the click sound.

#include "engine/gui/RVM_GuiField.h"

class RVM_GuiButton : public virtual RVM_GuiField {
 public:
  RVM_GuiButton();

  void Show(int show) override;
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;

  // Inserts newButton into member's chain directly after member and checks it alone among
  // the buttons before member and after newButton; both become radio buttons. A group is
  // built by joining each further button to the first one.
  static void JoinGroup(RVM_GuiButton* newButton, RVM_GuiButton* member);
  // Unchecks start and every button reached from it backwards or forwards.
  static void ClearGroupStates(RVM_GuiButton* start, bool backwards);
  // A radio button becomes the checked one of its chain, a toggle button checked; with
  // countClick the counter counts a click. A push button changes only its counter.
  static void Check(RVM_GuiButton* button, bool countClick);

  bool IsChecked() const { return m_State != 0; }
  int GetState() const { return m_State; }
  void ClearState() { m_State = 0; }
  void SetState(int state) { m_State = state; }
  void SetRadio() { m_Radio = 1; }
  bool IsRadio() const { return m_Radio != 0; }
  void SetToggle(bool toggle) { m_Toggle = toggle ? 1 : 0; }
  bool IsToggle() const { return m_Toggle != 0; }
  void SetEnabled(bool enabled) { m_Enabled = enabled ? 1 : 0; }
  bool IsEnabled() const { return m_Enabled != 0; }
  int GetClickCount() const { return m_ClickCount; }
  void SetClickCount(int count) { m_ClickCount = count; }
  // The count of clicks since the last call, which clears it.
  int TakeClicks() {
    int clicks = m_ClickCount;
    m_ClickCount = 0;
    return clicks;
  }
  RVM_GuiButton* GetGroupPrev() const { return m_GroupPrev; }
  RVM_GuiButton* GetGroupNext() const { return m_GroupNext; }

 protected:
  // Calls the manager's click hook with the value when the button plays the click sound.
  void NotifyClick(int value);

  int m_Toggle = 0;
  int m_State = 0;
  int m_Enabled = 1;
  int m_Radio = 0;
  int m_ClickCount = 0;
  RVM_GuiButton* m_GroupPrev = nullptr;
  RVM_GuiButton* m_GroupNext = nullptr;
};
