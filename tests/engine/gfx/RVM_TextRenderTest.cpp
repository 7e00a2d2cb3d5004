// Text drawn into the back buffer and compared with stored images: alignments within a
// rectangle with wrapping, colour and scale markup, and a kept block scrolled and clipped.
#include "GfxTestSupport.h"

namespace {

class TextRenderTest : public GfxImageTest {
 protected:
  void SetUp() override {
    GfxImageTest::SetUp();
    // The start-up's colours: a gradient from light blue at the top left of each glyph.
    ASSERT_EQ(gfx->CreateBuiltinFont(&font, 0xFF96DCFFu, 0xFF006473u), 1);
    ASSERT_EQ(gfx->SetFont(&font), 1);
    gfx->Clear(0xFF202020u);
    gfx->BeginScene();
  }
  RVM_Font font;
};

TEST_F(TextRenderTest, AlignmentsWrappingAndColourMarkup) {
  // A white font fading to grey, so that the colours of the markup show as they are.
  ASSERT_EQ(gfx->CreateBuiltinFont(&font, 0xFFFFFFFFu, 0xFF808080u), 1);
  gfx->GetPrintOptions().wordWrap = true;
  gfx->PrintfInRectW(2, 1, RECT{2, 1, 94, 31}, u"%s",
                     u"|zCENTRE|n|tRIGHT|n|cF80JUST |C40C0FFA|r|j FEW WORDS WRAP");
  gfx->EndScene();
  ExpectImage("text_alignments", ReadBack());
}

TEST_F(TextRenderTest, ScaledTextAndAKeptBlockClippedToItsHeight) {
  gfx->PrintfCenteredW(48, 1, u"|s20%S|r %d", "BIG", 42);
  PrintfBlock block;
  block.options.height = 8;
  gfx->ParseTextIntoBlock(block, u"HIDDEN\nSHOWN\nCUT");
  gfx->RenderTextBlock(block, 4, 20, 0, 7);  // scrolled by a line: the second line shows
  gfx->EndScene();
  ExpectImage("text_scaled_block", ReadBack());
}

}  // namespace
