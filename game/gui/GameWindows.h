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
#include "game/gui/ChatGui.h"
#include "game/gui/BarGui.h"
#include "game/gui/GameWindow.h"
#include "game/gui/HUDSkills.h"
#include "game/gui/CharacterGui.h"
#include "game/gui/DialogGui.h"
#include "game/gui/MissionLogGui.h"
#include "game/gui/OptionsGui.h"
#include "game/gui/PauseMenuGui.h"
#include "game/gui/SkillTreeGui.h"
#include "game/gui/SubTitleGui.h"
#include "game/gui/TradeGui.h"

struct SkillTreeEntry;

class InteractiveRTXGui : public GameWindow {};
class PopUpMessageGui : public GameWindow {};
class MessageBoxGui : public GameWindow {};
class LightPropGui : public GameWindow {};
class SceneObjPropGui : public GameWindow {};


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

class NetworkPlayerGui : public GameWindow {};
