// Surfaces of the Direct3D stand-in, render targets and depth-stencil surfaces, and the
// copies between surfaces. Every GL image is kept top row first (as Direct3D addresses
// it), so copies, reads and texture coordinates need no turning over; only the final
// presentation to the window turns the image.

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9DeviceState.h"
#include "platform/d3d9/D3DXImage.h"

// Which side of a surface holds its pixels, and how to reach them.
struct D3DSurfaceAccess {
  // Tells the copies which route to take. A texture level counts as a GL image only when its
  // texture has render target usage; other texture levels and plain surfaces keep their pixels in
  // memory and are reached through Bits.
  static bool OnGl(const IDirect3DSurface9* s) {
    switch (s->kind) {
      case IDirect3DSurface9::kBackBuffer:
      case IDirect3DSurface9::kAutoDepth:
      case IDirect3DSurface9::kRenderTarget:
      case IDirect3DSurface9::kDepthStencil: return true;
      case IDirect3DSurface9::kTextureLevel: return (s->parent->usage & D3DUSAGE_RENDERTARGET) != 0;
      default: return false;
    }
  }
  static bool IsDepth(const IDirect3DSurface9* s) {
    return s->kind == IDirect3DSurface9::kAutoDepth || s->kind == IDirect3DSurface9::kDepthStencil;
  }
  // The pixels of a surface kept in memory.
  static uint8_t* Bits(IDirect3DSurface9* s, uint32_t& pitch) {
    // A level of a render target texture is not filtered out here, so callers test OnGl as well
    // before they trust the memory. For the kinds without memory the result is null and pitch is
    // left as it was.
    if (s->kind == IDirect3DSurface9::kPlain) {
      pitch = s->pitch;
      return s->bits;
    }
    if (s->kind == IDirect3DSurface9::kTextureLevel) {
      pitch = s->parent->levelData[s->level].pitch;
      return s->parent->LevelBits(s->level);
    }
    return nullptr;
  }
  // Attaches the surface's GL image to the bound framebuffer target.
  static void Attach(GLenum target, IDirect3DSurface9* s, const D3DDeviceState& state) {
    if (IsDepth(s)) {
      // The automatic depth view takes its render buffer name from the device state, while other
      // depth surfaces carry their own. The same split holds for the back buffer view and
      // state.backColour further down.
      GLuint name = s->kind == IDirect3DSurface9::kAutoDepth ? state.backDepth : s->glRenderbuffer;
      bool stencil = s->description.Format == D3DFMT_D24S8;
      glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, name);
      // Attaching name 0 for formats without stencil removes the stencil buffer that an earlier
      // D24S8 surface may have left on this framebuffer.
      glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? name : 0);
      return;
    }
    if (s->kind == IDirect3DSurface9::kTextureLevel) {
      // Colour attachment 0 takes either a render buffer or a texture, so the other sort is
      // emptied before the new image goes in. The render buffer path below does the same the other
      // way round.
      glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
      glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->parent->glName,
                             static_cast<GLint>(s->level));
      return;
    }
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    GLuint name = s->kind == IDirect3DSurface9::kBackBuffer ? state.backColour : s->glRenderbuffer;
    glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, name);
  }
  // The read and write framebuffers are reused from copy to copy and keep their attachments.
  // Emptying colour, depth and stencil first keeps an image of the previous copy, perhaps of
  // another size or already deleted, from mixing with the new one.
  static void Detach(GLenum target) {
    glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  }
  static void MakeCurrent(IDirect3DDevice9* device) { device->MakeCurrent(); }
  // Sends the changed part of a texture level back to its GL texture.
  static void Refresh(IDirect3DSurface9* s, const RECT& rect) {
    // Plain surfaces have no GL copy, and a texture without a GL name has nothing to update yet,
    // so both leave early. The caller must have made the device's context current.
    if (s->kind != IDirect3DSurface9::kTextureLevel || !s->parent->glName) return;
    glBindTexture(GL_TEXTURE_2D, s->parent->glName);
    // UploadRect does nothing for compressed formats, so a compressed level is sent whole, however
    // small the changed rectangle is.
    if (D3DFormatIsCompressed(s->description.Format))
      s->parent->Upload(s->level);
    else
      s->parent->UploadRect(s->level, rect);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
};

namespace {

bool ValidRect(const RECT& r, uint32_t width, uint32_t height) {
  // Right and bottom are exclusive and an empty rectangle is refused. On a 64 x 64 surface {0, 0,
  // 64, 64} passes, while {0, 0, 65, 64} and {8, 8, 8, 16} fail. Left and top are tested for sign
  // first, which makes right and bottom positive before they are cast to unsigned.
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && static_cast<uint32_t>(r.right) <= width &&
         static_cast<uint32_t>(r.bottom) <= height;
}

RECT WholeOf(const IDirect3DSurface9* s, const RECT* rect) {
  // A rectangle given by the caller comes back unchecked, so users of this function run ValidRect
  // on the result.
  if (rect) return *rect;
  D3DSURFACE_DESC d;
  // GetDesc is not a const method although it only copies the description out, hence the cast.
  const_cast<IDirect3DSurface9*>(s)->GetDesc(&d);
  return {0, 0, static_cast<int32_t>(d.Width), static_cast<int32_t>(d.Height)};
}

// D24X8 and D32 both end up as 24-bit depth without stencil. Only D24S8 gets a stencil part, which
// agrees with the test in D3DSurfaceAccess::Attach.
GLenum DepthInternalFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24S8: return GL_DEPTH24_STENCIL8;
    default: return GL_DEPTH_COMPONENT24;
  }
}

bool IsDepthFormat(D3DFORMAT format) {
  return format == D3DFMT_D16 || format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D32;
}

}  // namespace

// --- the surface object ----------------------------------------------------------------------

IDirect3DSurface9::~IDirect3DSurface9() {
  // GetSurfaceLevel gives a texture level view a parent but no device, so such a view is not in
  // the device's list and owns no GL object; it only drops its hold on the texture at the end.
  if (device) {
    if (glRenderbuffer) {
      // GL deletes names in whichever context is current, so the device's own context has to be
      // selected first.
      device->MakeCurrent();
      glDeleteRenderbuffers(1, &glRenderbuffer);
    }
    // The device lists its surfaces by bare pointer, without a reference, so the entry must go
    // before the memory does.
    device->Forget(this);
  }
  delete[] bits;
  // Gives back the reference that GetSurfaceLevel took. This may destroy the texture, so nothing
  // of it is used afterwards.
  if (parent) parent->Release();
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = description;
  return D3D_OK;
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, uint32_t flags) {
  if (!lockedRect) return D3DERR_INVALIDCALL;
  // Texture levels leave the lock to the texture, which keeps its own record per level; the locked
  // flag here serves plain surfaces only.
  if (kind == kTextureLevel) return parent->LockRect(level, lockedRect, rect, flags);
  // Surfaces that live on GL cannot be locked, and a second lock fails until UnlockRect has been
  // called.
  if (kind != kPlain || locked) return D3DERR_INVALIDCALL;
  size_t offset = 0;
  if (rect) {
    if (!ValidRect(*rect, description.Width, description.Height)) return D3DERR_INVALIDCALL;
    // With 4 bytes per pixel and a pitch of 256, a rectangle starting at left 10, top 2 gives 2 *
    // 256 + 10 * 4 = 552. Pitch still describes the whole surface, so the caller steps from row to
    // row with it even inside a small rectangle.
    offset = size_t(rect->top) * pitch + size_t(rect->left) * D3DFormatBytesPerPixel(description.Format);
  }
  locked = true;
  lockedRect->Pitch = static_cast<int32_t>(pitch);
  lockedRect->pBits = bits + offset;
  return D3D_OK;
}

HRESULT IDirect3DSurface9::UnlockRect() {
  if (kind == kTextureLevel) return parent->UnlockRect(level);
  if (kind != kPlain || !locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(uint32_t index, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (index >= levels) return D3DERR_INVALIDCALL;
  // A new view is made on each call, so asking twice for one level gives two different pointers to
  // the same pixels.
  IDirect3DSurface9* view = new (std::nothrow) IDirect3DSurface9;
  if (!view) return E_OUTOFMEMORY;
  view->kind = IDirect3DSurface9::kTextureLevel;
  GetLevelDesc(index, &view->description);
  view->parent = this;
  view->level = index;
  // The view keeps the texture alive, so the caller may release the texture first and go on using
  // the surface. The view's destructor undoes this.
  AddRef();
  *surface = view;
  return D3D_OK;
}

HRESULT IDirect3DTexture9::GetDevice(IDirect3DDevice9** owner) {
  if (!owner) return D3DERR_INVALIDCALL;
  *owner = device;
  // A texture without a device reports failure, with the output already set to null. Otherwise the
  // caller receives a reference of its own to release.
  if (!device) return D3DERR_INVALIDCALL;
  device->AddRef();
  return D3D_OK;
}

// Works on the texture currently bound to GL_TEXTURE_2D, so the caller binds it first, as Refresh
// does. The rectangle is taken as already checked against the level.
void IDirect3DTexture9::UploadRect(uint32_t index, const RECT& rect) {
  D3DGlFormat gl;
  if (!D3DGlFormatOf(format, gl) || gl.compressed) return;
  const Level& data = levelData[index];
  if (!data.bits) return;
  uint32_t bpp = D3DFormatBytesPerPixel(format);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL counts the row length in pixels, not bytes: a pitch of 256 at 4 bytes per pixel gives 64.
  // This lets GL step over the pixels of each row that lie outside a narrower rectangle.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(data.pitch / bpp));
  const uint8_t* start = data.bits + size_t(rect.top) * data.pitch + size_t(rect.left) * bpp;
  glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(index), rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, gl.format, gl.type, start);
  // Pixel store settings stay in the context, so a leftover row length would skew later uploads
  // that expect tightly packed rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// --- the device's frame buffer and targets --------------------------------------------------

void IDirect3DDevice9::CreateFrameBuffers() {
  MakeCurrent();
  // The names are generated once, with backColour serving as the mark that this has happened. The
  // storage below is laid out anew on every call, so the function can run again after the size or
  // format in present has changed.
  if (!state->backColour) {
    glGenRenderbuffers(1, &state->backColour);
    glGenRenderbuffers(1, &state->backDepth);
    glGenTextures(1, &state->frontColour);
    glGenFramebuffers(1, &state->drawFramebuffer);
    glGenFramebuffers(1, &state->readFramebuffer);
    glGenFramebuffers(1, &state->writeFramebuffer);
    glGenFramebuffers(1, &state->backFramebuffer);
    glGenFramebuffers(1, &state->frontFramebuffer);
  }
  GLsizei width = static_cast<GLsizei>(present.BackBufferWidth), height = static_cast<GLsizei>(present.BackBufferHeight);
  D3DGlFormat gl;
  // A back buffer format with no uncompressed GL counterpart falls back to the one for X8R8G8B8.
  // The view's description further down still reports the requested format.
  if (!D3DGlFormatOf(present.BackBufferFormat, gl) || gl.compressed) D3DGlFormatOf(D3DFMT_X8R8G8B8, gl);
  glBindRenderbuffer(GL_RENDERBUFFER, state->backColour);
  glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(gl.internalFormat), width, height);
  glBindTexture(GL_TEXTURE_2D, state->frontColour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, state->backDepth);
  // The depth storage is made even when no automatic depth buffer is wanted, with a 16-bit format
  // then; it is simply not attached to the draw framebuffer.
  glRenderbufferStorage(GL_RENDERBUFFER,
                        present.EnableAutoDepthStencil ? DepthInternalFormat(present.AutoDepthStencilFormat)
                                                       : GL_DEPTH_COMPONENT16,
                        width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // The back and front framebuffers each keep one fixed colour image. The draw framebuffer is the
  // one whose attachments follow SetRenderTarget and SetDepthStencilSurface.
  glBindFramebuffer(GL_FRAMEBUFFER, state->backFramebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, state->backColour);
  glBindFramebuffer(GL_FRAMEBUFFER, state->frontFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, state->frontColour, 0);

  // The views of the frame buffer, and render target 0 and the depth buffer back on them.
  if (!state->backBufferView) {
    // The two view objects are made once and kept, so pointers handed out by GetBackBuffer stay
    // the same when the frame buffer is laid out again.
    state->backBufferView = new IDirect3DSurface9;
    state->backBufferView->kind = IDirect3DSurface9::kBackBuffer;
    state->backBufferView->device = this;
    state->liveSurfaces.push_back(state->backBufferView);
    state->autoDepthView = new IDirect3DSurface9;
    state->autoDepthView->kind = IDirect3DSurface9::kAutoDepth;
    state->autoDepthView->device = this;
    state->liveSurfaces.push_back(state->autoDepthView);
  }
  // Rewritten on every call because copies, the viewport and TargetSize take their sizes from the
  // description, not from GL.
  state->backBufferView->description = {present.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET,
                                        D3DPOOL_DEFAULT, present.MultiSampleType, present.MultiSampleQuality,
                                        present.BackBufferWidth, present.BackBufferHeight};
  state->autoDepthView->description = {present.AutoDepthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL,
                                       D3DPOOL_DEFAULT, present.MultiSampleType, present.MultiSampleQuality,
                                       present.BackBufferWidth, present.BackBufferHeight};
  IDirect3DSurface9* colour = state->backBufferView;
  IDirect3DSurface9* depth = present.EnableAutoDepthStencil ? state->autoDepthView : nullptr;
  // The new references are taken before the old ones are dropped, since the current target may be
  // this very view.
  colour->AddRef();
  if (depth) depth->AddRef();
  if (state->colourTarget) state->colourTarget->Release();
  if (state->depthTarget) state->depthTarget->Release();
  state->colourTarget = colour;
  state->depthTarget = depth;
  glBindFramebuffer(GL_FRAMEBUFFER, state->drawFramebuffer);
  // Clears away whatever targets were set before. Without it an old depth surface would stay
  // attached when no automatic depth buffer is in use.
  D3DSurfaceAccess::Detach(GL_FRAMEBUFFER);
  D3DSurfaceAccess::Attach(GL_FRAMEBUFFER, colour, *state);
  if (depth) D3DSurfaceAccess::Attach(GL_FRAMEBUFFER, depth, *state);
  // A new frame buffer starts black, as a fresh swap chain does.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, state->frontFramebuffer);
  glClear(GL_COLOR_BUFFER_BIT);
  // The draw framebuffer is left bound. The copy functions that bind another one put it back
  // before they return, so drawing can go on.
  glBindFramebuffer(GL_FRAMEBUFFER, state->drawFramebuffer);
}

void IDirect3DDevice9::BindTargets() {
  // Binding is enough, because the set calls attach a new target at the moment it is chosen.
  glBindFramebuffer(GL_FRAMEBUFFER, state->drawFramebuffer);
}

void IDirect3DDevice9::TargetSize(uint32_t& width, uint32_t& height) const {
  // There is a colour target from CreateFrameBuffers onwards, and SetRenderTarget refuses null for
  // target 0, so the pointer is not tested.
  width = state->colourTarget->description.Width;
  height = state->colourTarget->description.Height;
}

void IDirect3DDevice9::Forget(IDirect3DSurface9* surface) {
  auto& live = state->liveSurfaces;
  // Called from the surface's destructor. A surface that was not listed yet, such as a plain one
  // whose pixel memory could not be had, changes nothing here.
  live.erase(std::remove(live.begin(), live.end(), surface), live.end());
}

HRESULT IDirect3DDevice9::GetRenderTarget(uint32_t index, IDirect3DSurface9** surface) {
  if (index != 0 || !surface) return D3DERR_INVALIDCALL;
  // The caller owns the reference added here and must release it, as with the depth surface and
  // the back buffer below.
  state->colourTarget->AddRef();
  *surface = state->colourTarget;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // Having no depth buffer is a normal state, reported as not found with a null output rather than
  // as an invalid call.
  if (!state->depthTarget) return D3DERR_NOTFOUND;
  state->depthTarget->AddRef();
  *surface = state->depthTarget;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetBackBuffer(uint32_t swapChain, uint32_t index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
  // There is one swap chain with one back buffer, so both indices must be 0.
  if (swapChain != 0 || index != 0 || !surface) return D3DERR_INVALIDCALL;
  state->backBufferView->AddRef();
  *surface = state->backBufferView;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) {
  // A non-zero result ends the call before any state has changed.
  if (HRESULT failure = CountStateCall()) return failure;
  if (index >= caps.NumSimultaneousRTs) return D3DERR_INVALIDCALL;
  // Only target 0 is drawn into; the others are accepted empty.
  if (index > 0) return surface ? D3DERR_INVALIDCALL : D3D_OK;
  // Target 0 can be exchanged but not removed, and it must be a colour surface with a GL image of
  // its own.
  if (!surface || D3DSurfaceAccess::IsDepth(surface) || !D3DSurfaceAccess::OnGl(surface)) return D3DERR_INVALIDCALL;
  // A texture level view has no device pointer of its own, so its owner is checked through the
  // parent texture in the next test.
  if (surface->kind != IDirect3DSurface9::kTextureLevel && surface->device != this) return D3DERR_INVALIDCALL;
  if (surface->kind == IDirect3DSurface9::kTextureLevel && surface->parent->device != this) return D3DERR_INVALIDCALL;
  // Taken before the release so that setting the current target again cannot destroy it in
  // between.
  surface->AddRef();
  state->colourTarget->Release();
  state->colourTarget = surface;
  MakeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, state->drawFramebuffer);
  // Only the colour attachment changes; the depth and stencil attachments stay as
  // SetDepthStencilSurface left them.
  D3DSurfaceAccess::Attach(GL_FRAMEBUFFER, surface, *state);
  // As in Direct3D, the viewport becomes the whole new target.
  state->viewport = {0, 0, surface->description.Width, surface->description.Height, 0.0f, 1.0f};
  state->scissor = {0, 0, static_cast<int32_t>(surface->description.Width),
                    static_cast<int32_t>(surface->description.Height)};
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  if (HRESULT failure = CountStateCall()) return failure;
  // Null is accepted and means drawing without a depth buffer. A texture level is not a depth
  // surface here, so the surface's own device pointer is enough to check.
  if (surface && (!D3DSurfaceAccess::IsDepth(surface) || surface->device != this)) return D3DERR_INVALIDCALL;
  if (surface) surface->AddRef();
  if (state->depthTarget) state->depthTarget->Release();
  state->depthTarget = surface;
  MakeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, state->drawFramebuffer);
  if (surface) {
    D3DSurfaceAccess::Attach(GL_FRAMEBUFFER, surface, *state);
  } else {
    // Attach needs a surface to read from, so for null both attachment points are emptied by hand.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  }
  return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format,
                                             D3DMULTISAMPLE_TYPE multiSample, uint32_t quality, int32_t,
                                             IDirect3DSurface9** surface, void*) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  D3DGlFormat gl;
  // The format test also fills in gl, whose internal format is used for the storage below. Sizes
  // are held to the texture limits of the device.
  if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight ||
      !D3DGlFormatOf(format, gl) || gl.compressed)
    return D3DERR_INVALIDCALL;
  if (multiSample != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  return CreateRenderbufferSurface(IDirect3DSurface9::kRenderTarget,
                                   {format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multiSample,
                                    quality, width, height},
                                   static_cast<uint32_t>(gl.internalFormat), surface);
}

// Shared by colour and depth surfaces. It checks nothing itself and counts on its two callers for
// valid sizes and formats.
HRESULT IDirect3DDevice9::CreateRenderbufferSurface(IDirect3DSurface9::Kind kind, const D3DSURFACE_DESC& description,
                                                    uint32_t internalFormat, IDirect3DSurface9** surface) {
  IDirect3DSurface9* created = new (std::nothrow) IDirect3DSurface9;
  if (!created) return E_OUTOFMEMORY;
  created->kind = kind;
  created->device = this;
  created->description = description;
  MakeCurrent();
  glGenRenderbuffers(1, &created->glRenderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, created->glRenderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(internalFormat),
                        static_cast<GLsizei>(description.Width), static_cast<GLsizei>(description.Height));
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // The list holds the pointer without adding a reference. The one the object was born with goes
  // to the caller, and Forget removes the entry when the surface dies.
  state->liveSurfaces.push_back(created);
  *surface = created;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE multiSample, uint32_t quality, int32_t,
                                                    IDirect3DSurface9** surface, void*) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight ||
      !IsDepthFormat(format) || multiSample != D3DMULTISAMPLE_NONE)
    return D3DERR_INVALIDCALL;
  return CreateRenderbufferSurface(IDirect3DSurface9::kDepthStencil,
                                   {format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multiSample,
                                    quality, width, height},
                                   DepthInternalFormat(format), surface);
}

HRESULT IDirect3DDevice9::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                                      IDirect3DSurface9** surface, void*) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  D3DGlFormat gl;
  // Compressed formats are allowed here, unlike for render targets, since the pixels stay in
  // memory and need not be drawn into.
  if (!D3DGlFormatOf(format, gl)) return D3DERR_INVALIDCALL;
  IDirect3DSurface9* created = new (std::nothrow) IDirect3DSurface9;
  if (!created) return E_OUTOFMEMORY;
  created->kind = IDirect3DSurface9::kPlain;
  created->device = this;
  created->description = {format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
  created->pitch = D3DFormatPitch(format, width);
  // The closing parentheses fill the memory with zeros. The size is worked out in size_t so that
  // pitch times rows does not wrap at 32 bits: a pitch of 256 and 64 rows take 16384 bytes.
  created->bits = new (std::nothrow) uint8_t[size_t{created->pitch} * D3DFormatRows(format, height)]();
  if (!created->bits) {
    // The surface is not in the list yet. Its destructor copes with that and with the null pixel
    // pointer.
    created->Release();
    return E_OUTOFMEMORY;
  }
  state->liveSurfaces.push_back(created);
  *surface = created;
  return D3D_OK;
}

// --- copies ------------------------------------------------------------------------------------

HRESULT IDirect3DDevice9::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                                      const RECT* destinationRect, uint32_t filter) {
  // Both sides are turned into framebuffer images, using scratch objects for those in memory. One
  // blit then copies and, where the sizes differ, scales; a destination in memory is read back
  // afterwards.
  if (!source || !destination || source == destination) return D3DERR_INVALIDCALL;
  RECT from = WholeOf(source, sourceRect), to = WholeOf(destination, destinationRect);
  if (!ValidRect(from, source->description.Width, source->description.Height) ||
      !ValidRect(to, destination->description.Width, destination->description.Height))
    return D3DERR_INVALIDCALL;
  if (D3DFormatIsCompressed(source->description.Format) || D3DFormatIsCompressed(destination->description.Format))
    return D3DERR_INVALIDCALL;
  bool depth = D3DSurfaceAccess::IsDepth(source);
  if (depth != D3DSurfaceAccess::IsDepth(destination)) return D3DERR_INVALIDCALL;
  // Depth is copied only as a whole, between surfaces of equal format and size, so no scaling or
  // conversion of depth values arises.
  if (depth && (sourceRect || destinationRect || source->description.Format != destination->description.Format ||
                source->description.Width != destination->description.Width ||
                source->description.Height != destination->description.Height))
    return D3DERR_INVALIDCALL;
  // On a lost device the arguments are still checked, but the copy is skipped and reported as
  // done. UpdateSurface for GL destinations and GetRenderTargetData inherit this.
  if (lost) return D3D_OK;
  MakeCurrent();
  GLint width = to.right - to.left, height = to.bottom - to.top;

  // The source as a GL image: its own, or its memory sent to a scratch texture.
  GLuint scratchTexture = 0;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, state->readFramebuffer);
  D3DSurfaceAccess::Detach(GL_READ_FRAMEBUFFER);
  if (D3DSurfaceAccess::OnGl(source)) {
    D3DSurfaceAccess::Attach(GL_READ_FRAMEBUFFER, source, *state);
  } else {
    D3DGlFormat gl;
    D3DGlFormatOf(source->description.Format, gl);
    uint32_t pitch = 0;
    const uint8_t* bits = D3DSurfaceAccess::Bits(source, pitch);
    glGenTextures(1, &scratchTexture);
    glBindTexture(GL_TEXTURE_2D, scratchTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / D3DFormatBytesPerPixel(source->description.Format)));
    // The whole source is sent even for a small rectangle, so the coordinates in from apply
    // unchanged to the scratch texture.
    glTexImage2D(GL_TEXTURE_2D, 0, gl.internalFormat, static_cast<GLsizei>(source->description.Width),
                 static_cast<GLsizei>(source->description.Height), 0, gl.format, gl.type, bits);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scratchTexture, 0);
  }
  // The destination: its own GL image, or a scratch render buffer read back into memory.
  GLuint scratchBuffer = 0;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, state->writeFramebuffer);
  D3DSurfaceAccess::Detach(GL_DRAW_FRAMEBUFFER);
  RECT drawn = to;
  if (D3DSurfaceAccess::OnGl(destination)) {
    D3DSurfaceAccess::Attach(GL_DRAW_FRAMEBUFFER, destination, *state);
  } else {
    D3DGlFormat gl;
    D3DGlFormatOf(destination->description.Format, gl);
    glGenRenderbuffers(1, &scratchBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, scratchBuffer);
    // The scratch buffer is only as large as the destination rectangle, so the blit is moved to
    // its origin. For to = {16, 8, 48, 40} it is 32 x 32, drawn becomes {0, 0, 32, 32}, and the
    // read-back puts the pixels at column 16, row 8.
    glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(gl.internalFormat), width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scratchBuffer);
    drawn = {0, 0, width, height};
  }
  // A blit obeys the scissor test, so a rectangle left from drawing would cut the copy.
  glDisable(GL_SCISSOR_TEST);
  GLbitfield mask = GL_COLOR_BUFFER_BIT;
  // Only D24S8 has a stencil part to take along with the depth.
  if (depth) mask = GL_DEPTH_BUFFER_BIT | (source->description.Format == D3DFMT_D24S8 ? GL_STENCIL_BUFFER_BIT : 0u);
  // GL accepts only nearest filtering for depth and stencil, whatever filter was asked for.
  glBlitFramebuffer(from.left, from.top, from.right, from.bottom, drawn.left, drawn.top, drawn.right, drawn.bottom, mask,
                    (filter == D3DTEXF_LINEAR && !depth) ? GL_LINEAR : GL_NEAREST);
  // GL reports a refused blit only through its error flag, so this is where it becomes a result
  // for the caller.
  HRESULT result = glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
  if (scratchBuffer) {
    // The framebuffer just drawn into becomes the one that glReadPixels reads from.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, state->writeFramebuffer);
    D3DGlFormat gl;
    D3DGlFormatOf(destination->description.Format, gl);
    uint32_t pitch = 0;
    uint8_t* bits = D3DSurfaceAccess::Bits(destination, pitch);
    uint32_t bpp = D3DFormatBytesPerPixel(destination->description.Format);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / bpp));
    // The offset selects the rectangle's first pixel: top 8 and left 16 at a pitch of 1024 and 4
    // bytes per pixel give 8 * 1024 + 16 * 4 = 8256. The pack row length set above keeps the
    // pixels beside the rectangle untouched.
    glReadPixels(0, 0, width, height, gl.format, gl.type, bits + size_t(to.top) * pitch + size_t(to.left) * bpp);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // The level's memory has changed, so its GL texture must follow. Nothing happens here for
    // plain surfaces.
    D3DSurfaceAccess::Refresh(destination, to);
    glDeleteRenderbuffers(1, &scratchBuffer);
  }
  if (scratchTexture) glDeleteTextures(1, &scratchTexture);
  // GL_FRAMEBUFFER sets the read and the draw binding together, undoing both changes made above.
  glBindFramebuffer(GL_FRAMEBUFFER, state->drawFramebuffer);
  return result;
}

HRESULT IDirect3DDevice9::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                                        const int32_t* destinationPoint) {
  // The source must be in memory; copies out of GL images go through StretchRect or
  // GetRenderTargetData.
  if (!source || !destination || D3DSurfaceAccess::OnGl(source)) return D3DERR_INVALIDCALL;
  const D3DFORMAT format = source->description.Format;
  if (format != destination->description.Format) return D3DERR_INVALIDCALL;
  RECT from = WholeOf(source, sourceRect);
  if (!ValidRect(from, source->description.Width, source->description.Height)) return D3DERR_INVALIDCALL;
  // Without a point the pixels keep their position: from = {8, 4, 24, 20} lands on the same
  // rectangle. With the point (32, 0) it lands on {32, 0, 48, 16}.
  int32_t x = destinationPoint ? destinationPoint[0] : from.left, y = destinationPoint ? destinationPoint[1] : from.top;
  RECT to = {x, y, x + from.right - from.left, y + from.bottom - from.top};
  if (!ValidRect(to, destination->description.Width, destination->description.Height)) return D3DERR_INVALIDCALL;
  // Both rectangles have the same size here, so the blit copies pixel for pixel.
  if (D3DSurfaceAccess::OnGl(destination)) return StretchRect(source, &from, destination, &to, D3DTEXF_POINT);
  bool compressed = D3DFormatIsCompressed(format);
  // Combining the four values tests them at once: 4, 8, 0 and 12 give 12, whose low two bits are
  // clear, while a 6 among them would set one. Right and bottom may be uneven, because the block
  // counts below are rounded up.
  if (compressed && ((from.left | from.top | to.left | to.top) & 3)) return D3DERR_INVALIDCALL;
  uint32_t sourcePitch = 0, destinationPitch = 0;
  const uint8_t* in = D3DSurfaceAccess::Bits(source, sourcePitch);
  uint8_t* out = D3DSurfaceAccess::Bits(destination, destinationPitch);
  // Rows of pixels, or of 4 x 4 blocks for the compressed formats.
  uint32_t unit = compressed ? (format == D3DFMT_DXT1 ? 8u : 16u) : D3DFormatBytesPerPixel(format);
  uint32_t scale = compressed ? 4 : 1;
  // Rounding up takes in a partly covered block: 10 pixels give (10 + 3) / 4 = 3 blocks, and for
  // uncompressed formats the count stays 10.
  uint32_t columns = (static_cast<uint32_t>(from.right - from.left) + scale - 1) / scale;
  uint32_t rows = (static_cast<uint32_t>(from.bottom - from.top) + scale - 1) / scale;
  // Positions are turned into blocks before they are scaled to bytes. In DXT1 a left edge of 8 is
  // block 2, so 16 bytes into the row.
  for (uint32_t row = 0; row < rows; ++row)
    std::memcpy(out + (to.top / scale + row) * size_t{destinationPitch} + size_t(to.left / scale) * unit,
                in + (from.top / scale + row) * size_t{sourcePitch} + size_t(from.left / scale) * unit,
                size_t{columns} * unit);
  // The memory copy above is done even on a lost device; only the upload to GL is left out.
  if (!lost) {
    MakeCurrent();
    D3DSurfaceAccess::Refresh(destination, to);
  }
  return D3D_OK;
}

HRESULT IDirect3DDevice9::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour) {
  if (!surface || D3DSurfaceAccess::IsDepth(surface)) return D3DERR_INVALIDCALL;
  RECT area = WholeOf(surface, rect);
  if (!ValidRect(area, surface->description.Width, surface->description.Height)) return D3DERR_INVALIDCALL;
  if (lost) return D3D_OK;
  MakeCurrent();
  if (D3DSurfaceAccess::OnGl(surface)) {
    // The write framebuffer is used so that the attachments of the draw framebuffer need not be
    // disturbed.
    glBindFramebuffer(GL_FRAMEBUFFER, state->writeFramebuffer);
    D3DSurfaceAccess::Detach(GL_FRAMEBUFFER);
    D3DSurfaceAccess::Attach(GL_FRAMEBUFFER, surface, *state);
    // A clear covers the whole image unless the scissor test limits it, so the scissor carries the
    // rectangle. Since images are kept top row first, top serves as y directly.
    glEnable(GL_SCISSOR_TEST);
    glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
    // A clear also obeys the colour mask, so channels masked off for drawing would otherwise keep
    // their old values.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The colour is packed as alpha, red, green, blue from the highest byte down: 0x80FF4000 gives
    // red 1.0, green 64 / 255, blue 0 and alpha 128 / 255.
    glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                 (colour >> 24) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, state->drawFramebuffer);
    return D3D_OK;
  }
  std::vector<uint8_t> value;
  // Converts the colour once into the bytes of a single pixel. The length of value then serves as
  // the pixel size in the loop, so a 2-byte format puts x = 5 at byte 10 of its row.
  if (!platform::d3dx::FromArgb(surface->description.Format, std::vector<uint32_t>{colour}, value))
    return D3DERR_INVALIDCALL;
  uint32_t pitch = 0;
  uint8_t* bits = D3DSurfaceAccess::Bits(surface, pitch);
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x)
      std::memcpy(bits + size_t(y) * pitch + size_t(x) * value.size(), value.data(), value.size());
  // One upload after the loop covers the whole filled rectangle.
  D3DSurfaceAccess::Refresh(surface, area);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) {
  // The direction is fixed: from a colour image on GL into a surface in memory.
  if (!renderTarget || !destination || !D3DSurfaceAccess::OnGl(renderTarget) || D3DSurfaceAccess::IsDepth(renderTarget) ||
      D3DSurfaceAccess::OnGl(destination))
    return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC &a = renderTarget->description, &b = destination->description;
  if (a.Width != b.Width || a.Height != b.Height || a.Format != b.Format) return D3DERR_INVALIDCALL;
  // Equal sizes were required above, so null rectangles on both sides mean an unscaled copy of the
  // whole surface. StretchRect also does the read-back.
  return StretchRect(renderTarget, nullptr, destination, nullptr, D3DTEXF_POINT);
}

HRESULT IDirect3DDevice9::GetFrontBufferData(uint32_t swapChain, IDirect3DSurface9* destination) {
  if (swapChain != 0 || !destination || destination->kind != IDirect3DSurface9::kPlain ||
      destination->description.Format != D3DFMT_A8R8G8B8)
    return D3DERR_INVALIDCALL;
  // Unlike the copies above, this call reports the lost device instead of pretending success.
  if (lost) return D3DERR_DEVICELOST;
  MakeCurrent();
  // Only the part common to both is read. Pixels of a larger destination beyond the back buffer's
  // size keep their contents.
  uint32_t width = std::min(destination->description.Width, present.BackBufferWidth);
  uint32_t height = std::min(destination->description.Height, present.BackBufferHeight);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, state->frontFramebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The destination was required to be A8R8G8B8, so 4 bytes per pixel is certain, and GL_BGRA
  // below matches its byte order in memory.
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(destination->pitch / 4));
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA, GL_UNSIGNED_BYTE,
               destination->bits);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // The screen is opaque.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) destination->bits[size_t(y) * destination->pitch + x * 4 + 3] = 0xFF;
  glBindFramebuffer(GL_FRAMEBUFFER, state->drawFramebuffer);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetScissorRect(const RECT* rect) {
  if (HRESULT failure = CountStateCall()) return failure;
  // An empty rectangle is allowed, unlike in ValidRect; only a reversed one is refused. It is not
  // compared with the target's size.
  if (!rect || rect->left > rect->right || rect->top > rect->bottom) return D3DERR_INVALIDCALL;
  // Only recorded here, without a GL call. SetRenderTarget overwrites it with the whole new
  // target.
  state->scissor = *rect;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetScissorRect(RECT* rect) {
  if (!rect) return D3DERR_INVALIDCALL;
  *rect = state->scissor;
  return D3D_OK;
}

HRESULT D3DReadSurface(IDirect3DSurface9* surface, std::vector<uint8_t>& bits, uint32_t& pitch) {
  if (!surface) return D3DERR_INVALIDCALL;
  const uint8_t* source = D3DSurfaceAccess::Bits(surface, pitch);
  // Bits can return memory for a level of a render target texture, but that surface's pixels live
  // on GL, so OnGl is tested as well.
  if (!source || D3DSurfaceAccess::OnGl(surface)) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc;
  surface->GetDesc(&desc);
  // Rows are copied whole, with any padding, so the returned pitch fits the copy. Their number
  // comes from D3DFormatRows rather than from Height, since compressed formats store rows of
  // blocks.
  bits.assign(source, source + size_t{pitch} * D3DFormatRows(desc.Format, desc.Height));
  return D3D_OK;
}

// The rectangle applies to the surface only: bits starts with the rectangle's own first row, and
// pitch is the distance between rows in bits.
HRESULT D3DWriteSurface(IDirect3DSurface9* surface, const RECT& rect, const uint8_t* bits, uint32_t pitch) {
  if (!surface || !bits) return D3DERR_INVALIDCALL;
  uint32_t destinationPitch = 0;
  uint8_t* destination = D3DSurfaceAccess::Bits(surface, destinationPitch);
  const D3DSURFACE_DESC& d = surface->description;
  if (!destination || D3DSurfaceAccess::OnGl(surface) || !ValidRect(rect, d.Width, d.Height)) return D3DERR_INVALIDCALL;
  bool compressed = D3DFormatIsCompressed(d.Format);
  // Compressed data can be replaced only in whole blocks, so the rectangle must start on a
  // multiple of 4.
  if (compressed && ((rect.left | rect.top) & 3)) return D3DERR_INVALIDCALL;
  uint32_t scale = compressed ? 4 : 1;
  uint32_t unit = compressed ? (d.Format == D3DFMT_DXT1 ? 8u : 16u) : D3DFormatBytesPerPixel(d.Format);
  // A DXT1 rectangle of 5 x 8 pixels becomes 2 columns and 2 rows of blocks, so each row copies 16
  // bytes.
  uint32_t columns = (static_cast<uint32_t>(rect.right - rect.left) + scale - 1) / scale;
  uint32_t rows = (static_cast<uint32_t>(rect.bottom - rect.top) + scale - 1) / scale;
  for (uint32_t row = 0; row < rows; ++row)
    std::memcpy(destination + (rect.top / scale + row) * size_t{destinationPitch} + size_t(rect.left / scale) * unit,
                bits + size_t{row} * pitch, size_t{columns} * unit);
  // Only a texture level can have a GL copy to bring up to date. For a plain surface, or a texture
  // without a device, writing the memory completes the work.
  IDirect3DDevice9* device = surface->kind == IDirect3DSurface9::kTextureLevel ? surface->parent->device : nullptr;
  if (device) {
    // Refresh binds and uploads in the current context, so the texture's device has to be selected
    // first.
    D3DSurfaceAccess::MakeCurrent(device);
    D3DSurfaceAccess::Refresh(surface, rect);
  }
  return D3D_OK;
}
