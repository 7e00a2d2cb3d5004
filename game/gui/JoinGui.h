#pragma once
// The join window of the start menu's multiplayer page: the servers found on the local
// network, refreshed every 2 seconds, and a typed address; the selection is what the menu's
// start button joins.

#include "core/DynaMem.h"
#include "engine/gui/RVM_GuiInputText.h"
#include "engine/gui/RVM_GuiScrollFieldTmp.h"
#include "engine/gui/RVM_GuiTexButtonBase.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiText.h"
#include "game/rules/KorvexServerInfo.h"

class JoinGui : public RVM_GuiTexFieldEx {
 public:
  // One row of the list: the server and its radio button with four texts.
  struct ServerListEntry {
    KorvexServerInfo server;
    RVM_GuiTexButtonBase rowButton;
    RVM_GuiText nameText, levelText, difficultyText, addressText;
  };

  JoinGui();

  // Places and fills the children (once, by the menu's layout).
  void BuildLayout();
  // A copy of the server the start button joins.
  KorvexServerInfo GetSelectedServer() const { return selection; }

  void SetSize(int w, int h) override;
  void Draw() override;

  RVM_GuiText captionText, nameHeader, addressHeader, levelHeader, difficultyHeader, addressLabel;
  RVM_GuiInputText addressInput;
  RVM_GuiScrollFieldTmp<RVM_GuiField> serverList;
  DynaMem<ServerListEntry, 10, 1> rows;
  KorvexServerInfo selection;
  double lastRefresh = -1.0;
};
