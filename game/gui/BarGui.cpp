/*
 * Draws a horizontal bar from a back image, a front image cut to the fill fraction, and a text
 * label. CutFront chooses the part of the front image to show and FilledWidth the matching width
 * on screen; Draw combines the two.
 */
#include "game/gui/BarGui.h"

#include <cmath>

#include "engine/gfx/RVM_FontStyles.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_GuiGraphics.h"

BarGui::FrontCut BarGui::CutFront(float fill, float imageWidth, float imageHeight, float textureWidth,
                                  float textureHeight) {
  FrontCut cut{};
  // Non-finite sizes and fills become 0, because converting them to int is undefined.
  const int w = std::isfinite(imageWidth) ? int(imageWidth) : 0;
  const int h = std::isfinite(imageHeight) ? int(imageHeight) : 0;
  const double product = std::isfinite(fill) ? double(w) * double(fill) : 0.0;
  // The clamp keeps the rounded product within int.
  cut.filled = int(std::lround(std::fmax(-2.0e9, std::fmin(2.0e9, product))));
  const float W = textureWidth > 0.0f ? textureWidth : 1.0f, H = textureHeight > 0.0f ? textureHeight : 1.0f;
  // The edges are drawn slightly inwards, and the sign keeps that true for a negative extent. Fill
  // 0.5 of a 528 pixel image in a 1024 texel texture gives filled 264, u0 = 0.25 / 1024 and u1 =
  // 263.98 / 1024.
  const float s = cut.filled > 0 ? 1.0f : -1.0f, t = h > 0 ? 1.0f : -1.0f;
  cut.u0 = s * 0.25f / W;
  cut.u1 = (float(cut.filled) - s * 0.02f) / W;
  cut.v0 = t * 0.25f / H;
  cut.v1 = (float(h) - t * 0.02f) / H;
  return cut;
}

// Same rounding as in CutFront, but on the field's width, so the image may be stretched while the
// cut stays in proportion.
int BarGui::FilledWidth(int width, float fill) {
  const double product = std::isfinite(fill) ? double(width) * double(fill) : 0.0;
  return int(std::lround(std::fmax(-2.0e9, std::fmin(2.0e9, product))));
}

BarGui::BarGui() {
  SetName("BarGui");
  SetRect(0, 0, 528, 30);
  AddChild(&label);
  label.SetRect(0, 0, 528, 30);
  if (FontStyle* small = FindFontStyle("Small")) label.SetFont(&small->font, 1.0f, textColour);
  label.SetColour(textColour);
  label.SetAlignment(2, 2);
}

void BarGui::SetTextColour(uint32_t colour) {
  textColour = colour;
  label.SetColour(colour);
}

void BarGui::SetText(const char16_t* text) { label.SetText(wString(text ? text : u"")); }

void BarGui::SetTextures(const RVM_Texture* back, const RVM_Texture* front) {
  GuiShare(backTexture, back);
  GuiShare(frontTexture, front);
}

void BarGui::Draw() {
  // Without a created device both images are skipped, yet the base class still draws.
  RVM_Gfx* gfx = g_Gfx && g_Gfx->IsDeviceCreated() ? g_Gfx : nullptr;
  const RVM_Rect r = GetScreenRect();
  if (gfx && backTexture.HasData()) GuiDrawTexture(gfx, backTexture, r.left, r.top, r.right, r.bottom);
  if (gfx && frontTexture.HasData()) {
    const FrontCut cut = CutFront(fill, frontTexture.GetImageWidth(), frontTexture.GetImageHeight(),
                                  float(frontTexture.GetWidth()), float(frontTexture.GetHeight()));
    float saved[6];
    frontTexture.GetUVMapping(saved);
    // Offset first, then the extents along u and v, with no skew between them.
    const float mapping[6] = {cut.u0, cut.v0, cut.u1 - cut.u0, 0.0f, 0.0f, cut.v1 - cut.v0};
    frontTexture.SetUVMapping(mapping);
    GuiDrawTexture(gfx, frontTexture, r.left, r.top, r.left + FilledWidth(r.right - r.left, fill), r.bottom,
                   barColour);
    // The cut applies to this one drawing, so the texture gets its own mapping back.
    frontTexture.SetUVMapping(saved);
  }
  RVM_GuiField::Draw();
}
