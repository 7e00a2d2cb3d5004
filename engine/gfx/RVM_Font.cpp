/*
 * Builds fonts from a glyph grid image or from the built-in pixel patterns, and measures, copies
 * and queries them. A character map turns a character code into a glyph index, which selects a
 * rectangle in the font's texture and the trims of its two sides. Both builders clear the font,
 * create its texture and allocate the glyph arrays before they fill in the rectangles, since
 * measuring needs both the pixels and the glyph count. The rectangle and trim arrays must hold at
 * least glyphCount entries, because the loops here rely on that count.
 */
#include "engine/gfx/RVM_Font.h"

#include <algorithm>
#include <cmath>

#include "core/FileList.h"
#include "core/NumericCast.h"
#include "engine/gfx/RVM_Gfx.h"

RVM_Font* g_DefaultFont = nullptr;

namespace {

// The built-in font's 64 glyphs (codes 32 to 95), five rows of five pixels each.
const char* const kBuiltinGlyphs[64] = {
    ".........................", "..X....X....X.........X..", ".X.X..X.X................",
    ".X.X.XXXXX.X.X.XXXXX.X.X.", "XXXXXX.X..XXXXX..X.XXXXXX", "XX..XXX.X...X...X.XXX..XX",
    ".XX..X..X..XX..X..X.XXX.X", "...X....X................", "...X...X....X....X.....X.",
    ".X.....X....X....X...X...", ".......X...XXX...X.......", "..X....X..XXXXX..X....X..",
    ".................X...X...", "..........XXXXX..........", "......................X..",
    "....X...X...X...X...X....", "XXXXXX...XX...XX...XXXXXX", "...X...XX....X....X....X.",
    "XXXXX....XXXXXXX....XXXXX", "XXXXX....X..XXX....XXXXXX", "X....X..X.XXXXX...X....X.",
    "XXXXXX....XXXXX....XXXXXX", "XXXXXX....XXXXXX...XXXXXX", "XXXXX....X....X....X....X",
    "XXXXXX...XXXXXXX...XXXXXX", "XXXXXX...XXXXXX....XXXXXX", ".......X.........X.......",
    ".......X.........X...X...", "...X...X...X.....X.....X.", ".....XXXXX.....XXXXX.....",
    ".X.....X.....X...X...X...", ".XXX.X...X...X........X..", ".XXX.X..XXX.XXXX.....XXXX",
    ".XXX.X...XXXXXXX...XX...X", "XXXX.X...XXXXX.X...XXXXX.", ".XXXXX....X....X.....XXXX",
    "XXXX.X...XX...XX...XXXXX.", "XXXXXX....XXXX.X....XXXXX", "XXXXXX....XXXX.X....X....",
    ".XXXXX....X.XXXX...X.XXXX", "X...XX...XXXXXXX...XX...X", "..X....X....X....X....X..",
    "....X....X....XX...X.XXX.", "X..X.X.X..XXX..X..X.X...X", "X....X....X....X....XXXXX",
    "X...XXXXXXX.X.XX...XX...X", "X...XXX..XX.X.XX..XXX...X", ".XXX.X...XX...XX...X.XXX.",
    "XXXX.X...XXXXX.X....X....", ".XXX.X...XX...XX..XX.XXXX", "XXXX.X...XXXXX.X..X.X...X",
    ".XXXXX.....XXX.....XXXXX.", "XXXXX..X....X....X....X..", "X...XX...XX...XX...X.XXX.",
    "X...XX...XX...X.X.X...X..", "X...XX...XX.X.XXXXXXX.X.X", "X...X.X.X...X...X.X.X...X",
    "X...XX...X.X.X...X....X..", "XXXXX...X...X...X...XXXXX", "..XX...X....X....X....XX.",
    "X.....X.....X.....X.....X", ".XX....X....X....X...XX..", "..X...X.X................",
    "....................XXXXX",
};

}  // namespace

// --- RVM_CharMap ---------------------------------------------------------------------------

void RVM_CharMap::SetText(const char16_t* text) {
  charset = text ? text : u"";
  Build();
}

// Leaves first above last, so no code lies in the range of a freed map. The charset text is kept;
// RVM_Font::Clear empties it separately.
void RVM_CharMap::Free() {
  delete[] table;
  table = nullptr;
  first = 99999;
  last = 0;
}

// The table spans every code from the lowest to the highest, so its size follows the spread and
// not the length: a text with only codes 32 and 9000 takes 8,969 entries.
void RVM_CharMap::Build() {
  int length = charset.GetLength();
  if (length <= 0) return;
  const char16_t* text = charset.CStr();
  int low = 99999, high = 0;
  for (int i = 0; i < length; ++i) {
    low = std::min(low, int(text[i]));
    high = std::max(high, int(text[i]));
  }
  delete[] table;
  first = low;
  last = high;
  table = new uint16_t[last - first + 1];
  for (int i = 0; i <= last - first; ++i) table[i] = 0xFFFF;
  // Runs backwards so that the first of several equal characters wins: in "ABA" the letter A ends
  // with glyph 0, not 2.
  for (int i = length - 1; i >= 0; --i) table[text[i] - first] = static_cast<uint16_t>(i);
}

void RVM_CharMap::Assign(const RVM_CharMap& other) {
  Free();
  if (!other.table) return;
  first = other.first;
  last = other.last;
  charset = other.charset;
  table = new uint16_t[last - first + 1];
  std::copy(other.table, other.table + (last - first + 1), table);
}

// 0xFFFF means no glyph, both for codes outside the range and for the gaps inside it that Build
// filled in.
uint16_t RVM_CharMap::GlyphOf(int c) const {
  if (!IsPresent() || c < first || c > last) return 0xFFFF;
  return table[c - first];
}

// --- RVM_Font ------------------------------------------------------------------------------

RVM_Font::RVM_Font() {
  SetName("RVM_Font");
  texture = new RVM_Texture;
}

RVM_Font::~RVM_Font() {
  Clear();
  delete texture;
}

// The pointers are nulled because Clear and AllocateGlyphs both come through here, and a second
// call must not delete the arrays again.
void RVM_Font::FreeGlyphs() {
  delete[] glyphRects;
  delete[] leftTrim;
  delete[] rightTrim;
  glyphRects = nullptr;
  leftTrim = rightTrim = nullptr;
}

// Name, colour, offsets and definedAt keep their values, so code that refills the font must set
// the ones it needs. The texture object stays for reuse until the destructor deletes it.
int RVM_Font::Clear() {
  if (texture) texture->Release();
  FreeGlyphs();
  charMap.Free();
  charMap.charset = u"";
  scale = 1.0f;
  charSpacing = 1.0f;
  firstCode = lastCode = -1;
  upperCaseOnly = 0;
  glyphCount = 0;
  owner = nullptr;
  lineSpacing = 0.0f;
  baseline = 0.75f;
  return 1;
}

// Both codes are inclusive: 32 to 95 gives 64 glyphs, and a reversed range gives none. The new
// arrays start zeroed.
void RVM_Font::AllocateGlyphs(int firstGlyphCode, int lastGlyphCode, RVM_Gfx* ownerGfx) {
  FreeGlyphs();
  firstCode = firstGlyphCode;
  lastCode = lastGlyphCode;
  glyphCount = std::max(0, lastGlyphCode - firstGlyphCode + 1);
  owner = ownerGfx;
  glyphRects = new RVM_GlyphRect[glyphCount]();
  leftTrim = new float[glyphCount]();
  rightTrim = new float[glyphCount]();
}

// Needs AllocateGlyphs first, since glyphCount is the limit. The arrays are not reallocated and
// the count can only shrink here, so a longer charset set later is cut to the smaller count.
void RVM_Font::SetCharset(const char16_t* text) {
  // One glyph per character: a charset longer than the glyphs allocated is cut.
  wString cut(text ? text : u"");
  if (cut.GetLength() > glyphCount) {
    Warning("Charset longer than the font's %i glyphs; cut", glyphCount);
    cut.SetLength(glyphCount);
  }
  charMap.SetText(cut.CStr());
  firstCode = 0;
  lastCode = cut.GetLength();
  glyphCount = cut.GetLength();
}

int RVM_Font::CopyFrom(const RVM_Font& source) {
  if (!source.texture) return 0;
  Clear();
  // This test follows Clear, so a source without glyphs leaves this font empty, while a source
  // without a texture leaves it untouched.
  if (source.glyphCount <= 0) return 0;
  SetName(source.name);
  colour = source.colour;
  scale = source.scale;
  charSpacing = source.charSpacing;
  lineSpacing = source.lineSpacing;
  baseline = source.baseline;
  upperCaseOnly = source.upperCaseOnly;
  offsetX = source.offsetX;
  offsetY = source.offsetY;
  definedAt = source.definedAt;
  charMap.Assign(source.charMap);
  // The end is worked out from glyphCount because SetCharset stores the count itself in lastCode.
  // With 64 characters the codes are 0 and 64, and passing them on would allocate 65 glyphs. The
  // source's own codes are put back afterwards.
  AllocateGlyphs(source.firstCode, source.firstCode + source.glyphCount - 1, source.owner);
  firstCode = source.firstCode;
  lastCode = source.lastCode;
  std::copy(source.glyphRects, source.glyphRects + glyphCount, glyphRects);
  std::copy(source.leftTrim, source.leftTrim + glyphCount, leftTrim);
  std::copy(source.rightTrim, source.rightTrim + glyphCount, rightTrim);
  texture->Clone(*source.texture);
  return 1;
}

bool RVM_Font::HasGlyph(int c) const {
  if (!texture) return false;
  // Tab and newline count as present without a glyph, so RemoveMissingGlyphs leaves them in the
  // text.
  if (c == 9 || c == 10) return true;
  if (charMap.IsPresent()) return charMap.GlyphOf(c) != 0xFFFF;
  // Without a map of its own the font's glyphs are found through the text container's map,
  // the identity over codes 0 to 255.
  const int glyph = owner ? owner->GetTextContainer().GetOwnMapGlyph(c) : (c >= 0 && c <= 255 ? c : 0xFFFF);
  return glyph != 0xFFFF && glyph + 32 >= firstCode && glyph + 32 <= lastCode;
}

// Compacts the text in place: kept never passes i, so no character is overwritten before it has
// been read. The length is cut last because the loop runs on the old one.
void RVM_Font::RemoveMissingGlyphs(wString& text) const {
  char16_t* chars = text.GetBuffer();
  int kept = 0;
  for (int i = 0; i < text.GetLength(); ++i)
    if (HasGlyph(chars[i])) chars[kept++] = chars[i];
  text.SetLength(kept);
}

// Reads the texture under a lock and leaves the measuring to MeasureGlyphsIn. If there is no data
// or the lock fails, rectangles and trims keep what they held, which is zeros straight after
// AllocateGlyphs.
void RVM_Font::MeasureGlyphs(int columns, int rows, float topInset, float bottomInset, int alphaThreshold,
                             float emptyWidth, int minWidth) {
  if (!texture || !texture->HasData() || glyphCount <= 0) return;
  D3DLOCKED_RECT locked = {};
  if (!texture->LockRect(locked)) return;
  MeasureGlyphsIn(
      texture->GetWidth(), texture->GetHeight(),
      [this](int x, int y) {
        uint32_t colour = 0;
        texture->GetCompressedPixel(x, y, colour);
        return colour;
      },
      columns, rows, topInset, bottomInset, alphaThreshold, emptyWidth, minWidth);
  texture->UnlockRect();
}

// Finds each glyph's rectangle from any pixel with alpha above 0, then its trims from a stricter
// scan: only the rows between the insets, and only alpha above alphaThreshold. The width left for
// a glyph is its rectangle's width minus both trims, so a negative trim widens it. Pixels come
// through a callback, so the method needs no texture.
void RVM_Font::MeasureGlyphsIn(int imageWidth, int imageHeight, const std::function<uint32_t(int, int)>& pixel,
                               int columns, int rows, float topInset, float bottomInset, int alphaThreshold,
                               float emptyWidth, int minWidth) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  // Integer division: pixels left over at the right and bottom edges belong to no cell. An image
  // 130 wide with 4 columns has cells of 32.
  const int cellWidth = std::max(imageWidth, 0) / columns, cellHeight = std::max(imageHeight, 0) / rows;
  // Insets from a style file may be anything: the band is kept within the cell.
  const int bandTop = int(std::clamp<double>(std::trunc(double(topInset) * cellHeight), 0.0, double(cellHeight)));
  // Insets are fractions of the cell height: 0.25 at both ends of a 32-pixel cell gives rows 8 to
  // 23. If the insets meet or cross, the band is empty and the trims stay 0 before the minimum
  // width is applied.
  const int bandBottom =
      cellHeight - int(std::clamp<double>(std::trunc(double(bottomInset) * cellHeight), 0.0, double(cellHeight)));

  // The alpha of a pixel; pixels outside the image are not inked.
  auto alphaAt = [&](int x, int y) -> int {
    if (x < 0 || y < 0 || x >= imageWidth || y >= imageHeight) return 0;
    return int(pixel(x, y) >> 24);
  };
  // The first column, scanning from one side of the cell, with a pixel in rows y0..y1 whose
  // alpha is above the threshold; -1 for none.
  auto firstColumn = [&](int x0, int y0, int y1, int threshold, bool fromLeft) -> int {
    for (int k = 0; k < cellWidth; ++k) {
      const int x = fromLeft ? x0 + k : x0 + cellWidth - 1 - k;
      for (int y = y0; y < y1; ++y)
        if (alphaAt(x, y) > threshold) return x;
    }
    return -1;
  };

  // Stops at the smaller of glyph count and cell count, multiplied in 64 bits so that a large grid
  // cannot overflow. Glyphs beyond the grid are not touched.
  for (int i = 0; i < glyphCount && int64_t(i) < int64_t(columns) * rows; ++i) {
    const int x0 = (i % columns) * cellWidth, y0 = (i / columns) * cellHeight;
    RVM_GlyphRect& rect = glyphRects[i];
    rect.top = y0;
    rect.bottom = y0 + cellHeight;
    const int inkLeft = firstColumn(x0, y0, y0 + cellHeight, 0, true);
    const int inkRight = firstColumn(x0, y0, y0 + cellHeight, 0, false);
    leftTrim[i] = rightTrim[i] = 0.0f;
    if (inkLeft < 0 || inkRight < inkLeft) {
      // No ink: an empty rectangle in the middle of the cell, as wide as the blank it stands for.
      rect.left = rect.right = x0 + int(std::lround(double(cellWidth) * 0.5));
      // The rectangle has no width, so the negative trims supply it all: a cell of 32 with
      // emptyWidth 0.5 gets -8 on each side, 16 in total.
      leftTrim[i] = rightTrim[i] = float(cellWidth) * emptyWidth * -0.5f;
      continue;
    }
    rect.left = inkLeft;
    // The right edge is exclusive, hence the + 1 here and the - 1 wherever a trim is taken from
    // it.
    rect.right = inkRight + 1;
    const int bandLeft = firstColumn(x0, y0 + bandTop, y0 + bandBottom, alphaThreshold, true);
    const int bandRight = firstColumn(x0, y0 + bandTop, y0 + bandBottom, alphaThreshold, false);
    if (bandLeft >= 0 && bandRight >= 0) {
      // With ink in columns 4 to 20 and the band's ink in 6 to 18, the rectangle is 4 to 21 and
      // both trims are 2, which leaves a width of 13.
      leftTrim[i] = float(std::min(bandLeft, rect.right - 1) - rect.left);
      rightTrim[i] = float(rect.right - 1 - std::max(bandRight, rect.left));
    }
    const int64_t ink = TruncateToInt64(double(rect.right - rect.left) - (double(leftTrim[i]) + rightTrim[i]));
    if (ink < minWidth) {
      // Half the shortfall goes to each side, rounded up, so the result may be one above the
      // minimum: a width of 13 with minWidth 16 takes 2 off each trim and becomes 17.
      const float widen = float((int64_t(minWidth) - ink + 1) / 2);
      leftTrim[i] -= widen;
      rightTrim[i] -= widen;
    }
  }
}

// --- loading from a glyph grid -------------------------------------------------------------

D3DFORMAT RVM_Gfx::ChooseFontTextureFormat() {
  // Asks whether the adapter can use 32-bit ARGB textures with the current display mode. Without a
  // device the 16-bit format is returned with no warning.
  if (device && d3d &&
      SUCCEEDED(d3d->CheckDeviceFormat(adapter, deviceType, displayMode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8)))
    return D3DFMT_A8R8G8B8;
  if (device) Warning("Texture format %i mode %i not supported by device", int(D3DFMT_A8R8G8B8), 0);
  return D3DFMT_A4R4G4B4;
}

// The font is cleared first and the grid size is checked before the texture is loaded, so a
// refused grid throws and leaves an empty font behind.
int RVM_Gfx::LoadFont(RVM_Font* font, const char* file, int columns, int rows, int alphaThreshold, float topInset,
                      float bottomInset, float emptyWidth, int minWidth) {
  font->Clear();
  if (fileListRecorder && file) fileListRecorder->Insert(file);
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  // Glyph indices are 16-bit: a larger grid is refused before anything is loaded.
  if (int64_t(columns) * rows > kMaxGridFontGlyphs)
    Error("Font grid of %i x %i cells in '%s' is too large (at most %i glyphs)", columns, rows, file ? file : "",
          kMaxGridFontGlyphs);
  if (ChooseFontTextureFormat() == D3DFMT_A8R8G8B8) LoadTexture(font->texture, file, 0, 0x1000, -1, 1);
  else LoadTexture(font->texture, file, 0, -1, D3DFMT_A4R4G4B4, 1);
  // Glyph 0 is code 32, so a grid of 16 by 14 covers codes 32 to 255, 224 glyphs. This must come
  // before MeasureGlyphs, which fills these arrays.
  font->AllocateGlyphs(32, columns * rows + 31, this);
  font->MeasureGlyphs(columns, rows, topInset, bottomInset, alphaThreshold, emptyWidth, minWidth);
  font->scale = 1.0f;
  font->charSpacing = -1.0f;
  font->lineSpacing = -1.0f;
  font->upperCaseOnly = 0;
  font->colour = 0xFFFFFFFFu;
  font->baseline = 0.75f;
  return 1;
}

// --- the built-in font ---------------------------------------------------------------------

int RVM_Gfx::CreateBuiltinFont(RVM_Font* font, D3DCOLOR colourTopLeft, D3DCOLOR colourBottomRight) {
  font->Clear();
  CreateTexture(font->texture, 128, 32, 4, ChooseFontTextureFormat(), 1);
  font->AllocateGlyphs(32, 95, this);
  D3DLOCKED_RECT locked;
  font->texture->LockRect(locked);
  for (int i = 0; i < 64; ++i) {
    // Glyphs of 5 by 5 sit 6 pixels apart, which leaves a free column and row between them. 21 to
    // a row take 126 of the 128 pixels, and the 64 glyphs need 4 rows, 24 of the 32. Code 65 is i
    // = 33 and lands at x = 72, y = 6.
    int x = (i % 21) * 6, y = (i / 21) * 6;
    font->glyphRects[i] = {x, y, x + 5, y + 5};
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 5; ++col) {
        uint32_t pixel = 0;
        if (kBuiltinGlyphs[i][row * 5 + col] == 'X') {
          // The distance from the glyph's top left corner, scaled to 0 to 1: 0.03125 is 1/32, and
          // the far corner has 4 * 4 + 4 * 4 = 32. It blends the two colours channel by channel.
          float f = std::sqrt(float(row * row + col * col) * 0.03125f);
          uint32_t rgb = 0;
          for (int shift = 0; shift <= 16; shift += 8) {
            int from = int((colourTopLeft >> shift) & 0xFF), to = int((colourBottomRight >> shift) & 0xFF);
            rgb |= uint32_t(int(float(from) + float(to - from) * f) & 0xFF) << shift;
          }
          // The alpha of the two colours is ignored: inked pixels are opaque and the rest of the
          // glyph is transparent.
          pixel = 0xFF000000u | rgb;
        }
        font->texture->SetPixel(x + col, y + row, pixel);  // only inside the texture
      }
  }
  font->texture->UnlockRect();
  for (int i = 0; i < font->glyphCount; ++i) font->leftTrim[i] = font->rightTrim[i] = 0.0f;
  font->scale = 1.0f;
  font->charSpacing = 1.0f;
  font->lineSpacing = 1.0f;
  // The glyphs end at code 95, before the lower-case letters.
  font->upperCaseOnly = 1;
  font->colour = 0xFFFFFFFFu;
  font->baseline = 0.75f;
  char16_t charset[65];
  for (int i = 0; i < 64; ++i) charset[i] = char16_t(32 + i);
  charset[64] = 0;
  // Comes after AllocateGlyphs, so all 64 characters fit and none is cut. From here on the font
  // has its own map, and code 65 finds glyph 33.
  font->SetCharset(charset);
  return 1;
}
