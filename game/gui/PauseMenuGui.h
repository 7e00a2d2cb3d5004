#pragma once
// The in-game menu that Escape opens (resume, last checkpoint, restart the level, options,
// help, main menu, quit: which of them it offers depends on the network state, the hero's
// life and how the game was launched), and the help window, which pauses the game while it
// is open.

#include <cstdint>

#include "engine/gui/RVM_GuiFontButton.h"
#include "engine/gui/RVM_GuiTexButton.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiText.h"
#include "engine/gui/RVM_GuiTextViewerTmp.h"

class PauseMenuGui : public RVM_GuiTexFieldEx {
 public:
  PauseMenuGui();

  // The caption and the seven buttons (after the window has its picture and close button).
  void BuildLayout();
  // Which buttons show, then the window.
  void Draw() override;
  // The buttons clicked since the last frame take effect: loads and state changes run in the
  // controller's update, never in the middle of drawing the windows.
  void ProcessClicks();
  // The close button toggles the pause flag.
  void OnClose() override;
  void SetSize(int w, int h) override { RVM_GuiTexFieldEx::SetSize(w, h); }

  RVM_GuiText captionText;
  RVM_GuiFontButton resumeButton, lastCheckpointButton, restartLevelButton, optionsButton, mainMenuButton, helpButton,
      exitButton;
};

class HelpGui : public RVM_GuiTexFieldEx {
 public:
  HelpGui();

  void BuildLayout();
  // Hiding the window lets a paused game run again.
  void Show(int show) override;
  void SetSize(int w, int h) override { RVM_GuiTexFieldEx::SetSize(w, h); }
  // The OK button hides the window.
  void Draw() override;

  RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx> lines;
  RVM_GuiText captionText;
  RVM_GuiTexButton okButton;
};
