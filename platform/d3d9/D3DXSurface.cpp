// Stands in for D3DX 9's surface loading and saving (d3dx9tex.h): pixels of any of the
// engine's formats into a surface (converted, scaled by point sampling, block-compressed
// for the DXT formats), and a surface saved as a ".bmp", ".tga", ".png" or ".dds" file.

#include <png.h>
// libjpeg needs the standard types first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9DeviceState.h"
#include "platform/d3d9/D3DX9.h"
#include "platform/d3d9/D3DXImage.h"

namespace {

// The ARGB pixels of a rectangle of an image in memory.
bool RectToArgb(D3DFORMAT format, const uint8_t* bits, uint32_t pitch, const RECT& rect, std::vector<uint32_t>& out) {
  // A format without a byte size per pixel cannot be addressed by the arithmetic below and is
  // refused. The rectangle must be non-empty and lie inside the image; that is left to the caller.
  uint32_t bpp = D3DFormatBytesPerPixel(format);
  if (bpp == 0) return false;
  uint32_t width = static_cast<uint32_t>(rect.right - rect.left), height = static_cast<uint32_t>(rect.bottom - rect.top);
  out.clear();
  out.reserve(size_t{width} * height);
  std::vector<uint32_t> row;
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are converted one by one because the pitch may be larger than the pixels need. With 4
    // bytes per pixel, a pitch of 1024, left 2 and top 3, the row starts at 3 * 1024 + 2 * 4 =
    // 3080.
    const uint8_t* start = bits + size_t(rect.top + static_cast<int32_t>(y)) * pitch + size_t(rect.left) * bpp;
    if (!platform::d3dx::ToArgb(format, start, width, 1, row)) return false;
    out.insert(out.end(), row.begin(), row.end());
  }
  return true;
}

bool WriteFile(const char* file, const std::vector<uint8_t>& bytes) {
  // The unique_ptr closes the file on each way out, and does not call fclose when the open failed.
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file, "wb"), std::fclose);
  return out && std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
}

// Lowest byte first, whatever the processor's byte order. Three bytes of an ARGB pixel therefore
// come out as blue, green, red with the alpha left off, and four bytes add the alpha at the end.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> Bmp(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  uint32_t rowBytes = (width * 3 + 3) & ~3u;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  // The pixels begin after a 14-byte file header and a 40-byte info header, hence 54 here and as
  // the offset two fields on.
  Put(out, 54 + rowBytes * height, 4);
  Put(out, 0, 4);
  Put(out, 54, 4);
  Put(out, 40, 4);
  Put(out, width, 4);
  Put(out, height, 4);
  Put(out, 1, 2);
  Put(out, 24, 2);
  Put(out, 0, 4);
  Put(out, rowBytes * height, 4);
  Put(out, 2835, 4);
  Put(out, 2835, 4);
  Put(out, 0, 4);
  Put(out, 0, 4);
  // A positive height in the header means the bottom row comes first. The test decrements after
  // comparing, so the unsigned y ends the loop after row 0 instead of wrapping.
  for (uint32_t y = height; y-- > 0;) {
    for (uint32_t x = 0; x < width; ++x) Put(out, pixels[size_t{y} * width + x], 3);
    for (uint32_t pad = width * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> Tga(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
  // Twelve fixed bytes, of which the 2 marks uncompressed true colour; with the size, depth and
  // descriptor they make the 18-byte header. Width and height have two bytes each, so neither may
  // exceed 65535.
  std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put(out, width, 2);
  Put(out, height, 2);
  out.push_back(32);
  out.push_back(0x28);  // 8 alpha bits, rows from the top
  for (uint32_t pixel : pixels) Put(out, pixel, 4);
  return out;
}

std::vector<uint8_t> Dds(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
  std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
  // The header size leaves out the four magic bytes. The fields from here to the pixels must add
  // up to it: 5 + 13 + 8 + 5 = 31 values of four bytes, which is 124.
  Put(out, 124, 4);
  Put(out, 0x100F, 4);  // caps, height, width, pitch, pixel format
  Put(out, height, 4);
  Put(out, width, 4);
  Put(out, width * 4, 4);
  for (int i = 0; i < 13; ++i) Put(out, 0, 4);  // depth, mip count, reserved
  Put(out, 32, 4);
  Put(out, 0x41, 4);  // RGB with alpha
  Put(out, 0, 4);
  Put(out, 32, 4);
  // The masks describe the pixels as Put writes them, so red is in bits 16 to 23 and no channel
  // needs swapping.
  Put(out, 0x00FF0000u, 4);
  Put(out, 0x0000FF00u, 4);
  Put(out, 0x000000FFu, 4);
  Put(out, 0xFF000000u, 4);
  Put(out, 0x1000, 4);
  for (int i = 0; i < 4; ++i) Put(out, 0, 4);
  for (uint32_t pixel : pixels) Put(out, pixel, 4);
  return out;
}

bool Png(const char* file, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file, "wb"), std::fclose);
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    // Serves both failures: libpng accepts a pointer to a null struct here, so it does not matter
    // which of the two creations failed.
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // PNG wants the bytes as red, green, blue, alpha: the pixel 0x80FF4020 becomes FF 40 20 80. The
  // vector is built before setjmp, so that a jump back does not skip its destructor.
  std::vector<uint8_t> rgba(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgba[i * 4] = static_cast<uint8_t>(pixels[i] >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
    rgba[i * 4 + 3] = static_cast<uint8_t>(pixels[i] >> 24);
  }
  // libpng reports errors by jumping here, so this must come before the first writing call.
  // Returning normally from this branch also closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, rgba.data() + size_t{y} * width * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}


// Baseline JPEG of quality 90; libjpeg's errors jump back here instead of ending the program.
bool Jpg(const char* file, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file, "wb"), std::fclose);
  if (!out) return false;
  struct Failure {
    // The manager has to stay the first member: the error handler gets only a pointer to it and
    // casts that to the whole Failure to find the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
  } failure;
  jpeg_compress_struct jpeg;
  jpeg.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = [](j_common_ptr info) { std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1); };
  std::vector<uint8_t> rgb(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
  // Set before jpeg_create_compress, so that an error raised during creation also has somewhere to
  // land.
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&jpeg);
    return false;
  }
  jpeg_create_compress(&jpeg);
  jpeg_stdio_dest(&jpeg, out.get());
  jpeg.image_width = width;
  jpeg.image_height = height;
  jpeg.input_components = 3;
  jpeg.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, which is therefore set first. They also choose a
  // quality of their own, so jpeg_set_quality has to follow.
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, 90, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  // jpeg_write_scanlines advances next_scanline itself, which is what ends this loop.
  while (jpeg.next_scanline < height) {
    JSAMPROW row = rgb.data() + size_t{jpeg.next_scanline} * width * 3;
    jpeg_write_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  return true;
}

}  // namespace

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destination, const void*, const RECT* destinationRect,
                                  const void* source, D3DFORMAT sourceFormat, uint32_t sourcePitch, const void*,
                                  const RECT* sourceRect, uint32_t, D3DCOLOR colourKey) {
  // The source rectangle is required, since nothing else tells the size of the source image. Only
  // the destination rectangle may be null, and then means the whole surface.
  if (!destination || !source || !sourceRect) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc;
  destination->GetDesc(&desc);
  RECT to = destinationRect ? *destinationRect
                            : RECT{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
  const RECT& from = *sourceRect;
  if (from.left < 0 || from.top < 0 || from.right <= from.left || from.bottom <= from.top || to.right <= to.left ||
      to.bottom <= to.top)
    return D3DERR_INVALIDCALL;
  std::vector<uint32_t> pixels;
  if (!RectToArgb(sourceFormat, static_cast<const uint8_t*>(source), sourcePitch, from, pixels))
    return D3DXERR_INVALIDDATA;
  // A key of 0 turns keying off. The comparison includes the alpha, so 0xFF000000 matches opaque
  // black only, and matching pixels become transparent black.
  if (colourKey != 0)
    for (uint32_t& pixel : pixels)
      if (pixel == colourKey) pixel = 0;
  // Point sampling onto the destination's size.
  uint32_t sw = static_cast<uint32_t>(from.right - from.left), sh = static_cast<uint32_t>(from.bottom - from.top);
  uint32_t dw = static_cast<uint32_t>(to.right - to.left), dh = static_cast<uint32_t>(to.bottom - to.top);
  // Each target pixel takes the source pixel at its scaled-down position, rounded down. From width
  // 4 to 8, column 5 reads 5 * 4 / 8 = 2. The result stays below the source size, and the 64-bit
  // product cannot overflow.
  if (sw != dw || sh != dh) {
    std::vector<uint32_t> scaled(size_t{dw} * dh);
    for (uint32_t y = 0; y < dh; ++y)
      for (uint32_t x = 0; x < dw; ++x)
        scaled[size_t{y} * dw + x] = pixels[size_t(uint64_t{y} * sh / dh) * sw + size_t(uint64_t{x} * sw / dw)];
    pixels.swap(scaled);
  }
  if (D3DFormatIsCompressed(desc.Format)) {
    // The block compressor is fed tightly packed 32-bit rows, so the pixels take a detour through
    // A8R8G8B8. The pitch passed on is that of a row of blocks, not of pixels.
    std::vector<uint8_t> bgra;
    if (!platform::d3dx::FromArgb(D3DFMT_A8R8G8B8, pixels, bgra)) return D3DERR_INVALIDCALL;
    uint32_t blockPitch = D3DFormatPitch(desc.Format, dw);
    std::vector<uint8_t> blocks(size_t{blockPitch} * D3DFormatRows(desc.Format, dh));
    D3DCompressBlocks(desc.Format, bgra.data(), dw * 4, dw, dh, blocks.data(), blockPitch);
    return D3DWriteSurface(destination, to, blocks.data(), blockPitch);
  }
  std::vector<uint8_t> converted;
  if (!platform::d3dx::FromArgb(desc.Format, pixels, converted)) return D3DERR_INVALIDCALL;
  return D3DWriteSurface(destination, to, converted.data(), dw * D3DFormatBytesPerPixel(desc.Format));
}

HRESULT D3DXSaveSurfaceToFileA(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface, const void*,
                               const RECT* rect) {
  if (!file || !surface) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc;
  surface->GetDesc(&desc);
  RECT area = rect ? *rect : RECT{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
  // The area must lie wholly within the surface, because RectToArgb reads from the copied bits
  // without checking any bounds.
  if (area.left < 0 || area.top < 0 || area.right <= area.left || area.bottom <= area.top ||
      static_cast<uint32_t>(area.right) > desc.Width || static_cast<uint32_t>(area.bottom) > desc.Height)
    return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bits;
  uint32_t pitch = 0;
  if (HRESULT result = D3DReadSurface(surface, bits, pitch); FAILED(result)) return result;
  std::vector<uint32_t> pixels;
  if (!RectToArgb(desc.Format, bits.data(), pitch, area, pixels)) return D3DERR_INVALIDCALL;
  uint32_t width = static_cast<uint32_t>(area.right - area.left), height = static_cast<uint32_t>(area.bottom - area.top);
  bool written = false;
  switch (format) {
    case D3DXIFF_BMP: written = WriteFile(file, Bmp(pixels, width, height)); break;
    case D3DXIFF_TGA: written = WriteFile(file, Tga(pixels, width, height)); break;
    case D3DXIFF_DDS: written = WriteFile(file, Dds(pixels, width, height)); break;
    case D3DXIFF_PNG: written = Png(file, pixels, width, height); break;
    case D3DXIFF_JPG: written = Jpg(file, pixels, width, height); break;
    // A format without a writer is refused before any file is opened.
    default: return D3DERR_NOTAVAILABLE;
  }
  return written ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* destination, const void*, const RECT* destinationRect,
                                 const char* file, const RECT* sourceRect, uint32_t filter, D3DCOLOR colourKey,
                                 D3DXIMAGE_INFO* sourceInfo) {
  if (!destination || !file) return D3DERR_INVALIDCALL;
  std::ifstream in(file, std::ios::binary);
  if (!in) return D3DERR_NOTFOUND;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::d3dx::DecodedImage image;
  if (HRESULT result = platform::d3dx::DecodeImage(bytes.data(), bytes.size(), false, image); FAILED(result))
    return result;
  // Filled in before the checks that follow, so the caller learns the image's properties even when
  // loading then fails.
  if (sourceInfo) *sourceInfo = image.info;
  // Block-compressed images cannot be read pixel by pixel as the loader below needs, and an empty
  // level list would make levels[0] invalid.
  if (D3DFormatIsCompressed(image.format) || image.levels.empty()) return D3DXERR_INVALIDDATA;
  RECT whole = {0, 0, static_cast<int32_t>(image.info.Width), static_cast<int32_t>(image.info.Height)};
  return D3DXLoadSurfaceFromMemory(destination, nullptr, destinationRect, image.levels[0].data(), image.format,
                                   D3DFormatPitch(image.format, image.info.Width), nullptr,
                                   sourceRect ? sourceRect : &whole, filter, colourKey);
}
