#pragma once
// A progress bar: the field's texture is the background; a fill texture is revealed from the
// left of the fill rectangle by the progress fraction, unscaled.

#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiTexField.h"

class RVM_GuiProgressBar : public RVM_GuiTexField {
 public:
  RVM_GuiProgressBar();

  void Draw() override;

  // Kept within 0 to 1.
  void SetProgress(float progress) { m_Progress = progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress); }
  float GetProgress() const { return m_Progress; }
  // The fill area relative to the bar.
  void SetFillRect(int left, int top, int right, int bottom) { m_FillRect = {left, top, right, bottom}; }
  RVM_Rect GetFillRect() const { return m_FillRect; }
  // Shares the fill image (an invalid one empties it).
  void SetFillTexture(const RVM_Texture* texture);
  RVM_Texture& GetFillTexture() { return m_FillTexture; }

  RVM_Texture m_FillTexture;
  RVM_Rect m_FillRect;
  float m_Progress = 0.0f;
};
