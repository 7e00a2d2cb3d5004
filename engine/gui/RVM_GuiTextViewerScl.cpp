#include "engine/gui/RVM_GuiTextViewerScl.h"

RVM_GuiTextViewerScl::RVM_GuiTextViewerScl() {
  SetName("RVM_GuiTextViewerScl");
  m_FitWidth = m_FitHeight = 0;
  SetMargins(16, 16, 16, 16);
}
