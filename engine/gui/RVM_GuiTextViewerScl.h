#pragma once
// The scrollable text window of the development displays: printed lines that the owner
// clears and appends to. Laying the lines out, scrolling and drawing them belong to the GUI
// toolkit; this form keeps the lines and the changed mark.

#include <vector>

#include "core/Error.h"
#include "core/String.h"
#include "engine/gui/RVM_GuiField.h"

class RVM_GuiTextViewerScl : public virtual RVM_GuiField {
 public:
  // The longest line AddPrintfLine keeps, in characters.
  static constexpr int kMaxLineLength = 8191;

  RVM_GuiTextViewerScl();

  // Removes every line.
  void Clear();
  // Appends a printf-formatted line (at most kMaxLineLength characters; a formatting error
  // gives an empty line) and marks the viewer as changed; returns the line's index.
  int AddPrintfLine(const char* format, ...) BRASK_PRINTF(2, 3);
  int GetLineCount() const { return static_cast<int>(m_Lines.size()); }
  const String& GetLine(int index) const { return m_Lines[index]; }
  bool IsChanged() const { return m_Changed != 0; }
  void ClearChanged() { m_Changed = 0; }

 protected:
  std::vector<String> m_Lines;
  int m_Changed = 0;
};
