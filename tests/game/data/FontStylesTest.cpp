// The font styles of cfg/fonts.cfg: defaults, the glyph grid, colours and offsets, updates in
// place and the logged problems.
#include <SDL.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "DeviceAssetsTest.h"
#include "core/TextDatabase.h"
#include "engine/gfx/RVM_FontStyles.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameConfig.h"
#include "game/control/GameCtrl.h"

namespace {

// A 32-bit DDS of 40 x 30 pixels: a 10 x 3 grid of 4 x 10 cells; glyph 0 covers columns 1
// and 2 of its cell, every other cell is blank.
void WriteGlyphTexture(const char* path) {
  const int width = 40, height = 30;
  uint32_t header[32] = {};
  header[0] = 0x20534444;
  header[1] = 124;
  header[2] = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000;
  header[3] = height;
  header[4] = width;
  header[5] = width * 4;
  header[19] = 32;
  header[20] = 0x40 | 0x1;
  header[22] = 32;
  header[23] = 0x00FF0000;
  header[24] = 0x0000FF00;
  header[25] = 0x000000FF;
  header[26] = 0xFF000000;
  header[27] = 0x1000;
  std::vector<uint32_t> pixels(size_t(width) * height, 0);
  for (int y = 0; y < 10; ++y) pixels[size_t(y) * width + 1] = pixels[size_t(y) * width + 2] = 0xFFFFFFFFu;
  std::FILE* file = std::fopen(path, "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(header, sizeof header, 1, file);
  std::fwrite(pixels.data(), 4, pixels.size(), file);
  std::fclose(file);
}

class FontStylesTest : public DeviceAssetsTest {
 protected:
  void SetUp() override {
    DeviceAssetsTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories("fonts/en");
    WriteGlyphTexture("fonts/grid.dds");
    WriteGlyphTexture("fonts/en/grid.dds");
    FreeFontStyles();
  }
  void TearDown() override {
    FreeFontStyles();
    DeviceAssetsTest::TearDown();
  }
  void Fonts(const std::string& text) { WriteNewer("cfg/fonts.cfg", text); }

  // The demo's fonts configuration and glyph grid, loaded as the program loads them: with the
  // localisation database open, which holds their character set. Returns the configuration.
  std::string LoadDemoFonts() {
    std::filesystem::create_directories("graphics/fonts");
    std::filesystem::copy_file(std::string(BRASK_BUILD_DATA_DIR) + "/graphics/fonts/brask_font.dds",
                               "graphics/fonts/brask_font.dds", std::filesystem::copy_options::overwrite_existing);
    const std::string text = ReadWholeFile(std::string(BRASK_BUILD_DATA_DIR) + "/cfg/fonts.cfg");
    Fonts(text);
    InitializeTextDatabase();
    EXPECT_TRUE(g_TextDatabase->Open((std::string(BRASK_BUILD_DATA_DIR) + "/lang/en/localisation.db").c_str()));
    GameCtrl::LoadFonts();
    g_TextDatabase->Close();
    return text;
  }
};

TEST_F(FontStylesTest, MakesStylesWithTheirDefaultsAndGrid) {
  Fonts("#a\ndesc=\"Small\"\nfile=\"fonts\\grid.dds\"\ncharset=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\ndimX=10\n"
        "col=1,0.5,0\nsize=0.8\noffX=5\n");
  GameCtrl::LoadFonts();
  FontStyle* style = FindFontStyle("small");
  ASSERT_NE(style, nullptr);
  EXPECT_STREQ(style->name.CStr(), "Small");
  RVM_Font& font = style->font;
  EXPECT_EQ(font.GetGlyphCount(), 26);      // the charset's characters
  EXPECT_EQ(font.charMap.GlyphOf('C'), 2);
  EXPECT_EQ(font.colour, 0xFFFF8000u);      // each channel x 255 + 0.5, alpha 255
  EXPECT_EQ(font.scale, 0.8f);
  EXPECT_EQ(font.offsetX, 5.0f);
  EXPECT_EQ(font.offsetY, 0.0f);
  EXPECT_EQ(font.baseline, 0.75f);
  // 26 characters in 10 columns make 3 rows of 10 x 3 = 4 x 10 pixel cells.
  EXPECT_EQ(font.glyphRects[0].left, 1);
  EXPECT_EQ(font.glyphRects[0].right, 3);
  EXPECT_EQ(font.glyphRects[0].top, 0);
  EXPECT_EQ(font.glyphRects[0].bottom, 10);
  EXPECT_EQ(font.leftTrim[0], 0.0f);
  EXPECT_EQ(font.rightTrim[0], 0.0f);
  // A blank cell: an empty rectangle in its middle, advancing by 0.3 of the cell width.
  EXPECT_EQ(font.glyphRects[11].left, 6);
  EXPECT_EQ(font.glyphRects[11].right, 6);
  EXPECT_EQ(font.glyphRects[11].top, 10);
  EXPECT_FLOAT_EQ(font.leftTrim[11], -0.6f);
  EXPECT_FLOAT_EQ(font.rightTrim[11], -0.6f);

  // A reload updates the style in place: -999 keeps the font's own offset.
  Fonts("#a\ndesc=\"Small\"\nfile=\"fonts\\grid.dds\"\ncharset=\"AB\"\noffX=-999\noffY=0\n"
        "#b\ndesc=\"Big\"\nfile=\"fonts\\grid.dds\"\n");
  GameCtrl::LoadFonts();
  EXPECT_EQ(FindFontStyle("Small"), style);
  EXPECT_EQ(font.offsetX, 5.0f);
  EXPECT_EQ(font.offsetY, 0.0f);
  EXPECT_EQ(font.scale, 1.0f);
  EXPECT_NE(FindFontStyle("Big"), nullptr);
  EXPECT_EQ(FindFontStyle("Medium"), nullptr);
}

TEST_F(FontStylesTest, WithoutADeviceNoCharsetIsLaidOut) {
  // The dedicated server has no graphics device: its fonts have no glyphs to map.
  g_Gfx = nullptr;
  Fonts("#a\ndesc=\"Small\"\nfile=\"fonts\\grid.dds\"\ncharset=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\ndimX=10\nsize=0.8\n");
  GameCtrl::LoadFonts();
  FontStyle* style = FindFontStyle("Small");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->font.GetGlyphCount(), 0);
  EXPECT_EQ(style->font.scale, 0.8f);
  EXPECT_EQ(Log().find("Charset longer"), std::string::npos) << Log();
}

TEST_F(FontStylesTest, ProblemsAreLoggedAndSkipTheEntry) {
  const char config[] = "langdir=\"en\"\n";
  ASSERT_EQ(g_GameConfig.LoadFromMemory(int(sizeof config - 1), config), 0);
  Fonts("#a\ndesc=\"NoFile\"\ncharset=\"A\"\n"
        "#b\ndesc=\"Lang\"\nfile=\"fonts\\LANG\\grid.dds\"\ncharset=\"AB\"\n"
        "#c\ndesc=\"Db\"\nfile=\"fonts\\grid.dds\"\ncharset=\"DB:nothing\"\nsize=2\n"
        "#d\ndesc=\"Lost\"\nfile=\"fonts\\lost.dds\"\ncharset=\"AB\"\nsize=2\n");
  GameCtrl::LoadFonts();
  EXPECT_EQ(FindFontStyle("NoFile")->font.GetGlyphCount(), 0);
  EXPECT_TRUE(Logged("Font entry 'NoFile' without 'file'"));
  // Setting a style left without a font names the file and the style.
  EXPECT_NE(std::string(FindFontStyle("NoFile")->font.definedAt.CStr()).find("line: 1 (style 'NoFile')"),
            std::string::npos)
      << FindFontStyle("NoFile")->font.definedAt.CStr();
  EXPECT_EQ(FindFontStyle("Lang")->font.GetGlyphCount(), 2);  // found in fonts\en
  FontStyle* db = FindFontStyle("Db");
  EXPECT_TRUE(Logged("Font character set entry not found in database (font:'Db')"));
  EXPECT_GT(db->font.GetGlyphCount(), 0);  // made, but without character map or size
  EXPECT_FALSE(db->font.charMap.IsPresent());
  EXPECT_EQ(db->font.scale, 1.0f);
  // A glyph texture that does not load leaves its style without a font; the others load.
  EXPECT_EQ(FindFontStyle("Lost")->font.GetGlyphCount(), 0);
  EXPECT_EQ(FindFontStyle("Lost")->font.scale, 1.0f);
  EXPECT_NE(Log().find("lost.dds"), std::string::npos);  // reported by the graphics layer

  // Unchanged file: nothing is read again.
  ResetLog();
  WriteLog("again");
  GameCtrl::LoadFonts();
  EXPECT_FALSE(Logged("Font entry 'NoFile' without 'file'"));
}

// Numbers beyond every sane size neither overflow nor allocate: a grid of more cells than glyph
// indices can name is warned about with the file and keys and skips its entry; margins, blank
// and least widths keep the glyphs inside the texture.
TEST_F(FontStylesTest, HostileSizesAreBoundedBeforeAllocation) {
  struct Case {
    const char* keys;
    bool made;
  } cases[] = {
      {"dimX=65536\ndimY=65536\n", false}, {"dimX=46000\ndimY=46000\n", false},
      {"dimX=1e999\n", false},             {"dimX=-1e999\ndimY=1e999\n", false},
      {"dimX=65535\ndimY=1\n", true},      {"minwidth=2147483647\n", true},
      {"minwidth=-1e999\n", true},          {"bottom=-1e999\n", true},
      {"top=1e999\nbottom=1e999\n", true}, {"top=-1e999\n", true},
      {"SpaceSize=1e999\n", true},          {"SpaceSize=-1e999\n", true},
      {"col=1e999,-1e999,0\nsize=1e999\n", true},
  };
  for (const Case& c : cases) {
    ResetLog();
    FreeFontStyles();
    Fonts(std::string("#a\ndesc=\"Hostile\"\nfile=\"fonts\\grid.dds\"\ncharset=\"AB\"\n") + c.keys);
    GameCtrl::LoadFonts();
    FontStyle* style = FindFontStyle("Hostile");
    ASSERT_NE(style, nullptr) << c.keys;
    const RVM_Font& font = style->font;
    EXPECT_EQ(font.GetGlyphCount() > 0, c.made) << c.keys;
    if (!c.made) {
      EXPECT_NE(Log().find("('dimX', 'dimY') in entry 'Hostile' of file 'cfg/fonts.cfg' has more than 65535 cells"),
                std::string::npos)
          << c.keys << Log();
    }
    for (int i = 0; i < font.GetGlyphCount(); ++i) {
      const RVM_GlyphRect& r = font.glyphRects[i];
      EXPECT_TRUE(0 <= r.left && r.left <= r.right && r.right <= 40) << c.keys << " glyph " << i;
      EXPECT_TRUE(0 <= r.top && r.top <= r.bottom && r.bottom <= 30) << c.keys << " glyph " << i;
    }
  }
}

// The graphics layer refuses an oversized grid itself, before the texture is loaded.
TEST_F(FontStylesTest, GridFontRefusesTooManyCells) {
  RVM_Font font;
  bool refused = false;
  try {
    gfx->LoadFont(&font, "fonts\\grid.dds", 46000, 46000, 50, 0.0f, 0.2f, 0.3f, 0);
  } catch (const RVM_Error&) {
    refused = true;
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(font.GetGlyphCount(), 0);
  EXPECT_NE(Log().find("Font grid of 46000 x 46000 cells in 'fonts\\grid.dds' is too large (at most 65535 glyphs)"),
            std::string::npos)
      << Log();
  ASSERT_EQ(gfx->LoadFont(&font, "fonts\\grid.dds", 10, 3, 50, 0.0f, 0.2f, 0.3f, 2147483647), 1);
  EXPECT_EQ(font.GetGlyphCount(), 30);
  EXPECT_EQ(font.glyphRects[0].right, 3);  // the least width widens by the trims, not the rectangle
  EXPECT_LT(font.leftTrim[0], -1.0e9f);
}

}  // namespace

// The demo's own styles on the demo's glyph grid: every character of a server address has its
// own glyph with ink, where the grid draws it, and even the narrow dot and colon advance far
// enough to be told apart from the digits beside them.
TEST_F(FontStylesTest, TheDemoFontShowsTheCharactersOfAnAddress) {
  LoadDemoFonts();
  for (const char* name : {"Small", "Medium", "Big"}) {
    SCOPED_TRACE(name);
    FontStyle* style = FindFontStyle(name);
    ASSERT_NE(style, nullptr);
    RVM_Font& font = style->font;
    for (const char c : std::string("192.0.2.2:6705 gq")) {
      SCOPED_TRACE(std::string(1, c));
      EXPECT_TRUE(font.HasGlyph(c));
      const int glyph = font.charMap.GlyphOf(c);
      EXPECT_EQ(glyph, c - ' ');
      if (c == ' ' || glyph < 0 || glyph >= font.GetGlyphCount()) continue;
      EXPECT_GT(font.glyphRects[glyph].right, font.glyphRects[glyph].left) << "no ink";
      // Its advance keeps it apart from its neighbours: at least six pixels of the grid.
      const float advance =
          float(font.glyphRects[glyph].right - font.glyphRects[glyph].left) - (font.leftTrim[glyph] + font.rightTrim[glyph]);
      EXPECT_GE(advance, 6.0f);
    }
  }
}

// Every style of the demo's fonts configuration, with its character set as the program reads
// it (the localisation database open), has a glyph with ink for every printable ASCII
// character, in the grid cell of its code: what a player or developer types shows, the double
// quote of a script's string and the braces of its blocks too.
TEST_F(FontStylesTest, EveryDemoFontHasAGlyphForEveryPrintableAsciiCharacter) {
  const std::string text = LoadDemoFonts();
  EXPECT_EQ(Log().find("not found"), std::string::npos) << Log();
  int styles = 0;
  for (size_t at = text.find("\ndesc=\""); at != std::string::npos; at = text.find("\ndesc=\"", at + 1)) {
    const size_t begin = at + 7;
    const std::string name = text.substr(begin, text.find('"', begin) - begin);
    SCOPED_TRACE(name);
    ++styles;
    FontStyle* style = FindFontStyle(name.c_str());
    ASSERT_NE(style, nullptr);
    RVM_Font& font = style->font;
    for (int c = 32; c < 127; ++c) {
      SCOPED_TRACE(std::string(1, char(c)));
      EXPECT_TRUE(font.HasGlyph(c));
      const int glyph = font.charMap.GlyphOf(char16_t(c));
      EXPECT_EQ(glyph, c - ' ');
      if (c == ' ' || glyph < 0 || glyph >= font.GetGlyphCount()) continue;
      EXPECT_GT(font.glyphRects[glyph].right, font.glyphRects[glyph].left) << "no ink";
    }
  }
  EXPECT_EQ(styles, 5);
}
