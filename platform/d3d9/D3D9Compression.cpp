// Block compression to DXT1, DXT3 and DXT5 in our own code, so that compressed textures come
// out the same whatever the GL driver offers: each 4 x 4 block takes the two extreme colours
// along its widest channel range as end points and every texel the nearest of the four
// (DXT1: also three-colour blocks with transparent black for texels whose alpha is below
// half); the alpha of DXT3 is kept in 4 bits, that of DXT5 as two end points with six steps.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9DeviceState.h"

namespace {

struct Texel {
  int r, g, b, a;
};

uint16_t To565(const Texel& t) {
  return static_cast<uint16_t>(((t.r * 31 + 127) / 255) << 11 | ((t.g * 63 + 127) / 255) << 5 | ((t.b * 31 + 127) / 255));
}

Texel From565(uint16_t v) {
  int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
}

int Distance(const Texel& a, const Texel& b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

void Put16(uint8_t* out, uint16_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The colour half of a block (8 bytes). With transparency (DXT1 only), texels with alpha
// below 128 take code 3 of a three-colour block.
void ColourBlock(const Texel (&block)[16], bool transparency, uint8_t* out) {
  bool anyTransparent = false;
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (const Texel& t : block) {
    if (transparency && t.a < 128) {
      anyTransparent = true;
      continue;
    }
    const int c[3] = {t.r, t.g, t.b};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
  }
  if (lo[0] > hi[0]) lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0;  // all transparent
  uint16_t c0 = To565({hi[0], hi[1], hi[2], 255}), c1 = To565({lo[0], lo[1], lo[2], 255});
  Texel palette[4];
  if (anyTransparent) {
    // Three colours: c0 <= c1 selects the mode.
    if (c0 > c1) std::swap(c0, c1);
    palette[0] = From565(c0);
    palette[1] = From565(c1);
    palette[2] = {(palette[0].r + palette[1].r) / 2, (palette[0].g + palette[1].g) / 2,
                  (palette[0].b + palette[1].b) / 2, 255};
    palette[3] = {0, 0, 0, 0};
  } else {
    if (c0 < c1) std::swap(c0, c1);
    palette[0] = From565(c0);
    palette[1] = From565(c1);
    if (c0 == c1) {
      palette[2] = palette[3] = palette[0];
    } else {
      palette[2] = {(2 * palette[0].r + palette[1].r) / 3, (2 * palette[0].g + palette[1].g) / 3,
                    (2 * palette[0].b + palette[1].b) / 3, 255};
      palette[3] = {(palette[0].r + 2 * palette[1].r) / 3, (palette[0].g + 2 * palette[1].g) / 3,
                    (palette[0].b + 2 * palette[1].b) / 3, 255};
    }
  }
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t code = 0;
    if (anyTransparent && block[i].a < 128) {
      code = 3;
    } else {
      int best = 1 << 30;
      for (uint32_t p = 0; p < (anyTransparent ? 3u : 4u); ++p) {
        int d = Distance(block[i], palette[p]);
        if (d < best) best = d, code = p;
      }
    }
    indices |= code << (2 * i);
  }
  Put16(out, c0);
  Put16(out + 2, c1);
  Put32(out + 4, indices);
}

void ExplicitAlphaBlock(const Texel (&block)[16], uint8_t* out) {
  for (int i = 0; i < 8; ++i) {
    int a0 = (block[2 * i].a * 15 + 127) / 255, a1 = (block[2 * i + 1].a * 15 + 127) / 255;
    out[i] = static_cast<uint8_t>(a0 | a1 << 4);
  }
}

void InterpolatedAlphaBlock(const Texel (&block)[16], uint8_t* out) {
  int lo = 255, hi = 0;
  for (const Texel& t : block) lo = std::min(lo, t.a), hi = std::max(hi, t.a);
  // a0 > a1: eight values, the six between the end points interpolated.
  int palette[8] = {hi, lo};
  for (int k = 1; k < 7; ++k) palette[k + 1] = ((7 - k) * hi + k * lo) / 7;
  uint64_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 1 << 30;
    uint64_t code = 0;
    for (uint64_t p = 0; p < 8; ++p) {
      int d = std::abs(block[i].a - palette[p]);
      if (d < best) best = d, code = p;
    }
    indices |= code << (3 * i);
  }
  if (hi == lo) indices = 0;
  out[0] = static_cast<uint8_t>(hi);
  out[1] = static_cast<uint8_t>(lo);
  for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<uint8_t>(indices >> (8 * i));
}

}  // namespace

void D3DCompressBlocks(D3DFORMAT format, const uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height,
                       uint8_t* blocks, uint32_t blockPitch) {
  const bool dxt1 = format == D3DFMT_DXT1;
  const bool explicitAlpha = format == D3DFMT_DXT2 || format == D3DFMT_DXT3;
  const uint32_t blockBytes = dxt1 ? 8 : 16;
  for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
    for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
      Texel block[16];
      for (uint32_t i = 0; i < 16; ++i) {
        // Texels beyond the image repeat its last row and column.
        uint32_t x = std::min(bx * 4 + (i & 3), width - 1), y = std::min(by * 4 + (i >> 2), height - 1);
        const uint8_t* p = pixels + size_t(y) * pitch + size_t(x) * 4;  // B, G, R, A
        block[i] = {p[2], p[1], p[0], p[3]};
      }
      uint8_t* out = blocks + size_t(by) * blockPitch + size_t(bx) * blockBytes;
      if (dxt1) {
        ColourBlock(block, true, out);
        continue;
      }
      if (explicitAlpha)
        ExplicitAlphaBlock(block, out);
      else
        InterpolatedAlphaBlock(block, out);
      ColourBlock(block, false, out + 8);
    }
  }
}
