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
#include "game/gui/HUDSkills.h"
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

