#pragma once
// Stands in for D3DX 9's effects (d3dx9effect.h): an effect file read, its shader code
// compiled with OpenGL, its parameters stored and handed to the programs, and its techniques
// run pass by pass with their render states.
//
// The file keeps the effect syntax: parameters with semantics, annotations and defaults,
// techniques and passes with annotations and states. Where D3DX has HLSL, the code is GLSL
// 3.30 in named blocks, and a pass names its blocks as its shaders:
//
//   float4x4 Wvp : WORLDVIEWPROJECTION;
//   float Strength : fParam1 < string UIName = "Strength"; > = 0.5;
//   texture Diffuse : DIFFUSEMAP;
//   GLSL { ...code shared by every block... }
//   GLSLVertex VS { void main() { gl_Position = Wvp * inPosition; vColour = inColour; } }
//   GLSLPixel PS { void main() { outColour = vColour * Strength; } }
//   technique Main < int Quality = 2; > {
//     pass P0 < string RenderTarget = "ScreenBuffer1"; > { VertexShader = VS; PixelShader = PS;
//                                                           AlphaBlendEnable = true; }
//   }
//
// Every block is compiled after "#version 330 core" and a uniform for each parameter of the
// file under the parameter's name (float2-4 as vec2-4, float4x4 as mat4, texture as
// sampler2D, arrays as arrays). A vertex block also gets the inputs inPosition (vec4),
// inColour (vec4, the diffuse colour), inTexCoord (vec2), inNormal (vec3) and inSpecular
// (vec4) and the outputs vColour, vTexCoord; a pixel block gets those two as inputs and the
// output outColour. A matrix multiplies as "Matrix * vector" for what HLSL writes
// "mul(vector, Matrix)". A pass without vertex block treats positions as pre-transformed
// screen positions; one without pixel block writes the interpolated colour.
//
// A technique validates when every pass's program compiles and links; a block that does not
// compile therefore only makes its techniques invalid. Compiled effects (".fxo") cannot be
// read: D3DXCreateEffectFromFileA refuses them with D3DXERR_INVALIDDATA and a message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3DX9.h"

typedef const void* D3DXHANDLE;

struct D3DXVECTOR4 {
  float x, y, z, w;
};

enum D3DXPARAMETER_CLASS : int32_t {
  D3DXPC_SCALAR = 0,
  D3DXPC_VECTOR = 1,
  D3DXPC_MATRIX_ROWS = 2,
  D3DXPC_OBJECT = 4,
};
enum D3DXPARAMETER_TYPE : int32_t {
  D3DXPT_VOID = 0,
  D3DXPT_BOOL = 1,
  D3DXPT_INT = 2,
  D3DXPT_FLOAT = 3,
  D3DXPT_STRING = 4,
  D3DXPT_TEXTURE = 5,
};

struct D3DXEFFECT_DESC {
  const char* Creator;
  uint32_t Parameters;
  uint32_t Techniques;
  uint32_t Functions;
};
struct D3DXPARAMETER_DESC {
  const char* Name;
  const char* Semantic;
  D3DXPARAMETER_CLASS Class;
  D3DXPARAMETER_TYPE Type;
  uint32_t Rows;
  uint32_t Columns;
  uint32_t Elements;
  uint32_t Annotations;
  uint32_t StructMembers;
  uint32_t Flags;
  uint32_t Bytes;
};
struct D3DXTECHNIQUE_DESC {
  const char* Name;
  uint32_t Passes;
  uint32_t Annotations;
};
// The shader fields are non-null exactly when the pass names a block of that kind.
struct D3DXPASS_DESC {
  const char* Name;
  uint32_t Annotations;
  const uint32_t* pVertexShaderFunction;
  const uint32_t* pPixelShaderFunction;
};

#define D3DXFX_DONOTSAVESTATE 0x00000001u
#define D3DXFX_DONOTSAVESHADERSTATE 0x00000002u
#define D3DXFX_DONOTSAVESAMPLERSTATE 0x00000004u

// A message buffer (compiler output).
class ID3DXBuffer : public D3DUnknown {
 public:
  explicit ID3DXBuffer(const std::string& text) : bytes(text.begin(), text.end()) { bytes.push_back('\0'); }
  void* GetBufferPointer() { return bytes.data(); }
  uint32_t GetBufferSize() const { return static_cast<uint32_t>(bytes.size()); }

 private:
  std::vector<char> bytes;
};

namespace platform::d3dx {

// One parameter or annotation: its declaration and its current value.
struct EffectValue {
  std::string name;
  std::string semantic;
  D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
  uint32_t rows = 1, columns = 1;  // float4 is 1 x 4, float4x4 is 4 x 4
  uint32_t elements = 0;           // 0 for a single value
  std::vector<float> numbers;      // rows x columns x max(elements, 1) numbers, at least 4
  std::string text;                // strings
  IDirect3DTexture9* texture = nullptr;  // not held: the caller keeps it alive while bound
  std::vector<EffectValue> annotations;
};

struct EffectState {
  D3DRENDERSTATETYPE state;
  uint32_t value;
};

struct EffectPass {
  std::string name;
  std::vector<EffectValue> annotations;
  int vertexBlock = -1;  // index into the blocks, -1 for none
  int pixelBlock = -1;
  std::vector<EffectState> states;
};

struct EffectTechnique {
  std::string name;
  std::vector<EffectValue> annotations;
  std::vector<EffectPass> passes;
};

struct EffectBlock {
  std::string name;
  bool vertex = false;
  std::string code;
};

// An effect file as read, before anything is compiled.
struct EffectSource {
  std::vector<EffectValue> parameters;
  std::vector<EffectTechnique> techniques;
  std::vector<EffectBlock> blocks;
  std::string commonCode;
};

// Reads effect text. False, with a message naming the line, for anything the syntax does not
// allow: unbalanced braces, an unknown state or shader block, a malformed declaration, or no
// technique at all. Needs no device (the fuzzer reads files with it).
bool ParseEffect(const char* text, size_t size, EffectSource& source, std::string& errors);

// The GLSL source of one stage of a pass, as it is handed to the compiler.
std::string BuildStageSource(const EffectSource& source, int block, bool vertex);

}  // namespace platform::d3dx

class ID3DXEffect : public D3DUnknown {
 public:
  HRESULT GetDesc(D3DXEFFECT_DESC* desc);
  D3DXHANDLE GetParameter(D3DXHANDLE parent, uint32_t index);
  D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name);
  // Semantics compare without regard to case, as D3DX does.
  D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic);
  HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc);
  // An annotation of a parameter, technique or pass.
  D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name);
  D3DXHANDLE GetAnnotation(D3DXHANDLE object, uint32_t index);
  D3DXHANDLE GetTechnique(uint32_t index);
  D3DXHANDLE GetTechniqueByName(const char* name);
  HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc);
  D3DXHANDLE GetPass(D3DXHANDLE technique, uint32_t index);
  HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc);

  // D3D_OK when every pass of the technique compiled and linked on this device.
  HRESULT ValidateTechnique(D3DXHANDLE technique);
  HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next);
  HRESULT SetTechnique(D3DXHANDLE technique);
  D3DXHANDLE GetCurrentTechnique() const { return current; }

  // Setters and getters of parameters (and getters of annotations). Numbers of a parameter
  // are taken in order; a shorter value leaves the rest, a longer one is cut.
  HRESULT SetBool(D3DXHANDLE parameter, int32_t value);
  HRESULT SetInt(D3DXHANDLE parameter, int32_t value);
  HRESULT SetFloat(D3DXHANDLE parameter, float value);
  HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* value);
  HRESULT SetMatrix(D3DXHANDLE parameter, const D3DMATRIX* value);
  HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, uint32_t count);
  HRESULT SetIntArray(D3DXHANDLE parameter, const int32_t* values, uint32_t count);
  HRESULT SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4* values, uint32_t count);
  HRESULT SetMatrixArray(D3DXHANDLE parameter, const D3DMATRIX* values, uint32_t count);
  HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DTexture9* texture);
  HRESULT GetBool(D3DXHANDLE parameter, int32_t* value);
  HRESULT GetInt(D3DXHANDLE parameter, int32_t* value);
  HRESULT GetFloat(D3DXHANDLE parameter, float* value);
  HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* value);
  HRESULT GetFloatArray(D3DXHANDLE parameter, float* values, uint32_t count);
  HRESULT GetString(D3DXHANDLE parameter, const char** value);
  HRESULT GetTexture(D3DXHANDLE parameter, IDirect3DTexture9** texture);

  // Runs the current technique: Begin gives the pass count; BeginPass binds the pass's
  // program, sends its states and the parameters; CommitChanges sends parameters changed
  // inside the pass. Without D3DXFX_DONOTSAVESTATE, End puts back the render states the
  // passes changed.
  HRESULT Begin(uint32_t* passes, uint32_t flags);
  HRESULT BeginPass(uint32_t pass);
  HRESULT CommitChanges();
  HRESULT EndPass();
  HRESULT End();
  bool IsInPass() const { return activePass >= 0; }

  // The device objects are GL programs, which a lost device keeps.
  HRESULT OnLostDevice() { return D3D_OK; }
  HRESULT OnResetDevice() { return D3D_OK; }

  // The stand-in's drawing with the pass that is begun: vertices in the device's flexible
  // vertex format (positions XYZ or XYZRHW, normal, diffuse, specular, one texture
  // coordinate), drawn with the render states the device holds. D3DERR_INVALIDCALL outside
  // a pass or outside a scene.
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices, uint32_t stride);

  const platform::d3dx::EffectSource& GetSource() const { return source; }
  // The compiler's messages for a pass that did not build.
  const std::string& GetCompileMessages() const { return compileMessages; }

 private:
  friend HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9*, const char*, const void*, void*, uint32_t, void*,
                                           ID3DXEffect**, ID3DXBuffer**);
  ID3DXEffect() = default;
  ~ID3DXEffect() override;
  void Compile();
  // The parameter of a handle, null for a handle that names none.
  platform::d3dx::EffectValue* Parameter(D3DXHANDLE handle);
  // The annotations of a parameter, technique or pass handle; null for any other handle.
  std::vector<platform::d3dx::EffectValue>* AnnotationsOf(D3DXHANDLE object);
  platform::d3dx::EffectValue* AnyValue(D3DXHANDLE handle);
  int TechniqueIndex(D3DXHANDLE handle) const;
  HRESULT SetNumbers(D3DXHANDLE parameter, const float* values, size_t count);
  void SendParameters();

  IDirect3DDevice9* device = nullptr;
  platform::d3dx::EffectSource source;
  // Per technique, per pass: the linked GL program (0 when it did not build).
  std::vector<std::vector<uint32_t>> programs;
  std::string compileMessages;
  D3DXHANDLE current = nullptr;
  int activeTechnique = -1;
  int activePass = -1;
  bool begun = false;
  uint32_t beginFlags = 0;
  std::vector<platform::d3dx::EffectState> saved;  // render states before the passes
  uint32_t textureUnitsUsed = 0;
};

// Reads and compiles an effect file (defines, include handler and pool are not supported
// and must be null). Structural errors fail with D3DXERR_INVALIDDATA and the messages in
// errors; without a device the effect is read only: nothing is compiled, every technique
// validates and nothing can be drawn.
HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* file, const void* defines, void* include,
                                  uint32_t flags, void* pool, ID3DXEffect** effect, ID3DXBuffer** errors);
