#include "engine/gui/RVM_GuiSliderEx.h"

#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"

void RVM_GuiSliderEx::SetGui(RVM_Gui* gui) {
  RVM_GuiSlider::SetGui(gui);
  if (!gui) return;
  RVM_Texture image;
  GuiLoadTexture(gui->GetGfx(), image, m_Vertical ? "graphics\\gui\\ui_slider_bar_v.png" : "graphics\\gui\\ui_slider_bar_h.png");
  SetKnobTexture(&image, 0, 0);
  GuiLoadTexture(gui->GetGfx(), image, m_Vertical ? "graphics\\gui\\ui_slider_bg_v.png" : "graphics\\gui\\ui_slider_bg_h.png");
  SetBackgroundTexture(&image, 0, 0);
  RVM_Point knob = m_Knob.GetSize(), background = m_Background.GetSize();
  SetBackgroundOffset(m_Vertical ? (knob.x - background.x) / 2 : (knob.y - background.y) / 2);
}
