#pragma once
// Shader effects: an effect file compiled once and shared by every RVM_ShaderEffect that
// loads it (through the graphics object's effect manager), its parameters bound by semantic
// to the engine's values, its techniques validated (the first that builds is used), and its
// passes run with their render-target annotations. ShaderParamSet is one entry of the shader
// configuration: an effect with free parameters that game code sets per object.
//
// The file's syntax is the D3DX effect stand-in's (platform/d3d9/D3DXEffect.h). Handles of
// this class are the effect's parameter positions plus 1; 0 names no parameter.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/RVM_Matrix.h"
#include "engine/gfx/RVM_ResourceManager.h"
#include "platform/d3d9/D3DXEffect.h"

class RVM_Gfx;

// The semantics an effect may bind, in the order of the shared record's handle table.
enum RVM_EffectSemantic : int {
  kSemWorldViewProjection,
  kSemWorldView,
  kSemWorld,
  kSemWorldInverseTranspose,
  kSemView,
  kSemViewInverse,
  kSemProjection,
  kSemViewProjection,
  kSemViewPosition,
  kSemDiffuseMap,
  kSemIsDiffuseMap,
  kSemLightMap,
  kSemIsLightMap,
  kSemSelfIllumMap,
  kSemIsSelfIllumMap,
  kSemSpecularMap,
  kSemIsSpecularMap,
  kSemOpacityMap,
  kSemIsOpacityMap,
  kSemNormalMap,
  kSemIsNormalMap,
  kSemReflectionMap,
  kSemReflectionMapType,
  kSemReflectionMapAmount,
  kSemTransformReflectionMap,
  kSemTime,
  kSemElapsedTime,
  kSemGameTime,
  kSemRandom,
  kSemFogStartEnd,
  kSemInvViewPortDim,
  kSemTexCoordIndex,
  kSemTextureMatrix,
  kSemOpacity,
  kSemDiffuseMaterial,
  kSemAmbientMaterial,
  kSemSpecularMaterial,
  kSemSpecularPower,
  kSemEmissiveMaterial,
  kSemNumDirectionalLights,
  kSemNumOmniLights,
  kSemOmniLightPosition,
  kSemOmniLightDiffCol,
  kSemOmniLightSpecCol,
  kSemOmniLightAmbiCol,
  kSemOmniLightAttenuation,
  kSemDirectionalLightDirection,
  kSemDirectionalLightDiffCol,
  kSemDirectionalLightSpecCol,
  kSemAmbientColor,
  kSemNumBlendWeights,
  kSemWorldMatrixArray,
  kSemScreenCopy,
  kSemanticCount
};
// The semantic names in the order above.
extern const char* const kEffectSemanticNames[kSemanticCount];

// A pass's render target: none, a quarter-size screen buffer, a screen buffer, the target
// that was set before the pass, the custom target of the graphics object.
enum RVM_PassTarget : uint8_t { kPassNoTarget, kPassQuarterBuffer, kPassScreenBuffer, kPassInitial, kPassCustom };

struct RVM_EffectPassInfo {
  uint8_t targetKind = kPassNoTarget;
  uint8_t bufferIndex = 0;  // 0-based
  uint8_t initPass = 0;
  uint8_t noVertexShader = 0;
  uint8_t hasClearColour = 0;
  D3DCOLOR clearColour = 0xFF000000u;
};

struct RVM_EffectTechniqueInfo {
  D3DXHANDLE handle = nullptr;
  int passCount = 0;
  std::vector<RVM_EffectPassInfo> passes;
  bool usesVertexShader = false;
  bool usesPixelShader = false;
  // The technique's annotation "OwnTexCoords" (non-zero): texture stage n reads the vertex's
  // coordinate set n.
  bool ownTexCoordSets = false;
};

// What every effect object loading one file shares.
struct RVM_ShaderEffectRecord {
  static constexpr int kNamedTextureLimit = 16;
  ID3DXEffect* effect = nullptr;
  int semantics[kSemanticCount] = {};
  int textureMatrixCount = 0;
  int worldMatrixArrayCount = 0;
  struct NamedTexture {
    int parameter;
    D3DXHANDLE annotation;
  };
  NamedTexture namedTextures[kNamedTextureLimit] = {};
  int namedTextureCount = 0;
  int screenQuarterBuffers[3] = {};
  int screenBuffers[2] = {};
  int fParams[8] = {};
  float fDefaults[8] = {};
  int vParams[8] = {};
  float vDefaults[8][4] = {};
  int parameterCount = 0;
  int techniqueCount = 0;
  bool notValid = false;
  std::vector<RVM_EffectTechniqueInfo> techniques;
  std::string file;

  ~RVM_ShaderEffectRecord();
};

class RVM_ShaderEffect : public RVM_ResourceBase {
 public:
  RVM_ShaderEffect();
  RVM_ShaderEffect(const RVM_ShaderEffect&) = delete;
  RVM_ShaderEffect& operator=(const RVM_ShaderEffect&) = delete;
  ~RVM_ShaderEffect() override;

  // Loads the file without throwing: through the program's graphics object (shared, compiled
  // for its device) when it has a device, else read only (no technique validates). False,
  // with a warning, when the file is missing or does not build.
  bool Load(const char* file);
  // No effect is loaded (the last load failed or none was made).
  bool IsFailed() const;
  // The record exists, holds an effect and some technique validated.
  bool IsValid() const override;
  RVM_ShaderEffectRecord* GetRecord() const;
  RVM_Gfx* GetGfx() const { return gfx; }

  // --- parameters --------------------------------------------------------------------------
  int FindParameterBySemantic(const char* semantic) const;
  int GetHandleBySemantic(const char* semantic) const { return FindParameterBySemantic(semantic); }
  int GetParameterByName(const char* name) const;
  // Elements of an array parameter, 0 for a single value, -1 for an invalid handle.
  int GetElementCount(int handle) const;
  bool GetParameterDesc(int handle, D3DXPARAMETER_DESC& desc) const;
  // The first four numbers of a parameter (null for an invalid handle).
  const float* GetValue(int handle) const;
  // Quiet setters: false for an invalid handle or a refused value; SetFloat stores (v, 0, 0, 0).
  bool SetVector(int handle, const float value[4]);
  bool SetFloat(int handle, float value);
  // Reporting setters: a refused value is an Error ("Can not SetParameter :%s").
  void SetBool(int handle, bool value);
  void SetInt(int handle, int value);
  void SetFloatChecked(int handle, float value);
  void SetVector(int handle, float x, float y, float z, float w);
  void SetVector3(int handle, float x, float y, float z) { SetVector(handle, x, y, z, 0.0f); }
  void SetVector2(int handle, float x, float y) { SetVector(handle, x, y, 0.0f, 0.0f); }
  void SetMatrix(int handle, const RVM_Matrix& matrix);
  // count vectors of four floats ("Can not SetArray :%s").
  void SetArray(int handle, const float* vectors, int count);
  void SetMatrixArray(int handle, const RVM_Matrix* matrices, int count);
  void SetIntArray(int handle, const int32_t* values, int count);
  void SetTexture(int handle, IDirect3DTexture9* texture);
  bool GetInt(int handle, int& value) const;
  // Free parameters 1 to 8; 0 when the index is outside or the effect lacks the parameter.
  int SetFParam(int index, float value);
  int SetVParam(int index, float x, float y, float z);

  // --- techniques and passes ---------------------------------------------------------------
  int GetTechniqueCount() const;
  bool HasTechnique(int index) const { return index >= 0 && index < GetTechniqueCount(); }
  // Stores the index (the technique is set on the effect when it validates).
  bool SetTechnique(int index);
  bool SetTechniqueIndex(int index) { return SetTechnique(index); }
  int GetTechnique() const { return technique; }
  // A stored index that validates is used; else the first that validates is set and
  // stored; when none does, the last is set and stored and the result is false.
  bool SelectTechnique();
  // The pass count; the passes begin and end with BeginPass and EndPass.
  int Begin();
  bool BeginPass(int pass);
  void CommitChanges();
  void EndPass();
  void End();
  bool IsInsideBegin() const { return insideBegin; }
  bool GetSaveState() const { return restoreStates; }
  void SetSaveState(bool save) { restoreStates = save; }
  void RequestInitPasses() { firstRun = true; }
  bool UsesVertexShader() const;
  bool UsesPixelShader() const;
  bool PassHasNoVertexShader(int pass) const;
  const RVM_EffectPassInfo* GetPassInfo(int pass) const;
  // Draws with the pass that is begun (see ID3DXEffect::DrawPrimitiveUP).
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t count, const void* vertices, uint32_t stride);

  // Gives the shared record back (freed with its last holder) and returns every field to
  // its initial value.
  void Release();
  // Shares the other effect's record.
  void CopyFrom(const RVM_ShaderEffect& other);

  // Set by RVM_Gfx::LoadShaderEffect.
  void Attach(RVM_ShaderEffectRecord* shared, int id, RVM_ResourceManagerBase* owner, RVM_Gfx* graphics);
  // Binds the semantics, reads the pass annotations and chooses a technique for a record
  // whose effect was just made; the error text, or empty.
  static std::string InitialiseRecord(RVM_ShaderEffectRecord& record);

  // Flags: passes marked InitPass run while firstRun is set; restoreStates is the save-state
  // flag (Begin saves and restores the device states when set); per-draw options of the
  // drawing code follow.
  bool firstRun = true;
  bool restoreStates = true;
  bool insideBegin = false;
  bool sendLights = true;
  bool restoreDefaults = true;
  bool resetTexCoordIndices = true;
  bool setsWorldMatrix = true;
  bool setsMaterial = true;

 private:
  D3DXHANDLE Handle(int handle) const;
  ID3DXEffect* Effect() const;
  void ParameterError(int handle, const char* message);

  RVM_ShaderEffectRecord* record = nullptr;
  // A record made without the graphics object's manager is owned here.
  bool ownsRecord = false;
  RVM_Gfx* gfx = nullptr;
  int technique = -1;
};

// One entry of the shader configuration: an effect with its technique, constant parameters
// and flags.
class ShaderParamSet : public RVM_Base {
 public:
  static constexpr int kParamCount = 8;

  ShaderParamSet();

  // Finds the handles of fParam1 to fParam8 (clearing the set flags), vParam1 to vParam8,
  // "GAMETIME" and "OPACITY"; the effect's save-state flag becomes restoreStates != 0.
  void LookUpHandles();
  // Sends every set free parameter to the effect (committed when inside Begin).
  void Apply();
  // GAMETIME = the game time in seconds.
  void SetGameTime(double seconds);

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
// its world-matrix array (-1 when it has none); the standard map shader. Setting the shader
// also sets the graphics object's emulation effect.
extern ShaderParamSet* g_FixedFunctionShader;
extern int g_WorldMatrixArrayCount;
extern ShaderParamSet* g_StandardMapShader;
void SetFixedFunctionShader(ShaderParamSet* entry);
