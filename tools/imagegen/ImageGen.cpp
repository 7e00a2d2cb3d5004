// imagegen <data folder>: writes the demo game's images below the folder: the start-up
// logo as an uncompressed 32-bit ".dds", the GUI's buttons, cursors, scroll bar and check
// box parts, the start menu's windows and arrow buttons, the levels' floor and wall
// textures, the items' pictures and the effects' particles as ".png", the highlights' glows
// as ".jpg", the log's background as ".tga", the models' textures as opaque ".dds" (wood, stone, cloth, skin, bone, steel) and
// the glyph grid of the game's font. Every image is drawn from a few shapes and a fixed hash for grain, so the output
// is the same on every run.

#include <png.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/DataFolderArgument.h"

namespace {

struct Image {
  int width, height;
  std::vector<uint32_t> pixels;  // ARGB
  Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  void Fill(int x0, int y0, int x1, int y1, uint32_t colour) {
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) at(x, y) = colour;
  }
  void Frame(uint32_t colour) {
    Fill(0, 0, width, 1, colour);
    Fill(0, height - 1, width, height, colour);
    Fill(0, 0, 1, height, colour);
    Fill(width - 1, 0, width, height, colour);
  }
  void Shape(const std::function<bool(int, int)>& inside, uint32_t colour) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (inside(x, y)) at(x, y) = colour;
  }
};

// With alpha the pixel format has an alpha channel; without, the images are opaque (the
// models' textures, which must not make their materials transparent).
bool WriteDds(const std::string& path, const Image& image, bool alpha = true) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  uint32_t header[32] = {};
  header[0] = 0x20534444;  // "DDS "
  header[1] = 124;
  header[2] = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000;  // caps, height, width, pitch, pixel format
  header[3] = uint32_t(image.height);
  header[4] = uint32_t(image.width);
  header[5] = uint32_t(image.width) * 4;
  header[19] = 32;                     // pixel format size
  header[20] = alpha ? 0x40 | 0x1 : 0x40;  // RGB, with alpha or without
  header[22] = 32;                     // bits
  header[23] = 0x00FF0000;
  header[24] = 0x0000FF00;
  header[25] = 0x000000FF;
  header[26] = alpha ? 0xFF000000 : 0;
  header[27] = 0x1000;                 // texture
  bool ok = std::fwrite(header, sizeof header, 1, file) == 1;
  for (uint32_t pixel : image.pixels) {
    uint8_t bgra[4] = {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16), uint8_t(pixel >> 24)};
    ok = ok && std::fwrite(bgra, 4, 1, file) == 1;
  }
  return std::fclose(file) == 0 && ok;
}

bool WritePng(const std::string& path, const Image& image) {
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  png.width = uint32_t(image.width);
  png.height = uint32_t(image.height);
  png.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> bytes(image.pixels.size() * 4);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    uint32_t p = image.pixels[i];
    bytes[i * 4 + 0] = uint8_t(p);
    bytes[i * 4 + 1] = uint8_t(p >> 8);
    bytes[i * 4 + 2] = uint8_t(p >> 16);
    bytes[i * 4 + 3] = uint8_t(p >> 24);
  }
  return png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

// An opaque ".jpg" of the image's colours (its alpha is dropped), at a fixed quality.
bool WriteJpeg(const std::string& path, const Image& image) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct jpeg = {};
  jpeg_error_mgr errors = {};
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_compress(&jpeg);
  jpeg_stdio_dest(&jpeg, file);
  jpeg.image_width = JDIMENSION(image.width);
  jpeg.image_height = JDIMENSION(image.height);
  jpeg.input_components = 3;
  jpeg.in_color_space = JCS_RGB;
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, 90, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  std::vector<JSAMPLE> row(size_t(image.width) * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.pixels[size_t(y) * image.width + x];
      row[size_t(x) * 3 + 0] = JSAMPLE(p >> 16);
      row[size_t(x) * 3 + 1] = JSAMPLE(p >> 8);
      row[size_t(x) * 3 + 2] = JSAMPLE(p);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&jpeg, rows, 1);
  }
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  return std::fclose(file) == 0;
}

// An uncompressed 32-bit ".tga" with alpha, its rows from the top (image descriptor bit 5).
bool WriteTga(const std::string& path, const Image& image) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  uint8_t header[18] = {};
  header[2] = 2;  // uncompressed true colour
  header[12] = uint8_t(image.width);
  header[13] = uint8_t(image.width >> 8);
  header[14] = uint8_t(image.height);
  header[15] = uint8_t(image.height >> 8);
  header[16] = 32;
  header[17] = 0x20 | 8;  // top-left origin, 8 alpha bits
  bool ok = std::fwrite(header, sizeof header, 1, file) == 1;
  for (uint32_t pixel : image.pixels) {
    uint8_t bgra[4] = {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16), uint8_t(pixel >> 24)};
    ok = ok && std::fwrite(bgra, 4, 1, file) == 1;
  }
  return std::fclose(file) == 0 && ok;
}

Image Logo() {
  // A rounded orange bar with a dark "M" block, on a transparent background.
  Image image(128, 32);
  image.Shape([](int x, int y) {
    float dx = std::max(0.0f, std::fabs(x - 63.5f) - 48.0f), dy = std::max(0.0f, std::fabs(y - 15.5f) - 0.0f);
    return dx * dx + dy * dy <= 14.0f * 14.0f;
  }, 0xFFE08020);
  image.Fill(20, 8, 24, 24, 0xFF402008);
  image.Fill(32, 8, 36, 24, 0xFF402008);
  image.Fill(24, 10, 32, 14, 0xFF402008);
  return image;
}

Image Cross(int size, uint32_t background, uint32_t colour) {
  Image image(size, size, background);
  image.Frame(0xFF202020);
  image.Shape([size](int x, int y) { return x > 2 && y > 2 && x < size - 3 && y < size - 3 && (std::abs(x - y) <= 1 || std::abs(x + y - size + 1) <= 1); }, colour);
  return image;
}

Image Cursor(uint32_t colour) {
  Image image(32, 32);
  image.Shape([](int x, int y) { return x <= y && x + y / 2 < 24 && y < 24; }, 0xFF000000);
  image.Shape([](int x, int y) { return x >= 1 && x + 1 <= y && x + y / 2 < 22 && y < 22; }, colour);
  return image;
}

Image Panel(int width, int height, uint32_t fill, uint32_t frame) {
  Image image(width, height, fill);
  image.Frame(frame);
  return image;
}

// An arrow button of the start menu pointing left or right, 24 x 30.
Image SideArrow(bool right, uint32_t fill, uint32_t arrow) {
  Image image = Panel(24, 30, fill, 0xFF202830);
  image.Shape([right](int x, int y) {
    const int reach = right ? x - 6 : 17 - x;  // from the arrow's base towards its tip
    return reach >= 0 && reach <= 11 && std::abs(y - 15) <= 11 - reach;
  }, arrow);
  return image;
}

// A portrait of the player list, 64 x 64: a head and shoulders in the class's colour on a
// dark ground; the dead variant is grey with a red cross.
Image Portrait(uint32_t colour, bool dead) {
  Image image = Panel(64, 64, 0xFF20242C, 0xFF8090A0);
  const uint32_t figure = dead ? 0xFF606060 : colour;
  image.Shape([](int x, int y) { return (x - 32) * (x - 32) + (y - 24) * (y - 24) <= 110; }, figure);
  image.Shape([](int x, int y) { return y >= 40 && y < 63 && std::abs(x - 32) <= (y - 40) / 2 + 12; }, figure);
  if (dead)
    image.Shape([](int x, int y) { return x > 8 && x < 56 && (std::abs(x - y) <= 2 || std::abs(x + y - 64) <= 2); },
                0xFFC03030);
  return image;
}

// A window of the menus: a dark panel with a lighter frame and a band along its top.
Image MenuWindow(int width, int height) {
  Image image = Panel(width, height, 0xE0182028, 0xFF8090A0);
  image.Fill(1, 1, width - 1, 3, 0xFF405060);
  image.Fill(2, height - 2, width - 2, height - 1, 0xFF101418);
  return image;
}

// The start menu's button that turns a single-player character into a multiplayer one: two
// small figures, 32 x 32.
Image ConvertButton(uint32_t fill, uint32_t figure) {
  Image image = Panel(32, 32, fill, 0xFF202830);
  for (int cx : {11, 21}) {
    image.Shape([cx](int x, int y) { return (x - cx) * (x - cx) + (y - 10) * (y - 10) <= 9; }, figure);
    image.Fill(cx - 3, 15, cx + 4, 26, figure);
  }
  return image;
}

// One of the nine pieces of the text windows' frame (the class panel of the start menu), 16 x
// 16: the panel's colour with a light rim on the outer sides the piece has.
Image TextWindowPart(bool top, bool right, bool bottom, bool left) {
  Image image(16, 16, 0xE0182028);
  if (top) image.Fill(0, 0, 16, 2, 0xFF8090A0);
  if (bottom) image.Fill(0, 14, 16, 16, 0xFF8090A0);
  if (left) image.Fill(0, 0, 2, 16, 0xFF8090A0);
  if (right) image.Fill(14, 0, 16, 16, 0xFF8090A0);
  return image;
}

// One piece of the book's frame (the book window and the start menu's question boxes):
// parchment with a brown rim on the outer sides the piece has, rim as thick as the piece
// is on that side.
Image BookWindowPart(int width, int height, bool top, bool right, bool bottom, bool left) {
  Image image(width, height, 0xF0D8C8A0);
  if (top) image.Fill(0, 0, width, 3, 0xFF6A4A28);
  if (bottom) image.Fill(0, height - 3, width, height, 0xFF6A4A28);
  if (left) image.Fill(0, 0, 2, height, 0xFF6A4A28);
  if (right) image.Fill(width - 3, 0, width, height, 0xFF6A4A28);
  return image;
}

// The error window's frame corner, cut into its corners and edges by the window: a dark
// panel with a rounded light rim in the top left.
Image SizeableCorner() {
  Image image(72, 72, 0xF0181C24);
  image.Shape([](int x, int y) {
    const int dx = std::max(0, 16 - x), dy = std::max(0, 16 - y);
    const int d = dx * dx + dy * dy;
    return (x < 4 || y < 4) ? d <= 16 * 16 : (d >= 12 * 12 && d <= 16 * 16);
  }, 0xFFB0A080);
  image.Shape([](int x, int y) {
    const int dx = std::max(0, 16 - x), dy = std::max(0, 16 - y);
    return dx * dx + dy * dy > 16 * 16;
  }, 0x00000000);
  return image;
}

// A bookmark of the mission log: a ribbon with a notched end.
Image Bookmark(bool over) {
  Image image = Panel(24, 48, over ? 0xFFC05040 : 0xFF903028, 0xFF401010);
  image.Shape([](int x, int y) { return y >= 36 && std::abs(x - 12) <= y - 36; }, 0x00000000);
  return image;
}

Image Arrow() {
  Image image = Panel(24, 24, 0xFF506070, 0xFF202830);
  image.Shape([](int x, int y) { return y >= 7 && y <= 16 && std::abs(x - 12) <= (y - 7); }, 0xFFE0E0E0);
  return image;
}


// A floor texture of 64 x 64: a base colour varied by a fixed pseudo-random speckle, with
// the pattern drawn over it; the same on every run.
Image FloorTexture(uint32_t base, int spread, uint32_t seed, const std::function<int(int, int)>& pattern) {
  Image image(64, 64);
  uint32_t state = seed;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = int((state >> 24) % uint32_t(2 * spread + 1)) - spread + pattern(x, y);
      uint32_t colour = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8)
        colour |= uint32_t(std::clamp(int((base >> shift) & 0xFF) + noise, 0, 255)) << shift;
      image.at(x, y) = colour;
    }
  return image;
}

// Stone joints: stones of size cells in rows offset by half a stone, dark joints between them.
int StoneJoints(int x, int y, int size) {
  const int row = y / size;
  const int column = (x + (row % 2) * size / 2) % size;
  return column < 2 || y % size < 2 ? -60 : 0;
}

// A wall texture, opaque: courses of blocks (bricks, stones) or vertical planks with dark
// joints; row 0 is the top of the wall.
Image WallTexture(int width, int height, uint32_t block, uint32_t joint, int blockWidth, int blockHeight) {
  Image image(width, height, block);
  for (int y = 0; y < height; ++y) {
    const int course = y / blockHeight;
    const int shift = (course % 2) * (blockWidth / 2);
    for (int x = 0; x < width; ++x) {
      const bool horizontal = y % blockHeight == 0;
      const bool vertical = (x + shift) % blockWidth == 0;
      if (horizontal || vertical) image.at(x, y) = joint;
      else if ((x / 4 + y / 4 + course) % 5 == 0) image.at(x, y) = block - 0x00101010u;
    }
  }
  return image;
}

Image PlankTexture(int width, int height, uint32_t wood, uint32_t joint, int plankWidth) {
  Image image(width, height, wood);
  image.Shape([plankWidth](int x, int) { return x % plankWidth == 0; }, joint);
  image.Shape([plankWidth](int x, int y) { return x % plankWidth == plankWidth / 2 && y % 16 < 2; }, joint);
  return image;
}

// --- model textures ----------------------------------------------------------------------

// A fixed hash of a position, 0 to 255.
int Hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2147483647u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return int((h ^ (h >> 16)) & 0xFF);
}

uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// The colour scaled by percent.
uint32_t Shade(uint32_t colour, int percent) {
  return Rgb(int((colour >> 16) & 0xFF) * percent / 100, int((colour >> 8) & 0xFF) * percent / 100,
             int(colour & 0xFF) * percent / 100);
}

// Vertical planks with grain and dark joints; with a band, two iron bands across them.
Image Planks(uint32_t wood, int planks, bool bands, int seed) {
  Image image(64, 64);
  const int width = 64 / planks;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int plank = x / width;
      const int grain = Hash(plank, y / 3, seed) / 16 + ((x + Hash(plank, 0, seed) / 32) % 7 == 0 ? -14 : 0);
      int percent = 86 + grain + (plank % 2) * 6;
      if (x % width == 0) percent = 45;
      image.at(x, y) = Shade(wood, percent);
    }
  if (bands) {
    for (int band : {10, 50}) {
      image.Fill(0, band, 64, band + 5, 0xFF3A3A40);
      for (int x = 4; x < 64; x += 12) image.Fill(x, band + 1, x + 2, band + 3, 0xFF8A8A90);
    }
  }
  image.Frame(Shade(wood, 40));
  return image;
}

// Rows of stone blocks with mortar between them.
Image Stones(uint32_t stone, int seed) {
  Image image(64, 64, 0xFF5A5650);
  for (int row = 0; row < 4; ++row)
    for (int column = -1; column < 3; ++column) {
      const int x0 = column * 24 + (row % 2) * 12, y0 = row * 16;
      const int percent = 80 + Hash(column + 5, row, seed) / 8;
      for (int y = y0 + 1; y < y0 + 15; ++y)
        for (int x = std::max(0, x0 + 1); x < std::min(64, x0 + 23); ++x)
          image.at(x, y) = Shade(stone, percent + Hash(x, y, seed) / 32 - 4);
    }
  return image;
}

// Woven cloth with a lighter hem and a belt.
Image Cloth(uint32_t cloth, uint32_t hem, int seed) {
  Image image(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.at(x, y) = Shade(cloth, ((x + y) % 4 < 2 ? 92 : 104) + Hash(x, y, seed) / 64);
  image.Fill(0, 0, 64, 5, hem);
  image.Fill(0, 59, 64, 64, hem);
  image.Fill(0, 28, 64, 34, 0xFF4A3020);
  image.Fill(28, 27, 36, 35, 0xFFD0B040);
  return image;
}

// Skin or bone with darker spots.
Image Spotted(uint32_t base, uint32_t spot, int seed) {
  Image image(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.at(x, y) = Shade(base, 90 + Hash(x / 2, y / 2, seed) / 20);
  for (int i = 0; i < 9; ++i) {
    const int cx = Hash(i, 1, seed) / 4, cy = Hash(i, 2, seed) / 4, r = 2 + Hash(i, 3, seed) / 64;
    image.Shape([=](int x, int y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, spot);
  }
  return image;
}

// Brushed steel: a vertical gradient with fine streaks.
Image Steel(int seed) {
  Image image(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int v = 150 + (32 - std::abs(y - 32)) * 2 + Hash(x, 0, seed) / 24;
      image.at(x, y) = Rgb(v, v, v + 8);
    }
  return image;
}

// Plaster between dark timber beams.
Image TimberWall(int seed) {
  Image image(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.at(x, y) = Shade(0xFFE0D4B8, 88 + Hash(x, y, seed) / 24);
  const uint32_t beam = 0xFF4A3220;
  image.Fill(0, 0, 64, 5, beam);
  image.Fill(0, 59, 64, 64, beam);
  image.Fill(0, 0, 5, 64, beam);
  image.Fill(59, 0, 64, 64, beam);
  image.Fill(30, 0, 34, 64, beam);
  image.Shape([](int x, int y) { return std::abs(x - y) <= 2 && x < 30; }, beam);
  return image;
}

// --- the character sheet and the skill tree ---------------------------------------------

// A sunken box inside a window: darker than the window with a dark rim.
void Sunken(Image& image, int x, int y, int w, int h) {
  image.Fill(x, y, x + w, y + h, 0xF0101418);
  image.Fill(x, y, x + w, y + 1, 0xFF080A0C);
  image.Fill(x, y, x + 1, y + h, 0xFF080A0C);
  image.Fill(x, y + h - 1, x + w, y + h, 0xFF506070);
  image.Fill(x + w - 1, y, x + w, y + h, 0xFF506070);
}

// The hero's side of the sheet and the trade window: the inventory grid and the three
// equipment slots.
void HeroItemPanel(Image& image) {
  Sunken(image, 60, 93, 300, 350);
  for (int x = 60 + 60; x < 360; x += 60) image.Fill(x, 94, x + 1, 442, 0xFF283038);
  for (int y = 93 + 70; y < 443; y += 70) image.Fill(61, y, 359, y + 1, 0xFF283038);
  Sunken(image, 362, 93, 100, 100);
  Sunken(image, 362, 191, 100, 155);
  Sunken(image, 312, 343, 150, 100);
}

// The character sheet, 880 x 600: the inventory grid, the three equipment slots, the stage of
// the hero's model and the box of the values, where the sheet's elements lie.
Image CharacterWindow() {
  Image image = MenuWindow(880, 600);
  HeroItemPanel(image);
  Sunken(image, 507, 94, 336, 480);
  Sunken(image, 52, 482, 410, 90);
  image.Fill(52, 86, 462, 88, 0xFF405060);
  return image;
}

// The skill tree, 880 x 600, with the bands under which the three kinds' icons lie.
Image SkillWindow() {
  Image image = MenuWindow(880, 600);
  Sunken(image, 40, 90, 800, 290);
  Sunken(image, 40, 415, 800, 50);
  Sunken(image, 40, 495, 800, 80);
  return image;
}

// The trade window, 880 x 600: the hero's grid and equipment slots on the left, the cash box
// below them; the stock's accordion on the right lies on the plain ground.
Image TradeWindow() {
  Image image = MenuWindow(880, 600);
  HeroItemPanel(image);
  Sunken(image, 60, 484, 200, 86);
  image.Fill(52, 86, 462, 88, 0xFF405060);
  image.Fill(500, 86, 820, 88, 0xFF405060);
  return image;
}

// The trade window's stock frame, 315 x 358: six columns and seven rows of cells.
Image TradeGrid() {
  Image image = Panel(315, 358, 0xFF141A20, 0xFF506070);
  for (int x = 4 + 51; x < 311; x += 51) image.Fill(x, 1, x + 1, 357, 0xFF283038);
  for (int y = 51; y < 357; y += 51) image.Fill(1, y, 314, y + 1, 0xFF283038);
  return image;
}

// A category selector of the trade window: 315 wide, the selected one taller and lighter.
Image TradeSelector(bool selected) {
  return Panel(315, selected ? 28 : 24, selected ? 0xFF506880 : 0xFF303C48, 0xFF182028);
}

// A square button with a plus, for spending an advance point.
Image PlusButton(int size, bool over) {
  Image image = Panel(size, size, over ? 0xFF5878A0 : 0xFF405060, 0xFF202830);
  const uint32_t sign = over ? 0xFFFFFFFF : 0xFFC0E0C0;
  image.Fill(3, size / 2 - 1, size - 3, size / 2 + 1, sign);
  image.Fill(size / 2 - 1, 3, size / 2 + 1, size - 3, sign);
  return image;
}

// The scrap-mode switch, 20 x 20: a broken blade.
Image ScrapButton(bool over) {
  Image image = Panel(20, 20, over ? 0xFF805040 : 0xFF604038, 0xFF202830);
  const uint32_t blade = over ? 0xFFFFFFFF : 0xFFD0D0D0;
  image.Shape([](int x, int y) { return std::abs(x - (19 - y)) <= 1 && x > 3 && x < 9; }, blade);
  image.Shape([](int x, int y) { return std::abs(x - (19 - y)) <= 1 && x > 10 && x < 17; }, blade);
  return image;
}

// The special item's use button, 48 x 48: a ring with a bright core.
Image TeleporterIcon() {
  Image image(48, 48);
  image.Shape([](int x, int y) {
    const int d = (x - 24) * (x - 24) + (y - 24) * (y - 24);
    return d <= 22 * 22 && d >= 15 * 15;
  }, 0xFF60A0E0);
  image.Shape([](int x, int y) { return (x - 24) * (x - 24) + (y - 24) * (y - 24) <= 6 * 6; }, 0xFFE0F0FF);
  return image;
}

// A skill icon, 64 x 64: a dark tile with the skill's figure.
Image SkillIcon(const std::function<bool(int, int)>& inside, uint32_t background, uint32_t figure) {
  Image image = Panel(64, 64, background, 0xFF101418);
  for (int y = 1; y < 63; ++y)
    for (int x = 1; x < 63; ++x)
      if (inside(x, y)) image.at(x, y) = Shade(figure, 120 - (x + y) / 2);
  return image;
}

bool StrikeShape(int x, int y) { return std::abs(x - y) <= 3 && x > 10 && x < 54; }
bool BoltShape(int x, int y) {
  const int d = (x - 40) * (x - 40) + (y - 24) * (y - 24);
  return d <= 12 * 12 || (std::abs((x - 40) + (y - 24)) <= 4 && x < 40 && x > 10);
}
bool DoubleBoltShape(int x, int y) { return BoltShape(x, y) || BoltShape(x - 8, y + 16); }
bool SkinShape(int x, int y) {
  return std::abs(x - 32) <= 20 - std::max(0, y - 40) && y > 10 && y < 58 && !(std::abs(x - 32) < 12 && y > 18 && y < 46);
}

// The marker over a skill that can be learned now, 64 x 64: a gold rim.
Image AdvanceMarker() {
  Image image(64, 64);
  image.Shape([](int x, int y) { return x < 3 || y < 3 || x > 60 || y > 60; }, 0xFFF0C030);
  return image;
}

// The level pips of a skill icon, 64 x 64: level n shows n small squares along the bottom.
Image LevelPips(int level) {
  Image image(64, 64);
  for (int i = 0; i < level; ++i) {
    image.Fill(6 + i * 10, 54, 13 + i * 10, 61, 0xFF101010);
    image.Fill(7 + i * 10, 55, 12 + i * 10, 60, 0xFFFFFFFF);
  }
  return image;
}

// --- item pictures -----------------------------------------------------------------------

// A 32 x 32 inventory picture on a transparent background: the shape in its colour, shaded
// from light at the top left to dark at the bottom right, with a dark outline.
Image ItemIcon(const std::function<bool(int, int)>& inside, uint32_t colour) {
  Image image(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (inside(x, y)) image.at(x, y) = Shade(colour, 125 - (x + y) * 3 / 2);
  Image outlined = image;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      if (image.at(x, y) != 0) continue;
      bool edge = false;
      for (int d = 0; d < 4; ++d) {
        const int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
        edge = edge || (nx >= 0 && ny >= 0 && nx < 32 && ny < 32 && image.at(nx, ny) != 0);
      }
      if (edge) outlined.at(x, y) = 0xFF181410;
    }
  return outlined;
}

// A blade from the bottom left to the top right with a cross guard and a grip.
bool SwordShape(int x, int y) {
  const bool blade = std::abs(x + y - 31) <= 1 && x >= 10 && x <= 28;
  const bool guard = std::abs(x - y + 13) <= 1 && x >= 5 && x <= 13;
  const bool grip = std::abs(x + y - 31) <= 1 && x >= 3 && x < 9;
  return blade || guard || grip;
}
bool GemShape(int x, int y) { return std::abs(x - 16) + std::abs(y - 16) * 4 / 3 <= 11; }
bool ArmourShape(int x, int y) {
  const bool body = x >= 8 && x <= 23 && y >= 8 && y <= 28;
  const bool shoulders = y >= 5 && y <= 12 && x >= 3 && x <= 28 && !(x >= 13 && x <= 18 && y <= 9);
  return body || shoulders;
}
bool CapShape(int x, int y) {
  const int dx = x - 16, dy = y - 20;
  return (dy <= 0 && dx * dx + dy * dy * 2 <= 150) || (y >= 20 && y <= 23 && x >= 3 && x <= 28);
}
bool FlaskShape(int x, int y) {
  const int dx = x - 16, dy = y - 20;
  return dx * dx + dy * dy <= 64 || (x >= 13 && x <= 18 && y >= 4 && y <= 13);
}
bool CoinsShape(int x, int y) {
  // Three coins lying on each other, seen from above at a slant.
  const int centres[3][2] = {{10, 22}, {22, 22}, {16, 14}};
  for (const auto& c : centres) {
    const int dx = x - c[0], dy = (y - c[1]) * 2;
    if (dx * dx + dy * dy <= 64) return true;
  }
  return false;
}
bool BucketShape(int x, int y) {
  const bool pail = y >= 12 && y <= 28 && std::abs(x - 16) <= 7 + (28 - y) / 4;
  const int dx = x - 16, dy = y - 12;
  const bool handle = y <= 12 && std::abs(dx * dx + dy * dy - 81) <= 12;
  return pail || handle;
}
// A ring at the top left and a shaft with two teeth down to the bottom right.
bool KeyShape(int x, int y) {
  const int dx = x - 10, dy = y - 10;
  const bool ring = std::abs(dx * dx + dy * dy - 36) <= 10;
  const bool shaft = std::abs(x - y) <= 1 && x >= 14 && x <= 27;
  const bool teeth = (std::abs(x + y - 44) <= 1 || std::abs(x + y - 50) <= 1) && x >= 22 && x <= 28 && y <= x;
  return ring || shaft || teeth;
}

// --- the font ----------------------------------------------------------------------------

// The glyph patterns of the characters from space to '~' (95 of them), five rows of five
// pixels each; lower-case letters have their own, smaller shapes.
const char* const kGlyphs[95] = {
    ".....|.....|.....|.....|.....", "..X..|..X..|..X..|.....|..X..", ".X.X.|.X.X.|.....|.....|.....",
    ".X.X.|XXXXX|.X.X.|XXXXX|.X.X.", ".XXXX|X.X..|.XXX.|..X.X|XXXX.", "XX..X|XX.X.|..X..|.X.XX|X..XX",
    ".XX..|X..X.|.XX..|X..X.|.XX.X", "..X..|..X..|.....|.....|.....", "...X.|..X..|..X..|..X..|...X.",
    ".X...|..X..|..X..|..X..|.X...", ".....|.X.X.|..X..|.X.X.|.....", ".....|..X..|.XXX.|..X..|.....",
    ".....|.....|.....|..X..|.X...", ".....|.....|.XXX.|.....|.....", ".....|.....|.....|.....|..X..",
    "....X|...X.|..X..|.X...|X....", ".XXX.|X..XX|X.X.X|XX..X|.XXX.", "..X..|.XX..|..X..|..X..|.XXX.",
    ".XXX.|X...X|..XX.|.X...|XXXXX", "XXXX.|....X|.XXX.|....X|XXXX.", "X..X.|X..X.|XXXXX|...X.|...X.",
    "XXXXX|X....|XXXX.|....X|XXXX.", ".XXX.|X....|XXXX.|X...X|.XXX.", "XXXXX|...X.|..X..|.X...|.X...",
    ".XXX.|X...X|.XXX.|X...X|.XXX.", ".XXX.|X...X|.XXXX|....X|.XXX.", ".....|..X..|.....|..X..|.....",
    ".....|..X..|.....|..X..|.X...", "...X.|..X..|.X...|..X..|...X.", ".....|XXXXX|.....|XXXXX|.....",
    ".X...|..X..|...X.|..X..|.X...", ".XXX.|X...X|..XX.|.....|..X..", ".XXX.|X.XXX|X.X.X|X.XXX|.XX..",
    ".XXX.|X...X|XXXXX|X...X|X...X", "XXXX.|X...X|XXXX.|X...X|XXXX.", ".XXXX|X....|X....|X....|.XXXX",
    "XXXX.|X...X|X...X|X...X|XXXX.", "XXXXX|X....|XXXX.|X....|XXXXX", "XXXXX|X....|XXXX.|X....|X....",
    ".XXXX|X....|X.XXX|X...X|.XXXX", "X...X|X...X|XXXXX|X...X|X...X", ".XXX.|..X..|..X..|..X..|.XXX.",
    "....X|....X|....X|X...X|.XXX.", "X..X.|X.X..|XXX..|X..X.|X...X", "X....|X....|X....|X....|XXXXX",
    "X...X|XX.XX|X.X.X|X...X|X...X", "X...X|XX..X|X.X.X|X..XX|X...X", ".XXX.|X...X|X...X|X...X|.XXX.",
    "XXXX.|X...X|XXXX.|X....|X....", ".XXX.|X...X|X...X|X..XX|.XXXX", "XXXX.|X...X|XXXX.|X..X.|X...X",
    ".XXXX|X....|.XXX.|....X|XXXX.", "XXXXX|..X..|..X..|..X..|..X..", "X...X|X...X|X...X|X...X|.XXX.",
    "X...X|X...X|X...X|.X.X.|..X..", "X...X|X...X|X.X.X|XX.XX|X...X", "X...X|.X.X.|..X..|.X.X.|X...X",
    "X...X|.X.X.|..X..|..X..|..X..", "XXXXX|...X.|..X..|.X...|XXXXX", ".XX..|.X...|.X...|.X...|.XX..",
    "X....|.X...|..X..|...X.|....X", "..XX.|...X.|...X.|...X.|..XX.", "..X..|.X.X.|.....|.....|.....",
    ".....|.....|.....|.....|XXXXX", ".X...|..X..|.....|.....|.....", ".....|.XXX.|X..X.|X..X.|.XXXX",
    "X....|XXXX.|X...X|X...X|XXXX.", ".....|.XXX.|X....|X....|.XXX.", "....X|.XXXX|X...X|X...X|.XXXX",
    ".....|.XXX.|XXXXX|X....|.XXX.", "..XX.|.X...|XXX..|.X...|.X...", ".....|.XXXX|X...X|.XXXX|XXXX.",
    "X....|XXXX.|X...X|X...X|X...X", "..X..|.....|..X..|..X..|..X..", "...X.|.....|...X.|X..X.|.XX..",
    "X....|X..X.|XXX..|X..X.|X...X", ".X...|.X...|.X...|.X...|..XX.", ".....|XX.X.|X.X.X|X.X.X|X...X",
    ".....|XXXX.|X...X|X...X|X...X", ".....|.XXX.|X...X|X...X|.XXX.", ".....|XXXX.|X...X|XXXX.|X....",
    ".....|.XXXX|X...X|.XXXX|....X", ".....|X.XX.|XX...|X....|X....", ".....|.XXXX|.XX..|...XX|XXXX.",
    ".X...|XXXX.|.X...|.X...|..XX.", ".....|X...X|X...X|X...X|.XXXX", ".....|X...X|X...X|.X.X.|..X..",
    ".....|X...X|X.X.X|X.X.X|.X.X.", ".....|X...X|.XXX.|.XXX.|X...X", ".....|X...X|.XXXX|....X|.XXX.",
    ".....|XXXXX|...X.|.XX..|XXXXX", "...X.|..X..|.XX..|..X..|...X.", "..X..|..X..|..X..|..X..|..X..",
    ".X...|..X..|..XX.|..X..|.X...", ".....|.X...|X.X.X|...X.|....."};

// The font's glyph grid: 16 columns and 8 rows of 16 x 16 cells holding the characters from
// space to '~' in code order (the last two rows empty), each pattern drawn with 2 x 2 pixel dots from (3, 2) of its
// cell, white with a dark shadow, on a transparent background.
Image FontGrid() {
  Image image(256, 128);
  for (int i = 0; i < 95; ++i) {
    const int cellX = (i % 16) * 16, cellY = (i / 16) * 16;
    const char* pattern = kGlyphs[i];
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 5; ++col) {
        if (pattern[row * 6 + col] != 'X') continue;
        const int x = cellX + 3 + col * 2, y = cellY + 2 + row * 2;
        image.Fill(x + 1, y + 1, x + 3, y + 3, image.at(x + 1, y + 1) == 0 ? 0xC0000000u : image.at(x + 1, y + 1));
      }
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 5; ++col) {
        if (pattern[row * 6 + col] != 'X') continue;
        const int x = cellX + 3 + col * 2, y = cellY + 2 + row * 2;
        image.Fill(x, y, x + 2, y + 2, 0xFFFFFFFFu);
      }
  }
  return image;
}
// A round image of the background whose pixels pixel(t) colours, t falling from 1 at the
// centre to 0 at the rim; sharpness shapes the fall-off.
template <class Pixel>
Image RadialFalloff(int size, uint32_t background, float sharpness, Pixel pixel) {
  Image image(size, size, background);
  const float half = float(size) / 2.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(float(x) + 0.5f - half, float(y) + 0.5f - half) / half;
      image.at(x, y) = pixel(std::pow(std::max(0.0f, 1.0f - d), sharpness));
    }
  return image;
}
// A round glow that fades from the colour at its centre to black at its rim (drawn added to
// the scene, so black adds nothing).
Image Glow(int size, uint32_t colour, float sharpness) {
  return RadialFalloff(size, 0xFF000000, sharpness, [colour](float t) {
    auto channel = [t](uint32_t c) { return uint32_t(std::lround(float(c & 0xFF) * t)); };
    return 0xFF000000u | channel(colour >> 16) << 16 | channel(colour >> 8) << 8 | channel(colour);
  });
}
// An effect particle: the colour everywhere, its alpha falling from the centre to 0 at the rim.
Image Particle(int size, uint32_t colour, float sharpness) {
  return RadialFalloff(size, 0, sharpness, [colour](float t) {
    return uint32_t(std::lround(255.0f * t)) << 24 | (colour & 0x00FFFFFFu);
  });
}
// A four-pointed sparkle: two thin crossing rays over a small soft centre.
Image Sparkle(int size, uint32_t colour) {
  Image image = Particle(size, colour, 3.0f);
  const float half = float(size) / 2.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = std::fabs(float(x) + 0.5f - half) / half, dy = std::fabs(float(y) + 0.5f - half) / half;
      const float ray = std::max(std::max(0.0f, 1.0f - dx) * std::max(0.0f, 1.0f - dy * 12.0f),
                                 std::max(0.0f, 1.0f - dy) * std::max(0.0f, 1.0f - dx * 12.0f));
      const uint32_t a = std::max(image.at(x, y) >> 24, uint32_t(std::lround(255.0f * ray)));
      image.at(x, y) = a << 24 | (colour & 0x00FFFFFFu);
    }
  return image;
}
// A weapon trail's strip: opaque along its middle, fading to its two long edges and towards
// its end (the texture's right side).
Image TrailStrip(int width, int height, uint32_t colour) {
  Image image(width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float across = 1.0f - std::fabs((float(y) + 0.5f) / float(height) * 2.0f - 1.0f);
      const float along = 1.0f - (float(x) + 0.5f) / float(width);
      image.at(x, y) = uint32_t(std::lround(255.0f * across * along)) << 24 | (colour & 0x00FFFFFFu);
    }
  return image;
}

// --- the HUD, the mini map and the bars ---------------------------------------------------------
// An uncompressed 24-bit ".bmp" (bottom-up rows padded to four bytes): the HUD's fill masks.
bool WriteBmp(const std::string& path, const Image& image) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const uint32_t row = (uint32_t(image.width) * 3 + 3) & ~3u, size = 54 + row * uint32_t(image.height);
  uint8_t header[54] = {'B', 'M'};
  const auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(v >> (8 * i));
  };
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(image.width));
  put32(22, uint32_t(image.height));
  header[26] = 1;
  header[28] = 24;
  put32(34, row * uint32_t(image.height));
  bool ok = std::fwrite(header, sizeof header, 1, file) == 1;
  std::vector<uint8_t> bytes(row, 0);
  for (int y = image.height - 1; y >= 0 && ok; --y) {
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.pixels[size_t(y) * image.width + x];
      bytes[size_t(x) * 3 + 0] = uint8_t(p), bytes[size_t(x) * 3 + 1] = uint8_t(p >> 8), bytes[size_t(x) * 3 + 2] = uint8_t(p >> 16);
    }
    ok = std::fwrite(bytes.data(), bytes.size(), 1, file) == 1;
  }
  return std::fclose(file) == 0 && ok;
}

// The HUD window, 1000 x 90: a dark band with a lighter rim, the two round sockets of the big
// bars and the two counter boxes.
Image HudWindow() {
  Image image(1000, 90, 0);
  image.Fill(0, 22, 1000, 90, 0xE0141A20);
  image.Fill(0, 22, 1000, 24, 0xFF8090A0);
  image.Fill(200, 16, 800, 22, 0xE0141A20);
  image.Fill(200, 16, 800, 18, 0xFF8090A0);
  for (int box : {325, 610}) {
    image.Fill(box, 24, box + 65, 66, 0xFF283038);
    image.Fill(box, 24, box + 65, 25, 0xFF60707C);
  }
  return image;
}
// One of the ten frames of a big bar, 141 x 64: the tenth number frame of the bar's capsule.
Image BigBarFrame(int frame, uint32_t colour) {
  Image image(141, 64, 0);
  const int x0 = 4 + frame * 133 / 10, x1 = 4 + (frame + 1) * 133 / 10;
  image.Shape([&](int x, int y) {
    if (x < x0 || x >= x1) return false;
    const float dy = std::fabs(float(y) - 31.5f);
    const float dx = std::max(0.0f, std::fabs(float(x) - 70.0f) - 42.0f);
    return dx * dx + dy * dy <= 26.0f * 26.0f;
  }, colour);
  return image;
}
// A small bar's picture, 180 x 78: a bar along the bottom edge of the piece.
Image SmallBar(uint32_t colour) {
  Image image(180, 78, 0);
  image.Fill(40, 2, 176, 14, colour);
  image.Fill(40, 2, 176, 3, 0xFFFFFFFF);
  return image;
}
// A small bar's fill mask: the grey level grows from the bar's left end to its right end.
Image SmallBarMask() {
  Image image(180, 78, 0xFFFFFFFF);
  for (int y = 0; y < 78; ++y)
    for (int x = 40; x < 176; ++x) {
      const uint32_t g = uint32_t((x - 40) * 255 / 136);
      image.at(x, y) = 0xFF000000u | g << 16 | g << 8 | g;
    }
  return image;
}
// The picture shown for 100 percent, 60 x 36: a bright "100" block.
Image Symbol100() {
  Image image(60, 36, 0);
  image.Fill(4, 4, 10, 32, 0xFFFFE070);
  for (int ox : {16, 38}) {
    image.Shape([ox](int x, int y) {
      const float dx = (float(x - ox) - 8.5f) / 9.0f, dy = (float(y) - 17.5f) / 14.0f;
      const float r = dx * dx + dy * dy;
      return r <= 1.0f && r >= 0.45f;
    }, 0xFFFFE070);
  }
  return image;
}
// A disc of the colour within a ring of the rim's colour, centred in a size x size picture: the
// squared radii of the disc and of the rim's outer edge.
Image RimmedDisc(int size, float discSquared, float rimSquared, uint32_t colour, uint32_t rim) {
  Image image(size, size, 0);
  const float centre = float(size - 1) / 2.0f;
  const auto within = [centre](float squared) {
    return [centre, squared](int x, int y) {
      return (x - centre) * (x - centre) + (y - centre) * (y - centre) <= squared;
    };
  };
  image.Shape(within(rimSquared), rim);
  image.Shape(within(discSquared), colour);
  return image;
}
// A round status icon, 24 x 24.
Image StatusIcon(uint32_t colour) { return RimmedDisc(24, 64.0f, 100.0f, colour, 0xFF101418); }
// The mini map's window, 400 x 240: the frame around the 256 x 211 map at (140, 26) and the
// strip of the experience bar above it. The map lies on a dark ground: where the level's map
// ends, the view is not seen through it.
Image MiniMapWindow() {
  Image image(400, 240, 0);
  image.Fill(136, 0, 400, 240, 0xE0182028);
  image.Fill(136, 22, 400, 24, 0xFF8090A0);
  image.Fill(138, 24, 398, 239, 0xFF8090A0);
  image.Fill(140, 26, 396, 237, 0xFF0C1014);
  return image;
}
// The hero's arrow on the mini map, pointing up (the texture's top), 16 x 16.
Image MapArrow(uint32_t colour) {
  Image image(16, 16, 0);
  image.Shape([](int x, int y) { return y >= 1 && y <= 14 && std::abs(2 * x - 15) <= y; }, 0xFF000000);
  image.Shape([](int x, int y) { return y >= 3 && y <= 12 && std::abs(2 * x - 15) <= y - 3; }, colour);
  return image;
}
// A round mark of the mini map, 12 x 12.
Image MapDot(uint32_t colour) { return RimmedDisc(12, 16.0f, 30.0f, colour, 0xFF000000); }
// A bar's back or front picture: a framed strip, or the strip's fill.
Image BarBack(int width, int height) {
  Image image = Panel(width, height, 0xE0101418, 0xFF8090A0);
  return image;
}
// The log's background at the bottom right of the game view: a dark see-through panel with a
// lighter rim along its left edge, fading out toward the right edge and in over its first rows
// (the uppermost line's text starts a little above the picture's top).
Image InfoAreaBackground() {
  const int width = 315, height = 163, fadeRows = 10;
  Image image(width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int alpha = (0xB0 - 0x60 * x / width) * std::min(y + 1, fadeRows) / fadeRows;
      image.at(x, y) = uint32_t(alpha) << 24 | (x < 2 ? 0x806850 : 0x0E1218);
    }
  return image;
}

// A socket overlay for an item picture of w x h cells (50 pixels each): `sockets` round
// sockets with a dark hollow and a golden ring, along the right edge for a tall footprint and
// along the bottom edge otherwise, as the socketed gems are placed over them; the rest is clear.
Image SocketOverlay(int w, int h, int sockets) {
  Image image(w * 50, h * 50, 0);
  const bool tall = h > w;
  for (int i = 0; i < sockets; ++i) {
    const int along = tall ? h : w;
    const int span = (tall ? image.height : image.width) - 50;
    const int offset = along > 1 ? span * (along - 1 - i) / (along - 1) : span;
    const float cx = float(tall ? image.width - 25 : offset + 25), cy = float(tall ? offset + 25 : image.height - 25);
    image.Shape([cx, cy](int x, int y) {
      const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
      return d <= 20.0f;
    }, 0xFFC8A040);
    image.Shape([cx, cy](int x, int y) {
      const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
      return d <= 16.0f;
    }, 0xE0181410);
  }
  return image;
}

Image BarFront(int width, int height, uint32_t colour) {
  Image image(width, height, 0);
  image.Fill(2, 2, width - 2, height - 2, colour);
  image.Fill(2, 2, width - 2, 3 + height / 8, 0xFFFFFFFF & (colour | 0xFF606060));
  return image;
}
// A picture moved right by margin see-through pixels: the mini map's experience bar lies
// over the right end of its caption, which must stay readable.
Image WithLeftMargin(const Image& picture, int margin) {
  Image image(picture.width + margin, picture.height, 0);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) image.at(x + margin, y) = picture.pixels[size_t(y) * picture.width + x];
  return image;
}
}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::filesystem::path> folder = DataFolderArgument(argc, argv, "imagegen");
  if (!folder) return 2;
  const std::filesystem::path root = *folder;
  struct Output {
    const char* path;
    Image image;
  };
  Image checkbox = Panel(16, 16, 0xFF303840, 0xFFA0A8B0);
  Image checked = checkbox;
  checked.Fill(4, 4, 12, 12, 0xFF60E060);
  const Output outputs[] = {
      {"graphics/gui_2/windows/logo_maker_small_i.dds", Logo()},
      {"graphics/gui/ui_button_close.png", Cross(16, 0xFF603030, 0xFFE0E0E0)},
      {"graphics/gui/ui_button_close_over.png", Cross(16, 0xFFA04040, 0xFFFFFFFF)},
      {"graphics/gui/ui_cursor_01.png", Cursor(0xFFFFFFFF)},
      {"graphics/gui/ui_cursor_02.png", Cursor(0xFFFFD040)},
      {"graphics/gui/ui_cursor_03.png", Cursor(0xFF40D0FF)},
      {"graphics/gui/ui_cursor_04.png", Cursor(0xFFFF6060)},
      {"graphics/gui_2/windows/scrollbar_bg_24_84.png", Panel(24, 84, 0xFF283038, 0xFF101418)},
      {"graphics/gui_2/windows/scrollbar_schieber_24_81.png", Panel(24, 81, 0xFF607080, 0xFF202830)},
      {"graphics/gui_2/windows/scrollbar_pfeil_24_24.png", Arrow()},
      {"graphics/gui_2/windows/button_normal.png", Panel(128, 32, 0xFF405060, 0xFF101820)},
      {"graphics/gui_2/windows/button_pressed.png", Panel(128, 32, 0xFF304050, 0xFFA0B0C0)},
      {"graphics/gui_2/windows/button_highlight.png", Panel(128, 32, 0xFF5878A0, 0xFFE0E8F0)},
      {"graphics/gui_2/windows/checkbox_bg.png", checkbox},
      {"graphics/gui_2/windows/checkbox_checked.png", checked},
      {"graphics/gui/ui_window_menu.png", MenuWindow(994, 160)},
      {"graphics/gui/ui_window_menu_multiplayer_host.png", MenuWindow(900, 600)},
      {"graphics/gui/ui_window_menu_multiplayer_join.png", MenuWindow(900, 600)},
      {"graphics/gui/ui_button_left.png", SideArrow(false, 0xFF405060, 0xFFC0C8D0)},
      {"graphics/gui/ui_button_left_over.png", SideArrow(false, 0xFF5878A0, 0xFFFFFFFF)},
      {"graphics/gui/ui_button_right.png", SideArrow(true, 0xFF405060, 0xFFC0C8D0)},
      {"graphics/gui/ui_button_right_over.png", SideArrow(true, 0xFF5878A0, 0xFFFFFFFF)},
      {"graphics/gui/ui_button_sp2mp.png", ConvertButton(0xFF405060, 0xFFC0C8D0)},
      {"graphics/gui/ui_button_sp2mp_over.png", ConvertButton(0xFF5878A0, 0xFFFFFFFF)},
      {"graphics/gui/ui_window_text_top_left.png", TextWindowPart(true, false, false, true)},
      {"graphics/gui/ui_window_text_top_middle.png", TextWindowPart(true, false, false, false)},
      {"graphics/gui/ui_window_text_top_right.png", TextWindowPart(true, true, false, false)},
      {"graphics/gui/ui_window_text_middle_left.png", TextWindowPart(false, false, false, true)},
      {"graphics/gui/ui_window_text_middle_middle.png", TextWindowPart(false, false, false, false)},
      {"graphics/gui/ui_window_text_middle_right.png", TextWindowPart(false, true, false, false)},
      {"graphics/gui/ui_window_text_bottom_left.png", TextWindowPart(false, false, true, true)},
      {"graphics/gui/ui_window_text_bottom_middle.png", TextWindowPart(false, false, true, false)},
      {"graphics/gui/ui_window_text_bottom_right.png", TextWindowPart(false, true, true, false)},
      {"graphics/gui/ui_frame_top_left.png", TextWindowPart(true, false, false, true)},
      {"graphics/gui/ui_frame_top_middle.png", TextWindowPart(true, false, false, false)},
      {"graphics/gui/ui_frame_top_right.png", TextWindowPart(true, true, false, false)},
      {"graphics/gui/ui_frame_middle_left.png", TextWindowPart(false, false, false, true)},
      {"graphics/gui/ui_frame_middle_middle.png", TextWindowPart(false, false, false, false)},
      {"graphics/gui/ui_frame_middle_right.png", TextWindowPart(false, true, false, false)},
      {"graphics/gui/ui_frame_bottom_left.png", TextWindowPart(false, false, true, true)},
      {"graphics/gui/ui_frame_bottom_middle.png", TextWindowPart(false, false, true, false)},
      {"graphics/gui/ui_frame_bottom_right.png", TextWindowPart(false, true, true, false)},
      {"graphics/gui/ui_window_hud.png", HudWindow()},
      {"graphics/gui/ui_symbol100.png", Symbol100()},
      {"graphics/gui/ui_window_hud_load_shield_status.png", StatusIcon(0xFF60A0FF)},
      {"graphics/gui/ui_window_hud_load_dodge_status.png", StatusIcon(0xFFFFD040)},
      {"graphics/gui/ui_window_hud_load_shield.png", SmallBar(0xFF5080E0)},
      {"graphics/gui/ui_window_hud_load_shield_mask.bmp", SmallBarMask()},
      {"graphics/gui/ui_window_hud_load_dodge.png", SmallBar(0xFFE0B030)},
      {"graphics/gui/ui_window_hud_load_dodge_mask.bmp", SmallBarMask()},
      {"graphics/gui/ui_window_hud_load_health_00.png", BigBarFrame(0, 0xFFD02828)},
      {"graphics/gui/ui_window_hud_load_energy_00.png", BigBarFrame(0, 0xFF3060E0)},
      {"graphics/gui/ui_window_hud_load_health_01.png", BigBarFrame(1, 0xFFD02828)},
      {"graphics/gui/ui_window_hud_load_energy_01.png", BigBarFrame(1, 0xFF3060E0)},
      {"graphics/gui/ui_window_hud_load_health_02.png", BigBarFrame(2, 0xFFD02828)},
      {"graphics/gui/ui_window_hud_load_energy_02.png", BigBarFrame(2, 0xFF3060E0)},
      {"graphics/gui/ui_window_hud_load_health_03.png", BigBarFrame(3, 0xFFD02828)},
      {"graphics/gui/ui_window_hud_load_energy_03.png", BigBarFrame(3, 0xFF3060E0)},
      {"graphics/gui/ui_window_hud_load_health_04.png", BigBarFrame(4, 0xFFD02828)},
      {"graphics/gui/ui_window_hud_load_energy_04.png", BigBarFrame(4, 0xFF3060E0)},
      {"graphics/gui/ui_window_hud_load_health_05.png", BigBarFrame(5, 0xFFD02828)},
      {"graphics/gui/ui_window_hud_load_energy_05.png", BigBarFrame(5, 0xFF3060E0)},
      {"graphics/gui/ui_window_hud_load_health_06.png", BigBarFrame(6, 0xFFD02828)},
      {"graphics/gui/ui_window_hud_load_energy_06.png", BigBarFrame(6, 0xFF3060E0)},
      {"graphics/gui/ui_window_hud_load_health_07.png", BigBarFrame(7, 0xFFD02828)},
      {"graphics/gui/ui_window_hud_load_energy_07.png", BigBarFrame(7, 0xFF3060E0)},
      {"graphics/gui/ui_window_hud_load_health_08.png", BigBarFrame(8, 0xFFD02828)},
      {"graphics/gui/ui_window_hud_load_energy_08.png", BigBarFrame(8, 0xFF3060E0)},
      {"graphics/gui/ui_window_hud_load_health_09.png", BigBarFrame(9, 0xFFD02828)},
      {"graphics/gui/ui_window_hud_load_energy_09.png", BigBarFrame(9, 0xFF3060E0)},
      {"graphics/gui/ui_window_hud_minimap.png", MiniMapWindow()},
      {"graphics/gui/ui_window_hud_minimap_character.png", MapArrow(0xFFFFE070)},
      {"graphics/gui/ui_window_hud_minimap_target.png", MapDot(0xFFFF4040)},
      {"graphics/gui/ui_window_hud_minimap_direction.png", MapArrow(0xFFC0C0C0)},
      {"graphics/gui/ui_window_hud_minimap_player.png", MapDot(0xFF40E0FF)},
      {"graphics/gui/ui_window_hud_minimap_player_direction.png", MapArrow(0xFF40E0FF)},
      {"graphics/gui/ui_load_02_back.png", BarBack(528, 30)},
      {"graphics/gui_2/loadingscreens/ui_load_back.png", BarBack(600, 24)},
      {"graphics/gui_2/loadingscreens/ui_load_front.png", BarFront(600, 24, 0xFFC09040)},
      {"graphics/gui/ui_load_02_front.png", BarFront(528, 30, 0xFFB02020)},
      {"graphics/gui/ui_load_03_back.png", WithLeftMargin(BarBack(100, 16), 10)},
      {"graphics/gui/ui_load_03_front.png", WithLeftMargin(BarFront(100, 16, 0xFFC0A030), 10)},
      {"graphics/floor/grass.png", FloorTexture(0xFF3C7A2C, 18, 11, [](int, int) { return 0; })},
      {"graphics/floor/path.png", FloorTexture(0xFF8A6A42, 14, 12, [](int x, int y) { return ((x / 8 + y / 8) % 2) * 8; })},
      {"graphics/floor/cobbles.png", FloorTexture(0xFF7C7C78, 10, 13, [](int x, int y) { return StoneJoints(x, y, 16); })},
      {"graphics/floor/water.png", FloorTexture(0xFF2A5A9A, 6, 14, [](int x, int y) { return (x + 2 * y) % 16 < 3 ? 30 : 0; })},
      {"graphics/floor/stone.png", FloorTexture(0xFF5A5A60, 8, 15, [](int x, int y) { return StoneJoints(x, y, 32); })},
      {"graphics/floor/rubble.png", FloorTexture(0xFF6A6054, 24, 16, [](int x, int y) { return (x * y) % 7 == 0 ? -40 : 0; })},
      {"graphics/walls/house.png", WallTexture(64, 64, 0xFFB09070, 0xFF604830, 16, 8)},
      {"graphics/walls/house_door.png", PlankTexture(64, 64, 0xFF805030, 0xFF402010, 16)},
      {"graphics/walls/fence.png", PlankTexture(32, 32, 0xFF906840, 0xFF503018, 8)},
      {"graphics/walls/stone.png", WallTexture(64, 64, 0xFF707478, 0xFF303234, 32, 16)},
      {"graphics/walls/cellar_door.png", PlankTexture(64, 64, 0xFF604028, 0xFF301808, 16)},
      {"graphics/fonts/brask_font.dds", FontGrid()},
      {"graphics/items/sword.png", ItemIcon(SwordShape, 0xFFC8C8D0)},
      {"graphics/items/runesword.png", ItemIcon(SwordShape, 0xFF80A8E8)},
      {"graphics/items/ruby.png", ItemIcon(GemShape, 0xFFE02838)},
      {"graphics/items/leather.png", ItemIcon(ArmourShape, 0xFF906038)},
      {"graphics/items/cap.png", ItemIcon(CapShape, 0xFF805030)},
      {"graphics/items/potion.png", ItemIcon(FlaskShape, 0xFFD03030)},
      {"graphics/items/mana_potion.png", ItemIcon(FlaskShape, 0xFF3050E0)},
      {"graphics/items/gold.png", ItemIcon(CoinsShape, 0xFFF0C030)},
      {"graphics/items/bucket.png", ItemIcon(BucketShape, 0xFFA07040)},
      {"graphics/effects/glow1.jpg", Glow(64, 0xFFFFF0C0, 1.5f)},
      {"graphics/effects/glow2.jpg", Glow(64, 0xFFC0E0FF, 3.0f)},
      {"graphics/effects/fx_fire.png", Particle(32, 0xFFFFA040, 1.5f)},
      {"graphics/effects/fx_shadow.png", Particle(32, 0xFF9050E0, 1.2f)},
      {"graphics/effects/fx_spark.png", Sparkle(32, 0xFFFFF0B0)},
      {"graphics/effects/fx_heal.png", Sparkle(32, 0xFF80FF90)},
      {"graphics/effects/fx_blood.png", Particle(32, 0xFFA01010, 1.0f)},
      {"graphics/effects/fx_flame.png", Particle(32, 0xFFFF8020, 2.0f)},
      {"graphics/effects/fx_glow.png", Particle(64, 0xFFFFE8A0, 2.5f)},
      {"graphics/effects/fx_trail.png", TrailStrip(64, 16, 0xFFE0E8FF)},
      {"graphics/items/key.png", ItemIcon(KeyShape, 0xFFC0A040)},
      // The options window, its heading bars and sliders; the chat window; the player list.
      {"graphics/gui/ui_window_options.png", MenuWindow(900, 600)},
      {"graphics/gui/ui_window_options_caption.png", Panel(794, 30, 0xFF304050, 0xFF6080A0)},
      {"graphics/gui/ui_slider_bar_h.png", Panel(12, 20, 0xFFA0B0C0, 0xFF303840)},
      {"graphics/gui/ui_slider_bg_h.png", Panel(200, 8, 0xFF283038, 0xFF101418)},
      {"graphics/gui/ui_window_chat.png", Panel(64, 64, 0xA0101418, 0xA0101418)},
      {"graphics/gui/ui_player_health_front.png", Panel(75, 4, 0xFFFFFFFF, 0xFFFFFFFF)},
      {"graphics/gui/ui_player_health_back.png", Panel(75, 4, 0xFF202020, 0xFF000000)},
      {"graphics/gui/ui_window_hud_portrait_marine.png", Portrait(0xFF4070C0, false)},
      {"graphics/gui/ui_window_hud_portrait_pyro.png", Portrait(0xFFD06030, false)},
      {"graphics/gui/ui_window_hud_portrait_plasma.png", Portrait(0xFF50C0B0, false)},
      {"graphics/gui/ui_window_hud_portrait_marine_dead.png", Portrait(0xFF4070C0, true)},
      {"graphics/gui/ui_window_hud_portrait_pyro_dead.png", Portrait(0xFFD06030, true)},
      {"graphics/gui/ui_window_hud_portrait_plasma_dead.png", Portrait(0xFF50C0B0, true)},
      // The book's frame, the mission log, the pause menu, the help window, the information
      // box and the error window's frame.
      {"graphics/gui/ui_window_book_top_left.png", BookWindowPart(5, 7, true, false, false, true)},
      {"graphics/gui/ui_window_book_top_middle.png", BookWindowPart(16, 7, true, false, false, false)},
      {"graphics/gui/ui_window_book_top_right.png", BookWindowPart(11, 7, true, true, false, false)},
      {"graphics/gui/ui_window_book_middle_left.png", BookWindowPart(5, 16, false, false, false, true)},
      {"graphics/gui/ui_window_book_middle_middle.png", BookWindowPart(16, 16, false, false, false, false)},
      {"graphics/gui/ui_window_book_middle_right.png", BookWindowPart(11, 16, false, true, false, false)},
      {"graphics/gui/ui_window_book_bottom_left.png", BookWindowPart(5, 9, false, false, true, true)},
      {"graphics/gui/ui_window_book_bottom_middle.png", BookWindowPart(16, 9, false, false, true, false)},
      {"graphics/gui/ui_window_book_bottom_right.png", BookWindowPart(11, 9, false, true, true, false)},
      {"graphics/gui/ui_window.png", MenuWindow(900, 600)},
      {"graphics/gui/ui_window_computer_caption_news.png", Panel(760, 30, 0xFF304050, 0xFF6080A0)},
      {"graphics/gui/ui_window_computer_caption_mission.png", Panel(760, 30, 0xFF403028, 0xFFA08060)},
      {"graphics/gui/ui_window_computer_caption_event.png", Panel(760, 30, 0xFF284030, 0xFF60A070)},
      {"graphics/gui/ui_window_computer_caption_information.png", Panel(760, 30, 0xFF383048, 0xFF8070A0)},
      {"graphics/gui/ui_window_computer_caption_spacer.png", Panel(400, 6, 0x00000000, 0x00000000)},
      {"graphics/gui/ui_missionlog_seperator.png", Panel(700, 4, 0xFF405060, 0xFF405060)},
      {"graphics/gui/ui_missionlog_bookmark.png", Bookmark(false)},
      {"graphics/gui/ui_missionlog_bookmark_over.png", Bookmark(true)},
      {"graphics/gui/ui_window_pause.png", MenuWindow(880, 400)},
      {"graphics/gui/ui_window_help.png", MenuWindow(900, 620)},
      {"graphics/gui/ui_info.png", Panel(600, 80, 0xC0101418, 0xFF8090A0)},
      {"graphics/gui_2/windows/sizeable_corner_72_72.png", SizeableCorner()},
      {"graphics/gui_2/windows/sizeable_bg_512_512.png", Panel(512, 512, 0xF0181C24, 0xF0181C24)},
      {"graphics/gui_2/windows/hud_infoarea_bg_315_163.tga", InfoAreaBackground()},
      {"graphics/gui/ui_socket_helmet_upgrade1.png", SocketOverlay(2, 2, 1)},
      {"graphics/gui/ui_socket_helmet_upgrade2.png", SocketOverlay(2, 2, 2)},
      {"graphics/gui/ui_socket_armor_upgrade1.png", SocketOverlay(2, 3, 1)},
      {"graphics/gui/ui_socket_armor_upgrade2.png", SocketOverlay(2, 3, 2)},
      {"graphics/gui/ui_socket_armor_upgrade3.png", SocketOverlay(2, 3, 3)},
      {"graphics/gui/ui_socket_weapon_upgrade1.png", SocketOverlay(3, 2, 1)},
      {"graphics/gui/ui_socket_weapon_upgrade2.png", SocketOverlay(3, 2, 2)},
      {"graphics/gui/ui_window_character.png", CharacterWindow()},
      {"graphics/gui/ui_window_skills.png", SkillWindow()},
      {"graphics/gui/ui_window_trade.png", TradeWindow()},
      {"graphics/gui/ui_window_trade_grid.png", TradeGrid()},
      {"graphics/gui/ui_window_trade_button.png", TradeSelector(false)},
      {"graphics/gui/ui_window_trade_button_selected.png", TradeSelector(true)},
      {"graphics/gui/ui_window_hud_bar.png", Panel(72, 251, 0xC0101418, 0xFF506070)},
      {"graphics/gui/ui_button_plus.png", PlusButton(16, false)},
      {"graphics/gui/ui_button_plus_over.png", PlusButton(16, true)},
      {"graphics/gui/ui_button_scrap.png", ScrapButton(false)},
      {"graphics/gui/ui_button_scrap_over.png", ScrapButton(true)},
      {"graphics/gui/ui_icon_teleporter.png", TeleporterIcon()},
      {"graphics/gui/ui_load_01_back.png", Panel(75, 19, 0xFF101418, 0xFF506070)},
      {"graphics/gui/ui_load_01_front.png", Panel(75, 19, 0xFF40A050, 0xFF80E090)},
      {"graphics/gui/ui_icon_teleporter_load_back.png", Panel(40, 6, 0xFF101418, 0xFF506070)},
      {"graphics/gui/ui_icon_teleporter_load_front.png", Panel(40, 6, 0xFF60A0E0, 0xFFA0D0FF)},
      {"graphics/gui/ui_icon_advance.png", AdvanceMarker()},
      {"graphics/gui/ui_icon_level_00.png", LevelPips(0)},
      {"graphics/gui/ui_icon_level_01.png", LevelPips(1)},
      {"graphics/gui/ui_icon_level_02.png", LevelPips(2)},
      {"graphics/gui/ui_icon_level_03.png", LevelPips(3)},
      {"graphics/gui/ui_icon_level_04.png", LevelPips(4)},
      {"graphics/gui/ui_icon_level_05.png", LevelPips(5)},
      {"graphics/skills/power_strike.png", SkillIcon(StrikeShape, 0xFF302018, 0xFFE0C080)},
      {"graphics/skills/fire_bolt.png", SkillIcon(BoltShape, 0xFF301810, 0xFFFF8030)},
      {"graphics/skills/fire_bolt2.png", SkillIcon(DoubleBoltShape, 0xFF301810, 0xFFFFB040)},
      {"graphics/skills/iron_skin.png", SkillIcon(SkinShape, 0xFF202428, 0xFFA0A8B0)},
  };
  const Output textures[] = {
      {"graphics/models/hero_skin.dds", Cloth(0xFF3050A0, 0xFFC0A060, 1)},
      {"graphics/models/skeleton_bone.dds", Spotted(0xFFE0DCC8, 0xFF807860, 2)},
      {"graphics/models/imp_skin.dds", Spotted(0xFFB03020, 0xFF501810, 3)},
      {"graphics/models/chest_wood.dds", Planks(0xFF9A6030, 4, true, 4)},
      {"graphics/models/door_wood.dds", Planks(0xFF805028, 5, true, 5)},
      {"graphics/models/torch_wood.dds", Planks(0xFF704020, 2, false, 6)},
      {"graphics/models/house_wall.dds", TimberWall(7)},
      {"graphics/models/well_stone.dds", Stones(0xFFA0A098, 8)},
      {"graphics/models/barrel_wood.dds", Planks(0xFF8A5A30, 6, true, 9)},
      {"graphics/models/bucket_wood.dds", Planks(0xFFA07040, 4, true, 10)},
      {"graphics/models/sword_steel.dds", Steel(11)},
      {"graphics/objects/other/hero_stage.dds", Stones(0xFF8C8478, 12)},
      {"graphics/models/lever_wood.dds", Planks(0xFF7A4A28, 3, false, 13)},
      {"graphics/scenes/lever_wood.dds", Planks(0xFF7A4A28, 3, false, 13)},
      {"graphics/models/stairs_stone.dds", Stones(0xFF7C766C, 14)},
  };
  for (const Output& output : textures) {
    std::filesystem::path path = root / output.path;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (!WriteDds(path.string(), output.image, false)) {
      std::fprintf(stderr, "imagegen: cannot write %s\n", path.string().c_str());
      return 1;
    }
  }
  for (const Output& output : outputs) {
    std::filesystem::path path = root / output.path;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const bool dds = path.extension() == ".dds", jpeg = path.extension() == ".jpg", bmp = path.extension() == ".bmp";
    const bool tga = path.extension() == ".tga";
    const bool written = dds ? WriteDds(path.string(), output.image)
                         : tga  ? WriteTga(path.string(), output.image)
                         : jpeg ? WriteJpeg(path.string(), output.image)
                         : bmp  ? WriteBmp(path.string(), output.image)
                                : WritePng(path.string(), output.image);
    if (!written) {
      std::fprintf(stderr, "imagegen: cannot write %s\n", path.string().c_str());
      return 1;
    }
  }
  return 0;
}
