#include "engine/gui/RVM_GuiScrollFieldTmp.h"

#include <algorithm>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"

namespace {

constexpr int kSliderThickness = 24;

void Scroll(RVM_GuiSlider& slider, float by) { slider.SetValue(slider.GetValue() + by); }

}  // namespace

template <class Base>
RVM_GuiScrollFieldTmp<Base>::RVM_GuiScrollFieldTmp() {
  this->SetName("RVM_GuiScrollField");
  m_HScroll.SetSize(0, kSliderThickness);
  m_VScroll.SetVertical(true);
  m_VScroll.SetSize(kSliderThickness, 0);
  for (RVM_GuiField* child : {static_cast<RVM_GuiField*>(&m_HScroll), static_cast<RVM_GuiField*>(&m_VScroll), &m_Content}) {
    Base::AddChild(child);
    child->SetFixedOrder(true);
  }
  this->SetWindowLevel(0);
  RVM_GuiScrollFieldTmp::SetSize(0, 0);
}

template <class Base>
int RVM_GuiScrollFieldTmp<Base>::AddChild(RVM_GuiField* child) {
  return m_Content.AddChild(child);
}

template <class Base>
void RVM_GuiScrollFieldTmp<Base>::SetSize(int w, int h) {
  Base::SetSize(w, h);
  RVM_Point content = GetContentSize();
  SetContentSize(content.x, content.y);
}

template <class Base>
RVM_Point RVM_GuiScrollFieldTmp<Base>::GetContentSize() {
  RVM_Point size = m_Content.GetSize();
  if (m_VScroll.IsVisible()) size.x -= m_VScroll.GetSize().x;
  if (m_HScroll.IsVisible()) size.y -= m_HScroll.GetSize().y;
  return size;
}

template <class Base>
void RVM_GuiScrollFieldTmp<Base>::SetContentSize(int cw, int ch) {
  m_Dirty = 0;
  RVM_Point s = this->GetSize();
  const int W = s.x, H = s.y;
  m_HScroll.Show(W < cw ? 1 : 0);
  m_VScroll.Show(H < ch ? 1 : 0);
  const bool hShown = m_HScroll.IsVisible() != 0, vShown = m_VScroll.IsVisible() != 0;
  const int vWidth = m_VScroll.GetSize().x, hHeight = m_HScroll.GetSize().y;
  // Each range takes in the other slider's thickness, so the content's last row and column
  // can be scrolled clear of it.
  m_HScroll.SetMinValue(0.0f);
  m_HScroll.SetMaxValue(float(std::max(W, cw) - W + (vShown ? vWidth : 0)));
  m_HScroll.SetValue(m_HScroll.GetValue());
  m_VScroll.SetMinValue(0.0f);
  m_VScroll.SetMaxValue(float(std::max(H, ch) - H + (hShown ? hHeight : 0)));
  m_VScroll.SetValue(m_VScroll.GetValue());
  m_HScroll.SetPos(0, H - hHeight);
  m_VScroll.SetPos(W - vWidth, 0);
  if (hShown) m_HScroll.SetSize(vShown ? W - vWidth - m_GapX : W, hHeight);
  if (vShown) m_VScroll.SetSize(vWidth, hShown ? H - hHeight - m_GapY : H);
  m_Content.SetSize(std::max(W, cw) + (vShown ? vWidth : 0), std::max(H, ch) + (hShown ? hHeight : 0));
}

template <class Base>
void RVM_GuiScrollFieldTmp<Base>::Draw() {
  if (m_Dirty) {
    RVM_Point content = GetContentSize();
    SetContentSize(content.x, content.y);
  }
  RVM_Gui* gui = this->GetGui();
  int wheel = GuiWheelScroll(gui);
  if (wheel != 0 && this->IsVisible() && this->IsMouseOver(false)) Scroll(m_VScroll, float(wheel));

  RVM_Gfx* gfx = gui ? gui->GetGfx() : nullptr;
  RVM_Rect viewport;
  const bool hasViewport = GuiViewport(gfx, viewport);
  float minZ = 0.0f, maxZ = 1.0f;
  if (hasViewport) gfx->GetViewportDepthRange(minZ, maxZ);
  RVM_Rect clip = this->GetScreenRect();
  if (m_HScroll.IsVisible()) {
    m_HScroll.Draw();
    clip.bottom -= m_HScroll.GetSize().y + m_GapY;
  }
  if (m_VScroll.IsVisible()) {
    m_VScroll.Draw();
    clip.right -= m_VScroll.GetSize().x + m_GapX;
  }
  bool visible = true;
  if (hasViewport) {
    clip.left = std::max(clip.left, viewport.left);
    clip.top = std::max(clip.top, viewport.top);
    clip.right = std::min(clip.right, viewport.left + viewport.right);
    clip.bottom = std::min(clip.bottom, viewport.top + viewport.bottom);
    visible = clip.right > clip.left && clip.bottom > clip.top;
    if (visible) gfx->SetViewport(clip.left, clip.top, clip.right, clip.bottom, 0.0f, 1.0f);
  }
  m_Content.SetPos(-int(m_HScroll.GetValue()), -int(m_VScroll.GetValue()));
  if (visible && m_Content.IsVisible()) m_Content.Draw();
  if (hasViewport && visible)
    gfx->SetViewport(viewport.left, viewport.top, viewport.left + viewport.right, viewport.top + viewport.bottom, minZ, maxZ);
  this->DrawDebugFrame();
}

template class RVM_GuiScrollFieldTmp<RVM_GuiField>;
