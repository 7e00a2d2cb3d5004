#pragma once
// The host window of the start menu's multiplayer page: the game's name, one of eleven levels
// and a difficulty; what is offered follows the progress of the chosen character.

#include <cstdint>

#include "core/String.h"
#include "engine/gui/RVM_GuiInputText.h"
#include "engine/gui/RVM_GuiTexButtonBase.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiText.h"

class HostGui : public RVM_GuiTexFieldEx {
 public:
  static constexpr int kLevelCount = 11;
  static constexpr int kDifficultyCount = 3;

  HostGui();

  // Places and fills the children (once, by the menu's layout).
  void BuildLayout();
  // Levels reached (0 counts as 1, at most 11) and the highest difficulty reached (1..3).
  void SetLevels(int count, int maxDifficulty);
  // Index of the first checked level button, -1 when none.
  int GetLevel();
  // 1 + index of the first checked and visible difficulty button; 1 when none.
  int GetDifficulty();
  wString GetName();
  void SetName(const wString& name);

  void SetSize(int w, int h) override;
  void Draw() override;

  RVM_GuiText captionText, nameHeader, addressHeader, levelHeader, difficultyHeader;
  RVM_GuiInputText nameInput;
  RVM_GuiText addressText;
  RVM_GuiTexButtonBase levelButtons[kLevelCount];
  RVM_GuiTexButtonBase difficultyButtons[kDifficultyCount];
  uint8_t levelCount = 0;
  int32_t maxDifficulty = 1;
};
