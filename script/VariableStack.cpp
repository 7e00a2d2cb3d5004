#include "script/VariableStack.h"

#include <cstdarg>
#include <cstdio>

#include "core/File.h"
#include "script/ScriptReader.h"

namespace {

// Arrays of this many elements and more leave their storage for the next ones; at most
// this many are kept.
constexpr size_t kSpareMinElements = 1 << 16;
constexpr size_t kMaxSpareArrays = 2;

// Bytes the file has left behind its position.
int64_t Remaining(File& file) {
  int64_t size = file.GetCurrentSize();
  if (size <= 0) size = file.GetSize();
  return size - file.GetPosition();
}

bool WriteValue(File& file, const ScriptArgument& v, int type) {
  switch (type) {
    case kScriptInt:
      return file.Write(static_cast<int32_t>(v.intValue));
    case kScriptFloat:
      return file.Write(v.floatValue);
    case kScriptString:
      return file.WriteString(v.text);
    default:
      return true;
  }
}

bool ReadValue(File& file, ScriptArgument& v, int type) {
  v.type = type;
  switch (type) {
    case kScriptInt: {
      int32_t i = 0;
      bool ok = file.Read(i);
      v.intValue = i;
      return ok;
    }
    case kScriptFloat:
      return file.Read(v.floatValue);
    case kScriptString:
      return file.ReadString(v.text);
    default:
      return true;
  }
}

}  // namespace

bool ScriptStackVariable::Save(File& file) const {
  bool ok = file.WriteString(name);
  ok = file.Write(static_cast<int32_t>(elementCount)) && ok;
  ok = file.Write(static_cast<uint8_t>(value.type)) && ok;
  if (elementCount > 0) {
    for (const ScriptArgument& e : elements) ok = WriteValue(file, e, value.type) && ok;
  } else {
    ok = WriteValue(file, value, value.type) && ok;
  }
  return ok;
}

bool ScriptStackVariable::Load(File& file) {
  elements.clear();
  value = ScriptArgument();
  name.Free();
  elementCount = 0;
  if (!file.ReadString(name)) return false;
  int32_t count = 0;
  if (!file.Read(count)) return false;
  uint8_t type = 0;
  if (!file.Read(type)) return false;
  // Every element of a typed array takes at least four bytes of the file; those of a Void
  // array take none, so only the cap bounds them.
  const int64_t elementBytes = type == kScriptVoid ? 0 : 4;
  if (count < 0 || count > kMaxElements || static_cast<int64_t>(count) * elementBytes > Remaining(file)) {
    file.Error("ScriptStackVariable: Invalid element count %i", count);
    return false;
  }
  if (type > kScriptString) {
    file.Error("ScriptStackVariable: Wrong variable data type");
    return false;
  }
  elementCount = count;
  value.type = type;
  if (count > 0) {
    elements.resize(static_cast<size_t>(count));
    for (ScriptArgument& e : elements)
      if (!ReadValue(file, e, type)) return false;
    return true;
  }
  return ReadValue(file, value, type);
}

bool VariableStack::Save(File& file) {
  bool ok = file.Write(static_cast<int32_t>(variableCount));
  ResetIterator();
  while (const ScriptStackVariable* v = GetNext()) ok = v->Save(file) && ok;
  return ok;
}

bool VariableStack::Load(File& file) {
  Clear();
  int32_t saved = 0;
  if (!file.Read(saved)) return false;
  // A saved variable takes at least nine bytes (name length, element count, type).
  if (saved < 0 || static_cast<int64_t>(saved) * 9 > Remaining(file)) {
    file.Error("VariableStack: Invalid variable count %i", saved);
    return false;
  }
  for (int32_t i = 0; i < saved; ++i) {
    ScriptStackVariable loaded;
    if (!loaded.Load(file)) return false;
    if (loaded.name.IsEmpty()) continue;
    if (!CanHold(loaded.name.CStr())) {
      // No scope can hold such a name: the rest of the scope is read all the same.
      file.Warning("%s: VariableStack: Invalid variable name skipped (first character %i)", file.GetName().CStr(),
                   static_cast<signed char>(loaded.name.CStr()[0]));
      continue;
    }
    // The whole saved name, zero bytes included, as Insert compares it.
    ScriptStackVariable* target = SearchTree::Find(loaded.name);
    if (!target) {
      target = Insert(loaded.name);
      if (!target) continue;
      ++variableCount;
    }
    *target = std::move(loaded);
  }
  ++generation;
  return true;
}

ScriptStackVariable* VariableStack::AddVariable(const char* name, int type, int count) {
  ScriptStackVariable* v = Insert(name);
  if (!v) {
    // Insert reports names the map cannot hold itself.
    if (Find(name)) Error("Variable '%s' already in stack", name);
    return nullptr;
  }
  ++variableCount;
  ++generation;
  v->name = name;
  v->value.type = type;
  v->elementCount = count > 0 ? count : 0;
  if (count > 0 && static_cast<size_t>(count) >= kSpareMinElements) {
    // The smallest kept storage that holds the array.
    size_t best = spareElements.size();
    for (size_t i = 0; i < spareElements.size(); ++i)
      if (spareElements[i].capacity() >= static_cast<size_t>(count) &&
          (best == spareElements.size() || spareElements[i].capacity() < spareElements[best].capacity()))
        best = i;
    if (best < spareElements.size()) {
      v->elements.swap(spareElements[best]);
      spareElements.erase(spareElements.begin() + static_cast<ptrdiff_t>(best));
    }
  }
  if (count > 0) {
    v->elements.resize(static_cast<size_t>(count));
    for (ScriptArgument& e : v->elements) e.type = type;
  }
  return v;
}

void VariableStack::Clear() {
  ForEach([this](ScriptStackVariable& v) {
    if (v.elements.capacity() < kSpareMinElements) return;
    v.elements.clear();
    if (spareElements.size() < kMaxSpareArrays) {
      spareElements.push_back(std::move(v.elements));
      return;
    }
    // Only the largest are kept.
    auto smallest = spareElements.begin();
    for (auto it = spareElements.begin(); it != spareElements.end(); ++it)
      if (it->capacity() < smallest->capacity()) smallest = it;
    if (smallest->capacity() < v.elements.capacity()) *smallest = std::move(v.elements);
  });
  SearchTree::Clear();
  SearchTree::SetCaseSensitive(true);
  variableCount = 0;
  ++generation;
}

void VariableStack::Error(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (owner) owner->Error("%s", message);
  else SearchTree::Error("%s", message);
}

void VariableStack::Warning(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (owner) owner->Warning("%s", message);
  else SearchTree::Warning("%s", message);
}
