// Resource-path checks, display-mode refresh rates, texture compression support, the gamma
// ramp and the memory estimates of the graphics object.

#include <cmath>

#include "engine/gfx/RVM_Gfx.h"

// Relative names such as "textures/wall.png" pass, and so does null. The double-backslash test has
// to come first, because a network name also begins with a backslash and would otherwise get the
// absolute-path warning.
bool RVM_Gfx::CheckResourcePath(const char* name) {
  if (!name) return true;
  if (name[0] == '\\' && name[1] == '\\') {
    Warning("Network file accessed: '%s'", name);
    return false;
  }
  // Testing name[0] first keeps an empty name from being read past its terminator.
  if (name[0] && (name[1] == ':' || name[0] == '\\' || name[0] == '/')) {
    Warning("Absolute file path: '%s'", name);
    return false;
  }
  return true;
}

// A nonzero refresh rate must match a listed mode exactly. Zero asks for the highest rate at that
// size and format, which is written back into mode; with 60, 75 and 85 Hz listed, it becomes 85.
bool RVM_Gfx::FindDisplayModeRefresh(D3DDISPLAYMODE& mode) {
  D3DFORMAT format = mode.Format == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : mode.Format;
  uint32_t count = d3d->GetAdapterModeCount(adapter, format);
  uint32_t best = 0;
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) {
    D3DDISPLAYMODE candidate;
    lastResult = d3d->EnumAdapterModes(adapter, format, i, &candidate);
    if (FAILED(lastResult)) Error(" GetAdapterDisplayMode failed: %s", DXGetErrorString9(lastResult));
    if (candidate.Width != mode.Width || candidate.Height != mode.Height || candidate.Format != format) continue;
    // This branch never sets found, so a requested rate that is not listed ends in false.
    if (mode.RefreshRate != 0) {
      if (candidate.RefreshRate == mode.RefreshRate) return true;
      continue;
    }
    found = true;
    if (candidate.RefreshRate > best) best = candidate.RefreshRate;
  }
  if (!found) return false;
  mode.RefreshRate = best;
  return true;
}

// Levels are cumulative: 0 needs no format, 1 needs DXT1, 2 needs DXT1 and DXT5. The settings are
// stored only after the loop.
bool RVM_Gfx::CheckTextureCompression(int level, int threshold) {
  const struct {
    int level;
    D3DFORMAT format;
    const char* message;
  } needs[] = {{1, D3DFMT_DXT1, "Texture compression DXT1 not supported by hardware"},
               {2, D3DFMT_DXT5, "Texture compression DXT5 not supported by hardware"}};
  for (const auto& need : needs) {
    if (level < need.level) continue;
    if (!device) Error("%s", need.message);
    if (FAILED(d3d->CheckDeviceFormat(adapter, deviceType, formatNoAlpha, 0, D3DRTYPE_TEXTURE, need.format))) {
      Warning("Texture format %i mode %i not supported by device", static_cast<int>(need.format), 0);
      Error("%s", need.message);
    }
  }
  textureCompression = level;
  compressionThreshold = threshold;
  return true;
}

// DXT1 packs a 4x4 block into 8 bytes, hence half a byte per pixel. Formats not listed give 0 and
// so add nothing in GetTextureMemory.
float RVM_Gfx::BytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8: return 3.0f;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4.0f;
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_D16: return 2.0f;
    case D3DFMT_DXT1: return 0.5f;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return 1.0f;
    default: return 0.0f;
  }
}

bool RVM_Gfx::SetGammaRamp(const D3DGAMMARAMP* ramp, bool calibrate) {
  if (!(caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA)) return false;
  bool result = true;
  // Without calibration support the ramp is still applied uncalibrated, but the caller gets false.
  if (calibrate && !(caps.Caps2 & D3DCAPS2_CANCALIBRATEGAMMA)) {
    calibrate = false;
    result = false;
  }
  if (ramp) {
    if (ramp != &gammaRamp) gammaRamp = *ramp;
  } else {
    // A null ramp means the identity: 65535 / 255 is 257, so entry 1 becomes 257 and entry 255
    // becomes 65535.
    for (int i = 0; i < 256; ++i)
      gammaRamp.red[i] = gammaRamp.green[i] = gammaRamp.blue[i] = static_cast<uint16_t>(i * 65535 / 255.0 + 0.5);
  }
  if (device) device->SetGammaRamp(0, calibrate ? D3DSGR_CALIBRATE : D3DSGR_NO_CALIBRATION, &gammaRamp);
  return result;
}

// Sums every readable mip level: a 256x256 A8R8G8B8 level adds 262144 bytes, its 128x128 successor
// 65536.
uint32_t RVM_Gfx::GetTextureMemory() {
  float total = 0.0f;
  for (int i = 0; i < textureManager.GetCount(); ++i) {
    auto* image = static_cast<IDirect3DTexture9*>(textureManager.GetEntry(i)->handle);
    if (!image) continue;
    for (uint32_t level = 0; level < image->GetLevelCount(); ++level) {
      D3DSURFACE_DESC desc;
      if (FAILED(image->GetLevelDesc(level, &desc))) continue;
      total += float(desc.Width) * float(desc.Height) * BytesPerPixel(desc.Format);
    }
  }
  return static_cast<uint32_t>(std::lround(total));
}

// Meshes are not kept by this layer's managers yet; their entries carry no vertex data to
// count.
uint32_t RVM_Gfx::GetMeshMemory() { return 0; }
