#pragma once
// An engine image: a device texture with its size, the size it was asked at, the part of
// it that is drawn (the source rectangle) and the file it came from. Textures share device
// images through the graphics object's texture manager: each holder keeps the image's id,
// and the last one to give it back releases the device texture.

#include <cstdint>

#include "core/String.h"
#include "engine/gfx/RVM_PixelFormat.h"
#include "engine/gfx/RVM_ResourceManager.h"
#include "platform/d3d9/D3D9.h"

class RVM_Gfx;

class RVM_Texture : public RVM_ResourceBase {
 public:
  RVM_Texture();
  RVM_Texture(const RVM_Texture&) = delete;
  RVM_Texture& operator=(const RVM_Texture&) = delete;
  ~RVM_Texture();

  // Gives back the image and returns every member to its constructed state.
  void Release();
  // Shares the other texture's image (the share flag and stage are accepted for the
  // callers' sake; only stage 0 exists yet).
  void Clone(const RVM_Texture& other, int share = 1, int stage = 0);

  // A device image is held.
  bool HasData() const { return texture != nullptr; }
  // True without a manager or an image, else when the manager still holds the id.
  bool IsValid() const override { return !manager || resourceId < 0 || manager->IsValidId(resourceId); }
  D3DPOOL GetPool() const { return pool; }
  int GetLevelCount() const { return levels; }
  // Width and height of the device image.
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  // The size the image was asked at (before rounding to powers of two).
  float GetImageWidth() const { return imageWidth; }
  float GetImageHeight() const { return imageHeight; }
  // The drawn part in pixels.
  void GetSourceRect(int& x0, int& y0, int& x1, int& y1) const;
  void SetSourceRect(int x0, int y0, int x1, int y1);
  void ResetSourceRect();
  // The UV mapping of the drawn part: origin and extent.
  void GetUV(float& u0, float& v0, float& u1, float& v1) const;
  const char* GetFileName() const { return fileName.CStr(); }

  // Locks a whole level; the pixel operations below work on the locked level, with
  // coordinates from its top left.
  int LockRect(D3DLOCKED_RECT& locked, int level = 0);
  void UnlockRect(int level = 0);
  bool IsLocked() const { return lockedBits != nullptr; }

  // --- pixels of the locked level (outside it nothing is read or written, and 0 results) --
  uint32_t GetPixel(int x, int y);
  int SetPixel(int x, int y, uint32_t colour);
  void SetPixelUnchecked(int x, int y, uint32_t colour);
  // DXT1 and DXT5 texels decoded, other formats as GetPixel.
  int GetCompressedPixel(int x, int y, uint32_t& colour);
  // Both end points included.
  void DrawLine(int x0, int y0, int x1, int y1, uint32_t colour);
  void FillLocked(uint32_t colour);
  // Fills the whole image (locking it for the fill when it is not locked).
  int ColorFill(uint32_t colour);
  // Copies a rectangle of the source (all zero: its whole size) to (x, y), clipped.
  int DrawTexture(RVM_Texture& source, int x, int y, RVM_IntRect sourceRect);
  // A scaled copy of the source's drawn part into (x, y, width, height) of the destination:
  // by the device when both are default-pool images, the source is uncompressed and the
  // destination unlocked (linear filtering), otherwise by StretchCopy.
  static int StretchRect(int x, int y, int width, int height, RVM_Texture& source, RVM_Texture& destination);
  // The software scaled copy: filtered for reductions by less than half, else nearest texel.
  static int StretchCopy(RVM_Texture& destination, RVM_Texture& source, int x, int y, int width, int height);
  // Replaces the image by a DXT1 to DXT5 copy (mode 1 to 5) in the same pool.
  int CompressTexture(int mode);
  // Whether some sampled pixels are partly transparent (-1 not analysed, 0 none, 1 some).
  void AnalyseTransparency();
  bool HasSemiTransparency();
  int GetSemiTransparency() const { return semiTransparency; }

  IDirect3DTexture9* GetD3DTexture() const { return texture; }

 private:
  friend class RVM_Gfx;
  // Takes over one reference of the device image, registers it with the manager (when
  // given) and reads its description.
  void Attach(IDirect3DTexture9* image, D3DPOOL imagePool, RVM_ImageResourceManager* imageManager);
  // Gives the image back: released when this was its last holder.
  void GiveBack();
  void RefreshDesc();

  IDirect3DTexture9* texture = nullptr;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  D3DPOOL pool = D3DPOOL_MANAGED;
  int width = 0;
  int height = 0;
  int levels = 0;
  float imageWidth = 0.0f;
  float imageHeight = 0.0f;
  float uvOrigin[2] = {0.0f, 0.0f};
  float uvExtent[2] = {1.0f, 1.0f};
  String fileName;
  RVM_PixelFormatInfo pixelInfo;
  bool pixelInfoValid = false;
  uint8_t* lockedBits = nullptr;
  int lockedPitch = 0;
  int lockWidth = 0;
  int lockHeight = 0;
  int16_t semiTransparency = -1;

  void CheckPixelFormat();
};
