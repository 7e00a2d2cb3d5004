// The engine controller's error window and information box: their look, their places and
// the information box's message of each frame.
#include <algorithm>

#include "engine/gui/RVM_Gui.h"
#include "game/control/GameCtrl.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "game/gui/MenuWindowText.h"

// Prepares two windows that start hidden and are registered with the GUI by address: one for
// errors, one for short messages. The frame built for the error window is also what a text panel
// gets, with a close button added. The message window is filled again on each update from the
// world's message list and stays hidden when that list is empty.
void GameCtrl::CreateMessageWindows() {
  if (!g_Gui) return;
  errorMsgGui.SetFont(NamedFont("Small"));
  errorMsgGui.SetScale(1.0f);
  errorMsgGui.SetColour(0xffd7ceb4u);
  errorMsgGui.SetCaptions();
  SetupErrorWindowFrame(errorMsgGui);
  errorMsgGui.RVM_GuiField::Show(0);
  g_Gui->AddWindow(&errorMsgGui);

  messageBoxGui.SetStaysOpen(true);
  messageBoxGui.SetPassThrough(true);
  messageBoxGui.SetWindowLevel(0);
  messageBoxGui.m_Alignment = 1;
  messageBoxGui.m_CentreVertically = 1;
  messageBoxGui.m_MarginLeft = messageBoxGui.m_MarginTop = messageBoxGui.m_MarginRight =
      messageBoxGui.m_MarginBottom = 30;
  messageBoxGui.RVM_GuiField::Show(0);
  g_Gui->AddWindow(&messageBoxGui);
}

void GameCtrl::SetupErrorWindowFrame(RVM_GuiTexFieldScaleable& window) {
  // The frame is cut from one corner picture; the background stretches under it.
  RVM_Texture corner, background;
  GuiLoadTexture(g_Gfx, corner, "graphics\\gui_2\\windows\\sizeable_corner_72_72.png");
  GuiLoadTexture(g_Gfx, background, "graphics\\gui_2\\windows\\sizeable_bg_512_512.png");
  window.SetFrameFromCornerTexture(&corner);
  window.SetBackground(&background, 1, 0, 0, 0, 0);
  window.SetExpand(15, 15);
}

void GameCtrl::SetupTextPanel(RVM_GuiTextViewerScl& panel) {
  SetupErrorWindowFrame(panel);
  panel.SetFont(NamedFont("Medium"));
  panel.SetScale(1.0f);
  panel.SetColour(0xFFD7CEB4u);
  PlaceCloseButton(panel);
}

void GameCtrl::PlaceCloseButton(RVM_GuiTextViewerScl& panel) {
  // The place comes from the panel's present width, so the size has to be set before this call. At
  // width 300 the button starts at 278 and, being 21 wide, ends one pixel short of the right edge.
  panel.GetCloseButton().SetPos(panel.GetSize().x - 22, 1);
  panel.GetCloseButton().SetSize(21, 21);
  panel.GetCloseButton().Show(1);
}

void GameCtrl::LayoutMessageWindows() { errorMsgGui.SetRelativePos(0.5f, 0.3f); }

void GameCtrl::UpdateMessageBox() {
  messageBoxGui.Show(0);
  // The first message is the oldest one, the one that counts down.
  const TextMessage* first = nullptr;
  for (int i = 0; i < world.textMessages.GetCount(); ++i) {
    const TextMessage* message = world.textMessages.GetAt(i);
    // The serial decides, not the list order: 7, 4, 9 picks 4.
    if (!first || message->serial < first->serial) first = message;
  }
  if (!first) return;
  messageBoxGui.Show(1);
  // Above one second left the box is fully opaque, then it fades: 0.4 seconds left gives alpha
  // 0.4.
  messageBoxGui.SetAlpha(std::min(first->seconds, 1.0f));
  messageBoxGui.ClearText();
  messageBoxGui.AddLine(first->shown.CStr());
}
