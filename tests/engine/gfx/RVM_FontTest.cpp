// Bitmap fonts: glyphs measured from a grid texture, the built-in font, character sets,
// copies and the font selected for printing.
#include "GfxTestSupport.h"

#include <cmath>
#include <string>

namespace {

class FontTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  }
  // Fills the font's texture with a 32 x 8 image of four 8 x 8 cells:
  // cell 0 blank; cell 1 a one-pixel column at x 11; cell 2 columns 17 to 21, the outer two
  // faint (alpha 40); cell 3 a dot at (25, 0) above the inner band and a column at x 28.
  void MakeGridTexture(RVM_Font& font) {
    ASSERT_EQ(gfx->CreateTexture(font.texture, 32, 8, 4, D3DFMT_A8R8G8B8, 1), 1);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(font.texture->LockRect(locked), 1);
    font.texture->FillLocked(0);
    for (int y = 0; y < 8; ++y) {
      font.texture->SetPixel(11, y, 0xFFFFFFFFu);
      font.texture->SetPixel(17, y, 0x28FFFFFFu);
      for (int x = 18; x <= 20; ++x) font.texture->SetPixel(x, y, 0xFFFFFFFFu);
      font.texture->SetPixel(21, y, 0x28FFFFFFu);
      font.texture->SetPixel(28, y, 0xFFFFFFFFu);
    }
    font.texture->SetPixel(25, 0, 0xFFFFFFFFu);
    font.texture->UnlockRect();
  }
};

TEST_F(FontTest, GlyphsAreMeasuredByInkTrimsLeastWidthAndBlankWidth) {
  RVM_Font font;
  MakeGridTexture(font);
  font.AllocateGlyphs(32, 35, gfx.get());
  // Inner band from a quarter of the cell height down to its bottom; alpha above 50 counts
  // for the trims; glyphs at least 3 pixels wide; a blank is half a cell wide.
  font.MeasureGlyphs(4, 1, 0.25f, 0.0f, 50, 0.5f, 3);
  struct Expected {
    RVM_GlyphRect rect;
    float leftTrim, rightTrim;
  } const expected[] = {
      {{4, 0, 4, 8}, -2.0f, -2.0f},    // blank: empty in the middle, advance 8 x 0.5
      {{11, 0, 12, 8}, -1.0f, -1.0f},  // one pixel wide: widened by 1 on each side
      {{17, 0, 22, 8}, 1.0f, 1.0f},    // the faint columns are trimmed away
      {{25, 0, 29, 8}, 2.0f, -1.0f},   // the dot lies above the band: trimmed, then widened
  };
  for (int i = 0; i < 4; ++i) {
    const RVM_GlyphRect& r = font.glyphRects[i];
    EXPECT_EQ(r.left, expected[i].rect.left) << i;
    EXPECT_EQ(r.top, expected[i].rect.top) << i;
    EXPECT_EQ(r.right, expected[i].rect.right) << i;
    EXPECT_EQ(r.bottom, expected[i].rect.bottom) << i;
    EXPECT_FLOAT_EQ(font.leftTrim[i], expected[i].leftTrim) << i;
    EXPECT_FLOAT_EQ(font.rightTrim[i], expected[i].rightTrim) << i;
  }

  // Advances through the layout: spacing + width - trims.
  font.charSpacing = 1.0f;
  font.SetCharset(u" |-#");
  ASSERT_EQ(gfx->SetFont(&font), 1);
  RVM_PrintfContainer& text = gfx->GetTextContainer();
  const struct {
    const char16_t* text;
    float advance;
  } advances[] = {{u" ", 8 * 0.5f + 1}, {u"|", 1 + 1 + 2}, {u"-", 1 + 5 - 2}, {u"#", 1 + 4 - 1}};
  text.GetOptions().markup = false;
  for (const auto& a : advances) {
    text.Layout(a.text);
    ASSERT_EQ(text.GetBlock().lines.size(), 1u);
    EXPECT_FLOAT_EQ(text.GetBlock().lines[0].entities[0].width, a.advance) << char(a.text[0]);
  }
}

TEST_F(FontTest, AFontWithoutCharacterSetTakesGlyphsThroughTheContainersMap) {
  RVM_Font font;
  MakeGridTexture(font);
  font.AllocateGlyphs(32, 35, gfx.get());
  font.MeasureGlyphs(4, 1, 0.0f, 0.0f, 50, 0.5f, 0);
  EXPECT_FALSE(font.charMap.IsPresent());
  // Codes 0 to 3 name glyphs 0 to 3 (plus 32 within the font's codes 32 to 35); tab and newline always.
  EXPECT_TRUE(font.HasGlyph(3));
  EXPECT_FALSE(font.HasGlyph(4));
  EXPECT_FALSE(font.HasGlyph('A'));
  EXPECT_FALSE(font.HasGlyph(0x4e2d));
  EXPECT_TRUE(font.HasGlyph('\t'));
  EXPECT_TRUE(font.HasGlyph('\n'));
}

TEST_F(FontTest, LoadingAFontThatDoesNotLoadLeavesItCleared) {
  RVM_Font font;
  gfx->CreateBuiltinFont(&font, 0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_NE(ErrorOf([&] { gfx->LoadFont(&font, "fonts\\missing.dds", 16, 6, 50, 0.0f, 0.2f, 0.3f, 0); }),
            "(no error)");
  EXPECT_EQ(font.GetGlyphCount(), 0);
  EXPECT_FALSE(font.charMap.IsPresent());
  EXPECT_FALSE(font.GetTexture()->HasData());
}

TEST_F(FontTest, TheBuiltinFontHasSixtyFourGradientGlyphs) {
  RVM_Font font;
  ASSERT_EQ(gfx->CreateBuiltinFont(&font, 0xFF96DCFFu, 0xFF006473u), 1);
  EXPECT_EQ(font.GetGlyphCount(), 64);
  EXPECT_EQ(font.upperCaseOnly, 1);
  EXPECT_EQ(font.GetTexture()->GetWidth(), 128);
  EXPECT_EQ(font.GetTexture()->GetHeight(), 32);
  // 'A' is the 34th cell, at (72, 6).
  const uint16_t a = font.charMap.GlyphOf('A');
  ASSERT_EQ(a, 33);
  EXPECT_EQ(font.glyphRects[a].left, 72);
  EXPECT_EQ(font.glyphRects[a].top, 6);
  EXPECT_EQ(font.glyphRects[a].right, 77);
  EXPECT_EQ(font.glyphRects[a].bottom, 11);
  EXPECT_EQ(font.charMap.GlyphOf('a'), 0xFFFF);  // laid out as 'A' instead

  D3DLOCKED_RECT locked;
  ASSERT_EQ(font.GetTexture()->LockRect(locked), 1);
  // Row 0 of 'A' is ".XXX.": the gradient at column 1 is a sixth of the way to the second colour.
  const double f = std::sqrt(1 * 0.03125);
  const uint32_t r = uint32_t(150 + (0 - 150) * f), g = uint32_t(220 + (100 - 220) * f), b = uint32_t(255 + (115 - 255) * f);
  EXPECT_EQ(font.GetTexture()->GetPixel(73, 6), 0xFF000000u | r << 16 | g << 8 | b);
  EXPECT_EQ(font.GetTexture()->GetPixel(72, 6), 0u);
  // Row 1 is "X...X": column 0 lies as far from the corner as column 1 of row 0.
  EXPECT_EQ(font.GetTexture()->GetPixel(72, 7), font.GetTexture()->GetPixel(73, 6));
  font.GetTexture()->UnlockRect();
}

TEST_F(FontTest, BuiltinGlyphsFollowTheirPatterns) {
  RVM_Font font;
  ASSERT_EQ(gfx->CreateBuiltinFont(&font, 0xFFFFFFFFu, 0xFFFFFFFFu), 1);
  const struct {
    char c;
    const char* rows;
  } patterns[] = {
      {',', ".....|.....|.....|..X..|.X..."}, {'?', ".XXX.|X...X|...X.|.....|..X.."},
      {'A', ".XXX.|X...X|XXXXX|X...X|X...X"}, {'%', "XX..X|XX.X.|..X..|.X.XX|X..XX"},
      {'W', "X...X|X...X|X.X.X|XXXXX|X.X.X"}, {'_', ".....|.....|.....|.....|XXXXX"},
  };
  D3DLOCKED_RECT locked;
  ASSERT_EQ(font.GetTexture()->LockRect(locked), 1);
  for (const auto& p : patterns) {
    const RVM_GlyphRect& r = font.glyphRects[font.charMap.GlyphOf(p.c)];
    std::string got;
    for (int row = 0; row < 5; ++row) {
      if (row) got += '|';
      for (int col = 0; col < 5; ++col) got += font.GetTexture()->GetPixel(r.left + col, r.top + row) ? 'X' : '.';
    }
    EXPECT_EQ(got, p.rows) << p.c;
  }
  font.GetTexture()->UnlockRect();
}

TEST_F(FontTest, CharacterSetsMapTheFirstPositionAndAreCutToTheGlyphs) {
  RVM_Font font;
  gfx->CreateBuiltinFont(&font, 0xFFFFFFFFu, 0xFFFFFFFFu);
  font.SetCharset(u"ABA\u4e2d");
  EXPECT_EQ(font.charMap.GlyphOf('A'), 0);
  EXPECT_EQ(font.charMap.GlyphOf('B'), 1);
  EXPECT_EQ(font.charMap.GlyphOf(0x4e2d), 3);
  EXPECT_EQ(font.GetGlyphCount(), 4);
  // Four glyphs remain: a longer set is cut to them, with a warning.
  font.SetCharset(u"WXYZV");
  EXPECT_EQ(font.GetGlyphCount(), 4);
  EXPECT_EQ(font.charMap.GlyphOf('V'), 0xFFFF);
  EXPECT_NE(Log().find("Charset longer than the font's 4 glyphs; cut"), std::string::npos) << Log();
}

TEST_F(FontTest, ACopySharesTheTextureAndCopiesTheTables) {
  RVM_Font font;
  gfx->CreateBuiltinFont(&font, 0xFFFFFFFFu, 0xFFFFFFFFu);
  font.scale = 2.0f;
  font.colour = 0xFF123456u;
  font.offsetX = 3.0f;
  RVM_Font copy;
  ASSERT_EQ(copy.CopyFrom(font), 1);
  EXPECT_EQ(copy.GetTexture()->GetD3DTexture(), font.GetTexture()->GetD3DTexture());
  EXPECT_NE(copy.GetTexture(), font.GetTexture());
  EXPECT_EQ(copy.GetGlyphCount(), 64);
  EXPECT_EQ(copy.charMap.GlyphOf('A'), 33);
  EXPECT_EQ(copy.glyphRects[33].left, 72);
  EXPECT_EQ(copy.scale, 2.0f);
  EXPECT_EQ(copy.colour, 0xFF123456u);
  EXPECT_EQ(copy.upperCaseOnly, 1);
  EXPECT_EQ(copy.offsetX, 3.0f);
  EXPECT_NE(copy.glyphRects, font.glyphRects);
  // The copy outlives the original's tables.
  font.Clear();
  EXPECT_EQ(copy.glyphRects[33].left, 72);
  EXPECT_TRUE(copy.GetTexture()->HasData());
  // A font without glyphs copies nothing and leaves the copy cleared.
  EXPECT_EQ(copy.CopyFrom(font), 0);
  EXPECT_EQ(copy.GetGlyphCount(), 0);
  EXPECT_FALSE(copy.GetTexture()->HasData());
}

TEST_F(FontTest, SelectingAFontChangesScaleAndColourOnlyWhenGiven) {
  RVM_Font font;
  gfx->CreateBuiltinFont(&font, 0xFFFFFFFFu, 0xFFFFFFFFu);
  font.scale = 1.5f;
  ASSERT_EQ(gfx->SetFont(&font, 0.0f, 0x00FFFFFFu), 1);
  EXPECT_EQ(gfx->GetFont(), &font);
  EXPECT_EQ(font.scale, 1.5f);
  EXPECT_EQ(font.colour, 0xFFFFFFFFu);
  gfx->SetFont(&font, 2.0f, 0x80112233u);
  EXPECT_EQ(font.scale, 2.0f);
  EXPECT_EQ(font.colour, 0x80112233u);
  RVM_Font empty;
  EXPECT_EQ(ErrorOf([&] { gfx->SetFont(&empty); }), "Tried to set invalid font");
  EXPECT_EQ(ErrorOf([&] { gfx->SetFont(nullptr); }), "Tried to set invalid font");
  // A font whose definition is known is named by it, also when it is measured with.
  empty.definedAt = "file:'cfg/fonts.cfg', line: 4 (style 'Medium')";
  EXPECT_EQ(ErrorOf([&] { gfx->SetFont(&empty); }),
            "file:'cfg/fonts.cfg', line: 4 (style 'Medium'): Tried to set invalid font");
  EXPECT_EQ(ErrorOf([&] { gfx->GetTextExtentWithFont(&empty, u"A"); }),
            "file:'cfg/fonts.cfg', line: 4 (style 'Medium'): Tried to set invalid font");
}

}  // namespace

// The demo game's glyph grid (tools/imagegen) with the settings of its fonts configuration:
// 16 x 8 cells of 16 x 16 pixels from space to '~', every one of them in the charset.
TEST_F(FontTest, TheDemoFontGridMeasuresItsGlyphs) {
  RVM_Font font;
  ASSERT_EQ(gfx->LoadFont(&font, Data("graphics/fonts/brask_font.dds").c_str(), 16, 8, 50, 0.1f, 0.2f, 0.4f, 0), 1);
  std::u16string charset;
  for (char16_t c = 32; c < 127; ++c) charset += c;
  font.SetCharset(charset.c_str());
  ASSERT_EQ(font.GetGlyphCount(), 95);
  struct Case {
    char c;
    RVM_GlyphRect rect;
  } const cases[] = {
      // Ink from the cell's left plus 3 to the shadow's last column.
      {'A', {19, 32, 30, 48}},
      {'i', {151, 64, 154, 80}},
      {'~', {227, 80, 238, 96}},
      // A blank cell: empty in its middle.
      {' ', {8, 0, 8, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    const int glyph = c.c - 32;
    const RVM_GlyphRect& r = font.glyphRects[glyph];
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
    EXPECT_TRUE(font.HasGlyph(c.c));
  }
  // The space is 0.4 cells wide; lower-case letters are their own glyphs.
  EXPECT_FLOAT_EQ(font.leftTrim[0], -3.2f);
  // The double quote and the braces have their glyphs, with ink.
  for (const char c : {'"', '{', '}'}) {
    EXPECT_TRUE(font.HasGlyph(c)) << c;
    EXPECT_GT(font.glyphRects[c - 32].right, font.glyphRects[c - 32].left) << c;
  }
  EXPECT_EQ(font.upperCaseOnly, 0);
  EXPECT_EQ(font.glyphRects['a' - 32].top, 64);
}
