/*
 * Holds one Direct3D surface, counted both by the resource manager and by a device reference.
 * Attach fills the object, and RefreshDesc derives size, source rectangle and pixel format from
 * the device's description. Pixel access needs LockRect before it and UnlockRect after it. Release
 * returns the object to its empty state, and Attach and the destructor run it too.
 */
#include "engine/gfx/RVM_Surface.h"

#include <algorithm>

RVM_Surface::RVM_Surface() { SetName("RVM_Surface"); }

RVM_Surface::~RVM_Surface() { Release(); }

void RVM_Surface::Release() {
  if (lockedBits && surface) surface->UnlockRect();
  lockedBits = nullptr;
  // As textures do, every holder keeps a device reference besides the manager's count.
  if (surface) {
    // The manager's count goes back only while the manager still lives, since a surface may
    // outlast it.
    if (resourceId >= 0 && RVM_ResourceManagerBase::IsLive(manager)) manager->Unacquire(resourceId);
    surface->Release();
  }
  surface = nullptr;
  resourceId = -1;
  desc = {};
  width = height = kind = 0;
  sourceRect = {0, 0, 0, 0};
  fileName = "";
}

void RVM_Surface::Attach(IDirect3DDevice9* owner, IDirect3DSurface9* image, RVM_ImageResourceManager* imageManager,
                         int imageKind, const char* name) {
  Release();
  device = owner;
  surface = image;
  kind = imageKind;
  if (imageManager) manager = imageManager;
  fileName = name ? name : "";
  if (image && RVM_ResourceManagerBase::IsLive(manager)) resourceId = manager->Add(image, fileName.CStr(), "");
  RefreshDesc();
}

void RVM_Surface::RefreshDesc() {
  desc = {};
  // Without a surface desc stays zeroed, so the size becomes 0 by 0.
  if (surface) {
    lastResult = surface->GetDesc(&desc);
    if (FAILED(lastResult)) Error("GetDesc failed: %s", DXGetErrorString9(lastResult));
  }
  width = static_cast<int>(desc.Width);
  height = static_cast<int>(desc.Height);
  sourceRect = {0, 0, width, height};
  SetPixelFormat(desc.Format);
}

int RVM_Surface::LockRect(const RECT* rect, uint32_t flags) {
  if (!surface) Error("LockRect failed: %s", DXGetErrorString9(D3DERR_INVALIDCALL));
  D3DLOCKED_RECT locked = {};
  lastResult = surface->LockRect(&locked, rect, flags);
  if (FAILED(lastResult)) Error("LockRect failed: %s", DXGetErrorString9(lastResult));
  SetLocked(locked, rect ? RVM_IntRect{rect->left, rect->top, rect->right, rect->bottom} : RVM_IntRect{0, 0, width, height});
  return 1;
}

void RVM_Surface::UnlockRect() {
  if (!surface || !lockedBits) return;
  // Cleared before the device is asked, so the object counts as unlocked even when the unlock
  // fails.
  lockedBits = nullptr;
  lastResult = surface->UnlockRect();
  if (FAILED(lastResult)) Error("UnlockRect failed: %s", DXGetErrorString9(lastResult));
}

int RVM_Surface::ColorFill(uint32_t colour) {
  if (!surface) return 0;
  if (desc.Pool == D3DPOOL_DEFAULT && device) {
    lastResult = device->ColorFill(surface, nullptr, colour);
    if (FAILED(lastResult)) Error("ColorFill failed: %s", DXGetErrorString9(lastResult));
    return 1;
  }
  // A lock the caller already holds is kept, and only its region is filled: under a lock of {8, 8,
  // 24, 16} the loops cover 16 by 8 pixels.
  bool lockedHere = !lockedBits;
  if (lockedHere) LockRect();
  for (int y = 0; y < lockRect.bottom - lockRect.top; ++y)
    for (int x = 0; x < lockRect.right - lockRect.left; ++x) SetPixel(x, y, colour);
  if (lockedHere) UnlockRect();
  return 1;
}
