#pragma once
// The game's windows that the controller holds as members, as far as the controller shows,
// hides and fills them. The game windows' own subsystem builds them on the GUI toolkit;
// until then each keeps only its visibility and the content the controller gives it.

#include <cstdint>
#include <vector>

#include "core/DynaMem.h"
#include "core/String.h"
#include "game/gui/BarGui.h"
#include "game/gui/GameWindow.h"
#include "game/gui/DialogGui.h"
#include "game/gui/MissionLogGui.h"
#include "game/gui/PauseMenuGui.h"
#include "game/gui/SubTitleGui.h"
#include "game/gui/TradeGui.h"

struct SkillTreeEntry;

class InteractiveRTXGui : public GameWindow {};
class PopUpMessageGui : public GameWindow {};
class MessageBoxGui : public GameWindow {};
class LightPropGui : public GameWindow {};
class SceneObjPropGui : public GameWindow {};

// The console with its input line and lines.
class CConsoleGui : public GameWindow {};

// The error message window: shows one queued error text, fading in when it appears.
class ErrorMsgGui : public GameWindow {
 public:
  void SetText(const String& message) { text = message; }
  void FadeIn(float seconds) { fadeInSeconds = seconds; }

  String text;
  float fadeInSeconds = 0.0f;
};

// The selection menu that scripts open: a title and formatted option lines.
class SelectMenu : public GameWindow {
 public:
  // Asks the menu to close; returns 0.
  int Close(int how) {
    (void)how;
    Show(false);
    return 0;
  }
  void Reset() {
    lines.Clear();
    selection = -1;
    scroll = 0;
  }
  int AddLine(const String& line) { return lines.Add(line); }

  wString title;
  DynaMem<String, 4, 1> lines;
  int32_t selection = -1;
  int32_t scroll = 0;
  int32_t ownerObjectId = -1;
};

// The game's own windows that its controller holds.
class CharacterGui : public GameWindow {};
// The skill tree window: its buttons are rebuilt from the tree after loading and updated
// after skills or skill points change; the counters tell how often.
class SkillTreeGui : public GameWindow {
 public:
  void RebuildButtons() { ++rebuildCount; }
  void UpdateButtons() { ++updateCount; }

  int32_t rebuildCount = 0;
  int32_t updateCount = 0;
};
class OptionsGui : public GameWindow {};
// A button or row that shows one skill; the window draws it anew while displayState is -1.
struct SkillButton {
  SkillTreeEntry* entry = nullptr;
  int32_t displayState = 0;
  // Position of the top left corner, relative to the button's parent window.
  int32_t x = 0, y = 0;

  // Takes the entry; a changed entry is drawn anew.
  void SetEntry(SkillTreeEntry* newEntry) {
    if (entry == newEntry) return;
    entry = newEntry;
    displayState = -1;
  }
};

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
  void SetRowCount(int count) { rows.resize(count > 0 ? size_t(count) : 0); }

  std::vector<SkillButton> rows;
  // The left edge and the bottom, in the frame of the HUD button's parent.
  int32_t left = 0, bottom = 0;
};
class NetworkPlayerGui : public GameWindow {};
// The chat window; its input line may be open while the window shows.
class ChatGui : public GameWindow {
 public:
  bool inputLineOpen = false;
};
