#pragma once
// What an element with a 3D object carries besides the generic element: the model it shares
// with its 3D object's prototype and every other copy of it (scenes, variation set, shadow
// texture), its own scale and mirror factors, sort position, shader, emitters and the part
// that takes light. The scene-object classes take these over as their own fields.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/DynaMem.h"
#include "core/String.h"
#include "core/Vector.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/data/EffectEmitterInfo.h"
#include "world/objects/LightCacheRef.h"

class RVM_3dObject;

// One mesh variant of a body part: the mesh's name and the mesh of that name in the model
// scene (none until the names are resolved).
struct MeshVariant {
  String name;
  RVM_3dObject* mesh = nullptr;
};

// One texture variant of a body part: the base, "_spec", "_selfillum", "_light" and "_opa"
// texture names.
struct TextureVariant {
  String names[5];
};

// Mesh and texture variants of a model, its centre and its shader parameters.
struct MeshVariationSet {
  static constexpr int kMeshSlots = 8, kTextureSlots = 9, kVariants = 99;
  // Per body-part slot, variant n at index n - 1; empty until a creature entry names one.
  std::vector<MeshVariant> meshVariants[kMeshSlots];
  std::vector<TextureVariant> textureVariants[kTextureSlots];
  String centerObject;              // "CenterObj"
  float center[3] = {0, 0, 0};      // computed from the centre object
  float centerPos[3] = {0, 0, 0};   // "CenterPos"
  struct FloatParam {
    float value = 0;
    uint8_t set = 0;
  } floatParams[8];                 // "fParam1" .. "fParam8"
  struct VectorParam {
    float value[3] = {0, 0, 0};
    uint8_t set = 0;
  } vectorParams[8];                // "vParam1" .. "vParam8"
};

// Built once per 3D object entry; shared (never copied) by the prototype and its copies, so
// it lives until the last element using it is gone.
struct ObjectModel {
  int32_t entry = -1;               // 3D object entry number
  String file;                      // "sFile"
  String backFile;                  // "sFileBack"
  std::unique_ptr<RVM_3dScene> scene;
  std::unique_ptr<RVM_3dScene> backScene;
  MeshVariationSet variations;
  std::unique_ptr<RVM_Texture> shadowTexture;
};

// The part of a scene object or wall that takes light.
struct IlluminationData {
  uint8_t lightMode = 0;            // "ConstantIllum"
  uint8_t ownLightOnly = 0;         // "FixIllum"
  uint8_t ownColor[4] = {0, 0, 0, 0};  // "IllumCol" (red, green, blue, alpha)
  float ownDirection[3] = {0, 0, 0};   // "IllumDir"
  uint8_t brightness = 0;           // "AmbiIllum"
  String filter;                    // "NotIllumBy"
  LightCacheRef lightCache;         // the lights the level view found for the object
};

struct SceneObjectData {
  std::shared_ptr<ObjectModel> model;
  int32_t objectIndex = -1;         // 3D object index (10000 + entry for creature models)
  float scale[3] = {1, 1, 1};
  float mirror[3] = {1, 1, 1};
  float sortPos[3] = {0, 0, 0};
  String shader;
  int16_t floorMode = 0;
  DynaMem<EffectEmitterInfo, 2, 1> emitters;
  IlluminationData illumination;
};
