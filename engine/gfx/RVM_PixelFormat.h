#pragma once
// Pixel formats of engine images: bytes per pixel and the conversions between 32-bit ARGB
// colours and stored pixel values, the decoding of single DXT1 and DXT5 texels, and the
// rectangle helpers of image copies.

#include <cstdint>

#include "platform/d3d9/D3D9.h"

struct RVM_PixelFormatInfo {
  int bytesPerPixel = 0;
  // ARGB colour to stored value, and back.
  uint32_t (*write)(uint32_t colour) = nullptr;
  uint32_t (*read)(uint32_t value) = nullptr;
};

// False for a format the engine cannot read or write pixel by pixel. Compressed formats
// have 0 bytes per pixel and pass values through.
bool RVM_GetPixelFormatInfo(D3DFORMAT format, RVM_PixelFormatInfo& info);

// One texel of a DXT1 or DXT5 image (bits at the block row of y, pitch bytes per block row)
// as ARGB; false for other formats.
bool RVM_DecodeCompressedTexel(D3DFORMAT format, const uint8_t* bits, int pitch, int x, int y, uint32_t& colour);

struct RVM_IntRect {
  int left, top, right, bottom;
};

// Clips a copy of the source rectangle to (dx, dy) in a destination of width x height:
// the source shrinks to what lands inside and the point moves to the first pixel written.
// False when nothing remains.
bool ClipCopyRect(RVM_IntRect& source, int& dx, int& dy, int width, int height);
// Orders the corners and clamps them to 0..width and 0..height; true for at least 1 x 1.
bool ClampRect(RVM_IntRect& rect, int width, int height);
