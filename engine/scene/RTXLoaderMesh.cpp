// The geometry half of the text model importer: the MESH block into working arrays, then
// one mesh of the scene built from them, its vertices split wherever smoothing groups,
// material ids or texture coordinates differ.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/scene/RTXKeywords.h"
#include "engine/scene/RTXLoader.h"
#include "engine/scene/RVM_3dScene.h"

using namespace rtx;

namespace {

// Each row of a list takes more than this many bytes of text, so a count above the bytes
// left divided by it cannot be met by the file.
constexpr int kMinRowBytes = 8;
// Corners and texture indices are kept in 16 bits, so the highest index a list of this size
// allows, 65535, still fits.
constexpr int kMaxSourceVertices = 65536;

// The program-wide counter of the suffixes that tell meshes of one name apart.
int g_duplicateNameCounter = 0;


}  // namespace

// Returns the importer to its state before a mesh. clear() keeps a vector's memory, so
// shrink_to_fit() asks for it back. The matrix and the counters must be reset too: a mesh whose
// weights block names no initial matrix would otherwise hand the previous mesh's matrix to its
// bones.
void RTXLoader::FreeMeshBuffers() {
  sourceVertices.clear();
  sourceVertices.shrink_to_fit();
  faces.clear();
  faces.shrink_to_fit();
  for (RTX_TexSlot& slot : slots) slot = RTX_TexSlot();
  buildVertices.clear();
  buildVertices.shrink_to_fit();
  slotIndex = 0;
  vertexRowsRead = 0;
  faceRowsRead = 0;
  currentBone = 0;
  meshInitMatrix.SetIdentity();
}

// Reads the keys of a mesh block, and calls itself with topLevel false for a mapping channel
// nested in it. The nested call keeps the vertex and face counts and leaves the box alone, because
// it fills just one more texture slot. Returns 1 on failure, which callers pass upwards, otherwise
// 0.
int RTXLoader::ReadMeshBlock(bool topLevel) {
  if (topLevel) {
    currentMesh->mappingChannelCount = 0;
    vertexCount = 0;
    faceCount = 0;
  }
  // The slot's channel number is left as it is: for a nested block the caller has stored it just
  // before this call.
  if (slotIndex < 8) {
    slots[slotIndex].vertices.clear();
    slots[slotIndex].faces.clear();
    slots[slotIndex].rowsRead = 0;
  }
  // Bounds the allocations below by the text that remains: with 800 bytes left, at most 800 / 8 +
  // 1 = 101 rows are accepted. A nested call works out its own limit from its own position.
  const int rowLimit = (GetSize() - GetPosition()) / kMinRowBytes + 1;
  const int vertexLimit = std::min(rowLimit, kMaxSourceVertices);
  // A row count; -1 (after the error naming the rows) when it is negative or above most.
  auto readCount = [this](int most, const char* rows) {
    const int n = ReadInteger();
    if (n >= 0 && n <= most) return n;
    Error("Invalid number of %s: %i", rows, n);
    return -1;
  };
  const int read = ReadBlockKeys([&](int token) {
    int result = 0;
    switch (token) {
      case kT_MESH_NUMVERTEX: {
        const int n = readCount(vertexLimit, "vertices");
        if (n < 0) return 1;
        vertexCount = n;
        // The list gets its full size here and the rows are then stored by index, so the count has
        // to come before the vertex list and before the faces, whose corners are checked against
        // it.
        sourceVertices.assign(std::size_t(n), RTX_SourceVertex());
        vertexRowsRead = 0;
        // Texture lists are numbered from the vertex count onwards; a new count makes the next
        // texture list fill the first slot again.
        slotIndex = 0;
        break;
      }
      case kT_MESH_NUMFACES: {
        const int n = readCount(rowLimit, "faces");
        if (n < 0) return 1;
        faceCount = n;
        faces.assign(std::size_t(n), RTX_Face());
        faceRowsRead = 0;
        break;
      }
      case kT_MESH_NUMTVERTEX: {
        const int n = readCount(vertexLimit, "t-vertices");
        if (n < 0) return 1;
        if (slotIndex < 8) {
          slots[slotIndex].vertices.assign(std::size_t(n), Vec3{0, 0, 0});
          slots[slotIndex].rowsRead = 0;
        }
        break;
      }
      case kT_MESH_NUMTVFACES: {
        const int n = readCount(rowLimit, "t-faces");
        if (n < 0) return 1;
        // A mismatch does not stop the import. BuildMeshes tests for each face whether the slot's
        // list reaches that far, so faces past a shorter list go without these coordinates.
        if (n != faceCount) Warning("Number of t-faces and faces does not match");
        if (slotIndex < 8) {
          // Three entries in a row per face: corner k of face f is at f * 3 + k, so corner 2 of
          // face 4 is entry 14.
          slots[slotIndex].faces.assign(std::size_t(n) * 3, 0);
          slots[slotIndex].rowsRead = 0;
        }
        break;
      }
      case kT_MESH_VERTEX_LIST:
        FindBlockStart();
        result = ReadVertexList();
        break;
      case kT_MESH_TVERTLIST:
        FindBlockStart();
        // With the eight slots used up, the block is skipped whole so that reading goes on after
        // its end.
        result = slotIndex < 8 ? ReadTVertexList() : SkipBlock();
        break;
      case kT_MESH_FACE_LIST:
        FindBlockStart();
        result = ReadFaceList();
        break;
      case kT_MESH_TFACELIST:
        FindBlockStart();
        if (slotIndex < 8) {
          result = ReadTFaceList();
          // The face list completes a slot, so the slot's counts and texture vertices have to be
          // read before it. Whatever texture data follows goes to the next slot.
          ++slotIndex;
        } else {
          result = SkipBlock();
        }
        break;
      case kT_MESH_MAPPINGCHANNEL: {
        const int channel = ReadInteger();
        FindBlockStart();
        if (slotIndex >= 8) {
          result = SkipBlock();
        } else {
          // Stored before the nested call, because the face list inside that block moves slotIndex
          // on to the next slot.
          slots[slotIndex].channel = channel;
          result = ReadMeshBlock(false);
        }
        break;
      }
      case kT_MESH_WEIGHTS:
        FindBlockStart();
        result = ReadMeshWeights();
        currentMesh->AllocBoneObjects();
        break;
      case kT_BOUNDINGBOX_MIN:
        boundingBoxMin = ReadTriple();
        break;
      case kT_BOUNDINGBOX_MAX:
        boundingBoxMax = ReadTriple();
        break;
      default:
        break;
    }
    if (result == 1) return 1;
    return 0;
  });
  if (read == 1) return 1;
  // This is the box given by the file. BuildMeshes replaces it with one measured on the built
  // vertices when it runs to its end.
  if (topLevel) currentMesh->SetBox(boundingBoxMin, boundingBoxMax);
  return 0;
}

int RTXLoader::ReadVertexList() {
  return ReadBlockKeys([&](int token) {
    if (token != kT_MESH_VERTEX) return 0;
    const int i = ReadInteger();
    // A row out of sequence is reported, but it is still stored under the number it carries and
    // not under the number of rows read.
    if (i != vertexRowsRead) Error("Wrong vertex list order!");
    if (i >= vertexCount) {
      Error("Too many vertices");
      return 1;
    }
    sourceVertices[std::size_t(i)].position = ReadTriple();
    ++vertexRowsRead;
    return 0;
  });
}

int RTXLoader::ReadTVertexList() {
  RTX_TexSlot& slot = slots[slotIndex];
  return ReadBlockKeys([&](int token) {
    if (token != kT_MESH_TVERT) return 0;
    const int i = ReadInteger();
    if (i != slot.rowsRead) Error("Wrong vertex list order!");
    if (i >= int(slot.vertices.size())) {
      Error("Too many t-vertices");
      return 1;
    }
    const Vec3 uvw = ReadTriple();
    // Turns v upside down, since Direct3D counts it from the top of the image: a v of 0.25 in the
    // file becomes 0.75.
    slot.vertices[std::size_t(i)] = {uvw.x, 1 - uvw.y, uvw.z};
    ++slot.rowsRead;
    return 0;
  });
}

// A face row sets the three corners. Smoothing groups and the material id arrive as keys of their
// own after it and are applied to the face read last, so their place in the block matters.
int RTXLoader::ReadFaceList() {
  return ReadBlockKeys([&](int token) {
    if (token == kT_MESH_FACE) {
      const int i = ReadInteger();
      if (i != faceRowsRead) Error("Wrong face list order!");
      if (i >= faceCount) {
        Error("Too many faces");
        return 1;
      }
      RTX_Face& face = faces[std::size_t(i)];
      static const char kCorners[3] = {'A', 'B', 'C'};
      for (int k = 0; k < 3; ++k) {
        // Each corner is found by its letter and the colon after it: from "A: 5 B: 6 C: 7" the
        // loop takes 5, 6 and 7.
        FindChar(kCorners[k], true);
        FindChar(':', true);
        const int index = ReadInteger();
        // Corners index the vertex list: one outside it would be read past its end.
        if (index < 0 || index >= vertexCount) {
          Error("Invalid vertex index %i in face %i", index, i);
          return 1;
        }
        face.vertices[k] = uint16_t(index);
      }
      ++faceRowsRead;
    } else if (token == kT_MESH_SMOOTHING) {
      // Without a face read so far there is nothing to attach the groups to; the numbers are still
      // consumed so that the reader ends up behind the list.
      RTX_Face* face = faceRowsRead > 0 ? &faces[std::size_t(faceRowsRead - 1)] : nullptr;
      for (;;) {
        char c = 0;
        if (SkipSpaces() != 0 || PeekChar(c) != 0) break;
        // The list may be empty. The character is only peeked at, so one that cannot begin a
        // number stays in place for the next key, and the face keeps no group, which means it
        // shares no vertex with its neighbours.
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+')) break;
        const int group = ReadInteger();
        // A face holds eight groups. Further ones are read and dropped, which keeps the position
        // in the text right.
        if (face && face->smoothing.count < 8) face->smoothing.groups[face->smoothing.count++] = uint8_t(group);
        if (SkipSpaces() != 0 || PeekChar(c) != 0 || c != ',') break;
        ReadChar(c);
      }
    } else if (token == kT_MESH_MTLID) {
      const int id = ReadInteger();
      if (faceRowsRead > 0) faces[std::size_t(faceRowsRead - 1)].materialId = id;
    }
    return 0;
  });
}

int RTXLoader::ReadTFaceList() {
  RTX_TexSlot& slot = slots[slotIndex];
  const int count = int(slot.faces.size() / 3);
  return ReadBlockKeys([&](int token) {
    if (token != kT_MESH_TFACE) return 0;
    const int i = ReadInteger();
    if (i != slot.rowsRead) Error("Wrong face list order!");
    if (i >= count) {
      Error("Too many t-faces");
      return 1;
    }
    for (int k = 0; k < 3; ++k) {
      const int index = ReadInteger();
      // The index is checked against the size set by the slot's t-vertex count, so that count has
      // to come before this list.
      if (index < 0 || index >= int(slot.vertices.size())) {
        Error("Invalid t-vertex index %i in t-face %i", index, i);
        return 1;
      }
      slot.faces[std::size_t(i) * 3 + std::size_t(k)] = uint16_t(index);
    }
    ++slot.rowsRead;
    return 0;
  });
}

// The mesh's own initial matrix has to precede the bone weights, because ReadBoneWeight copies
// meshInitMatrix into each bone it adds.
int RTXLoader::ReadMeshWeights() {
  return ReadBlockKeys([&](int token) {
    if (token == kT_MESH_INIT_TM) {
      FindBlockStart();
      RTX_Transform transform;
      const int result = ReadNodeTM(transform);
      meshInitMatrix = transform.baseMatrix;
      // In files below version 523 the node's offset matrix is multiplied in here, so it has to be
      // set on the mesh before its weights are read.
      if (GetVersion() < 523) meshInitMatrix = meshInitMatrix * currentMesh->offsetMatrix;
      // The mesh enters its own bone list by name; the remaining fields keep their defaults.
      RVM_BoneInfo self;
      self.name = currentMesh->objectName;
      currentMesh->AddBone(self);
      if (result == 1) return 1;
    } else if (token == kT_BONE_WEIGHT) {
      FindBlockStart();
      if (ReadBoneWeight() == 1) return 1;
    }
    return 0;
  });
}

// Reads one bone and the vertices it moves. The keys depend on their order: the name is needed
// when the matrix adds the bone, and the weights that follow are booked on the index this returned
// in currentBone.
int RTXLoader::ReadBoneWeight() {
  String name;
  return ReadBlockKeys([&](int token) {
    if (token == kT_BONE_NAME) {
      ReadString(name);
    } else if (token == kT_BONE_INIT_TM) {
      FindBlockStart();
      RTX_Transform transform;
      const int result = ReadNodeTM(transform);
      RVM_BoneInfo bone;
      bone.name = name;
      bone.boneMatrix = transform.baseMatrix;
      bone.initialMatrix = meshInitMatrix;
      currentBone = currentMesh->AddBone(bone);
      // Vertices name their bones in one byte.
      if (currentBone > 255) Error("Too many bones in object '%s'", currentMesh->objectName.CStr());
      if (result == 1) return 1;
    } else if (token == kT_INDEX_WEIGHT) {
      const int i = ReadInteger();
      const float w = ReadReal();
      if (i < 0 || i >= vertexCount) {
        Warning("Invalid weight index: %i", i);
        return 0;
      }
      // Written as a negated comparison so that a weight that is not a number is dropped as well.
      // What the dropped weights leave missing is made up when BuildMeshes scales the rest to a
      // sum of one.
      if (!(w >= minimumBoneWeight)) return 0;
      RTX_SourceVertex& v = sourceVertices[std::size_t(i)];
      if (v.weightCount < 4) {
        v.weights[v.weightCount] = w;
        v.bones[v.weightCount] = uint8_t(currentBone);
        ++v.weightCount;
        // The mesh remembers the largest number of bones on one vertex; BuildMeshes picks the
        // vertex format by it.
        if (v.weightCount > currentMesh->boneSlots) currentMesh->boneSlots = v.weightCount;
        return 0;
      }
      // A vertex holds four bones, so a fifth takes the slot of the smallest weight. The smaller
      // of each pair is found, then the smaller of those two: with 0.4, 0.3, 0.2, 0.1 the
      // candidates are slots 1 and 3, and slot 3 is replaced.
      const float* x = v.weights;
      int slot;
      if (x[1] > x[0])
        slot = x[3] > x[2] ? (x[0] > x[2] ? 2 : 0) : (x[3] > x[0] ? 0 : 3);
      else
        slot = x[3] > x[2] ? (x[1] > x[2] ? 2 : 1) : (x[3] > x[1] ? 1 : 3);
      v.weights[slot] = w;
      v.bones[slot] = uint8_t(currentBone);
      Warning("More than 4 bones in vertex of object '%s'", currentMesh->objectName.CStr());
    }
    return 0;
  });
}

// Puts the groups found in both sets into result and returns their number; 0 means the two may not
// be smoothed together. The result is emptied first, so it must not be the same object as a or b.
int RTXLoader::IntersectSmoothingGroups(RTX_SmoothingSet& result, const RTX_SmoothingSet& a,
                                        const RTX_SmoothingSet& b) {
  result.count = 0;
  for (int j = 0; j < b.count; ++j)
    for (int i = 0; i < a.count; ++i) {
      if (a.groups[i] != b.groups[j]) continue;
      if (result.count == 8) {
        Warning("too many smoothing groups");
        return result.count;
      }
      result.groups[result.count++] = b.groups[j];
    }
  return result.count;
}

// Returns the index of the built vertex for one face corner, either an existing split of the
// source vertex or a new one. Each coordinates row holds a t-vertex index, its slot and the set it
// feeds. A split is reused if material and coordinates are equal and a smoothing group is shared;
// the corner's weighted normal is then added to it.
int RTXLoader::AddMeshVertex(int source, const RTX_SmoothingSet& smoothing, const Vec3& normal, int materialKey,
                             const int (*coordinates)[3], int coordinateCount) {
  RTX_SourceVertex& s = sourceVertices[std::size_t(source)];
  for (int n = 0; n < s.splitCount; ++n) {
    RTX_BuildVertex& b = buildVertices[s.splits[n]];
    if (b.materialKey != materialKey) continue;
    bool same = true;
    for (int c = 0; c < coordinateCount && same; ++c) {
      const Vec3& t = slots[coordinates[c][1]].vertices[std::size_t(coordinates[c][0])];
      const float* uv = b.uv[coordinates[c][2]];
      same = uv[0] == t.x && uv[1] == t.y;
    }
    if (!same) continue;
    RTX_SmoothingSet common;
    // A corner without smoothing groups never matches here, so its face gets vertices of its own
    // and looks flat.
    if (IntersectSmoothingGroups(common, b.smoothing, smoothing) == 0) continue;
    // The split keeps just the groups common to its faces. One with groups 1 and 2 that takes in a
    // face with 2 and 3 is left with 2; a later face with group 1 alone then gets a new split.
    b.smoothing = common;
    b.normalSum = {b.normalSum.x + normal.x, b.normalSum.y + normal.y, b.normalSum.z + normal.z};
    ++b.contributions;
    return s.splits[n];
  }
  // At 128 splits the list of this source vertex is full, so the corner is added to its first
  // split.
  if (s.splitCount >= 128) {
    Warning("Too many smoothing groups on vertex %i!", source);
    RTX_BuildVertex& b = buildVertices[s.splits[0]];
    b.normalSum = {b.normalSum.x + normal.x, b.normalSum.y + normal.y, b.normalSum.z + normal.z};
    ++b.contributions;
    return s.splits[0];
  }
  if (buildVertices.size() >= buildVertices.capacity() || buildVertices.size() >= 65536)
    Error("Vertex buffer too small!");
  if (s.splitCount > 0) ++duplicatedVertices;
  RTX_BuildVertex b;
  b.position = s.position;
  std::memcpy(b.weights, s.weights, sizeof b.weights);
  std::memcpy(b.bones, s.bones, sizeof b.bones);
  b.smoothing = smoothing;
  b.normalSum = normal;
  b.contributions = 1;
  b.materialKey = int16_t(materialKey);
  const int index = int(buildVertices.size());
  // The vertex goes in without texture coordinates; BuildMeshes writes them right after this call
  // returns. Weights and bones are copied as they are now, which is why they are normalised before
  // the faces are walked.
  buildVertices.push_back(b);
  s.splits[s.splitCount++] = uint16_t(index);
  return index;
}

// Turns the arrays filled by ReadMeshBlock into the device mesh of currentMesh. The steps depend
// on each other: the material's maps decide the texture sets, these decide where vertices split,
// and the number of splits and used materials sizes the device mesh that is filled last.
void RTXLoader::BuildMeshes() {
  RVM_Mesh& mesh = *currentMesh;

  // 1. A name of its own in this file.
  RTX_MeshLoadInfo* info = meshLoadInfo.Insert(mesh.objectName);
  // Insert gives null for a name already taken. The suffix is added to the name as it stands, so
  // "Box" becomes "Box __1__", and another is appended if that is taken too.
  while (!info) {
    Warning("Multiple mesh objects with the same name: '%s'", mesh.objectName.CStr());
    ++g_duplicateNameCounter;
    String suffix;
    suffix.Format(" __%i__", g_duplicateNameCounter);
    mesh.objectName = (std::string(mesh.objectName.CStr()) + suffix.CStr()).c_str();
    info = meshLoadInfo.Insert(mesh.objectName);
  }
  info->materialRef = materialRef;
  info->mesh = &mesh;
  for (int i = 0; i < 4; ++i) info->wireframeColour[i] = wireframeColour[i];

  // 2. The vertex format from the bone slots.
  int boneSlots = mesh.boneSlots;
  if (boneSlots == 1) {
    Warning("Only one bone in object %s", mesh.objectName.CStr());
    boneSlots = 2;
  }
  if (boneSlots > 4 || boneSlots < 0) {
    Error("Invalid number of weightings: %i", boneSlots);
    return;
  }
  // Indexed by bones per vertex. With the last beta holding four bone numbers, one place goes to
  // them: three bones use XYZB3, which is two float weights and the numbers, and the third weight
  // is implied as one minus the others.
  static const uint32_t kPositionFormats[5] = {D3DFVF_XYZ, D3DFVF_XYZ, D3DFVF_XYZB2, D3DFVF_XYZB3, D3DFVF_XYZB4};
  uint32_t format = kPositionFormats[boneSlots] | D3DFVF_NORMAL;
  if (boneSlots > 0) format |= D3DFVF_LASTBETA_UBYTE4;
  if (optionBit3) format |= D3DFVF_DIFFUSE | D3DFVF_SPECULAR;

  // 3. Texture-coordinate sets come from the material's maps, one per mapping channel (the
  // reflection map has a set of its own); without a material there is none. A reference
  // beyond the material list counts as none.
  RTX_MaterialInfo* material =
      materialRef >= 0 && materialRef < int(materials.size()) ? materials[std::size_t(materialRef)].get() : nullptr;
  // Holds two things in turn: while the maps are visited, the mapping channel minus one; after the
  // loop further down, the slot that supplies the set. -1 means no slot throughout, and such a set
  // is filled with zeros.
  int setToSlot[8];
  for (int& entry : setToSlot) entry = -1;
  int setCount = 0;
  int channelKeys[8];
  if (material) {
    LoadMaterialMaps(*material);
    auto visit = [&](RTX_MaterialInfo& m) {
      for (RTX_MapInfo& map : m.maps) {
        // Maps with the same key share a set: channels 1, 2, 1 give sets 0, 1, 0. The reflection
        // map's key 0 becomes -1 in setToSlot, so it reads no coordinates from the file.
        const int key = map.kind == 2 ? 0 : map.mappingChannel;
        int set = -1;
        for (int i = 0; i < setCount; ++i)
          if (channelKeys[i] == key) set = i;
        // The vertex format carries at most six sets; further channels get none.
        if (set < 0 && setCount < 6) {
          set = setCount++;
          channelKeys[set] = key;
          setToSlot[set] = key - 1;
        }
        map.set = set;
        if (map.kind == 2) mesh.reflectionSet = setCount - 1;
      }
    };
    for (auto& sub : material->submaterials) visit(*sub);
    visit(*material);
    // None of the maps asks for coordinates but the file supplies some, so one set is made as if
    // for channel 1.
    if (setCount == 0 && slotIndex > 0) {
      setCount = 1;
      setToSlot[0] = 0;
    }
  }
  for (int set = 0; set < setCount; ++set) {
    const int e = setToSlot[set];
    if (e < 0) {
      // Any other negative value, such as the -2 that comes from channel -1, falls back to the
      // first slot.
      if (e != -1) setToSlot[set] = 0;
      continue;
    }
    // A channel that no slot carries also takes slot 0. If that slot is empty, the size checks
    // below leave the coordinates out.
    int found = 0;
    for (int slot = 0; slot < slotIndex; ++slot)
      if (slots[slot].channel == e + 1) {
        found = slot;
        break;
      }
    setToSlot[set] = found;
  }
  mesh.mappingChannelCount = setCount;
  // The vertex format counts its texture sets from bit 8 up: two sets give 0x200, which is
  // D3DFVF_TEX2.
  if (setCount > 0) format |= uint32_t(setCount) << 8;

  // 4. and 5. Blend mode and weights.
  mesh.boneSlots = boneSlots;
  mesh.UpdateBlendMode();
  if (mesh.GetBoneCount() > 0 && boneSlots > 0) {
    for (RTX_SourceVertex& v : sourceVertices) {
      float sum = 0;
      for (int i = 0; i < boneSlots; ++i) sum += v.weights[i];
      // The last weight is not stored but follows from the others, so they have to add up to one:
      // 0.6 and 0.2 become 0.75 and 0.25. A vertex without weights is tied wholly to the first
      // bone.
      if (sum != 0) {
        for (int i = 0; i < boneSlots; ++i) v.weights[i] /= sum;
      } else {
        v.weights[0] = 1;
        std::memset(v.bones, 0, sizeof v.bones);
      }
    }
  }

  // 6. The build buffer and, for a material with submaterials, the table that gives each
  // used submaterial its attribute.
  buildVertices.clear();
  // Each corner adds one vertex at most, so three per face is enough and the buffer does not move
  // while faces are added.
  buildVertices.reserve(std::size_t(faceCount) * 3);
  duplicatedVertices = 0;
  int attributesUsed = 0;
  int dropped = 0;
  const int submaterialCount = material ? material->declaredSubmaterials : 0;
  std::vector<int>& remap = info->remap;
  remap.clear();
  if (submaterialCount > 0) {
    // The declared count sizes the table; a count the file cannot back is refused.
    if (submaterialCount > 65536) {
      Error("Invalid number of submaterials: %i", submaterialCount);
      return;
    }
    remap.assign(std::size_t(submaterialCount), -1);
  }

  // 7. Faces in file order.
  for (int f = 0; f < faceCount; ++f) {
    RTX_Face& face = faces[std::size_t(f)];
    if (submaterialCount <= 0) {
      face.materialId = 0;
    } else {
      long long id = face.materialId;
      // Wraps a negative id around from the end: with 3 submaterials, -1 gives 3 - 1 = 2, and -3
      // gives 3, which the next line turns into 0. The wider type keeps -id from overflowing for
      // the smallest int.
      if (id < 0) id = submaterialCount - (-id % submaterialCount);
      face.materialId = int(id % submaterialCount);
    }
    // A later vertex count may have shrunk the list the corners were checked against.
    for (uint16_t corner : face.vertices)
      if (corner >= sourceVertices.size()) {
        Error("Invalid vertex index %i in face %i", int(corner), f);
        return;
      }
    const Vec3& a = sourceVertices[face.vertices[0]].position;
    const Vec3& b = sourceVertices[face.vertices[1]].position;
    const Vec3& c = sourceVertices[face.vertices[2]].position;
    Vec3 n = Cross((b - a), (c - a));
    const float length = Length(n);
    // Faces without area have no normal, and the negated test catches a length that is not a
    // number. Attribute -1 marks the face, so it adds no vertices and is passed over when the
    // indices are written.
    if (!(length > 0) || !std::isfinite(length)) {
      if (reportLevel >= 10) Warning("Invalid face %i in mesh '%s'", f, mesh.objectName.CStr());
      face.attribute = -1;
      ++dropped;
      continue;
    }
    n = {n.x / length, n.y / length, n.z / length};
    const Vec3 corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
      Vec3 e1 = (corners[(k + 1) % 3] - corners[k]);
      Vec3 e2 = (corners[(k + 2) % 3] - corners[k]);
      const float l1 = Length(e1), l2 = Length(e2);
      // The normal is weighted by the corner's angle, so that the way a flat area is cut into
      // triangles does not tilt the sum: two 45 degree corners count as much as one of 90. The
      // clamp matters because rounding can push the value past 1, where acos has no result.
      float dot = l1 > 0 && l2 > 0 ? (e1.x * e2.x + e1.y * e2.y + e1.z * e2.z) / (l1 * l2) : 1;
      dot = dot > 1 ? 1 : (dot < -1 ? -1 : dot);
      const float angle = std::acos(dot);
      const Vec3 weighted{n.x * angle, n.y * angle, n.z * angle};
      int coordinates[8][3];
      int coordinateCount = 0;
      for (int set = 0; set < setCount; ++set) {
        const int slot = setToSlot[set];
        // The slot must cover this face: face 10 needs 33 entries. The next check compares the
        // index with the list as it is now, as a later count may have resized it.
        if (slot < 0 || slots[slot].faces.size() < std::size_t(f + 1) * 3) continue;
        if (slots[slot].faces[std::size_t(f) * 3 + std::size_t(k)] >= slots[slot].vertices.size()) continue;
        coordinates[coordinateCount][0] = slots[slot].faces[std::size_t(f) * 3 + std::size_t(k)];
        coordinates[coordinateCount][1] = slot;
        coordinates[coordinateCount][2] = set;
        ++coordinateCount;
      }
      const int built = AddMeshVertex(face.vertices[k], face.smoothing, weighted, face.materialId, coordinates,
                                      coordinateCount);
      face.buildVertices[k] = built;
      RTX_BuildVertex& v = buildVertices[std::size_t(built)];
      for (int set = 0; set < setCount; ++set) {
        const int slot = setToSlot[set];
        if (slot < 0) continue;
        v.hasCoordinates = 1;
        if (slots[slot].faces.size() < std::size_t(f + 1) * 3) continue;
        if (slots[slot].faces[std::size_t(f) * 3 + std::size_t(k)] >= slots[slot].vertices.size()) continue;
        const Vec3& t = slots[slot].vertices[slots[slot].faces[std::size_t(f) * 3 + std::size_t(k)]];
        v.uv[set][0] = t.x;
        v.uv[set][1] = t.y;
      }
    }
    if (!remap.empty()) {
      int& entry = remap[std::size_t(face.materialId)];
      // Attributes are handed out at first use: ids 4, 1, 4 give 0, 1, 0, so unused submaterials
      // take none.
      if (entry == -1) entry = attributesUsed++;
      face.attribute = entry;
    } else {
      face.attribute = 0;
    }
  }
  if (duplicatedVertices > 0 && reportLevel >= 10)
    Warning("%i vertices duplicated in mesh '%s'", duplicatedVertices, mesh.objectName.CStr());

  // 9. Splits that share a smoothing group exchange their normals, pairwise.
  for (RTX_SourceVertex& s : sourceVertices) {
    if (s.splitCount < 2) continue;
    // Splits made for a different material or texture seam still look smooth if they share a
    // group. The sums are gathered in copies so that each pair exchanges its original values:
    // where the second split shares with the first and the third, but those two share nothing, the
    // third must not receive the first's normal through it.
    std::vector<int16_t> counts(s.splitCount);
    std::vector<Vec3> sums(s.splitCount);
    for (int i = 0; i < s.splitCount; ++i) {
      counts[std::size_t(i)] = buildVertices[s.splits[i]].contributions;
      sums[std::size_t(i)] = buildVertices[s.splits[i]].normalSum;
    }
    for (int i = 0; i < s.splitCount; ++i)
      for (int j = i + 1; j < s.splitCount; ++j) {
        const RTX_BuildVertex& p = buildVertices[s.splits[i]];
        const RTX_BuildVertex& q = buildVertices[s.splits[j]];
        RTX_SmoothingSet common;
        if (IntersectSmoothingGroups(common, p.smoothing, q.smoothing) == 0) continue;
        counts[std::size_t(i)] = int16_t(counts[std::size_t(i)] + q.contributions);
        sums[std::size_t(i)] = {sums[std::size_t(i)].x + q.normalSum.x, sums[std::size_t(i)].y + q.normalSum.y,
                                sums[std::size_t(i)].z + q.normalSum.z};
        counts[std::size_t(j)] = int16_t(counts[std::size_t(j)] + p.contributions);
        sums[std::size_t(j)] = {sums[std::size_t(j)].x + p.normalSum.x, sums[std::size_t(j)].y + p.normalSum.y,
                                sums[std::size_t(j)].z + p.normalSum.z};
      }
    for (int i = 0; i < s.splitCount; ++i) {
      buildVertices[s.splits[i]].contributions = counts[std::size_t(i)];
      buildVertices[s.splits[i]].normalSum = sums[std::size_t(i)];
    }
  }

  // 10. and 11. The device mesh.
  if (remap.empty()) attributesUsed = 1;
  // Happens when the mesh has no faces or all of them were dropped for lack of area.
  if (buildVertices.empty()) {
    Error("Mesh without vertices: '%s'", mesh.objectName.CStr());
    return;
  }
  mesh.CreateDeviceMesh(nullptr, faceCount - dropped, int(buildVertices.size()), attributesUsed, format, optionBit4,
                        mesh.GetBoneCount(), true, false);
  info->attributesUsed = attributesUsed;

  // 12. Materials per attribute; each mesh texture shares its material's images and takes
  // the texture-coordinate sets of the maps.
  auto assign = [&](int attribute, RTX_MaterialInfo& m) {
    LoadMaterialMaps(m);
    mesh.SetMaterial(attribute, m.material);
    mesh.SetTexture(attribute, m.texture);
    RVM_Texture* texture = mesh.GetTexture(attribute);
    for (std::size_t stage = 0; texture && stage < m.maps.size() && stage < RVM_Texture::kStages; ++stage)
    {
      // The stage records come over also when there are no images to share.
      texture->GetMapInfo(int(stage)) = m.texture.GetMapInfo(int(stage));
      texture->SetStageFileName(int(stage), m.texture.GetStageFileName(int(stage)));
      // Has to follow the copy of the stage record, which would overwrite it. The set number is
      // valid for this mesh, since the maps are numbered anew for each mesh that is built.
      texture->GetMapInfo(int(stage)).texCoordIndex = int16_t(m.maps[stage].set);
    }
    for (std::size_t stage = 0; stage < m.maps.size(); ++stage) {
      RTX_TextureName name;
      name.meshName = mesh.objectName;
      name.attribute = attribute;
      name.stage = int(stage);
      name.set = m.maps[stage].set;
      name.bitmap = m.maps[stage].bitmap;
      textureNames.push_back(name);
    }
  };
  if (!material) {
    mesh.SetMaterial(0, DefaultMaterial(wireframeColour));
  } else if (submaterialCount <= 0) {
    assign(0, *material);
  } else {
    for (int a = 0; a < attributesUsed; ++a)
      for (int m = 0; m < submaterialCount; ++m) {
        // Looks up the submaterial that was given this attribute. Each used attribute appears once
        // in the table, so the search can stop at the first hit.
        if (remap[std::size_t(m)] != a) continue;
        // A submaterial that the file declares but does not list counts as absent.
        if (m < int(material->submaterials.size()))
          assign(a, *material->submaterials[std::size_t(m)]);
        else
          mesh.SetMaterial(a, DefaultMaterial(wireframeColour));
        break;
      }
  }

  // 13. and 14. Indices, attributes and vertices.
  mesh.LockBuffers(0);
  int written = 0;
  for (const RTX_Face& face : faces) {
    // Counting the written faces apart from the source faces closes the gaps left by dropped ones
    // and ends at the face count passed to CreateDeviceMesh.
    if (face.attribute < 0) continue;
    uint16_t* indices = mesh.Face(written);
    for (int k = 0; k < 3; ++k) indices[k] = uint16_t(face.buildVertices[k]);
    *mesh.Attribute(written) = uint32_t(face.attribute);
    ++written;
  }
  Vec3 low{0, 0, 0}, high{0, 0, 0};
  for (std::size_t i = 0; i < buildVertices.size(); ++i) {
    const RTX_BuildVertex& v = buildVertices[i];
    const int n = int(i);
    *mesh.Position(n) = v.position;
    float* uv = setCount > 0 ? mesh.TexCoords(n) : nullptr;
    for (int set = 0; set < setCount; ++set) {
      const bool has = v.hasCoordinates && setToSlot[set] >= 0;
      uv[set * 2] = has ? v.uv[set][0] : 0;
      uv[set * 2 + 1] = has ? v.uv[set][1] : 0;
    }
    Vec3 normal = v.normalSum;
    const float count = v.contributions > 0 ? float(v.contributions) : 1;
    normal = {normal.x / count, normal.y / count, normal.z / count};
    const float length = Length(normal);
    // Normals of opposite faces can cancel out, and dividing by a zero length would store values
    // that are not numbers.
    if (length > 0) {
      normal = {normal.x / length, normal.y / length, normal.z / length};
    } else {
      if (reportLevel >= 10) Warning("Zero normal sum in object %s!", mesh.objectName.CStr());
      normal = {0, 0, 0};
    }
    *mesh.Normal(n) = normal;
    if (boneSlots > 0) {
      std::memcpy(mesh.BoneNumbers(n), v.bones, 4);
      // One weight fewer than there are bones, to match the format chosen above.
      for (int w = 0; w < boneSlots - 1; ++w) mesh.Weights(n)[w] = v.weights[w];
    }
    if (i == 0) {
      // The bounds start at the first vertex; starting at zero would always pull the origin into
      // the box.
      low = high = v.position;
    } else {
      low = {std::fmin(low.x, v.position.x), std::fmin(low.y, v.position.y), std::fmin(low.z, v.position.z)};
      high = {std::fmax(high.x, v.position.x), std::fmax(high.y, v.position.y), std::fmax(high.z, v.position.z)};
    }
  }

  // 15. and 16. Bounds.
  const Vec3 centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
  float radius = 0;
  // The sphere sits at the middle of the box and reaches to the farthest vertex, which is at most
  // as far as the box's corners.
  for (const RTX_BuildVertex& v : buildVertices) radius = std::fmax(radius, Length((v.position - centre)));
  mesh.UnlockBuffers();
  mesh.SetBox(low, high);
  mesh.SetSphere(centre, radius);
  if (mesh.GetBoneCount() > 0) {
    mesh.clipMode = 0;
    skinnedMesh = true;
  } else {
    mesh.clipMode = 3;
  }

  // 17. Sorted by attribute.
  mesh.Optimize();
  mesh.bones.Compact();
  // The built vertices are now in the device mesh. The source vertices, faces and slots stay
  // allocated until FreeMeshBuffers.
  buildVertices.clear();
  buildVertices.shrink_to_fit();
}
