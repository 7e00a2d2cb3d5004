#include "engine/gui/RVM_GuiTexFieldEx.h"

RVM_GuiTexFieldEx::RVM_GuiTexFieldEx() {
  SetName("RVM_GuiTexFieldEx");
  m_CloseButton.SetPos(0, 0);
  m_CloseButton.SetSize(32, 32);
  m_CloseButton.SetCaption("X");
  m_CloseButton.Show(0);
  AddChild(&m_CloseButton);
}

void RVM_GuiTexFieldEx::SetSize(int w, int h) {
  ScaleCloseButton(w, h);
  m_Rect.right = m_Rect.left + w;
  m_Rect.bottom = m_Rect.top + h;
}

void RVM_GuiTexFieldEx::Draw() {
  Process();
  if (IsVisible()) RVM_GuiTexField::Draw();
}
