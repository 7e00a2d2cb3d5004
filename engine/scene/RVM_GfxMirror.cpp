// The graphics object's mirrors and reflections on meshes: a mesh's rectangle on the screen,
// the scene meshes that are mirrors (the scene drawn again about the mirror plane into a
// screen buffer and laid over the mirror's pixels through the stencil buffer), and sphere-map
// reflection coordinates computed in software.
#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Material.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_Mesh.h"

namespace {
// The reflection about the normalised plane (a, b, c, d), for row vectors.
RVM_Matrix Reflection(const float p[4]) {
  RVM_Matrix m = RVM_Matrix::Identity();
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 3; ++column)
      m.At(row, column) = (row == column ? 1.0f : 0.0f) - 2.0f * p[column] * p[row];
  return m;
}

// The object-space plane moved into world space by the matrix and normalised; false when
// it has no normal.
bool PlaneToWorld(const float plane[4], const RVM_Matrix& world, float out[4]) {
  const Vec3 normal{plane[0], plane[1], plane[2]};
  const float length = Length(normal);
  if (!(length > 0)) return false;
  const Vec3 point = normal * (-plane[3] / (length * length));
  RVM_Matrix inverse;
  inverse.InvertTo(world);
  inverse.Transpose();
  Vec3 n = TransformNormal(inverse, normal);
  const float nl = Length(n);
  if (!(nl > 0)) return false;
  n = n * (1.0f / nl);
  const Vec3 p = TransformCoord(world, point);
  out[0] = n.x;
  out[1] = n.y;
  out[2] = n.z;
  out[3] = -Dot(n, p);
  return true;
}
}  // namespace

RECT RVM_Gfx::CalcMeshRectOnScreen(RVM_MeshBase* mesh, const RVM_Matrix& matrix) {
  RECT rect = {0, 0, 0, 0};
  if (!mesh) return rect;
  const RVM_Matrix world = mesh->offsetMatrix * mesh->worldMatrix * matrix;
  Vec3 corners[8];
  float depth[8];
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner{i & 1 ? mesh->boxMax.x : mesh->boxMin.x, i & 2 ? mesh->boxMax.y : mesh->boxMin.y,
                      i & 4 ? mesh->boxMax.z : mesh->boxMin.z};
    corners[i] = TransformCoord(world, corner);
    depth[i] = TransformCoord(view, corners[i]).z - nearPlane;
  }
  float left = 9e9f, top = 9e9f, right = -9e9f, bottom = -9e9f;
  auto add = [&](const Vec3& point) {
    const Vec2 s = ProjectToScreen(point);
    left = std::min(left, s.x);
    top = std::min(top, s.y);
    right = std::max(right, s.x);
    bottom = std::max(bottom, s.y);
  };
  for (int i = 0; i < 8; ++i) {
    if (depth[i] >= 0) {
      add(corners[i]);
      continue;
    }
    // A corner behind the near plane: where its edges to corners in front cross the plane.
    for (int bit = 1; bit < 8; bit <<= 1) {
      const int j = i ^ bit;
      if (depth[j] < 0) continue;
      const float t = depth[i] / (depth[i] - depth[j]);
      add(corners[i] + (corners[j] - corners[i]) * t);
    }
  }
  if (right < left || bottom < top) return rect;
  const float x0 = float(viewport.X), y0 = float(viewport.Y);
  const float x1 = x0 + float(viewport.Width), y1 = y0 + float(viewport.Height);
  rect.left = decltype(rect.left)(std::clamp(std::floor(left), x0, x1));
  rect.top = decltype(rect.left)(std::clamp(std::floor(top), y0, y1));
  rect.right = decltype(rect.left)(std::clamp(std::ceil(right), x0, x1));
  rect.bottom = decltype(rect.left)(std::clamp(std::ceil(bottom), y0, y1));
  return rect;
}

int RVM_Gfx::DrawSceneMesh(RVM_3dScene& scene, RVM_MeshBase* mesh, int plainPass, int noMaterial, int passMode) {
  if (recordSceneDraws) sceneDrawRecords.push_back({mesh, passMode});
  // The mirror being reflected lies in its own plane: it is not part of its reflection.
  if (mesh && mesh == reflectedMirror) return 0;
  // A mirror in this pass: an opaque one in the opaque pass, a transparent one in the
  // transparent pass, with a second depth-stencil buffer to draw the reflection with. Inside
  // a reflection mirrors are plain meshes: there is one screen buffer for reflections.
  bool mirror = false;
  if (mesh && mesh->mirror && mirrorsEnabled && stencil && secondDepthBufferState != -1 && device &&
      !reflectedMirror) {
    const int kind = mesh->IsTransparent() ? 2 : 1;
    if (passMode & kind) {
      const RECT rect = CalcMeshRectOnScreen(mesh, scene.worldMatrix);
      mirror = rect.right > rect.left && rect.bottom > rect.top;
    }
  }
  if (mirror) {
    SetStencilEnable(true);
    SetStencilFunc(D3DCMP_ALWAYS);
    SendRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    SetStencilFailOp(D3DSTENCILOP_REPLACE);
    ClearStencil();
  }
  const int drawn = DrawMesh(mesh, &scene.worldMatrix, passMode, plainPass, noMaterial, sceneMaterialOverride, 0);
  if (!mirror) return drawn;
  if (!drawn) {
    SetStencilEnable(false);
    return drawn;
  }

  // The reflected scene into screen buffer 1, on a copy of the depth-stencil buffer.
  const RVM_Matrix savedView = view, savedProjection = projection, savedWorld = worldMatrices[0];
  const D3DVIEWPORT9 savedViewport = viewport;
  const int savedCull = GetRequestedCullMode();
  int savedBlendParameter = 255;
  const int savedBlend = GetBlendMode(&savedBlendParameter);
  float plane[4];
  if (!PlaneToWorld(mesh->mirrorPlane, mesh->offsetMatrix * mesh->worldMatrix * scene.worldMatrix, plane)) {
    SetStencilEnable(false);
    return drawn;
  }
  if (!SetDepthStencilBuffer(1)) {
    SetStencilEnable(false);
    return drawn;
  }
  IDirect3DTexture9* buffer = GetScreenBufferTexture(2, 1);
  const bool antiAliased = fsaaLevel != 0 && presentParameters.MultiSampleType != D3DMULTISAMPLE_NONE;
  if (antiAliased) CreateRenderTargets(1);
  else SetRenderTargetTexture(buffer);
  CopyDepthStencilSurface();
  SetViewport(int(savedViewport.X), int(savedViewport.Y), int(savedViewport.X + savedViewport.Width),
              int(savedViewport.Y + savedViewport.Height), savedViewport.MinZ, savedViewport.MaxZ);
  // The copy keeps the stencil; its depth is cleared, since the mirror's own depth would hide
  // everything seen in it. The reflection starts from transparent black, which adds nothing
  // where nothing is reflected.
  lastResult = device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  const bool openedScene = !inScene;
  if (openedScene) BeginScene();

  SetViewMatrix(Reflection(plane) * savedView);
  // Only what lies on the mirror's side of its plane is reflected.
  SetClipPlane(plane);
  SetUserClipPlaneEnable(true);
  const float behind[4] = {-plane[0], -plane[1], -plane[2], -plane[3]};
  SetCullPlane(behind);
  SetCullPlaneCount(1);
  SetCullMode(-savedCull);
  ++sceneNesting;
  reflectedMirror = mesh;
  try {
    RenderScene(&scene, plainPass, noMaterial, 1);
  } catch (...) {
    reflectedMirror = nullptr;
    --sceneNesting;
    throw;
  }
  reflectedMirror = nullptr;
  --sceneNesting;

  SetUserClipPlaneEnable(false);
  SetCullPlaneCount(0);
  SetCullMode(savedCull);
  SetViewMatrix(savedView);
  SetProjectionMatrix(savedProjection);
  if (openedScene) EndScene();
  if (antiAliased) {
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* source = GetRenderTarget();
    lastResult = buffer ? buffer->GetSurfaceLevel(0, &level) : D3DERR_INVALIDCALL;
    if (SUCCEEDED(lastResult)) lastResult = device->StretchRect(source, nullptr, level, nullptr, D3DTEXF_NONE);
    if (level) level->Release();
    if (source) source->Release();
    if (FAILED(lastResult)) Error("StretchRect for anti-aliased mirror failed: %s", DXGetErrorString9(lastResult));
    CreateRenderTargets(0);
  }
  RestoreRenderTarget();
  SetDepthStencilBuffer(0);
  SetViewport(int(savedViewport.X), int(savedViewport.Y), int(savedViewport.X + savedViewport.Width),
              int(savedViewport.Y + savedViewport.Height), savedViewport.MinZ, savedViewport.MaxZ);

  // The reflection over the mirror's pixels only.
  DisableLighting();
  lastResult = device->SetTexture(0, buffer);
  if (FAILED(lastResult)) Error("SetTexture for mirror failed: %s", DXGetErrorString9(lastResult));
  boundTextures[0] = buffer;
  SetBlendMode(3, 255, 0);
  SetColorOp(0, D3DTOP_MODULATE);
  SetColorArg1(0, D3DTA_TEXTURE);
  SetStencilFunc(D3DCMP_EQUAL);
  SendRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  SetCullMode(0);
  DisableZBuffer();
  DrawRenderTargetQuad();
  RestoreZBuffer();
  RestoreLighting();
  SetCullMode(savedCull);
  SetTransform(D3DTS_WORLD, savedWorld);
  worldMatrices[0] = savedWorld;
  SetBlendMode(savedBlend, savedBlendParameter, 0);
  SetStencilEnable(false);
  // The stage's image is no longer what the texture shadows say.
  SetTexture(nullptr, -1);
  return drawn;
}

int RVM_Gfx::ComputeReflectionTexCoords(RVM_MeshBase* mesh, int subset, int coordinateSet) {
  if (!mesh || !mesh->deviceMesh || subset < 0 || size_t(subset) >= mesh->attributeTable.size()) return 0;
  const int sets = int((mesh->format & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  if (coordinateSet < 0 || coordinateSet >= sets || !(mesh->format & D3DFVF_NORMAL)) return 0;
  const D3DXATTRIBUTERANGE& range = mesh->attributeTable[size_t(subset)];
  RVM_Matrix inverseView;
  inverseView.InvertTo(view);
  const Vec3 camera = TransformCoord(environmentMatrix, Vec3{inverseView.m41, inverseView.m42, inverseView.m43});

  // The bone matrices of the blend palette, as drawing sent them.
  const bool skinned = mesh->boneSlots > 0 && (mesh->format & D3DFVF_LASTBETA_UBYTE4);
  std::vector<RVM_Matrix> palette;
  if (skinned) {
    palette.assign(256, worldMatrices[0]);
    for (int i = 1; i < 256; ++i) {
      D3DMATRIX m;
      if (SUCCEEDED(device->GetTransform(D3DTS_WORLDMATRIX(i), &m))) palette[size_t(i)] = RVM_Matrix::FromD3D(m);
    }
  }
  const RVM_Matrix plainWorld = worldMatrices[0] * environmentMatrix;
  const bool locked = mesh->vertexLocked == 0;
  if (locked) mesh->LockVertexBuffer(0);
  const int end = std::min<int>(int(range.VertexStart + range.VertexCount), mesh->vertexCount);
  for (int n = int(range.VertexStart); n < end; ++n) {
    RVM_Matrix world = plainWorld;
    if (skinned) {
      const uint8_t* bones = mesh->BoneNumbers(n);
      const float* weights = mesh->Weights(n);
      float blend[16] = {};
      float sum = 0;
      auto addBone = [&](int index, float weight) {
        const RVM_Matrix& m = palette[bones[index]];
        for (int k = 0; k < 16; ++k) blend[k] += weight * m.Data()[k];
      };
      int w = 0;
      for (; w < mesh->boneSlots - 1 && sum < 1; ++w) {
        addBone(w, weights[w]);
        sum += weights[w];
      }
      if (sum < 1) addBone(std::min(w, 3), 1 - sum);
      for (int k = 0; k < 16; ++k) world.Data()[k] = blend[k];
    }
    const Vec3 p = TransformCoord(world, *mesh->Position(n));
    Vec3 normal = TransformNormal(world, *mesh->Normal(n));
    const float nl = Length(normal);
    if (nl > 0) normal = normal * (1.0f / nl);
    Vec3 toCamera = camera - p;
    const float vl = Length(toCamera);
    if (vl > 0) toCamera = toCamera * (1.0f / vl);
    const Vec3 r = normal * (2 * Dot(normal, toCamera)) - toCamera;
    const float m = 1.0f / (2.8284f * std::sqrt(r.z * r.z + 1));
    float* uv = mesh->TexCoords(n) + coordinateSet * 2;
    uv[0] = r.x * m + 0.5f;
    uv[1] = r.y * m + 0.5f;
  }
  if (locked) mesh->UnlockVertexBuffer();
  return 1;
}
