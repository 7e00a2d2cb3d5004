#pragma once
// The level's static view, the base of world control: here only the level-wide values the
// game controller reads (size, drop chances). The level view fills in the rest.

#include <cstdint>

class ShaderParamSet;

class VSD_Viewer {
 public:
  virtual ~VSD_Viewer() = default;

  int32_t levelWidth = 0, levelHeight = 0;
  float firstDropChance = 0.0f;
  float secondDropChance = 0.0f;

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
