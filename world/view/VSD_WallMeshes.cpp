// The meshes of the level's walls: the strip mesh that every normal wall is drawn from, one
// mesh slot per wall configuration entry (the entry's texture or its file meshes), and per
// wall its segment count and the floor vertices it takes its light from. The dedicated
// server builds only the per-wall data.
#include <cmath>
#include <cstdlib>

#include "core/FileList.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/control/ProgramEntry.h"
#include "game/data/EngineSettings.h"
#include "world/view/VSD_Viewer.h"

namespace {
// Direct3D formats of the wall textures.
constexpr int kFormatR5G6B5 = 23, kFormatA8R8G8B8 = 21;
// The strip's vertex: position, diffuse, specular, texture coordinates.
constexpr uint32_t kStripFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
// With wall bump mapping a second set of three floats follows.
constexpr uint32_t kStripBumpFormat =
    D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1);

// Adding or taking 0.5 before the cast rounds to the nearest integer on both sides of zero,
// because the cast alone cuts toward zero: 2.6 gives 3 and -2.6 gives -3.
int NearestInt(float v) { return int(v >= 0.0f ? v + 0.5f : v - 0.5f); }

// The steps here that create or load meshes and textures sit behind this test, so without a device
// the per-wall numbers are still built.
bool HasDevice() { return g_Gfx && g_Gfx->IsDeviceCreated(); }

// A null pointer stands for default settings. The defaults are static, so the returned reference
// stays valid after the call.
const EngineSettings& Settings(const EngineSettings* settings) {
  static const EngineSettings defaults;
  return settings ? *settings : defaults;
}

// Light sample offsets and corner codes of a grid-aligned wall by direction code: the first
// n samples and the last one.
struct SampleRule {
  // ox and oy shift the tile of samples 0 to n - 1, ex and ey shift the end tile for sample n;
  // first and last are the corner codes that go with them.
  int ox, oy, ex, ey, first, last;
};
// Indexed by dirCode; entry 4 only fills the gap, since UpdateWallLightSamples turns that code
// away. With code 5, a wall from tile (3,2) to (6,2) gets samples (3,2), (4,2), (5,2) at corner 0
// and then (5,2) again at corner 2, the far edge of its last tile.
constexpr SampleRule kSampleRules[9] = {
    {-1, 0, 0, -1, 2, 7},  {-1, 0, -1, -1, 3, 5}, {0, 0, -1, -1, 1, 4}, {-1, -1, 0, -1, 4, 6}, {0, 0, 0, 0, 0, 0},
    {0, 0, -1, 0, 0, 2},   {-1, -1, 0, 0, 5, 0},  {0, -1, 0, 0, 7, 1},  {0, -1, -1, 0, 6, 3},
};
}  // namespace

// The strip is built once and must exist before the loop over the walls, because CreateWallMesh
// copies it into the slots. keepSlots saves loaded meshes and textures only while the slot count
// still matches the configuration count.
void VSD_Viewer::CreateWalls(bool keepSlots) {
  if (HasDevice() && !wallStripMesh) {
    wallStripMesh = std::make_unique<RVM_Mesh>();
    RVM_Mesh& strip = *wallStripMesh;
    strip.SetObjectName("wall strip");
    const int vertices = 2 * kWallStripSegments + 2, faces = 2 * kWallStripSegments;
    strip.CreateDeviceMesh(g_Gfx, faces, vertices, 1, wallBump ? kStripBumpFormat : kStripFormat, false, 0, true,
                           false);
    strip.LockBuffers(0);
    for (int j = 0; j <= kWallStripSegments; ++j) {
      const float u = float(j) / float(kWallStripSegments);
      for (int top = 0; top < 2; ++top) {
        // Even vertices are the bottom edge and odd ones the top. RenderWalls writes heights and
        // colours by the same 2 * j and 2 * j + 1, so this order must not change alone.
        const int v = 2 * j + top;
        *strip.Position(v) = Vec3{u, 0.0f, float(top)};
        *strip.Diffuse(v) = 0xFFFFFFFFu;
        *strip.Specular(v) = 0;
        strip.TexCoords(v)[0] = u;
        strip.TexCoords(v)[1] = top ? 0.008f : 0.992f;
      }
    }
    // Segment j owns faces 2j and 2j + 1; segment 1 uses vertices 2, 3, 4 and 3, 5, 4. As the
    // faces follow the segments in order, drawing the first 2n faces draws exactly n segments.
    for (int j = 0; j < kWallStripSegments; ++j) {
      const uint16_t a = uint16_t(2 * j);
      const uint16_t triangles[6] = {a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 3),
                                     uint16_t(a + 2)};
      // The six indices are written through the pointer to face 2j and run on into face 2j + 1,
      // which relies on faces being packed as three 16-bit indices.
      for (int k = 0; k < 6; ++k) strip.Face(2 * j)[k] = triangles[k];
      *strip.Attribute(2 * j) = *strip.Attribute(2 * j + 1) = 0;
    }
    strip.UnlockBuffers();
    strip.CalcBounds();
  }
  if (!keepSlots || wallMeshSlots.size() != size_t(wallCfgCount > 0 ? wallCfgCount : 0)) {
    // Clearing before the resize matters: a resize alone would keep old meshes in slots that now
    // belong to other configurations.
    wallMeshSlots.clear();
    wallMeshSlots.resize(size_t(wallCfgCount > 0 ? wallCfgCount : 0));
  }
  for (int i = 0; i < walls.GetCount(); ++i) CreateWallMesh(walls.GetIdAt(i));
}

// Can be called again for the same wall: the per-wall arrays are rebuilt each time, while meshes
// already in the slot are reused. Walls with the same configuration share one slot.
void VSD_Viewer::CreateWallMesh(int id) {
  VSD_WallIntern* found = walls.GetSlot(id);
  if (!found || !found->hasMesh) return;
  VSD_WallIntern& wall = *found;
  wall.meshSlot = wall.configId;
  const int dx = std::abs(wall.tileX1 - wall.tileX2), dy = std::abs(wall.tileY1 - wall.tileY2);
  // One segment per tile along the longer axis: a wall from tile (2,3) to (7,5) has distances 5
  // and 2 and so gets 5 segments.
  int n = dy >= dx ? dy : dx;
  if (n == 0) {
    Warning("Invalid wall in VSD file at pos %i,%i (too small)", int(wall.start.x), int(wall.start.y));
    // One segment keeps the later divisions by the segment count defined.
    n = 1;
  }
  // With a strip of 32 segments the longest wall that passes has 30.
  if (n + 1 >= kWallStripSegments) Error("Can not create wall with %i segments", n);
  wall.segmentCount = int16_t(n);
  // n segments have n + 1 columns, and each column needs a sample and a corner code; the readers
  // index both arrays with the same j.
  wall.lightSamples.assign(size_t(n) + 1, WallLightSample{});
  wall.lightCorners.assign(size_t(n) + 1, 0);

  WallMeshSlot* slot =
      wall.meshSlot >= 0 && size_t(wall.meshSlot) < wallMeshSlots.size() ? &wallMeshSlots[size_t(wall.meshSlot)] : nullptr;
  if (slot && HasDevice() && wall.configId < wallCfgCount) {
    VSD_WallCfg& entry = wallCfg[size_t(wall.configId)];
    if (wall.meshType == 1) {
      LoadWallTexture(wall.configId);
      // The slot gets its own copy of the strip to carry the configuration's texture. RenderWalls
      // overwrites that copy for each wall it draws, so its contents belong to no particular wall.
      if (!slot->front && wallStripMesh) {
        slot->front = std::make_unique<RVM_Mesh>();
        RVM_MeshBase::CopyMesh(*wallStripMesh, *slot->front, 0, 0);
        if (slot->texture && slot->front->materialCount > 0) slot->front->SetTexture(0, *slot->texture);
      }
    } else if (wall.meshType == 3) {
      const EngineSettings& settings = Settings(engineSettings);
      const int options = settings.wallShader > 0 ? (wallBump ? 2 : -1) : (wallBump ? 10 : 8);
      for (int side = 0; side < 2; ++side) {
        const char* file = side ? entry.fileBack : entry.file;
        if (!file[0]) continue;
        std::unique_ptr<RVM_Mesh>& mesh = side ? slot->back : slot->front;
        int32_t& time = side ? slot->backTime : slot->frontTime;
        bool load = !mesh;
        // Outside debug mode a side is loaded once, by the first wall that needs it. In debug mode
        // a changed file time loads it again.
        if (mesh && g_DebugMode) {
          const int32_t now = FileList::GetFileTime(file);
          if (now == -1) Error("Can not re-open wallmesh file '%s'", file);
          // An unchanged file keeps its mesh; its textures follow their own files.
          load = now != time;
        }
        if (load) {
          RVM_3dScene scene;
          RVM_Gfx::LoadScene(g_Gfx, file, scene, options);
          // Only the scene's first mesh is used. The scene ends with this block, so the slot has
          // to keep a copy.
          RVM_Mesh* loaded = scene.GetMeshAt(0);
          if (!loaded) Error("Wall file '%s' without mesh", entry.file);
          PrepareWallFileMesh(entry, *loaded, side != 0);
          mesh = std::make_unique<RVM_Mesh>();
          RVM_MeshBase::CopyMesh(*loaded, *mesh, 0, 0);
          mesh->worldMatrix = RVM_Matrix::Identity();
          time = FileList::GetFileTime(file);
        }
      }
      if (entry.fileBack[0]) wall.hasBackMesh = 1;
    }
  }
  // Comes last because it needs the segment count and the arrays sized above; it also runs without
  // a device.
  UpdateWallLightSamples(id);
}

// Bakes the model's own transform and its configured size into the vertices, so that the
// configured extent becomes 100 units in x and z. GetWallMeshMatrix counts on this when it
// stretches 100 units over the wall.
void VSD_Viewer::PrepareWallFileMesh(VSD_WallCfg& entry, RVM_Mesh& mesh, bool back) {
  mesh.Animate(0.0, 1, 1);
  RVM_Matrix m = mesh.worldMatrix;
  const RVM_Matrix parent = mesh.parent ? mesh.parent->worldMatrix : RVM_Matrix::Identity();
  float sx = 1.0f, sy = 1.0f, sz = 1.0f;
  // Without localCoords the whole parent transform is applied. With it only the parent's scale,
  // read from its row lengths, is used, and its rotation and position are dropped.
  if (!entry.localCoords) {
    m = m * parent;
  } else {
    auto rowLength = [&](int row) {
      return std::sqrt(parent.At(row, 0) * parent.At(row, 0) + parent.At(row, 1) * parent.At(row, 1) +
                       parent.At(row, 2) * parent.At(row, 2));
    };
    sx = rowLength(0);
    sy = rowLength(1);
    sz = rowLength(2);
  }
  RVM_Matrix scale;
  // A zero dimension counts as 100 and so leaves the size alone; a dimension of 250 gives the
  // factor 0.4, which brings x = 250 to 100.
  const float extentX = entry.dimensionXZ[0] != 0.0f ? entry.dimensionXZ[0] : 100.0f;
  const float extentZ = entry.dimensionXZ[1] != 0.0f ? entry.dimensionXZ[1] : 100.0f;
  scale.SetScaling(100.0f / extentX * sx, sy, 100.0f / extentZ * sz);
  // A negative determinant means the vertices end up mirrored and their winding reversed.
  // RenderWalls picks the cull side from the flag stored here.
  m = m * scale;
  (back ? entry.backMirrored : entry.frontMirrored) = m.Determinant() < 0.0f ? 1 : 0;
  mesh.TransformVertices(m);
  // The transform is now in the vertices; keeping it in the matrix as well would apply it twice.
  mesh.worldMatrix = RVM_Matrix::Identity();
  mesh.CalcBounds();
  mesh.Optimize();
}

void VSD_Viewer::LoadWallTexture(int id) {
  if (id < 0 || size_t(id) >= wallMeshSlots.size() || id >= wallCfgCount || !HasDevice()) return;
  WallMeshSlot& slot = wallMeshSlots[size_t(id)];
  if (slot.texture && slot.texture->HasData() && slot.texture->IsValid()) return;
  const VSD_WallCfg& entry = wallCfg[size_t(id)];
  if (entry.meshType != 1 || !entry.file[0]) return;
  const EngineSettings& settings = Settings(engineSettings);
  slot.texture = std::make_unique<RVM_Texture>();
  RVM_Texture& texture = *slot.texture;
  // A 16-bit display or a fade of zero takes the image as it is, with the mip levels from the
  // settings.
  if (int(g_Gfx->GetDisplayMode().Format) == kFormatR5G6B5 || settings.wallFade == 0.0f) {
    g_Gfx->LoadTexture(&texture, entry.file, 0, 0x8000, -1, settings.wallMipMap);
    return;
  }
  // The faded image is kept in one level: its fade would have to be redone on every level.
  g_Gfx->LoadTexture(&texture, entry.file, 0, -1, kFormatA8R8G8B8, 1);
  const int width = texture.GetWidth(), height = texture.GetHeight();
  const float f = float(height) * settings.wallFade;
  if (f <= 0.0f) return;
  D3DLOCKED_RECT locked{};
  texture.LockRect(locked, 0);
  if (!locked.pBits) return;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch));
    for (int x = 0; x < width; ++x) {
      const uint32_t a = row[x] >> 24;
      // Alpha grows row by row from the top: with f = 16 and alpha 255, row 0 gets 15 and row 15
      // gets 240. The f + 1 keeps the factor below 1, so no pixel becomes more opaque than in the
      // file.
      const uint32_t faded = uint32_t(float(y + 1) * float(a) / (f + 1.0f));
      row[x] = (row[x] & 0x00FFFFFFu) | (faded << 24);
    }
    // Tested after the row is written, so even a fade shorter than one row changes row 0.
    if (!(float(y + 1) < f)) break;
  }
  texture.UnlockRect();
}

// Places a model of 100 by 100 units on the wall: x runs along it and takes up the slope of its
// base, y is the horizontal across it scaled by the entry, z is the height. For a wall from (0,0)
// to (200,0), model x = 50 lands at world x = 100.
RVM_Matrix VSD_Viewer::GetWallMeshMatrix(const VSD_WallIntern& wall) const {
  const float dx = (wall.end.x - wall.start.x) * 0.01f, dy = (wall.end.y - wall.start.y) * 0.01f;
  const float length = std::sqrt(dx * dx + dy * dy);
  // A wall without length gets the direction (1,0), which avoids a division by zero and keeps the
  // row across the wall usable.
  const float ux = length > 0.0f ? dx / length : 1.0f, uy = length > 0.0f ? dy / length : 0.0f;
  const float b = wall.configId >= 0 && wall.configId < wallCfgCount ? wallCfg[size_t(wall.configId)].scale : 1.0f;
  const float base1 = wall.floorZ1 + wall.heightOffset1, base2 = wall.floorZ2 + wall.heightOffset2;
  const float zt = (base2 - base1) * 0.01f;
  RVM_Matrix m = RVM_Matrix::Identity();
  // Mirroring reverses the x row and moves the origin to the wall's end, so the model covers the
  // same stretch with x = 0 at the end and x = 100 at the start.
  const float sign = wall.mirrorX ? -1.0f : 1.0f;
  m.At(0, 0) = sign * dx;
  m.At(0, 1) = sign * dy;
  m.At(0, 2) = sign * zt;
  m.At(1, 0) = b * uy;
  m.At(1, 1) = -b * ux;
  m.At(2, 2) = wall.height1 * 0.01f;
  m.At(3, 0) = wall.mirrorX ? wall.end.x : wall.start.x;
  m.At(3, 1) = wall.mirrorX ? wall.end.y : wall.start.y;
  m.At(3, 2) = wall.mirrorX ? base2 : base1;
  return m;
}

// The box is in model space, so callers must bring their points there with the inverse of the same
// placement. It comes from the front mesh, and stays a point at the origin for other wall types or
// an empty slot.
void VSD_Viewer::GetWallMeshBox(const VSD_WallIntern& wall, const RVM_Matrix& placement, Vec3& boxMin,
                                Vec3& boxMax) const {
  boxMin = boxMax = Vec3{0.0f, 0.0f, 0.0f};
  if (wall.meshType != 3) return;
  const WallMeshSlot* slot = GetWallMeshSlot(wall.meshSlot);
  if (!slot || !slot->front) return;
  boxMin = slot->front->boxMin;
  boxMax = slot->front->boxMax;
  float add[3];
  for (int row = 0; row < 3; ++row) {
    const float length = std::sqrt(placement.At(row, 0) * placement.At(row, 0) +
                                   placement.At(row, 1) * placement.At(row, 1) +
                                   placement.At(row, 2) * placement.At(row, 2));
    // boundBoxAdd is in world units and is divided by the axis scale: an addition of 10 on an axis
    // stretched by 2 widens the box by 5 on each side.
    add[row] = length > 0.0f ? wall.boundBoxAdd[row] / length : 0.0f;
  }
  boxMin = boxMin - Vec3{add[0], add[1], add[2]};
  boxMax = boxMax + Vec3{add[0], add[1], add[2]};
}

void VSD_Viewer::UpdateWallLightSamples(int id) {
  VSD_WallIntern* found = walls.GetSlot(id);
  if (!found) return;
  VSD_WallIntern& wall = *found;
  wall.SetPos(*this);
  const int n = wall.segmentCount;
  // Rejects walls whose arrays CreateWallMesh has not sized, and keeps n = 0 away from the
  // divisions below.
  if (n < 1 || wall.lightSamples.size() < size_t(n) + 1 || wall.lightCorners.size() < size_t(n) + 1) return;
  // Whole tile steps fit straight and 45 degree walls only: from (2,3) to (7,5) they would be 1
  // and 0 and miss the end. Other walls are interpolated further down.
  const int stepX = (wall.tileX2 - wall.tileX1) / n, stepY = (wall.tileY2 - wall.tileY1) / n;
  if (wall.hasMesh && wall.gridAligned) {
    if (wall.dirCode == 4 || wall.dirCode < 0 || wall.dirCode > 8) {
      // Clearing the flag sends the wall into the next block, which is why that block tests it
      // again instead of being an else.
      wall.gridAligned = 0;
    } else {
      const SampleRule& rule = kSampleRules[wall.dirCode];
      for (int i = 0; i < n; ++i) {
        wall.lightSamples[size_t(i)] = {wall.tileX1 + i * stepX + rule.ox, wall.tileY1 + i * stepY + rule.oy};
        wall.lightCorners[size_t(i)] = uint8_t(rule.first);
      }
      wall.lightSamples[size_t(n)] = {wall.tileX2 + rule.ex, wall.tileY2 + rule.ey};
      wall.lightCorners[size_t(n)] = uint8_t(rule.last);
    }
  }
  if (wall.hasMesh && !wall.gridAligned) {
    const float sizeX = tileW > 0.0f ? tileW : 1.0f, sizeY = tileH > 0.0f ? tileH : 1.0f;
    for (int i = 0; i <= n; ++i) {
      const Vec2 p = wall.start + (wall.end - wall.start) * (float(i) / float(n));
      // Corner 0 of the nearest tile index is the floor vertex closest to the point: with tiles 50
      // wide, x = 130 gives 2.6 and so vertex 3.
      wall.lightSamples[size_t(i)] = {NearestInt(p.x / sizeX), NearestInt(p.y / sizeY)};
      wall.lightCorners[size_t(i)] = 0;
    }
  }
}
