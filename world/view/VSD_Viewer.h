#pragma once
// The level's static view, the base of world control: here only the level-wide values the
// game controller reads (size, drop chances). The level view fills in the rest.

#include <cmath>
#include <cstdint>

#include "core/String.h"
#include "core/Vector.h"
class ShaderParamSet;

class VSD_Viewer {
 public:
  virtual ~VSD_Viewer() = default;

  int32_t levelWidth = 0, levelHeight = 0;
  float firstDropChance = 0.0f;
  float secondDropChance = 0.0f;

  // --- level configuration ---
  // The values of the level's configuration entry; each key that the entry lacks gives the
  // default below.
  String levelID;
  int32_t levelProgressID = 0;
  int32_t monsterLevelMin = 1, monsterLevelMax = 1;
  bool addHeroLevelToMonsterLevel = false;
  // Monster scaling: two values each.
  float monsterHealth[2] = {1.0f, 0.0f};
  float monsterDamage[2] = {1.0f, 0.0f};
  float monsterArmour[2] = {1.0f, 0.0f};
  float itemMight = 0.0f;
  float gold = 1.0f;
  int32_t floorTextureResolution = 32;
  int32_t lightMap = 1;
  int32_t depotTextureSize = 256;
  int32_t fogOfWar = 1;  // 0 to 3
  int32_t fadeOutWallsIfViewedFromBack = 1;
  int32_t textureOverlap = 1;
  bool terrainCenterVertex = true;
  Vec3 ambientColor{0.0f, 0.0f, 0.0f};
  Vec3 diffuseColor{0.0f, 0.0f, 0.0f};
  Vec3 diffuseDirection{0.57735026f, 0.57735026f, 0.57735026f};  // unit length
  // Derived by SetLevelLightColors.
  bool levelLightOn = false;
  uint8_t diffuseBytes[3] = {0, 0, 0};

  // The level light is on when either colour is not black; the diffuse colour is packed
  // into bytes, each component clamped to 0..1 and rounded.
  void SetLevelLightColors() {
    auto black = [](const Vec3& c) { return c.x == 0.0f && c.y == 0.0f && c.z == 0.0f; };
    levelLightOn = !black(diffuseColor) || !black(ambientColor);
    const float components[3] = {diffuseColor.x, diffuseColor.y, diffuseColor.z};
    for (int i = 0; i < 3; ++i) {
      float c = components[i] < 0.0f ? 0.0f : (components[i] > 1.0f ? 1.0f : components[i]);
      diffuseBytes[i] = uint8_t(std::lround(c * 255.0f));
    }
  }
  // --- shaders of the floor and wall passes (bound by the shader configuration) ---
  // Handles of "WallLightScaleFactor", "WallLightColorArray", "WallLightDirectionArray",
  // "WallSegmentScale", "WallSegmentCount", "WallAmbientCol", "WallMirrorX".
  ShaderParamSet* wallShader = nullptr;
  int32_t wallShaderHandles[7] = {};
  // Handles of "GlobalAmbient", "HeightMapScale", "SpecularPower_PS", "SpecularLevel_PS".
  ShaderParamSet* floorShader = nullptr;
  int32_t floorShaderHandles[4] = {};
  float wallLightScale[2] = {1.0f, 1.0f};
  // Of the fixed-function shader: the wall light intensity arrays, 0 when absent.
  int32_t wallOmniLightIntFactorHandle = 0, wallOmniLightIntFactorCount = 0;
  int32_t wallDirectionLightIntFactorHandle = 0, wallDirectionLightIntFactorCount = 0;
};

// --- level configuration ---
// Engine-wide values that the level's configuration sets: the wall fade-out algorithm and
// the fog value (3 for fog-of-war mode 2, else 1).
inline int32_t g_WallFadeOutAlgorithm = 0;
inline int32_t g_FogOfWarMode = 1;
