// The image files textures are loaded from (".dds" uncompressed and DXT, ".png", ".bmp", ".tga",
// ".jpg"): the header read alone, through a file as the game reads it, and the whole load without a device, the
// decode and the texture levels made with size, level count, format, mirroring and colour key
// taken from the input's last bytes, for a device whose largest texture is 2048 texels wide,
// with 4 MiB of texture memory.
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "platform/d3d9/D3DXImage.h"

namespace {

// Asked sizes and level counts: the D3DX defaults and a few numbers (small, so that a tiny
// image asked large cannot make a gigabyte texture).
constexpr uint32_t kSizes[] = {0, D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 1, 3, 16, 33};
// The largest texture of the device the images are loaded for, and its texture memory.
constexpr uint32_t kMaxSide = 2048;
constexpr uint64_t kMaxBytes = 4u << 20;
constexpr uint32_t kLevels[] = {0, D3DX_DEFAULT, D3DX_FROM_FILE, 1, 2, 5};
constexpr D3DFORMAT kFormats[] = {D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                  D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_L8, D3DFMT_A8, D3DFMT_DXT1,
                                  D3DFMT_DXT5, D3DFMT_R8G8B8, D3DFMT_D24S8};
constexpr uint32_t kFilters[] = {D3DX_FILTER_NONE, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR_U,
                                 D3DX_FILTER_POINT | D3DX_FILTER_MIRROR_U | D3DX_FILTER_MIRROR_V};

template <class T, size_t N>
T Pick(const T (&table)[N], uint8_t byte) {
  return table[byte % N];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  using namespace platform::d3dx;

  fuzz::WriteFile("input.dds", data, size);
  D3DXIMAGE_INFO fromFile = {};
  HRESULT fileResult = D3DXGetImageInfoFromFileA("input.dds", &fromFile);

  DecodedImage header;
  HRESULT headerResult = DecodeImage(data, size, true, header);
  DecodedImage image;
  HRESULT result = DecodeImageWithin(data, size, kMaxSide, kMaxSide, kMaxBytes, image);
  // The header alone, the file and the whole image agree on what the bytes are.
  if (fileResult != headerResult || (FAILED(headerResult) && SUCCEEDED(result))) std::abort();
  // Refused on its size exactly when the header gives a larger one.
  uint64_t levelBytes =
      uint64_t{D3DFormatPitch(header.format, header.info.Width)} * D3DFormatRows(header.format, header.info.Height);
  bool tooLarge = SUCCEEDED(headerResult) &&
                  (header.info.Width > kMaxSide || header.info.Height > kMaxSide || levelBytes > kMaxBytes);
  if ((result == D3DERR_NOTAVAILABLE) != tooLarge) std::abort();
  if (FAILED(result)) return 0;
  if (image.levels.size() != image.info.MipLevels || header.info.Width != image.info.Width ||
      header.info.Height != image.info.Height || fromFile.Format != image.info.Format)
    std::abort();

  const uint8_t* last = data + size - 4;  // a decoded image has at least 8 bytes
  uint32_t colourKey = (last[3] & 1) ? 0 : 0xFF000000u | last[2] * 0x010101u;
  TextureLevels texture;
  if (SUCCEEDED(MakeTextureLevels(image, Pick(kSizes, last[0]), Pick(kSizes, last[0] >> 3), Pick(kLevels, last[1]),
                                  Pick(kFormats, last[2]), Pick(kFilters, last[3] >> 1), colourKey, texture))) {
    // At most the levels the texture's size has, each holding exactly its size at the format.
    uint32_t w = texture.width, h = texture.height, chain = 1;
    for (uint32_t side = w > h ? w : h; side > 1; side >>= 1) ++chain;
    if (texture.levels.empty() || texture.levels.size() > chain) std::abort();
    for (const std::vector<uint8_t>& level : texture.levels) {
      if (level.size() != uint64_t{D3DFormatPitch(texture.format, w)} * D3DFormatRows(texture.format, h)) std::abort();
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
  }
  return 0;
}
