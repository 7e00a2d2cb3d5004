// Pixel formats, pixel access on locked images, compressed texels, lines, fills, copies and
// the transparency analysis.

#include <gtest/gtest.h>

#include <cstring>

#include "GfxTestSupport.h"
#include "engine/gfx/RVM_PixelFormat.h"
#include "engine/gfx/RVM_Surface.h"

// These tests check colour conversion, block-compressed decoding and rectangle clipping as plain
// functions, then the texture and surface operations that work on real images. The device-based
// tests share a pattern: create an image, fill it, lock it, read or write single pixels, unlock
// it, then copy. Fills and copies take care of their own locking, while the single-pixel calls
// here are made between a lock and its unlock. The copy tests mark chosen pixels with distinct
// colours, so a wrong offset or an overrun shows up as the wrong colour at a known position.
TEST(RVM_PixelFormatTest, ConversionsRoundTripFullIntensity) {
  const struct {
    D3DFORMAT format;
    int bytes;
    uint32_t colour, stored, readBack;
  } cases[] = {
      {D3DFMT_A8R8G8B8, 4, 0x80112233u, 0x80112233u, 0x80112233u},
      {D3DFMT_R5G6B5, 2, 0xFFFF0000u, 0xF800u, 0xFFFF0000u},
      {D3DFMT_R5G6B5, 2, 0xFFFFFFFFu, 0xFFFFu, 0xFFFFFFFFu},
      // The alpha bit follows the alpha's top bit: 0x80 and above is opaque.
      {D3DFMT_A1R5G5B5, 2, 0x80FF0000u, 0xFC00u, 0xFFFF0000u},
      {D3DFMT_A1R5G5B5, 2, 0x7FFF0000u, 0x7C00u, 0x00FF0000u},
      {D3DFMT_A4R4G4B4, 2, 0xFFFFFFFFu, 0xFFFFu, 0xFFFFFFFFu},
      {D3DFMT_A4R4G4B4, 2, 0x80402010u, 0x8421u, 0x88442211u},
      {D3DFMT_L8, 1, 0xFF102030u, 0x20u, 0xFF202020u},
      {D3DFMT_A8, 1, 0x7F123456u, 0x7Fu, 0x7F000000u},
      {D3DFMT_A8L8, 2, 0x40102030u, 0x4020u, 0x40202020u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    RVM_PixelFormatInfo info;
    // Fatal on failure, because the lines below call through info and need it filled in.
    ASSERT_TRUE(RVM_GetPixelFormatInfo(c.format, info));
    EXPECT_EQ(info.bytesPerPixel, c.bytes);
    // Narrowing keeps each channel's top bits: 0x80402010 gives the nibbles 8, 4, 2, 1. Reading
    // widens by repeating them, so 0x8421 comes back as 0x88442211 and full intensity stays 0xFF.
    EXPECT_EQ(info.write(c.colour), c.stored);
    EXPECT_EQ(info.read(c.stored), c.readBack);
  }
  RVM_PixelFormatInfo info;
  EXPECT_FALSE(RVM_GetPixelFormatInfo(D3DFMT_A8B8G8R8, info));
  ASSERT_TRUE(RVM_GetPixelFormatInfo(D3DFMT_DXT1, info));
  // A compressed format is recognised but reports zero bytes per pixel, so callers must not use
  // that size to compute an offset or a pitch.
  EXPECT_EQ(info.bytesPerPixel, 0);
}

TEST(RVM_PixelFormatTest, CompressedTexels) {
  // DXT1: c0 red (0xF800), c1 blue (0x001F); texels 0 to 3 take codes 0, 1, 2, 3.
  uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
  uint32_t colour = 0;
  // The code byte 0xE4 is 11 10 01 00 in binary and is read from the low bits up, which gives the
  // first row the codes 0, 1, 2, 3.
  ASSERT_TRUE(RVM_DecodeCompressedTexel(D3DFMT_DXT1, dxt1, 8, 0, 0, colour));
  EXPECT_EQ(colour, 0xFFFF0000u);
  RVM_DecodeCompressedTexel(D3DFMT_DXT1, dxt1, 8, 1, 0, colour);
  EXPECT_EQ(colour, 0xFF0000FFu);
  RVM_DecodeCompressedTexel(D3DFMT_DXT1, dxt1, 8, 2, 0, colour);
  EXPECT_EQ(colour, 0xFFAA0055u);  // two thirds red, one third blue
  RVM_DecodeCompressedTexel(D3DFMT_DXT1, dxt1, 8, 3, 0, colour);
  EXPECT_EQ(colour, 0xFF5500AAu);
  // c0 <= c1: three colours and transparent black.
  uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
  RVM_DecodeCompressedTexel(D3DFMT_DXT1, three, 8, 2, 0, colour);
  // With three colours, code 2 is the plain average of the end points: 255 / 2 truncates to 127,
  // or 0x7F.
  EXPECT_EQ(colour, 0xFF7F007Fu);
  RVM_DecodeCompressedTexel(D3DFMT_DXT1, three, 8, 3, 0, colour);
  EXPECT_EQ(colour, 0u);
  // DXT5: alpha end points 255 and 0 with 3-bit codes 0, 1, 2 for texels 0 to 2.
  uint8_t dxt5[16] = {255, 0, 0x88, 0x00, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
  // A DXT5 block holds eight alpha bytes, then eight colour bytes. The colour codes here are all
  // 0, so the texels share c0 red and differ only in alpha.
  RVM_DecodeCompressedTexel(D3DFMT_DXT5, dxt5, 16, 0, 0, colour);
  EXPECT_EQ(colour, 0xFFFF0000u);
  RVM_DecodeCompressedTexel(D3DFMT_DXT5, dxt5, 16, 1, 0, colour);
  EXPECT_EQ(colour >> 24, 0u);
  RVM_DecodeCompressedTexel(D3DFMT_DXT5, dxt5, 16, 2, 0, colour);
  // Code 2 straddles a byte boundary: its low bits are the top two of 0x88 and its high bit comes
  // from the next byte. It weighs the end points 6 to 1, so alpha is 1530 / 7 = 218.
  EXPECT_EQ(colour >> 24, 6u * 255u / 7u);
  EXPECT_FALSE(RVM_DecodeCompressedTexel(D3DFMT_DXT3, dxt5, 16, 0, 0, colour));
}

TEST(RVM_PixelFormatTest, CopyRectangles) {
  RVM_IntRect source = {0, 0, 64, 64};
  int x = 40, y = 40;
  // From position 40 only 64 - 40 = 24 columns and rows fit, so the source's right and bottom
  // edges shrink while x and y stay.
  ASSERT_TRUE(ClipCopyRect(source, x, y, 64, 64));
  EXPECT_EQ(source.right, 24);
  EXPECT_EQ(source.bottom, 24);
  source = {10, 10, 30, 30};
  x = -5, y = 0;
  // Clipping on the near side moves both ends together: the five columns left of the target are
  // skipped, so left goes from 10 to 15 and x becomes 0.
  ASSERT_TRUE(ClipCopyRect(source, x, y, 64, 64));
  EXPECT_EQ(source.left, 15);
  EXPECT_EQ(x, 0);
  source = {0, 0, 10, 10};
  x = 64, y = 0;
  EXPECT_FALSE(ClipCopyRect(source, x, y, 64, 64));
  x = -20;
  // Ten columns placed at -20 end at -10, entirely before the target.
  EXPECT_FALSE(ClipCopyRect(source, x, y, 64, 64));
  RVM_IntRect rect = {50, 70, -5, 10};
  // Swapped edges are put in order before clamping: -5 to 50 becomes 0 to 40, and 10 to 70 becomes
  // 10 to 40.
  ASSERT_TRUE(ClampRect(rect, 40, 40));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 40);
  EXPECT_EQ(rect.top, 10);
  EXPECT_EQ(rect.bottom, 40);
  rect = {5, 5, 5, 9};
  // Right and bottom are exclusive, so equal left and right edges make an empty rectangle.
  EXPECT_FALSE(ClampRect(rect, 40, 40));
}

class GfxPixelTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // device.
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  }
};

TEST_F(GfxPixelTest, LockedPixelsLinesAndFills) {
  RVM_Texture texture;
  gfx->CreateTexture(&texture, 16, 8, 4, D3DFMT_A8R8G8B8, 1);
  EXPECT_EQ(texture.ColorFill(0xFF000000u), 1);  // locks for the fill itself
  D3DLOCKED_RECT locked;
  texture.LockRect(locked);
  EXPECT_EQ(texture.GetPixel(3, 3), 0xFF000000u);
  EXPECT_EQ(texture.SetPixel(2, 1, 0x80112233u), 1);
  EXPECT_EQ(texture.GetPixel(2, 1), 0x80112233u);
  EXPECT_EQ(texture.SetPixel(16, 0, 0xFFFFFFFFu), 0);
  // Reads outside the image give 0, which is also the value of transparent black, so the result
  // alone does not tell the two apart.
  EXPECT_EQ(texture.GetPixel(16, 0), 0u);
  EXPECT_EQ(texture.GetPixel(0, -1), 0u);
  texture.DrawLine(0, 7, 15, 0, 0xFFFFFFFFu);
  EXPECT_EQ(texture.GetPixel(0, 7), 0xFFFFFFFFu);
  EXPECT_EQ(texture.GetPixel(15, 0), 0xFFFFFFFFu);
  // The pixel set earlier at (2, 1) is not white, so the count covers the line alone.
  int lit = 0;
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 8; ++y) lit += texture.GetPixel(x, y) == 0xFFFFFFFFu;
  EXPECT_EQ(lit, 16);  // one pixel per column of a shallow line
  texture.DrawLine(-10, 2, 30, 2, 0xFF00FF00u);  // clipped to the image
  EXPECT_EQ(texture.GetPixel(0, 2), 0xFF00FF00u);
  texture.FillLocked(0xFF0000FFu);
  EXPECT_EQ(texture.GetPixel(7, 7), 0xFF0000FFu);
  texture.UnlockRect();

  RVM_Texture small;
  gfx->CreateTexture(&small, 4, 4, 4, D3DFMT_R5G6B5, 1);
  small.ColorFill(0xFFFFFFFFu);
  small.LockRect(locked);
  EXPECT_EQ(small.GetPixel(1, 1), 0xFFFFFFFFu);
  // The raw bits hold the packed 16-bit value, while GetPixel returns it widened to 32 bits.
  EXPECT_EQ(static_cast<uint16_t*>(locked.pBits)[0], 0xFFFF);
  small.UnlockRect();
  // Copies need the same pixel size.
  EXPECT_EQ(ErrorOf([&] { texture.DrawTexture(small, 0, 0, {0, 0, 0, 0}); }), "Mismatching pixel formats for DrawTexture()");
}

TEST_F(GfxPixelTest, CopiesAreClippedToTheDestination) {
  RVM_Texture source, target;
  gfx->CreateTexture(&source, 64, 64, 4, D3DFMT_A8R8G8B8, 1);
  gfx->CreateTexture(&target, 64, 64, 4, D3DFMT_A8R8G8B8, 1);
  source.ColorFill(0xFFFF0000u);
  target.ColorFill(0xFF000000u);
  // An all-zero source rectangle stands for the whole source; the 24 by 24 pixels that fit reach
  // the far corner at (63, 63).
  EXPECT_EQ(target.DrawTexture(source, 40, 40, {0, 0, 0, 0}), 1);
  D3DLOCKED_RECT locked;
  target.LockRect(locked);
  EXPECT_EQ(target.GetPixel(39, 39), 0xFF000000u);
  EXPECT_EQ(target.GetPixel(40, 40), 0xFFFF0000u);
  EXPECT_EQ(target.GetPixel(63, 63), 0xFFFF0000u);
  target.UnlockRect();
  EXPECT_EQ(target.DrawTexture(source, 64, 0, {0, 0, 0, 0}), 1);  // nothing left to copy
}

// The colour of the target texture's pixel (the target unlocked before and after).
uint32_t PixelOf(RVM_Texture& texture, int x, int y) {
  D3DLOCKED_RECT locked;
  texture.LockRect(locked);
  const uint32_t colour = texture.GetPixel(x, y);
  texture.UnlockRect();
  return colour;
}

TEST_F(GfxPixelTest, ASurfacesSourceRectangleIsCopiedIntoATexture) {
  RVM_Surface surface;
  ASSERT_EQ(gfx->CreateSurface(&surface, 32, 32, D3DFMT_A8R8G8B8), 1);
  surface.ColorFill(0xFF0000FFu);
  surface.LockRect(nullptr, 0);
  surface.SetPixel(8, 8, 0xFFFF0000u);   // the source rectangle's first pixel
  surface.SetPixel(23, 15, 0xFF00FF00u); // and its last
  surface.UnlockRect();
  // The rectangle covers 16 by 8 pixels. Drawn at (10, 20), its last pixel (23, 15) lands at 10 +
  // 15 = 25 and 20 + 7 = 27.
  surface.SetSourceRect({8, 8, 24, 16});
  RVM_Texture target;
  gfx->CreateTexture(&target, 64, 64, 4, D3DFMT_A8R8G8B8, 1);
  target.ColorFill(0xFF000000u);
  EXPECT_EQ(target.DrawSurface(surface, 10, 20), 1);
  struct Case {
    int x, y;
    uint32_t colour;
  } cases[] = {{10, 20, 0xFFFF0000u}, {25, 27, 0xFF00FF00u}, {17, 23, 0xFF0000FFu}, {9, 20, 0xFF000000u},
               {26, 20, 0xFF000000u}, {10, 28, 0xFF000000u}, {10, 19, 0xFF000000u}};
  // The last four cases lie one pixel outside each edge of the copy and must keep the black fill.
  for (const Case& c : cases) EXPECT_EQ(PixelOf(target, c.x, c.y), c.colour) << c.x << "," << c.y;
  EXPECT_FALSE(target.IsLocked());
  EXPECT_FALSE(surface.IsLocked());

  // Near the far corner only what lands inside is copied; beyond it nothing.
  target.ColorFill(0xFF000000u);
  EXPECT_EQ(target.DrawSurface(surface, 60, 62), 1);
  EXPECT_EQ(PixelOf(target, 60, 62), 0xFFFF0000u);
  // Four columns and two rows fit here, so this pixel comes from (11, 9) in the surface, which is
  // plain blue.
  EXPECT_EQ(PixelOf(target, 63, 63), 0xFF0000FFu);
  EXPECT_EQ(target.DrawSurface(surface, 64, 0), 1);
  // Into a texture that is locked already (over its whole image), at the right place.
  target.ColorFill(0xFF000000u);
  D3DLOCKED_RECT locked;
  target.LockRect(locked);
  EXPECT_EQ(target.DrawSurface(surface, 1, 2), 1);
  // Reading without a new lock also shows that the copy left the caller's lock in place.
  EXPECT_EQ(target.GetPixel(1, 2), 0xFFFF0000u);
  EXPECT_EQ(target.GetPixel(0, 2), 0xFF000000u);
  target.UnlockRect();
}

TEST_F(GfxPixelTest, ATextureIsCopiedAsASurfaceByItsSourceRectangle) {
  RVM_Texture source, target;
  gfx->CreateTexture(&source, 64, 32, 4, D3DFMT_A8R8G8B8, 1);
  gfx->CreateTexture(&target, 16, 16, 4, D3DFMT_A8R8G8B8, 1);
  source.ColorFill(0xFF102030u);
  D3DLOCKED_RECT locked;
  source.LockRect(locked);
  source.SetPixel(40, 10, 0xFFFFFFFFu);
  source.UnlockRect();
  // The rectangle starts at the white marker, so a copy that ignored it would put the fill colour
  // at (0, 0).
  source.SetSourceRect(40, 10, 50, 20);
  target.ColorFill(0xFF000000u);
  EXPECT_EQ(target.DrawSurface(source, 0, 0), 1);
  EXPECT_EQ(PixelOf(target, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PixelOf(target, 9, 9), 0xFF102030u);
  EXPECT_EQ(PixelOf(target, 10, 10), 0xFF000000u);
}

TEST_F(GfxPixelTest, SurfaceCopiesNeedAManagedTargetOfTheSamePixelSize) {
  RVM_Surface surface;
  ASSERT_EQ(gfx->CreateSurface(&surface, 8, 8, D3DFMT_A8R8G8B8), 1);
  surface.SetSourceRect({0, 0, 8, 8});
  RVM_Texture narrow, system;
  gfx->CreateTexture(&narrow, 8, 8, 4, D3DFMT_R5G6B5, 1);
  EXPECT_EQ(ErrorOf([&] { narrow.DrawSurface(surface, 0, 0); }), "Mismatching pixel formats for DrawSurface()");
  gfx->CreateTexture(&system, 8, 8, 2, D3DFMT_A8R8G8B8, 1);
  EXPECT_EQ(ErrorOf([&] { system.DrawSurface(surface, 0, 0); }), "Invalid texture pool for DrawSurface()");
  // Both refused copies must leave the source unlocked.
  EXPECT_FALSE(surface.IsLocked());
  // A default-pool target is filled by the device.
  RVM_Texture device;
  gfx->CreateTexture(&device, 8, 8, 1, D3DFMT_A8R8G8B8, 1);
  EXPECT_EQ(device.DrawSurface(surface, 0, 0), 1);
}

TEST_F(GfxPixelTest, TransparencyIsSampledOnAGrid) {
  RVM_Texture texture;
  gfx->CreateTexture(&texture, 32, 32, 4, D3DFMT_A8R8G8B8, 1);
  texture.ColorFill(0xFF808080u);
  D3DLOCKED_RECT locked;
  texture.LockRect(locked);
  texture.SetPixel(5, 5, 0x80808080u);  // off the grid of columns and rows 4, 12, 20, 28
  texture.UnlockRect();
  EXPECT_FALSE(texture.HasSemiTransparency());
  EXPECT_EQ(texture.GetSemiTransparency(), 0);
  texture.LockRect(locked);
  texture.SetPixel(12, 20, 0x80808080u);
  texture.UnlockRect();
  // The pixels have changed since the last answer, so the analysis is run again before asking.
  texture.AnalyseTransparency();
  EXPECT_TRUE(texture.HasSemiTransparency());
  RVM_Texture opaque;
  gfx->CreateTexture(&opaque, 32, 32, 4, D3DFMT_R5G6B5, 1);
  // This format stores no alpha and reads back as opaque, so the texture needs no fill first.
  EXPECT_FALSE(opaque.HasSemiTransparency());
}
