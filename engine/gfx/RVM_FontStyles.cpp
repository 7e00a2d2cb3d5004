#include "engine/gfx/RVM_FontStyles.h"

#include <algorithm>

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
  gfx.LoadTexture(font.texture, file);
  const int width = font.texture->GetWidth(), height = font.texture->GetHeight();
  const int cellWidth = std::max(width / columns, 1), cellHeight = std::max(height / rows, 1);
  font.AllocateGlyphs(0, columns * rows - 1, &gfx);
  font.spaceSize = spaceSize;

  D3DLOCKED_RECT locked = {};
  const bool readable = font.texture->GetD3DTexture() && font.texture->LockRect(locked) != 0 && locked.pBits;
  for (int i = 0; i < font.glyphCount; ++i) {
    const int x0 = (i % columns) * cellWidth, y0 = (i / columns) * cellHeight;
    const int glyphTop = y0 + int(top * float(cellHeight));
    const int glyphBottom = std::max(glyphTop, y0 + cellHeight - int(bottom * float(cellHeight)));
    int left = x0, right = x0 + cellWidth;
    if (readable) {
      int first = -1, last = -1;
      for (int x = x0; x < x0 + cellWidth && x < width; ++x)
        for (int y = y0; y < y0 + cellHeight && y < height; ++y) {
          uint32_t pixel = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
          if (int(pixel >> 24) > alphaThreshold) {
            if (first < 0) first = x;
            last = x;
            break;
          }
        }
      if (first < 0) {
        left = x0;
        right = x0 + std::max(int(spaceSize * float(cellHeight)), 1);
      } else {
        left = first;
        right = last + 1;
      }
    }
    if (right - left < minWidth) right = left + minWidth;
    font.glyphRects[i] = {left, glyphTop, right, glyphBottom};
  }
  if (readable) font.texture->UnlockRect();
  return 1;
}
