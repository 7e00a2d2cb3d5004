#pragma once
// The join window of the start menu's multiplayer page: the servers found on the local
// network, refreshed every 2 seconds, and a typed address; the selection is what the menu's
// start button joins.

#include <functional>
#include <vector>

#include "core/DynaMem.h"
#include "engine/gui/RVM_GuiInputText.h"
#include "engine/gui/RVM_GuiScrollFieldTmp.h"
#include "engine/gui/RVM_GuiTexButtonBase.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiText.h"
#include "game/rules/KorvexServerInfo.h"

class JoinGui : public RVM_GuiTexFieldEx {
 public:
  static constexpr double kRefreshSeconds = 2.0;
  // One row of the list: the server and its radio button with four texts.
  struct ServerListEntry {
    KorvexServerInfo server;
    RVM_GuiTexButtonBase rowButton;
    RVM_GuiText nameText, levelText, difficultyText, addressText;
  };
  // Fills the list with the servers found now.
  using ServerSource = std::function<void(std::vector<KorvexServerInfo>&)>;

  JoinGui();

  // Places and fills the children (once, by the menu's layout).
  void BuildLayout();
  // A copy of the server the start button joins.
  KorvexServerInfo GetSelectedServer() const { return selection; }
  // The frame's work before drawing, at the time now (seconds): the typed address, the
  // clicked rows, the list rebuilt from the source when it is 2 seconds old, the rows'
  // colours. A typed address without a port takes defaultPort.
  void Update(double now, uint16_t defaultPort, const ServerSource& source);

  void SetSize(int w, int h) override;
  // Update with the game controller's found servers and port, then the window.
  void Draw() override;

  RVM_GuiText captionText, nameHeader, addressHeader, levelHeader, difficultyHeader, addressLabel;
  RVM_GuiInputText addressInput;
  RVM_GuiScrollFieldTmp<RVM_GuiField> serverList;
  DynaMem<ServerListEntry, 10, 1> rows;
  KorvexServerInfo selection;
  double lastRefresh = -1.0;

 private:
  void Refresh(double now, const ServerSource& source);
  void ColourRows();
};
