/*
 * Manages a popup viewer that belongs to a field. Setting the text or the font creates the viewer
 * on demand, while positioning and showing it do nothing before it exists. Text should be set
 * before positioning, because the height is fitted to it, and showing is a separate last step.
 */
#include "engine/gui/RVM_GuiInfoWindowBase.h"

#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiTextViewerTmp.h"

RVM_GuiInfoWindowBase::RVM_GuiInfoWindowBase() = default;

RVM_GuiInfoWindowBase::~RVM_GuiInfoWindowBase() { delete m_InfoWindow; }

void RVM_GuiInfoWindowBase::OnShowChanged(int shown) {
  RVM_GuiField::OnShowChanged(shown);
  if (!shown && m_InfoWindow) m_InfoWindow->Show(0);
}

void RVM_GuiInfoWindowBase::CreateInfoWindow() {
  delete m_InfoWindow;
  m_InfoWindow = new RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx>;
  m_InfoWindow->m_MarginLeft = m_InfoWindow->m_MarginTop = m_InfoWindow->m_MarginRight =
      m_InfoWindow->m_MarginBottom = 16;
  m_InfoWindow->SetSize(384, 256);
  m_InfoWindow->Show(0);
  m_InfoWindow->m_Active = 0;
  m_InfoWindow->SetAlwaysOnTop(1);
  if (RVM_Gui* gui = GetGui()) gui->AddWindow(m_InfoWindow);
}

void RVM_GuiInfoWindowBase::SetInfoText(const char16_t* text) {
  if (!m_InfoWindow) CreateInfoWindow();
  m_InfoWindow->ClearText();
  m_InfoWindow->AddLine(text);
}

void RVM_GuiInfoWindowBase::PositionInfoWindow() {
  if (!m_InfoWindow || !GetGui()) return;
  RVM_Gui* gui = GetGui();
  // Must come before the height is read below, since the placement above the cursor depends on it.
  m_InfoWindow->FitHeightToText(m_InfoExtra, m_InfoMinHeight, m_InfoMaxHeight);
  RVM_Point cursor = gui->GetMousePos();
  int height = m_InfoWindow->GetSize().y;
  // On a screen 600 high, a window 100 high goes to 400 - 16 - 100 = 284 for a cursor at 400, and
  // to 216 for a cursor at 200.
  int y = cursor.y >= gui->GetScreenSize().y / 2 ? cursor.y - 16 - height : cursor.y + 16;
  m_InfoWindow->SetPos(GetScreenPos().x + m_InfoOffsetX, y);
  m_InfoWindow->KeepOnScreen();
}

void RVM_GuiInfoWindowBase::ShowInfoWindow(bool show) {
  if (m_InfoWindow) m_InfoWindow->Show(show ? 1 : 0);
}

void RVM_GuiInfoWindowBase::SetInfoFont(RVM_Font* font, float scale, uint32_t colour) {
  if (!m_InfoWindow) CreateInfoWindow();
  m_InfoWindow->SetFont(font);
  m_InfoWindow->SetScale(scale);
  m_InfoWindow->SetColour(colour);
  m_InfoWindow->MarkForLayout();
}
