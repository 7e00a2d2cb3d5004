#pragma once
// Inside the D3DX image stand-in: an image file's bytes decoded, and the decoded image made
// into the texture levels that D3DXCreateTextureFromFileExA hands the device. Apart from the
// device so that tests and the fuzzer can run every step of a load without a window.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/D3DX9.h"

namespace platform::d3dx {

struct DecodedImage {
  D3DXIMAGE_INFO info = {};
  D3DFORMAT format = D3DFMT_UNKNOWN;
  std::vector<std::vector<uint8_t>> levels;  // each at its format's pitch and rows
};

// A ".dds", ".png", ".bmp", ".jpg" or ".tga" image, whatever the file is called (the content decides, as D3DX does);
// headerOnly fills the information and the format only. D3DXERR_INVALIDDATA for anything else,
// a size beyond what the bytes hold, or a side of more than 16384 pixels.
HRESULT DecodeImage(const uint8_t* bytes, size_t size, bool headerOnly, DecodedImage& image);
// DecodeImage of a whole image that must fit a texture of at most maxWidth x maxHeight
// texels and maxBytes bytes (its largest level in its own format): the header is read
// first, and a larger image is refused with D3DERR_NOTAVAILABLE before any of its pixels
// are decoded (or their memory asked for).
HRESULT DecodeImageWithin(const uint8_t* bytes, size_t size, uint32_t maxWidth, uint32_t maxHeight, uint64_t maxBytes,
                          DecodedImage& image);
// Whether an image (its header read at least) fits those limits.
bool ImageFits(const DecodedImage& image, uint32_t maxWidth, uint32_t maxHeight, uint64_t maxBytes);

struct TextureLevels {
  uint32_t width = 0;
  uint32_t height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  std::vector<std::vector<uint8_t>> levels;  // the largest first, each at its format's pitch
};

// The texture's size, format and levels made from a decoded image, with the arguments of
// D3DXCreateTextureFromFileExA. A level used as decoded is moved out of the image, not
// copied: a load hands its image over (std::move), a caller that keeps its image passes a copy.
HRESULT MakeTextureLevels(DecodedImage image, uint32_t width, uint32_t height, uint32_t mipLevels,
                          D3DFORMAT format, uint32_t filter, D3DCOLOR colourKey, TextureLevels& texture);

// Rows of pixels of an uncompressed format (tightly packed) to 32-bit ARGB values and back;
// false for a format without a conversion.
bool ToArgb(D3DFORMAT format, const uint8_t* source, uint32_t width, uint32_t height, std::vector<uint32_t>& out);
bool FromArgb(D3DFORMAT format, const std::vector<uint32_t>& pixels, std::vector<uint8_t>& out);

}  // namespace platform::d3dx
