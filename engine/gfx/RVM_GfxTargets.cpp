// The graphics object's surfaces and render targets: which colour target and depth-stencil
// surface are bound and how to go back to the main ones, the extra buffers made on demand,
// the screen-buffer and screen-copy textures, copies of the screen into textures, surfaces
// and files, and the recreation of default-pool images after a reset.

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/FileList.h"
#include "engine/gfx/RVM_Gfx.h"
#include "platform/d3d9/D3DX9.h"
#include "platform/fs/PathResolver.h"

namespace {

// The running number of numbered screenshots, for the whole process.
int g_ScreenShotNumber = 0;

// Taking the pointer by reference lets the caller's own variable become null. Buffers made on
// demand are tested for null before creation, so this clearing is what makes the next request
// build them again. A pointer that is already null is accepted.
template <class T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

// Makes a blank system-memory surface and hands it to the object, whose old image is released
// first. A format of -1 selects the back buffer's format, and if that is D3DFMT_UNKNOWN,
// formatNoAlpha takes its place. System memory is also what CopyRenderTargetData needs as its
// destination.
int RVM_Gfx::CreateSurface(RVM_Surface* surface, int width, int height, int format) {
  if (!surface) Error("RVM_Surface pointer in CreateSurface is NULL pointer!");
  surface->Release();
  D3DFORMAT d3dFormat = format == -1 ? presentParameters.BackBufferFormat : static_cast<D3DFORMAT>(format);
  if (d3dFormat == D3DFMT_UNKNOWN) d3dFormat = formatNoAlpha;
  IDirect3DSurface9* image = nullptr;
  // Negative sizes are raised to 0 before the cast, because -1 as uint32_t would become
  // 4294967295. A missing device is turned into D3DERR_INVALIDCALL so that it reaches the same
  // error report as a failed call.
  lastResult = device ? device->CreateOffscreenPlainSurface(static_cast<uint32_t>(std::max(width, 0)),
                                                            static_cast<uint32_t>(std::max(height, 0)), d3dFormat,
                                                            D3DPOOL_SYSTEMMEM, &image, nullptr)
                      : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) Error("CreateOffscreenPlainSurface failed: %s ", DXGetErrorString9(lastResult));
  surface->Attach(device, image, &surfaceManager, 0, "");
  return 1;
}

int RVM_Gfx::CreateDepthStencilSurface(RVM_Surface* surface, int width, int height) {
  if (!surface) Error("RVM_Surface pointer in CreateSurface is NULL pointer!");
  surface->Release();
  // Direct3D 9 has no display mode with alpha, so a format check against A8R8G8B8 as the adapter
  // format would be refused. The X8R8G8B8 layout of the same size is asked about instead.
  D3DFORMAT adapterFormat = displayMode.Format == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : displayMode.Format;
  if (!d3d || FAILED(d3d->CheckDeviceFormat(adapter, deviceType, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                            D3DRTYPE_SURFACE, D3DFMT_D16)))
    Error("DepthStencil format not supported by the device!");
  IDirect3DSurface9* image = nullptr;
  // The buffer has no multisampling, so it can only be paired with a colour target that has none
  // either. The discard argument of 1 means its contents are not kept once another depth-stencil
  // surface is bound.
  lastResult = device ? device->CreateDepthStencilSurface(static_cast<uint32_t>(std::max(width, 0)),
                                                          static_cast<uint32_t>(std::max(height, 0)), D3DFMT_D16,
                                                          D3DMULTISAMPLE_NONE, 0, 1, &image, nullptr)
                      : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) Error("CreateDepthStencilBuffer failed: %s ", DXGetErrorString9(lastResult));
  surface->Attach(device, image, &surfaceManager, 2, "");
  return 1;
}

// Loads an image file, or shares one that the manager already holds under the same name. A format
// of -1 selects formatWithAlpha. The format and colour key take effect only when the file is
// really decoded; a shared image keeps the pixels it was first loaded with.
int RVM_Gfx::LoadSurface(RVM_Surface* surface, const char* file, D3DCOLOR colourKey, int format) {
  if (!surface) Error("RVM_Surface pointer in LoadSurface is NULL pointer!");
  // The path is checked before the old image is released, so the surface still holds that image
  // when a missing file is reported.
  if (!file || !platform::PathExists(file)) Error("Can not open file %s", file ? file : "");
  surface->Release();
  if (noTextures || !device) {
    // Without textures every image is a small opaque light-grey surface.
    IDirect3DSurface9* image = nullptr;
    lastResult = device ? device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &image, nullptr)
                        : D3DERR_INVALIDCALL;
    if (FAILED(lastResult)) Error("CreateOffscreenPlainSurface failed: %s ", DXGetErrorString9(lastResult));
    // The image is attached before it is filled because LockRect and SetPixel work through the
    // surface object. The pixels must be written between LockRect and UnlockRect.
    surface->Attach(device, image, &surfaceManager, 0, "");
    surface->LockRect();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) surface->SetPixel(x, y, 0xFFC8C8C8u);
    surface->UnlockRect();
    return 1;
  }
  // Recorded before the lookup by name, so a file is noted even when its image turns out to be
  // shared and nothing is decoded.
  if (fileListRecorder) fileListRecorder->Insert(file);
  D3DXIMAGE_INFO info = {};
  lastResult = D3DXGetImageInfoFromFileA(file, &info);
  if (FAILED(lastResult)) Error(" D3DXGetImageInfoFromFile failed: %s (file:%s)", DXGetErrorString9(lastResult), file);
  int shared = surfaceManager.AcquireByName(file);
  // A non-negative id means that the manager has this file already. The fields are then set
  // directly with that id, and no second image is created.
  if (shared >= 0) {
    IDirect3DSurface9* image = static_cast<IDirect3DSurface9*>(surfaceManager.GetHandle(shared));
    // This object keeps its own COM reference to the shared image. Without it, releasing one
    // surface could destroy the image while another still points to it.
    image->AddRef();
    surface->device = device;
    surface->surface = image;
    surface->manager = &surfaceManager;
    surface->resourceId = shared;
    surface->fileName = file;
    surface->RefreshDesc();
    return 1;
  }
  D3DFORMAT d3dFormat = format == -1 ? formatWithAlpha : static_cast<D3DFORMAT>(format);
  IDirect3DSurface9* image = nullptr;
  // The scratch pool is not bound by the device's format limits, so the image can be held in a
  // format the card cannot use. The size comes from the file header, which lets the load below run
  // without scaling or filtering.
  lastResult = device->CreateOffscreenPlainSurface(info.Width, info.Height, d3dFormat, D3DPOOL_SCRATCH, &image, nullptr);
  if (FAILED(lastResult)) Error("CreateImageSurface failed: %s ", DXGetErrorString9(lastResult));
  lastResult = D3DXLoadSurfaceFromFileA(image, nullptr, nullptr, file, nullptr, D3DX_FILTER_NONE, colourKey, nullptr);
  if (FAILED(lastResult)) {
    // The image has not been attached yet, so nothing else would free it. It goes before Error is
    // called, in case that call does not return here.
    image->Release();
    Error(" D3DXLoadSurfaceFromFile failed: %s (file:%s)", DXGetErrorString9(lastResult), file);
  }
  surface->Attach(device, image, &surfaceManager, 0, file);
  return 1;
}

// Takes its size and format from the default render target, whichever target is bound at the
// moment. A8R8G8B8 is exchanged for X8R8G8B8, so the texture has no alpha channel of its own.
int RVM_Gfx::CreateScreenSizedTexture(RVM_Texture* texture) {
  if (!texture) Error("RVM_Texture pointer in CreateTexture is NULL pointer!");
  D3DSURFACE_DESC desc = {};
  if (defaultRenderTarget) defaultRenderTarget->GetDesc(&desc);
  D3DFORMAT format = desc.Format == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : desc.Format;
  return CreateTexture(texture, static_cast<int>(desc.Width), static_cast<int>(desc.Height), 3, format, 1);
}

// The device adds a reference to the surface it returns, and the caller must release it, as
// CreateScreenCopy does. A device must exist, since it is used without a test.
IDirect3DSurface9* RVM_Gfx::GetRenderTarget() {
  IDirect3DSurface9* surface = nullptr;
  lastResult = device->GetRenderTarget(0, &surface);
  if (FAILED(lastResult)) Error("Can not get render target: %s", DXGetErrorString9(lastResult));
  return surface;
}

// Changes only the device binding. mainRenderTarget is left alone, so RestoreRenderTarget still
// goes back to the target chosen through CreateRenderTargets.
void RVM_Gfx::SetRenderTarget(IDirect3DSurface9* surface) {
  // The device resets its viewport to the new target.
  viewportShadow = D3DVIEWPORT9{};
  lastResult = device->SetRenderTarget(0, surface);
  if (FAILED(lastResult)) Error("Can not set render target: %s", DXGetErrorString9(lastResult));
}

void RVM_Gfx::SetRenderTargetTexture(IDirect3DTexture9* texture) {
  viewportShadow = D3DVIEWPORT9{};
  IDirect3DSurface9* level = nullptr;
  lastResult = texture ? texture->GetSurfaceLevel(0, &level) : D3DERR_INVALIDCALL;
  if (SUCCEEDED(lastResult)) lastResult = device->SetRenderTarget(0, level);
  // GetSurfaceLevel added a reference, while the device holds its own on a bound target. Dropping
  // ours here keeps the texture bound without leaking the level, and it also covers a failed bind.
  if (level) level->Release();
  viewportShadow = D3DVIEWPORT9{};
  if (FAILED(lastResult)) Error("Can not set render target: %s", DXGetErrorString9(lastResult));
}

// A null or empty surface unbinds depth-stencil altogether and clears hasZBuffer. The object's
// address is stored as given and not owned, so it must outlive its use as the current one.
// mainDepthStencil does not change, which lets RestoreRenderTarget undo this call.
bool RVM_Gfx::SetDepthStencilSurface(RVM_Surface* surface) {
  bool valid = surface && surface->IsValid();
  lastResult = device->SetDepthStencilSurface(valid ? surface->GetD3DSurface() : nullptr);
  if (FAILED(lastResult)) Error("SetDepthStencilSurface failed: %s", DXGetErrorString9(lastResult));
  hasZBuffer = valid;
  currentDepthStencilObject = surface;
  return true;
}

// Returns to the main pair after a temporary target. Colour and depth are chosen separately by
// mainRenderTarget and mainDepthStencil: with values 1 and 0, the extra colour target is bound
// with the default depth buffer. An index of 1 whose buffer does not exist falls back to the
// default.
void RVM_Gfx::RestoreRenderTarget() {
  lastResult = device->SetRenderTarget(0, mainRenderTarget == 1 && extraRenderTarget ? extraRenderTarget
                                                                                      : defaultRenderTarget);
  if (FAILED(lastResult)) Error("Can not restore render target: %s", DXGetErrorString9(lastResult));
  lastResult = device->SetDepthStencilSurface(mainDepthStencil == 1 && extraDepthStencil ? extraDepthStencil
                                                                                          : defaultDepthStencil);
  if (FAILED(lastResult)) Error("SetDepthStencilSurface failed: %s", DXGetErrorString9(lastResult));
  currentRenderTargetObject = nullptr;
  currentDepthStencilObject = nullptr;
  hasZBuffer = true;
  viewportShadow = D3DVIEWPORT9{};
}

// Selects the main colour target: 0 is the default one, 1 an extra one built at its first use. The
// index is stored after the bind, and RestoreRenderTarget relies on it from then on.
bool RVM_Gfx::CreateRenderTargets(int index) {
  if (index >= 2 || index < 0) {
    Error("Invalid render target buffer count");
    return false;
  }
  if (index == 1 && !extraRenderTarget) {
    D3DSURFACE_DESC desc = {};
    defaultRenderTarget->GetDesc(&desc);
    // Size, format and multisampling follow the default target, so the extra one can be used with
    // the same depth buffers.
    lastResult = device->CreateRenderTarget(desc.Width, desc.Height, desc.Format, presentParameters.MultiSampleType,
                                            presentParameters.MultiSampleQuality, 0, &extraRenderTarget, nullptr);
    if (FAILED(lastResult)) Error("CreateRenderTarget failed: %s ", DXGetErrorString9(lastResult));
  }
  SetRenderTarget(index == 1 ? extraRenderTarget : defaultRenderTarget);
  mainRenderTarget = index;
  return true;
}

// Selects the main depth buffer in the same way, but a missing second buffer is not an error: the
// caller gets false and the previous choice stays. secondDepthBufferState is 1 once the buffer is
// made and -1 after a failed attempt, which stops later calls from trying again.
bool RVM_Gfx::SetDepthStencilBuffer(int index) {
  if (index > 1 || index < 0) {
    Error("Invalid depth/stencil buffer count");
    return false;
  }
  IDirect3DSurface9* buffer = index == 1 ? extraDepthStencil : defaultDepthStencil;
  if (!buffer) {
    if (index == 0 || secondDepthBufferState == -1) return false;
    D3DSURFACE_DESC desc = {};
    defaultRenderTarget->GetDesc(&desc);
    // The second buffer matches the default target's size and the automatic depth buffer's format
    // and multisampling, as a direct copy between the two requires. Discard is 0, so its contents
    // survive while the other buffer is bound.
    lastResult = device->CreateDepthStencilSurface(desc.Width, desc.Height, presentParameters.AutoDepthStencilFormat,
                                                   presentParameters.MultiSampleType,
                                                   presentParameters.MultiSampleQuality, 0, &extraDepthStencil, nullptr);
    if (FAILED(lastResult)) {
      Warning("CreateDepthStencilBuffer failed: %s ", DXGetErrorString9(lastResult));
      secondDepthBufferState = -1;
      extraDepthStencil = nullptr;
      return false;
    }
    secondDepthBufferState = 1;
    buffer = extraDepthStencil;
  }
  lastResult = device->SetDepthStencilSurface(buffer);
  if (FAILED(lastResult)) Error("SetDepthStencilSurface failed: %s", DXGetErrorString9(lastResult));
  mainDepthStencil = index;
  return true;
}

// Copies depth and stencil from the default buffer into the second one, which must already have
// been made through SetDepthStencilBuffer(1). Both rectangles are null and there is no filter
// because Direct3D 9 copies depth surfaces only whole and unscaled. It also refuses such a copy
// between BeginScene and EndScene.
bool RVM_Gfx::CopyDepthStencilSurface() {
  lastResult = defaultDepthStencil && extraDepthStencil
                   ? device->StretchRect(defaultDepthStencil, nullptr, extraDepthStencil, nullptr, D3DTEXF_NONE)
                   : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) Error("StretchRect in CopyDepthStencilSurface failed: %s ", DXGetErrorString9(lastResult));
  return true;
}

// The source is the default render target, even when another target is bound or selected as the
// main one. The destination is the texture's top level, and that texture must have been created as
// a render target for StretchRect to accept it.
void RVM_Gfx::CopyRenderTargetToTexture(RVM_Texture* texture) {
  IDirect3DSurface9* level = nullptr;
  lastResult = texture && texture->GetD3DTexture() ? texture->GetD3DTexture()->GetSurfaceLevel(0, &level)
                                                   : D3DERR_INVALIDCALL;
  if (SUCCEEDED(lastResult)) lastResult = device->StretchRect(defaultRenderTarget, nullptr, level, nullptr, D3DTEXF_NONE);
  if (level) level->Release();
  if (FAILED(lastResult)) Error("StretchRect failed: %s", DXGetErrorString9(lastResult));
}

// Kind 2 gives one of two full-size buffers, kind 1 one of three at a quarter of the width and
// height; other values return null. The object keeps ownership and no reference is added, so the
// caller must not release the texture or keep it past ReleaseTargets.
IDirect3DTexture9* RVM_Gfx::GetScreenBufferTexture(int kind, int index) {
  IDirect3DTexture9** entry = nullptr;
  if (kind == 2 && index >= 0 && index < 2) entry = &screenBuffers[index];
  if (kind == 1 && index >= 0 && index < 3) entry = &quarterScreenBuffers[index];
  if (!entry || !device) return nullptr;
  if (*entry) return *entry;
  D3DSURFACE_DESC desc = {};
  if (backBuffer) backBuffer->GetDesc(&desc);
  // Integer division drops the remainder: a 1366 by 768 back buffer gives 341 by 192.
  uint32_t width = kind == 1 ? desc.Width / 4 : desc.Width, height = kind == 1 ? desc.Height / 4 : desc.Height;
  // entry points at the member slot itself, so the new texture is stored there directly and later
  // calls return it without creating another.
  lastResult = device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, entry,
                                     nullptr);
  if (FAILED(lastResult))
    Error("GetScreenBufferTexture failed - can not create texture buffer: %s", DXGetErrorString9(lastResult));
  return *entry;
}

// Copies the viewport's part of the bound render target into a texture and returns it. The object
// owns that one texture and each call overwrites it, so a caller must use the result before asking
// for the next copy.
IDirect3DTexture9* RVM_Gfx::CreateScreenCopy() {
  IDirect3DSurface9* target = GetRenderTarget();
  D3DSURFACE_DESC desc = {};
  target->GetDesc(&desc);
  D3DVIEWPORT9 current = {};
  device->GetViewport(&current);
  // RECT holds edges, not sizes: a viewport at 100, 50 measuring 640 by 480 becomes 100, 50, 740,
  // 530.
  RECT source = {static_cast<int32_t>(current.X), static_cast<int32_t>(current.Y),
                 static_cast<int32_t>(current.X + current.Width), static_cast<int32_t>(current.Y + current.Height)};
  // Made at the viewport's size and reused while the viewport keeps it, so that the copy is
  // one to one and a viewport smaller than its target does not make a texture every call.
  if (!screenCopy || screenCopyWidth != static_cast<int>(current.Width) ||
      screenCopyHeight != static_cast<int>(current.Height)) {
    ReleaseAndClear(screenCopy);
    lastResult = device->CreateTexture(current.Width, current.Height, 1, D3DUSAGE_RENDERTARGET, desc.Format,
                                       D3DPOOL_DEFAULT, &screenCopy, nullptr);
    if (FAILED(lastResult)) {
      // GetRenderTarget handed over a reference, so it has to be given back on this path too.
      target->Release();
      Error("Could not create screen copy texture: %s", DXGetErrorString9(lastResult));
    }
    // The size is noted only after creation succeeded, so it describes a texture that exists.
    // screenCopyCount counts the textures made, not the copies taken.
    screenCopyWidth = static_cast<int>(current.Width);
    screenCopyHeight = static_cast<int>(current.Height);
    ++screenCopyCount;
  }
  IDirect3DSurface9* level = nullptr;
  lastResult = screenCopy->GetSurfaceLevel(0, &level);
  if (SUCCEEDED(lastResult)) lastResult = device->StretchRect(target, &source, level, nullptr, D3DTEXF_NONE);
  if (level) level->Release();
  target->Release();
  if (FAILED(lastResult)) Error("StretchRect failed: %s", DXGetErrorString9(lastResult));
  return screenCopy;
}

// Brings a render target texture's top level back to memory the processor can read. The
// destination must be a system-memory surface of the same size and format, such as CreateSurface
// can make. The call waits for the graphics card to finish its drawing, which makes it costly
// within a frame.
bool RVM_Gfx::CopyRenderTargetData(RVM_Texture* renderTarget, RVM_Surface* surface) {
  IDirect3DSurface9* level = nullptr;
  lastResult = renderTarget && renderTarget->GetD3DTexture() ? renderTarget->GetD3DTexture()->GetSurfaceLevel(0, &level)
                                                             : D3DERR_INVALIDCALL;
  if (SUCCEEDED(lastResult))
    lastResult = surface && surface->GetD3DSurface() ? device->GetRenderTargetData(level, surface->GetD3DSurface())
                                                     : D3DERR_INVALIDCALL;
  if (level) level->Release();
  if (FAILED(lastResult)) Error(" GetRenderTargetData failed: %s ", DXGetErrorString9(lastResult));
  return true;
}

bool RVM_Gfx::ScreenShot(const char* base, int format, bool numbered, const RECT* rect) {
  // The order follows the values of D3DXIMAGE_FILEFORMAT from 0 for BMP to 4 for DDS, because the
  // same number picks the extension here and is cast to that type when saving.
  static const char* const kExtensions[5] = {".bmp", ".jpg", ".tga", ".png", ".dds"};
  if (format < 0 || format > 4) Error("Invalid file format for ScreenShot()");
  std::string prefix = base ? base : "";
  std::string file;
  if (numbered) {
    // Running numbers of any length: the name is built as a string.
    do {
      // The counter moves on with each try and is shared by all prefixes. With the counter at 0
      // and shot0.bmp and shot1.bmp on disk, the prefix "shot" yields shot2.bmp and leaves the
      // counter at 3. A number is used up even if the rectangle is then rejected.
      file = prefix + std::to_string(g_ScreenShotNumber++) + kExtensions[format];
    } while (platform::PathExists(file));
  } else {
    file = prefix + kExtensions[format];
  }
  int width = static_cast<int>(presentParameters.BackBufferWidth), height = static_cast<int>(presentParameters.BackBufferHeight);
  // Back buffer sizes may be left at 0 in windowed mode for Direct3D to fill in, so the screen
  // size stands in for them.
  if (width <= 0 || height <= 0) GetScreenSize(width, height);
  RECT area = {0, 0, width, height};
  if (rect) {
    // Each edge is clamped to the image. At a width of 800, edges -20 and 900 become 0 and 800,
    // while 850 and 900 both become 800, leaving no width, so the method returns false without
    // writing a file.
    area.left = std::clamp(rect->left, 0, width);
    area.right = std::clamp(rect->right, 0, width);
    area.top = std::clamp(rect->top, 0, height);
    area.bottom = std::clamp(rect->bottom, 0, height);
    if (area.right - area.left <= 0 || area.bottom - area.top <= 0) return false;
  }
  IDirect3DSurface9* image = nullptr;
  // GetFrontBufferData converts to A8R8G8B8 and accepts no other format for its destination,
  // whatever the display mode is.
  lastResult = device->CreateOffscreenPlainSurface(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                   D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &image, nullptr);
  if (FAILED(lastResult))
    Error("CreateImageSurface in ScreenShot failed: %s (file:%s)", DXGetErrorString9(lastResult), file.c_str());
  lastResult = device->GetFrontBufferData(0, image);
  if (FAILED(lastResult)) {
    image->Release();
    Error("GetFrontBufferData in ScreenShot failed: %s (file:%s)", DXGetErrorString9(lastResult), file.c_str());
  }
  lastResult = D3DXSaveSurfaceToFileA(file.c_str(), static_cast<D3DXIMAGE_FILEFORMAT>(format), image, nullptr,
                                      rect ? &area : nullptr);
  image->Release();
  if (FAILED(lastResult))
    Error("D3DXSaveSurfaceToFile in ScreenShot failed: %s (file:%s)", DXGetErrorString9(lastResult), file.c_str());
  return true;
}

// Unlike ScreenShot, a failed capture is only a warning and a return of 0. The surface's old image
// is released beforehand, so after such a failure it holds none.
int RVM_Gfx::CaptureFrontBuffer(RVM_Surface* surface) {
  if (!surface || !device) return 0;
  surface->Release();
  int width = 0, height = 0;
  GetScreenSize(width, height);
  IDirect3DSurface9* image = nullptr;
  // A surface cannot be created with a zero side, so each is raised to at least 1.
  lastResult = device->CreateOffscreenPlainSurface(static_cast<uint32_t>(std::max(width, 1)),
                                                   static_cast<uint32_t>(std::max(height, 1)), D3DFMT_A8R8G8B8,
                                                   D3DPOOL_SYSTEMMEM, &image, nullptr);
  if (SUCCEEDED(lastResult)) lastResult = device->GetFrontBufferData(0, image);
  if (FAILED(lastResult)) {
    if (image) image->Release();
    Warning("GetFrontBuffer in ScreenShot failed: %s", DXGetErrorString9(lastResult));
    return 0;
  }
  surface->Attach(device, image, &surfaceManager, 0, "");
  return 1;
}

// Replaces the current image with a new one of the same size, format, usage and pool. No pixels
// are carried over, so the contents must be drawn or loaded again. The level count of 0 asks for
// the full mipmap chain.
bool RVM_Gfx::RecreateTexture(RVM_Texture* texture) {
  if (!texture || !texture->HasData()) return false;
  D3DSURFACE_DESC desc = {};
  texture->GetD3DTexture()->GetLevelDesc(0, &desc);
  IDirect3DTexture9* image = nullptr;
  lastResult = device->CreateTexture(desc.Width, desc.Height, 0, desc.Usage, desc.Format, desc.Pool, &image, nullptr);
  if (FAILED(lastResult)) Error(" D3DXCreateTexture failed: %s ", DXGetErrorString9(lastResult));
  // In place: the id, the manager's count and the texture counters stay as they are.
  IDirect3DTexture9*& slot = texture->CurrentTextureSlot();
  slot->Release();
  slot = image;
  texture->UpdateCurrent();
  if (texture->resourceId >= 0 && texture->manager == &textureManager) textureManager.SetHandle(texture->resourceId, image);
  texture->RefreshDesc();
  return true;
}

// The surface counterpart of RecreateTexture, likewise without copying pixels. The usage flag
// decides between a depth-stencil surface and a plain one in the scratch pool.
bool RVM_Gfx::RecreateSurface(RVM_Surface* surface) {
  if (!surface || !surface->HasData()) return false;
  // A reference into the surface object, not a copy, so its values have to be used before
  // RefreshDesc rewrites them.
  const D3DSURFACE_DESC& desc = surface->GetDesc();
  IDirect3DSurface9* image = nullptr;
  if (desc.Usage & D3DUSAGE_DEPTHSTENCIL) {
    lastResult = device->CreateDepthStencilSurface(desc.Width, desc.Height, desc.Format, desc.MultiSampleType, 0, 1,
                                                   &image, nullptr);
    if (FAILED(lastResult)) Error("CreateDepthStencilBuffer failed: %s ", DXGetErrorString9(lastResult));
  } else {
    lastResult = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SCRATCH, &image, nullptr);
    if (FAILED(lastResult)) Error("CreateImageSurface failed: %s ", DXGetErrorString9(lastResult));
  }
  surface->surface->Release();
  surface->surface = image;
  // The manager must learn the new pointer, or a later LoadSurface of the same name would take the
  // released image from GetHandle.
  if (surface->resourceId >= 0 && surface->manager == &surfaceManager) surfaceManager.SetHandle(surface->resourceId, image);
  surface->RefreshDesc();
  return true;
}

// Frees the buffers made on demand, which Direct3D 9 requires of default-pool resources before a
// device reset. The default surfaces are not touched here.
void RVM_Gfx::ReleaseTargets() {
  ReleaseAndClear(extraRenderTarget);
  ReleaseAndClear(extraDepthStencil);
  for (IDirect3DTexture9*& buffer : screenBuffers) ReleaseAndClear(buffer);
  for (IDirect3DTexture9*& buffer : quarterScreenBuffers) ReleaseAndClear(buffer);
  ReleaseAndClear(screenCopy);
  screenCopyWidth = screenCopyHeight = 0;
  // With both indices back at 0, RestoreRenderTarget picks the default surfaces until an extra
  // buffer is selected again.
  mainRenderTarget = mainDepthStencil = 0;
  currentRenderTargetObject = nullptr;
  currentDepthStencilObject = nullptr;
  // A failed second depth buffer stays failed for the rest of the run.
  if (secondDepthBufferState == 1) secondDepthBufferState = 0;
}
