#pragma once
// A progress bar: a fill value from 0 to 1 drawn with a background and a bar texture. The
// GUI toolkit draws it; this form keeps the value and the textures the owners set.

#include "engine/gui/RVM_GuiField.h"

class RVM_Texture;

class RVM_GuiProgressBar : public virtual RVM_GuiField {
 public:
  RVM_GuiProgressBar();

  // The fill value, kept within 0 to 1.
  void SetValue(float value) { m_Value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
  float GetValue() const { return m_Value; }
  // The textures are the owner's; null draws plain colour.
  void SetTextures(RVM_Texture* background, RVM_Texture* bar) {
    m_Background = background;
    m_Bar = bar;
  }
  RVM_Texture* GetBackgroundTexture() const { return m_Background; }
  RVM_Texture* GetBarTexture() const { return m_Bar; }

 protected:
  float m_Value = 0.0f;
  RVM_Texture* m_Background = nullptr;
  RVM_Texture* m_Bar = nullptr;
};
