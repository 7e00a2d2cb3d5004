#include "engine/gfx/RVM_Texture.h"

RVM_Texture::RVM_Texture() { SetName("RVM_Texture"); }

RVM_Texture::~RVM_Texture() { Release(); }

void RVM_Texture::GiveBack() {
  // Every holder keeps a device reference of its own besides the manager's count, so that a
  // texture that outlives the graphics object (and its manager) still lets go of its image.
  if (texture) {
    if (resourceId >= 0 && RVM_ResourceManagerBase::IsLive(manager)) manager->Unacquire(resourceId);
    texture->Release();
  }
  texture = nullptr;
  resourceId = -1;
}

void RVM_Texture::Release() {
  GiveBack();
  format = D3DFMT_UNKNOWN;
  pool = D3DPOOL_MANAGED;
  width = height = levels = 0;
  imageWidth = imageHeight = 0.0f;
  ResetSourceRect();
  fileName = "";
}

void RVM_Texture::Attach(IDirect3DTexture9* image, D3DPOOL imagePool, RVM_ImageResourceManager* imageManager) {
  GiveBack();
  texture = image;
  pool = imagePool;
  if (imageManager) manager = imageManager;
  if (image && RVM_ResourceManagerBase::IsLive(manager)) resourceId = manager->Add(image, "", "");
  RefreshDesc();
}

void RVM_Texture::RefreshDesc() {
  D3DSURFACE_DESC desc = {};
  if (texture && SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
    width = static_cast<int>(desc.Width);
    height = static_cast<int>(desc.Height);
    format = desc.Format;
    levels = static_cast<int>(texture->GetLevelCount());
  } else {
    width = height = levels = 0;
  }
}

void RVM_Texture::Clone(const RVM_Texture& other, int, int) {
  if (&other == this) return;
  GiveBack();
  texture = other.texture;
  pool = other.pool;
  manager = other.manager;
  if (texture) {
    texture->AddRef();
    if (other.resourceId >= 0 && RVM_ResourceManagerBase::IsLive(manager)) resourceId = manager->Acquire(other.resourceId);
  }
  RefreshDesc();
  imageWidth = other.imageWidth;
  imageHeight = other.imageHeight;
  uvOrigin[0] = other.uvOrigin[0];
  uvOrigin[1] = other.uvOrigin[1];
  uvExtent[0] = other.uvExtent[0];
  uvExtent[1] = other.uvExtent[1];
  fileName = other.fileName;
}

void RVM_Texture::SetSourceRect(int x0, int y0, int x1, int y1) {
  if (width <= 0 || height <= 0) {
    ResetSourceRect();
    return;
  }
  uvOrigin[0] = float(x0) / float(width);
  uvOrigin[1] = float(y0) / float(height);
  uvExtent[0] = float(x1 - x0) / float(width);
  uvExtent[1] = float(y1 - y0) / float(height);
}

void RVM_Texture::ResetSourceRect() {
  uvOrigin[0] = uvOrigin[1] = 0.0f;
  uvExtent[0] = uvExtent[1] = 1.0f;
}

void RVM_Texture::GetSourceRect(int& x0, int& y0, int& x1, int& y1) const {
  x0 = static_cast<int>(uvOrigin[0] * float(width) + 0.5f);
  y0 = static_cast<int>(uvOrigin[1] * float(height) + 0.5f);
  x1 = static_cast<int>((uvOrigin[0] + uvExtent[0]) * float(width) + 0.5f);
  y1 = static_cast<int>((uvOrigin[1] + uvExtent[1]) * float(height) + 0.5f);
}

void RVM_Texture::GetUV(float& u0, float& v0, float& u1, float& v1) const {
  u0 = uvOrigin[0];
  v0 = uvOrigin[1];
  u1 = uvOrigin[0] + uvExtent[0];
  v1 = uvOrigin[1] + uvExtent[1];
}

int RVM_Texture::LockRect(D3DLOCKED_RECT& locked, int level) {
  if (!texture) Error("LockRect failed: %s", DXGetErrorString9(D3DERR_INVALIDCALL));
  lastResult = texture->LockRect(static_cast<uint32_t>(level), &locked, nullptr, 0);
  if (FAILED(lastResult)) Error("LockRect failed: %s", DXGetErrorString9(lastResult));
  return 1;
}

void RVM_Texture::UnlockRect(int level) {
  if (!texture) return;
  lastResult = texture->UnlockRect(static_cast<uint32_t>(level));
  if (FAILED(lastResult)) Error("UnlockRect failed: %s", DXGetErrorString9(lastResult));
}
