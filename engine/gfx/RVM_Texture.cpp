#include "engine/gfx/RVM_Texture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/NumericCast.h"

RVM_Texture::RVM_Texture() { SetName("RVM_Texture"); }

RVM_Texture::~RVM_Texture() { Release(); }

void RVM_Texture::GiveBack() {
  // Every holder keeps a device reference of its own besides the manager's count, so that a
  // texture that outlives the graphics object (and its manager) still lets go of its image.
  if (texture) {
    if (resourceId >= 0 && RVM_ResourceManagerBase::IsLive(manager)) manager->Unacquire(resourceId);
    texture->Release();
  }
  texture = nullptr;
  lockedBits = nullptr;
  resourceId = -1;
}

void RVM_Texture::Release() {
  GiveBack();
  format = D3DFMT_UNKNOWN;
  pool = D3DPOOL_MANAGED;
  width = height = levels = 0;
  imageWidth = imageHeight = 0.0f;
  ResetSourceRect();
  fileName = "";
}

void RVM_Texture::Attach(IDirect3DTexture9* image, D3DPOOL imagePool, RVM_ImageResourceManager* imageManager) {
  GiveBack();
  texture = image;
  pool = imagePool;
  if (imageManager) manager = imageManager;
  if (image && RVM_ResourceManagerBase::IsLive(manager)) resourceId = manager->Add(image, "", "");
  RefreshDesc();
}

void RVM_Texture::RefreshDesc() {
  D3DSURFACE_DESC desc = {};
  if (texture && SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
    width = static_cast<int>(desc.Width);
    height = static_cast<int>(desc.Height);
    format = desc.Format;
    levels = static_cast<int>(texture->GetLevelCount());
  } else {
    width = height = levels = 0;
  }
  pixelInfoValid = RVM_GetPixelFormatInfo(format, pixelInfo);
  semiTransparency = -1;
}

void RVM_Texture::Clone(const RVM_Texture& other, int, int) {
  if (&other == this) return;
  GiveBack();
  texture = other.texture;
  pool = other.pool;
  manager = other.manager;
  if (texture) {
    texture->AddRef();
    if (other.resourceId >= 0 && RVM_ResourceManagerBase::IsLive(manager)) resourceId = manager->Acquire(other.resourceId);
  }
  RefreshDesc();
  imageWidth = other.imageWidth;
  imageHeight = other.imageHeight;
  uvOrigin[0] = other.uvOrigin[0];
  uvOrigin[1] = other.uvOrigin[1];
  uvExtent[0] = other.uvExtent[0];
  uvExtent[1] = other.uvExtent[1];
  fileName = other.fileName;
}

void RVM_Texture::SetSourceRect(int x0, int y0, int x1, int y1) {
  if (width <= 0 || height <= 0) {
    ResetSourceRect();
    return;
  }
  uvOrigin[0] = float(x0) / float(width);
  uvOrigin[1] = float(y0) / float(height);
  uvExtent[0] = float(x1 - x0) / float(width);
  uvExtent[1] = float(y1 - y0) / float(height);
}

void RVM_Texture::ResetSourceRect() {
  uvOrigin[0] = uvOrigin[1] = 0.0f;
  uvExtent[0] = uvExtent[1] = 1.0f;
}

void RVM_Texture::GetSourceRect(int& x0, int& y0, int& x1, int& y1) const {
  x0 = TruncateToInt(uvOrigin[0] * float(width) + 0.5f);
  y0 = TruncateToInt(uvOrigin[1] * float(height) + 0.5f);
  x1 = TruncateToInt((uvOrigin[0] + uvExtent[0]) * float(width) + 0.5f);
  y1 = TruncateToInt((uvOrigin[1] + uvExtent[1]) * float(height) + 0.5f);
}

void RVM_Texture::GetUV(float& u0, float& v0, float& u1, float& v1) const {
  u0 = uvOrigin[0];
  v0 = uvOrigin[1];
  u1 = uvOrigin[0] + uvExtent[0];
  v1 = uvOrigin[1] + uvExtent[1];
}

int RVM_Texture::LockRect(D3DLOCKED_RECT& locked, int level) {
  if (!texture) Error("LockRect failed: %s", DXGetErrorString9(D3DERR_INVALIDCALL));
  lastResult = texture->LockRect(static_cast<uint32_t>(level), &locked, nullptr, 0);
  if (FAILED(lastResult)) Error("LockRect failed: %s", DXGetErrorString9(lastResult));
  lockedBits = static_cast<uint8_t*>(locked.pBits);
  lockedPitch = locked.Pitch;
  lockWidth = std::max(1, width >> level);
  lockHeight = std::max(1, height >> level);
  return 1;
}

void RVM_Texture::UnlockRect(int level) {
  if (!texture) return;
  lockedBits = nullptr;
  lastResult = texture->UnlockRect(static_cast<uint32_t>(level));
  if (FAILED(lastResult)) Error("UnlockRect failed: %s", DXGetErrorString9(lastResult));
}

void RVM_Texture::CheckPixelFormat() {
  if (!pixelInfoValid) Error("Unsupported pixel format! (%i), file %s", static_cast<int>(format), fileName.CStr());
}

uint32_t RVM_Texture::GetPixel(int x, int y) {
  if (!lockedBits || x < 0 || y < 0 || x >= lockWidth || y >= lockHeight) return 0;
  CheckPixelFormat();
  const uint8_t* p = lockedBits + int64_t(y) * lockedPitch + int64_t(x) * pixelInfo.bytesPerPixel;
  uint32_t value = 0;
  for (int i = 0; i < pixelInfo.bytesPerPixel; ++i) value |= uint32_t(p[i]) << (8 * i);
  return pixelInfo.read(value);
}

void RVM_Texture::SetPixelUnchecked(int x, int y, uint32_t colour) {
  uint32_t value = pixelInfo.write(colour);
  uint8_t* p = lockedBits + int64_t(y) * lockedPitch + int64_t(x) * pixelInfo.bytesPerPixel;
  for (int i = 0; i < pixelInfo.bytesPerPixel; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

int RVM_Texture::SetPixel(int x, int y, uint32_t colour) {
  if (!lockedBits || x < 0 || y < 0 || x >= lockWidth || y >= lockHeight) return 0;
  CheckPixelFormat();
  SetPixelUnchecked(x, y, colour);
  return 1;
}

int RVM_Texture::GetCompressedPixel(int x, int y, uint32_t& colour) {
  if (!lockedBits || x < 0 || y < 0 || x >= lockWidth || y >= lockHeight) return 0;
  if (!D3DFormatIsCompressed(format)) {
    colour = GetPixel(x, y);
    return 1;
  }
  if (!RVM_DecodeCompressedTexel(format, lockedBits, lockedPitch, x, y, colour))
    Error("Unsupported texture compression format for GetCompressedPix(), file: %s", fileName.CStr());
  return 1;
}

void RVM_Texture::DrawLine(int x0, int y0, int x1, int y1, uint32_t colour) {
  bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  int dx = x1 - x0, dy = std::abs(y1 - y0), error = dx / 2, step = y0 < y1 ? 1 : -1;
  for (int x = x0, y = y0; x <= x1; ++x) {
    if (steep) SetPixel(y, x, colour);
    else SetPixel(x, y, colour);
    error -= dy;
    if (error < 0) {
      y += step;
      error += dx;
    }
  }
}

void RVM_Texture::FillLocked(uint32_t colour) {
  if (!lockedBits) return;
  CheckPixelFormat();
  if (pixelInfo.bytesPerPixel == 0) return;
  for (int y = 0; y < lockHeight; ++y)
    for (int x = 0; x < lockWidth; ++x) SetPixelUnchecked(x, y, colour);
}

int RVM_Texture::ColorFill(uint32_t colour) {
  if (!texture) return 0;
  // Filling an image nobody locked would write through no pointer: lock it for the fill.
  bool lockHere = !lockedBits;
  D3DLOCKED_RECT locked;
  if (lockHere) LockRect(locked);
  FillLocked(colour);
  if (lockHere) UnlockRect();
  semiTransparency = -1;
  return 1;
}

int RVM_Texture::DrawTexture(RVM_Texture& source, int x, int y, RVM_IntRect rect) {
  if (!texture || !source.texture) return 0;
  if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) rect = {0, 0, source.width, source.height};
  if (!ClipCopyRect(rect, x, y, width, height)) return 1;
  if (!pixelInfoValid || !source.pixelInfoValid || pixelInfo.bytesPerPixel != source.pixelInfo.bytesPerPixel ||
      pixelInfo.bytesPerPixel == 0)
    Error("Mismatching pixel formats for DrawTexture()");
  bool lockSource = !source.lockedBits, lockThis = !lockedBits;
  D3DLOCKED_RECT locked;
  if (lockSource) source.LockRect(locked);
  if (lockThis) LockRect(locked);
  int bytes = pixelInfo.bytesPerPixel;
  for (int row = rect.top; row < rect.bottom; ++row)
    std::memcpy(lockedBits + int64_t(y + row - rect.top) * lockedPitch + int64_t(x) * bytes,
                source.lockedBits + int64_t(row) * source.lockedPitch + int64_t(rect.left) * bytes,
                size_t(rect.right - rect.left) * size_t(bytes));
  if (lockThis) UnlockRect();
  if (lockSource) source.UnlockRect();
  semiTransparency = -1;
  return 1;
}

void RVM_Texture::AnalyseTransparency() {
  if (!texture || width == 0 || height == 0) return;
  if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_A4R4G4B4 && format != D3DFMT_DXT5) {
    semiTransparency = 0;
    return;
  }
  auto grid = [](int size, int& step, int& first) {
    int n = std::min(std::clamp(size / 16, 4, 64), size);
    step = size / n;
    int rest = size % n;
    first = (rest != 0 ? rest : step) / 2;
    return n;
  };
  int stepX, firstX, stepY, firstY;
  int columns = grid(width, stepX, firstX), rows = grid(height, stepY, firstY);
  bool lockHere = !lockedBits;
  D3DLOCKED_RECT locked;
  if (lockHere) LockRect(locked);
  semiTransparency = 0;
  for (int j = 0; j < rows && semiTransparency == 0; ++j)
    for (int i = 0; i < columns; ++i) {
      uint32_t colour = 0xFF000000u;
      GetCompressedPixel(firstX + i * stepX, firstY + j * stepY, colour);
      uint32_t alpha = colour >> 24;
      if (alpha != 0 && alpha != 255) {
        semiTransparency = 1;
        break;
      }
    }
  if (lockHere) UnlockRect();
}

bool RVM_Texture::HasSemiTransparency() {
  if (semiTransparency < 0) AnalyseTransparency();
  return semiTransparency == 1;
}
