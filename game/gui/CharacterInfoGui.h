#pragma once
// The class information panel of the start menu's character creation page: a heading and a
// text viewer on a scalable frame, showing the description of the selected class.

#include "core/String.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiTexFieldScaleable.h"
#include "engine/gui/RVM_GuiText.h"
#include "engine/gui/RVM_GuiTextViewerTmp.h"

class CharacterInfoGui : public RVM_GuiTexFieldScaleable {
 public:
  CharacterInfoGui();

  // Replaces the panel's text by one line, shown at once.
  void SetInfoText(const wString& text);

  RVM_GuiText heading;
  RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx> viewer;
};

// Gives the panel its text-window frame (missing images leave their pieces empty), its size
// of 350 x 500, the heading "startMenu"/"characterInfoGuiCaption" and the viewer's place.
void BuildCharacterInfoGui(CharacterInfoGui& panel);
