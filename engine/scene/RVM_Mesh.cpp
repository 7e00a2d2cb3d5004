/*
 * Builds, loads, saves, copies and hit-tests triangle meshes whose geometry lives in a Direct3D
 * device mesh. ReadBinary restores a record and leaves the vertices to ReadGeometry, which creates
 * the device mesh and fills its locked buffers; RVM_Mesh::Write puts out the same fields in the
 * same order, so the two must change together. Copies share one device mesh, and each holder has
 * its own reference and its own count in the resource manager. Vertex, index and attribute
 * pointers are valid only between a lock and its unlock.
 */
#include "engine/scene/RVM_Mesh.h"

#include <algorithm>
#include <cmath>

#include "core/File.h"
#include "core/Geometry.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RVM_SceneReading.h"
#include "engine/scene/SceneInternal.h"

using namespace scene_internal;

namespace {
// Names the one code singled out here; other failures share a general text.
const char* ResultText(HRESULT result) { return result == D3DERR_INVALIDCALL ? "D3DERR_INVALIDCALL" : "D3D error"; }

// Sixteen values in storage order, the same order ReadMatrix expects; stops at the first failed
// write.
bool WriteMatrix(File& file, const RVM_Matrix& m) {
  for (int i = 0; i < 16; ++i)
    if (!file.Write(m.Data()[i])) return false;
  return true;
}
// After a failed read the matrix holds new values up to that point and old ones behind it.
bool ReadMatrix(File& file, RVM_Matrix& m) {
  for (int i = 0; i < 16; ++i)
    if (!file.Read(m.Data()[i])) return false;
  return true;
}


// Texture pairs stored per vertex in a record of the given version.
int StoredPairs(uint32_t format, int version) {
  // A version 101 record has one pair even when its format names no texture set, so the pair must
  // be read to stay in step with the file.
  if (version == 101) return 1;
  int pairs = LeadingPairs(format);
  // With three leading pairs in the format, a version 105 record holds 1 and a version 107 record
  // holds 3.
  if (version < 107) return pairs > 0 ? 1 : 0;
  return pairs;
}

// The formats a mesh record can carry: a position (plain or blended with the bone-number
// dword), a normal, and no pre-transformed position.
bool IsMeshFormat(uint32_t format) {
  // The position bits form one code rather than separate flags, so they are masked out and
  // compared as a whole. A pre-transformed position matches neither test below and ends at false.
  uint32_t position = format & D3DFVF_POSITION_MASK;
  if (!(format & D3DFVF_NORMAL)) return false;
  if (position == D3DFVF_XYZ) return !(format & D3DFVF_LASTBETA_UBYTE4);
  if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB4) return (format & D3DFVF_LASTBETA_UBYTE4) != 0;
  return false;
}

// Maps -1..1 to a 16-bit integer, cutting the fraction: 0.5 gives 16383.5, stored as 16383 and
// read back by ReadGeometry as about 0.49998.
int16_t PackNormal(float value) {
  double scaled = std::trunc(static_cast<double>(value) * 32767.0);
  // Written as a negated comparison so that NaN, which fails every comparison, is caught too and
  // becomes -32768. Both limits have to come before the cast, which is undefined for values out of
  // range.
  if (!(scaled >= -32768.0)) scaled = -32768.0;
  if (scaled > 32767.0) scaled = 32767.0;
  return static_cast<int16_t>(scaled);
}

// Maps 0..1 to 0..65535 by cutting the fraction: 0.25 gives 16383.75, stored as 16383. Negative
// values and NaN become 0.
uint16_t PackWeight(float value) {
  double scaled = std::trunc(static_cast<double>(value) * 65535.0);
  if (!(scaled >= 0.0)) scaled = 0.0;
  if (scaled > 65535.0) scaled = 65535.0;
  return static_cast<uint16_t>(scaled);
}

// Locks one buffer of the device mesh unless it is locked or there is none, keeping the
// pointer into it.
template <class Data, class Out>
void LockBuffer(RVM_MeshBase& mesh, ID3DXMesh* device, int32_t& locked, Data*& data,
                HRESULT (ID3DXMesh::*lock)(uint32_t, Out**), uint32_t flags, const char* call) {
  // A second lock does nothing and keeps the flags of the first, so a buffer locked for reading
  // isn't reopened for writing by a later request.
  if (locked || !device) return;
  Out* out = nullptr;
  HRESULT result = (device->*lock)(flags, &out);
  if (result != D3D_OK) mesh.Error("%s failed: %s", call, ResultText(result));
  data = static_cast<Data*>(out);
  locked = 1;
}

// Unlocks one buffer of the device mesh when it is locked, dropping the pointer into it.
template <class Data>
void UnlockBuffer(RVM_MeshBase& mesh, ID3DXMesh* device, int32_t& locked, Data*& data, HRESULT (ID3DXMesh::*unlock)(),
                  const char* call) {
  if (!locked) return;
  // Flag and pointer are cleared before the device call, so a failing unlock leaves neither a
  // stale pointer nor a second attempt.
  locked = 0;
  data = nullptr;
  HRESULT result = (device->*unlock)();
  if (result != D3D_OK) mesh.Error("%s failed: %s", call, ResultText(result));
}

}  // namespace

// Stands in as the manager for meshes made without a graphics object. It is built on the first
// call.
RVM_PlainResourceManager& RVM_SceneMeshManager() {
  static RVM_PlainResourceManager manager;
  return manager;
}

// --- clip volume -------------------------------------------------------------------------

void RVM_ClipObject::WriteClipVolume(File& file) {
  file.Write(clipMode);
  file.Write(radius);
  WriteVec(file, centre);
  WriteVec(file, boxMin);
  WriteVec(file, boxMax);
}

// Takes the fields in exactly the order WriteClipVolume puts them out.
void RVM_ClipObject::ReadClipVolume(File& file) {
  file.Read(clipMode);
  file.Read(radius);
  ReadVec(file, centre);
  ReadVec(file, boxMin);
  ReadVec(file, boxMax);
}

// The comparisons are strict: a point on a face is outside, and a box without extent, as
// ClearBounds leaves it, contains nothing.
int RVM_ClipObject::Contains(float x, float y, float z) const {
  return x > boxMin.x && x < boxMax.x && y > boxMin.y && y < boxMax.y && z > boxMin.z && z < boxMax.z;
}

// Leaves clipMode alone, so the kinds of test that are switched on survive.
void RVM_ClipObject::ClearBounds() {
  radius = 0;
  centre = boxMin = boxMax = {0, 0, 0};
}

// Moves the eight corners and takes the upright box around them, which can grow under rotation: a
// unit cube turned 45 degrees about z becomes about 1.41 wide in x and y. Repeated rotations
// therefore loosen the box.
void RVM_ClipObject::Transform(const RVM_Matrix& m) {
  Vec3 lo{9e9f, 9e9f, 9e9f}, hi{-9e9f, -9e9f, -9e9f};
  for (int corner = 0; corner < 8; ++corner) {
    // The three low bits of corner choose the high or low side per axis; corner 5 (binary 101) is
    // high x, low y, high z.
    Vec3 p{corner & 1 ? boxMax.x : boxMin.x, corner & 2 ? boxMax.y : boxMin.y, corner & 4 ? boxMax.z : boxMin.z};
    p = TransformCoord(m, p);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  boxMin = lo;
  boxMax = hi;
  centre = (lo + hi) * 0.5f;
  radius = Length(hi - lo) * 0.5f;
}

// Cuts the segment with the six face planes and tests each cut point against the other two axes.
// Without distance it reports a hit and, if parameter is given, the smallest position along the
// segment. With distance the first hit in plane order ends the search, and a miss reports how far
// off it was. A segment lying wholly inside the box crosses no face and gives 0.
int RVM_ClipObject::IntersectSegment(const Vec3& start, const Vec3& end, float tolerance, float* distance,
                                     float* parameter) const {
  const Vec3 d = end - start;
  const float s[3] = {start.x, start.y, start.z};
  const float dd[3] = {d.x, d.y, d.z};
  const float lo[3] = {boxMin.x, boxMin.y, boxMin.z};
  const float hi[3] = {boxMax.x, boxMax.y, boxMax.z};
  bool hit = false;
  float best = 0;
  float bestMiss = 9e9f;
  for (int plane = 0; plane < 6; ++plane) {
    // Plane 3, for example, is axis 1 (y) on its high side.
    int a = plane / 2;
    float c = plane % 2 ? hi[a] : lo[a];
    // A segment parallel to the plane has no single cut point, and the division below would be by
    // zero.
    if (dd[a] == 0) continue;
    // From x = -2 to x = 2, the plane x = -1 is cut at (-1 + 2) / 4 = 0.25; values outside 0..1
    // lie beyond the segment's ends.
    float u = (c - s[a]) / dd[a];
    if (u < 0 || u > 1) continue;
    float p[3] = {s[0] + u * dd[0], s[1] + u * dd[1], s[2] + u * dd[2]};
    bool inside = true;
    float miss = 0;
    for (int b = 0; b < 3; ++b) {
      // On its own axis the cut point lies on the face itself, so with zero tolerance the strict
      // test would reject it.
      if (b == a) continue;
      if (!(lo[b] - tolerance < p[b] && p[b] < hi[b] + tolerance)) inside = false;
      // Measured from the box grown by the tolerance: with a high side of 1 and a tolerance of
      // 0.1, a point at 1.5 is 0.4 above. The excess of both axes is added up.
      float below = lo[b] - tolerance - p[b], above = p[b] - hi[b] - tolerance;
      if (below >= 0) miss += below;
      if (above >= 0) miss += above;
    }
    if (distance) {
      if (inside) {
        if (parameter) *parameter = u;
        *distance = 0;
        return 1;
      }
      bestMiss = std::min(bestMiss, miss);
      continue;
    }
    if (!inside) continue;
    if (!parameter) return 1;
    if (!hit || u < best) best = u;
    hit = true;
  }
  // Adding the tolerance leads back to the box itself, 0.4 + 0.1 = 0.5 in that case. When the
  // segment reaches no plane at all, the huge starting value remains.
  if (distance) {
    *distance = bestMiss + tolerance;
    return 0;
  }
  // On a miss parameter keeps whatever the caller had in it.
  if (hit) *parameter = best;
  return hit ? 1 : 0;
}

// Bit 2 of clipMode switches the box test on; without it nothing is ever hit. Bit 1 belongs to the
// sphere test in IntersectRay.
int RVM_ClipObject::HitsSegment(const Vec3& start, const Vec3& end) const {
  if (!(clipMode & 2)) return 0;
  return IntersectSegment(start, end, 0, nullptr, nullptr);
}

// --- mesh base ---------------------------------------------------------------------------

RVM_MeshBase::RVM_MeshBase() {
  SetName("RVM_MeshBase");
  ResetMeshFields();
}

RVM_MeshBase::~RVM_MeshBase() { Free(); }

// Overwrites the pointers without releasing what they point to. Free therefore gives back the
// materials and the device mesh before calling this.
void RVM_MeshBase::ResetMeshFields() {
  ClearBounds();
  clipMode = 0;
  ClearLayout();
  textures = nullptr;
  materials = nullptr;
  materialCount = 0;
  RVM_3dObject::Reset();
  // -1 means not worked out yet; IsTransparent replaces it with 0 or 1.
  transparency = -1;
  mappingChannelCount = 1;
  visible = 1;
  cloneSource = "";
  indexData = nullptr;
  vertexData = nullptr;
  attributeData = nullptr;
  deviceMesh = nullptr;
  vertexCount = faceCount = 0;
  indexLocked = vertexLocked = attributeLocked = 0;
  effectsBound = 0;
  needsReflection = false;
}

// Gives back both counts this holder has, the manager's and the device mesh's own. Unlocking comes
// first because it still needs the device mesh. Without a device mesh only the number is reset, so
// a second call does no harm.
void RVM_MeshBase::ReleaseDeviceMesh() {
  if (deviceMesh) {
    UnlockBuffers();
    // Every holder has its own reference on the device mesh, so that the last one releases
    // it also when the manager that counts the holders is gone already (at shutdown).
    if (manager && RVM_ResourceManagerBase::IsLive(manager) && resourceId >= 0) manager->Unacquire(resourceId);
    deviceMesh->Release();
  }
  deviceMesh = nullptr;
  resourceId = -1;
}

// Brings the mesh back to its empty state so that it can be filled again. ReleaseDeviceMesh must
// run before ResetMeshFields, which would otherwise drop the pointer and with it the reference.
void RVM_MeshBase::Free() {
  FreeKeys();
  RVM_3dObject::Reset();
  AllocMaterials(0);
  boneObjects.clear();
  attributeTable.clear();
  bones.Clear();
  ReleaseDeviceMesh();
  ResetMeshFields();
  boneSlots = 0;
  reflectionSet = -1;
  kind = RVM_OBJ_MESH;
}

// Hidden or disabled meshes skip the material time unless forced, but the call to the base class
// is made in either case.
int RVM_MeshBase::Animate(double time, int animateParent, int force) {
  if (force || (visible && !disabled)) SetMaterialTime(time);
  return RVM_3dObject::Animate(time, animateParent, force);
}

// Replaces the device mesh with a new, unfilled one. With freshRecords the materials are allocated
// anew with default colours; without it the present ones stay and their number must match, which
// is how ReadGeometry calls it after the materials have been read.
int RVM_MeshBase::CreateDeviceMesh(RVM_Gfx* gfx, int faces, int vertices, int materialsWanted, uint32_t vertexFormat,
                                   bool systemMemory, int, bool freshRecords, bool) {
  // Face indices are 16 bits wide, which bounds the vertex count.
  if (vertices > 65535)
    Error("Number of vertices too high: %i - only 65535 allowed (Mesh: '%s')", vertices, objectName.CStr());
  if (faces < 0 || vertices < 0) Error("Invalid mesh size: %i faces, %i vertices", faces, vertices);
  ReleaseDeviceMesh();
  SetFormat(vertexFormat);
  hardwareFlag = gfx && gfx->IsDeviceCreated() ? 1 : 0;
  ID3DXMesh* created = nullptr;
  HRESULT result =
      D3DXCreateMeshFVF(static_cast<uint32_t>(faces), static_cast<uint32_t>(vertices),
                        systemMemory ? D3DXMESH_SYSTEMMEM : D3DXMESH_MANAGED, vertexFormat,
                        gfx ? gfx->GetDevice() : nullptr, &created);
  if (result != D3D_OK) Error(" D3DXCreateMeshFVF failed: %s ", ResultText(result));
  // Vertices are addressed through the offsets and the size that SetFormat worked out, so the
  // device mesh must use the same size. The new mesh is released before the error because nothing
  // else holds it yet.
  if (created->GetNumBytesPerVertex() != static_cast<uint32_t>(vertexSize)) {
    created->Release();
    Error("Invalid vertex format: 0x%x", vertexFormat);
  }
  if (freshRecords) {
    AllocMaterials(materialsWanted);
    for (int i = 0; i < materialCount; ++i) {
      materials[i].diffuse = materials[i].ambient = {0.9f, 0.9f, 0.9f, 1};
      materials[i].specular = materials[i].emissive = {0, 0, 0, 1};
      materials[i].power = 0;
    }
  } else if (materialsWanted != materialCount) {
    created->Release();
    Error("nrMat does not match!");
  }
  faceCount = faces;
  vertexCount = vertices;
  deviceMesh = created;
  graphics = gfx;
  manager = gfx ? static_cast<RVM_ResourceManagerBase*>(&gfx->GetMeshManager()) : &RVM_SceneMeshManager();
  // Enters the mesh with its manager; the number is what ReleaseDeviceMesh and CopyMesh later use
  // to adjust the count.
  resourceId = manager->Add(created, objectName.CStr(), "");
  UpdateBlendMode();
  return 1;
}

int RVM_MeshBase::LockIndexBuffer(uint32_t flags) {
  LockBuffer(*this, deviceMesh, indexLocked, indexData, &ID3DXMesh::LockIndexBuffer, flags, "LockIndexBuffer");
  return 1;
}

int RVM_MeshBase::LockVertexBuffer(uint32_t flags) {
  LockBuffer(*this, deviceMesh, vertexLocked, vertexData, &ID3DXMesh::LockVertexBuffer, flags, "LockVertexBuffer");
  return 1;
}

int RVM_MeshBase::LockAttributeBuffer(uint32_t flags) {
  LockBuffer(*this, deviceMesh, attributeLocked, attributeData, &ID3DXMesh::LockAttributeBuffer, flags,
             "LockAttributeBuffer");
  return 1;
}

// Each buffer has its own flag, so those already locked are passed over.
int RVM_MeshBase::LockBuffers(uint32_t flags) {
  LockIndexBuffer(flags);
  LockVertexBuffer(flags);
  LockAttributeBuffer(flags);
  return 1;
}

void RVM_MeshBase::UnlockVertexBuffer() {
  UnlockBuffer(*this, deviceMesh, vertexLocked, vertexData, &ID3DXMesh::UnlockVertexBuffer, "UnlockVertexBuffer");
}

void RVM_MeshBase::UnlockIndexBuffer() {
  UnlockBuffer(*this, deviceMesh, indexLocked, indexData, &ID3DXMesh::UnlockIndexBuffer, "UnlockIndexBuffer");
}

void RVM_MeshBase::UnlockAttributeBuffer() {
  UnlockBuffer(*this, deviceMesh, attributeLocked, attributeData, &ID3DXMesh::UnlockAttributeBuffer,
               "UnlockAttributeBuffer");
}

// Goes in the reverse order of LockBuffers and skips buffers that aren't locked.
void RVM_MeshBase::UnlockBuffers() {
  UnlockAttributeBuffer();
  UnlockVertexBuffer();
  UnlockIndexBuffer();
}

// Sorts the faces by attribute in place. Face numbers noted earlier no longer apply, and the
// attribute table has to be read again since its ranges have moved.
int RVM_MeshBase::Optimize() {
  if (!deviceMesh) return 0;
  UnlockBuffers();
  HRESULT result = deviceMesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr);
  if (result != D3D_OK) Error("OptimizeInplace failed: %s", ResultText(result));
  ReadAttributeTable();
  return 1;
}

void RVM_MeshBase::ReadAttributeTable() {
  attributeTable.clear();
  if (!deviceMesh) return;
  uint32_t count = 0;
  // The first call, without a buffer, asks just for the number of entries; the second fills the
  // table once it has that size.
  HRESULT result = deviceMesh->GetAttributeTable(nullptr, &count);
  if (result != D3D_OK) Error("GetAttributeTable failed: %s", ResultText(result));
  attributeTable.resize(count);
  if (count == 0) return;
  result = deviceMesh->GetAttributeTable(attributeTable.data(), &count);
  if (result != D3D_OK) Error("GetAttributeTable failed: %s", ResultText(result));
}

// A mesh counts under the kind its hardwareFlag names: asked for hardware alone, one created
// without a device gives 0.
int RVM_MeshBase::CountFaces(int hardware, int software) const {
  if ((hardwareFlag && hardware) || (!hardwareFlag && software)) return faceCount;
  return 0;
}

void RVM_MeshBase::UpdateBlendMode() {
  static const int32_t kModes[5] = {0, 256, 1, 2, 3};
  // The table below has five entries, so the slot count must be 0 to 4 before it is used as an
  // index; one slot selects 256, four select 3.
  if (boneSlots < 0 || boneSlots > 4) Error("Invalid weight number");
  blendMode = kModes[boneSlots];
}

// Blends the matrices of a vertex's bones by weight. The vertex buffer must be locked, as bone
// numbers and weights are read from it. Without bone slots the result is the zero matrix.
RVM_Matrix RVM_MeshBase::GetSkinMatrix(int n) {
  RVM_Matrix result;
  result.SetZero();
  float sum = 0;
  const uint8_t* numbers = BoneNumbers(n);
  const float* weights = Weights(n);
  for (int i = 0; i < boneSlots; ++i) {
    int bone = numbers[i];
    // The last slot's weight isn't stored but is what the others leave over: with three slots and
    // weights 0.5 and 0.3 it is 0.2.
    float weight = i < boneSlots - 1 ? weights[i] : 1 - sum;
    if (!(weight > 0)) continue;
    sum += weight;
    RVM_Matrix m = worldMatrix;
    // Bone number 0, a number beyond the list and a bone without an object all fall back to the
    // mesh's own world matrix.
    if (bone >= 1 && bone < static_cast<int>(boneObjects.size()) && boneObjects[bone])
      if (const RVM_BoneInfo* info = bones.GetSlot(bone)) m = info->offsetMatrix * boneObjects[bone]->worldMatrix;
    for (int k = 0; k < 16; ++k) result.Data()[k] += weight * m.Data()[k];
  }
  return result;
}

void RVM_MeshBase::CalcBounds() {
  if (vertexCount < 1 || !deviceMesh) return;
  // A caller's own lock is left in place; the buffer is unlocked at the end only if it was locked
  // here.
  bool wasLocked = vertexLocked;
  LockVertexBuffer(D3DLOCK_READONLY);
  Vec3 lo = *Position(0), hi = lo;
  for (int i = 1; i < vertexCount; ++i) {
    Vec3 p = *Position(i);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  float r = 0;
  // This radius is the largest vertex distance from the local origin, whereas Transform takes half
  // the box diagonal.
  for (int i = 0; i < vertexCount; ++i) r = std::max(r, Length(*Position(i)));
  boxMin = lo;
  boxMax = hi;
  centre = (lo + hi) * 0.5f;
  radius = r;
  if (!wasLocked) UnlockVertexBuffer();
}

// Changes the vertices themselves, so meshes sharing the device mesh change with it. The vertex
// buffer is unlocked afterwards even if the caller had locked it.
void RVM_MeshBase::TransformVertices(const RVM_Matrix& m) {
  if (deviceMesh) {
    LockVertexBuffer(0);
    // Normals need a matrix of their own, because under uneven scaling the vertex matrix would
    // tilt them off the surface.
    RVM_Matrix normalMatrix = NormalMatrix(m);
    for (int i = 0; i < vertexCount; ++i) {
      *Position(i) = TransformCoord(m, *Position(i));
      if (format & D3DFVF_NORMAL) *Normal(i) = TransformNormal(normalMatrix, *Normal(i));
    }
    UnlockVertexBuffer();
  }
  // Runs without a device mesh too, so the bounds follow the transform in either case.
  RVM_ClipObject::Transform(m);
}

// Returns the smallest ray parameter at which a triangle is hit, or -1 for none. The index and
// vertex buffers are unlocked on return when the triangles were tested, even if they were locked
// before.
float RVM_MeshBase::IntersectRay(const Vec3& origin, const Vec3& direction) {
  RVM_Matrix full = offsetMatrix * worldMatrix;
  RVM_Matrix inverse = InverseOf(full);
  Vec3 o = TransformCoord(inverse, origin);
  Vec3 d = TransformNormal(inverse, direction);
  if (clipMode & 1) {
    // A separate copy is normalised for the sphere test; d itself goes on to the triangle test
    // with the length the transform gave it.
    Vec3 unit = d;
    Vec3Normalize(unit);
    Vec3 toCentre = centre - o;
    // Taking away the part along the ray leaves the shortest way from the line to the centre:
    // (3,4,0) along (1,0,0) leaves (0,4,0), a miss for any radius below 4. The whole line is
    // tested, so a sphere behind the origin still passes.
    Vec3 closest = toCentre - unit * Dot(toCentre, unit);
    if (Length(closest) > radius) return -1;
  }
  if (!deviceMesh || faceCount <= 0) return -1;
  LockIndexBuffer(D3DLOCK_READONLY);
  LockVertexBuffer(D3DLOCK_READONLY);
  std::vector<Vec3> skinned;
  Vec3 rayOrigin = o, rayDirection = d;
  if (boneSlots) {
    skinned.resize(vertexCount);
    // Each vertex is blended once up front, as several faces may share it. The bones' world
    // matrices put the result in world space, hence the ray in its original form below.
    for (int i = 0; i < vertexCount; ++i) skinned[i] = TransformCoord(GetSkinMatrix(i), *Position(i));
    rayOrigin = origin;
    rayDirection = direction;
  }
  float result = -1;
  for (int f = 0; f < faceCount; ++f) {
    const uint16_t* face = Face(f);
    Vec3 v[3];
    for (int k = 0; k < 3; ++k) v[k] = boneSlots ? skinned[face[k]] : *Position(face[k]);
    float t = 0;
    if (!RayTriangleIntersect(rayOrigin, rayDirection, v[0], v[1], v[2], t)) continue;
    // A negative result means no hit yet; after that only a nearer one replaces it.
    if (t >= 0 && (result < 0 || result > t)) result = t;
  }
  UnlockVertexBuffer();
  UnlockIndexBuffer();
  return result;
}

// The box is in local coordinates, so the segment is brought there instead of transforming the
// box.
int RVM_MeshBase::HitsSegment(const Vec3& start, const Vec3& end) {
  RVM_Matrix inverse = InverseOf(offsetMatrix * worldMatrix);
  return RVM_ClipObject::HitsSegment(TransformCoord(inverse, start), TransformCoord(inverse, end));
}

int RVM_MeshBase::IsTransparent() {
  if (!visible) return 0;
  // An answer once found, or one read from the file, is reused. After a material's transparency
  // changes, the field must go back to -1 for the materials to be looked at again.
  if (transparency == 0 || transparency == 1) return transparency;
  // A fading object is transparent only while it fades: that answer is not kept.
  if (GetVisibility() < 1) return 1;
  int result = 0;
  for (int i = 0; i < materialCount; ++i)
    if (materials[i].transparent) result = 1;
  transparency = result;
  return result;
}

// --- the mesh record ---------------------------------------------------------------------

void RVM_MeshBase::ReadGeometry(File& file, int boneCount) {
  const int version = SceneFileVersion;
  int32_t vertices = 0, faces = 0;
  uint32_t storedFormat = 0;
  file.Read(vertices);
  file.Read(faces);
  file.Read(storedFormat);
  if (vertices < 0 || vertices > 65535)
    Error("Number of vertices too high: %i - only 65535 allowed (Mesh: '%s')", vertices, objectName.CStr());
  if (faces < 0) Error("Invalid face count: %i", faces);
  if (!IsMeshFormat(storedFormat)) Error("Invalid vertex format: 0x%x", storedFormat);

  RVM_VertexListBase stored;
  stored.SetFormat(storedFormat);
  const int pairs = StoredPairs(storedFormat, version);
  const bool boneNumbers = (storedFormat & D3DFVF_LASTBETA_UBYTE4) != 0;
  // Later versions pack a vertex: 12 bytes of position, 6 of normal, 2 per bone slot, 8 per
  // texture pair and 4 for bone numbers, so two pairs without bones make 34. Each face adds 8:
  // three indices and an attribute of 2 bytes each. The sum is 64 bits wide so that large counts
  // from the file can't overflow it before the comparison.
  const int64_t recordSize =
      version == 100 ? stored.vertexSize : 12 + 6 + 2 * stored.boneSlots + 8 * pairs + (boneNumbers ? 4 : 0);
  const int64_t bytes = recordSize * vertices + int64_t{8} * faces;
  if (bytes > RVM_BytesLeft(file)) Error("Mesh geometry larger than the file: %i vertices, %i faces", vertices, faces);

  // Sizes and layout are still recorded, and the data is skipped exactly, because the reflection
  // set and the bones follow it in the file.
  if (!g_SceneReadSwitches.loadGeometry) {
    vertexCount = vertices;
    faceCount = faces;
    SetFormat(storedFormat);
    if (!file.Seek(file.GetPosition() + static_cast<int32_t>(bytes))) file.Error("fseek failed: %i", 0);
    return;
  }

  uint32_t deviceFormat = storedFormat;
  // Extra colours shift the fields behind them, so the device layout can differ from the stored
  // one. For that reason the copying below takes source offsets from stored and target offsets
  // from this mesh.
  if (g_SceneReadSwitches.addColours) deviceFormat |= D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
  CreateDeviceMesh(graphics, faces, vertices, materialCount, deviceFormat, false, boneCount, false, needsReflection);
  LockBuffers(0);

  // Number 0 is accepted even without bones, since GetSkinMatrix treats it as the mesh itself.
  auto checkBones = [&](const uint8_t* numbers) {
    for (int i = 0; i < boneSlots; ++i)
      if (numbers[i] != 0 && numbers[i] >= boneCount) Error("Invalid bone index: %i", numbers[i]);
  };
  std::vector<uint8_t> raw(version == 100 ? stored.vertexSize : 0);
  for (int n = 0; n < vertices; ++n) {
    if (version == 100) {
      file.Read(raw.data(), stored.vertexSize);
      std::copy_n(raw.data(), 12, Vertex(n));
      std::copy_n(raw.data() + stored.normalOffset, 12, Vertex(n) + normalOffset);
      if (stored.textureSetCount > 0 && textureSetCount > 0 && LeadingPairs(storedFormat) > 0)
        std::copy_n(raw.data() + stored.textureOffset, 8, Vertex(n) + textureOffset);
      if (boneSlots > 0) {
        // One weight fewer than there are slots, as the last one is implied.
        std::copy_n(raw.data() + stored.weightsOffset, 4 * (boneSlots - 1), Vertex(n) + weightsOffset);
        std::copy_n(raw.data() + stored.boneIndexOffset, 4, BoneNumbers(n));
      }
      checkBones(BoneNumbers(n));
      continue;
    }
    ReadVec(file, *Position(n));
    for (int pair = 0; pair < pairs; ++pair) {
      float uv[2];
      file.Read(uv[0]);
      file.Read(uv[1]);
      // The pair has been read in any case to keep the position in the file; it is kept only if
      // the device layout has room for it.
      if (pair < textureSetCount && pair < LeadingPairs(format)) std::copy_n(uv, 2, TexCoords(n) + 2 * pair);
    }
    int16_t packed[3];
    for (int16_t& value : packed) file.Read(value);
    *Normal(n) = {packed[0] / 32767.0f, packed[1] / 32767.0f, packed[2] / 32767.0f};
    for (int slot = 0; slot < boneSlots; ++slot) {
      uint16_t weight = 0;
      file.Read(weight);
      // The last slot's value is read and dropped: GetSkinMatrix works it out, and Write stores 0
      // there.
      if (slot < boneSlots - 1) Weights(n)[slot] = weight / 65535.0f;
    }
    if (boneNumbers) {
      file.Read(BoneNumbers(n), 4);
      checkBones(BoneNumbers(n));
    }
  }
  if (faces > 0) file.Read(indexData, faces * 3 * 2);
  // IntersectRay uses these indices without a test of its own, so a number beyond the vertices has
  // to stop the loading here.
  for (int f = 0; f < faces * 3; ++f)
    if (indexData[f] >= vertices) Error("Invalid vertex index: %i", indexData[f]);
  for (int f = 0; f < faces; ++f) {
    uint16_t attribute = 0;
    file.Read(attribute);
    if (materialCount > 0 && attribute >= materialCount) Error("Invalid material index: %i", attribute);
    attributeData[f] = attribute;
  }
  UnlockBuffers();
}

// Starts from Free, so a mesh already in use can be read into again.
void RVM_MeshBase::ReadBinary(RVM_Gfx* gfx, File& file) {
  Free();
  graphics = gfx;
  // Set here as well as in CreateDeviceMesh, because a clone or a mesh read without geometry never
  // gets there, and CopyMesh refuses a source without a manager.
  manager = gfx ? static_cast<RVM_ResourceManagerBase*>(&gfx->GetMeshManager()) : &RVM_SceneMeshManager();
  RVM_3dObject::Read(file);
  kind = kind == RVM_OBJ_NODE ? RVM_OBJ_MESH : kind;
  ReadClipVolume(file);
  file.Read(mappingChannelCount);
  file.Read(visible);
  file.Read(transparency);
  int32_t count = 0;
  file.Read(count);
  // A material record takes at least 64 bytes and a texture record at least 100.
  if (count < 0 || int64_t{count} * 164 > RVM_BytesLeft(file)) Error("Invalid material count: %i", count);
  if (count > 0) {
    AllocMaterials(count);
    for (int i = 0; i < count; ++i) materials[i].Read(file, SceneFileVersion);
    for (int i = 0; i < count; ++i) {
      bool reflection = false;
      RVM_ReadTextureRecord(file, textures[i], &reflection);
      if (reflection) needsReflection = true;
    }
  }
  file.ReadString(cloneSource);
  int32_t boneCount = 0;
  file.Read(boneCount);
  // Bone numbers are bytes; a bone record takes at least 132 bytes.
  if (boneCount < 0 || boneCount > 256 || int64_t{boneCount} * 132 > RVM_BytesLeft(file))
    Error("Invalid bone count: %i", boneCount);
  // A clone's record names its source and has no geometry. The bone count is read before this
  // point because ReadGeometry checks the bone numbers against it.
  if (cloneSource.IsEmpty()) ReadGeometry(file, boneCount);
  // Older files kept light maps on the last mapping channel without saying so.
  if (SceneFileVersion < 110)
    for (int i = 0; i < materialCount; ++i)
      for (int stage = 0; stage < RVM_Texture::kStages; ++stage) {
        MapInfo& info = textures[i].GetMapInfo(stage);
        // With two mapping channels the light map is given coordinate set 1.
        if (info.mapType == eLightMap) info.texCoordIndex = static_cast<int16_t>(mappingChannelCount - 1);
      }
  file.Read(reflectionSet);
  for (int i = 0; i < boneCount; ++i) {
    RVM_BoneInfo bone;
    file.ReadString(bone.name);
    ReadMatrix(file, bone.boneMatrix);
    ReadMatrix(file, bone.initialMatrix);
    // The offset matrix isn't in the file; it is derived once both matrices are there.
    bone.UpdateOffset();
    bones.Add(bone);
  }
  if (g_SceneReadSwitches.loadGeometry) {
    // One empty entry per bone; until SetBoneObject fills it, GetSkinMatrix uses the mesh's world
    // matrix for that bone.
    boneObjects.assign(boneCount, nullptr);
    if (cloneSource.IsEmpty() && deviceMesh) Optimize();
  }
}

// --- copies and clones -------------------------------------------------------------------

int RVM_MeshBase::CopyMesh(const RVM_MeshBase& source, RVM_MeshBase& destination, int keepTransform,
                           int keepMaterials) {
  // Without this test the Free below would empty the source before it is copied.
  if (&source == &destination) return 1;
  // Checked before the destination is touched: a source that never had geometry made
  // leaves the destination as it is.
  if (!source.manager) return 0;
  RVM_Texture* keptTextures = nullptr;
  RVM_Material* keptMaterials = nullptr;
  int keptCount = 0;
  // The destination's materials are detached so that Free doesn't delete them, and attached again
  // further down.
  if (keepMaterials) {
    keptTextures = destination.textures;
    keptMaterials = destination.materials;
    keptCount = destination.materialCount;
    destination.textures = nullptr;
    destination.materials = nullptr;
    destination.materialCount = 0;
  }
  RVM_3dObject keptObject;
  // Free resets the transform as well, so it waits in a temporary object meanwhile.
  if (keepTransform) RVM_3dObject::CopyObject(destination, keptObject, 1);
  destination.Free();

  // Mesh fields.
  static_cast<RVM_ClipObject&>(destination) = source;
  // The cast limits the assignment to this base class, here the vertex layout; the other members
  // are copied one by one.
  static_cast<RVM_VertexListBase&>(destination) = source;
  destination.graphics = source.graphics;
  destination.deviceMesh = source.deviceMesh;
  destination.cloneSource = source.cloneSource;
  destination.transparency = source.transparency;
  destination.effectsBound = source.effectsBound;
  destination.vertexCount = source.vertexCount;
  destination.faceCount = source.faceCount;
  destination.mappingChannelCount = source.mappingChannelCount;
  destination.visible = source.visible;
  destination.needsReflection = source.needsReflection;
  destination.bones = source.bones;
  destination.blendMode = source.blendMode;
  destination.reflectionSet = source.reflectionSet;

  if (keepTransform) {
    RVM_3dObject::CopyObject(keptObject, destination, 1);
    // The saved object stands for the old destination, while the device mesh now comes from the
    // source, so the manager and number must be the source's for the Acquire below.
    destination.manager = source.manager;
    destination.resourceId = source.resourceId;
  } else {
    RVM_3dObject::CopyObject(source, destination, 1);
  }
  destination.kind = source.kind;
  if (keepMaterials) {
    destination.textures = keptTextures;
    destination.materials = keptMaterials;
    destination.materialCount = keptCount;
  } else {
    CopyMaterials(source, destination);
  }
  destination.boneObjects = source.boneObjects;
  if (destination.deviceMesh) {
    // Matches the Release in ReleaseDeviceMesh; without it the first holder to go would destroy
    // the mesh for the others.
    destination.deviceMesh->AddRef();
    if (destination.manager && RVM_ResourceManagerBase::IsLive(destination.manager) && destination.resourceId >= 0)
      destination.manager->Acquire(destination.resourceId);
  }
  destination.ReadAttributeTable();
  return 1;
}

// Gives mesh the source's geometry while it keeps its own name, visibility, transform and
// materials. A source without a manager leaves it unchanged apart from the warning.
void RVM_MeshBase::MakeCloneOf(RVM_MeshBase& mesh, const RVM_MeshBase& source) {
  String name = mesh.objectName;
  int32_t wasVisible = mesh.visible;
  if (!CopyMesh(source, mesh, 1, 1)) {
    mesh.Warning("Clone source '%s' has no geometry", source.objectName.CStr());
    return;
  }
  // These come after the copy because CopyMesh has overwritten visibility and cloneSource with the
  // source's. The name in cloneSource is what makes Write leave out the geometry.
  mesh.visible = wasVisible;
  mesh.objectName = name;
  mesh.cloneSource = source.objectName;
}

// --- RVM_Mesh ----------------------------------------------------------------------------

RVM_Mesh::RVM_Mesh() {
  SetName("RVM_Mesh");
  ResetMeshFields();
  boneSlots = 0;
  kind = RVM_OBJ_MESH;
  reflectionSet = -1;
}

RVM_Mesh::~RVM_Mesh() { Free(); }

// The field order here is the one ReadBinary follows, with all materials before all textures and
// the bone count ahead of the geometry.
int RVM_Mesh::Write(File& file) {
  RVM_3dObject::Write(file);
  WriteClipVolume(file);
  file.Write(mappingChannelCount);
  file.Write(visible);
  file.Write(transparency);
  file.Write(materialCount);
  for (int i = 0; i < materialCount; ++i) materials[i].Write(file);
  for (int i = 0; i < materialCount; ++i) RVM_WriteTextureRecord(file, textures[i]);
  file.WriteString(cloneSource);
  file.Write(static_cast<int32_t>(bones.GetCount()));
  if (cloneSource.IsEmpty()) {
    bool geometry = deviceMesh != nullptr;
    // Without a device mesh both counts are written as 0, and the reader then expects no vertex or
    // face data.
    file.Write(geometry ? vertexCount : 0);
    file.Write(geometry ? faceCount : 0);
    file.Write(format);
    if (geometry) {
      LockBuffers(D3DLOCK_READONLY);
      const int pairs = std::min(LeadingPairs(format), textureSetCount);
      const bool boneNumbers = (format & D3DFVF_LASTBETA_UBYTE4) != 0;
      for (int n = 0; n < vertexCount; ++n) {
        WriteVec(file, *Position(n));
        for (int pair = 0; pair < pairs; ++pair) {
          file.Write(TexCoords(n)[2 * pair]);
          file.Write(TexCoords(n)[2 * pair + 1]);
        }
        const Vec3 normal = (format & D3DFVF_NORMAL) ? *Normal(n) : Vec3{0, 0, 0};
        file.Write(PackNormal(normal.x));
        file.Write(PackNormal(normal.y));
        file.Write(PackNormal(normal.z));
        for (int slot = 0; slot < boneSlots; ++slot)
          file.Write(slot < boneSlots - 1 ? PackWeight(Weights(n)[slot]) : static_cast<uint16_t>(0));
        if (boneNumbers) file.Write(BoneNumbers(n), 4);
      }
      if (faceCount > 0) file.Write(indexData, faceCount * 3 * 2);
      for (int f = 0; f < faceCount; ++f) file.Write(static_cast<uint16_t>(attributeData[f] & 0xFFFF));
      UnlockBuffers();
    }
  }
  file.Write(reflectionSet);
  for (int i = 0; i < bones.GetCount(); ++i) {
    const RVM_BoneInfo* bone = bones.GetAt(i);
    file.WriteString(bone->name);
    WriteMatrix(file, bone->boneMatrix);
    WriteMatrix(file, bone->initialMatrix);
  }
  // Runs after the data has been written, so the sorting affects the mesh in memory and not the
  // record just made.
  if (deviceMesh) Optimize();
  return 1;
}

// Bones are unique by name: for a known name the existing number is returned and the matrices
// passed in are ignored. The bone objects are forgotten in both cases and have to be assigned
// again.
int RVM_Mesh::AddBone(const RVM_BoneInfo& bone) {
  boneObjects.clear();
  for (int i = 0; i < bones.GetCount(); ++i)
    if (bones.GetAt(i)->name == bone.name) return bones.GetIdAt(i);
  RVM_BoneInfo copy = bone;
  copy.UpdateOffset();
  return bones.Add(copy);
}

void RVM_Mesh::AllocBoneObjects() { boneObjects.assign(bones.GetCount(), nullptr); }

int RVM_Mesh::SetBoneObject(int bone, RVM_3dObject* object) {
  if (bone < 0 || bone >= bones.GetCount()) {
    Warning("Invalid bone number");
    return 0;
  }
  // The list is made on the first assignment or when the bone count has changed, which empties the
  // other entries. The object is merely pointed to; Free clears the list without deleting it.
  if (static_cast<int>(boneObjects.size()) != bones.GetCount()) AllocBoneObjects();
  boneObjects[bone] = object;
  return 1;
}

// Null comes back with a warning for a bad number or a list not yet made, and without one for a
// bone that has no object.
RVM_3dObject* RVM_Mesh::GetBoneObject(int bone) {
  if (bone < 0 || bone >= bones.GetCount() || bone >= static_cast<int>(boneObjects.size())) {
    Warning("Invalid bone - NULL pointer returned");
    return nullptr;
  }
  return boneObjects[bone];
}

void RVM_Mesh::ScaleBones(float x, float y, float z) {
  RVM_Matrix s;
  s.SetScaling(x, y, z);
  for (int i = 0; i < bones.GetCount(); ++i) {
    RVM_BoneInfo* bone = bones.GetAt(i);
    bone->boneMatrix = s * bone->boneMatrix;
    // The offset matrix depends on the bone's matrices, so it is refreshed after the change.
    bone->UpdateOffset();
  }
}

void RVM_Mesh::RotateBones(const Vec3& axis, float angle) {
  RVM_Matrix r;
  r.SetRotationAxis(axis, angle);
  RVM_Matrix inverse = InverseOf(r);
  for (int i = 0; i < bones.GetCount(); ++i) {
    RVM_BoneInfo* bone = bones.GetAt(i);
    // The rotation goes in on one side and its inverse on the other, so initialMatrix * boneMatrix
    // stays the same: r and inverse cancel out.
    bone->initialMatrix = bone->initialMatrix * r;
    bone->boneMatrix = inverse * bone->boneMatrix;
  }
  // The mesh itself is turned by the same rotation; an angle of 0 needs none.
  if (angle != 0) Rotate(QuatRotationAxis(axis, angle));
}
