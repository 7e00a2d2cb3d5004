#pragma once
// A text window that sizes itself to its lines; the GUI manager's tooltip window. This form
// keeps the lines and the layout mark; laying them out and drawing them inside a scalable
// frame belong to the text viewers.

#include <vector>

#include "core/String.h"
#include "engine/gui/RVM_GuiField.h"

class RVM_GuiScaleableText : public virtual RVM_GuiField {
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
