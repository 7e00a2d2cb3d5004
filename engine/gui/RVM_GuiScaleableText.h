#pragma once
// A text window that sizes itself to its lines inside a scalable frame; the GUI manager's
// tooltip window, whose frame is the default one of every scalable window. This form keeps
// the lines and the layout mark; laying them out and drawing them belong to the text viewers.

#include <vector>

#include "core/String.h"
#include "engine/gui/RVM_GuiTexFieldScaleable.h"

class RVM_GuiScaleableText : public RVM_GuiTexFieldScaleable {
 public:
  RVM_GuiScaleableText();

  // Removes every line.
  void ClearText();
  // Appends one line.
  void AddText(const wString& text);
  int GetLineCount() const { return static_cast<int>(m_Lines.size()); }
  const wString& GetLine(int index) const { return m_Lines[index]; }
  void MarkForLayout() { m_NeedsLayout = 1; }
  bool NeedsLayout() const { return m_NeedsLayout != 0; }

 protected:
  std::vector<wString> m_Lines;
  int m_NeedsLayout = 0;
};
