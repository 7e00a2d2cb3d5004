#include "engine/gfx/RVM_ShaderEffect.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/File.h"
#include "core/String.h"

ShaderParamSet* g_FixedFunctionShader = nullptr;
int g_WorldMatrixArrayCount = -1;
ShaderParamSet* g_StandardMapShader = nullptr;

void SetFixedFunctionShader(ShaderParamSet* entry) { g_FixedFunctionShader = entry; }

namespace {

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text without comments ("//" to the line end and "/* */").
std::string StripComments(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      out += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 1;
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "technique" followed by the name, if any.
bool IsTechniqueHead(const std::string& head) {
  return head.compare(0, 9, "technique") == 0 && (head.size() == 9 || !IsNameChar(head[9]));
}

}  // namespace

RVM_ShaderEffect::RVM_ShaderEffect() { SetName("RVM_ShaderEffect"); }

bool RVM_ShaderEffect::Load(const char* file) {
  parameters.clear();
  techniques.clear();
  technique = -1;
  failed = true;
  File in;
  if (!in.Open(String(file), true, File::kDiskInMemory, false)) return false;
  std::string text(reinterpret_cast<const char*>(in.GetBuffer()), size_t(in.GetCurrentSize()));
  in.Close();
  failed = !Parse(StripComments(text));
  return !failed;
}

// Top-level statements end at ";" or are technique blocks; braces must balance. A brace
// right after "=" opens a value ("= {1, 0, 0, 1};") that stays part of its declaration, and
// an annotation ("< string UIName = \"Tint\"; >") of a declaration or a technique is no part
// of either, whatever it holds.
bool RVM_ShaderEffect::Parse(const std::string& text) {
  int depth = 0;
  bool inValue = false;       // inside the braces of a declaration's value
  bool inAnnotation = false;  // between a declaration's "<" and ">"
  std::string statement;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inAnnotation) {
      if (c == '>') inAnnotation = false;
      continue;
    }
    if (c == '{') {
      if (depth == 0) {
        std::string head = Trim(statement);
        if (!head.empty() && head.back() == '=') {
          inValue = true;
        } else {
          if (IsTechniqueHead(head)) techniques.push_back(Trim(head.substr(9)));
          statement.clear();
        }
      }
      ++depth;
      continue;
    }
    if (c == '}') {
      if (--depth < 0) return false;
      if (depth == 0) {
        if (!inValue) statement.clear();
        inValue = false;
      }
      continue;
    }
    if (depth > 0) continue;
    if (c == '<' && statement.find('=') == std::string::npos &&
        (statement.find(':') != std::string::npos || IsTechniqueHead(Trim(statement)))) {
      inAnnotation = true;
      continue;
    }
    if (c != ';') {
      statement += c;
      continue;
    }
    // "type name[count] : SEMANTIC [= value]"
    std::string declaration = Trim(statement);
    statement.clear();
    size_t equals = declaration.find('=');
    if (equals != std::string::npos) declaration = Trim(declaration.substr(0, equals));
    size_t colon = declaration.find(':');
    if (colon == std::string::npos) continue;
    Parameter parameter;
    parameter.semantic = Trim(declaration.substr(colon + 1));
    std::string left = Trim(declaration.substr(0, colon));
    size_t bracket = left.find('[');
    if (bracket != std::string::npos) {
      parameter.elements = std::atoi(left.c_str() + bracket + 1);
      if (parameter.elements < 0) return false;
      left = Trim(left.substr(0, bracket));
    }
    size_t space = left.find_last_of(" \t");
    parameter.name = space == std::string::npos ? left : left.substr(space + 1);
    if (parameter.semantic.empty()) return false;
    parameters.push_back(parameter);
  }
  return depth == 0 && !techniques.empty();
}

int RVM_ShaderEffect::FindParameterBySemantic(const char* semantic) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (StrICmp(parameters[i].semantic.c_str(), semantic) == 0) return int(i) + 1;
  return 0;
}

int RVM_ShaderEffect::GetElementCount(int handle) const {
  if (handle < 1 || handle > int(parameters.size())) return -1;
  return parameters[size_t(handle - 1)].elements;
}

bool RVM_ShaderEffect::SetVector(int handle, const float value[4]) {
  if (handle < 1 || handle > int(parameters.size())) return false;
  std::memcpy(parameters[size_t(handle - 1)].value, value, sizeof(float) * 4);
  return true;
}

bool RVM_ShaderEffect::SetFloat(int handle, float value) {
  const float vector[4] = {value, 0.0f, 0.0f, 0.0f};
  return SetVector(handle, vector);
}

const float* RVM_ShaderEffect::GetValue(int handle) const {
  if (handle < 1 || handle > int(parameters.size())) return nullptr;
  return parameters[size_t(handle - 1)].value;
}

bool RVM_ShaderEffect::SetTechnique(int index) {
  if (!HasTechnique(index)) return false;
  technique = index;
  return true;
}

bool RVM_ShaderEffect::SelectTechnique() {
  if (failed) return false;
  if (HasTechnique(technique)) return true;
  return SetTechnique(0);
}

ShaderParamSet::ShaderParamSet() { SetName("ShaderParamSet"); }

void ShaderParamSet::LookUpHandles() {
  if (!effect) return;
  char semantic[16];
  for (int i = 0; i < kParamCount; ++i) {
    std::snprintf(semantic, sizeof semantic, "fParam%i", i + 1);
    fParamHandles[i] = effect->FindParameterBySemantic(semantic);
    std::snprintf(semantic, sizeof semantic, "vParam%i", i + 1);
    vParamHandles[i] = effect->FindParameterBySemantic(semantic);
  }
  gameTimeHandle = effect->FindParameterBySemantic("GAMETIME");
  opacityHandle = effect->FindParameterBySemantic("OPACITY");
  if (restoreStates != 0) effect->restoreStates = true;
}

bool LoadShaderEffect(const char* file, ShaderParamSet& entry) {
  auto effect = std::make_unique<RVM_ShaderEffect>();
  bool built = effect->Load(file);
  entry.effect = std::move(effect);
  entry.LookUpHandles();
  return built;
}
