#pragma once
// An engine surface: one Direct3D surface (an off-screen plain surface, a depth-stencil
// surface or an image file's surface) shared through the graphics object's surface
// manager, with its description, its source rectangle and pixel access while locked.

#include <cstdint>

#include "core/String.h"
#include "engine/gfx/RVM_PixelFormat.h"
#include "engine/gfx/RVM_ResourceManager.h"
#include "platform/d3d9/D3D9.h"

class RVM_Surface : public RVM_ResourceBase {
 public:
  RVM_Surface();
  RVM_Surface(const RVM_Surface&) = delete;
  RVM_Surface& operator=(const RVM_Surface&) = delete;
  ~RVM_Surface();

  // Gives the surface back (released when this was its last holder).
  void Release();
  bool HasData() const { return surface != nullptr; }
  bool IsValid() const override { return surface && RVM_ResourceBase::IsValid(); }
  const char* GetFileName() const { return fileName.CStr(); }
  void GetSize(int& w, int& h) const {
    w = width;
    h = height;
  }
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  D3DFORMAT GetFormat() const { return desc.Format; }
  const D3DSURFACE_DESC& GetDesc() const { return desc; }
  // 2 for a depth-stencil surface, 0 otherwise.
  int GetKind() const { return kind; }
  void GetSourceRect(RVM_IntRect& rect) const { rect = sourceRect; }
  void SetSourceRect(const RVM_IntRect& rect) { sourceRect = rect; }

  // Locks the whole surface (or a rectangle); pixels are then addressed from its top left.
  int LockRect(const RECT* rect = nullptr, uint32_t flags = 0);
  void UnlockRect();
  bool IsLocked() const { return lockedBits != nullptr; }
  uint32_t GetPixel(int x, int y);
  int SetPixel(int x, int y, uint32_t colour);
  // The device fills a default-pool surface; others are filled through a lock ("ColorFill
  // failed: %s" when the device refuses).
  int ColorFill(uint32_t colour);

  IDirect3DSurface9* GetD3DSurface() const { return surface; }

 private:
  friend class RVM_Gfx;
  // Takes over one reference of the device surface and registers it with the manager.
  void Attach(IDirect3DDevice9* owner, IDirect3DSurface9* image, RVM_ImageResourceManager* imageManager, int imageKind,
              const char* name);
  void RefreshDesc();

  IDirect3DDevice9* device = nullptr;
  IDirect3DSurface9* surface = nullptr;
  D3DSURFACE_DESC desc = {};
  int width = 0;
  int height = 0;
  int kind = 0;
  RVM_IntRect sourceRect = {0, 0, 0, 0};
  String fileName;
  RVM_PixelFormatInfo pixelInfo;
  bool pixelInfoValid = false;
  uint8_t* lockedBits = nullptr;
  int lockedPitch = 0;
  RVM_IntRect lockRect = {0, 0, 0, 0};
};
