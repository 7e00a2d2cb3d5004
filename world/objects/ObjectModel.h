#pragma once
// The model data of one 3D-object or creature type: its scenes, its variant table with the
// centre, and its shadow texture. Built once per configuration entry and shared (never
// copied) by the type's template and every element made from it, so it lives until the last
// of them is gone.

#include <cstdint>
#include <memory>

#include "core/String.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/scene/RVM_3dScene.h"
#include "world/objects/MeshVariantTable.h"

struct ObjectModel {
  int32_t entry = -1;  // configuration entry number
  String file;         // "sFile"
  String backFile;     // "sFileBack"
  std::unique_ptr<RVM_3dScene> scene;
  std::unique_ptr<RVM_3dScene> backScene;
  MeshVariantTable table;
  std::unique_ptr<RVM_Texture> shadowTexture;
};
