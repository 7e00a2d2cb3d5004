/*
 * Gives a window's close button its default look and turns a click on it into closing the window.
 * Process does both and has to run every frame, since it polls the click count rather than
 * receiving an event.
 */
#include "engine/gui/RVM_CloseButtonField.h"

#include <cmath>

#include "engine/gui/RVM_Gui.h"

void RVM_CloseButtonField::Process() {
  RVM_GuiTexButton& button = m_CloseButton;
  RVM_Gui* gui = m_Gui;
  // The textures are filled in only while the button has none and the GUI's own are loaded, so a
  // look set by the window is kept.
  if (gui && !button.GetNormalTexture().HasData() && gui->GetDefaultTexture(RVM_Gui::kCloseNormal)->HasData()) {
    if (m_CloseStyle == 1) {
      button.SetNormalTexture(gui->GetDefaultTexture(RVM_Gui::kCloseNormal));
      button.SetPressedTexture(gui->GetDefaultTexture(RVM_Gui::kClosePressed));
      button.SetHoverTexture(gui->GetDefaultTexture(RVM_Gui::kCloseHover));
    } else {
      button.SetNormalTexture(gui->GetDefaultTexture(RVM_Gui::kButtonNormal));
      button.SetPressedTexture(gui->GetDefaultTexture(RVM_Gui::kButtonPressed));
      button.SetHoverTexture(gui->GetDefaultTexture(RVM_Gui::kButtonNormal));
    }
    button.SetTints(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  }
  if (button.TakeClicks() == 0) return;
  // Visibility is read after OnClose, so an override that hides the window itself makes the code
  // below show it again.
  OnClose();
  if (IsVisible()) {
    Show(0);
  } else {
    Show(1);
    RVM_GuiField::BringToFront();
  }
}

void RVM_CloseButtonField::ShowCloseButton(int x, int y, int width, int height, const char16_t* text) {
  m_CloseButton.SetPos(x, y);
  m_CloseButton.SetSize(width, height);
  m_CloseButton.SetCaption(text);
  m_CloseButton.ClearTextures(0xFFFFFFFF);
  m_CloseButton.SetHoverHighlight(true);
  m_CloseButton.Show(1);
}

void RVM_CloseButtonField::ScaleCloseButton(int width, int height) {
  // Call this before the window is resized, because the old size is read from the window. Going
  // from width 200 to 300 moves a button at x 180 to 270; its own size stays.
  const RVM_Point old = GetSize();
  if (old.x == 0 || old.y == 0) return;
  const RVM_Point at = m_CloseButton.GetPos();
  m_CloseButton.SetPos(static_cast<int>(std::lround(double(at.x) * width / old.x)),
                       static_cast<int>(std::lround(double(at.y) * height / old.y)));
}
