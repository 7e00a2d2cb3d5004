#include "engine/gui/RVM_GuiTexButtonBase.h"

#include "engine/gui/RVM_GuiGraphics.h"

RVM_GuiTexButtonBase::RVM_GuiTexButtonBase() {
  SetName("RVM_GuiTexButton");
  m_HoverHighlight = 1;
  m_CaptionAlign = 2;
}

void RVM_GuiTexButtonBase::SetNormalTexture(const RVM_Texture* texture, bool resize, uint32_t tint) {
  GuiShare(m_NormalTexture, texture);
  if (resize && m_NormalTexture.HasData())
    SetSize(static_cast<int>(m_NormalTexture.GetImageWidth()), static_cast<int>(m_NormalTexture.GetImageHeight()));
  m_NormalTint = tint;
}

void RVM_GuiTexButtonBase::SetPressedTexture(const RVM_Texture* texture, uint32_t tint) {
  GuiShare(m_PressedTexture, texture);
  m_PressedTint = tint;
}

void RVM_GuiTexButtonBase::SetHoverTexture(const RVM_Texture* texture, uint32_t tint) {
  GuiShare(m_HoverTexture, texture);
  m_HoverTint = tint;
  m_HoverHighlight = 1;
}

void RVM_GuiTexButtonBase::ClearTextures(uint32_t tint) {
  m_NormalTexture.Release();
  m_PressedTexture.Release();
  m_HoverTexture.Release();
  m_NormalTint = m_PressedTint = m_HoverTint = tint;
}

RVM_Texture& RVM_GuiTexButtonBase::CurrentTexture(uint32_t& tint) {
  if (m_State == 0 && IsHovered()) {
    tint = m_HoverTint;
    return m_HoverTexture;
  }
  if (m_State == 1) {
    tint = m_PressedTint;
    return m_PressedTexture;
  }
  tint = m_NormalTint;
  return m_NormalTexture;
}

void RVM_GuiTexButtonBase::Draw() {
  uint32_t tint = 0;
  RVM_Texture& texture = CurrentTexture(tint);
  const RVM_Rect r = GetScreenRect();
  GuiDrawTexture(m_Gfx, texture, r.left, r.top, r.right, r.bottom, tint);
  RVM_GuiFontButton::Draw();
}
