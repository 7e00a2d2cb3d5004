/*
 * Reads and writes single pixels of the locked region through the conversions that SetPixelFormat
 * looks up, with GetPixel and SetPixel checking region and format and SetPixelUnchecked leaving
 * both checks to its caller.
 */
#include "engine/gfx/RVM_SurfaceBase.h"

RVM_SurfaceBase::RVM_SurfaceBase() { SetName("RVM_SurfaceBase"); }

void RVM_SurfaceBase::SetPixelFormat(D3DFORMAT imageFormat) {
  format = imageFormat;
  pixelInfoValid = RVM_GetPixelFormatInfo(format, pixelInfo);
  // An unknown format gets an empty record, so no conversion of the previous format stays behind.
  if (!pixelInfoValid) pixelInfo = RVM_PixelFormatInfo{};
}

void RVM_SurfaceBase::CheckPixelFormat() {
  if (!pixelInfoValid || pixelInfo.bytesPerPixel == 0)
    Error("Unsupported pixel format! (%i), file %s", static_cast<int>(format), GetFileName());
}

uint32_t RVM_SurfaceBase::GetPixel(int x, int y) {
  if (!InsideLock(x, y)) return 0;
  CheckPixelFormat();
  const uint8_t* p = lockedBits + int64_t(y) * lockedPitch + int64_t(x) * pixelInfo.bytesPerPixel;
  uint32_t value = 0;
  // Bytes are joined lowest first: 0x34, 0x12 in a two-byte format give 0x1234.
  for (int i = 0; i < pixelInfo.bytesPerPixel; ++i) value |= uint32_t(p[i]) << (8 * i);
  return pixelInfo.read(value);
}

void RVM_SurfaceBase::SetPixelUnchecked(int x, int y, uint32_t colour) {
  uint32_t value = pixelInfo.write(colour);
  uint8_t* p = lockedBits + int64_t(y) * lockedPitch + int64_t(x) * pixelInfo.bytesPerPixel;
  for (int i = 0; i < pixelInfo.bytesPerPixel; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

int RVM_SurfaceBase::SetPixel(int x, int y, uint32_t colour) {
  if (!InsideLock(x, y)) return 0;
  CheckPixelFormat();
  SetPixelUnchecked(x, y, colour);
  return 1;
}
