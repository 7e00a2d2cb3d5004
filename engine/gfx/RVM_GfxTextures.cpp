// RVM_Gfx: creating, loading and binding textures, and drawing screen quads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

#include "core/FileList.h"
#include "core/NumericCast.h"
#include "engine/gfx/RVM_Gfx.h"
#include "platform/d3d9/D3DX9.h"
#include "platform/fs/PathResolver.h"

namespace {

uint32_t NextPowerOfTwo(uint32_t value) {
  uint32_t result = 1;
  while (result < value) result <<= 1;
  return result;
}

bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

bool IsCompressed(int format) { return D3DFormatIsCompressed(static_cast<D3DFORMAT>(format)); }

bool ContainsNoCase(const char* text, const char* part) {
  size_t length = std::strlen(part);
  for (; *text; ++text)
    if (StrNICmp(text, part, static_cast<int>(length)) == 0) return true;
  return false;
}

// The pre-transformed vertex of screen quads (FVF 0x1C4).
struct TLVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
};

}  // namespace

int RVM_Gfx::CreateTexture(RVM_Texture* texture, int width, int height, int mode, int format, int mipLevels) {
  if (!texture) Error("RVM_Texture pointer in CreateTexture is NULL pointer!");
  texture->Release();
  D3DPOOL pool = D3DPOOL_MANAGED;
  uint32_t usage = 0;
  bool dynamic = (mode & 0x200) != 0 && mode != -1;
  int base = mode == -1 ? -1 : (mode & ~0x200);
  switch (base) {
    case 1: pool = D3DPOOL_DEFAULT; break;
    case 2: pool = D3DPOOL_SYSTEMMEM; break;
    case 3: pool = D3DPOOL_DEFAULT; usage = D3DUSAGE_RENDERTARGET; dynamic = false; break;
    case 4:
    case -1: pool = D3DPOOL_MANAGED; break;
    default: Error("Wrong texture parameter in CreateTexture!");
  }
  // Managed textures cannot be dynamic in Direct3D 9; the flag then only asks for
  // frequent locking, which the managed pool allows anyway.
  if (dynamic && pool != D3DPOOL_MANAGED) usage |= D3DUSAGE_DYNAMIC;
  D3DFORMAT d3dFormat = format == -1 ? formatWithAlpha : static_cast<D3DFORMAT>(format);
  uint32_t w = static_cast<uint32_t>(std::max(width, 0)), h = static_cast<uint32_t>(std::max(height, 0));
  if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
    if (w) w = NextPowerOfTwo(w);
    if (h) h = NextPowerOfTwo(h);
  }
  IDirect3DTexture9* image = nullptr;
  lastResult = device ? device->CreateTexture(w, h, static_cast<uint32_t>(std::max(mipLevels, 0)), usage, d3dFormat, pool,
                                              &image, nullptr)
                      : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) Error(" D3DXCreateTexture failed: %s ", DXGetErrorString9(lastResult));
  ++createdTextureCount;
  texture->Attach(image, pool, &textureManager);
  texture->imageWidth = float(width);
  texture->imageHeight = float(height);
  return 1;
}

int RVM_Gfx::LoadTexture(RVM_Texture* texture, const char* name, D3DCOLOR colourKey, int flags, int format, int mipLevels) {
  if (!texture) Error("RVM_Texture pointer in LoadTexture is NULL pointer!");
  if (!name || !name[0]) Error("Invalid file name in LoadTexture");
  if (fileListRecorder) fileListRecorder->Insert(name);
  if (StrNICmp(name, ">>Video", 7) == 0) {
    // No video source is registered yet, so every source number is refused here.
    double number = std::atof(name + 7);
    int source = RoundToInt(number);
    if (source - 1 < 0 || source - 1 > 15) Error("Invalid video source for texture: %i", source);
    Error("Invalid video source specifications for source %i", source);
  }
  bool noStretch = false;
  uint32_t mirror = 0;
  if (flags != -1) {
    if (flags & 0x2000) flags &= ~0x2000;
    else texture->Release();
    if (flags & 0x1000) noStretch = true;
    if (flags & 0x4000) mirror |= D3DX_FILTER_MIRROR_U;
    if (flags & 0x8000) mirror |= D3DX_FILTER_MIRROR_V;
    flags &= ~(0x1000 | 0x4000 | 0x8000);
  } else {
    texture->Release();
  }
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) mipLevels = 0;
  D3DPOOL pool = D3DPOOL_MANAGED;
  uint32_t usage = 0;
  switch (flags) {
    case -1:
    case 0:
    case 2: pool = D3DPOOL_MANAGED; break;
    case 1: pool = D3DPOOL_DEFAULT; break;
    case 3: pool = D3DPOOL_DEFAULT; usage = D3DUSAGE_RENDERTARGET; break;
    default: Error("Wrong texture parameter in LoadTexture!");
  }

  std::string path = platform::ResolvePath(name);
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) Error("Can not open file %s", name);

  if (noTextures) {
    if (!placeholder.HasData()) {
      CreateTexture(&placeholder, 8, 8, 4, D3DFMT_A8R8G8B8, 1);
      D3DLOCKED_RECT locked;
      placeholder.LockRect(locked);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = 0xFFC8C8C8u;
      placeholder.UnlockRect();
    }
    texture->Clone(placeholder);
    texture->fileName = name;
    return 1;
  }

  // An unchanged file loaded already shares its image (and the image information read then).
  const String key = GetShareKey(name);
  texture->fileName = name;
  if (resourceSharing) {
    int id = textureManager.AcquireByName(key.CStr());
    if (id >= 0) {
      RVM_ImageResource* entry = textureManager.GetSlot(id);
      auto* image = static_cast<IDirect3DTexture9*>(entry->handle);
      texture->GiveBack();
      texture->texture = image;
      image->AddRef();
      texture->manager = &textureManager;
      texture->resourceId = id;
      texture->pool = pool;
      texture->RefreshDesc();
      texture->imageWidth = float(entry->info.Width);
      texture->imageHeight = float(entry->info.Height);
      if (noStretch) texture->SetSourceRect(0, 0, static_cast<int>(entry->info.Width), static_cast<int>(entry->info.Height));
      else texture->ResetSourceRect();
      return 1;
    }
  }

  D3DXIMAGE_INFO info = {};
  lastResult = D3DXGetImageInfoFromFileA(name, &info);
  if (FAILED(lastResult)) Error(" D3DXGetImageInfoFromFile failed: %s (file:%s)", DXGetErrorString9(lastResult), name);

  if (format == -1 && !ContainsNoCase(name, "_ntc.")) {
    const uint64_t area = uint64_t{NextPowerOfTwo(info.Width)} * NextPowerOfTwo(info.Height);
    if (textureCompression > 0 && area >= uint64_t(std::max(compressionThreshold, 0))) {
      // Compressed: formats with alpha become DXT5, the others DXT1.
      if (IsCompressed(info.Format)) format = info.Format;
      else if (info.Format == D3DFMT_A8R8G8B8 || info.Format == D3DFMT_A1R5G5B5 || info.Format == D3DFMT_A4R4G4B4)
        format = D3DFMT_DXT5;
      else format = D3DFMT_DXT1;
    } else if (info.Format == D3DFMT_X1R5G5B5) {
      format = D3DFMT_R5G6B5;
    } else if (info.Format == D3DFMT_X8R8G8B8 && displayMode.Format == D3DFMT_R5G6B5) {
      format = D3DFMT_R5G6B5;
    } else {
      format = D3DFMT_UNKNOWN;
    }
  }
  uint32_t width = 0, height = 0;
  uint32_t mipFilter = D3DX_FILTER_BOX;
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_POW2)) {
    width = height = D3DX_DEFAULT_NONPOW2;
    if (!IsPowerOfTwo(info.Width) || !IsPowerOfTwo(info.Height)) {
      if (mipLevels == 1 || !IsCompressed(format)) {
        mipFilter = D3DX_FILTER_LINEAR;
      } else {
        if (noStretch)
          Warning("Loading none-power of 2 texture '%s' with options: mipmaps+noStretch+compressed", name);
        width = NextPowerOfTwo(info.Width);
        height = NextPowerOfTwo(info.Height);
      }
    }
  }
  uint32_t imageFilter = (noStretch ? D3DX_FILTER_NONE : D3DX_FILTER_LINEAR) | mirror;
  IDirect3DTexture9* image = nullptr;
  lastResult = D3DXCreateTextureFromFileExA(device, name, width, height, static_cast<uint32_t>(mipLevels), usage,
                                            static_cast<D3DFORMAT>(format == -1 ? 0 : format), pool, imageFilter,
                                            mipFilter | mirror, colourKey, &info, nullptr, &image);
  if (FAILED(lastResult)) Error("D3DXCreateTextureFromFileA failed: %s (file:%s)", DXGetErrorString9(lastResult), name);
  ++createdTextureCount;
  texture->Attach(image, pool, &textureManager);
  if (RVM_ImageResource* entry = textureManager.GetSlot(texture->resourceId)) {
    entry->name = key;
    entry->secondName = name;
    entry->info = info;
  }
  texture->fileName = name;
  texture->imageWidth = float(info.Width);
  texture->imageHeight = float(info.Height);
  if (noStretch) texture->SetSourceRect(0, 0, static_cast<int>(info.Width), static_cast<int>(info.Height));
  else texture->ResetSourceRect();
  return 1;
}

int RVM_Gfx::SetTexture(RVM_Texture* texture, int stage, int) {
  if (stage < 0 || stage > 7) Error("Invalid texture stage selected: %i", stage);
  lastResult = device->SetTexture(static_cast<uint32_t>(stage), texture ? texture->GetD3DTexture() : nullptr);
  if (FAILED(lastResult)) Error("SetTexture failed: %s", DXGetErrorString9(lastResult));
  if (stage == 0) lastTexture = texture;
  return 1;
}

int RVM_Gfx::DrawScreenQuad(int x1, int y1, int x2, int y2, D3DCOLOR colour, float z0, float z1, float z2, float z3) {
  if (!lastTexture && !activeEffect) Error("No texture set");
  float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
  if (lastTexture) lastTexture->GetUV(u0, v0, u1, v1);
  const float left = float(x1) - 0.25f, top = float(y1) - 0.25f, right = float(x2) - 0.25f, bottom = float(y2) - 0.25f;
  // Triangle strip: (left, bottom), (left, top), (right, bottom), (right, top).
  TLVertex quad[4] = {
      {left, bottom, z0, 1.0f, colour, 0xFF000000u, u0, v1},
      {left, top, z1, 1.0f, colour, 0xFF000000u, u0, v0},
      {right, bottom, z2, 1.0f, colour, 0xFF000000u, u1, v1},
      {right, top, z3, 1.0f, colour, 0xFF000000u, u1, v0},
  };
  int cull = requestedCullMode;
  DisableZBuffer();
  SetCullMode(0);
  SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
  // Inside an effect's pass the effect's program draws.
  lastResult = activeEffect ? activeEffect->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TLVertex))
                            : device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TLVertex));
  HRESULT drawResult = lastResult;
  RestoreZBuffer();
  SetCullMode(cull);
  lastResult = drawResult;
  if (FAILED(lastResult)) Error(" DrawPrimitive in DrawLastTexture failed: %s", DXGetErrorString9(lastResult));
  triangleCount += 2;
  drawCallCount += 1;
  return 1;
}

String RVM_Gfx::FindTextureFile(const char* name) const { return textureFinder.FindFile(name); }

void RVM_Gfx::SetTextureSearchDirectories(const char* first, const char* second) {
  if (first) textureFinder.AddDirectory(first, 0);
  if (second) textureFinder.AddDirectory(second, 0);
}

void RVM_Gfx::SetDefaultTextureExtensions(const char* first, const char* second) {
  if (first) textureFinder.SetDefaultExtension(first);
  if (second) textureFinder.AddExtension(second);
}

// --- fonts and the catalogue -----------------------------------------------------------

int RVM_Gfx::SetFont(RVM_Font* font, float fontScale, D3DCOLOR colour) {
  if (!font || !font->GetTexture() || !font->GetTexture()->HasData()) Error("Tried to set invalid font");
  currentFont = font;
  if (fontScale != 0.0f) font->scale = fontScale;
  if (colour >> 24) font->colour = colour;
  return 1;
}

bool RVM_Gfx::LoadTextureCatalogue(const char* file, const char* folderWord, const char* folder) {
  textureCatalogue.Load(file, folderWord, folder);
  return true;
}

bool RVM_Gfx::AddToTextureCatalogue(const char* name, const char* file) { return textureCatalogue.Add(name, file, 0); }

RVM_Texture* RVM_Gfx::FindCatalogueTexture(const char* name) { return textureCatalogue.Find(name); }
