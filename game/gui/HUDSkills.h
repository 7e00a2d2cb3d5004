#pragma once
// The HUD's skill slots: a small bar inside the HUD main bar with the hero's current active,
// offensive and defensive skill, and above each a roll-up list of every learned skill of that
// kind. A press on a bar icon opens or closes its list; a press on an entry makes it the
// current skill of its kind; the list hides itself once the cursor stayed away 0.7 s.

#include <cstdint>
#include <memory>

#include "engine/gui/RVM_GuiTexField.h"
#include "game/gui/SkillTreeGui.h"

class HUDSkills : public RVM_GuiTexField {
 public:
  static constexpr int kButtonCount = 3;
  static constexpr int kWidth = 244, kHeight = 64;

  HUDSkills();
  // A left press opens or closes the roll-up of the icon under it; every event ends here.
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;

  // Button 0 the active skill (kind 1), 1 the offensive (2), 2 the defensive (3).
  SkillButton slotButtons[kButtonCount];
};

class HUDSkillsRollup : public RVM_GuiTexField {
 public:
  // Seconds the cursor may stay away before the list hides.
  static constexpr double kAwayLimit = 0.7;
  // The first entry's top and the step between entries.
  static constexpr int kFirstEntryTop = 5, kEntryStep = 59;

  // Starts hidden and empty.
  HUDSkillsRollup();
  ~HUDSkillsRollup() override;

  // Replaces the entries by n new buttons, centred and stacked from the top.
  void SetButtonCount(int n);
  int GetButtonCount() const { return entryCount; }
  SkillButton& GetEntry(int n) { return entries[size_t(n)]; }
  double GetAwayTime() const { return awayTime; }

  void Show(int shown) override;
  // A left press on an entry with a skill makes it the current skill of its kind; the list
  // hides with the click that ends the press. Every event ends here.
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;
  // Hides the list once the cursor stayed away long enough; near is over the list's columns
  // from its top to the screen's bottom (moving down onto the HUD keeps it open).
  void Draw() override;

 private:
  void DestroyEntries();

  int32_t entryCount = 0;
  std::unique_ptr<SkillButton[]> entries;
  double awayTime = 0.0;
  // An entry was chosen by the press whose click hides the list.
  bool chosen = false;
};
