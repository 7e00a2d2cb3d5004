#pragma once
// A scalable text viewer of a fixed size that the owner sets, with a close button; the
// development windows and the error message window are ones.

#include "engine/gui/RVM_CloseButtonField.h"
#include "engine/gui/RVM_GuiScaleableText.h"

class RVM_GuiTextViewerScl : public RVM_GuiScaleableText, public RVM_CloseButtonField {
 public:
  RVM_GuiTextViewerScl();

  void OnShowChanged(int shown) override { RVM_GuiField::OnShowChanged(shown); }
  void Show(int show) override { RVM_GuiField::Show(show); }
  // Moves the close button in proportion, then sizes the panel and its scroll bar.
  void SetSize(int w, int h) override;
  // Close processing, then the scalable viewer's draw.
  void Draw() override;
};
