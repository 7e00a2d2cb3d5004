#pragma once
// What surfaces and textures have in common: the device and pixel format of the image, the
// region last locked with its pitch and bits, the pixel access inside that region, and the
// operations every image answers (size, source rectangle, validity, file name).

#include <cstdint>

#include "engine/gfx/RVM_PixelFormat.h"
#include "engine/gfx/RVM_ResourceManager.h"
#include "platform/d3d9/D3D9.h"

class RVM_SurfaceBase : public RVM_ResourceBase {
 public:
  RVM_SurfaceBase();

  // The base answers "*unknown*".
  virtual const char* GetFileName() const { return "*unknown*"; }
  virtual int LockRect(const RECT* rect, uint32_t flags) = 0;
  virtual void UnlockRect() = 0;
  virtual void GetSourceRect(RVM_IntRect& rect) const = 0;
  virtual void GetSize(int& width, int& height) const = 0;
  // The size as a result (D3D_OK, or D3DERR_INVALIDCALL without an image).
  virtual HRESULT GetSizeChecked(int& width, int& height) const = 0;
  virtual bool HasData() const = 0;

  bool IsLocked() const { return lockedBits != nullptr; }
  // The locked region: its first byte, its pitch and its rectangle in the image.
  uint8_t* GetLockedBits() const { return lockedBits; }
  int GetLockedPitch() const { return lockedPitch; }
  const RVM_IntRect& GetLockRect() const { return lockRect; }
  D3DFORMAT GetFormat() const { return format; }
  int GetBytesPerPixel() const { return pixelInfo.bytesPerPixel; }
  // 1 for a texture made by CreateTexture, 2 for a depth-stencil surface, 0 otherwise.
  int GetKind() const { return kind; }
  IDirect3DDevice9* GetDevice() const { return device; }

  // Pixels of the locked region, addressed from its top left; outside it nothing is read or
  // written and the result is 0.
  uint32_t GetPixel(int x, int y);
  int SetPixel(int x, int y, uint32_t colour);
  void SetPixelUnchecked(int x, int y, uint32_t colour);

 protected:
  // Takes the pixel conversions of a format.
  void SetPixelFormat(D3DFORMAT imageFormat);
  // Error "Unsupported pixel format! (%i), file %s" unless the format has pixel access.
  void CheckPixelFormat();
  bool InsideLock(int x, int y) const {
    return lockedBits && x >= 0 && y >= 0 && x < lockRect.right - lockRect.left && y < lockRect.bottom - lockRect.top;
  }
  // Records a lock: its bits, pitch and rectangle.
  void SetLocked(const D3DLOCKED_RECT& locked, const RVM_IntRect& rect) {
    lockedBits = static_cast<uint8_t*>(locked.pBits);
    lockedPitch = locked.Pitch;
    lockRect = rect;
  }

  IDirect3DDevice9* device = nullptr;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  // -1 not analysed, 0 no partially transparent pixels, 1 some.
  int16_t semiTransparency = -1;
  RVM_IntRect lockRect = {0, 0, 0, 0};
  int lockedPitch = 0;
  uint8_t* lockedBits = nullptr;
  int kind = 0;
  RVM_PixelFormatInfo pixelInfo;
  bool pixelInfoValid = false;
};
