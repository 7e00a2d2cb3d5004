#pragma once
// Shader effects and the per-entry parameter sets of the shader configuration. An effect file
// declares its parameters, each bound to a semantic, and its techniques:
//
//   float  fParam1 : fParam1;               a parameter with the semantic "fParam1"
//   float4x4 Bones[20] : WORLDMATRIXARRAY;  an array parameter of 20 elements
//   technique Main { pass P0 { } }
//
// Until effects are compiled for the device, an effect is its parsed declarations: it fails
// when the file cannot be read, its braces do not balance or it declares no technique.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/RVM_Base.h"

class RVM_ShaderEffect : public RVM_Base {
 public:
  RVM_ShaderEffect();

  // Reads and parses the file; false (and the effect marked failed) when it does not build.
  bool Load(const char* file);
  bool IsFailed() const { return failed; }

  // A handle (1 and above) of the parameter with that semantic, compared without regard to
  // case; 0 when the effect has none.
  int FindParameterBySemantic(const char* semantic) const;
  // Elements of an array parameter, 0 for a single value, -1 for an invalid handle.
  int GetElementCount(int handle) const;
  // Stores the value of a parameter; false for an invalid handle.
  bool SetVector(int handle, const float value[4]);
  bool SetFloat(int handle, float value);
  const float* GetValue(int handle) const;

  int GetTechniqueCount() const { return int(techniques.size()); }
  bool HasTechnique(int index) const { return index >= 0 && index < GetTechniqueCount(); }
  bool SetTechnique(int index);
  int GetTechnique() const { return technique; }
  // Keeps the stored technique when it validates, else takes the first that does; false
  // when none does.
  bool SelectTechnique();

  // The effect saves and restores the device states around its passes.
  bool restoreStates = false;
  // Per-draw options: the effect sets the world matrix and the material of each draw.
  bool setsWorldMatrix = true;
  bool setsMaterial = true;

 private:
  struct Parameter {
    std::string name;
    std::string semantic;
    int elements = 0;
    float value[4] = {};
  };
  bool Parse(const std::string& text);

  std::vector<Parameter> parameters;
  std::vector<std::string> techniques;
  int technique = -1;
  bool failed = true;
};

// One entry of the shader configuration: an effect with its technique, constant parameters
// and flags.
class ShaderParamSet : public RVM_Base {
 public:
  static constexpr int kParamCount = 8;

  ShaderParamSet();

  // Finds the handles of fParam1 to fParam8, vParam1 to vParam8, "GAMETIME" and "OPACITY"
  // and switches the effect's state restoring on when restoreStates is non-zero.
  void LookUpHandles();

  std::unique_ptr<RVM_ShaderEffect> effect;
  int32_t technique = -1;
  float fParams[kParamCount] = {};
  uint8_t fParamSet[kParamCount] = {};
  float vParams[kParamCount][3] = {};
  uint8_t vParamSet[kParamCount] = {};
  uint8_t transparent = 1;
  int32_t restoreStates = 3;
  int32_t rank = 0;
  uint8_t invalid = 0;
  int32_t fParamHandles[kParamCount] = {};
  int32_t vParamHandles[kParamCount] = {};
  int32_t gameTimeHandle = 0;
  int32_t opacityHandle = 0;
};

// Loads the effect file into the entry and looks up its handles; false when the effect did
// not build (the entry then has no usable effect).
bool LoadShaderEffect(const char* file, ShaderParamSet& entry);

// The graphics layer's fixed-function emulation shader (null: none) and the element count of
// its world-matrix array (-1 when it has none); the standard map shader.
extern ShaderParamSet* g_FixedFunctionShader;
extern int g_WorldMatrixArrayCount;
extern ShaderParamSet* g_StandardMapShader;
void SetFixedFunctionShader(ShaderParamSet* entry);
