#pragma once
// The body-part variants of a model type. A creature model is one scene holding every variant
// of every body part; a type's table names, per part, the meshes of its variants and the
// exchangeable texture sets each part may wear. Scene objects of the type point at the table
// and keep their own selection (one mesh and one texture variant per part).

#include <cstdint>
#include <memory>

#include "core/String.h"
#include "core/Vector.h"
#include "engine/gfx/RVM_Texture.h"

class RVM_Mesh;
class RVM_3dObject;
class ErrorClass;

// Body parts as scripts and equipment address them (1 to 9), and their rows in the table.
enum BodyPart : int {
  kPartUpperBody = 1,
  kPartLowerBody = 2,
  kPartHands = 3,
  kPartHead = 4,
  kPartBoots = 5,
  kPartBeard = 6,
  kPartHair = 7,
  kPartBelt = 8,
  kPartEyeGlow = 9,
};
inline constexpr int kBodyPartCount = 9;
// The mesh row of a part (-1 for the boots, which only texture the lower body, and for an
// unknown part), and its texture table (-1 for an unknown part).
int BodyPartMeshRow(int part);
int BodyPartTextureTable(int part);

// One exchangeable texture set: the diffuse, "_spec", "_selfillum", "_light" and "_opa" files,
// and the texture they load into (on first use).
struct TextureSetEntry {
  enum { kDiffuse, kSpecular, kSelfIllum, kLightMap, kOpacity, kFileCount };
  String files[kFileCount];
  std::unique_ptr<RVM_Texture> texture;

  bool IsEmpty() const;
  // Loads the files into the texture unless it holds an image already; a missing diffuse file
  // gives a grey 4 x 4 placeholder, a missing further map is left out. Warnings name the
  // reporter (the object that shows the set).
  void LoadTextures(ErrorClass& reporter, const char* objectName);
  // The entry's stage images onto the mesh texture (stage 0 only when the entry has one; the
  // further stages are cleared where the entry has none).
  void CopyStagesTo(RVM_Texture& meshTexture);
};

struct MeshVariantSlot {
  String name;
  RVM_Mesh* mesh = nullptr;  // in the type's scene, not owned
};

struct MeshVariantTable {
  static constexpr int kMeshRows = 8, kTextureTables = 9, kSlots = 99;
  // The highest variant number a setter accepts (-1 selects no mesh).
  static constexpr int kMaxVariant = kSlots - 1;

  MeshVariantSlot meshes[kMeshRows][kSlots];
  TextureSetEntry textures[kTextureTables][kSlots];
  String centerObjectName;                // "CenterObj"
  RVM_3dObject* centerObject = nullptr;   // in the type's scene
  int32_t highestUsedSlot = 0;
  Vec3 basePoint;                         // the model's base point ("autoPos")
  Vec3 centerOffset;                      // "CenterPos"
  // Shader parameters of the type ("fParam1" .. "fParam8", "vParam1" .. "vParam8").
  struct FloatParam {
    float value = 0;
    uint8_t set = 0;
  } floatParams[8];
  struct VectorParam {
    float value[3] = {0, 0, 0};
    uint8_t set = 0;
  } vectorParams[8];

  // The highest slot with a mesh in any row or a texture file in the tables of the eight mesh
  // parts; unchanged when no slot is used.
  void UpdateUsedSlots();
};
