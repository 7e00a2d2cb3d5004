#include <gtest/gtest.h>

#include <string>

#include "GfxTestSupport.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_TextureCatalogue.h"

namespace {

uint32_t PixelOf(RVM_Texture& texture, int x, int y) {
  D3DLOCKED_RECT locked;
  texture.LockRect(locked);
  uint32_t pixel = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
  texture.UnlockRect();
  return pixel;
}

}  // namespace

TEST_F(GfxTest, LoadsTheGeneratedImages) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  const struct {
    const char* name;
    int width, height;
  } images[] = {
      {"graphics\\gui\\ui_button_close.png", 16, 16},
      {"graphics\\gui\\ui_button_close_over.png", 16, 16},
      {"graphics\\gui\\ui_cursor_01.png", 32, 32},
      {"graphics\\gui\\ui_cursor_04.png", 32, 32},
      {"graphics\\gui_2\\windows\\scrollbar_bg_24_84.png", 24, 84},
      {"graphics\\gui_2\\windows\\scrollbar_schieber_24_81.png", 24, 81},
      {"graphics\\gui_2\\windows\\scrollbar_pfeil_24_24.png", 24, 24},
      {"graphics\\gui_2\\windows\\button_normal.png", 128, 32},
      {"graphics\\gui_2\\windows\\button_pressed.png", 128, 32},
      {"graphics\\gui_2\\windows\\button_highlight.png", 128, 32},
      {"graphics\\gui_2\\windows\\checkbox_bg.png", 16, 16},
      {"graphics\\gui_2\\windows\\checkbox_checked.png", 16, 16},
      {"GRAPHICS\\GUI_2\\WINDOWS\\LOGO_MAKER_SMALL_I.DDS", 128, 32},
  };
  for (const auto& image : images) {
    RVM_Texture texture;
    gfx->LoadTexture(&texture, Data(image.name).c_str());
    EXPECT_TRUE(texture.HasData()) << image.name;
    EXPECT_EQ(texture.GetWidth(), image.width) << image.name;
    EXPECT_EQ(texture.GetHeight(), image.height) << image.name;
    EXPECT_FLOAT_EQ(texture.GetImageWidth(), float(image.width)) << image.name;
  }
  RVM_Texture checked;
  gfx->LoadTexture(&checked, Data("graphics\\gui_2\\windows\\checkbox_checked.png").c_str());
  EXPECT_EQ(PixelOf(checked, 8, 8), 0xFF60E060u);
  EXPECT_EQ(PixelOf(checked, 0, 0), 0xFFA0A8B0u);
}

TEST_F(GfxTest, TextureLoadingErrors) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  RVM_Texture texture;
  EXPECT_EQ(ErrorOf([&] { gfx->LoadTexture(nullptr, "a.png"); }), "RVM_Texture pointer in LoadTexture is NULL pointer!");
  EXPECT_EQ(ErrorOf([&] { gfx->LoadTexture(&texture, ""); }), "Invalid file name in LoadTexture");
  EXPECT_EQ(ErrorOf([&] { gfx->LoadTexture(&texture, "missing.png"); }), "Can not open file missing.png");
  EXPECT_NE(Log().find("Error:RVM_Texture: "), 0u);
  EXPECT_NE(Log().find("Error:RVM_Gfx: Can not open file missing.png\n"), std::string::npos);
  WriteWholeFile("bad.png", "\x89PNG\r\n\x1a\n-not-an-image-");
  EXPECT_EQ(ErrorOf([&] { gfx->LoadTexture(&texture, "bad.png"); }),
            " D3DXGetImageInfoFromFile failed: D3DXERR_INVALIDDATA (file:bad.png)");
  std::string png = ReadWholeFile(Data("graphics/gui/ui_cursor_01.png"));
  WriteWholeFile("cut.png", png.substr(0, png.size() - 20));
  EXPECT_EQ(ErrorOf([&] { gfx->LoadTexture(&texture, "cut.png"); }),
            "D3DXCreateTextureFromFileA failed: D3DXERR_INVALIDDATA (file:cut.png)");
  EXPECT_EQ(ErrorOf([&] { gfx->LoadTexture(&texture, Data("graphics/gui/ui_cursor_01.png").c_str(), 0, 5); }),
            "Wrong texture parameter in LoadTexture!");
  EXPECT_EQ(ErrorOf([&] { gfx->LoadTexture(&texture, ">>Video3"); }), "Invalid video source specifications for source 3");
  EXPECT_EQ(ErrorOf([&] { gfx->LoadTexture(&texture, ">>Video17"); }), "Invalid video source for texture: 17");
  EXPECT_FALSE(texture.HasData());
  EXPECT_EQ(ErrorOf([&] { gfx->CreateTexture(&texture, 4, 4, 0, -1, 1); }), "Wrong texture parameter in CreateTexture!");
}

TEST_F(GfxTest, NoTexturesSharesAGreyPlaceholder) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  gfx->noTextures = 1;
  RVM_Texture a, b;
  gfx->LoadTexture(&a, Data("graphics/gui/ui_cursor_01.png").c_str());
  gfx->LoadTexture(&b, Data("graphics/gui_2/windows/button_normal.png").c_str());
  EXPECT_EQ(a.GetWidth(), 8);
  EXPECT_EQ(a.GetD3DTexture(), b.GetD3DTexture());
  EXPECT_EQ(PixelOf(a, 3, 3), 0xFFC8C8C8u);
  EXPECT_EQ(std::string(b.GetFileName()), Data("graphics/gui_2/windows/button_normal.png"));
  EXPECT_EQ(ErrorOf([&] { gfx->LoadTexture(&a, "missing.png"); }), "Can not open file missing.png");
}

TEST_F(GfxTest, BuiltinFont) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  RVM_Font font;
  EXPECT_EQ(ErrorOf([&] { gfx->SetFont(&font); }), "Tried to set invalid font");
  EXPECT_EQ(ErrorOf([&] { gfx->SetFont(nullptr); }), "Tried to set invalid font");
  gfx->CreateBuiltinFont(&font, 0xFF96DCFFu, 0xFF006473u);
  EXPECT_EQ(font.GetGlyphCount(), 64);
  EXPECT_EQ(font.GetTexture()->GetWidth(), 128);
  EXPECT_EQ(font.GetTexture()->GetHeight(), 32);
  EXPECT_EQ(font.upperCaseOnly, 1);
  EXPECT_EQ(font.colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(font.lineSpacing, 1.0f);
  // Glyph 33 ('A') sits in the second row of cells.
  const RVM_GlyphRect& a = font.GetGlyphRects()['A' - 32];
  EXPECT_EQ(a.left, 72);
  EXPECT_EQ(a.top, 6);
  EXPECT_EQ(a.right, 77);
  EXPECT_EQ(a.bottom, 11);
  // 'A' is ".XXX." on its first row; its top-left pixel is empty, the next inked.
  EXPECT_EQ(PixelOf(*font.GetTexture(), 72, 6), 0u);
  uint32_t inked = PixelOf(*font.GetTexture(), 73, 6);
  EXPECT_EQ(inked >> 24, 0xFFu);
  // '0' is inked in its top-left pixel: exactly the top-left colour.
  const RVM_GlyphRect& zero = font.GetGlyphRects()['0' - 32];
  EXPECT_EQ(PixelOf(*font.GetTexture(), zero.left, zero.top), 0xFF96DCFFu);
  EXPECT_TRUE(font.HasGlyph('A'));
  EXPECT_TRUE(font.HasGlyph('\n'));
  EXPECT_FALSE(font.HasGlyph('a'));
  EXPECT_FALSE(font.HasGlyph('~'));
  EXPECT_EQ(gfx->SetFont(&font, 2.0f, 0x80FF0000u), 1);
  EXPECT_EQ(gfx->GetFont(), &font);
  EXPECT_FLOAT_EQ(font.scale, 2.0f);
  EXPECT_EQ(font.colour, 0x80FF0000u);

  RVM_Font copy;
  EXPECT_EQ(copy.CopyFrom(font), 1);
  EXPECT_EQ(copy.GetGlyphCount(), 64);
  EXPECT_EQ(copy.GetTexture()->GetD3DTexture(), font.GetTexture()->GetD3DTexture());
  EXPECT_TRUE(copy.HasGlyph('Z'));
}

TEST_F(GfxTest, TextureCatalogue) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  gfx->SetTextureSearchDirectories(BRASK_BUILD_DATA_DIR, nullptr);
  gfx->SetDefaultTextureExtensions("dds", "dds");
  WriteWholeFile("cat.cfg",
                 "; the catalogue\n"
                 "\"Logo\" = \"graphics\\gui_2\\windows\\logo_maker_small_i.dds\"\n"
                 "\"Logo\" = \"graphics\\gui\\ui_cursor_01.png\"\n"
                 "\"Cursor\"=\"LANG\\ui_cursor_01.png\"\n"
                 "\"Missing\" = \"nothing_here.png\"\n"
                 "\"Commented\" ; no file\n"
                 "\"Button\" = \"graphics\\gui_2\\windows\\button_normal\"\n");
  gfx->LoadTextureCatalogue("cat.cfg", "LANG\\", "graphics\\gui\\");
  EXPECT_EQ(gfx->GetTextureCatalogue().GetCount(), 4);
  EXPECT_NE(Log().find("Warning:RVM_TextureCatalogue: Texture file not found: 'nothing_here.png'\n"), std::string::npos);
  EXPECT_NE(Log().find("Texture file not found: 'graphics\\gui_2\\windows\\button_normal'"), std::string::npos);

  RVM_Texture* logo = gfx->FindCatalogueTexture("logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->GetWidth(), 128);  // the first entry of a name wins
  EXPECT_EQ(gfx->FindCatalogueTexture("Logo"), logo);
  RVM_Texture* cursor = gfx->FindCatalogueTexture("Cursor");
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->GetWidth(), 32);
  RVM_Texture* missing = gfx->FindCatalogueTexture("Missing");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetWidth(), 4);
  EXPECT_EQ(PixelOf(*missing, 1, 1), 0xFF969696u);
  EXPECT_EQ(gfx->FindCatalogueTexture("Commented"), nullptr);
  EXPECT_EQ(gfx->FindCatalogueTexture("Unknown"), nullptr);
  EXPECT_TRUE(gfx->AddToTextureCatalogue("Extra", "graphics\\gui\\ui_cursor_02.png"));
  EXPECT_FALSE(gfx->AddToTextureCatalogue("extra", "graphics\\gui\\ui_cursor_03.png"));
}

TEST_F(GfxTest, ACatalogueNameOutOfRangeIsAnErrorAtItsFileAndLine) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  WriteWholeFile("bad.cfg", "; the catalogue\n\"Logo\" = \"a.png\"\n\"\x82logo\" = \"b.png\"\n");
  std::string message;
  try {
    gfx->LoadTextureCatalogue("bad.cfg");
  } catch (const ErrorMsg& error) {
    message = error.message;
  }
  EXPECT_EQ(message, "bad.cfg: Character in name string out of range: -126 at line 3");
  EXPECT_EQ(Log().find("Error:SearchTree:"), std::string::npos) << Log();
}

namespace {

void Put16(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// A 3 x 2 ".bmp": 24 bits bottom-up, 32 bits top-down, or 8 bits with a palette.
std::string Bmp(int bits, bool topDown, const uint32_t (&pixels)[6]) {
  const uint32_t rowBytes = ((3 * uint32_t(bits) + 31) / 32) * 4;
  const uint32_t palette = bits == 8 ? 6 * 4 : 0;
  std::string s = "BM";
  Put32(s, 54 + palette + rowBytes * 2), Put32(s, 0), Put32(s, 54 + palette);
  Put32(s, 40), Put32(s, 3), Put32(s, topDown ? uint32_t(-2) : 2u), Put16(s, 1), Put16(s, uint32_t(bits));
  Put32(s, 0), Put32(s, rowBytes * 2), Put32(s, 0), Put32(s, 0), Put32(s, bits == 8 ? 6 : 0), Put32(s, 0);
  for (int i = 0; bits == 8 && i < 6; ++i) Put32(s, pixels[i] & 0xFFFFFF);
  for (int row = 0; row < 2; ++row) {
    const int y = topDown ? row : 1 - row;
    std::string line;
    for (int x = 0; x < 3; ++x) {
      const uint32_t p = pixels[y * 3 + x];
      if (bits == 8) line += char(y * 3 + x);
      else line += char(p & 0xFF), line += char((p >> 8) & 0xFF), line += char((p >> 16) & 0xFF);
      if (bits == 32) line += char(0x7F);
    }
    line.resize(rowBytes, '\0');
    s += line;
  }
  return s;
}

// A 3 x 2 ".tga": true colour (24 or 32 bits with alpha), grey, plain or run-length encoded.
std::string Tga(int type, int depth, bool topDown, const uint32_t (&pixels)[6]) {
  std::string s;
  s += char(0), s += char(0), s += char(type);
  s += std::string(5, '\0');
  Put16(s, 0), Put16(s, 0), Put16(s, 3), Put16(s, 2);
  s += char(depth), s += char((depth == 32 ? 8 : 0) | (topDown ? 0x20 : 0));
  auto pixel = [&](uint32_t p) {
    if (depth == 8) return std::string(1, char(p & 0xFF));
    std::string q;
    q += char(p & 0xFF), q += char((p >> 8) & 0xFF), q += char((p >> 16) & 0xFF);
    if (depth == 32) q += char(p >> 24);
    return q;
  };
  for (int row = 0; row < 2; ++row) {
    const int y = topDown ? row : 1 - row;
    if (type >= 10) {
      // The row's first two pixels as a run when they are equal, else one raw packet.
      if (pixels[y * 3] == pixels[y * 3 + 1]) {
        s += char(0x81) + pixel(pixels[y * 3]) + char(0) + pixel(pixels[y * 3 + 2]);
        continue;
      }
      s += char(2);
    }
    for (int x = 0; x < 3; ++x) s += pixel(pixels[y * 3 + x]);
  }
  return s;
}

}  // namespace

TEST_F(GfxTest, EveryImageKindLoadsWithItsPixels) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  const uint32_t colours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u, 0xFFFFFFFFu, 0xFF102030u};
  const uint32_t greys[6] = {0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFC0C0C0u, 0xFFFFFFFFu, 0xFF202020u};
  const uint32_t runs[6] = {0x80FF0000u, 0x80FF0000u, 0xFF00FF00u, 0x00000000u, 0x40102030u, 0xFFFFFFFFu};
  const struct {
    const char* name;
    std::string bytes;
    const uint32_t* expected;
    bool alpha;
  } kinds[] = {
      {"bmp24.bmp", Bmp(24, false, colours), colours, false},
      {"bmp32.bmp", Bmp(32, true, colours), colours, false},
      {"bmp8.bmp", Bmp(8, false, colours), colours, false},
      {"tga24.tga", Tga(2, 24, false, colours), colours, false},
      {"tga32_rle.tga", Tga(10, 32, true, runs), runs, true},
      {"tga_grey.tga", Tga(3, 8, false, greys), greys, false},
      {"tga_grey_rle.tga", Tga(11, 8, true, greys), greys, false},
      // The content decides, not the name.
      {"named_wrongly.png", Bmp(24, true, colours), colours, false},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    WriteWholeFile(kind.name, kind.bytes);
    RVM_Texture texture;
    ASSERT_EQ(gfx->LoadTexture(&texture, kind.name, 0, -1, D3DFMT_A8R8G8B8, 1), 1);
    EXPECT_EQ(texture.GetImageWidth(), 3.0f);
    EXPECT_EQ(texture.GetImageHeight(), 2.0f);
    for (int i = 0; i < 6; ++i) {
      uint32_t want = kind.alpha ? kind.expected[i] : (kind.expected[i] | 0xFF000000u);
      EXPECT_EQ(PixelOf(texture, i % 3, i / 3), want) << i;
    }
  }
  // Truncated and malformed files of these kinds are refused (a run-length file's end shows
  // only when its pixels are read).
  // A ".tga" whose identification field runs past the end of the file.
  std::string longId = Tga(2, 24, false, colours).substr(0, 24);
  longId[0] = char(32);
  for (const std::string& bad : {Bmp(24, false, colours).substr(0, 60), Tga(10, 32, true, runs).substr(0, 24),
                                 std::string("BM") + std::string(60, '\xFF'), std::string("\xFF\xD8\xFF\xE0") + "junk",
                                 longId}) {
    WriteWholeFile("bad.img", bad);
    RVM_Texture texture;
    const std::string error = ErrorOf([&] { gfx->LoadTexture(&texture, "bad.img"); });
    EXPECT_NE(error.find("D3DXERR_INVALIDDATA (file:bad.img)"), std::string::npos) << error;
  }
}

TEST_F(GfxTest, TexturesOfOneUnchangedFileShareTheirImage) {
  ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
  const uint32_t colours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u, 0xFFFFFFFFu, 0xFF102030u};
  WriteWholeFile("shared.tga", Tga(2, 24, false, colours));
  RVM_Texture first, second, third;
  gfx->LoadTexture(&first, "shared.tga");
  const int created = gfx->GetCreatedTextureCount();
  gfx->LoadTexture(&second, "shared.tga");
  EXPECT_EQ(second.GetD3DTexture(), first.GetD3DTexture());
  EXPECT_EQ(gfx->GetCreatedTextureCount(), created);
  EXPECT_EQ(second.GetImageWidth(), 3.0f);
  // Rewritten with another length: a new image under a new key.
  WriteWholeFile("shared.tga", Tga(2, 32, false, colours));
  gfx->LoadTexture(&third, "shared.tga");
  EXPECT_NE(third.GetD3DTexture(), first.GetD3DTexture());
  EXPECT_EQ(gfx->GetCreatedTextureCount(), created + 1);
  first.Release();
  EXPECT_NE(second.GetD3DTexture(), nullptr);
  EXPECT_EQ(PixelOf(second, 2, 0), 0xFF0000FFu);
}
