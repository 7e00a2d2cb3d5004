#pragma once
// A horizontal bar with a text: a background picture over the whole bar and a foreground
// picture over the filled part, cut (not squeezed) to the fill. The countdown bar, the
// targeted monster's health bar and the network players' bars are bars of this kind.

#include <cstdint>

#include "core/String.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiField.h"
#include "engine/gui/RVM_GuiText.h"

class BarGui : public virtual RVM_GuiField {
 public:
  // The front picture's texture coordinates for a fill: the image's width and height, and the
  // texture's allocated width and height.
  struct FrontCut {
    int filled;
    float u0, v0, u1, v1;
  };
  static FrontCut CutFront(float fill, float imageWidth, float imageHeight, float textureWidth, float textureHeight);
  // The screen width of the filled part: round(width x fill).
  static int FilledWidth(int width, float fill);

  BarGui();
  void SetFill(float value) { fill = value; }
  void SetBarColour(uint32_t colour) { barColour = colour; }
  void SetTextColour(uint32_t colour);
  void SetText(const char16_t* text);
  void SetTextures(const RVM_Texture* back, const RVM_Texture* front);
  void Draw() override;

  float GetFill() const { return fill; }
  uint32_t GetBarColour() const { return barColour; }
  uint32_t GetTextColour() const { return textColour; }
  wString GetText() const { return label.GetText(); }
  // The text under or over the bar, for owners that place it themselves.
  RVM_GuiText& GetLabel() { return label; }

 protected:
  RVM_Texture backTexture;
  RVM_Texture frontTexture;
  float fill = 0.0f;
  RVM_GuiText label;
  uint32_t barColour = 0xFFFFFFFFu;
  uint32_t textColour = 0xFFD7CEB4u;
};
