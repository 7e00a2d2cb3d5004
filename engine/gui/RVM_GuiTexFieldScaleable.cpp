#include "engine/gui/RVM_GuiTexFieldScaleable.h"

#include <algorithm>

#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "engine/gui/RVM_GuiTexField.h"

namespace {

int Width(const RVM_Texture& t) { return t.HasData() ? static_cast<int>(t.GetImageWidth()) : 0; }
int Height(const RVM_Texture& t) { return t.HasData() ? static_cast<int>(t.GetImageHeight()) : 0; }

void SetRepeat(RVM_Texture& texture, bool repeat) {
  MapInfo& info = texture.GetMapInfo(0);
  info.wrapU = info.wrapV = repeat ? 1 : 0;
  texture.SetSpriteWrap(repeat ? 1 : 0);
}

}  // namespace

RVM_GuiTexFieldScaleable::RVM_GuiTexFieldScaleable() { SetName("RVM_GuiTexFieldScaleable"); }

void RVM_GuiTexFieldScaleable::SetFrameTextures(const RVM_Texture* topLeft, const RVM_Texture* topRight,
                                                const RVM_Texture* bottomLeft, const RVM_Texture* bottomRight, int tlx,
                                                int tly, int trx, int try_, int blx, int bly, int brx, int bry) {
  GuiShare(m_TopLeft, topLeft);
  GuiShare(m_TopRight, topRight);
  GuiShare(m_BottomLeft, bottomLeft);
  GuiShare(m_BottomRight, bottomRight);
  const int offsets[8] = {tlx, tly, trx, try_, blx, bly, brx, bry};
  std::copy(offsets, offsets + 8, m_CornerOffsets);
}

void RVM_GuiTexFieldScaleable::SetEdgeTextures(const RVM_Texture* top, int topOffset, const RVM_Texture* right,
                                               int rightOffset, const RVM_Texture* bottom, int bottomOffset,
                                               const RVM_Texture* left, int leftOffset) {
  GuiShare(m_Top, top);
  GuiShare(m_Right, right);
  GuiShare(m_Bottom, bottom);
  GuiShare(m_Left, left);
  m_EdgeOffsets[0] = topOffset;
  m_EdgeOffsets[1] = rightOffset;
  m_EdgeOffsets[2] = bottomOffset;
  m_EdgeOffsets[3] = leftOffset;
}

void RVM_GuiTexFieldScaleable::SetBackground(const RVM_Texture* texture, uint8_t stretch, int top, int right,
                                             int bottom, int left) {
  GuiShare(m_Background, texture);
  m_StretchBackground = stretch;
  m_BgInsets[0] = top;
  m_BgInsets[1] = right;
  m_BgInsets[2] = bottom;
  m_BgInsets[3] = left;
}

void RVM_GuiTexFieldScaleable::SetFrameStyle(const RVM_FrameStyle& s) {
  const int* c = s.cornerOffsets;
  SetFrameTextures(s.topLeft, s.topRight, s.bottomLeft, s.bottomRight, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
  const int* e = s.edgeOffsets;
  SetEdgeTextures(s.top, e[0], s.right, e[1], s.bottom, e[2], s.left, e[3]);
  SetBackground(s.background, s.stretch, s.insets[0], s.insets[1], s.insets[2], s.insets[3]);
}

void RVM_GuiTexFieldScaleable::CopyFrameFrom(const RVM_GuiTexFieldScaleable& other) {
  if (&other == this || !other.m_Background.HasData()) return;
  RVM_Texture* mine[9] = {&m_TopLeft, &m_TopRight, &m_BottomLeft, &m_BottomRight, &m_Top,
                          &m_Right,   &m_Bottom,   &m_Left,       &m_Background};
  const RVM_Texture* theirs[9] = {&other.m_TopLeft, &other.m_TopRight, &other.m_BottomLeft,
                                  &other.m_BottomRight, &other.m_Top, &other.m_Right,
                                  &other.m_Bottom, &other.m_Left, &other.m_Background};
  for (int i = 0; i < 9; ++i) GuiShare(*mine[i], theirs[i]);
  std::copy(other.m_CornerOffsets, other.m_CornerOffsets + 8, m_CornerOffsets);
  std::copy(other.m_EdgeOffsets, other.m_EdgeOffsets + 4, m_EdgeOffsets);
  m_StretchBackground = other.m_StretchBackground;
  std::copy(other.m_BgInsets, other.m_BgInsets + 4, m_BgInsets);
}

void RVM_GuiTexFieldScaleable::MakeFrameStyleFromTextures(RVM_FrameStyle& s) {
  auto w = [](const RVM_Texture* t) { return t ? Width(*t) : 0; };
  auto h = [](const RVM_Texture* t) { return t ? Height(*t) : 0; };
  const int corners[8] = {0, 0, w(s.topRight), 0, 0, h(s.bottomLeft), w(s.bottomRight), h(s.bottomRight)};
  std::copy(corners, corners + 8, s.cornerOffsets);
  s.edgeOffsets[0] = 0;
  s.edgeOffsets[1] = w(s.right);
  s.edgeOffsets[2] = h(s.bottom);
  s.edgeOffsets[3] = 0;
  s.insets[0] = h(s.top);
  s.insets[1] = w(s.right);
  s.insets[2] = h(s.bottom);
  s.insets[3] = w(s.left);
}

void RVM_GuiTexFieldScaleable::SetFrameFromCornerTexture(RVM_Texture* corner) {
  if (!GuiIsValid(corner)) return;
  const int w = Width(*corner), h = Height(*corner);
  // Each piece shares the image with a mapping of its own (the rectangles' corners given in
  // drawing order, so a reversed pair mirrors that axis).
  auto piece = [&](RVM_Texture& target, int x0, int y0, int x1, int y1) {
    corner->SetSourceRect(x0, y0, x1, y1);
    target.Clone(*corner);
  };
  piece(m_TopLeft, 0, 0, w, h);
  piece(m_TopRight, w, 0, 0, h);
  piece(m_BottomLeft, 0, h, w, 0);
  piece(m_BottomRight, w, h, 0, 0);
  piece(m_Top, w - 1, 0, w, h);
  piece(m_Bottom, w - 1, h, w, 0);
  piece(m_Left, 0, h - 1, w, h);
  piece(m_Right, w, h - 1, 0, h);
  corner->ResetSourceRect();
  const int offsets[8] = {1, 1, w - 1, 1, 1, h - 1, w - 1, h - 1};
  std::copy(offsets, offsets + 8, m_CornerOffsets);
  m_EdgeOffsets[0] = 1;
  m_EdgeOffsets[1] = w - 1;
  m_EdgeOffsets[2] = h - 1;
  m_EdgeOffsets[3] = 1;
}

void RVM_GuiTexFieldScaleable::SetSize(int w, int h) {
  if (m_MinimumSize) {
    const int* c = m_CornerOffsets;
    w = std::max({w, Width(m_TopLeft) - c[0] + c[2], Width(m_BottomLeft) - c[4] + c[6]});
    h = std::max({h, Height(m_TopLeft) - c[1] + c[5], Height(m_TopRight) - c[3] + c[7]});
  }
  m_Rect.right = m_Rect.left + w;
  m_Rect.bottom = m_Rect.top + h;
}

void RVM_GuiTexFieldScaleable::DrawFrame() {
  if (!m_Gfx) return;
  if (!m_Background.HasData() && m_Gui) CopyFrameFrom(*m_Gui->GetToolTipWindow());
  const RVM_Point at = GetScreenPos(), size = GetSize();
  const int x = at.x, y = at.y, W = size.x, H = size.y, ex = m_ExpandX, ey = m_ExpandY;
  const int *c = m_CornerOffsets, *e = m_EdgeOffsets, *in = m_BgInsets;

  if (m_Background.HasData()) {
    if (m_StretchBackground) {
      m_Background.ResetSourceRect();
      SetRepeat(m_Background, false);
    } else {
      m_Background.SetSourceRect(0, 0, W, H);
      SetRepeat(m_Background, true);
    }
    const int left = x + in[3], top = y + in[0], right = x + W - in[1], bottom = y + H - in[2];
    // The opacity multiplies the texture's alpha through the quad's colour.
    if (right > left && bottom > top)
      GuiDrawTexture(m_Gfx, m_Background, left, top, right, bottom, (uint32_t(m_Opacity) << 24) | 0x00FFFFFFu);
  }

  auto quad = [&](RVM_Texture& t, int left, int top, int right, int bottom) {
    if (t.HasData()) GuiDrawTexture(m_Gfx, t, left, top, right, bottom, 0xFFFFFFFF);
  };
  const int tlW = Width(m_TopLeft), tlH = Height(m_TopLeft), trW = Width(m_TopRight), trH = Height(m_TopRight);
  const int blW = Width(m_BottomLeft), blH = Height(m_BottomLeft), brW = Width(m_BottomRight), brH = Height(m_BottomRight);
  const int tlX = x - c[0] - ex, tlY = y - c[1] - ey;
  const int trX = x + W - c[2] + ex, trY = y - c[3] - ey;
  const int blX = x - c[4] - ex, blY = y + H - c[5] + ey;
  const int brX = x + W - c[6] + ex, brY = y + H - c[7] + ey;
  quad(m_TopLeft, tlX, tlY, tlX + tlW, tlY + tlH);
  quad(m_TopRight, trX, trY, trX + trW, trY + trH);
  quad(m_BottomLeft, blX, blY, blX + blW, blY + blH);
  quad(m_BottomRight, brX, brY, brX + brW, brY + brH);

  const int topY = y - e[0] - ey;
  quad(m_Top, tlX + tlW, topY, trX, topY + Height(m_Top));
  const int rightX = x + W - e[1] + ex;
  quad(m_Right, rightX, trY + trH, rightX + Width(m_Right), brY);
  const int bottomY = y + H + ey - e[2];
  quad(m_Bottom, blX + blW, bottomY, brX, bottomY + Height(m_Bottom));
  const int leftX = x - ex - e[3];
  quad(m_Left, leftX, tlY + tlH, leftX + Width(m_Left), blY);
}

void RVM_GuiTexFieldScaleable::Draw() {
  if (m_DrawFrame) {
    RVM_GuiTexField::FollowDrag(*this);
    DrawFrame();
  }
  RVM_GuiField::Draw();
}
