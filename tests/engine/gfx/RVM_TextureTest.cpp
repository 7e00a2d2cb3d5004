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
