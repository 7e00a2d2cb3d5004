#include "engine/gui/RVM_GuiTextViewerScl.h"

#include <cstdarg>
#include <cstdio>

RVM_GuiTextViewerScl::RVM_GuiTextViewerScl() { SetName("RVM_GuiTextViewerScl"); }

void RVM_GuiTextViewerScl::Clear() {
  m_Lines.clear();
  m_Changed = 1;
}

int RVM_GuiTextViewerScl::AddPrintfLine(const char* format, ...) {
  char buffer[kMaxLineLength + 1];
  buffer[0] = 0;
  if (format) {
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (written < 0) buffer[0] = 0;
  }
  m_Lines.emplace_back(buffer);
  m_Changed = 1;
  return static_cast<int>(m_Lines.size()) - 1;
}
