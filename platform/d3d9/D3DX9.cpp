/*
 * Turns image files into Direct3D textures and can decode a folder's images ahead of their loads
 * on worker threads. A load checks the header against the device's limits, decodes the pixels,
 * converts and scales them into mip levels and passes these to the device. While a decode-ahead
 * set exists, the load asks it first and reads the file itself when the set has nothing usable.
 * Inside the set a mutex guards the progress of each entry. The global pointer to the set has no
 * lock of its own, so calls that begin, end or use it must not overlap.
 */
#include "platform/d3d9/D3DX9.h"

#include <png.h>
// libjpeg needs the standard types first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/d3d9/D3DXImage.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/SystemInfo.h"

namespace platform::d3dx {
namespace {

// A 32-bit image with both sides at this limit takes 16384 x 16384 x 4 bytes, 1 GiB, which still
// fits in 32 bits.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxFileBytes = 256u << 20;

// Reads until the stream gives no more, without asking for its size first. An empty file succeeds
// with no bytes; on failure bytes may hold the part read so far.
bool ReadWholeFile(const char* file, std::vector<uint8_t>& bytes) {
  std::FILE* stream = platform::OpenFile(file, "rb");
  if (!stream) return false;
  bytes.clear();
  uint8_t buffer[65536];
  size_t got;
  bool ok = true;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    if (bytes.size() + got > kMaxFileBytes) {
      ok = false;
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  // fread returns zero both at the end and on an error; only ferror tells a complete file from a
  // broken read.
  if (std::ferror(stream)) ok = false;
  std::fclose(stream);
  return ok;
}

// Little-endian whatever the machine. The top byte is widened to unsigned before its shift, since
// a value of 128 or more would reach the sign bit of an int.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// Levels down to 1 x 1, counted on the longer side: 640 x 480 halves from 640 to 1 in nine steps
// and so has 10.
uint32_t FullChain(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  for (uint32_t size = std::max(width, height); size > 1; size >>= 1) ++levels;
  return levels;
}

// Maps the pixel format block of a DDS header, which starts at pf, to a Direct3D format. The
// channel masks must match a known layout exactly; anything else is D3DFMT_UNKNOWN, which makes
// DecodeDds refuse the file.
D3DFORMAT DdsFormat(const uint8_t* pf) {
  uint32_t flags = ReadU32(pf + 4), fourCC = ReadU32(pf + 8), bits = ReadU32(pf + 12);
  uint32_t r = ReadU32(pf + 16), g = ReadU32(pf + 20), b = ReadU32(pf + 24), a = ReadU32(pf + 28);
  bool alpha = (flags & 0x1) != 0;
  // The four-character codes of the DXT formats are also their D3DFORMAT values, so a known code
  // needs only a cast.
  if (flags & 0x4) {
    switch (fourCC) {
      case D3DFMT_DXT1:
      case D3DFMT_DXT2:
      case D3DFMT_DXT3:
      case D3DFMT_DXT4:
      case D3DFMT_DXT5: return static_cast<D3DFORMAT>(fourCC);
      default: return D3DFMT_UNKNOWN;
    }
  }
  if (flags & 0x40) {
    // An alpha mask counts only when the flags say the pixels have alpha; otherwise the same
    // layout is taken as its X format and reads as opaque.
    if (bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) return alpha && a == 0xFF000000u ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    if (bits == 32 && r == 0xFF && g == 0xFF00 && b == 0xFF0000) return alpha && a == 0xFF000000u ? D3DFMT_A8B8G8R8 : D3DFMT_X8B8G8R8;
    if (bits == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) return D3DFMT_R8G8B8;
    if (bits == 16 && r == 0xF800 && g == 0x7E0 && b == 0x1F) return D3DFMT_R5G6B5;
    if (bits == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F) return alpha && a == 0x8000 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    if (bits == 16 && r == 0xF00 && g == 0xF0 && b == 0xF && alpha && a == 0xF000) return D3DFMT_A4R4G4B4;
    return D3DFMT_UNKNOWN;
  }
  if ((flags & 0x20000) && bits == 8) return D3DFMT_L8;
  if ((flags & 0x2) && bits == 8) return D3DFMT_A8;
  return D3DFMT_UNKNOWN;
}

// Reads a ".dds" file: the 128-byte header, then each mip level; every size is checked
// against the bytes present.
bool DecodeDds(const uint8_t* bytes, size_t byteCount, bool headerOnly, DecodedImage& image) {
  if (byteCount < 128 || std::memcmp(bytes, "DDS ", 4) != 0 || ReadU32(&bytes[4]) != 124 ||
      ReadU32(&bytes[76]) != 32)
    return false;
  uint32_t flags = ReadU32(&bytes[8]);
  uint32_t height = ReadU32(&bytes[12]), width = ReadU32(&bytes[16]);
  uint32_t mipCount = (flags & 0x20000) ? ReadU32(&bytes[28]) : 1;
  uint32_t caps2 = ReadU32(&bytes[112]);
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
  if (caps2 & 0x200) return false;  // cube maps and volumes are not images of this loader
  if (caps2 & 0x200000) return false;
  D3DFORMAT format = DdsFormat(&bytes[76]);
  if (format == D3DFMT_UNKNOWN) return false;
  if (mipCount == 0) mipCount = 1;
  // A header may claim any count. Capped at the real chain, at most 15 levels for a side of 16384,
  // the shifts below stay far from 32 bits.
  mipCount = std::min(mipCount, FullChain(width, height));
  image.format = format;
  image.info = {width, height, 1, mipCount, format, D3DRTYPE_TEXTURE, D3DXIFF_DDS};
  uint64_t offset = 128;
  for (uint32_t level = 0; level < mipCount; ++level) {
    uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
    uint64_t size = uint64_t{D3DFormatPitch(format, w)} * D3DFormatRows(format, h);
    // The subtraction cannot wrap: byteCount is at least 128, and offset grows only by sizes that
    // passed this test. It runs for header-only calls too, so a truncated file is refused before
    // anything is copied.
    if (size > byteCount - offset) return false;
    if (!headerOnly) image.levels.emplace_back(bytes + offset, bytes + offset + size);
    offset += size;
  }
  return true;
}

bool DecodePng(const uint8_t* bytes, size_t byteCount, bool headerOnly, DecodedImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  // libpng's simplified interface wants the structure zeroed and its version set before reading
  // begins.
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes, byteCount)) return false;
  if (png.width == 0 || png.height == 0 || png.width > kMaxImageSide || png.height > kMaxImageSide) {
    png_image_free(&png);
    return false;
  }
  // After the header is read, png.format describes the file itself; it has to be looked at before
  // it is overwritten below with the format wanted.
  bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  image.info = {png.width, png.height, 1, 1, image.format, D3DRTYPE_TEXTURE, D3DXIFF_PNG};
  if (headerOnly) {
    // A read that is begun but not finished leaves libpng's state allocated, so stopping at the
    // header has to free it here.
    png_image_free(&png);
    return true;
  }
  // Asks for the byte order of A8R8G8B8. For a file without alpha libpng fills the fourth byte
  // with 255.
  png.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  image.levels.push_back(std::move(pixels));
  return true;
}

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Fills image with width x height pixels of 32 bits (B, G, R, A), the format given.
void StartImage(DecodedImage& image, uint32_t width, uint32_t height, D3DFORMAT format, D3DXIMAGE_FILEFORMAT kind,
                bool headerOnly) {
  image.format = format;
  image.info = {width, height, 1, 1, format, D3DRTYPE_TEXTURE, kind};
  // The pixels start at zero, so any that a decoder leaves unwritten have black as their colour.
  if (!headerOnly) image.levels.emplace_back(size_t{width} * height * 4, uint8_t(0));
}

// Reads a ".bmp" file: uncompressed 8-bit (palette), 24-bit and 32-bit images, bottom-up or
// top-down; every offset and row is checked against the bytes present.
bool DecodeBmp(const uint8_t* bytes, size_t byteCount, bool headerOnly, DecodedImage& image) {
  // The file header of 14 bytes and the smallest accepted info header of 40 make 54, which covers
  // every fixed field read below.
  if (byteCount < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const uint32_t dataOffset = ReadU32(bytes + 10), headerSize = ReadU32(bytes + 14);
  if (headerSize < 40 || headerSize > byteCount - 14) return false;
  const int32_t width = int32_t(ReadU32(bytes + 18)), rawHeight = int32_t(ReadU32(bytes + 22));
  const uint16_t bits = ReadU16(bytes + 28);
  const uint32_t compression = ReadU32(bytes + 30);
  // A negative height marks a top-down image and is negated below; INT32_MIN has no positive
  // counterpart in 32 bits.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return false;
  const bool topDown = rawHeight < 0;
  const uint32_t height = uint32_t(topDown ? -rawHeight : rawHeight);
  if (uint32_t(width) > kMaxImageSide || height > kMaxImageSide) return false;
  if (compression != 0 || (bits != 8 && bits != 24 && bits != 32)) return false;
  uint32_t paletteCount = 0;
  if (bits == 8) {
    paletteCount = ReadU32(bytes + 46);
    // Zero stands for the full palette of 256 entries, and more could not be reached by an 8-bit
    // index.
    if (paletteCount == 0 || paletteCount > 256) paletteCount = 256;
    if (uint64_t{14} + headerSize + uint64_t{paletteCount} * 4 > byteCount) return false;
  }
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, so 16 bytes for 15 of pixels.
  const uint64_t rowBytes = ((uint64_t{uint32_t(width)} * bits + 31) / 32) * 4;
  // dataOffset is tested first so that the subtraction after it cannot wrap.
  if (dataOffset > byteCount || rowBytes * height > byteCount - dataOffset) return false;
  StartImage(image, uint32_t(width), height, D3DFMT_X8R8G8B8, D3DXIFF_BMP, headerOnly);
  if (headerOnly) return true;
  const uint8_t* palette = bytes + 14 + headerSize;
  uint8_t* out = image.levels[0].data();
  for (uint32_t y = 0; y < height; ++y) {
    // Output is top-down, so a bottom-up file is read from its last stored row: with a height of
    // 3, y = 0 takes row 2.
    const uint8_t* row = bytes + dataOffset + rowBytes * (topDown ? y : height - 1 - y);
    for (uint32_t x = 0; x < uint32_t(width); ++x) {
      uint8_t* p = out + (size_t{y} * uint32_t(width) + x) * 4;
      // Palette entries are four bytes and start with B, G, R, like the pixels. An index beyond
      // the palette gives null and leaves the pixel black.
      const uint8_t* q = bits == 8 ? (row[x] < paletteCount ? palette + row[x] * 4 : nullptr) : row + x * (bits / 8);
      if (q) p[0] = q[0], p[1] = q[1], p[2] = q[2];
      // The fourth byte of a 32-bit file is not used; the image is declared X8R8G8B8 and made
      // opaque.
      p[3] = 255;
    }
  }
  return true;
}

// Reads a ".tga" file: true-colour (24 and 32 bits) and grey (8 bits) images, plain or
// run-length encoded, from either origin; colour-mapped images are refused.
bool DecodeTga(const uint8_t* bytes, size_t byteCount, bool headerOnly, DecodedImage& image) {
  if (byteCount < 18) return false;
  const uint8_t idLength = bytes[0], mapType = bytes[1], type = bytes[2], depth = bytes[16], descriptor = bytes[17];
  const uint32_t width = ReadU16(bytes + 12), height = ReadU16(bytes + 14);
  // Types 2 and 3 are plain true-colour and grey images, 10 and 11 their run-length encoded forms.
  if (mapType != 0 || (type != 2 && type != 3 && type != 10 && type != 11)) return false;
  const bool grey = type == 3 || type == 11;
  if (grey ? depth != 8 : (depth != 24 && depth != 32)) return false;
  if (width == 0 || height == 0 || (descriptor & 0xC0) != 0) return false;
  // The image identification field must fit in the file before the pixels it precedes.
  if (18 + size_t{idLength} > byteCount) return false;
  // The low four descriptor bits give the number of alpha bits. When they are zero, the fourth
  // byte of a 32-bit pixel is ignored and the image is opaque.
  const bool alpha = depth == 32 && (descriptor & 0x0F) != 0;
  StartImage(image, width, height, alpha ? D3DFMT_A8R8G8B8 : grey ? D3DFMT_L8 : D3DFMT_X8R8G8B8, D3DXIFF_TGA,
             headerOnly);
  // The info reports a grey file as L8, but its pixels are written as 32 bits. image.format is
  // what ToArgb is given, so it has to describe the pixels as stored.
  image.format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  if (headerOnly) return true;
  const uint32_t pixelBytes = depth / 8;
  size_t at = 18 + size_t{idLength};
  const bool topDown = (descriptor & 0x20) != 0;
  uint8_t* out = image.levels[0].data();
  // Takes the pixel's number in file order and writes it top-down: in a bottom-up image 4 wide and
  // 3 high, index 5 is file row 1, column 1, and lands in row 1 counted from either end.
  auto put = [&](uint32_t index, const uint8_t* q) {
    const uint32_t y = index / width, x = index % width;
    uint8_t* p = out + (size_t{topDown ? y : height - 1 - y} * width + x) * 4;
    if (grey) p[0] = p[1] = p[2] = q[0];
    else p[0] = q[0], p[1] = q[1], p[2] = q[2];
    p[3] = alpha ? q[3] : 255;
  };
  // Each side comes from 16 bits, so the product is at most 65535 x 65535 = 4,294,836,225, which
  // fits in 32 bits.
  const uint32_t total = width * height;
  for (uint32_t index = 0; index < total;) {
    uint32_t count = 1;
    bool repeat = false;
    if (type >= 10) {
      if (at >= byteCount) return false;
      const uint8_t packet = bytes[at++];
      // The low seven bits hold the count less one and the top bit marks a run: 0x83 is one stored
      // pixel repeated 4 times, 0x03 is 4 pixels stored in full.
      count = (packet & 0x7F) + 1u;
      repeat = (packet & 0x80) != 0;
      // A packet may not run past the last pixel, as put does not check its index.
      if (count > total - index) return false;
    }
    if (repeat) {
      if (pixelBytes > byteCount - at) return false;
      for (uint32_t i = 0; i < count; ++i) put(index++, bytes + at);
      at += pixelBytes;
    } else {
      // at never passes byteCount, so the subtraction cannot wrap. A plain image comes through
      // here one pixel at a time.
      if (uint64_t{count} * pixelBytes > byteCount - at) return false;
      for (uint32_t i = 0; i < count; ++i, at += pixelBytes) put(index++, bytes + at);
    }
  }
  return true;
}

// manager has to stay the first member: error_exit gets a pointer to it and casts that to the
// whole JpegError to find the jump buffer.
struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// Reads a ".jpg" file through libjpeg (baseline and progressive, grey and colour).
bool DecodeJpeg(const uint8_t* bytes, size_t byteCount, bool headerOnly, DecodedImage& image) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  // libjpeg's own error_exit ends the process, and a replacement must not return to the library,
  // hence the jump.
  error.manager.error_exit = [](j_common_ptr common) { longjmp(reinterpret_cast<JpegError*>(common->err)->jump, 1); };
  error.manager.output_message = [](j_common_ptr) {};
  jpeg_create_decompress(&info);
  // Errors raised by the libjpeg calls below come back here; the half-filled image is discarded so
  // that the caller sees an empty one.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    image = DecodedImage{};
    return false;
  }
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(byteCount));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
      info.image_width > kMaxImageSide || info.image_height > kMaxImageSide) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  StartImage(image, info.image_width, info.image_height, D3DFMT_X8R8G8B8, D3DXIFF_JPG, headerOnly);
  if (!headerOnly) {
    // Makes libjpeg write B, G, R and a filler byte, the layout of X8R8G8B8. It has to be set
    // after the header is read, which chooses a default, and before decompression starts.
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    uint8_t* out = image.levels[0].data();
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = out + size_t{info.output_scanline} * info.output_width * 4;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // The filler byte's value is not to be relied on, so alpha is set to opaque here.
    for (size_t i = 3; i < image.levels[0].size(); i += 4) out[i] = 255;
  }
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

// Pixels as 32-bit ARGB values for resizing, colour keys and conversion.
static uint32_t Expand(uint32_t value, int bits) { return bits == 1 ? (value ? 255 : 0) : (value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1); }

// Source rows must be packed without padding. Formats with no whole bytes per pixel, the
// compressed ones, are refused, as are those missing from the switch.
bool ToArgb(D3DFORMAT format, const uint8_t* source, uint32_t width, uint32_t height, std::vector<uint32_t>& out) {
  uint32_t bpp = D3DFormatBytesPerPixel(format);
  if (bpp == 0) return false;
  out.resize(size_t{width} * height);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t* p = source + i * bpp;
    uint32_t v16 = bpp == 2 ? uint32_t(p[0] | (p[1] << 8)) : 0;
    uint32_t a = 255, r, g, b;
    switch (format) {
      case D3DFMT_A8R8G8B8: b = p[0]; g = p[1]; r = p[2]; a = p[3]; break;
      case D3DFMT_X8R8G8B8: b = p[0]; g = p[1]; r = p[2]; break;
      case D3DFMT_A8B8G8R8: r = p[0]; g = p[1]; b = p[2]; a = p[3]; break;
      case D3DFMT_X8B8G8R8: r = p[0]; g = p[1]; b = p[2]; break;
      case D3DFMT_R8G8B8: b = p[0]; g = p[1]; r = p[2]; break;
      // Expand maps a field's full range onto 0 to 255 with rounding: 16 of 31 gives (16 x 255 +
      // 15) / 31 = 132, and 31 gives 255.
      case D3DFMT_R5G6B5: r = Expand(v16 >> 11, 5); g = Expand((v16 >> 5) & 63, 6); b = Expand(v16 & 31, 5); break;
      case D3DFMT_A1R5G5B5: a = Expand(v16 >> 15, 1); [[fallthrough]];
      case D3DFMT_X1R5G5B5: r = Expand((v16 >> 10) & 31, 5); g = Expand((v16 >> 5) & 31, 5); b = Expand(v16 & 31, 5); break;
      case D3DFMT_A4R4G4B4: a = Expand(v16 >> 12, 4); r = Expand((v16 >> 8) & 15, 4); g = Expand((v16 >> 4) & 15, 4); b = Expand(v16 & 15, 4); break;
      case D3DFMT_L8: r = g = b = p[0]; break;
      case D3DFMT_A8: r = g = b = 0; a = p[0]; break;
      default: return false;
    }
    out[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
  return true;
}

// The reverse of ToArgb. Narrow channels keep only their top bits, so the 132 that came from a
// 5-bit 16 goes back as 132 >> 3 = 16.
bool FromArgb(D3DFORMAT format, const std::vector<uint32_t>& pixels, std::vector<uint8_t>& out) {
  uint32_t bpp = D3DFormatBytesPerPixel(format);
  if (bpp == 0) return false;
  out.resize(pixels.size() * bpp);
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint32_t v = pixels[i], a = v >> 24, r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
    uint8_t* p = &out[i * bpp];
    uint32_t v16 = 0;
    switch (format) {
      case D3DFMT_A8R8G8B8:
      case D3DFMT_X8R8G8B8: p[0] = uint8_t(b); p[1] = uint8_t(g); p[2] = uint8_t(r); p[3] = uint8_t(format == D3DFMT_A8R8G8B8 ? a : 255); break;
      case D3DFMT_A8B8G8R8:
      case D3DFMT_X8B8G8R8: p[0] = uint8_t(r); p[1] = uint8_t(g); p[2] = uint8_t(b); p[3] = uint8_t(format == D3DFMT_A8B8G8R8 ? a : 255); break;
      case D3DFMT_R8G8B8: p[0] = uint8_t(b); p[1] = uint8_t(g); p[2] = uint8_t(r); break;
      case D3DFMT_R5G6B5: v16 = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); break;
      // One bit of alpha is left: 128 and above become opaque, anything lower transparent.
      case D3DFMT_A1R5G5B5: v16 = ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); break;
      case D3DFMT_X1R5G5B5: v16 = 0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); break;
      case D3DFMT_A4R4G4B4: v16 = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4); break;
      // The weights add up to 256, so white stays 255 after the shift and no sum can overflow the
      // byte.
      case D3DFMT_L8: p[0] = uint8_t((r * 77 + g * 150 + b * 29) >> 8); break;
      case D3DFMT_A8: p[0] = uint8_t(a); break;
      default: return false;
    }
    // The 16-bit cases above only fill v16; it is stored here low byte first, as ToArgb reads it.
    if (bpp == 2) {
      p[0] = uint8_t(v16);
      p[1] = uint8_t(v16 >> 8);
    }
  }
  return true;
}

namespace {

// Rounds up and keeps exact powers: 300 gives 512, 256 stays 256, and 0 gives 1.
uint32_t NextPowerOfTwo(uint32_t value) {
  uint32_t result = 1;
  while (result < value) result <<= 1;
  return result;
}

// Scales with point sampling, or places the image at the top left (filter none).
std::vector<uint32_t> Resize(const std::vector<uint32_t>& source, uint32_t width, uint32_t height, uint32_t newWidth,
                             uint32_t newHeight, bool place) {
  // Texels that a placed image does not cover keep this zero, transparent black.
  std::vector<uint32_t> result(size_t{newWidth} * newHeight, 0);
  for (uint32_t y = 0; y < newHeight; ++y)
    for (uint32_t x = 0; x < newWidth; ++x) {
      // Scaling 100 columns to 256, the last one reads 255 x 100 / 256 = 99, so a scaled source
      // position stays inside the image.
      uint64_t sx = place ? x : uint64_t{x} * width / newWidth, sy = place ? y : uint64_t{y} * height / newHeight;
      // The test matters only for placing, where the target may be larger than the image; a larger
      // image is simply cut off at the right and bottom.
      if (sx < width && sy < height) result[size_t{y} * newWidth + x] = source[sy * width + sx];
    }
  return result;
}

// Averages 2 x 2 pixels into one, channel by channel, alpha included. On an odd side the last
// column or row is left out: 5 columns give 2, made from the first 4.
std::vector<uint32_t> HalfSize(const std::vector<uint32_t>& source, uint32_t width, uint32_t height) {
  uint32_t w = std::max(1u, width / 2), h = std::max(1u, height / 2);
  std::vector<uint32_t> result(size_t{w} * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t sum[4] = {};
      for (uint32_t dy = 0; dy < 2; ++dy)
        for (uint32_t dx = 0; dx < 2; ++dx) {
          // A side of one pixel has no second neighbour, so the same pixel is counted twice.
          uint32_t sx = std::min(width - 1, x * 2 + dx), sy = std::min(height - 1, y * 2 + dy);
          uint32_t v = source[size_t{sy} * width + sx];
          for (int c = 0; c < 4; ++c) sum[c] += (v >> (c * 8)) & 255;
        }
      uint32_t v = 0;
      // Adding 2 rounds to the nearest: a sum of 7 gives 2, where plain division would give 1.
      for (int c = 0; c < 4; ++c) v |= ((sum[c] + 2) / 4) << (c * 8);
      result[size_t{y} * w + x] = v;
    }
  return result;
}

}  // namespace

// Picks the decoder by the first bytes, not by the file's name. On failure image is emptied,
// whatever a decoder had already put in it.
HRESULT DecodeImage(const uint8_t* bytes, size_t size, bool headerOnly, DecodedImage& image) {
  image = DecodedImage{};
  bool ok;
  if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0) ok = DecodeDds(bytes, size, headerOnly, image);
  else if (size >= 8 && png_sig_cmp(bytes, 0, 8) == 0) ok = DecodePng(bytes, size, headerOnly, image);
  else if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') ok = DecodeBmp(bytes, size, headerOnly, image);
  else if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) ok = DecodeJpeg(bytes, size, headerOnly, image);
  else ok = DecodeTga(bytes, size, headerOnly, image);  // the one kind without a signature
  if (!ok) image = DecodedImage{};
  return ok ? D3D_OK : D3DXERR_INVALIDDATA;
}

// Decodes twice: first the header alone, to compare the size with the limits, then the pixels. An
// image that is too large gives D3DERR_NOTAVAILABLE, one that cannot be read D3DXERR_INVALIDDATA.
HRESULT DecodeImageWithin(const uint8_t* bytes, size_t size, uint32_t maxWidth, uint32_t maxHeight, uint64_t maxBytes,
                          DecodedImage& image) {
  HRESULT result = DecodeImage(bytes, size, true, image);
  if (FAILED(result)) return result;
  if (!ImageFits(image, maxWidth, maxHeight, maxBytes)) {
    image = DecodedImage{};
    return D3DERR_NOTAVAILABLE;
  }
  return DecodeImage(bytes, size, false, image);
}

// Compares the size of the top level alone, in the format it was decoded to; smaller levels are
// not added in.
bool ImageFits(const DecodedImage& image, uint32_t maxWidth, uint32_t maxHeight, uint64_t maxBytes) {
  const D3DXIMAGE_INFO& info = image.info;
  const uint64_t levelBytes = uint64_t{D3DFormatPitch(image.format, info.Width)} * D3DFormatRows(image.format, info.Height);
  return info.Width <= maxWidth && info.Height <= maxHeight && levelBytes <= maxBytes;
}

// Takes the image by value so that its pixels can be moved instead of copied. When it fails,
// texture.levels is empty.
HRESULT MakeTextureLevels(DecodedImage image, uint32_t width, uint32_t height, uint32_t mipLevels,
                          D3DFORMAT format, uint32_t filter, D3DCOLOR colourKey, TextureLevels& texture) {
  texture = TextureLevels{};
  if (image.levels.empty()) return D3DERR_INVALIDCALL;
  const uint32_t imageWidth = image.info.Width, imageHeight = image.info.Height;

  // The special values are tested before the cap, since they are very large numbers that the cap
  // would turn into a real size. An own width of 300 becomes 512 by default and stays 300 for the
  // two values that keep it.
  auto sizeOf = [](uint32_t asked, uint32_t own) {
    if (asked == 0 || asked == D3DX_DEFAULT) return NextPowerOfTwo(own);
    if (asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE) return own;
    return std::min(asked, kMaxImageSide);
  };
  uint32_t targetWidth = sizeOf(width, imageWidth), targetHeight = sizeOf(height, imageHeight);
  D3DFORMAT targetFormat = format == D3DFMT_UNKNOWN ? image.format : format;

  std::vector<std::vector<uint8_t>>& levels = texture.levels;
  if (D3DFormatIsCompressed(image.format) || D3DFormatIsCompressed(targetFormat)) {
    // Block-compressed data is neither compressed nor scaled here: a compressed file keeps
    // its own format, size and levels; an uncompressed one asked as compressed stays 32-bit.
    if (D3DFormatIsCompressed(image.format)) {
      targetFormat = image.format;
      targetWidth = imageWidth;
      targetHeight = imageHeight;
      uint32_t wanted = (mipLevels == 0 || mipLevels == D3DX_DEFAULT || mipLevels == D3DX_FROM_FILE)
                            ? static_cast<uint32_t>(image.levels.size()) : mipLevels;
      // The file's levels can be cut short but not added to: asking for 10 when it holds 4 gives
      // 4.
      image.levels.resize(std::min<size_t>(wanted, image.levels.size()));
      levels = std::move(image.levels);
    } else {
      targetFormat = D3DFMT_A8R8G8B8;
    }
  }
  // A 32-bit image with alpha kept as it is (its own size and format, one level, no colour
  // key, no mirroring) needs no conversion: its pixels are the level's already.
  const bool asItIs = levels.empty() && image.format == D3DFMT_A8R8G8B8 && targetFormat == D3DFMT_A8R8G8B8 &&
                      colourKey == 0 && !(filter & (D3DX_FILTER_MIRROR_U | D3DX_FILTER_MIRROR_V)) &&
                      targetWidth == imageWidth && targetHeight == imageHeight &&
                      (mipLevels == 1 || FullChain(targetWidth, targetHeight) == 1 ||
                       (mipLevels == D3DX_FROM_FILE && image.info.MipLevels == 1)) &&
                      image.levels[0].size() == size_t{imageWidth} * imageHeight * 4;
  // With levels no longer empty, the conversion below is skipped; it would otherwise read the
  // pixels just moved away.
  if (asItIs) levels.push_back(std::move(image.levels[0]));
  if (levels.empty()) {
    std::vector<uint32_t> pixels;
    if (!ToArgb(image.format, image.levels[0].data(), imageWidth, imageHeight, pixels)) return D3DXERR_INVALIDDATA;
    // The key is compared with the whole ARGB value, alpha included: 0xFFFF00FF clears opaque
    // magenta only. Zero turns the key off. This comes before scaling so that it sees the image's
    // own colours.
    if (colourKey != 0)
      for (uint32_t& pixel : pixels)
        if (pixel == colourKey) pixel = 0;
    // Each pixel is swapped with its mirror only when that lies later in the image, so a pair is
    // not swapped back: in a row of 4, x = 0 swaps with 3, and x = 3 does nothing.
    if ((filter & D3DX_FILTER_MIRROR_U) || (filter & D3DX_FILTER_MIRROR_V))
      for (uint32_t y = 0; y < imageHeight; ++y)
        for (uint32_t x = 0; x < imageWidth; ++x) {
          uint32_t mx = (filter & D3DX_FILTER_MIRROR_U) ? imageWidth - 1 - x : x;
          uint32_t my = (filter & D3DX_FILTER_MIRROR_V) ? imageHeight - 1 - y : y;
          if (size_t{my} * imageWidth + mx > size_t{y} * imageWidth + x)
            std::swap(pixels[size_t{y} * imageWidth + x], pixels[size_t{my} * imageWidth + mx]);
        }
    // The low byte of filter holds the kind and the mirror flags lie above it. Kinds other than
    // none are scaled by point sampling.
    if (targetWidth != imageWidth || targetHeight != imageHeight)
      pixels = Resize(pixels, imageWidth, imageHeight, targetWidth, targetHeight, (filter & 0xFF) == D3DX_FILTER_NONE);
    uint32_t chain = FullChain(targetWidth, targetHeight);
    // Never more levels than the texture's size has: the device would refuse the extra ones.
    uint32_t count = (mipLevels == 0 || mipLevels == D3DX_DEFAULT) ? chain
                     : std::min(mipLevels == D3DX_FROM_FILE ? image.info.MipLevels : mipLevels, chain);
    uint32_t w = targetWidth, h = targetHeight;
    for (uint32_t level = 0; level < count; ++level) {
      std::vector<uint8_t> bytes;
      // This also finds a target format that cannot be written; the levels are cleared so that no
      // partial chain is handed back.
      if (!FromArgb(targetFormat, pixels, bytes)) {
        levels.clear();
        return D3DERR_INVALIDCALL;
      }
      levels.push_back(std::move(bytes));
      if (level + 1 < count) {
        // The next level is made from the 32-bit pixels and not from the converted bytes, so the
        // rounding of a 16-bit format does not add up from level to level.
        pixels = HalfSize(pixels, w, h);
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
      }
    }
  }
  texture.width = targetWidth;
  texture.height = targetHeight;
  texture.format = targetFormat;
  return D3D_OK;
}

}  // namespace platform::d3dx

namespace {

// Images decoded ahead of their loads: the list is fixed when the workers start; each entry
// is decoded once, by a worker or by the load that asks for it before any worker has begun
// it, and taken by at most one load.
class DecodeAheadSet {
 public:
  // begun is set under the mutex by the thread that claims the decoding, so two threads do not
  // decode the same entry. done wakes a waiting load, and taken stays set once a load has asked,
  // even if decoding failed.
  struct Entry {
    std::string path;
    // An entry marked done without having been decoded counts as failed because of this value.
    HRESULT result = E_FAIL;
    platform::d3dx::DecodedImage image;
    bool begun = false;
    bool done = false;
    bool taken = false;
  };

  DecodeAheadSet(std::string folder, std::vector<std::string> paths, uint32_t maxWidth, uint32_t maxHeight,
                 uint64_t maxBytes)
      : folder(std::move(folder)), maxWidth(maxWidth), maxHeight(maxHeight), maxBytes(maxBytes) {
    for (std::string& path : paths) {
      // Entries are allocated one by one, so the pointers in byPath stay good while the vector
      // grows.
      entries.push_back(std::make_unique<Entry>());
      entries.back()->path = std::move(path);
      byPath.emplace(entries.back()->path, entries.back().get());
    }
    // One processor stays for the thread that loads; the workers take the others it may use.
    const int32_t processors = platform::CountUsableProcessors();
    const size_t spare = processors > 1 ? size_t(processors - 1) : 1;
    // With 100 images, 8 processors give min(100, 4, 7) = 4 workers and 2 give one; a single
    // processor still gets one.
    const size_t count = std::min<size_t>({entries.size(), size_t{4}, spare});
    // The threads start last: entries and byPath are complete by then and are not added to again,
    // so both can be searched without the lock.
    for (size_t i = 0; i < count; ++i) workers.emplace_back([this] { Work(); });
  }
  ~DecodeAheadSet() {
    // Set before the join, so that workers claim no further entries. An image already being
    // decoded is finished first, so destruction can take that long.
    stop = true;
    WaitForWorkers();
  }
  void WaitForWorkers() {
    for (std::thread& worker : workers)
      if (worker.joinable()) worker.join();
  }
  DecodeAheadSet(const DecodeAheadSet&) = delete;
  DecodeAheadSet& operator=(const DecodeAheadSet&) = delete;

  const std::string& Folder() const { return folder; }

  // The decoded image of the path when it is in the list (decoding it here when no worker
  // has begun it, else waiting for the worker); false when it was not in the list, was taken
  // already or could not be decoded.
  bool Take(const std::string& path, platform::d3dx::DecodedImage& image) {
    auto found = byPath.find(path);
    if (found == byPath.end()) return false;
    Entry& entry = *found->second;
    std::unique_lock<std::mutex> lock(mutex);
    if (entry.taken) return false;
    // Marked before the wait, so a second load of the same path is turned away at once and decodes
    // the file itself.
    entry.taken = true;
    if (!entry.begun) {
      entry.begun = true;
      // Decode takes the mutex itself to store its result, and a std::mutex cannot be locked twice
      // by one thread.
      lock.unlock();
      Decode(entry);
      lock.lock();
    }
    // Returns at once when the entry is already done. Otherwise the wait gives up the mutex, which
    // the worker needs to store its result.
    ready.wait(lock, [&] { return entry.done; });
    if (FAILED(entry.result)) return false;
    image = std::move(entry.image);
    entry.image = platform::d3dx::DecodedImage{};
    return true;
  }

 private:
  void Work() {
    for (;;) {
      Entry* entry = nullptr;
      {
        std::lock_guard<std::mutex> lock(mutex);
        while (next < entries.size() && entries[next]->begun) ++next;
        if (next == entries.size() || stop) break;
        // Claimed under the same lock that found it free, so neither another worker nor a load can
        // begin it in between.
        entry = entries[next++].get();
        entry->begun = true;
      }
      Decode(*entry);
    }
    // Entries no worker reached any more (a stop) still answer their waiting loads.
    std::lock_guard<std::mutex> lock(mutex);
    if (stop)
      for (auto& entry : entries) entry->done = true;
    ready.notify_all();
  }

  // Call it without the mutex held, on an entry the caller has claimed. Reading and decoding work
  // on local variables, and the lock is held only to store the outcome, so other threads can go on
  // claiming entries meanwhile.
  void Decode(Entry& entry) {
    std::vector<uint8_t> bytes;
    platform::d3dx::DecodedImage image;
    HRESULT result = platform::d3dx::ReadWholeFile(entry.path.c_str(), bytes)
                         ? platform::d3dx::DecodeImageWithin(bytes.data(), bytes.size(), maxWidth, maxHeight, maxBytes, image)
                         : D3DERR_NOTFOUND;
    std::lock_guard<std::mutex> lock(mutex);
    entry.result = result;
    entry.image = std::move(image);
    entry.done = true;
    ready.notify_all();
  }

  const std::string folder;
  const uint32_t maxWidth, maxHeight;
  const uint64_t maxBytes;
  std::vector<std::unique_ptr<Entry>> entries;
  std::unordered_map<std::string, Entry*> byPath;
  std::mutex mutex;
  std::condition_variable ready;
  size_t next = 0;  // under the mutex: no entry before it waits for a worker
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
};

std::unique_ptr<DecodeAheadSet> g_decodeAhead;

// Only the extension counts here, in any case, so "Rock.PNG" passes; what the file really holds is
// found out by its first bytes when it is decoded.
bool IsImageFileName(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "png" || extension == "dds" || extension == "tga" || extension == "jpg" || extension == "bmp";
}

HRESULT DecodeFile(const char* file, bool headerOnly, platform::d3dx::DecodedImage& image) {
  if (!file) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bytes;
  if (!platform::d3dx::ReadWholeFile(file, bytes)) return D3DERR_NOTFOUND;
  return platform::d3dx::DecodeImage(bytes.data(), bytes.size(), headerOnly, image);
}

}  // namespace

void D3DXDecodeAhead(IDirect3DDevice9* device, const char* folder, std::span<const char* const> leftOut) {
  if (!folder) return;
  const std::string resolved = platform::ResolvePath(folder);
  // The same folder, begun before the device existed, goes on.
  if (g_decodeAhead && g_decodeAhead->Folder() == resolved) return;
  // Only one set exists at a time. The old one is gone before the checks below, so a failure there
  // leaves no set at all.
  D3DXEndDecodeAhead();
  // Without a device the limits are the largest any device has; a load checks the image
  // against its own device's before it takes it.
  uint32_t maxWidth = platform::d3dx::kMaxImageSide, maxHeight = platform::d3dx::kMaxImageSide;
  uint64_t maxBytes = uint64_t{kD3DAvailableTextureMemory};
  if (device) {
    D3DCAPS9 caps = {};
    if (FAILED(device->GetDeviceCaps(&caps))) return;
    maxWidth = caps.MaxTextureWidth;
    maxHeight = caps.MaxTextureHeight;
    maxBytes = device->GetAvailableTextureMem();
  }
  // Names to leave out are resolved like the folder, since they are compared as strings with the
  // paths the directory listing gives.
  std::unordered_set<std::string> skipped;
  for (const char* name : leftOut)
    if (name) skipped.insert(platform::ResolvePath(name));
  std::vector<std::string> paths;
  std::error_code failure;
  // Lists the folder itself and not those inside it. An error ends the listing without an
  // exception, and the files found up to then are still used.
  for (std::filesystem::directory_iterator it(resolved, failure), end; !failure && it != end; it.increment(failure)) {
    // Kept apart from failure, so a file whose type cannot be read is passed over and the listing
    // goes on.
    std::error_code kind;
    if (it->is_regular_file(kind) && IsImageFileName(it->path().filename().string()) && !skipped.count(it->path().string()))
      paths.push_back(it->path().string());
  }
  // A directory lists its files in no fixed order; sorted, the workers claim them the same way on
  // every run.
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) return;
  // These paths are the keys a load is looked up by: it finds its image only if ResolvePath gives
  // the same string for its file name.
  g_decodeAhead = std::make_unique<DecodeAheadSet>(resolved, std::move(paths), maxWidth, maxHeight, maxBytes);
}

void D3DXEndDecodeAhead() {
  if (!g_decodeAhead) return;
  // Blocks until the workers have finished the images in hand. Decoded images that no load took
  // are thrown away.
  g_decodeAhead.reset();
  // The workers' decoding memory goes back to the system, not only to the allocator.
  malloc_trim(0);
}

void D3DXTestWaitForDecodeAhead() {
  // The set stays, so loads can still take its images; the destructor later skips threads already
  // joined here.
  if (g_decodeAhead) g_decodeAhead->WaitForWorkers();
}

HRESULT D3DXGetImageInfoFromFileA(const char* file, D3DXIMAGE_INFO* info) {
  if (!info) return D3DERR_INVALIDCALL;
  platform::d3dx::DecodedImage image;
  HRESULT result = DecodeFile(file, true, image);
  // Only the header is decoded, and info is left unchanged on failure.
  if (SUCCEEDED(result)) *info = image.info;
  return result;
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* file, uint32_t width, uint32_t height,
                                     uint32_t mipLevels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                     uint32_t filter, uint32_t, D3DCOLOR colourKey, D3DXIMAGE_INFO* sourceInfo,
                                     void*, IDirect3DTexture9** texture) {
  if (!device || !texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (!file) return D3DERR_INVALIDCALL;
  // An image larger than the device's largest texture, or than all its texture memory, can
  // never be made into one: it is refused on its header's size, before seconds and
  // gigabytes go into decoding it.
  D3DCAPS9 caps = {};
  HRESULT result = device->GetDeviceCaps(&caps);
  if (FAILED(result)) return result;
  const uint64_t textureMemory = device->GetAvailableTextureMem();
  platform::d3dx::DecodedImage image;
  // An image decoded ahead may exceed this device's limits, as the set can be begun without a
  // device. It is then dropped, and the ordinary path below refuses the file with its own error
  // code.
  if (!g_decodeAhead || !g_decodeAhead->Take(platform::ResolvePath(file), image) ||
      !platform::d3dx::ImageFits(image, caps.MaxTextureWidth, caps.MaxTextureHeight, textureMemory)) {
    std::vector<uint8_t> bytes;
    if (!platform::d3dx::ReadWholeFile(file, bytes)) return D3DERR_NOTFOUND;
    result = platform::d3dx::DecodeImageWithin(bytes.data(), bytes.size(), caps.MaxTextureWidth, caps.MaxTextureHeight,
                                              textureMemory, image);
    if (FAILED(result)) return result;
  }
  // Copied before the image is moved into MakeTextureLevels. It describes the file and not the
  // texture, whose size and format may differ.
  if (sourceInfo) *sourceInfo = image.info;
  platform::d3dx::TextureLevels made;
  result = platform::d3dx::MakeTextureLevels(std::move(image), width, height, mipLevels, format, filter, colourKey, made);
  if (FAILED(result)) return result;

  // Every level made here has its format's pitch and rows; the device sends them to GL once.
  std::vector<const uint8_t*> levelBits;
  uint32_t w = made.width, h = made.height;
  for (const std::vector<uint8_t>& level : made.levels) {
    // The device reads pitch times rows bytes from each pointer without knowing the vector's
    // length, so the two have to agree here.
    if (level.size() != size_t{D3DFormatPitch(made.format, w)} * D3DFormatRows(made.format, h)) return D3DERR_INVALIDCALL;
    levelBits.push_back(level.data());
    // Halving step by step gives the same sizes as the device's shift by the level: 5, 2, 1.
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  return device->CreateTextureWithLevels(made.width, made.height, static_cast<uint32_t>(made.levels.size()), usage,
                                         made.format, pool, levelBits.data(), texture);
}
