/*
 * Fills and lays out a framed panel that shows one text under a heading. BuildCharacterInfoGui
 * gives it frame, size, heading and viewer once, and SetInfoText then swaps the text as often as
 * needed.
 */
#include "game/gui/CharacterInfoGui.h"

#include "game/control/Localisation.h"
#include "game/gui/GuiResources.h"

CharacterInfoGui::CharacterInfoGui() {
  AddChild(&heading);
  AddChild(&viewer);
  SetName("CharacterInfoGui");
}

void CharacterInfoGui::SetInfoText(const wString& text) {
  viewer.ClearText();
  viewer.AddLine(text.CStr());
  // Each text is first laid out over the whole width, whichever text came before it; the draw
  // shows the scroll bar (and narrows the text) only when the text does not fit.
  viewer.GetScrollBar().SetMaxValue(0.0f);
  viewer.SetScroll(0.0f);
}

// The panel's size is set before the heading and the viewer are placed, because both are placed by
// it.
void BuildCharacterInfoGui(CharacterInfoGui& panel) {
  RVM_Texture topLeft, topRight, bottomLeft, bottomRight, top, right, bottom, left, middle;
  LoadOptionalTexture(topLeft, "graphics\\gui\\ui_window_text_top_left.png");
  LoadOptionalTexture(topRight, "graphics\\gui\\ui_window_text_top_right.png");
  LoadOptionalTexture(bottomLeft, "graphics\\gui\\ui_window_text_bottom_left.png");
  LoadOptionalTexture(bottomRight, "graphics\\gui\\ui_window_text_bottom_right.png");
  panel.SetFrameTextures(&topLeft, &topRight, &bottomLeft, &bottomRight, 5, 7, 11, 7, 5, 9, 11, 9);
  LoadOptionalTexture(top, "graphics\\gui\\ui_window_text_top_middle.png");
  LoadOptionalTexture(right, "graphics\\gui\\ui_window_text_middle_right.png");
  LoadOptionalTexture(bottom, "graphics\\gui\\ui_window_text_bottom_middle.png");
  LoadOptionalTexture(left, "graphics\\gui\\ui_window_text_middle_left.png");
  // The edge thicknesses repeat the corner sizes above, 7 at the top, 11 right, 9 at the bottom
  // and 5 left; change them together or the frame's pieces no longer meet.
  panel.SetEdgeTextures(&top, 7, &right, 11, &bottom, 9, &left, 5);
  LoadOptionalTexture(middle, "graphics\\gui\\ui_window_text_middle_middle.png");
  panel.SetBackground(&middle, 1, 9, 11, 9, 11);
  panel.SetSize(350, 500);

  RVM_GuiText& heading = panel.heading;
  heading.SetRect(0, 30, 300, 60);
  // A heading 300 wide in a panel of 350 ends up at x = 25.
  heading.CenterX();
  heading.SetFont(FindStyleFont("Big"), 0.0f, 0xFFFFFFFF);
  heading.SetAlignment(2, 4);
  heading.SetText(GetGuiText("startMenu", "characterInfoGuiCaption"));

  auto& viewer = panel.viewer;
  const RVM_Point size = panel.GetSize();
  viewer.SetPos(30, 64);
  viewer.SetFont(FindStyleFont("Medium"));
  viewer.SetScale(1.0f);
  viewer.SetColour(0xFFFFFFFF);
  viewer.m_MarginLeft = viewer.m_MarginTop = viewer.m_MarginRight = viewer.m_MarginBottom = 0;
  // This leaves 30 pixels free at the left, right and bottom: 350 - 60 = 290 wide and 500 - 94 =
  // 406 high.
  viewer.SetSize(size.x - 60, size.y - 64 - 30);
}
