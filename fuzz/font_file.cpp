// The font files: a glyph texture (any image kind the texture loader reads) measured as a
// grid of glyph cells with the grid and measuring numbers of a font style, then given its
// character set and used to lay out a text. The input is cut at "\n#--\n" lines: the image,
// a line of numbers "columns rows alphaThreshold top bottom emptyWidth minWidth", the
// character set and a text (both one character a byte; 0xFF and two bytes, high first, give
// a 16-bit character). The image is decoded as the loader decodes it, within a device's
// limits, into 32-bit ARGB.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gfx/RVM_PrintfContainer.h"
#include "fuzz/FuzzSupport.h"
#include "platform/d3d9/D3DXImage.h"

namespace {

constexpr uint32_t kMaxSide = 1024;
constexpr uint64_t kMaxBytes = 1u << 20;

void Check(bool holds) {
  if (!holds) std::abort();
}

std::u16string Widen(const std::string& bytes) {
  std::u16string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    if (b == 0xFF && i + 2 < bytes.size()) {
      text += char16_t((uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]));
      i += 2;
    } else if (b != 0) {
      text += char16_t(b);
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  using namespace platform::d3dx;
  const std::vector<std::string> parts = fuzz::SplitParts(data, size, 4);
  const std::string& file = parts[0];

  DecodedImage image;
  if (FAILED(DecodeImageWithin(reinterpret_cast<const uint8_t*>(file.data()), file.size(), kMaxSide, kMaxSide,
                               kMaxBytes, image)))
    return 0;
  TextureLevels levels;
  if (FAILED(MakeTextureLevels(image, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, D3DFMT_A8R8G8B8,
                               D3DX_FILTER_NONE, 0, levels)) ||
      levels.levels.empty())
    return 0;
  const int width = int(levels.width), height = int(levels.height);
  const std::vector<uint8_t>& pixels = levels.levels[0];
  Check(pixels.size() >= size_t(width) * size_t(height) * 4);

  int columns = 16, rows = 6, alphaThreshold = 50, minWidth = 0;
  float top = 0.0f, bottom = 0.2f, emptyWidth = 0.3f;
  if (parts.size() > 1)
    std::sscanf(parts[1].c_str(), "%d %d %d %f %f %f %d", &columns, &rows, &alphaThreshold, &top, &bottom,
                &emptyWidth, &minWidth);
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  // The graphics layer refuses larger grids before it loads anything.
  if (int64_t(columns) * rows > kMaxGridFontGlyphs) return 0;

  RVM_Font font;
  font.AllocateGlyphs(32, columns * rows + 31, nullptr);
  font.MeasureGlyphsIn(
      width, height,
      [&](int x, int y) {
        const uint8_t* p = pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
      },
      columns, rows, top, bottom, alphaThreshold, emptyWidth, minWidth);
  for (int i = 0; i < font.GetGlyphCount(); ++i) {
    const RVM_GlyphRect& r = font.glyphRects[i];
    Check(0 <= r.left && r.left <= r.right && r.right <= width);
    Check(0 <= r.top && r.top <= r.bottom && r.bottom <= height);
  }
  font.charSpacing = -1.0f;
  font.lineSpacing = -1.0f;

  try {
    if (parts.size() > 2) {
      const std::u16string charset = Widen(parts[2]);
      const int glyphs = font.GetGlyphCount();
      font.SetCharset(charset.c_str());
      Check(font.GetGlyphCount() <= glyphs);
    }
    const std::u16string text = parts.size() > 3 ? Widen(parts[3]) : u"The quick brown fox";
    wString kept(text.c_str());
    font.RemoveMissingGlyphs(kept);
    Check(kept.GetLength() <= int(text.size()));

    RVM_Font copy;
    Check(copy.CopyFrom(font) == (font.GetGlyphCount() > 0 ? 1 : 0));
    RVM_PrintfContainer container;
    container.SetFontWithoutOwner(&copy);
    container.GetOptions().width = 100;
    container.GetOptions().wordWrap = true;
    container.Layout(text.c_str());
  } catch (const RVM_Error&) {
  }
  return 0;
}
