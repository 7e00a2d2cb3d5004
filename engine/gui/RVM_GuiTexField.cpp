#include "engine/gui/RVM_GuiTexField.h"

#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"

RVM_GuiTexField::RVM_GuiTexField() { SetName("RVM_GuiTexField"); }

void RVM_GuiTexField::SetTexture(const RVM_Texture* texture, bool resize) {
  GuiShare(m_Texture, texture);
  if (resize && m_Texture.HasData()) {
    const RVM_Point size = GetTextureSize();
    SetSize(size.x, size.y);
  }
}

RVM_Point RVM_GuiTexField::GetTextureSize() const {
  if (!HasTexture()) return {};
  return {static_cast<int>(m_Texture.GetImageWidth()), static_cast<int>(m_Texture.GetImageHeight())};
}

void RVM_GuiTexField::FollowDrag(RVM_GuiField& window) {
  RVM_Gui* gui = window.GetGui();
  if (!window.IsMoving() || !gui) return;
  const RVM_Point cursor = gui->GetMousePos(), press = gui->GetPressPos(), start = window.GetDragStart();
  window.SetPos(start.x + cursor.x - press.x, start.y + cursor.y - press.y);
}

void RVM_GuiTexField::DrawTexture() {
  if (!m_Gfx) return;
  const RVM_Rect r = GetScreenRect();
  GuiDrawTexture(m_Gfx, m_Texture, r.left, r.top, r.right, r.bottom, 0xFFFFFFFF);
}

void RVM_GuiTexField::Draw() {
  if (m_DrawTexture) {
    FollowDrag(*this);
    DrawTexture();
  }
  RVM_GuiField::Draw();
}
