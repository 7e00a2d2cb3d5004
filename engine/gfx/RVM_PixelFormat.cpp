/*
 * Converts 32-bit ARGB colours to and from the packed pixel values of Direct3D 9 formats, decodes
 * single texels of compressed images and trims copy rectangles. RVM_GetPixelFormatInfo pairs a
 * format with a write and a read function, which then work on one pixel value at a time.
 * Compressed formats have no per-pixel value, so their texels are worked out from a whole 4 x 4
 * block by RVM_DecodeCompressedTexel. No state is kept between calls.
 */
#include "engine/gfx/RVM_PixelFormat.h"

#include <algorithm>
#include <cstring>

namespace {

// Serves formats whose values need no conversion, and stands in for depth and compressed formats
// so that both pointers can be called.
uint32_t Same(uint32_t value) { return value; }

// Channels widen by repeating their top bits, so that full intensity reads back as 255.
uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
// 0x20 becomes 128 | 2 = 130 and 0x3F becomes 252 | 3 = 255.
uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }

// Low bits are cut off, not rounded, and alpha is lost: 0xFFFF8040 gives 31, 32 and 8, stored as
// 0xFC08.
uint32_t Write565(uint32_t c) { return (((c >> 19) & 0x1F) << 11) | (((c >> 10) & 0x3F) << 5) | ((c >> 3) & 0x1F); }
uint32_t Read565(uint32_t v) {
  return 0xFF000000u | (Widen5((v >> 11) & 0x1F) << 16) | (Widen6((v >> 5) & 0x3F) << 8) | Widen5(v & 0x1F);
}
// The alpha bit is set for an alpha of 128 or more.
uint32_t Write1555(uint32_t c) {
  return ((c >> 31) << 15) | (((c >> 19) & 0x1F) << 10) | (((c >> 11) & 0x1F) << 5) | ((c >> 3) & 0x1F);
}
uint32_t Read1555(uint32_t v) {
  return ((v & 0x8000) ? 0xFF000000u : 0u) | (Widen5((v >> 10) & 0x1F) << 16) | (Widen5((v >> 5) & 0x1F) << 8) |
         Widen5(v & 0x1F);
}
// Keeps the top four bits of each channel: 0x80FF4020 becomes 0x8F42.
uint32_t Write4444(uint32_t c) {
  return ((c >> 28) << 12) | (((c >> 20) & 0xF) << 8) | (((c >> 12) & 0xF) << 4) | ((c >> 4) & 0xF);
}
uint32_t Read4444(uint32_t v) {
  // A nibble n becomes n x 17 (0xF gives 0xFF).
  return (((v >> 12) & 0xF) * 17u << 24) | (((v >> 8) & 0xF) * 17u << 16) | (((v >> 4) & 0xF) * 17u << 8) |
         ((v & 0xF) * 17u);
}
uint32_t WriteA8(uint32_t c) { return c >> 24; }
// Colour was not stored, so it reads back as black.
uint32_t ReadA8(uint32_t v) { return (v & 0xFF) << 24; }
// Plain mean of the three channels, rounded down: 255, 128 and 0 give 383 / 3 = 127.
uint32_t Grey(uint32_t c) { return (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3; }
uint32_t WriteL8(uint32_t c) { return Grey(c); }
uint32_t ReadL8(uint32_t v) {
  v &= 0xFF;
  return 0xFF000000u | (v << 16) | (v << 8) | v;
}
uint32_t WriteA8L8(uint32_t c) { return Grey(c) | ((c >> 24) << 8); }
uint32_t ReadA8L8(uint32_t v) {
  uint32_t l = v & 0xFF;
  return ((v >> 8) & 0xFF) << 24 | (l << 16) | (l << 8) | l;
}

// Joining single bytes, low byte first, works at any address, aligned or not.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// The colour of one texel of a 4 x 4 colour block; the three-colour mode (c0 <= c1) of DXT1
// blocks has a transparent black fourth colour.
uint32_t BlockColour(const uint8_t* block, int k, bool threeColourMode) {
  uint16_t v0 = Read16(block), v1 = Read16(block + 2);
  uint32_t c0 = Read565(v0), c1 = Read565(v1);
  // Four bytes after the two end colours hold sixteen 2-bit codes, with texel 0 in the lowest
  // bits.
  int code = static_cast<int>((Read32(block + 4) >> (2 * k)) & 3);
  if (code == 0) return c0;
  if (code == 1) return c1;
  // The mode depends on the raw 16-bit values, so they are compared before any widening.
  bool three = threeColourMode && v0 <= v1;
  if (three && code == 3) return 0;
  uint32_t result = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t a = (c0 >> shift) & 0xFF, b = (c1 >> shift) & 0xFF;
    // With a = 255 and b = 0, code 2 gives 511 / 3 = 170 and code 3 gives 256 / 3 = 85; the
    // three-colour mode gives 127.
    uint32_t mixed = three ? (a + b) / 2 : code == 2 ? (2 * a + b + 1) / 3 : (a + 2 * b + 1) / 3;
    result |= mixed << shift;
  }
  return result;
}

// The alpha of one texel of a DXT5 alpha block: two end points and 3-bit codes.
uint32_t BlockAlpha(const uint8_t* block, int k) {
  uint32_t a0 = block[0], a1 = block[1];
  uint64_t codes = 0;
  // The codes fill 48 bits and can cross a byte border (texel 2 uses bits 6 to 8), so they are
  // gathered into one integer first.
  for (int i = 0; i < 6; ++i) codes |= uint64_t(block[2 + i]) << (8 * i);
  uint32_t code = static_cast<uint32_t>((codes >> (3 * k)) & 7);
  if (code == 0) return a0;
  if (code == 1) return a1;
  // Six steps lie between the end points here: 255 and 0 with code 2 give 1530 / 7 = 218.
  // Otherwise there are four steps, and codes 6 and 7 mean 0 and 255.
  if (a0 > a1) return ((8 - code) * a0 + (code - 1) * a1) / 7;
  if (code == 6) return 0;
  if (code == 7) return 255;
  return ((6 - code) * a0 + (code - 1) * a1) / 5;
}

}  // namespace

// On false, info is left as it was.
bool RVM_GetPixelFormatInfo(D3DFORMAT format, RVM_PixelFormatInfo& info) {
  switch (format) {
    case D3DFMT_R8G8B8: info = {3, Same, Same}; return true;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: info = {4, Same, Same}; return true;
    case D3DFMT_R5G6B5: info = {2, Write565, Read565}; return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: info = {2, Write1555, Read1555}; return true;
    case D3DFMT_A4R4G4B4: info = {2, Write4444, Read4444}; return true;
    case D3DFMT_A8: info = {1, WriteA8, ReadA8}; return true;
    case D3DFMT_L8: info = {1, WriteL8, ReadL8}; return true;
    case D3DFMT_A8L8: info = {2, WriteA8L8, ReadA8L8}; return true;
    case D3DFMT_D16: info = {2, Same, Same}; return true;
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: info = {0, Same, Same}; return true;
    default: return false;
  }
}

bool RVM_DecodeCompressedTexel(D3DFORMAT format, const uint8_t* bits, int pitch, int x, int y, uint32_t& colour) {
  // Texel (5, 2) lies in block column 1 and has k = 1 + 4 * 2 = 9. The coordinates must lie inside
  // the image.
  int k = (x % 4) + 4 * (y % 4);
  if (format == D3DFMT_DXT1) {
    const uint8_t* block = bits + (y / 4) * pitch + (x / 4) * 8;
    colour = BlockColour(block, k, true);
    return true;
  }
  if (format == D3DFMT_DXT5) {
    const uint8_t* block = bits + (y / 4) * pitch + (x / 4) * 16;
    // The alpha block fills the first 8 bytes and the colour block the next 8, whose own alpha is
    // masked off.
    colour = (BlockColour(block + 8, k, false) & 0x00FFFFFFu) | (BlockAlpha(block, k) << 24);
    return true;
  }
  return false;
}

bool ClipCopyRect(RVM_IntRect& s, int& dx, int& dy, int width, int height) {
  if (dx >= width || dy >= height) return false;
  // ox and oy lead from source to destination. A source of 0..10 copied to dx = -3 with width 5
  // has ox = -3, so dx becomes 0 and the source 3..8.
  int ox = dx - s.left, oy = dy - s.top;
  if (s.right + ox <= 0 || s.bottom + oy <= 0) return false;
  dx = std::max(dx, 0);
  dy = std::max(dy, 0);
  s.left = dx - ox;
  s.right = std::min(width, s.right + ox) - ox;
  s.top = dy - oy;
  s.bottom = std::min(height, s.bottom + oy) - oy;
  return s.right > s.left && s.bottom > s.top;
}

bool ClampRect(RVM_IntRect& r, int width, int height) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  // A rectangle wholly outside collapses onto the border: 20..30 with width 10 becomes 10..10,
  // which returns false.
  r.left = std::clamp(r.left, 0, width);
  r.right = std::clamp(r.right, 0, width);
  r.top = std::clamp(r.top, 0, height);
  r.bottom = std::clamp(r.bottom, 0, height);
  return r.right - r.left >= 1 && r.bottom - r.top >= 1;
}
