// Text layout, markup and printing with the built-in font on an offscreen device.
#include "GfxTestSupport.h"

#include <string>
#include <vector>

namespace {

class PrintfTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
    gfx->CreateBuiltinFont(&font, 0xFFFFFFFFu, 0xFFFFFFFFu);
    gfx->SetFont(&font);
  }

  RVM_PrintfContainer& Text() { return gfx->GetTextContainer(); }
  PrintfBlock& Block() { return Text().GetBlock(); }
  RECT Layout(const char16_t* text) { return Text().Layout(text); }

  // Each entity of the own block as "text" or "[image]", line by line separated by "/".
  std::string Entities() {
    std::string out;
    for (size_t l = 0; l < Block().lines.size(); ++l) {
      if (l) out += "/";
      for (const PrintfEntity& e : Block().lines[l].entities) {
        if (e.kind == 0) continue;
        out += "<";
        if (e.kind == 2) out += "[image]";
        for (char16_t c : e.text) out += char(c);
        out += ">";
      }
    }
    return out;
  }

  RVM_Font font;
};

TEST_F(PrintfTest, WordsWithTheirBlanksMakeEntitiesAndTheExtentLeavesTheLastGap) {
  // Each built-in glyph is 5 pixels wide with a spacing of 1; the line is 6 high.
  RECT extent = Layout(u"ab  cd");
  EXPECT_EQ(Entities(), "<AB  ><CD>");  // upper case only
  EXPECT_EQ(extent.left, 0);
  EXPECT_EQ(extent.top, 0);
  EXPECT_EQ(extent.right, 6 * 6 - 1);
  EXPECT_EQ(extent.bottom, 6);
  ASSERT_EQ(Block().lines.size(), 1u);
  EXPECT_FLOAT_EQ(Block().lines[0].entities[1].x, 24.0f);
  EXPECT_EQ(Text().GetTotalChars(Block()), 6);

  // A line break starts a line one line spacing below; a text of a line break alone gives
  // two lines each as high as a space.
  Layout(u"A\nB");
  ASSERT_EQ(Block().lines.size(), 2u);
  EXPECT_FLOAT_EQ(Block().lines[1].y, 7.0f);
  EXPECT_TRUE(Block().lines[1].paragraphStart);
  extent = Layout(u"\n");
  ASSERT_EQ(Block().lines.size(), 2u);
  EXPECT_FLOAT_EQ(Block().lines[0].ascent + Block().lines[0].descent, 6.0f);
  EXPECT_FLOAT_EQ(Block().lines[1].ascent + Block().lines[1].descent, 6.0f);

  // Characters without a glyph are dropped; nothing at all gives an empty extent.
  extent = Layout(u"\u00e4{");
  EXPECT_EQ(Entities(), "");
  extent = Layout(u"");
  EXPECT_EQ(extent.right - extent.left, 0);
}

TEST_F(PrintfTest, MarkupSetsColourScaleAndLinesAndPassesOtherBarsThrough) {
  struct Case {
    const char16_t* text;
    const char* entities;
  };
  const Case cases[] = {
      // The built-in font has no glyph for '|' itself, so a laid-out bar is dropped.
      {u"a|b", "<AB>"},
      {u"a||b", "<AB>"},
      {u"a|", "<A>"},
      {u"a|nb", "<A>/<B>"},
      {u"a|p05b", "<A><B>"},
      {u"|i'nothing'", "<<NOT ><FOUND:'NOTHING'>>"},
      {u"|iXa", "<A>"},
      {u"a|c0", "<A>"},  // ends inside the colour: the parse ends there
  };
  for (const Case& c : cases) {
    Layout(c.text);
    EXPECT_EQ(Entities(), c.entities) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }

  Layout(u"|cF00A|C00ff80B|cG00C|rD");
  std::vector<uint32_t> colours;
  for (const PrintfEntity& e : Block().lines[0].entities)
    if (e.kind == 1) colours.push_back(e.colour);
  EXPECT_EQ(colours, (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF80u, 0xFF000000u, 0xFFFFFFFFu}));

  Layout(u"|s15A|S2010B");
  std::vector<std::pair<float, float>> scales;
  for (const PrintfEntity& e : Block().lines[0].entities)
    if (e.kind == 1) scales.emplace_back(e.scaleX, e.scaleY);
  ASSERT_EQ(scales.size(), 2u);
  EXPECT_FLOAT_EQ(scales[0].first, 1.5f);
  EXPECT_FLOAT_EQ(scales[0].second, 1.5f);
  EXPECT_FLOAT_EQ(scales[1].first, 2.0f);
  EXPECT_FLOAT_EQ(scales[1].second, 1.0f);

  // With the markup option off every bar is a character.
  Text().GetOptions().markup = false;
  Layout(u"|cF00A");
  EXPECT_EQ(Entities(), "<CF00A>");
}

TEST_F(PrintfTest, WrappingAlignmentAndJustification) {
  RVM_PrintfOptions& options = Text().GetOptions();
  options.width = 50;
  options.wordWrap = true;
  // A word that crosses the width moves down; a blank that crosses it stays.
  Layout(u"AA AA AA AA");
  EXPECT_EQ(Entities(), "<AA ><AA ><AA >/<AA>");
  // A word alone on its line is split where it crosses the width.
  Layout(u"AAAAAAAAAA");
  EXPECT_EQ(Entities(), "<AAAAAAAA>/<AA>");

  // Justified: the room left is spread evenly over the gaps and the last word ends at the width.
  options.alignment = 4;
  Layout(u"AA AA AA AA");
  const PrintfLine& line = Block().lines[0];
  ASSERT_EQ(line.entities.size(), 3u);
  float gap1 = line.entities[1].x - (line.entities[0].x + line.entities[0].width);
  float gap2 = line.entities[2].x - (line.entities[1].x + line.entities[1].width);
  EXPECT_FLOAT_EQ(gap1, gap2);
  EXPECT_FLOAT_EQ(line.entities[2].x + line.entities[2].width - line.trailing, 50.0f);
  EXPECT_FLOAT_EQ(Block().lines[1].entities[0].x, 0.0f);  // the last line stays as it is

  // Centred without a width: the middle of the line sits at the print position.
  options = RVM_PrintfOptions();
  options.alignment = 1;
  Layout(u"ABCD");
  EXPECT_FLOAT_EQ(Block().lines[0].x, -23.0f * 0.5f);
}

TEST_F(PrintfTest, TheOptionStackHoldsEightEntries) {
  for (int i = 0; i < 8; ++i) Text().SaveOptions();
  EXPECT_EQ(ErrorOf([&] { Text().SaveOptions(); }), "SaveOptions() stack overflow");
  for (int i = 0; i < 9; ++i) Text().RestoreOptions();  // one more than saved does nothing
  Text().GetOptions().alignment = 3;
  gfx->PrintfCentered(10, 10, "X");
  EXPECT_EQ(Text().GetOptions().alignment, 3);  // the call's own alignment is restored away
}

TEST_F(PrintfTest, PrintsReachTheBackBufferWhereTheAlignmentPutsThem) {
  gfx->Clear(0xFF000000u);
  gfx->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  gfx->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  gfx->BeginScene();
  // 'I' is a column in the middle of its cell; right-aligned two-line blocks share their left edge.
  gfx->Printf(10, 10, "I");
  gfx->PrintfRight(200, 40, "I\nII");
  gfx->EndScene();
  IDirect3DDevice9* device = gfx->GetDevice();
  for (int row = 0; row < 5; ++row) EXPECT_EQ(device->TestReadPixel(12, 10 + row), 0xFFFFFFFFu) << row;
  EXPECT_EQ(device->TestReadPixel(10, 10), 0xFF000000u);
  EXPECT_EQ(device->TestReadPixel(11, 12), 0xFF000000u);
  EXPECT_EQ(device->TestReadPixel(12, 16), 0xFF000000u);
  // The block is 11 pixels wide, so both lines start at 189.
  EXPECT_EQ(device->TestReadPixel(191, 40), 0xFFFFFFFFu);
  EXPECT_EQ(device->TestReadPixel(191, 47), 0xFFFFFFFFu);
  EXPECT_EQ(device->TestReadPixel(197, 47), 0xFFFFFFFFu);
  EXPECT_EQ(device->TestReadPixel(197, 40), 0xFF000000u);
  EXPECT_EQ(gfx->GetPrintfExtent("I\nII").width, 11);
  // The states the prints change are back as they were.
  uint32_t filter = 0;
  device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
  EXPECT_EQ(filter, uint32_t(D3DTEXF_LINEAR));
  EXPECT_EQ(gfx->GetRenderState(D3DRS_ALPHABLENDENABLE), 0u);
}

TEST_F(PrintfTest, NarrowBytesWidenAndOverlongTextsAreCut) {
  gfx->GetPrintfExtent("%c", char(0xE4));
  EXPECT_EQ(gfx->GetPrintfBuffer()[0], u'\u00e4');
  std::string longText(70000, 'A');
  gfx->GetPrintfExtent("%s", longText.c_str());
  EXPECT_EQ(std::char_traits<char16_t>::length(gfx->GetPrintfBuffer()), 65535u);
  EXPECT_NE(Log().find("String too long for Printf()"), std::string::npos);
}

TEST_F(PrintfTest, MissingGlyphsAreRemovedInOrder) {
  wString text(u"A\u00e4B\tC\n{D");
  font.RemoveMissingGlyphs(text);
  EXPECT_TRUE(text == wString(u"AB\tC\nD"));
  EXPECT_EQ(text.GetLength(), 6);
  wString none(u"{}");
  font.RemoveMissingGlyphs(none);
  EXPECT_EQ(none.GetLength(), 0);
}

TEST_F(PrintfTest, KeptBlocksAppendParagraphsAndDrawWithTheirOwnOptions) {
  PrintfBlock block;
  block.options.paragraphGap = 3.0f;
  gfx->ParseTextIntoBlock(block, u"I");
  gfx->ParseTextIntoBlock(block, u"II");
  ASSERT_EQ(block.lines.size(), 2u);
  EXPECT_FLOAT_EQ(block.lines[1].y, 7.0f + 3.0f);  // a line below, plus the paragraph gap
  EXPECT_EQ(block.paragraphCount, 2);
  // The container's own prints leave the kept block as it is.
  gfx->GetPrintfExtent("other");
  ASSERT_EQ(block.lines.size(), 2u);

  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  EXPECT_EQ(gfx->RenderTextBlock(block, 50, 20, 0, 10), 1);  // scrolled up by 10
  gfx->EndScene();
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(52, 10), 0xFFFFFFFFu);  // the first paragraph, at 20 - 10
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(58, 10), 0xFF000000u);
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(52, 20), 0xFFFFFFFFu);  // the second, 10 lower
  EXPECT_EQ(gfx->GetDevice()->TestReadPixel(58, 20), 0xFFFFFFFFu);
}

TEST_F(PrintfTest, MeasuringWithAFontKeepsTheCurrentFontAndOptions) {
  RVM_TextSize none = gfx->GetTextExtentWithFont(nullptr, u"abc");
  EXPECT_EQ(none.width, 0);
  Text().GetOptions().alignment = 1;
  RVM_Font other;
  gfx->CreateBuiltinFont(&other, 0xFFFFFFFFu, 0xFFFFFFFFu);
  other.scale = 2.0f;
  RVM_TextSize size = gfx->GetTextExtentWithFont(&other, u"AB");
  EXPECT_EQ(size.width, 2 * 12 - 1);  // the last glyph's spacing is not scaled by the font
  EXPECT_EQ(size.height, 12);
  EXPECT_EQ(gfx->GetFont(), &font);
  EXPECT_EQ(Text().GetOptions().alignment, 1);
  RVM_Font empty;
  EXPECT_EQ(ErrorOf([&] { gfx->GetTextExtentWithFont(&empty, u"A"); }), "Tried to set invalid font");
}

TEST_F(PrintfTest, WideFormatsTakeSixteenBitStringsAndNumbers) {
  struct Case {
    std::u16string got;
    std::u16string expected;
  };
  auto format = [&](const char16_t* f, auto... arguments) {
    gfx->GetPrintfExtentW(f, arguments...);
    return std::u16string(gfx->GetPrintfBuffer());
  };
  int written = 7;
  const Case cases[] = {
      {format(u"%s|%S", u"wide\u4e2d", "narrow"), u"wide\u4e2d|narrow"},
      {format(u"%5d|%-4s|%.2f|%c|%x|%%", 42, u"ab", 3.14159, int(u'\u00e4'), 255), u"   42|ab  |3.14|\u00e4|ff|%"},
      {format(u"%ls %hs %lld %u %03i", u"l", "h", -5LL, 7u, 9), u"l h -5 7 009"},
      {format(u"%.3s|%*d|%s", u"abcdef", 4, 1, static_cast<const char16_t*>(nullptr)), u"abc|   1|(null)"},
      {format(u"a%nb", &written), u"ab"},  // %n writes nothing
      {format(u"%q"), u"%q"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << std::string(c.got.begin(), c.got.end());
  EXPECT_EQ(written, 7);

  std::u16string longText(70000, u'A');
  gfx->GetPrintfExtentW(u"%s", longText.c_str());
  EXPECT_EQ(std::char_traits<char16_t>::length(gfx->GetPrintfBuffer()), 65535u);
  EXPECT_NE(Log().find("String too long for Printf()"), std::string::npos);
}

TEST_F(PrintfTest, LayoutByNumbers) {
  RVM_PrintfOptions& options = Text().GetOptions();
  // Right within the width: an 11 pixel word ends at 50.
  options.width = 50;
  options.alignment = 3;
  Layout(u"AB");
  EXPECT_FLOAT_EQ(Block().lines[0].entities[0].x, 39.0f);
  // The same by markup, which also sets the line's alignment.
  options.alignment = 0;
  Layout(u"|tAB");
  EXPECT_EQ(Block().lines[0].alignment, 3);
  ASSERT_EQ(Block().lines[0].entities.size(), 1u);
  EXPECT_FLOAT_EQ(Block().lines[0].entities[0].x, 39.0f);

  // Centred within the width: the blank that ends a wrapped line does not count, and the
  // last line keeps its own.
  options.wordWrap = true;
  options.alignment = 1;
  Layout(u"AA AA AA AA");
  ASSERT_EQ(Block().lines.size(), 2u);
  EXPECT_FLOAT_EQ(Block().lines[0].x, (50.0f - 47.0f) * 0.5f);
  EXPECT_FLOAT_EQ(Block().lines[1].x, (50.0f - 11.0f) * 0.5f);

  // Without keepWords every word is split where it crosses the width.
  options.alignment = 0;
  options.keepWords = false;
  Layout(u"AAAA AAAA AAAA");
  EXPECT_EQ(Entities(), "<AAAA ><AAA>/<A ><AAAA>");
  options.keepWords = true;

  // Justified: the line before a line break and the last line stay as they are.
  options.alignment = 4;
  Layout(u"AA AA\nAA AA AA AA");
  ASSERT_EQ(Block().lines.size(), 3u);
  EXPECT_FLOAT_EQ(Block().lines[0].entities[1].x, 18.0f);
  const PrintfLine& justified = Block().lines[1];
  EXPECT_FLOAT_EQ(justified.entities.back().x + justified.entities.back().width - justified.trailing, 50.0f);
  EXPECT_FLOAT_EQ(Block().lines[2].entities[0].x, 0.0f);

  // Skipped character positions count into the entities' character index.
  options = RVM_PrintfOptions();
  Layout(u"A|P012B|p03C");
  std::vector<int> indices;
  for (const PrintfEntity& e : Block().lines[0].entities)
    if (e.kind == 1) indices.push_back(e.charIndex);
  EXPECT_EQ(indices, (std::vector<int>{0, 13, 17}));

  // An image 32 pixels high on a line of 6-pixel text raises ascent and descent to 16.
  RVM_Texture image;
  ASSERT_EQ(gfx->CreateTexture(&image, 8, 32, 4, D3DFMT_A8R8G8B8, 1), 1);
  Layout(u"A");
  Text().AddImage(&image);
  EXPECT_FLOAT_EQ(Block().lines[0].ascent, 16.0f);
  EXPECT_FLOAT_EQ(Block().lines[0].descent, 16.0f);
  EXPECT_EQ(Entities(), "<A><[image]>");
  EXPECT_FLOAT_EQ(Block().lines[0].RightEdge(), 6.0f + 8.0f);

  // A block without lines has an empty extent.
  PrintfBlock empty;
  RECT none = Text().GetExtent(empty, 0, -1);
  EXPECT_EQ(none.left, 0);
  EXPECT_EQ(none.right, 0);
  EXPECT_EQ(none.bottom, 0);
}

TEST_F(PrintfTest, WideCharactersLayOutThroughTheFontsCharacterSet) {
  // The built-in glyphs of '@' and '[' stand for two wide characters here.
  std::u16string charset;
  for (char16_t c = 32; c < 96; ++c) charset += c == u'@' ? u'\u4e2d' : c == u'[' ? u'\u00e4' : c;
  font.SetCharset(charset.c_str());
  RECT extent = Layout(u"\u4e2d\u00e4 @");
  EXPECT_EQ(Entities(), "<\x2d\xe4 >");  // the low bytes of the two wide characters and the blank
  EXPECT_EQ(extent.right, 3 * 6 - 1);
  EXPECT_EQ(Text().GetTotalChars(Block()), 3);  // '@' has no glyph any more and is dropped
}

TEST_F(PrintfTest, TheCursorIsPlacedByCharacterPosition) {
  struct Case {
    int position, line, entity, character;
  } const cases[] = {{0, 0, 0, 0}, {2, 0, 0, 2}, {3, 0, 0, 3}, {5, 0, 1, 2}, {9, -1, -1, -1}};
  for (const Case& c : cases) {
    Text().GetOptions().cursorPos = c.position;
    Layout(u"AB CD");
    EXPECT_EQ(Block().cursorLine, c.line) << c.position;
    EXPECT_EQ(Block().cursorEntity, c.entity) << c.position;
    EXPECT_EQ(Block().cursorChar, c.character) << c.position;
  }
}

TEST_F(PrintfTest, PrintsInARectangleAreClippedToIt) {
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  // Lines at 0, 7 and 14; the 'I' columns at 2, 8, 14 and 20.
  EXPECT_EQ(gfx->PrintfInRectW(0, 0, RECT{10, 10, 110, 30}, u"%s", u"IIII\nIIII\nIIII"), 1);
  gfx->EndScene();
  IDirect3DDevice9* device = gfx->GetDevice();
  EXPECT_EQ(device->TestReadPixel(14, 14), 0xFFFFFFFFu);
  EXPECT_EQ(device->TestReadPixel(20, 18), 0xFFFFFFFFu);
  EXPECT_EQ(device->TestReadPixel(14, 10), 0xFFFFFFFFu);
  EXPECT_EQ(device->TestReadPixel(14, 8), 0xFF000000u);  // above the rectangle
  EXPECT_EQ(device->TestReadPixel(8, 14), 0xFF000000u);  // left of it
  EXPECT_EQ(device->TestReadPixel(2, 2), 0xFF000000u);
  // The viewport and the print options are back as they were.
  EXPECT_EQ(gfx->GetViewport().Width, 320u);
  EXPECT_FALSE(Text().GetOptions().clipToRect);
  EXPECT_EQ(Text().GetOptions().width, 0);

  // With word wrap off the width given to a measure breaks no line.
  RVM_TextSize size = gfx->GetPrintfExtentInWidth(20, "%s", "AAAA AAAA");
  EXPECT_EQ(size.width, 9 * 6 - 1);
  EXPECT_EQ(size.height, 6);
  Text().GetOptions().wordWrap = true;
  size = gfx->GetPrintfExtentInWidth(30, "%s", "AAAA AAAA");
  EXPECT_EQ(size.height, 13);
  EXPECT_EQ(Text().GetOptions().width, 0);
}

TEST_F(PrintfTest, SixHundredCharactersAreDrawnInThreeBatches) {
  Text().GetOptions().width = 300;
  Text().GetOptions().wordWrap = true;
  std::string text;
  for (int i = 0; i < 60; ++i) text += "AAAAAAAAA ";
  gfx->BeginScene();
  const int calls = gfx->GetDrawCallCount(), triangles = gfx->GetTriangleCount();
  gfx->Printf(0, 0, "%s", text.c_str());
  EXPECT_EQ(gfx->GetDrawCallCount() - calls, 3);
  EXPECT_EQ(gfx->GetTriangleCount() - triangles, 1200);
  gfx->EndScene();
}

TEST_F(PrintfTest, ARevealedParagraphFadesOutAndTheCursorOfAnEmptyTextIsDrawn) {
  PrintfBlock block;
  gfx->ParseTextIntoBlock(block, u"IIIIIIIIIIIIIIIIIIIIIIII");
  block.revealParagraph = 0;
  block.revealStart = 10.0f;
  block.revealEnd = 20.0f;
  // The glyph's alpha is the texture's times the vertex colour's, as text fields draw it.
  gfx->SetAlphaOp(0, D3DTOP_MODULATE);
  gfx->SetAlphaArg1(0, D3DTA_TEXTURE);
  gfx->SetAlphaArg2(0, D3DTA_DIFFUSE);
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  gfx->RenderTextBlock(block, 0, 50, 0, 0);
  gfx->EndScene();
  IDirect3DDevice9* device = gfx->GetDevice();
  EXPECT_EQ(device->TestReadPixel(9 * 6 + 2, 52), 0xFFFFFFFFu);
  // Character 14 at alpha 1 - 4.5 / 10 = 0.55; from 20 on nothing.
  const uint32_t faded = device->TestReadPixel(14 * 6 + 2, 52);
  EXPECT_NEAR(int(faded & 0xFF), 140, 3) << std::hex << faded;
  EXPECT_EQ(device->TestReadPixel(20 * 6 + 2, 52), 0xFF000000u);
  EXPECT_EQ(block.revealLineTop, 0);
  EXPECT_EQ(block.revealLineBottom, 6);

  // A cursor at position 0 of an empty text, drawn at the print position.
  PrintfBlock cursor;
  cursor.options.cursorPos = 0;
  gfx->ParseTextIntoBlock(cursor, u"");
  gfx->Clear(0xFF000000u);
  gfx->BeginScene();
  gfx->RenderTextBlock(cursor, 20, 20, 0, 0);
  gfx->EndScene();
  EXPECT_EQ(device->TestReadPixel(21, 25), 0xFFFFFFFFu);  // '_' in its bottom row, moved down by a tenth
  EXPECT_EQ(device->TestReadPixel(21, 24), 0xFF000000u);
}

}  // namespace
