// The item information panels of the game's controller: the hover panel that the item
// windows ask for every frame, hidden again before each frame's windows are drawn.
#include <cmath>

#include "engine/gui/RVM_Gui.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/dinput/ScanCodes.h"

bool ItemInfoHover::Request(ItemBase* hovered, float x, float y, double now, bool atOnce, bool dragging,
                            double delay, int tolerance) {
  if (!hovered) return false;
  const double dx = double(x) - double(startX), dy = double(y) - double(startY);
  if (item.Get() != hovered || std::sqrt(dx * dx + dy * dy) > double(tolerance)) {
    item = hovered;
    startX = x;
    startY = y;
    startTime = now;
  }
  if (atOnce) return true;
  return !dragging && now - startTime >= delay;
}

void KorvexGameCtrl::UpdateItemMouseOver(ItemBase* item, CreatureObj* owner, bool inTrade, float priceFactor, float x,
                                  float y) {
  if (!item) return;
  itemInfoAsked = true;
  const double now = g_Gui ? g_Gui->GetTime() : 0.0;
  const bool atOnce = (g_Gui && g_Gui->IsKeyDown(platform::DIK_LSHIFT)) || TradeGui::IsOpen();
  const bool dragging = (g_Gui && g_Gui->GetDragName()[0] != 0) || hand.GetCount() > 0;
  const GameConstants& c = gameConstants;
  if (!itemInfoHover.Request(item, x, y, now, atOnce, dragging, c.mouseOverDelay, c.mouseOverDelayTicks)) return;
  ItemInfoGui& panel = itemInfo[0];
  panel.SetItem(item, inTrade, item->questKind == 0, priceFactor);
  panel.SetCreature(owner);
  panel.SetScreenPos(int(x) + c.mouseOverOffset[0], int(y) + c.mouseOverOffset[1]);
  panel.Show(1);
  panel.BringToFront();
}

void KorvexGameCtrl::BeginItemInfoFrame() {
  for (ItemInfoGui& panel : itemInfo) panel.Show(0);
  if (!itemInfoAsked) itemInfoHover.Forget();
  itemInfoAsked = false;
}

void KorvexGameCtrl::AddItemInfoPanels() {
  if (!g_Gui) return;
  for (ItemInfoGui& panel : itemInfo) {
    // The panel follows the cursor and never takes the mouse from the windows under it.
    panel.SetPassThrough();
    panel.SetNotFocusable();
    if (!panel.GetParent()) g_Gui->AddWindow(&panel);
    panel.Show(0);
  }
}
