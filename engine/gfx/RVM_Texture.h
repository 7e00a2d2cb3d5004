#pragma once
// An engine image: a device texture with its size, the size it was asked at, the part of
// it that is drawn (the source rectangle) and the file it came from. Textures share device
// images through the graphics object's texture manager: each holder keeps the image's id,
// and the last one to give it back releases the device texture.

#include <cstdint>

#include "core/String.h"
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

  int LockRect(D3DLOCKED_RECT& locked, int level = 0);
  void UnlockRect(int level = 0);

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
};
