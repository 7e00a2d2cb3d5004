// Scaled copies between textures and their compression to DXT.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/gfx/RVM_Texture.h"
#include "platform/d3d9/D3DX9.h"

namespace {

// Pixels with the alpha byte preset to opaque, as the compressed-texel reader expects.
uint32_t ReadTexel(RVM_Texture& texture, int x, int y) {
  uint32_t colour = 0xFF000000u;
  texture.GetCompressedPixel(x, y, colour);
  return colour;
}

}  // namespace

int RVM_Texture::StretchRect(int x, int y, int width, int height, RVM_Texture& source, RVM_Texture& destination) {
  // The device can do the copy only between two surfaces in the default pool, and not while the
  // destination is locked. Every other pairing, a compressed source included, falls through to
  // StretchCopy, which works pixel by pixel on locked memory.
  if (source.GetPool() == D3DPOOL_DEFAULT && destination.GetPool() == D3DPOOL_DEFAULT && !D3DFormatIsCompressed(source.format) &&
      !destination.IsLocked() && source.texture && destination.texture) {
    int sx0, sy0, sx1, sy1;
    source.GetSourceRect(sx0, sy0, sx1, sy1);
    RVM_IntRect from = {sx0, sy0, sx1, sy1};
    int dx = x, dy = y;
    if (!ClipCopyRect(from, dx, dy, destination.width, destination.height)) return 1;
    IDirect3DSurface9* in = nullptr;
    IDirect3DSurface9* out = nullptr;
    IDirect3DDevice9* device = nullptr;
    // Each step runs only if the one before succeeded, so a failure leaves the later pointers
    // null. Both GetSurfaceLevel and GetDevice add a reference, hence the releases below, which
    // come before the error is raised so that nothing stays held.
    destination.lastResult = source.texture->GetSurfaceLevel(0, &in);
    if (SUCCEEDED(destination.lastResult)) destination.lastResult = destination.texture->GetSurfaceLevel(0, &out);
    if (SUCCEEDED(destination.lastResult)) destination.lastResult = destination.texture->GetDevice(&device);
    if (SUCCEEDED(destination.lastResult)) {
      RECT sourceRect = {from.left, from.top, from.right, from.bottom};
      RECT destinationRect = {x, y, std::min(x + width, destination.width), std::min(y + height, destination.height)};
      destination.lastResult = device->StretchRect(in, &sourceRect, out, &destinationRect, D3DTEXF_LINEAR);
    }
    if (device) device->Release();
    if (in) in->Release();
    if (out) out->Release();
    if (FAILED(destination.lastResult))
      destination.Error("StretchRect failed: %s", DXGetErrorString9(destination.lastResult));
    return 1;
  }
  return StretchCopy(destination, source, x, y, width, height);
}

namespace {

// One destination pixel further along a reduction by the factor: the weight of the next texel
// grows by 1 - factor, and each whole weight passed skips a source texel.
void StepReduction(float& weight, int& texel, float factor) {
  // The weight stays in [0, 1) between calls, and with a factor of at least 0.5 no more than one
  // texel is skipped per step. With factor 0.75, starting at weight 0.25 and texel 0, the steps
  // give 0.5 at texel 1, 0.75 at texel 2, then 1.0, which skips texel 3 and lands on texel 4 with
  // weight 0.25 again: three destination pixels for four source texels.
  weight += 1.0f - factor;
  if (weight >= 1.0f) {
    int k = int(weight);
    texel += k;
    weight = weight + float(k) * (1.0f - factor);
    weight -= std::floor(weight);
  }
  ++texel;
}

}  // namespace

int RVM_Texture::StretchCopy(RVM_Texture& destination, RVM_Texture& source, int x, int y, int width, int height) {
  int sx0, sy0, sx1, sy1;
  source.GetSourceRect(sx0, sy0, sx1, sy1);
  // An empty source would divide by zero in the factors below; nothing to copy counts as success.
  if (sx1 == sx0 || sy1 == sy0 || width <= 0 || height <= 0) return 1;
  float fx = float(width) / float(sx1 - sx0), fy = float(height) / float(sy1 - sy0);
  D3DLOCKED_RECT locked;
  // A texture the caller has already locked is used as it is and stays locked on return. The local
  // rectangle is never read: ReadTexel and SetPixel work through the texture objects.
  bool lockSource = !source.IsLocked(), lockDestination = !destination.IsLocked();
  if (lockSource) source.LockRect(locked);
  if (lockDestination) destination.LockRect(locked);
  // Both axes must shrink to between half and full size for the blend. If either one keeps its
  // size, grows or shrinks further, the whole copy takes the nearest-texel branch.
  if (fx >= 0.5f && fx < 1.0f && fy >= 0.5f && fy < 1.0f) {
    // A reduction by less than half: each destination pixel weighs the four texels around
    // its place in the source, column by column.
    int sx = sx0;
    float l = 1.0f - fx;
    for (int dx = 0; dx < width; ++dx) {
      int sy = sy0;
      float a = 1.0f - fy;
      for (int dy = 0; dy < height; ++dy) {
        uint32_t lt = ReadTexel(source, sx, sy), rt = ReadTexel(source, sx + 1, sy);
        uint32_t lb = ReadTexel(source, sx, sy + 1), rb = ReadTexel(source, sx + 1, sy + 1);
        // Alpha comes from the upper left texel alone; only the three colour bytes are blended.
        uint32_t colour = lt & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
          // The four weights add up to 1. With l = 0.25, a left value of 100 and a right value of
          // 200 in both rows give 125, whatever a is.
          float c = (float((lt >> shift) & 0xFF) * (1 - l) + float((rt >> shift) & 0xFF) * l) * (1 - a) +
                    float((lb >> shift) & 0xFF) * (1 - l) * a + float((rb >> shift) & 0xFF) * l * a;
          colour |= uint32_t(std::clamp(int(c), 0, 255)) << shift;
        }
        destination.SetPixel(x + dx, y + dy, colour);
        StepReduction(a, sy, fy);
      }
      StepReduction(l, sx, fx);
    }
  } else {
    // The steps are source texels per destination pixel, and the position is cut to a whole texel.
    // Four texels stretched to eight pixels step by 0.5 and read 0, 0, 1, 1, 2, 2, 3, 3.
    float stepX = 1.0f / fx, stepY = 1.0f / fy;
    float v = float(sy0);
    for (int dy = 0; dy < height; ++dy, v += stepY) {
      float u = float(sx0);
      for (int dx = 0; dx < width; ++dx, u += stepX) destination.SetPixel(x + dx, y + dy, ReadTexel(source, int(u), int(v)));
    }
  }
  if (lockSource) source.UnlockRect();
  if (lockDestination) destination.UnlockRect();
  return 1;
}

int RVM_Texture::CompressTexture(int mode) {
  static const D3DFORMAT kFormats[5] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
  if (mode < 1 || mode > 5) Error("Invalid compression mode selected");
  if (!texture) return 0;
  IDirect3DDevice9* device = nullptr;
  lastResult = texture->GetDevice(&device);
  IDirect3DTexture9* compressed = nullptr;
  if (SUCCEEDED(lastResult)) {
    lastResult = device->CreateTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                       static_cast<uint32_t>(levels), 0, kFormats[mode - 1], GetPool(), &compressed, nullptr);
    device->Release();
  }
  if (FAILED(lastResult)) Error("Failed to create compressed texture: %s", DXGetErrorString9(lastResult));
  IDirect3DSurface9* level = nullptr;
  lastResult = compressed->GetSurfaceLevel(0, &level);
  if (FAILED(lastResult)) {
    compressed->Release();
    Error("GetSurfaceLevel failed: %s", DXGetErrorString9(lastResult));
  }
  D3DLOCKED_RECT locked;
  // The pixels are read through lockedBits and lockedPitch, so the texture must be locked during
  // the load; a lock held by the caller is kept.
  bool lockedHere = !IsLocked();
  if (lockedHere) LockRect(locked);
  RECT whole = {0, 0, width, height};
  lastResult = D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, lockedBits, format, static_cast<uint32_t>(lockedPitch),
                                         nullptr, &whole, D3DX_DEFAULT, 0);
  if (lockedHere) UnlockRect();
  level->Release();
  if (FAILED(lastResult)) {
    // On this path the new texture is dropped before Attach, so the object keeps its old image.
    compressed->Release();
    Error("Can not copy to compressed texture: %s", DXGetErrorString9(lastResult));
  }
  // The old image is given back (and its file name forgotten); the copy takes its place.
  RVM_ImageResourceManager* imageManager = nullptr;
  D3DPOOL imagePool = GetPool();
  fileNames[currentStage] = "";
  // No Release follows for the new texture: its reference passes to this object with the call.
  Attach(compressed, imagePool, imageManager);
  return 1;
}
