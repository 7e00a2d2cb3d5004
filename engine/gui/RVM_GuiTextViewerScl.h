#pragma once
// A scalable text viewer of a fixed size that the owner sets; the development windows and
// the error message window are ones.

#include "engine/gui/RVM_GuiScaleableText.h"

class RVM_GuiTextViewerScl : public RVM_GuiScaleableText {
 public:
  RVM_GuiTextViewerScl();
};
