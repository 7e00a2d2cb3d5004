#pragma once
// A bitmap font: a glyph texture with a rectangle and trims per glyph, metrics, a colour
// and the map from characters to glyphs.

#include <cstdint>
#include <functional>

#include "core/String.h"
#include "engine/gfx/RVM_Base.h"
#include "engine/gfx/RVM_Texture.h"

class RVM_Gfx;

// The most cells a glyph grid may have: glyph indices are 16-bit and 0xFFFF stands for none.
constexpr int kMaxGridFontGlyphs = 0xFFFF;

// Characters to glyph indices: the charset lists the characters in glyph order.
class RVM_CharMap {
 public:
  RVM_CharMap() = default;
  RVM_CharMap(const RVM_CharMap&) = delete;
  RVM_CharMap& operator=(const RVM_CharMap&) = delete;
  ~RVM_CharMap() { delete[] table; }

  void SetText(const char16_t* text);
  void Build();
  void Assign(const RVM_CharMap& other);
  void Free();
  bool IsPresent() const { return table != nullptr && first < last; }
  // The glyph of a character, 0xFFFF for none.
  uint16_t GlyphOf(int c) const;
  const wString& GetCharset() const { return charset; }

  wString charset;
  uint16_t* table = nullptr;
  int first = 99999;
  int last = 0;
};

struct RVM_GlyphRect {
  int left, top, right, bottom;
};

class RVM_Font : public RVM_Base {
 public:
  RVM_Font();
  RVM_Font(const RVM_Font&) = delete;
  RVM_Font& operator=(const RVM_Font&) = delete;
  ~RVM_Font();

  int Clear();
  void AllocateGlyphs(int firstCode, int lastCode, RVM_Gfx* ownerGfx);
  // Measures the glyphs of a texture laid out as columns x rows cells (glyph i in cell i,
  // row by row): each rectangle spans the inked columns of its cell, the trims tighten it to
  // the columns above alphaThreshold within the inner band (topInset and bottomInset are
  // shares of the cell height), a glyph narrower than minWidth is widened by its trims, and
  // a blank cell advances by emptyWidth of the cell width.
  void MeasureGlyphs(int columns, int rows, float topInset, float bottomInset, int alphaThreshold, float emptyWidth,
                     int minWidth);
  // The same over an image of that size given pixel by pixel as ARGB (the locked texture, or
  // a decoded image file).
  void MeasureGlyphsIn(int imageWidth, int imageHeight, const std::function<uint32_t(int x, int y)>& pixel,
                       int columns, int rows, float topInset, float bottomInset, int alphaThreshold, float emptyWidth,
                       int minWidth);
  void SetCharset(const char16_t* text);
  int CopyFrom(const RVM_Font& source);
  bool HasGlyph(int c) const;
  // Removes every character the font cannot show (tab and newline stay), keeping the order.
  void RemoveMissingGlyphs(wString& text) const;

  RVM_Texture* GetTexture() const { return texture; }
  int GetGlyphCount() const { return glyphCount; }
  const RVM_GlyphRect* GetGlyphRects() const { return glyphRects; }

  RVM_Texture* texture = nullptr;
  RVM_Gfx* owner = nullptr;
  RVM_GlyphRect* glyphRects = nullptr;
  float* leftTrim = nullptr;
  float* rightTrim = nullptr;
  uint32_t colour = 0xFF000000u;
  int firstCode = -1;
  int lastCode = -1;
  int glyphCount = 0;
  float scale = 1.0f;
  float charSpacing = 1.0f;
  float lineSpacing = 0.0f;
  float baseline = 0.75f;
  // The offsets a font style sets (kept for the style's users; layout does not read them).
  float offsetX = 0.0f, offsetY = 0.0f;
  int upperCaseOnly = 0;
  RVM_CharMap charMap;
  // Where the font was defined ("file:'cfg/fonts.cfg', line: 29 (style 'Medium')"), for the
  // message that a font without glyphs cannot be used; empty for the built-in font.
  String definedAt;

 private:
  void FreeGlyphs();
};

// The built-in font that RVM_Gfx::CreateBuiltinFont fills at start-up.
extern RVM_Font* g_DefaultFont;
