/*
 * Backs Direct3D 9 textures with OpenGL ones and keeps a copy of a level's pixels in memory only
 * while it is needed. Creation checks the request, lays out the levels, sends them to GL and then
 * drops the copies of formats that can be read back. A lock brings a dropped level back through
 * LevelBits and hands out a pointer into it; the unlock sends the whole level to GL again. Once
 * LevelBits has been called, keepMemory stops LeaveMemory from dropping anything. GL work here
 * makes the device's context current first and leaves no texture bound.
 */
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9DeviceState.h"

// Fills out with the internal format, the pixel format and type to send, whether the data is
// block-compressed and whether alpha must read as one. For a format not listed it returns false
// and leaves out as it was.
bool D3DGlFormatOf(D3DFORMAT format, D3DGlFormat& out) {
  switch (format) {
    // Direct3D names channels from the highest bit down, so in little-endian memory A8R8G8B8 is
    // the bytes B, G, R, A, which GL calls GL_BGRA when read byte by byte.
    case D3DFMT_A8R8G8B8: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false}; return true;
    case D3DFMT_X8R8G8B8: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, true}; return true;
    case D3DFMT_A8B8G8R8: out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, false}; return true;
    case D3DFMT_X8B8G8R8: out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, true}; return true;
    case D3DFMT_R8G8B8: out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false, true}; return true;
    case D3DFMT_R5G6B5: out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, true}; return true;
    case D3DFMT_X1R5G5B5: out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, true}; return true;
    case D3DFMT_A1R5G5B5: out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false}; return true;
    case D3DFMT_A4R4G4B4: out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, false}; return true;
    case D3DFMT_A8: out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false}; return true;
    case D3DFMT_L8: out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, true}; return true;
    case D3DFMT_DXT1: out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, false}; return true;
    // DXT2 and DXT4 hold premultiplied colour but have the same block layout as DXT3 and DXT5, so
    // each pair shares a GL format.
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, false}; return true;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, false}; return true;
    default: return false;
  }
}

HRESULT IDirect3DDevice9::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture9** texture, void*) {
  return CreateTextureWithLevels(width, height, levels, usage, format, pool, nullptr, texture);
}

HRESULT IDirect3DDevice9::CreateTextureWithLevels(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                                  D3DFORMAT format, D3DPOOL pool, const uint8_t* const* levelBits,
                                                  IDirect3DTexture9** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  D3DGlFormat glFormat;
  if (width == 0 || height == 0 || !D3DGlFormatOf(format, glFormat)) return D3DERR_INVALIDCALL;
  if (width > caps.MaxTextureWidth || height > caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
  if (glFormat.compressed && !epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc")) return D3DERR_NOTAVAILABLE;
  if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  uint32_t fullChain = 1;
  // Counts the halvings down to one texel of the longer side: 256 x 64 gives 9 levels, the last
  // few of them one texel high.
  for (uint32_t size = std::max(width, height); size > 1; size >>= 1) ++fullChain;
  // Zero asks for the whole chain; a count beyond the chain is cut to it rather than refused.
  if (levels == 0 || levels > fullChain) levels = fullChain;

  IDirect3DTexture9* created = new (std::nothrow) IDirect3DTexture9;
  if (!created) return E_OUTOFMEMORY;
  created->device = this;
  created->width = width;
  created->height = height;
  created->levels = levels;
  created->usage = usage;
  created->format = format;
  created->pool = pool;
  // The parentheses zero the entries, so when a later allocation fails, the levels not reached yet
  // hold null pointers and can be deleted like the others.
  created->levelData = new (std::nothrow) IDirect3DTexture9::Level[levels]();
  if (!created->levelData) {
    created->Release();
    return E_OUTOFMEMORY;
  }
  // A texture that may live in GL alone gets memory for a level only while it has no given
  // pixels to send (the zeros of a new texture); the rest are sent from the caller's.
  const bool glAlone = created->MayLeaveMemory();
  for (uint32_t level = 0; level < levels; ++level) {
    IDirect3DTexture9::Level& data = created->levelData[level];
    data.width = std::max(1u, width >> level);
    data.height = std::max(1u, height >> level);
    data.pitch = D3DFormatPitch(format, data.width);
    data.rows = D3DFormatRows(format, data.height);
    const uint8_t* given = levelBits ? levelBits[level] : nullptr;
    // Such a level keeps null bits, and the upload loop below takes the caller's pixels for it
    // instead.
    if (glAlone && given) continue;
    data.bits = new (std::nothrow) uint8_t[size_t{data.pitch} * data.rows]();
    if (!data.bits) {
      created->Release();
      return E_OUTOFMEMORY;
    }
    if (given) std::memcpy(data.bits, given, size_t{data.pitch} * data.rows);
  }
  MakeCurrent();
  glGenTextures(1, &created->glName);
  glBindTexture(GL_TEXTURE_2D, created->glName);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // Without this limit GL would expect levels down to 1 x 1, and a texture with a shorter chain
  // would be incomplete when sampled with mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  // The unused channel of an X format can hold anything, so sampling is made to return one for
  // alpha instead of the stored value.
  if (glFormat.opaque) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  // A8 and L8 are both stored in the red channel. The swizzle makes A8 sample as (0, 0, 0, value)
  // and L8 as (value, value, value, 1).
  if (format == D3DFMT_A8) {
    GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  } else if (format == D3DFMT_L8) {
    GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  for (uint32_t level = 0; level < levels; ++level) {
    const uint8_t* given = levelBits ? levelBits[level] : nullptr;
    created->Upload(level, created->levelData[level].bits ? created->levelData[level].bits : given);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  // This must follow the uploads, since for the formats it drops GL then holds the only copy.
  created->LeaveMemory();
  state->liveTextures.push_back(created);
  *texture = created;
  return D3D_OK;
}

// The formats accepted hold eight bits a channel and are read back with the same GL format and
// type they were sent in. Dynamic textures keep their memory, as do the 16-bit and compressed
// formats.
bool IDirect3DTexture9::MayLeaveMemory() const {
  if (usage & D3DUSAGE_DYNAMIC) return false;
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_R8G8B8:
    case D3DFMT_A8:
    case D3DFMT_L8: return true;
    default: return false;
  }
}

void IDirect3DTexture9::LeaveMemory() {
  if (keepMemory || !device || !glName || !MayLeaveMemory()) return;
  for (uint32_t level = 0; level < levels; ++level) {
    // A caller still holds a pointer into a locked level, so its memory has to stay.
    if (levelData[level].locked) continue;
    delete[] levelData[level].bits;
    levelData[level].bits = nullptr;
  }
}

// Returns the level's memory, bringing it back from GL when it was dropped; null means a level out
// of range or no memory left. It may rebind GL_TEXTURE_2D, so a caller has to bind its own texture
// afterwards.
uint8_t* IDirect3DTexture9::LevelBits(uint32_t level) {
  if (level >= levels) return nullptr;
  keepMemory = true;
  Level& data = levelData[level];
  if (data.bits) return data.bits;
  data.bits = new (std::nothrow) uint8_t[size_t{data.pitch} * data.rows]();
  if (!data.bits || !device || !glName) return data.bits;
  D3DGlFormat glFormat;
  if (!D3DGlFormatOf(format, glFormat)) return data.bits;
  device->MakeCurrent();
  glBindTexture(GL_TEXTURE_2D, glName);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL counts the row length in pixels: a pitch of 1024 bytes at 4 bytes a pixel is 256. Only
  // formats accepted by MayLeaveMemory lose their memory, so the divisor is never that of a
  // compressed format.
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(data.pitch / D3DFormatBytesPerPixel(format)));
  glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), glFormat.format, glFormat.type, data.bits);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  return data.bits;
}

IDirect3DTexture9::~IDirect3DTexture9() {
  if (device) {
    device->MakeCurrent();
    if (glName) glDeleteTextures(1, &glName);
    device->Forget(this);
  }
  // Creation can fail before levelData exists, while levels is already set, so the array is tested
  // before the walk.
  if (levelData)
    for (uint32_t level = 0; level < levels; ++level) delete[] levelData[level].bits;
  delete[] levelData;
}

uint32_t IDirect3DTexture9::GetLevelCount() { return levels; }

HRESULT IDirect3DTexture9::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= levels) return D3DERR_INVALIDCALL;
  *desc = {format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, levelData[level].width, levelData[level].height};
  return D3D_OK;
}

HRESULT IDirect3DTexture9::LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t) {
  if (!locked || level >= levels || levelData[level].locked) return D3DERR_INVALIDCALL;
  // Render targets in the default pool cannot be locked, as in Direct3D.
  if ((usage & D3DUSAGE_RENDERTARGET) || (pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC))) return D3DERR_INVALIDCALL;
  Level& data = levelData[level];
  size_t offset = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        static_cast<uint32_t>(rect->right) > data.width || static_cast<uint32_t>(rect->bottom) > data.height)
      return D3DERR_INVALIDCALL;
    if (D3DFormatIsCompressed(format)) {
      // Compressed data can be addressed only in blocks of 4 x 4 texels; the OR tests both edges
      // at once. In DXT1, left 8 and top 4 give one block row plus two blocks of 8 bytes, pitch +
      // 16.
      if ((rect->left | rect->top) & 3) return D3DERR_INVALIDCALL;
      offset = size_t(rect->top / 4) * data.pitch + size_t(rect->left / 4) * (format == D3DFMT_DXT1 ? 8 : 16);
    } else {
      offset = size_t(rect->top) * data.pitch + size_t(rect->left) * D3DFormatBytesPerPixel(format);
    }
  }
  // Fetched only after every check has passed, so a refused lock neither reads back from GL nor
  // sets keepMemory.
  uint8_t* bits = LevelBits(level);
  if (!bits) return E_OUTOFMEMORY;
  data.locked = true;
  locked->Pitch = static_cast<int32_t>(data.pitch);
  locked->pBits = bits + offset;
  return D3D_OK;
}

HRESULT IDirect3DTexture9::UnlockRect(uint32_t level) {
  if (level >= levels || !levelData[level].locked) return D3DERR_INVALIDCALL;
  levelData[level].locked = false;
  if (device && glName) {
    device->MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, glName);
    // The locked rectangle is not remembered, so the level is sent whole.
    Upload(level);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  return D3D_OK;
}

// Sends one level to the bound GL texture.
void IDirect3DTexture9::Upload(uint32_t level) {
  if (levelData[level].bits) Upload(level, levelData[level].bits);
}

// Defines the level anew from bits, which must hold pitch times rows bytes. The caller has made
// the context current and bound this texture.
void IDirect3DTexture9::Upload(uint32_t level, const uint8_t* bits) {
  D3DGlFormat glFormat;
  if (!D3DGlFormatOf(format, glFormat)) return;
  const Level& data = levelData[level];
  // GL's default alignment of 4 would assume padding after short rows, such as those of a
  // one-texel-wide A8 level.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (glFormat.compressed) {
    glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLenum>(glFormat.internalFormat),
                           static_cast<GLsizei>(data.width), static_cast<GLsizei>(data.height), 0,
                           static_cast<GLsizei>(data.pitch * data.rows), bits);
  } else {
    // 32-bit pixels come in B, G, R, A order: unsized, the texture may be kept by the driver
    // in that order, which spares converting every texel of every load. Render targets keep
    // the frame buffer's sized format, so that copies between them stay plain copies.
    GLint internalFormat = glFormat.internalFormat;
    if (!(usage & D3DUSAGE_RENDERTARGET) && internalFormat == GL_RGBA8 && glFormat.format == GL_BGRA &&
        glFormat.type == GL_UNSIGNED_BYTE)
      internalFormat = GL_RGBA;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(data.pitch / D3DFormatBytesPerPixel(format)));
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), internalFormat, static_cast<GLsizei>(data.width),
                 static_cast<GLsizei>(data.height), 0, glFormat.format, glFormat.type, bits);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
}

HRESULT IDirect3DTexture9::UpdateLevel(uint32_t level, const void* bits, size_t size) {
  if (level >= levels || !bits || levelData[level].locked) return D3DERR_INVALIDCALL;
  Level& data = levelData[level];
  // The size must match exactly, because the upload reads pitch times rows bytes from the caller's
  // pointer whatever size was passed.
  if (size != size_t{data.pitch} * data.rows) return D3DERR_INVALIDCALL;
  // Held in GL alone, the level goes there straight from the caller's pixels.
  const bool glAlone = !data.bits && device && glName;
  // A copy held in memory has to change as well, or a later lock would hand out the old pixels and
  // its unlock would send them back to GL.
  if (!glAlone) {
    uint8_t* held = LevelBits(level);
    if (!held) return E_OUTOFMEMORY;
    std::memcpy(held, bits, size);
  }
  if (device && glName) {
    device->MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, glName);
    Upload(level, static_cast<const uint8_t*>(bits));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  return D3D_OK;
}
