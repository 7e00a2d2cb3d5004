// The floor render pass: the visible tiles of the view window rebuilt every frame into one
// dynamic mesh and drawn in batches of equal floor texture with the floor effect, then the
// overlaps, which lay the border of a neighbouring texture over a tile so that two textures
// blend into each other. Vertex alpha fades the floor out towards the rim of the view and
// carries the fog of war.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/NumericCast.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/scene/RVM_Mesh.h"
#include "game/data/EngineSettings.h"
#include "world/objects/SceneObject.h"
#include "world/view/VSD_Viewer.h"

namespace {

// The Direct3D vertex formats of the floor mesh: position, diffuse and one 2D coordinate
// set; with normal mapping four 3D sets more (light vector, normal, tangent, bitangent).
constexpr uint32_t kFloorFormat = 0x142;
// The low part 0x542 is position, diffuse and five coordinate sets; 0x1540000 gives sets 1 to 4
// three components each. Each of them adds 12 bytes, which takes the vertex from 24 to 72. A
// change here must be matched by the sizes below and by the offsets in FloorMeshWriter::Add.
constexpr uint32_t kFloorBumpFormat = 0x1540542;
constexpr int kFloorVertexSize = 24, kFloorBumpVertexSize = 72;

// What one tile needs of the mesh at most: the main geometry 8 corner copies and 4 centres
// in 4 triangles, the overlap patch 16 vertices in 8 triangles.
constexpr int kMainVertices = 12, kMainFaces = 4;
// The 16 are 8 corner copies, 4 edge middles and 4 centres. runList keeps this much room free
// before it appends another tile, so a geometry that grows must raise these numbers too.
constexpr int kOverlapVertices = 16, kOverlapFaces = 8;

// The bit of a corner vertex's wall direction mask that splits that corner of the tile.
constexpr uint8_t kSplitBits[4] = {1 << 3, 1 << 5, 1 << 7, 1 << 1};

// The eight neighbours in the order overlaps are collected, the border places each covers
// and the step from the neighbour towards the tile.
struct Neighbour {
  int dx, dy;
  uint8_t places;
  int stepX, stepY;
};
// The places are bits counted round the tile from corner 0: even bits are corners, odd bits the
// edge middles between them. The neighbour at (0, -1) covers 7, which is corner 0, the edge and
// corner 1; the one at (-1, 0) covers 193, which is bits 0, 6 and 7. Diagonal neighbours touch a
// single corner. The four side neighbours come first, which matters when BuildFloorDrawLists
// merges entries.
constexpr Neighbour kNeighbours[8] = {{0, -1, 7, 0, 1},    {-1, 0, 193, 1, 0},  {1, 0, 28, -1, 0},   {0, 1, 112, 0, -1},
                                      {-1, -1, 1, 1, 1},   {1, -1, 4, -1, 1},   {-1, 1, 64, 1, -1},  {1, 1, 16, -1, -1}};

// The result lies in 0 to n - 1 for negative values as well, so Wrap(-1, 4) is 3; an n of 0 or
// less gives 0.
int Wrap(int value, int n) { return n > 0 ? ((value % n) + n) % n : 0; }

// Sampler states take a 32-bit integer, and Direct3D reads the mip bias from it as the bit pattern
// of a float. A plain conversion would pass another number.
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// One floor vertex before it is written into the mesh.
struct FloorVertex {
  Vec3 position;
  float rgb[3] = {};     // 0..255
  // The z component of the light direction, which makeVertex fills in. It scales the colour of
  // textures that have no normal map.
  float intensity = 0.0f;
  uint8_t alpha = 0;
  float u = 0.0f, v = 0.0f;
  Vec3 light;
  VSD_Frame frame;
};

// The middle of two vertices, used for the edges of the overlap patch. Alpha is not averaged and
// stays 0, so the caller has to set it; the averaged frame vectors are not brought back to unit
// length.
FloorVertex Average(const FloorVertex& a, const FloorVertex& b) {
  FloorVertex m;
  m.position = (a.position + b.position) * 0.5f;
  for (int c = 0; c < 3; ++c) m.rgb[c] = (a.rgb[c] + b.rgb[c]) * 0.5f;
  m.intensity = (a.intensity + b.intensity) * 0.5f;
  m.u = (a.u + b.u) * 0.5f;
  m.v = (a.v + b.v) * 0.5f;
  m.light = (a.light + b.light) * 0.5f;
  m.frame.n = (a.frame.n + b.frame.n) * 0.5f;
  m.frame.s = (a.frame.s + b.frame.s) * 0.5f;
  m.frame.t = (a.frame.t + b.frame.t) * 0.5f;
  return m;
}

// Appends vertices and faces to the locked floor mesh.
class FloorMeshWriter {
 public:
  // The mesh must be locked while vertices and faces are added. The writer does not check
  // capacity: runList draws and empties the mesh before a tile might not fit.
  FloorMeshWriter(RVM_MeshBase& mesh, bool bump, bool scaleByIntensity)
      : mesh(mesh), bump(bump), scale(scaleByIntensity) {}

  // Returns the index of the new vertex for use in Face. With scaling on, an intensity of 0.5
  // becomes the factor 32768 and a channel of 200 becomes 100; a negative intensity ends at 0.
  int Add(const FloorVertex& in) {
    uint8_t* out = mesh.vertexData + size_t(vertexCount) * size_t(bump ? kFloorBumpVertexSize : kFloorVertexSize);
    std::memcpy(out, &in.position, 12);
    uint32_t channels[3];
    // The light's intensity on the flat floor in 16.16 fixed point; one that is no number (a
    // light without bounds in its data) gives none.
    const int64_t factor = TruncateToInt64(std::clamp(double(in.intensity), -256.0, 256.0) * 65536.0);
    for (int c = 0; c < 3; ++c) {
      int64_t value = int64_t(in.rgb[c]);
      // A bumped texture takes the light direction instead; the others are scaled by the
      // intensity.
      if (scale) value = (value * factor) >> 16;
      channels[c] = uint32_t(std::clamp<int64_t>(value, 0, 255));
    }
    const uint32_t colour = (uint32_t(in.alpha) << 24) | (channels[0] << 16) | (channels[1] << 8) | channels[2];
    std::memcpy(out + 12, &colour, 4);
    const float uv[2] = {in.u, in.v};
    std::memcpy(out + 16, uv, 8);
    if (bump) {
      // A texture without a normal map already has the light in its colour, so its light vector is
      // zero.
      const Vec3 light = scale ? Vec3{0.0f, 0.0f, 0.0f} : in.light;
      std::memcpy(out + 24, &light, 12);
      std::memcpy(out + 36, &in.frame.n, 12);
      std::memcpy(out + 48, &in.frame.t, 12);
      std::memcpy(out + 60, &in.frame.s, 12);
    }
    return vertexCount++;
  }
  void Face(int a, int b, int c) {
    uint16_t* face = mesh.Face(faceCount);
    face[0] = uint16_t(a);
    face[1] = uint16_t(b);
    face[2] = uint16_t(c);
    *mesh.Attribute(faceCount) = 0;
    ++faceCount;
  }
  // Set again for each tile, because a single writer serves textures with and without a normal
  // map.
  void SetScale(bool on) { scale = on; }

  RVM_MeshBase& mesh;
  bool bump;
  bool scale;
  int vertexCount = 0;
  int faceCount = 0;
};

}  // namespace

// --- the draw lists ---------------------------------------------------------------------

void VSD_Viewer::GetOverlapNeighbours(int x, int y, int16_t result[9]) const {
  // Slot 0 takes the tile's own texture and slot k + 1 the texture of neighbour k; -1 means no
  // overlap from there. Callers rely on the slot order to find the matching entry of kNeighbours.
  std::fill(result, result + 9, int16_t(-1));
  if (!IsTileInside(x, y)) return;
  const int16_t own = GetParcel(x, y).texture;
  if (own < 1 || own >= int16_t(floorCfg.size())) return;
  result[0] = own;
  // Overlapping needs consent from both sides: the tile's texture must accept it through
  // passiveOverlap, and the neighbour's must have an overlap of at least 1.
  if (floorCfg[size_t(own)].passiveOverlap == 0 || textureOverlap == 0) return;
  for (int k = 0; k < 8; ++k) {
    const int nx = x + kNeighbours[k].dx, ny = y + kNeighbours[k].dy;
    if (!IsTileInside(nx, ny)) continue;
    const int16_t n = GetParcel(nx, ny).texture;
    if (n >= 1 && n != own && n < int16_t(floorCfg.size()) && floorCfg[size_t(n)].overlap >= 1) result[k + 1] = n;
  }
}

// Entries hold tile positions relative to the window, while the parcels are read at level
// positions. The ranges are cut to the level first, so a window that hangs over the border adds
// nothing for the outside.
void VSD_Viewer::BuildFloorDrawLists() {
  const size_t capacity = size_t(windowW) * size_t(windowH);
  floorDrawList.clear();
  floorOverlapList.clear();
  floorDrawList.reserve(capacity);
  floorOverlapList.reserve(capacity);
  const int x0 = std::max<int>(windowX0, 0), x1 = std::min<int>(windowX0 + windowW, W);
  const int y0 = std::max<int>(windowY0, 0), y1 = std::min<int>(windowY0 + windowH, H);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const int i = x - windowX0, j = y - windowY0;
      const size_t tile = size_t(i) + size_t(j) * size_t(windowW);
      if (tile < windowClasses.size() && (windowClasses[tile] & 1)) continue;
      int16_t neighbours[9];
      GetOverlapNeighbours(x, y, neighbours);
      const VSD_Parcel& parcel = GetParcel(x, y);
      if (parcel.texture >= 1 && parcel.texture < int16_t(floorCfg.size()))
        floorDrawList.push_back({parcel.texture, parcel.subX, parcel.subY, int16_t(i), int16_t(j),
                                 uint8_t(parcel.flags), 0});
      // Neighbours with the same texture share one entry, so a tile gets a single patch per
      // foreign texture. Texture 5 at (0, -1) and (-1, 0) gives the mask 7 | 193 = 199. The
      // sub-tile position comes from the first of them, so a side neighbour goes before a diagonal
      // one.
      FloorDrawEntry slots[8];
      int used = 0;
      for (int k = 0; k < 8; ++k) {
        const int16_t n = neighbours[k + 1];
        if (n < 0) continue;
        int found = -1;
        for (int s = 0; s < used; ++s)
          if (slots[s].textureId == n) found = s;
        if (found >= 0) {
          slots[found].mask |= kNeighbours[k].places;
          continue;
        }
        if (used == 8) continue;
        const VSD_Parcel& other = GetParcel(x + kNeighbours[k].dx, y + kNeighbours[k].dy);
        // The patch continues the neighbour's texture, so its sub-tile position is moved one step
        // from the neighbour to this tile. The step passes through the neighbour's own flags,
        // since its texture may be turned or mirrored.
        const Vec2 step = TransformParcelOffset(float(kNeighbours[k].stepX), float(kNeighbours[k].stepY), other.flags);
        slots[used++] = {n, int16_t(other.subX + int(step.x)), int16_t(other.subY + int(step.y)), int16_t(i),
                         int16_t(j), uint8_t(other.flags), kNeighbours[k].places};
      }
      // The overlap list stops at one entry per window tile on average; further entries are
      // dropped in scan order.
      for (int s = 0; s < used && floorOverlapList.size() < capacity; ++s) floorOverlapList.push_back(slots[s]);
    }
  }
  // Sorting by texture puts equal ones side by side, which runList needs for its batches. For
  // overlaps it also fixes the blending order: lower texture ids are laid over higher ones.
  auto higherFirst = [](const FloorDrawEntry& a, const FloorDrawEntry& b) { return a.textureId > b.textureId; };
  std::stable_sort(floorDrawList.begin(), floorDrawList.end(), higherFirst);
  std::stable_sort(floorOverlapList.begin(), floorOverlapList.end(), higherFirst);
}

// --- texture coordinates and tangent frames ---------------------------------------------

void VSD_Viewer::RotateTangentFrame(VSD_Frame& frame, int rotation, int mirror) {
  // Turns the tangents the same way CalcTileTexCoords turns the coordinates, and the normal stays
  // as it is. With one rotation step and no mirroring, t = (1, 0, 0) and s = (0, 1, 0) become t =
  // (0, 1, 0) and s = (-1, 0, 0). The copies are needed because both vectors may be overwritten.
  const Vec3 t = frame.t, b = frame.s;
  switch ((mirror & 1) + 2 * (rotation & 3)) {
    case 0: break;
    case 1: frame.t = -t; break;
    case 2: frame.t = b, frame.s = -t; break;
    case 3: frame.t = -b, frame.s = -t; break;
    case 4: frame.t = -t, frame.s = -b; break;
    case 5: frame.s = -b; break;
    case 6: frame.t = -b, frame.s = t; break;
    default: frame.t = b, frame.s = t; break;
  }
}

void VSD_Viewer::CalcTileTexCoords(const VSD_FloorCfg& entry, int subX, int subY, int vertex, int rotation, int mirror,
                                   float uv[4][2], VSD_Frame frames[5]) const {
  // A count of 0 stands for an undivided texture and avoids a division by zero.
  const int countX = entry.subX == 0 ? 1 : entry.subX, countY = entry.subY == 0 ? 1 : entry.subY;
  // With 4 columns a subX of 5 wraps to column 1, so the tile spans u from 0.25 to 0.5.
  const int column = Wrap(subX, std::abs(countX)), row = Wrap(subY, std::abs(countY));
  const float u = float(column) / float(countX), v = float(row) / float(countY);
  const float du = 1.0f / float(countX), dv = 1.0f / float(countY);
  float corners[4][2] = {{u, v}, {u + du, v}, {u + du, v + dv}, {u, v + dv}};
  // Mirroring comes before the rotation, and RotateTangentFrame assumes this order too. Corners
  // run 0 to 3 round the tile from its lowest x and y.
  if (mirror & 1) {
    std::swap(corners[0], corners[1]);
    std::swap(corners[2], corners[3]);
  }
  for (int k = 0; k < 4; ++k) {
    // Rotation 1 gives corner 0 the coordinates of corner 3, corner 1 those of corner 0, and so on
    // round the tile.
    const int from = Wrap(k - rotation, 4);
    uv[k][0] = corners[from][0];
    uv[k][1] = corners[from][1];
  }
  const int stride = W + 1;
  // Level vertices lie in rows of W + 1, one more than the tiles. The tile frames are read with
  // the same index, that of the tile's corner 0.
  const int levelVertices[4] = {vertex, vertex + 1, vertex + 1 + stride, vertex + stride};
  for (int k = 0; k < 4; ++k) {
    const size_t at = size_t(levelVertices[k]);
    frames[k] = at < vertexFrames.size() ? vertexFrames[at] : VSD_Frame{};
  }
  frames[4] = size_t(vertex) < tileFrames.size() ? tileFrames[size_t(vertex)] : VSD_Frame{};
  for (int k = 0; k < 5; ++k) RotateTangentFrame(frames[k], rotation, mirror);
}

// --- per-frame window data --------------------------------------------------------------

void VSD_Viewer::UpdateWindowHeights() {
  const int stride = windowW + 1;
  // Only z is refreshed here, so the positions must already exist; without them or without heights
  // the window is left unchanged.
  if (windowVertexPositions.size() < size_t(stride) * size_t(windowH + 1) || vertexHeights.empty()) return;
  for (int j = 0; j <= windowH; ++j) {
    for (int i = 0; i <= windowW; ++i) {
      const int x = windowX0 + i, y = windowY0 + j;
      // Every level vertex has a height, the last column and row too: the tiles along the
      // level's far borders need them for their outer corners.
      if (x < 0 || x > W || y < 0 || y > H) continue;
      const size_t k = size_t(i) + size_t(j) * size_t(stride);
      windowVertexPositions[k].z = GetHeightAt(x, y);
      if (x >= W || y >= H) continue;
      // Without centre vertices the height is the middle of the diagonal from corner 1 to corner
      // 3. That is the diagonal appendMain uses when corners 0 and 2 are not split, so there the
      // centre of an overlap patch lies on the floor below it.
      windowTileCentres[k].z = terrainCenterVertex ? tileCenterHeights[size_t(x) + size_t(y) * size_t(W + 1)]
                                                   : (GetHeightAt(x + 1, y) + GetHeightAt(x, y + 1)) * 0.5f;
    }
  }
}

void VSD_Viewer::CalcFloorFade() {
  const int stride = windowW + 1;
  const size_t vertices = size_t(stride) * size_t(windowH + 1);
  windowVertexAlpha.resize(vertices);
  windowCentreAlpha.resize(vertices);
  // If the window reaches past the level, the vertices outside are skipped by the loop below and
  // keep the 255 set here. Inside the level the loop computes the values again.
  const bool beyond = windowX0 < 0 || windowY0 < 0 || windowX0 + windowW > W || windowY0 + windowH > H;
  if (lightingOff || beyond) {
    std::fill(windowVertexAlpha.begin(), windowVertexAlpha.end(), uint8_t(255));
    std::fill(windowCentreAlpha.begin(), windowCentreAlpha.end(), uint8_t(255));
    if (lightingOff) return;
  }
  const float radius = viewRadius, s = tileW;
  // Full brightness lasts until 3.5 tile widths before the radius and fades to 0 at 1.5 widths
  // before it. With a radius of 20 tiles, a distance of 16.5 gives 1, 17.5 gives 0.5 and 18.5
  // gives 0.
  auto fade = [&](float d) {
    const float room = radius - 1.5f * s - d;
    return room >= 2.0f * s ? 1.0f : std::max(0.0f, room / (2.0f * s));
  };
  auto distance = [&](float px, float py) { return Length(Vec2{px - viewCentre.x, py - viewCentre.y}); };
  const bool fog = fogOfWar > 0 && !floorVertices.empty();
  for (int j = 0; j <= windowH; ++j) {
    for (int i = 0; i <= windowW; ++i) {
      const int x = windowX0 + i, y = windowY0 + j;
      if (x < 0 || x > W || y < 0 || y > H) continue;
      const size_t k = size_t(i) + size_t(j) * size_t(stride);
      float f = fade(distance(float(x) * tileW, float(y) * tileH));
      if (fog) f *= GetFloorVertex(x, y).visibility;
      windowVertexAlpha[k] = uint8_t(std::clamp(f, 0.0f, 1.0f) * 255.0f);
      // Without centre vertices the centre alphas are not needed: the main geometry adds no
      // centre, and overlaps set theirs to 0.
      if (!terrainCenterVertex || x >= W || y >= H) continue;
      float centre = fade(distance((float(x) + 0.5f) * tileW, (float(y) + 0.5f) * tileH));
      float visibility = 1.0f;
      if (fog) {
        const float a = GetFloorVertex(x, y).visibility, b = GetFloorVertex(x + 1, y).visibility;
        const float c = GetFloorVertex(x + 1, y + 1).visibility, e = GetFloorVertex(x, y + 1).visibility;
        const float sum = a + b + c + e;
        if (sum < 0.01f) {
          // Marks a tile in full fog with the bit that BuildFloorDrawLists skips. RenderFloorMesh
          // has already built this frame's lists, so until they are built again the tile is hidden
          // by its alpha.
          if (i < windowW && j < windowH) windowClasses[size_t(i) + size_t(j) * size_t(windowW)] |= 1;
          visibility = 0.0f;
        } else if (sum >= 4.0f) {
          visibility = 1.0f;
        } else if (GetFloorVertex(x, y).flags & 2) {
          // Flag 2 on the tile's first vertex chooses the mean of the corners, otherwise the
          // brightest corner counts. With visibilities 1, 0, 0 and 0 the centre gets 0.25 or 1.
          visibility = sum * 0.25f;
        } else {
          visibility = std::max(std::max(a, b), std::max(c, e));
        }
      }
      windowCentreAlpha[k] = uint8_t(std::clamp(centre * visibility, 0.0f, 1.0f) * 255.0f);
    }
  }
}

// --- device set-up of the pass ----------------------------------------------------------

void VSD_Viewer::SetFloorView() {
  // Eye and target are both moved by the position of window tile (windowCX, windowCY) plus the
  // draw offset, so the floor is drawn relative to that point. RenderFloor puts the plain view
  // matrix back afterwards.
  const Vec3 corner{(float(windowX0 + windowCX) + floorDrawOffset[0]) * tileW,
                    (float(windowY0 + windowCY) + floorDrawOffset[1]) * tileH, 0.0f};
  g_Gfx->SetViewMatrix(MatrixLookAtLH(cameraEye - corner, cameraTarget - corner, cameraUp));
  g_Gfx->SetWorldMatrix(0, floorWorldMatrix);
}

void VSD_Viewer::SetFloorFiltering(int mode) {
  // These values stand for an unknown mode if Error returns.
  uint32_t magnification = D3DTEXF_POINT, minification = D3DTEXF_POINT, mip = D3DTEXF_POINT;
  switch (mode) {
    case 0: magnification = minification = mip = D3DTEXF_POINT; break;
    case 1: magnification = minification = mip = D3DTEXF_LINEAR; break;
    case 2:
      magnification = mip = D3DTEXF_LINEAR;
      minification = D3DTEXF_ANISOTROPIC;
      break;
    default: Error("Invalid filtering specified");
  }
  const D3DCAPS9& caps = g_Gfx->GetDeviceCaps();
  const float bias = GetEngineSettings().mipMapLoD;
  for (int stage = 0; stage < 3; ++stage) {
    g_Gfx->SetSamplerState(stage, D3DSAMP_MAGFILTER, magnification);
    g_Gfx->SetSamplerState(stage, D3DSAMP_MINFILTER, minification);
    if (caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) g_Gfx->SetSamplerState(stage, D3DSAMP_MIPFILTER, mip);
    if (caps.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS)
      g_Gfx->SetSamplerState(stage, D3DSAMP_MIPMAPLODBIAS, FloatBits(bias));
  }
}

void VSD_Viewer::SetFloorShader(const VSD_FloorCfg& entry) {
  // Technique 1 needs bump mapping enabled and a normal or specular map; all other textures use
  // technique 0.
  const bool maps = !entry.normalMap.IsEmpty() || !entry.specularMap.IsEmpty();
  const int technique = GetEngineSettings().noBump == 0 && maps ? 1 : 0;
  RVM_ShaderEffect* effect = floorShader ? floorShader->effect.get() : nullptr;
  const RVM_ShaderEffectRecord* record = effect ? effect->GetRecord() : nullptr;
  const bool ownSets = record && technique < int(record->techniques.size()) &&
                       record->techniques[size_t(technique)].ownTexCoordSets;
  // A technique with its own sets gets coordinate set n at stage n. Otherwise stages 0 and 1 share
  // the texture coordinates and stage 2 reads set 1, which is the light vector in the bumped
  // format. Both branches set their stages because the previous batch may have used the other one.
  if (ownSets) {
    for (int stage = 0; stage < 6; ++stage) g_Gfx->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, uint32_t(stage));
  } else {
    g_Gfx->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    g_Gfx->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    g_Gfx->SetTextureStageState(2, D3DTSS_TEXCOORDINDEX, 1);
  }
  if (effect) {
    effect->SetTechnique(technique);
    // Handles 1 to 3 are the height scale, specular power and specular level; a parameter with a
    // null handle is skipped.
    if (floorShaderHandles[1]) effect->SetFloatChecked(floorShaderHandles[1], entry.heightScale);
    if (floorShaderHandles[2]) effect->SetFloatChecked(floorShaderHandles[2], entry.specularPower);
    if (floorShaderHandles[3])
      effect->SetVector(floorShaderHandles[3], entry.specularLevel[0], entry.specularLevel[1], entry.specularLevel[2],
                        0.0f);
  }
  // An effect that failed or is not valid counts as none.
  g_Gfx->SetShaderEffect(effect && !effect->IsFailed() && effect->IsValid() ? effect : nullptr);
}

// --- blob shadows -------------------------------------------------------------------------

namespace {

// The three bytes of a colour slot times the 16.16 factor.
void DarkenSlot(uint8_t* slot, int64_t factor) {
  // A factor of 65536 leaves the colour unchanged, and 13107, about 20 %, turns 200 into 39.
  // Shadows that overlap multiply, so the order of the objects hardly matters.
  for (int c = 0; c < 3; ++c) slot[c] = uint8_t(std::clamp<int64_t>((int64_t(slot[c]) * factor) >> 16, 0, 255));
}

}  // namespace

void VSD_Viewer::CastFloorShadows() {
  const size_t tiles = size_t(std::max(0, int(windowW))) * size_t(std::max(0, int(windowH)));
  // Returning here leaves floorShadowsCast unset, so RenderFloor tries again on the next frame,
  // when the window light may be there.
  if (tiles == 0 || windowLightColors.size() < tiles * kTileColorBytes || !(tileW > 0.0f) || !(tileH > 0.0f)) return;
  // Half the floor's width in grid steps of 512, rounded up: tiles of 128 and a floor size of 41
  // give 2624 units and a reach of 6.
  const int reach = (int(tileW) * GetEngineSettings().floorSize / 2 + 511) / 512;
  ForEachCellAround(centreCellX, centreCellY, reach, reach, [&](VSD_GridCell& cell) {
    for (int k = 0; k < cell.elements.GetCount(); ++k) {
      auto* object = dynamic_cast<SceneObject*>(cell.elements.GetAt(k));
      if (!object || !object->IsSceneObjectType() || object->castShadow == 0) continue;
      const float r = object->shadowSize;
      // Written as a negation so that a size that is not a number is rejected too. The lower limit
      // also keeps the radius in DarkenFloorUnder away from zero, where it is a divisor.
      if (!(r >= 16.0f)) continue;
      const Vec2 p = object->GetPos();
      if (GetDistanceOutsideView(p.x, p.y) > r) continue;
      DarkenFloorUnder(p, r);
    }
  });
  floorShadowsCast = true;
}

void VSD_Viewer::DarkenFloorUnder(Vec2 p, float r) {
  // The floor is at 20 % under the centre and at full brightness at distance r.
  auto factor = [r](float d) { return int64_t((d + 0.25f * r) / (1.25f * r) * 65536.0f); };
  // Turns a world position into a window index and holds it inside the window. A shadow beyond the
  // window ends up at the border, where the distance tests below turn it away.
  auto window = [](float lo, float size, int origin, int last) {
    return std::clamp(int(std::floor(lo / size)) - origin, 0, last);
  };
  // The extra 1 takes in the far vertex of the last tile touched. At p.x = 1000, r = 100, a tile
  // width of 128 and windowX0 = 0, the columns are 7 to 9.
  const int i0 = window(p.x - r, tileW, windowX0, windowW), i1 = window(p.x + r, tileW, windowX0, windowW) + 1;
  const int j0 = window(p.y - r, tileH, windowY0, windowH), j1 = window(p.y + r, tileH, windowY0, windowH) + 1;
  auto tile = [this](int i, int j) -> uint8_t* {
    if (i < 0 || j < 0 || i >= windowW || j >= windowH) return nullptr;
    return GetWindowTileLight(i, j);
  };
  // The loops run over vertices, so they include index windowW and windowH; the lambda tile
  // returns null where no tile belongs to such an index.
  for (int j = j0; j <= std::min(j1, int(windowH)); ++j) {
    for (int i = i0; i <= std::min(i1, int(windowW)); ++i) {
      const float x = float(windowX0 + i) * tileW, y = float(windowY0 + j) * tileH;
      const float d = Length(Vec2{x, y} - p);
      if (d < r) {
        // The vertex is corner 0 of tile (i, j), corner 1 of (i - 1, j), corner 2 of
        // (i - 1, j - 1) and corner 3 of (i, j - 1); each corner has two slots.
        const int64_t f = factor(d);
        static constexpr int kAround[4][3] = {{0, 0, 0}, {-1, 0, 2}, {-1, -1, 4}, {0, -1, 6}};
        for (const auto& around : kAround)
          if (uint8_t* colours = tile(i + around[0], j + around[1])) {
            // All copies of the vertex get the same factor. If one tile were left out, a
            // brightness seam would show along its edge.
            DarkenSlot(colours + around[2] * 3, f);
            DarkenSlot(colours + (around[2] + 1) * 3, f);
          }
      }
      uint8_t* colours = tile(i, j);
      if (!colours) continue;
      // The centre has its own distance, and its four slots, 8 to 11, follow the eight corner
      // slots in the 36 bytes of a tile.
      const float dc = Length(Vec2{x + 0.5f * tileW, y + 0.5f * tileH} - p);
      if (dc < r) {
        const int64_t f = factor(dc);
        for (int slot = 8; slot < 12; ++slot) DarkenSlot(colours + slot * 3, f);
      }
    }
  }
}

// --- the pass -----------------------------------------------------------------------------

int VSD_Viewer::RenderFloor() {
  if (serverBuild || !g_Gfx || !g_Gfx->IsDeviceCreated()) return 1;
  // The shadows darken the composed window light once: it is composed again only at the
  // lighting update's rate, and frames in between must not darken it further.
  if (GetEngineSettings().castShadows == 1 && !floorShadowsCast) CastFloorShadows();
  // The shadows come before the mesh because makeVertex reads the light colours they darken.
  if (!floorOff) {
    const auto start = std::chrono::steady_clock::now();
    RenderFloorMesh();
    if (showFloorTime)
      floorRenderTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // SetFloorView moved the view to the floor window; what is drawn next needs the world view
  // again.
  g_Gfx->SetViewMatrix(MatrixLookAtLH(cameraEye, cameraTarget, cameraUp));
  return 1;
}

void VSD_Viewer::RenderFloorMesh() {
  const EngineSettings& settings = GetEngineSettings();
  // Heights and alphas must be updated before runList, because the vertices copy them. The lists
  // are built first and hold tile indices only, so they do not depend on the two.
  BuildFloorDrawLists();
  SetFloorView();
  UpdateWindowHeights();
  CalcFloorFade();
  SetFloorFiltering(settings.texFilter);

  RVM_Gfx& gfx = *g_Gfx;
  gfx.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  gfx.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  gfx.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  gfx.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  gfx.SetRenderState(D3DRS_TEXTUREFACTOR, 0);
  gfx.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  gfx.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  gfx.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  gfx.SetRenderState(D3DRS_FOGENABLE, 1);
  gfx.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  gfx.SetRenderState(D3DRS_ALPHAREF, 1);
  // Together with the reference of 1 this drops pixels whose alpha is 0 or 1, so the faded rim and
  // the uncovered parts of overlaps cost no blending.
  gfx.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  gfx.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  gfx.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  gfx.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  gfx.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  gfx.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  if (normalMapping) {
    gfx.SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    gfx.SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  }

  RVM_ShaderEffect* effect = floorShader ? floorShader->effect.get() : nullptr;
  if (effect && floorShaderHandles[0]) {
    // With lighting off the ambient colour is cleared explicitly, since the effect would otherwise
    // keep the last value.
    const bool ambient = ambientColor.x != 0.0f || ambientColor.y != 0.0f || ambientColor.z != 0.0f;
    if (ambient && !lightingOff)
      effect->SetVector(floorShaderHandles[0], ambientColor.x, ambientColor.y, ambientColor.z, 0.0f);
    else
      effect->SetVector(floorShaderHandles[0], 0.0f, 0.0f, 0.0f, 0.0f);
  }

  floorFaces = floorDrawCalls = 0;
  // The mesh follows the vertex format and the capacity settings; a capacity below what
  // one overlap tile takes is raised to it, and 16-bit indices hold the vertices.
  const uint32_t format = normalMapping ? kFloorBumpFormat : kFloorFormat;
  const int vertexCapacity = std::clamp(settings.floorBufferNumVertices, kOverlapVertices, 65535);
  const int faceCapacity = std::clamp(settings.floorBufferNumFaces, kOverlapFaces, 1 << 20);
  // The mesh is kept from frame to frame and made again only if the format or a capacity has
  // changed.
  if (!floorMesh || floorMeshFormat != format || floorMesh->vertexCount != vertexCapacity ||
      floorMesh->faceCount != faceCapacity) {
    floorMesh = std::make_unique<RVM_Mesh>();
    floorMesh->SetObjectName("floor");
    floorMesh->CreateDeviceMesh(&gfx, faceCapacity, vertexCapacity, 1, format, settings.sysMemFloor != 0, 0, true,
                                false);
    floorMeshFormat = format;
  }
  RVM_MeshBase& mesh = *floorMesh;
  // A tile has 36 bytes: 12 slots of 3 colour bytes, two for each corner and four for the centre.
  const int lightSlots = int(windowLightColors.size() / 36);
  const int stride = windowW + 1;

  // One vertex of window tile (i, j): corner k (0..3) or the centre (4), with a colour slot.
  auto makeVertex = [&](int i, int j, int corner, int slot, const float uv[2], const VSD_Frame& frame) {
    FloorVertex out;
    // Vertices and tiles count differently: vertex rows have windowW + 1 entries, tile rows
    // windowW. In a window 40 wide, tile (3, 2) has index 83, but its corner 2 is vertex (4, 3)
    // with index 127. A centre uses the vertex index of its tile's corner 0.
    const int ci = i + (corner == 1 || corner == 2 ? 1 : 0), cj = j + (corner >= 2 && corner < 4 ? 1 : 0);
    const size_t wv = corner == 4 ? size_t(i) + size_t(j) * size_t(stride) : size_t(ci) + size_t(cj) * size_t(stride);
    const int tile = i + j * windowW;
    if (corner == 4) {
      out.position = windowTileCentres[wv];
      out.alpha = wv < windowCentreAlpha.size() ? windowCentreAlpha[wv] : 255;
    } else {
      out.position = windowVertexPositions[wv];
      out.alpha = wv < windowVertexAlpha.size() ? windowVertexAlpha[wv] : 255;
    }
    if (lightingOff) out.alpha = 255;
    // A tile without light data keeps black.
    if (tile < lightSlots) {
      const uint8_t* c = &windowLightColors[size_t(tile) * 36 + size_t(slot) * 3];
      for (int n = 0; n < 3; ++n) out.rgb[n] = float(c[n]);
    }
    // Each vertex has six floats: its own light direction, then that of the centre of the tile
    // starting there. On a flat floor the z component is the share of light that arrives, so it
    // serves as the intensity.
    if ((wv + 1) * 24 <= windowLightDirections.size()) {
      float direction[6];
      std::memcpy(direction, &windowLightDirections[wv * 24], sizeof direction);
      const float* d = corner == 4 ? direction + 3 : direction;
      out.light = Vec3{d[0], d[1], d[2]};
      out.intensity = d[2];
    }
    out.u = uv[0];
    out.v = uv[1];
    out.frame = frame;
    return out;
  };

  // The per-tile facts both geometries need.
  struct Tile {
    int i, j, vertex;
    // Whether a wall separates the two sides of the corner, so that they need different light
    // colours.
    bool split[4];
    bool centreSplit;
    float uv[4][2];
    float centreUv[2];
    VSD_Frame frames[5];
  };
  auto prepare = [&](const FloorDrawEntry& e, const VSD_FloorCfg& cfg) {
    Tile t;
    t.i = e.x;
    t.j = e.y;
    const int x = windowX0 + e.x, y = windowY0 + e.y;
    t.vertex = x + y * (W + 1);
    const int levelVertices[4] = {t.vertex, t.vertex + 1, t.vertex + 1 + (W + 1), t.vertex + (W + 1)};
    // Each corner tests a different bit, because the same level vertex is another corner for each
    // tile round it.
    for (int k = 0; k < 4; ++k)
      t.split[k] = size_t(levelVertices[k]) < floorVertices.size() &&
                   (floorVertices[size_t(levelVertices[k])].wallDirections & kSplitBits[k]) != 0;
    t.centreSplit = size_t(t.vertex) < floorVertices.size() && floorVertices[size_t(t.vertex)].splitType != 0;
    // Bit 0 of the flags mirrors and bits 1 and 2 rotate: flags of 5 mean mirrored and turned by
    // two steps.
    CalcTileTexCoords(cfg, e.subX, e.subY, t.vertex, (e.flags >> 1) & 3, e.flags & 1, t.uv, t.frames);
    // Corners 0 and 2 stay opposite under any rotation, so their mean is the middle of the texture
    // tile.
    t.centreUv[0] = (t.uv[0][0] + t.uv[2][0]) * 0.5f;
    t.centreUv[1] = (t.uv[0][1] + t.uv[2][1]) * 0.5f;
    return t;
  };

  auto appendMain = [&](FloorMeshWriter& out, const FloorDrawEntry& e, const VSD_FloorCfg& cfg) {
    const Tile t = prepare(e, cfg);
    // Each corner's copies: first serves the triangle before it in the fan, second the one
    // after it; an unsplit corner has one vertex for both.
    int first[4], second[4];
    for (int k = 0; k < 4; ++k) {
      // Colour slot 2k belongs to the first copy and 2k + 1 to the second; an unsplit corner uses
      // slot 2k for both sides.
      first[k] = out.Add(makeVertex(t.i, t.j, k, 2 * k, t.uv[k], t.frames[k]));
      second[k] = t.split[k] ? out.Add(makeVertex(t.i, t.j, k, 2 * k + 1, t.uv[k], t.frames[k])) : first[k];
    }
    if (terrainCenterVertex) {
      int centre[4];
      for (int q = 0; q < 4; ++q)
        centre[q] = q == 0 || t.centreSplit ? out.Add(makeVertex(t.i, t.j, 4, 8 + q, t.centreUv, t.frames[4]))
                                            : centre[0];
      // Triangle k spans the edge from corner k to the next one. It takes the copy after corner k
      // and the copy before the next, so light does not leak across a wall at a split corner.
      for (int k = 0; k < 4; ++k) out.Face(second[k], first[(k + 1) % 4], centre[k]);
      return;
    }
    // Without a centre a corner takes its copy after it when the triangle holds the next
    // corner, else the one before it.
    auto pick = [&](int k, int a, int b) {
      const int next = (k + 1) % 4;
      return a == next || b == next ? second[k] : first[k];
    };
    // In triangle 0, 1, 3 this picks the second copies of corners 0 and 3 and the first copy of
    // corner 1.
    auto face = [&](int a, int b, int c) { out.Face(pick(a, b, c), pick(b, a, c), pick(c, a, b)); };
    // The diagonal must end at the split corners for both of their copies to be used. With corners
    // 0 and 2 whole it runs from 1 to 3, otherwise from 0 to 2.
    if (!t.split[0] && !t.split[2]) {
      face(0, 1, 3);
      face(1, 2, 3);
    } else {
      face(0, 1, 2);
      face(0, 2, 3);
    }
  };

  // Lays the neighbour's texture over the tile as a fan of eight triangles. It is visible at the
  // covered border places and fades to nothing at the centre and at the other places.
  auto appendOverlap = [&](FloorMeshWriter& out, const FloorDrawEntry& e, const VSD_FloorCfg& cfg) {
    const Tile t = prepare(e, cfg);
    FloorVertex corners[4][2];
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 2; ++c) {
        corners[k][c] = makeVertex(t.i, t.j, k, t.split[k] ? 2 * k + c : 2 * k, t.uv[k], t.frames[k]);
        // Even mask bits are corners, odd ones edge middles. A mask of 7 shows corners 0 and 1 and
        // the edge between them, with a corner alpha of 200 halved to 100.
        const bool covered = (e.mask >> (2 * k)) & 1;
        corners[k][c].alpha = covered ? uint8_t(corners[k][c].alpha / 2) : 0;
      }
    // Ring places 0..7 round the tile; a split corner has two vertices.
    int before[8], after[8];
    for (int k = 0; k < 4; ++k) {
      before[2 * k] = out.Add(corners[k][0]);
      after[2 * k] = t.split[k] ? out.Add(corners[k][1]) : before[2 * k];
      const int next = (k + 1) % 4;
      const FloorVertex& a = corners[k][t.split[k] ? 1 : 0];
      const FloorVertex& b = corners[next][0];
      // The middle is taken from the copies that face this edge, so its colour stays on the right
      // side of a wall.
      FloorVertex edge = Average(a, b);
      // The corners above already carry masked and halved alphas, so the full values are fetched
      // again. Two corners at 200 give (200 + 200) / 4 = 100, the same as a covered corner.
      const FloorVertex& alphaA = makeVertex(t.i, t.j, k, 2 * k, t.uv[k], t.frames[k]);
      const FloorVertex& alphaB = makeVertex(t.i, t.j, next, 2 * next, t.uv[next], t.frames[next]);
      const bool covered = (e.mask >> (2 * k + 1)) & 1;
      edge.alpha = covered ? uint8_t((int(alphaA.alpha) + int(alphaB.alpha)) / 4) : 0;
      before[2 * k + 1] = after[2 * k + 1] = out.Add(edge);
    }
    int centre[4];
    for (int q = 0; q < 4; ++q) {
      if (q > 0 && !t.centreSplit) {
        centre[q] = centre[0];
        continue;
      }
      FloorVertex c = makeVertex(t.i, t.j, 4, 8 + q, t.centreUv, t.frames[4]);
      c.alpha = 0;
      centre[q] = out.Add(c);
    }
    // Two triangles share each side of the tile, so r / 2 selects the centre copy of that side.
    for (int r = 0; r < 8; ++r) out.Face(after[r], before[(r + 1) % 8], centre[r / 2]);
  };

  // Draws what the mesh holds with the entry's texture and starts the mesh again.
  auto drawBatch = [&](FloorMeshWriter& out, int textureId, bool more) {
    // The buffers must be unlocked before drawing, and the counts may be reset only after the draw
    // has used them.
    mesh.UnlockBuffers();
    const VSD_FloorCfg& cfg = floorCfg[size_t(textureId)];
    SetFloorShader(cfg);
    RVM_Texture* texture = cfg.texDataIndex >= 0 && size_t(cfg.texDataIndex) < floorTexData.size()
                               ? floorTexData[size_t(cfg.texDataIndex)].texture.get()
                               : nullptr;
    gfx.SetTexture(texture, -1, 1);
    gfx.DrawMeshPrimitives(&mesh, 0, out.faceCount, 0);
    floorFaces += out.faceCount;
    ++floorDrawCalls;
    out.vertexCount = out.faceCount = 0;
    // Locked again only if more tiles follow, so the last batch of a list leaves the mesh
    // unlocked.
    if (more) mesh.LockBuffers(0);
  };

  // Expects a locked mesh and a list that is not empty and is sorted by texture; the final entry
  // triggers the draw that unlocks the mesh.
  auto runList = [&](const std::vector<FloorDrawEntry>& list, int needVertices, int needFaces, bool overlap) {
    FloorMeshWriter out(mesh, normalMapping, false);
    for (size_t n = 0; n < list.size(); ++n) {
      const FloorDrawEntry& e = list[n];
      const VSD_FloorCfg& cfg = floorCfg[size_t(e.textureId)];
      out.SetScale(cfg.normalMap.IsEmpty());
      if (overlap) appendOverlap(out, e, cfg);
      else appendMain(out, e, cfg);
      const bool last = n + 1 == list.size();
      // The test for the last entry comes first and guards the access to the next one. The room is
      // checked against the largest tile: with 30 vertices, two full main tiles leave 6, less than
      // the 12 needed, so the batch is drawn.
      if (last || list[n + 1].textureId != e.textureId || vertexCapacity - out.vertexCount < needVertices ||
          faceCapacity - out.faceCount < needFaces)
        drawBatch(out, e.textureId, !last);
    }
  };

  if (!floorDrawList.empty()) {
    mesh.LockBuffers(0);
    runList(floorDrawList, kMainVertices, kMainFaces, false);
  }
  if (!floorOverlapList.empty()) {
    // The main list ends with the mesh unlocked, so the overlaps need a lock of their own.
    if (!mesh.indexLocked) mesh.LockBuffers(0);
    RVM_Matrix projection;
    gfx.GetProjectionMatrix(projection);
    RVM_Matrix towardsViewer = RVM_Matrix::Identity();
    // The overlaps lie in the same plane as the floor. A small shift in depth brings them in front
    // of it, so that they do not flicker against it.
    towardsViewer.SetTranslation(0.0f, 0.0f, -0.0001f);
    gfx.SetProjectionMatrix(projection * towardsViewer);
    // The patches blend over one another, so they leave the depth buffer alone. Projection and
    // depth writing are restored below for whatever is drawn next.
    gfx.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    runList(floorOverlapList, kOverlapVertices, kOverlapFaces, true);
    gfx.SetProjectionMatrix(projection);
    gfx.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  }
  // Unbinds the effect and the first four textures, so that later drawing does not inherit the
  // floor's.
  gfx.SetShaderEffect(nullptr);
  for (int stage = 0; stage < 4; ++stage) gfx.SetTexture(nullptr, stage);
}
