#pragma once
// The start menu's page set: four pages at the bottom of the screen in front of the running
// menu level (main, character selection, character creation, multiplayer) and two question
// boxes. The game's controller owns one and runs its steps (KorvexGameCtrlStartMenu.cpp, the
// multiplayer page's in KorvexGameCtrlMultiplayerMenu.cpp).

#include <cstdint>

#include "core/DynaMem.h"
#include "core/SmartPtr.h"
#include "core/String.h"
#include "engine/gui/RVM_GuiField.h"
#include "engine/gui/RVM_GuiFontButton.h"
#include "engine/gui/RVM_GuiInputText.h"
#include "engine/gui/RVM_GuiTexButton.h"
#include "engine/gui/RVM_GuiTexField.h"
#include "engine/gui/RVM_GuiText.h"
#include "game/gui/CharacterInfoGui.h"
#include "game/gui/HostGui.h"
#include "game/gui/JoinGui.h"
#include "game/gui/QuestionGui.h"

class CreatureObj_KX;

struct StartMenuMainPage {
  RVM_GuiTexField page;
  RVM_GuiFontButton singlePlayerButton, multiPlayerButton, quitButton, creditsButton, optionsButton;
};

// The character lists themselves are the controller's (singlePlayerCharacters and
// multiplayerCharacters); the page keeps which entry of each is selected.
struct StartMenuSelectionPage {
  int32_t selectedSinglePlayer = 0, selectedMultiplayer = 0;
  RVM_GuiTexField page;
  RVM_GuiText nameLine, infoLine;
  RVM_GuiTexButton leftArrow, rightArrow;
  RVM_GuiFontButton previousButton, newCharacterButton, deleteButton, startButton, multiplayerSelectButton;
  RVM_GuiTexButton convertButton;
  QuestionGui deleteQuestion, messageBox;
};

struct StartMenuCreationPage {
  DynaMem<SmartPtr<CreatureObj_KX>, 4, 1> classes;
  int32_t selectedClass = 0;
  RVM_GuiTexField page, window;
  CharacterInfoGui classInfo;
  RVM_GuiInputText nameInput;
  RVM_GuiText classNameLine;
  RVM_GuiTexButton leftArrow, rightArrow;
  RVM_GuiFontButton previousButton, startButton, multiplayerSelectButton;
};

struct StartMenuMultiplayerPage {
  RVM_GuiTexField page;
  RVM_GuiFontButton hostButton, joinButton, previousButton, startButton;
  HostGui hostGui;
  JoinGui joinGui;
  // 1 when opened from the selection page (an existing character), 0 from the creation page.
  uint8_t origin = 0;
};

struct StartMenu {
  RVM_GuiField pageSet;
  StartMenuMainPage mainPage;
  StartMenuSelectionPage selectionPage;
  StartMenuCreationPage creationPage;
  StartMenuMultiplayerPage multiplayerPage;
};
