#include "engine/gui/RVM_GuiTexField.h"

#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"

RVM_GuiTexField::RVM_GuiTexField() { SetName("RVM_GuiTexField"); }

void RVM_GuiTexField::SetTexture(const RVM_Texture* texture, bool resize) {
  m_WaitingPicture.clear();
  GuiShare(m_Texture, texture);
  if (resize && m_Texture.HasData()) {
    const RVM_Point size = GetTextureSize();
    SetSize(size.x, size.y);
  }
}

bool RVM_GuiTexField::SetTextureWhenShown(const char* name) {
  m_WaitingPicture.clear();
  m_Texture.Release();
  RVM_Point size;
  if (!GuiPrepareLaterPicture(m_Gfx ? m_Gfx : GuiGlobalGfx(), name, size, m_WaitingNoTextures)) return false;
  m_WaitingPicture = name;
  m_WaitingPictureSize = size;
  SetSize(size.x, size.y);
  return true;
}

void RVM_GuiTexField::LoadWaitingPicture() {
  if (m_WaitingPicture.empty()) return;
  const std::string name = std::move(m_WaitingPicture);
  m_WaitingPicture.clear();
  GuiLoadPictureWithNoTextures(m_Gfx ? m_Gfx : GuiGlobalGfx(), m_Texture, name.c_str(), m_WaitingNoTextures);
}

RVM_Point RVM_GuiTexField::GetTextureSize() const {
  if (!m_WaitingPicture.empty()) return m_WaitingPictureSize;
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
  if (IsVisible()) LoadWaitingPicture();
  if (!m_Gfx) return;
  const RVM_Rect r = GetScreenRect();
  GuiDrawTexture(m_Gfx, m_Texture, r.left, r.top, r.right, r.bottom, 0xFFFFFFFF);
}

void RVM_GuiTexField::Draw() {
  // A window's picture loads with its first frame on the screen (a hidden window that is
  // drawn, or whose parent is shown, does not load it).
  if (IsVisible()) LoadWaitingPicture();
  if (m_DrawTexture) {
    FollowDrag(*this);
    DrawTexture();
  }
  RVM_GuiField::Draw();
}
