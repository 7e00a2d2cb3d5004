// RVM_Gfx: loading and sharing shader effects, sending the engine's values to their
// semantics, running their passes, and the effect slots of the drawing that follows.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/File.h"
#include "core/FileList.h"
#include "engine/gfx/RVM_Gfx.h"
#include "platform/fs/PathResolver.h"

namespace {

// Turns one byte of a packed colour into a value from 0 to 1. Shift 16 picks red, 8 green and 0
// blue, so 0x00FF8000 yields 1.0, about 0.502 and 0.
float Channel(D3DCOLOR colour, int shift) { return float((colour >> shift) & 0xFF) / 255.0f; }

}  // namespace

// Builds the key under which an effect is shared: the last path part plus a stamp taken from the
// file. For fx/glow.fx with modification time 1000 and size 24 the key is glow.fx_1024, so an
// edited file normally no longer matches the record loaded before. If neither lookup succeeds, the
// stamp stays 0.
String RVM_Gfx::GetShareKey(const char* name) {
  const char* part = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/') part = p + 1;
  int32_t stamp = 0;
  struct stat status;
  std::string path = platform::ResolvePath(name);
  if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    // The sum is made in unsigned arithmetic, where overflow wraps, before it becomes a signed
    // stamp.
    stamp = int32_t(uint32_t(status.st_mtime) + uint32_t(status.st_size));
  } else {
    File file;
    if (file.Open(String(name), true, File::kDiskInMemory, false)) {
      stamp = int32_t(file.GetCurrentSize()) - 1;
      file.Close();
    }
  }
  String key;
  key.Format("%s_%i", part, stamp);
  return key;
}

// Fills the effect from a shared record or a fresh compile, and reports failure through the result
// and the error text instead of calling Error, which is left to LoadShaderEffect.
bool RVM_Gfx::LoadShaderEffectQuietly(const char* file, RVM_ShaderEffect* effect, std::string& error) {
  if (!effect) {
    error = "RVM_ShaderEffect pointer in LoadShaderEffect is NULL pointer!";
    return false;
  }
  // Releasing ahead of the other checks means that a failed load does not leave the effect
  // attached to its former record.
  effect->Release();
  if (!file || !file[0]) {
    error = "Shader effect file '' not found";
    return false;
  }
  if (fileListRecorder) fileListRecorder->Insert(file);
  String key = GetShareKey(file);
  if (resourceSharing) {
    // A hit skips the compile: the effect attaches to the record the manager already holds under
    // this key. A negative id means there is none.
    int id = effectManager.AcquireByName(key.CStr());
    if (id >= 0) {
      effect->Attach(static_cast<RVM_ShaderEffectRecord*>(effectManager.GetHandle(id)), id, &effectManager, this);
      PreloadEffectTextures(effect);
      return true;
    }
  }
  struct stat status;
  std::string path = platform::ResolvePath(file);
  // A compiled name is let through to the effect reader, which says why it cannot be read.
  size_t length = std::strlen(file);
  bool compiled = length >= 4 && StrICmp(file + length - 4, ".fxo") == 0;
  if (!compiled && stat(path.c_str(), &status) != 0) {
    error = std::string("Shader effect file '") + file + "' not found";
    return false;
  }
  ID3DXEffect* made = nullptr;
  ID3DXBuffer* messages = nullptr;
  lastResult = D3DXCreateEffectFromFileA(device, file, nullptr, nullptr, 0x10000, nullptr, &made, &messages);
  if (FAILED(lastResult)) {
    error = std::string("Could not compile effect from file '") + file + "': '" + DXGetErrorString9(lastResult) + "'";
    // A buffer of one byte has room for the terminating zero alone, so only a longer one adds
    // text.
    if (messages && messages->GetBufferSize() > 1)
      error += std::string("\n\n") + static_cast<const char*>(messages->GetBufferPointer());
    if (messages) messages->Release();
    return false;
  }
  if (messages) messages->Release();
  auto* record = new RVM_ShaderEffectRecord;
  record->effect = made;
  record->file = file;
  // An empty string means success, and assigning it also clears the caller's error text.
  error = RVM_ShaderEffect::InitialiseRecord(*record);
  if (!error.empty()) {
    delete record;
    return false;
  }
  int id = effectManager.Add(record, key.CStr(), nullptr);
  effect->Attach(record, id, &effectManager, this);
  // Finding no technique does not undo the load: the record stays registered but flagged notValid,
  // a warning is given, and the caller still gets true.
  if (!effect->SelectTechnique()) record->notValid = true;
  if (record->notValid) {
    Warning("Shader could not be validated for this GPU: '%s'", file);
    if (!made->GetCompileMessages().empty()) Warning("%s", made->GetCompileMessages().c_str());
  }
  PreloadEffectTextures(effect);
  return true;
}

int RVM_Gfx::LoadShaderEffect(const char* file, RVM_Gfx*, RVM_ShaderEffect* effect) {
  std::string error;
  // The result is 1 in either case; a failed load shows only in the call to Error.
  if (!LoadShaderEffectQuietly(file, effect, error)) Error("%s", error.c_str());
  return 1;
}

void RVM_Gfx::ReleaseEffects() {
  // These slots are emptied before any record is deleted, so none of them keeps pointing to an
  // effect whose record is gone.
  activeEffect = nullptr;
  currentEffect = nullptr;
  emulationEffect = nullptr;
  currentParamSet = nullptr;
  // The records go with the manager's entries; effect objects that still name them see
  // their manager emptied and hold nothing.
  while (effectManager.GetCount() > 0) {
    // Entry 0 is taken each time because the list shrinks. The outer loop ends only when GetCount
    // reaches 0, so each round has to remove its entry.
    RVM_Resource* entry = effectManager.GetEntry(0);
    auto* record = static_cast<RVM_ShaderEffectRecord*>(entry->handle);
    int id = effectManager.AcquireByHandle(record);
    // Repeats while the result is 0, so that references still held elsewhere cannot keep the
    // entry. The record is deleted only afterwards.
    while (effectManager.Unacquire(id) == 0) {
    }
    delete record;
  }
}

void RVM_Gfx::SetEffectDirectory(const char* directory) {
  // Null or an empty string selects the current directory.
  effectDirectory = directory && directory[0] ? directory : ".";
  SetupSearchPaths();
}

void RVM_Gfx::SetupSearchPaths() {
  // Cleared so that an effect directory set earlier is no longer searched for shaders.
  shaderFinder.Clear();
  shaderFinder.AddDirectory(effectDirectory.CStr(), 0);
  shaderFinder.AddExtension("fxo");
  shaderFinder.AddExtension("fx");
  // The texture list keeps what the game set and gains the two folders once.
  textureFinder.AddDirectory(effectDirectory.CStr(), 0);
  textureFinder.AddDirectory("graphics\\objects\\shared_textures", 1);
}

// --- values for the semantics ------------------------------------------------------------------

void RVM_Gfx::SetEffectGlobals(RVM_ShaderEffect* effect) {
  RVM_ShaderEffectRecord* r = effect ? effect->GetRecord() : nullptr;
  if (!r || !r->effect) return;
  // A zero entry stands for a semantic without a parameter in this effect, so each entry is tested
  // before its value is sent.
  const int* s = r->semantics;
  const RVM_Matrix& world = worldMatrices[0];
  // The product is ordered for row vectors: world first, then view, then projection.
  if (s[kSemWorldViewProjection]) effect->SetMatrix(s[kSemWorldViewProjection], world * view * projection);
  if (s[kSemWorldView]) effect->SetMatrix(s[kSemWorldView], world * view);
  if (s[kSemWorld]) effect->SetMatrix(s[kSemWorld], world);
  if (s[kSemWorldInverseTranspose]) {
    // The inverse transpose keeps normals perpendicular to their surfaces when the world matrix
    // scales its axes unequally. A copy is used because Invert and Transpose change the matrix in
    // place.
    RVM_Matrix m = world;
    m.Invert();
    m.Transpose();
    effect->SetMatrix(s[kSemWorldInverseTranspose], m);
  }
  if (s[kSemView]) effect->SetMatrix(s[kSemView], view);
  // Computed without a test because two semantics draw on it: the inverse itself and the camera
  // position, which is its fourth row.
  RVM_Matrix viewInverse = view;
  viewInverse.Invert();
  if (s[kSemViewInverse]) effect->SetMatrix(s[kSemViewInverse], viewInverse);
  if (s[kSemProjection]) effect->SetMatrix(s[kSemProjection], projection);
  if (s[kSemViewProjection]) effect->SetMatrix(s[kSemViewProjection], view * projection);
  if (s[kSemViewPosition])
    effect->SetVector(s[kSemViewPosition], viewInverse.At(3, 0), viewInverse.At(3, 1), viewInverse.At(3, 2), 1.0f);
  // Time since creationTime; it also serves as the game time when no gameTimeFunction is set.
  double now = ClockNow() - creationTime;
  if (s[kSemTime]) effect->SetFloatChecked(s[kSemTime], float(now));
  if (s[kSemElapsedTime]) {
    float rate = GetFrameRate();
    // A frame rate of 50 gives 0.02; a rate of 0 gives 0 instead of a division by zero.
    effect->SetFloatChecked(s[kSemElapsedTime], rate > 0.0f ? 1.0f / rate : 0.0f);
  }
  if (s[kSemGameTime]) effect->SetFloatChecked(s[kSemGameTime], float(gameTimeFunction ? gameTimeFunction() : now));
  if (s[kSemRandom]) {
    // A linear congruential step that relies on 32-bit wraparound; the state moves on only when an
    // effect asks for the value. Dividing by 2 to the power 32 brings it into 0 to 1, and rounding
    // to float can reach 1 itself.
    effectRandomState = effectRandomState * 1664525u + 1013904223u;
    effect->SetFloatChecked(s[kSemRandom], float(double(effectRandomState) / 4294967296.0));
  }
  if (s[kSemFogStartEnd]) effect->SetVector(s[kSemFogStartEnd], fog.start, fog.end, 0.0f, 0.0f);
  if (s[kSemInvViewPortDim])
    effect->SetVector(s[kSemInvViewPortDim], viewport.Width ? 1.0f / float(viewport.Width) : 0.0f,
                      viewport.Height ? 1.0f / float(viewport.Height) : 0.0f, 0.0f, 0.0f);
  if (s[kSemTexCoordIndex]) {
    int32_t indices[4];
    // The low 16 bits hold the coordinate set. The bits above them carry Direct3D's coordinate
    // generation flags, which must not reach the shader as part of an index.
    for (int i = 0; i < 4; ++i) indices[i] = int32_t(requestedTexCoordIndex[i] & 0xFFFF);
    effect->SetIntArray(s[kSemTexCoordIndex], indices, 4);
  }
  if (s[kSemTextureMatrix]) {
    // A count of 0 marks a single matrix parameter rather than an array, so at least one matrix is
    // prepared. Counts above 6 are cut to the size of the local array.
    int count = std::clamp(r->textureMatrixCount, 1, 6);
    RVM_Matrix matrices[6];
    for (int i = 0; i < count; ++i)
      matrices[i] = requestedTexTransformFlags[i] != D3DTTFF_DISABLE ? textureMatrices[i] : RVM_Matrix::Identity();
    if (r->textureMatrixCount == 0) effect->SetMatrix(s[kSemTextureMatrix], matrices[0]);
    else effect->SetMatrixArray(s[kSemTextureMatrix], matrices, count);
  }
  for (int i = 0; i < r->namedTextureCount; ++i) {
    const char* name = nullptr;
    // Without a readable name the parameter is skipped and keeps its former texture, as it does
    // when the lookup below finds nothing.
    if (FAILED(r->effect->GetString(r->namedTextures[i].annotation, &name)) || !name) continue;
    RVM_Texture* texture = GetEffectTexture(name);
    if (texture) effect->SetTexture(r->namedTextures[i].parameter, texture->GetD3DTexture());
  }
  for (int i = 0; i < 3; ++i)
    if (r->screenQuarterBuffers[i])
      effect->SetTexture(r->screenQuarterBuffers[i], GetScreenBufferTexture(1, i));
  for (int i = 0; i < 2; ++i)
    if (r->screenBuffers[i]) effect->SetTexture(r->screenBuffers[i], GetScreenBufferTexture(2, i));
}

void RVM_Gfx::SetEffectMaterial(RVM_ShaderEffect* effect, RVM_Texture* texture) {
  RVM_ShaderEffectRecord* r = effect ? effect->GetRecord() : nullptr;
  if (!r || !r->effect || !device) return;
  const int* s = r->semantics;
  D3DMATERIAL9 material = {};
  // The values come from the device and not from currentMaterial, so while materialSendSuspend
  // holds sends back, the effect sees the material the device still has.
  device->GetMaterial(&material);
  auto colour = [&](int semantic, const D3DCOLORVALUE& c) {
    if (s[semantic]) effect->SetVector(s[semantic], c.r, c.g, c.b, c.a);
  };
  colour(kSemDiffuseMaterial, material.Diffuse);
  colour(kSemAmbientMaterial, material.Ambient);
  colour(kSemSpecularMaterial, material.Specular);
  if (s[kSemSpecularPower]) effect->SetFloatChecked(s[kSemSpecularPower], material.Power);
  // The extra emissive is added without a clamp: 0.8 plus a channel of 128 gives about 1.3.
  if (s[kSemEmissiveMaterial])
    effect->SetVector(s[kSemEmissiveMaterial], material.Emissive.r + Channel(extraEmissive, 16),
                      material.Emissive.g + Channel(extraEmissive, 8), material.Emissive.b + Channel(extraEmissive, 0),
                      1.0f);
  if (s[kSemOpacity]) effect->SetFloatChecked(s[kSemOpacity], float(constantAlpha) / 255.0f);
  // The texture's image is its diffuse map.
  IDirect3DTexture9* diffuse = texture ? texture->GetD3DTexture() : nullptr;
  // A null texture is sent too, which removes the map of an earlier draw.
  if (s[kSemDiffuseMap]) effect->SetTexture(s[kSemDiffuseMap], diffuse);
  if (s[kSemIsDiffuseMap]) effect->SetBool(s[kSemIsDiffuseMap], diffuse != nullptr);
  // Only a diffuse map is supplied here, so the flags of the other maps are set to false rather
  // than left as they were.
  for (int semantic : {kSemIsLightMap, kSemIsSelfIllumMap, kSemIsSpecularMap, kSemIsOpacityMap, kSemIsNormalMap})
    if (s[semantic]) effect->SetBool(s[semantic], false);
  if (s[kSemReflectionMapType]) effect->SetInt(s[kSemReflectionMapType], 0);
}

void RVM_Gfx::SetEffectLights(RVM_ShaderEffect* effect) {
  RVM_ShaderEffectRecord* r = effect ? effect->GetRecord() : nullptr;
  if (!r || !r->effect || !device) return;
  const int* s = r->semantics;
  // Everything starts at zero, so slots that no light fills have black colours.
  float omniPosition[6][4] = {}, omniDiffuse[6][4] = {}, omniSpecular[6][4] = {}, omniAmbient[6][4] = {};
  float omniAttenuation[6][4] = {};
  float directions[2][4] = {}, directionalDiffuse[2][4] = {}, directionalSpecular[2][4] = {};
  // An unfilled slot keeps a quadratic factor of 1, so a shader that divides by the attenuation
  // sum gets a nonzero divisor at any distance above 0.
  for (auto& a : omniAttenuation) a[2] = 1.0f;
  // With lighting off, unlitTint takes the place of the ambient colour.
  D3DCOLOR ambientState = requestedLighting ? requestedAmbient : unlitTint;
  float ambient[4] = {Channel(ambientState, 16), Channel(ambientState, 8), Channel(ambientState, 0), 1.0f};
  int omni = 0, directional = 0;
  auto copy = [](float out[4], const D3DCOLORVALUE& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
  };
  // A direction or a position as a point: w is 1.
  auto point = [](float out[4], const D3DVECTOR& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = 1.0f;
  };
  for (uint32_t i = 0; i < 8; ++i) {
    int32_t enabled = 0;
    D3DLIGHT9 light = {};
    // A light that is off or cannot be read takes no slot, so the filled slots run from 0 without
    // gaps.
    if (FAILED(device->GetLightEnable(i, &enabled)) || !enabled || FAILED(device->GetLight(i, &light))) continue;
    if (light.Type == D3DLIGHT_DIRECTIONAL) {
      // A third directional light is dropped whole, its ambient share included.
      if (directional >= 2) continue;
      point(directions[directional], light.Direction);
      copy(directionalDiffuse[directional], light.Diffuse);
      copy(directionalSpecular[directional], light.Specular);
      // Directional ambient is summed into the single ambient colour, which may pass 1; omni
      // lights keep theirs in a separate array.
      ambient[0] += light.Ambient.r;
      ambient[1] += light.Ambient.g;
      ambient[2] += light.Ambient.b;
      ++directional;
    } else {
      // Whatever is not directional lands here, so a spot light is sent as an omni light without
      // its cone.
      if (omni >= 6) continue;
      point(omniPosition[omni], light.Position);
      copy(omniDiffuse[omni], light.Diffuse);
      copy(omniSpecular[omni], light.Specular);
      copy(omniAmbient[omni], light.Ambient);
      omniAttenuation[omni][0] = light.Attenuation0;
      omniAttenuation[omni][1] = light.Attenuation1;
      omniAttenuation[omni][2] = light.Attenuation2;
      omniAttenuation[omni][3] = 0.0f;
      ++omni;
    }
  }
  if (s[kSemNumDirectionalLights]) effect->SetInt(s[kSemNumDirectionalLights], directional);
  if (s[kSemNumOmniLights]) effect->SetInt(s[kSemNumOmniLights], omni);
  auto array = [&](int semantic, const float (*values)[4], int count) {
    // Sends no more vectors than the parameter has elements: an array of 4 gets the first 4 of 6,
    // and a parameter reporting 0 elements gets one.
    if (s[semantic]) effect->SetArray(s[semantic], &values[0][0], std::min(count, std::max(effect->GetElementCount(s[semantic]), 1)));
  };
  array(kSemOmniLightPosition, omniPosition, 6);
  array(kSemOmniLightDiffCol, omniDiffuse, 6);
  array(kSemOmniLightSpecCol, omniSpecular, 6);
  array(kSemOmniLightAmbiCol, omniAmbient, 6);
  array(kSemOmniLightAttenuation, omniAttenuation, 6);
  array(kSemDirectionalLightDirection, directions, 2);
  array(kSemDirectionalLightDiffCol, directionalDiffuse, 2);
  array(kSemDirectionalLightSpecCol, directionalSpecular, 2);
  if (s[kSemAmbientColor]) effect->SetVector(s[kSemAmbientColor], ambient[0], ambient[1], ambient[2], ambient[3]);
}

RVM_Texture* RVM_Gfx::GetEffectTexture(const char* name) {
  if (!name) return nullptr;
  std::string key = name;
  for (char& c : key) {
    // Lower case has to be dealt with first: its codes start at 0x61 and would otherwise become
    // underscores.
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x60) c = '_';
  }
  key += "_FX_";
  if (RVM_Texture* texture = textureCatalogue.Find(key.c_str())) return texture;
  textureCatalogue.Add(key.c_str(), name, 0);
  // This second lookup can still give null, which SetEffectGlobals tests for.
  return textureCatalogue.Find(key.c_str());
}

// Enters the textures when the effect is loaded, so that SetEffectGlobals can find them in the
// catalogue at drawing time.
void RVM_Gfx::PreloadEffectTextures(RVM_ShaderEffect* effect) {
  RVM_ShaderEffectRecord* r = effect ? effect->GetRecord() : nullptr;
  if (!r || !r->effect) return;
  for (int i = 0; i < r->namedTextureCount; ++i) {
    const char* name = nullptr;
    if (SUCCEEDED(r->effect->GetString(r->namedTextures[i].annotation, &name)) && name) GetEffectTexture(name);
  }
}

// --- running the passes ----------------------------------------------------------------------

int RVM_Gfx::DrawWithEffect(RVM_ShaderEffect* effect, void (*draw)(void* context, int pass), void* context) {
  if (!effect || !effect->GetRecord() || !effect->GetRecord()->effect) Error("Tried to draw with an invalid effect");
  // Puts stage n back on coordinate set n. This must precede SetEffectGlobals, which sends the
  // requested indices to the effect.
  if (effect->resetTexCoordIndices)
    for (int stage = 0; stage < 6; ++stage) SetTexCoordIndex(stage, uint32_t(stage));
  if (!effect->HasTechnique(effect->GetTechnique())) effect->SelectTechnique();
  // A vertex shader works out texture coordinates itself, so the fixed transform is turned off on
  // the stages that asked for one.
  if (effect->UsesVertexShader())
    for (int stage = 0; stage < 4; ++stage)
      if (requestedTexTransformFlags[stage] != D3DTTFF_DISABLE) SetTextureTransformFlags(stage, D3DTTFF_DISABLE, true);
  // Values are sent once, ahead of Begin, and serve all the passes; nothing here refreshes them
  // between passes.
  SetEffectGlobals(effect);
  SetEffectMaterial(effect, lastTexture);
  if (effect->sendLights) SetEffectLights(effect);
  int passes = effect->Begin();
  activeEffect = effect;
  int drawn = 0;
  for (int pass = 0; pass < passes; ++pass) {
    const RVM_EffectPassInfo* info = effect->GetPassInfo(pass);
    // An initialisation pass runs only while firstRun is set. When skipped, it is not counted in
    // the result either.
    if (info && info->initPass && !effect->firstRun) continue;
    effect->BeginPass(pass);
    // The screen-size and quarter-size buffers exist for the effect to read; rendering into
    // them waits for the device's render targets, so passes draw into the current target.
    if (info && (info->targetKind == kPassScreenBuffer || info->targetKind == kPassQuarterBuffer))
      GetScreenBufferTexture(info->targetKind == kPassQuarterBuffer ? 1 : 2, info->bufferIndex);
    if (info && info->hasClearColour && device) {
      // The flags name the colour target alone, so depth and stencil keep their contents.
      lastResult = device->Clear(0, nullptr, D3DCLEAR_TARGET, info->clearColour, 1.0f, 0);
      if (FAILED(lastResult)) Error(" Clear failed: %s", DXGetErrorString9(lastResult));
    }
    // The callback has to run between BeginPass and EndPass for the pass's states to apply. With a
    // null callback the pass still runs and counts.
    if (draw) draw(context, pass);
    ++drawn;
    effect->EndPass();
  }
  activeEffect = nullptr;
  effect->End();
  return drawn;
}

// --- effect slots ------------------------------------------------------------------------------

void RVM_Gfx::SetFixedFunctionShader(RVM_ShaderEffect* effect) {
  if (effect && !effect->IsValid()) Error("Tried to set invalid fixed function shader");
  emulationEffect = effect;
  // Here -1 means that the flags are not known yet. All its bits are set, so both flag tests in
  // ChooseMeshProcessing pass until real flags replace it.
  emulationFlags = -1;
  RVM_ShaderEffectRecord* r = effect ? effect->GetRecord() : nullptr;
  // Bones are limited by the size of the effect's world matrix array; without an effect the limit
  // is 0.
  emulationBoneLimit = r ? r->worldMatrixArrayCount : 0;
}

bool RVM_Gfx::SetShaderEffect(RVM_ShaderEffect* effect) {
  // Unlike SetFixedFunctionShader, this takes an invalid effect without an error: the slot is
  // emptied and the result is still true.
  currentEffect = effect && effect->IsValid() ? effect : nullptr;
  return true;
}

bool RVM_Gfx::ApplyShaderParams(ShaderParamSet* set) {
  RVM_ShaderEffect* effect = set ? set->effect.get() : nullptr;
  if (!effect || !effect->IsValid()) {
    currentParamSet = nullptr;
    return true;
  }
  currentParamSet = set;
  RVM_ShaderEffectRecord* r = effect->GetRecord();
  for (int i = 0; i < 8; ++i) {
    // A value is sent only if the set supplies it and the effect has a parameter for it; otherwise
    // the effect keeps what it held.
    if (set->fParamSet[i] && r->fParams[i]) effect->SetFloatChecked(r->fParams[i], set->fParams[i]);
    if (set->vParamSet[i] && r->vParams[i])
      effect->SetVector(r->vParams[i], set->vParams[i][0], set->vParams[i][1], set->vParams[i][2], 0.0f);
  }
  return true;
}

// Chooses how a mesh is processed: 2 goes through the emulation effect, 1 does without it, and 0
// means that neither fits. A candidate is picked first, and the device limits below can then
// refuse it.
int RVM_Gfx::ChooseMeshProcessing(uint32_t fvf, int blendWeights, int boneCount, bool effectPreferred) {
  int candidate = 1;
  const bool hasEmulation = emulationEffect != nullptr;
  if (effectPreferred) {
    if (hasEmulation && (emulationFlags & 2)) candidate = 2;
    else return 0;
  }
  if (fvf & D3DFVF_LASTBETA_UBYTE4) {
    // This vertex format carries matrix indices, so the number of bones decides. A negative count
    // or disabled hardware skinning refuses the mesh at once.
    if (boneCount < 0 || !hwskinning) return 0;
    if (hasEmulation && (emulationFlags & 1)) {
      // The emulation effect is held to its own bone limit, and the device's matrix index limit is
      // not consulted.
      if (boneCount > emulationBoneLimit) return 0;
      candidate = 2;
    } else if (int(caps.MaxVertexBlendMatrixIndex) < boneCount + 1 ||
               (maxBonesForHWSkinning >= 0 && boneCount > maxBonesForHWSkinning)) {
      // The index limit must be at least boneCount + 1: a limit of 20 takes 19 bones but not 20. A
      // negative maxBonesForHWSkinning adds no limit of its own.
      return 0;
    }
  } else if (blendWeights > int(caps.MaxVertexBlendMatrices)) {
    // Without matrix indices, the number of blend weights is what the device limits.
    return 0;
  }
  // A MaxPointSize of 1 means that the device cannot vary point size, so vertices carrying their
  // own size are refused.
  if ((fvf & D3DFVF_PSIZE) && caps.MaxPointSize <= 1.0f) return 0;
  // Comes after the refusals, so they hold even while the emulation flags are unknown.
  if (hasEmulation && emulationFlags == -1) return 2;
  return candidate;
}
