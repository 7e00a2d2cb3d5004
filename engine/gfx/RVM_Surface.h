#pragma once
// An engine surface: one Direct3D surface (an off-screen plain surface, a depth-stencil
// surface or an image file's surface) shared through the graphics object's surface
// manager, with its description, its source rectangle and pixel access while locked.

#include <cstdint>

#include "core/String.h"
#include "engine/gfx/RVM_SurfaceBase.h"
#include "platform/d3d9/D3D9.h"

class RVM_Surface : public RVM_SurfaceBase {
 public:
  RVM_Surface();
  RVM_Surface(const RVM_Surface&) = delete;
  RVM_Surface& operator=(const RVM_Surface&) = delete;
  ~RVM_Surface();

  // Gives the surface back (released when this was its last holder).
  void Release();
  bool HasData() const override { return surface != nullptr; }
  bool IsValid() const override { return surface && RVM_ResourceBase::IsValid(); }
  const char* GetFileName() const override { return fileName.CStr(); }
  void GetSize(int& w, int& h) const override {
    w = width;
    h = height;
  }
  HRESULT GetSizeChecked(int& w, int& h) const override {
    GetSize(w, h);
    return surface ? D3D_OK : D3DERR_INVALIDCALL;
  }
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  const D3DSURFACE_DESC& GetDesc() const { return desc; }
  void GetSourceRect(RVM_IntRect& rect) const override { rect = sourceRect; }
  void SetSourceRect(const RVM_IntRect& rect) { sourceRect = rect; }

  // Locks the whole surface (or a rectangle); pixels are then addressed from its top left.
  int LockRect(const RECT* rect = nullptr, uint32_t flags = 0) override;
  void UnlockRect() override;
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

  IDirect3DSurface9* surface = nullptr;
  D3DSURFACE_DESC desc = {};
  int width = 0;
  int height = 0;
  RVM_IntRect sourceRect = {0, 0, 0, 0};
  String fileName;
};
