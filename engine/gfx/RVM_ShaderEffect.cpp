/*
 * Wraps a compiled D3DX effect for drawing. The effect and what InitialiseRecord reads from it
 * (semantics, defaults, pass annotations) sit in a record that several effect objects can share,
 * counted by their resource manager or, without one, in a list here. Access goes through
 * GetRecord, which yields null once the managed entry is gone. Parameters are addressed by number
 * from 1, with 0 for none. A draw runs Begin, then BeginPass and EndPass for each pass, then End.
 * A ShaderParamSet keeps configured values for one effect and sends them with Apply.
 */
#include "engine/gfx/RVM_ShaderEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/String.h"
#include "engine/gfx/RVM_Gfx.h"

ShaderParamSet* g_FixedFunctionShader = nullptr;
int g_WorldMatrixArrayCount = -1;
ShaderParamSet* g_StandardMapShader = nullptr;

// The graphics object gets a bare pointer, or null without an entry or effect; the entry keeps
// ownership. Without a graphics object only the global changes.
void SetFixedFunctionShader(ShaderParamSet* entry) {
  g_FixedFunctionShader = entry;
  if (g_Gfx) g_Gfx->SetFixedFunctionShader(entry && entry->effect ? entry->effect.get() : nullptr);
}

// InitialiseRecord stores the parameter found for name s in semantics[s], and constants such as
// kSemTextureMatrix index that array, so the order here must match them. Inserting a name here
// alone would shift the later ones onto wrong slots.
const char* const kEffectSemanticNames[kSemanticCount] = {
    "WORLDVIEWPROJECTION", "WORLDVIEW", "WORLD", "WORLDINVERSETRANSPOSE", "VIEW", "VIEWINVERSE", "PROJECTION",
    "VIEWPROJECTION", "VIEWPOSITION", "DIFFUSEMAP", "IsDiffuseMap", "LIGHTMAP", "IsLightMap", "SELFILLUMMAP",
    "IsSelfIllumMap", "SPECULARMAP", "IsSpecularMap", "OPACITYMAP", "IsOpacityMap", "NORMALMAP", "IsNormalMap",
    "REFLECTIONMAP", "REFLECTIONMAPTYPE", "REFLECTIONMAPAMOUNT", "TransformReflectionMap", "TIME", "ELAPSEDTIME",
    "GAMETIME", "RANDOM", "FOGSTARTEND", "InvViewPortDim", "TEXCOORDINDEX", "TextureMatrix", "Opacity",
    "DiffuseMaterial", "AmbientMaterial", "SpecularMaterial", "SpecularPower", "EmissiveMaterial",
    "NumDirectionalLights", "NumOmniLights", "OmniLightPosition", "OmniLightDiffCol", "OmniLightSpecCol",
    "OmniLightAmbiCol", "OmniLightAttenuation", "DirectionalLightDirection", "DirectionalLightDiffCol",
    "DirectionalLightSpecCol", "AmbientColor", "NUMBLENDWEIGHTS", "WORLDMATRIXARRAY", "SCREENCOPY",
};

namespace {

// Records made without the graphics object's manager count their holders here.
struct UnmanagedCount {
  RVM_ShaderEffectRecord* record;
  // Attach starts it at 1, CopyFrom raises it and Release lowers it; at 0 the record is deleted
  // and the element removed.
  int holders;
};
std::vector<UnmanagedCount>& UnmanagedRecords() {
  static std::vector<UnmanagedCount> records;
  return records;
}

// Reads the buffer number that ends an annotation string: "2" gives 2, and empty text gives 0.
// Non-finite values and those beyond a million either way become 1000000, which stays within int
// and fails the caller's buffer limit.
int RoundNumber(const char* text) {
  double value = std::atof(text);
  if (!std::isfinite(value) || std::fabs(value) > 1.0e6) return 1000000;
  return int(std::lround(value));
}

bool StartsNoCase(const char* text, const char* prefix) {
  return StrNICmp(text, prefix, static_cast<int>(std::strlen(prefix))) == 0;
}

// The pass draws into buffer number (from 1; a missing number or 0 leaves the pass's target);
// false when there are fewer buffers than that.
bool SetBufferTarget(RVM_EffectPassInfo& pass, RVM_PassTarget kind, int number, int buffers) {
  if (number > buffers) return false;
  if (number >= 1) {
    pass.targetKind = kind;
    pass.bufferIndex = uint8_t(number - 1);
  }
  return true;
}

}  // namespace

RVM_ShaderEffectRecord::~RVM_ShaderEffectRecord() {
  if (effect) effect->Release();
}

// --- the record: semantics, pass annotations and validation ---------------------------------

std::string RVM_ShaderEffect::InitialiseRecord(RVM_ShaderEffectRecord& r) {
  // The record's effect must already be set. An empty string means success; after a message the
  // record is only partly filled and is to be deleted, as Load does.
  ID3DXEffect* fx = r.effect;
  D3DXEFFECT_DESC desc = {};
  fx->GetDesc(&desc);
  r.parameterCount = int(desc.Parameters);
  r.techniqueCount = int(desc.Techniques);
  // Turns a semantic into the parameter's position plus one, so that 0 can stand for none. The
  // null test keeps an absent semantic from matching.
  auto handleOf = [&](const char* semantic) {
    D3DXHANDLE handle = fx->GetParameterBySemantic(nullptr, semantic);
    for (int i = 0; i < r.parameterCount; ++i)
      if (fx->GetParameter(nullptr, uint32_t(i)) == handle && handle) return i + 1;
    return 0;
  };
  auto elementsOf = [&](int handle) {
    D3DXPARAMETER_DESC d = {};
    if (!handle || FAILED(fx->GetParameterDesc(fx->GetParameter(nullptr, uint32_t(handle - 1)), &d))) return 0;
    return int(d.Elements);
  };
  for (int s = 0; s < kSemanticCount; ++s) r.semantics[s] = handleOf(kEffectSemanticNames[s]);
  r.textureMatrixCount = elementsOf(r.semantics[kSemTextureMatrix]);
  r.worldMatrixArrayCount = elementsOf(r.semantics[kSemWorldMatrixArray]);
  // Textures named by annotation; beyond the record's room they are left out.
  r.namedTextureCount = 0;
  for (int i = 0; i < r.parameterCount && r.namedTextureCount < RVM_ShaderEffectRecord::kNamedTextureLimit; ++i) {
    D3DXHANDLE parameter = fx->GetParameter(nullptr, uint32_t(i));
    D3DXHANDLE annotation = fx->GetAnnotationByName(parameter, "ResourceName");
    if (annotation) r.namedTextures[r.namedTextureCount++] = {i + 1, annotation};
  }
  char name[32];
  for (int i = 0; i < 2; ++i) {
    std::snprintf(name, sizeof name, "SCREENBUFFER%i", i + 1);
    r.screenBuffers[i] = handleOf(name);
  }
  for (int i = 0; i < 3; ++i) {
    std::snprintf(name, sizeof name, "SCREENQUARTERBUFFER%i", i + 1);
    r.screenQuarterBuffers[i] = handleOf(name);
  }
  // fParam1 to fParam8 and vParam1 to vParam8 fill slots 0 to 7. End writes the values read here
  // back as defaults, so they have to be read before a caller sets any.
  for (int i = 0; i < 8; ++i) {
    std::snprintf(name, sizeof name, "fParam%i", i + 1);
    r.fParams[i] = handleOf(name);
    if (r.fParams[i]) fx->GetFloat(fx->GetParameter(nullptr, uint32_t(r.fParams[i] - 1)), &r.fDefaults[i]);
    std::snprintf(name, sizeof name, "vParam%i", i + 1);
    r.vParams[i] = handleOf(name);
    if (r.vParams[i]) fx->GetFloatArray(fx->GetParameter(nullptr, uint32_t(r.vParams[i] - 1)), r.vDefaults[i], 4);
  }

  // Pass annotations.
  r.techniques.assign(size_t(r.techniqueCount), {});
  for (int t = 0; t < r.techniqueCount; ++t) {
    RVM_EffectTechniqueInfo& info = r.techniques[size_t(t)];
    info.handle = fx->GetTechnique(uint32_t(t));
    D3DXTECHNIQUE_DESC techniqueDesc = {};
    fx->GetTechniqueDesc(info.handle, &techniqueDesc);
    info.passCount = int(techniqueDesc.Passes);
    int32_t ownSets = 0;
    if (D3DXHANDLE annotation = fx->GetAnnotationByName(info.handle, "OwnTexCoords"))
      if (SUCCEEDED(fx->GetInt(annotation, &ownSets))) info.ownTexCoordSets = ownSets != 0;
    info.passes.assign(size_t(info.passCount), {});
    for (int p = 0; p < info.passCount; ++p) {
      RVM_EffectPassInfo& pass = info.passes[size_t(p)];
      D3DXHANDLE passHandle = fx->GetPass(info.handle, uint32_t(p));
      const char* target = nullptr;
      if (D3DXHANDLE annotation = fx->GetAnnotationByName(passHandle, "RenderTarget"))
        fx->GetString(annotation, &target);
      if (target) {
        if (StartsNoCase(target, "ScreenBuffer")) {
          // 12 is the length of "ScreenBuffer", and 19 below that of "ScreenQuarterBuffer", so
          // only the trailing number is parsed: "ScreenBuffer2" gives 2 and buffer index 1.
          if (!SetBufferTarget(pass, kPassScreenBuffer, RoundNumber(target + 12), 2))
            return "Not more than 2 ScreenBuffer supported";
        } else if (StartsNoCase(target, "ScreenQuarterBuffer")) {
          if (!SetBufferTarget(pass, kPassQuarterBuffer, RoundNumber(target + 19), 3))
            return "Not more than 3 ScreenBuffer supported";
        } else if (StartsNoCase(target, "Initial")) {
          pass.targetKind = kPassInitial;
        } else if (StartsNoCase(target, "Custom")) {
          pass.targetKind = kPassCustom;
        }
      }
      int32_t initPass = 0;
      if (D3DXHANDLE annotation = fx->GetAnnotationByName(passHandle, "InitPass"))
        if (SUCCEEDED(fx->GetInt(annotation, &initPass)) && initPass != 0) pass.initPass = 1;
      if (D3DXHANDLE annotation = fx->GetAnnotationByName(passHandle, "ClearColor")) {
        float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        D3DXPARAMETER_DESC d = {};
        fx->GetParameterDesc(annotation, &d);
        // A float3 has 1 row, 3 columns and 0 elements; max turns the 0 into 1, so count is 3 and
        // alpha becomes 1. The cap of 4 keeps a larger annotation within colour.
        uint32_t count = std::min<uint32_t>(4, d.Rows * d.Columns * std::max<uint32_t>(d.Elements, 1));
        if (SUCCEEDED(fx->GetFloatArray(annotation, colour, count))) {
          if (count < 4) colour[3] = 1.0f;
          auto channel = [](float v) {
            // Rounds to the nearest step and clamps: 0.5 gives 128, 1.0 gives 255.5 and so 255,
            // and a negative value gives 0.
            float scaled = v * 255.0f + 0.5f;
            return uint32_t(scaled <= 0.0f ? 0 : scaled >= 255.0f ? 255 : int(scaled));
          };
          pass.hasClearColour = 1;
          pass.clearColour = (channel(colour[3]) << 24) | (channel(colour[0]) << 16) | (channel(colour[1]) << 8) |
                             channel(colour[2]);
        }
      }
      D3DXPASS_DESC passDesc = {};
      fx->GetPassDesc(passHandle, &passDesc);
      if (!passDesc.pVertexShaderFunction) pass.noVertexShader = 1;
      else info.usesVertexShader = true;
      info.usesPixelShader = passDesc.pPixelShaderFunction != nullptr;
    }
  }
  // Stays true unless at least one technique validates. IsValid reports this result from loading
  // time, while SelectTechnique validates again when it chooses.
  r.notValid = true;
  for (int t = 0; t < r.techniqueCount; ++t)
    if (SUCCEEDED(fx->ValidateTechnique(r.techniques[size_t(t)].handle))) r.notValid = false;
  return std::string();
}

// --- the effect object -----------------------------------------------------------------------

RVM_ShaderEffect::RVM_ShaderEffect() { SetName("RVM_ShaderEffect"); }

RVM_ShaderEffect::~RVM_ShaderEffect() { Release(); }

// Decides whether the record may still be touched. For a managed one the manager must exist and
// the id's entry must still hold this very record, which also rules out an id that now names
// another resource. An unmanaged record is kept alive by its holder count.
RVM_ShaderEffectRecord* RVM_ShaderEffect::GetRecord() const {
  if (!record) return nullptr;
  // A record of the graphics object's manager is gone with the manager.
  if (manager && (!RVM_ResourceManagerBase::IsLive(manager) || !manager->IsValidId(resourceId) ||
                  manager->GetHandle(resourceId) != record))
    return nullptr;
  return record;
}

ID3DXEffect* RVM_ShaderEffect::Effect() const {
  RVM_ShaderEffectRecord* r = GetRecord();
  return r ? r->effect : nullptr;
}

// An effect that loaded but whose techniques all fail validation is neither failed nor valid:
// IsValid also looks at the validation result.
bool RVM_ShaderEffect::IsFailed() const { return Effect() == nullptr; }

bool RVM_ShaderEffect::IsValid() const {
  RVM_ShaderEffectRecord* r = GetRecord();
  return r && r->effect && !r->notValid;
}

// Takes over the record without releasing what the object held, so Release has to come first, as
// in Load. With a manager, the caller must already hold a count for the id, because Release gives
// one back; without one, counting starts here.
void RVM_ShaderEffect::Attach(RVM_ShaderEffectRecord* shared, int id, RVM_ResourceManagerBase* owner,
                              RVM_Gfx* graphics) {
  record = shared;
  resourceId = id;
  manager = owner;
  gfx = graphics;
  ownsRecord = owner == nullptr;
  if (ownsRecord) UnmanagedRecords().push_back({shared, 1});
}

void RVM_ShaderEffect::Release() {
  if (record) {
    if (manager) {
      // The manager drops its entry with the last holder but leaves the record to be deleted here.
      // If GetRecord gives null there is no entry to count down, and the record must not be
      // touched.
      if (GetRecord() && manager->Unacquire(resourceId) == 1) delete record;
    } else if (ownsRecord) {
      auto& records = UnmanagedRecords();
      for (size_t i = 0; i < records.size(); ++i)
        if (records[i].record == record) {
          if (--records[i].holders == 0) {
            delete record;
            records.erase(records.begin() + long(i));
          }
          break;
        }
    }
  }
  record = nullptr;
  ownsRecord = false;
  resourceId = -1;
  manager = nullptr;
  gfx = nullptr;
  technique = -1;
  firstRun = true;
  insideBegin = false;
  sendLights = true;
  restoreDefaults = true;
  resetTexCoordIndices = true;
}

void RVM_ShaderEffect::CopyFrom(const RVM_ShaderEffect& other) {
  if (&other == this) return;
  // If both objects already share a record, this gives up only our own hold; the other object's
  // hold keeps the record alive.
  Release();
  SetName(other.GetName());
  RVM_ShaderEffectRecord* shared = other.GetRecord();
  if (!shared) return;
  record = shared;
  resourceId = other.resourceId;
  manager = other.manager;
  gfx = other.gfx;
  ownsRecord = other.ownsRecord;
  // The technique and the flags are each object's own after the copy. The D3DX effect is shared,
  // so a parameter set through one object also shows through the other.
  technique = other.technique;
  firstRun = other.firstRun;
  sendLights = other.sendLights;
  restoreDefaults = other.restoreDefaults;
  resetTexCoordIndices = other.resetTexCoordIndices;
  if (shared->effect) {
    if (manager) manager->Acquire(resourceId);
    else
      for (UnmanagedCount& count : UnmanagedRecords())
        if (count.record == shared) ++count.holders;
  }
}

bool RVM_ShaderEffect::Load(const char* file) {
  if (g_Gfx && g_Gfx->IsDeviceCreated()) {
    std::string error;
    // The caller reports a file that does not build.
    return g_Gfx->LoadShaderEffectQuietly(file, this, error);
  }
  // Read only: nothing to compile for.
  Release();
  ID3DXEffect* made = nullptr;
  ID3DXBuffer* messages = nullptr;
  lastResult = D3DXCreateEffectFromFileA(nullptr, file, nullptr, nullptr, 0x10000, nullptr, &made, &messages);
  if (messages) messages->Release();
  // The object was released above, so a failed load leaves it empty rather than holding its old
  // effect.
  if (FAILED(lastResult)) return false;
  auto* shared = new RVM_ShaderEffectRecord;
  shared->effect = made;
  shared->file = file;
  std::string error = InitialiseRecord(*shared);
  if (!error.empty()) {
    delete shared;
    return false;
  }
  Attach(shared, -1, nullptr, nullptr);
  return true;
}

// Turns a parameter number into the D3DX handle: 5 asks for index 4, and 0 or less gives null. A
// non-null result implies that Effect() is non-null too, which is why the setters test only the
// handle before calling through it.
D3DXHANDLE RVM_ShaderEffect::Handle(int handle) const {
  ID3DXEffect* fx = Effect();
  if (!fx || handle < 1) return nullptr;
  return fx->GetParameter(nullptr, uint32_t(handle - 1));
}

int RVM_ShaderEffect::FindParameterBySemantic(const char* semantic) const {
  ID3DXEffect* fx = Effect();
  if (!fx || !semantic) return 0;
  D3DXHANDLE wanted = fx->GetParameterBySemantic(nullptr, semantic);
  if (!wanted) return 0;
  for (uint32_t i = 0;; ++i) {
    D3DXHANDLE h = fx->GetParameter(nullptr, i);
    if (!h) return 0;
    if (h == wanted) return int(i) + 1;
  }
}

int RVM_ShaderEffect::GetParameterByName(const char* name) const {
  ID3DXEffect* fx = Effect();
  if (!fx || !name) return 0;
  D3DXHANDLE wanted = fx->GetParameterByName(nullptr, name);
  for (uint32_t i = 0; wanted; ++i) {
    D3DXHANDLE h = fx->GetParameter(nullptr, i);
    if (!h) return 0;
    if (h == wanted) return int(i) + 1;
  }
  return 0;
}

int RVM_ShaderEffect::GetElementCount(int handle) const {
  D3DXPARAMETER_DESC desc;
  if (!GetParameterDesc(handle, desc)) return -1;
  return int(desc.Elements);
}

bool RVM_ShaderEffect::GetParameterDesc(int handle, D3DXPARAMETER_DESC& desc) const {
  D3DXHANDLE h = Handle(handle);
  return h && SUCCEEDED(Effect()->GetParameterDesc(h, &desc));
}

// Finds the parameter by address, since a handle points at its entry in the effect's own list. The
// result points into that entry, so it must not be kept beyond the record's life. A parameter
// without numbers gives null too.
const float* RVM_ShaderEffect::GetValue(int handle) const {
  D3DXHANDLE h = Handle(handle);
  if (!h) return nullptr;
  for (const platform::d3dx::EffectValue& value : Effect()->GetSource().parameters)
    if (&value == h) return value.numbers.empty() ? nullptr : value.numbers.data();
  return nullptr;
}

bool RVM_ShaderEffect::SetVector(int handle, const float value[4]) {
  D3DXHANDLE h = Handle(handle);
  if (!h) return false;
  D3DXVECTOR4 vector = {value[0], value[1], value[2], value[3]};
  return SUCCEEDED(Effect()->SetVector(h, &vector));
}

bool RVM_ShaderEffect::SetFloat(int handle, float value) {
  const float vector[4] = {value, 0.0f, 0.0f, 0.0f};
  return SetVector(handle, vector);
}

// Builds "name - error text" for the %s in the message, with an empty name when the number has no
// parameter. lastResult has to hold the failing result before the call.
void RVM_ShaderEffect::ParameterError(int handle, const char* message) {
  D3DXPARAMETER_DESC desc = {};
  const char* name = GetParameterDesc(handle, desc) && desc.Name ? desc.Name : "";
  Error(message, (std::string(name) + " - " + DXGetErrorString9(lastResult)).c_str());
}

// As in the other reporting setters, a missing parameter counts as D3DERR_INVALIDCALL and so takes
// the same error path as a call that D3DX refuses.
void RVM_ShaderEffect::SetBool(int handle, bool value) {
  D3DXHANDLE h = Handle(handle);
  lastResult = h ? Effect()->SetBool(h, value) : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) ParameterError(handle, "Can not SetParameter :%s");
}

void RVM_ShaderEffect::SetInt(int handle, int value) {
  D3DXHANDLE h = Handle(handle);
  lastResult = h ? Effect()->SetInt(h, value) : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) ParameterError(handle, "Can not SetParameter :%s");
}

void RVM_ShaderEffect::SetFloatChecked(int handle, float value) {
  D3DXHANDLE h = Handle(handle);
  lastResult = h ? Effect()->SetFloat(h, value) : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) ParameterError(handle, "Can not SetParameter :%s");
}

void RVM_ShaderEffect::SetVector(int handle, float x, float y, float z, float w) {
  D3DXHANDLE h = Handle(handle);
  D3DXVECTOR4 vector = {x, y, z, w};
  lastResult = h ? Effect()->SetVector(h, &vector) : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) ParameterError(handle, "Can not SetParameter :%s");
}

void RVM_ShaderEffect::SetMatrix(int handle, const RVM_Matrix& matrix) {
  D3DXHANDLE h = Handle(handle);
  D3DMATRIX m;
  std::memcpy(&m, &matrix, sizeof m);
  lastResult = h ? Effect()->SetMatrix(h, &m) : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) ParameterError(handle, "Can not SetParameter :%s");
}

// The count is in vectors of four floats, so 3 reads 12 floats. A negative count is refused before
// the cast could turn it into a huge unsigned number.
void RVM_ShaderEffect::SetArray(int handle, const float* vectors, int count) {
  D3DXHANDLE h = Handle(handle);
  lastResult = h && count >= 0 ? Effect()->SetVectorArray(h, reinterpret_cast<const D3DXVECTOR4*>(vectors), uint32_t(count))
                               : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) ParameterError(handle, "Can not SetArray :%s");
}

void RVM_ShaderEffect::SetMatrixArray(int handle, const RVM_Matrix* matrices, int count) {
  D3DXHANDLE h = Handle(handle);
  static_assert(sizeof(RVM_Matrix) == sizeof(D3DMATRIX), "matrices are sent as they are stored");
  lastResult = h && count >= 0 ? Effect()->SetMatrixArray(h, reinterpret_cast<const D3DMATRIX*>(matrices), uint32_t(count))
                               : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) ParameterError(handle, "Can not SetArray :%s");
}

void RVM_ShaderEffect::SetIntArray(int handle, const int32_t* values, int count) {
  D3DXHANDLE h = Handle(handle);
  lastResult = h && count >= 0 ? Effect()->SetIntArray(h, values, uint32_t(count)) : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) ParameterError(handle, "Can not SetArray :%s");
}

void RVM_ShaderEffect::SetTexture(int handle, IDirect3DTexture9* texture) {
  D3DXHANDLE h = Handle(handle);
  lastResult = h ? Effect()->SetTexture(h, texture) : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) ParameterError(handle, "Can not SetParameter :%s");
}

// The output is written only on success, so a default the caller put there survives a failure.
bool RVM_ShaderEffect::GetInt(int handle, int& value) const {
  D3DXHANDLE h = Handle(handle);
  int32_t got = 0;
  if (!h || FAILED(Effect()->GetInt(h, &got))) return false;
  value = got;
  return true;
}

// The index runs from 1 to 8, so 3 uses slot 2. An index out of range or a parameter the effect
// lacks returns 0 quietly, while a failing set goes to ParameterError.
int RVM_ShaderEffect::SetFParam(int index, float value) {
  RVM_ShaderEffectRecord* r = GetRecord();
  if (!r || index < 1 || index > 8 || !r->fParams[index - 1]) return 0;
  SetFloatChecked(r->fParams[index - 1], value);
  return 1;
}

int RVM_ShaderEffect::SetVParam(int index, float x, float y, float z) {
  RVM_ShaderEffectRecord* r = GetRecord();
  if (!r || index < 1 || index > 8 || !r->vParams[index - 1]) return 0;
  SetVector(r->vParams[index - 1], x, y, z, 0.0f);
  return 1;
}

// --- techniques and passes -------------------------------------------------------------------

int RVM_ShaderEffect::GetTechniqueCount() const {
  RVM_ShaderEffectRecord* r = GetRecord();
  return r && r->effect ? r->techniqueCount : 0;
}

bool RVM_ShaderEffect::SetTechnique(int index) {
  if (!HasTechnique(index)) return false;
  technique = index;
  return true;
}

// Keeps the chosen technique if it still validates, otherwise takes the first that does. If none
// does, the last one is set all the same and the result is false: with 3 techniques that is index
// 2.
bool RVM_ShaderEffect::SelectTechnique() {
  RVM_ShaderEffectRecord* r = GetRecord();
  if (!r || !r->effect || r->techniqueCount == 0) return false;
  ID3DXEffect* fx = r->effect;
  if (HasTechnique(technique) && SUCCEEDED(fx->ValidateTechnique(r->techniques[size_t(technique)].handle))) {
    fx->SetTechnique(r->techniques[size_t(technique)].handle);
    return true;
  }
  for (int t = 0; t < r->techniqueCount; ++t)
    if (SUCCEEDED(fx->ValidateTechnique(r->techniques[size_t(t)].handle))) {
      technique = t;
      fx->SetTechnique(r->techniques[size_t(t)].handle);
      return true;
    }
  technique = r->techniqueCount - 1;
  fx->SetTechnique(r->techniques[size_t(technique)].handle);
  return false;
}

// Returns the number of passes to step through with BeginPass. A known technique is set again each
// time, because another object sharing the effect may have set a different one in between.
int RVM_ShaderEffect::Begin() {
  ID3DXEffect* fx = Effect();
  if (!fx) Error("Begin of an effect that is not loaded");
  if (!HasTechnique(technique)) SelectTechnique();
  else fx->SetTechnique(GetRecord()->techniques[size_t(technique)].handle);
  uint32_t passes = 0;
  // With flags 0 D3DX saves the device states and restores them at End; D3DXFX_DONOTSAVESTATE
  // skips that, so states set by the effect stay on the device.
  lastResult = fx->Begin(&passes, restoreStates ? 0 : D3DXFX_DONOTSAVESTATE);
  if (FAILED(lastResult)) Error("Begin failed: %s", DXGetErrorString9(lastResult));
  insideBegin = true;
  return int(passes);
}

bool RVM_ShaderEffect::BeginPass(int pass) {
  ID3DXEffect* fx = Effect();
  lastResult = fx && pass >= 0 ? fx->BeginPass(uint32_t(pass)) : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) Error("BeginPass failed: %s", DXGetErrorString9(lastResult));
  return true;
}

// Parameters changed between BeginPass and EndPass reach the device only through this call, so it
// has to come before the draw that needs them.
void RVM_ShaderEffect::CommitChanges() {
  if (!insideBegin) return;
  if (ID3DXEffect* fx = Effect()) fx->CommitChanges();
}

void RVM_ShaderEffect::EndPass() {
  if (ID3DXEffect* fx = Effect()) fx->EndPass();
}

void RVM_ShaderEffect::End() {
  RVM_ShaderEffectRecord* r = GetRecord();
  // The D3DX End is called only after a Begin. The defaults are written back either way, since
  // objects sharing the record would otherwise see the values this one set.
  if (r && r->effect && insideBegin) r->effect->End();
  insideBegin = false;
  if (r && r->effect && restoreDefaults) {
    for (int i = 0; i < 8; ++i) {
      if (r->fParams[i]) r->effect->SetFloat(Handle(r->fParams[i]), r->fDefaults[i]);
      if (r->vParams[i]) {
        D3DXVECTOR4 v = {r->vDefaults[i][0], r->vDefaults[i][1], r->vDefaults[i][2], r->vDefaults[i][3]};
        r->effect->SetVector(Handle(r->vParams[i]), &v);
      }
    }
  }
  firstRun = false;
}

// Null when the record is gone, the technique is unknown or the pass is out of range. The pointer
// leads into the shared record and is good only as long as that lives.
const RVM_EffectPassInfo* RVM_ShaderEffect::GetPassInfo(int pass) const {
  RVM_ShaderEffectRecord* r = GetRecord();
  if (!r || !HasTechnique(technique)) return nullptr;
  const RVM_EffectTechniqueInfo& info = r->techniques[size_t(technique)];
  return pass >= 0 && pass < info.passCount ? &info.passes[size_t(pass)] : nullptr;
}

bool RVM_ShaderEffect::UsesVertexShader() const {
  RVM_ShaderEffectRecord* r = GetRecord();
  return r && HasTechnique(technique) && r->techniques[size_t(technique)].usesVertexShader;
}

bool RVM_ShaderEffect::UsesPixelShader() const {
  RVM_ShaderEffectRecord* r = GetRecord();
  return r && HasTechnique(technique) && r->techniques[size_t(technique)].usesPixelShader;
}

// A pass that does not exist also answers false, so false alone does not prove that there is a
// vertex shader.
bool RVM_ShaderEffect::PassHasNoVertexShader(int pass) const {
  const RVM_EffectPassInfo* info = GetPassInfo(pass);
  return info && info->noVertexShader;
}

HRESULT RVM_ShaderEffect::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t count, const void* vertices, uint32_t stride) {
  ID3DXEffect* fx = Effect();
  lastResult = fx ? fx->DrawPrimitiveUP(type, count, vertices, stride) : D3DERR_INVALIDCALL;
  return lastResult;
}

// --- the shader configuration's entries -------------------------------------------------------

ShaderParamSet::ShaderParamSet() { SetName("ShaderParamSet"); }

// Has to run again whenever the effect is replaced, since parameter numbers belong to one effect.
// It also clears the set marks, so Apply sends no earlier value until it is set again.
void ShaderParamSet::LookUpHandles() {
  if (!effect) return;
  char semantic[16];
  for (int i = 0; i < kParamCount; ++i) {
    std::snprintf(semantic, sizeof semantic, "fParam%i", i + 1);
    fParamHandles[i] = effect->FindParameterBySemantic(semantic);
    fParamSet[i] = 0;
    std::snprintf(semantic, sizeof semantic, "vParam%i", i + 1);
    vParamHandles[i] = effect->FindParameterBySemantic(semantic);
    vParamSet[i] = 0;
  }
  gameTimeHandle = effect->FindParameterBySemantic("GAMETIME");
  opacityHandle = effect->FindParameterBySemantic("OPACITY");
  effect->restoreStates = restoreStates != 0;
}

// Sends only values marked as set whose parameter was found both by LookUpHandles and in the
// record. The commit at the end matters when this is called inside a pass.
void ShaderParamSet::Apply() {
  if (!effect) return;
  RVM_ShaderEffectRecord* record = effect->GetRecord();
  if (!record || !record->effect) return;
  for (int i = 0; i < kParamCount; ++i) {
    if (fParamSet[i] && fParamHandles[i] && record->fParams[i]) effect->SetFloatChecked(record->fParams[i], fParams[i]);
    if (vParamSet[i] && vParamHandles[i] && record->vParams[i])
      effect->SetVector(record->vParams[i], vParams[i][0], vParams[i][1], vParams[i][2], 0.0f);
  }
  effect->CommitChanges();
}

void ShaderParamSet::SetGameTime(double seconds) {
  if (effect && gameTimeHandle) effect->SetFloatChecked(gameTimeHandle, float(seconds));
}

// The entry gets the new effect even when loading fails, and the move destroys its previous one.
// The lookup runs either way, so an effect with nothing loaded leaves the handles at 0 instead of
// the old effect's numbers.
bool LoadShaderEffect(const char* file, ShaderParamSet& entry) {
  auto effect = std::make_unique<RVM_ShaderEffect>();
  bool built = effect->Load(file);
  entry.effect = std::move(effect);
  entry.LookUpHandles();
  return built;
}
