#pragma once
// The game's windows that the controller holds as members, as far as the controller shows,
// hides and fills them. The game windows' own subsystem builds them on the GUI toolkit;
// until then each keeps only its visibility and the content the controller gives it.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/DynaMem.h"
#include "core/String.h"
#include "game/control/CConsoleGui.h"
#include "game/control/InteractiveRTXGui.h"
#include "game/control/PropertyWindows.h"
#include "game/control/SelectMenu.h"
#include "game/gui/ChatGui.h"
#include "game/gui/BarGui.h"
#include "game/gui/GameWindow.h"
#include "game/gui/CharacterGui.h"
#include "game/gui/DialogGui.h"
#include "game/gui/MessageWindows.h"
#include "game/gui/MissionLogGui.h"
#include "game/gui/NetworkPlayerGui.h"
#include "game/gui/OptionsGui.h"
#include "game/gui/PauseMenuGui.h"
#include "game/gui/SkillTreeGui.h"
#include "game/gui/SubTitleGui.h"
#include "game/gui/TradeGui.h"

struct SkillTreeEntry;

class PopUpMessageGui : public GameWindow {};

// The game's own windows that its controller holds.
// The HUD's skills bar: the buttons of the active, offensive and defensive slot.
class HUDSkills : public GameWindow {
 public:
  static constexpr int kButtonCount = 3;
  void BringToFront() { ++frontCount; }

  SkillButton buttons[kButtonCount];
  int32_t frontCount = 0;
};

// The roll-up list of one skill type above its HUD button: one row per skill to choose from.
class HUDSkillsRollup : public GameWindow {
 public:
  // Keeps the rows that stay; new rows start empty.
  void SetRowCount(int count) {
    const size_t n = count > 0 ? size_t(count) : 0;
    while (rows.size() > n) rows.pop_back();
    while (rows.size() < n) rows.push_back(std::make_unique<SkillButton>());
  }

  std::vector<std::unique_ptr<SkillButton>> rows;
  // The left edge and the bottom, in the frame of the HUD button's parent.
  int32_t left = 0, bottom = 0;
};
