#include "engine/gfx/RVM_FontStyles.h"

#include <algorithm>
#include <cstdint>

#include "core/NumericCast.h"
#include "engine/gfx/RVM_Gfx.h"

FontStyleTable& GetFontStyles() {
  static FontStyleTable styles;
  return styles;
}

ConfigFileReader& GetFontStyleReader() {
  static ConfigFileReader reader;
  return reader;
}

FontStyle* FindFontStyle(const char* name) {
  if (!name || !*name) return nullptr;
  return GetFontStyles().Find(name);
}

void FreeFontStyles() {
  GetFontStyleReader().Clear();
  GetFontStyles().Clear();
}

int CreateGridFont(RVM_Gfx& gfx, RVM_Font& font, const char* file, int columns, int rows, int alphaThreshold,
                   float top, float bottom, float spaceSize, int minWidth) {
  font.Clear();
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  if (int64_t(columns) * rows > kMaxGridFontGlyphs) {
    gfx.Error("Font grid of %i x %i cells in '%s' is too large (at most %i glyphs)", columns, rows,
              file ? file : "", kMaxGridFontGlyphs);
    return 0;
  }
  gfx.LoadTexture(font.texture, file);
  const int width = font.texture->GetWidth(), height = font.texture->GetHeight();
  const int cellWidth = std::max(width / columns, 1), cellHeight = std::max(height / rows, 1);
  font.AllocateGlyphs(0, columns * rows - 1, &gfx);
  font.spaceSize = spaceSize;
  // Margins, blank widths and least widths are taken in 64 bits and kept inside the texture,
  // so that no value from a style file can overflow them.
  auto insideX = [&](int64_t x) { return int(std::clamp<int64_t>(x, 0, std::max(width, 0))); };
  auto insideY = [&](int64_t y) { return int(std::clamp<int64_t>(y, 0, std::max(height, 0))); };
  const int topInset = TruncateToInt(double(top) * cellHeight);
  const int bottomInset = TruncateToInt(double(bottom) * cellHeight);
  const int blankWidth = std::max(TruncateToInt(double(spaceSize) * cellHeight), 1);

  D3DLOCKED_RECT locked = {};
  const bool readable = font.texture->GetD3DTexture() && font.texture->LockRect(locked) != 0 && locked.pBits;
  for (int i = 0; i < font.glyphCount; ++i) {
    const int64_t x0 = int64_t(i % columns) * cellWidth, y0 = int64_t(i / columns) * cellHeight;
    const int glyphTop = insideY(y0 + topInset);
    const int glyphBottom = std::max(glyphTop, insideY(y0 + cellHeight - bottomInset));
    int64_t left = x0, right = x0 + cellWidth;
    if (readable) {
      int64_t first = -1, last = -1;
      for (int64_t x = x0; x < x0 + cellWidth && x < width; ++x)
        for (int64_t y = y0; y < y0 + cellHeight && y < height; ++y) {
          uint32_t pixel = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
          if (int(pixel >> 24) > alphaThreshold) {
            if (first < 0) first = x;
            last = x;
            break;
          }
        }
      if (first < 0) {
        left = x0;
        right = x0 + blankWidth;
      } else {
        left = first;
        right = last + 1;
      }
    }
    if (right - left < minWidth) right = left + minWidth;
    font.glyphRects[i] = {insideX(left), glyphTop, insideX(right), glyphBottom};
  }
  if (readable) font.texture->UnlockRect();
  return 1;
}
