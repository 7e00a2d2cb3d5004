#include "engine/gui/RVM_GuiProgressBar.h"

#include <cmath>

#include "engine/gui/RVM_GuiGraphics.h"

RVM_GuiProgressBar::RVM_GuiProgressBar() { SetName("RVM_GuiProgressBar"); }

void RVM_GuiProgressBar::SetFillTexture(const RVM_Texture* texture) {
  GuiShare(m_FillTexture, texture);
}

void RVM_GuiProgressBar::Draw() {
  RVM_GuiTexField::Draw();
  if (m_Progress <= 0.0f || !m_FillTexture.HasData()) return;
  int w = int(std::lround(float(m_FillRect.right - m_FillRect.left) * m_Progress));
  float tw = float(m_FillTexture.GetWidth() > 0 ? m_FillTexture.GetWidth() : 1);
  float th = float(m_FillTexture.GetHeight() > 0 ? m_FillTexture.GetHeight() : 1);
  // The image is revealed, not squeezed: the filled part shows the image's first w pixels.
  float saved[6];
  m_FillTexture.GetUVMapping(saved);
  const float u0 = 0.25f / tw, v0 = 0.25f / th;
  const float mapping[6] = {u0, v0, (float(w) - 0.02f) / tw - u0, 0.0f, 0.0f, (th - 0.02f) / th - v0};
  m_FillTexture.SetUVMapping(mapping);
  RVM_Point origin = GetScreenPos();
  GuiDrawTexture(m_Gfx, m_FillTexture, origin.x + m_FillRect.left, origin.y + m_FillRect.top,
                 origin.x + m_FillRect.left + w, origin.y + m_FillRect.bottom);
  m_FillTexture.SetUVMapping(saved);
}
