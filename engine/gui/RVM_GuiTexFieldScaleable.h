#pragma once
// A window drawn from a nine-part frame (four corners, four edges, a background) that fits
// any size. A window whose background is not valid when it is drawn copies the manager's
// default frame (the tooltip window's) first.
//
// Offsets: for the top-left corner, the top and the left edge, and for the left and top
// components of the other corners, how far the piece reaches out beyond the field's left or
// top side; for the right and bottom components, the distance from the field's right or
// bottom side back to the piece's near side.

#include <cstdint>

#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiField.h"

// A frame as callers build it on the stack; the window copies it and shares the textures.
struct RVM_FrameStyle {
  const RVM_Texture* topLeft = nullptr;
  const RVM_Texture* topRight = nullptr;
  const RVM_Texture* bottomLeft = nullptr;
  const RVM_Texture* bottomRight = nullptr;
  int cornerOffsets[8] = {};  // top-left x, y, top-right x, y, bottom-left x, y, bottom-right x, y
  const RVM_Texture* top = nullptr;
  const RVM_Texture* right = nullptr;
  const RVM_Texture* bottom = nullptr;
  const RVM_Texture* left = nullptr;
  int edgeOffsets[4] = {};  // top, right, bottom, left
  const RVM_Texture* background = nullptr;
  uint8_t stretch = 0;
  int insets[4] = {};  // top, right, bottom, left
};

class RVM_GuiTexFieldScaleable : public virtual RVM_GuiField {
 public:
  RVM_GuiTexFieldScaleable();

  virtual void DrawFrame();
  void SetSize(int w, int h) override;
  void Draw() override;

  // The four corners and their offsets (top-left x, y, top-right x, y, bottom-left x, y,
  // bottom-right x, y).
  void SetFrameTextures(const RVM_Texture* topLeft, const RVM_Texture* topRight, const RVM_Texture* bottomLeft,
                        const RVM_Texture* bottomRight, int tlx, int tly, int trx, int try_, int blx, int bly,
                        int brx, int bry);
  void SetEdgeTextures(const RVM_Texture* top, int topOffset, const RVM_Texture* right, int rightOffset,
                       const RVM_Texture* bottom, int bottomOffset, const RVM_Texture* left, int leftOffset);
  void SetFrameStyle(const RVM_FrameStyle& style);
  void SetBackground(const RVM_Texture* texture, uint8_t stretch, int top, int right, int bottom, int left);
  // The background at about 70 per cent opacity.
  void SetOpacity() { m_Opacity = 178; }
  // Copies the other's frame when its background is valid.
  void CopyFrameFrom(const RVM_GuiTexFieldScaleable& other);
  // The offsets and insets that put every piece of the style's textures inside the field.
  static void MakeFrameStyleFromTextures(RVM_FrameStyle& style);
  // The whole frame from one top-left corner image, mirrored for the other corners; its
  // innermost column and row stretched for the edges.
  void SetFrameFromCornerTexture(RVM_Texture* corner);

  void SetMinimumSize(bool on) { m_MinimumSize = on ? 1 : 0; }
  void SetExpand(int x, int y) {
    m_ExpandX = x;
    m_ExpandY = y;
  }
  void HideFrame() { m_DrawFrame = 0; }
  void ShowFrame() { m_DrawFrame = 1; }
  RVM_Texture& GetBackground() { return m_Background; }
  const RVM_Texture& GetBackground() const { return m_Background; }

 protected:
  RVM_Texture m_TopLeft, m_TopRight, m_BottomLeft, m_BottomRight;
  RVM_Texture m_Top, m_Right, m_Bottom, m_Left;
  RVM_Texture m_Background;
  int m_CornerOffsets[8] = {};
  int m_EdgeOffsets[4] = {};
  uint8_t m_StretchBackground = 0;
  uint8_t m_MinimumSize = 0;
  uint8_t m_DrawFrame = 1;
  int m_ExpandX = 0, m_ExpandY = 0;
  uint8_t m_Opacity = 255;
  int m_BgInsets[4] = {};  // top, right, bottom, left
};
