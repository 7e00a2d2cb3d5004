// The shader-effect file: its parameters and techniques as Load reads them, then the lookups
// by the semantics the text itself names, by handles valid and not, and the technique choice,
// checked against what the header promises; then the same file again through the shader
// configuration's loader and as a reload into the used effect.
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/RVM_ShaderEffect.h"
#include "platform/d3d9/D3DXEffect.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr const char* kFile = "input.fx";
constexpr size_t kMaxSemantics = 64;

void Check(bool holds) {
  if (!holds) std::abort();
}

// The words after each ':' of the text, both as a name and as the rest of the statement, so
// that lookups hit the declared semantics as well as near misses.
std::vector<std::string> SemanticsOf(const std::string& text) {
  std::vector<std::string> semantics;
  for (size_t at = text.find(':'); at != std::string::npos && semantics.size() + 2 <= kMaxSemantics;
       at = text.find(':', at + 1)) {
    size_t from = text.find_first_not_of(" \t\r\n", at + 1);
    if (from == std::string::npos) break;
    size_t end = from;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    semantics.push_back(text.substr(from, end - from));
    size_t stop = text.find_first_of(";={}\n", from);
    std::string rest = text.substr(from, stop == std::string::npos ? std::string::npos : stop - from);
    size_t last = rest.find_last_not_of(" \t\r");
    semantics.push_back(last == std::string::npos ? std::string() : rest.substr(0, last + 1));
  }
  for (const char* fixed : {"WORLDMATRIXARRAY", "GAMETIME", "OPACITY", "fParam1", "vParam8", ""})
    semantics.push_back(fixed);
  return semantics;
}

std::string AsciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A valid handle reads back what was stored; an invalid one refuses every call.
void CheckHandle(RVM_ShaderEffect& effect, int handle, bool valid, float seed) {
  const float vector[4] = {seed, seed + 1.0f, -seed, 0.5f};
  Check((effect.GetElementCount(handle) >= 0) == valid);
  Check(effect.SetVector(handle, vector) == valid);
  const float* value = effect.GetValue(handle);
  Check((value != nullptr) == valid);
  if (value) Check(std::memcmp(value, vector, sizeof vector) == 0);
  Check(effect.SetFloat(handle, seed) == valid);
  value = effect.GetValue(handle);
  if (value) Check(value[0] == seed && value[1] == 0.0f && value[2] == 0.0f && value[3] == 0.0f);
}

void CheckTechniques(RVM_ShaderEffect& effect, bool loaded, int fromText) {
  const int count = effect.GetTechniqueCount();
  Check(count >= 0 && (!loaded || count > 0));
  Check(effect.GetTechnique() == -1);
  for (int index : {-1, 0, count - 1, count, count + 1, fromText, INT_MAX, INT_MIN}) {
    const int before = effect.GetTechnique();
    const bool set = effect.SetTechnique(index);
    Check(set == effect.HasTechnique(index) && set == (index >= 0 && index < count));
    Check(effect.GetTechnique() == (set ? index : before));
    const bool selected = effect.SelectTechnique();
    Check(selected == (loaded && count > 0));
    if (selected) Check(effect.HasTechnique(effect.GetTechnique()) && (!set || effect.GetTechnique() == index));
  }
}

// The reader itself: it agrees with the load, every shader stage it would compile is
// built, and every annotation reads back with the getters of its type only.
void CheckSource(const uint8_t* data, size_t size, bool loaded) {
  platform::d3dx::EffectSource source;
  std::string errors;
  const bool parsed = platform::d3dx::ParseEffect(reinterpret_cast<const char*>(data), size, source, errors);
  // A file that reads can still fail to load on its pass annotations.
  Check(parsed || !loaded);
  Check(parsed == errors.empty());
  if (!parsed) return;
  Check(!source.techniques.empty());
  for (const platform::d3dx::EffectTechnique& technique : source.techniques)
    for (const platform::d3dx::EffectPass& pass : technique.passes) {
      Check(pass.vertexBlock >= -1 && pass.vertexBlock < int(source.blocks.size()));
      Check(pass.pixelBlock >= -1 && pass.pixelBlock < int(source.blocks.size()));
      Check(!platform::d3dx::BuildStageSource(source, pass.vertexBlock, true).empty());
      Check(!platform::d3dx::BuildStageSource(source, pass.pixelBlock, false).empty());
      for (const platform::d3dx::EffectValue& annotation : pass.annotations)
        Check(annotation.type == D3DXPT_STRING || !annotation.numbers.empty());
    }
  for (const platform::d3dx::EffectValue& parameter : source.parameters) {
    Check(parameter.numbers.size() >= 4 && parameter.numbers.size() >= size_t(parameter.rows) * parameter.columns *
                                                                     (parameter.elements ? parameter.elements : 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  fuzz::WriteFile(kFile, data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);

  RVM_ShaderEffect effect;
  bool loaded = false;
  try {
    loaded = effect.Load(kFile);
  } catch (const ErrorMsg&) {
  } catch (const RVM_Error&) {
  }
  Check(loaded == !effect.IsFailed());

  // Handles run from 1 to the parameter count without a gap.
  int parameterCount = 0;
  while (parameterCount <= static_cast<int>(size) && effect.GetElementCount(parameterCount + 1) >= 0) ++parameterCount;
  Check(parameterCount <= static_cast<int>(size));

  const std::vector<std::string> semantics = SemanticsOf(text);
  std::vector<int> handles;
  float seed = 1.0f;
  for (const std::string& semantic : semantics) {
    const int handle = effect.FindParameterBySemantic(semantic.c_str());
    Check(handle >= 0 && handle <= parameterCount);
    Check(effect.FindParameterBySemantic(AsciiUpper(semantic).c_str()) == handle);
    if (handle != 0) CheckHandle(effect, handle, true, seed);
    handles.push_back(handle);
    seed += 1.0f;
  }
  for (int handle : {0, -1, parameterCount + 1, parameterCount + 2, INT_MAX, INT_MIN})
    CheckHandle(effect, handle, false, seed);

  const int fromText = size > 0 ? static_cast<int>(data[size - 1] % 8) : 0;
  CheckTechniques(effect, loaded, fromText);
  const int techniqueCount = effect.GetTechniqueCount();

  // The configuration's loader finds the same handles; a reload starts from nothing.
  ShaderParamSet entry;
  try {
    Check(LoadShaderEffect(kFile, entry) == loaded);
    char semantic[16];
    for (int i = 0; i < ShaderParamSet::kParamCount; ++i) {
      std::snprintf(semantic, sizeof semantic, "fParam%i", i + 1);
      Check(entry.fParamHandles[i] == effect.FindParameterBySemantic(semantic));
    }
    Check(entry.opacityHandle == effect.FindParameterBySemantic("OPACITY"));
    Check(entry.effect->GetTechniqueCount() == techniqueCount);

    Check(effect.Load(kFile) == loaded);
    for (size_t i = 0; i < semantics.size(); ++i) {
      Check(effect.FindParameterBySemantic(semantics[i].c_str()) == handles[i]);
      // The reload has the file's values again, as a fresh load has them.
      const float* value = effect.GetValue(handles[i]);
      const float* fresh = entry.effect->GetValue(handles[i]);
      Check((value == nullptr) == (fresh == nullptr));
      if (value) Check(std::memcmp(value, fresh, sizeof(float)) == 0 || value[0] != value[0]);
    }
    CheckTechniques(effect, loaded, fromText);
  } catch (const ErrorMsg&) {
  } catch (const RVM_Error&) {
  }
  CheckSource(data, size, loaded);
  return 0;
}
