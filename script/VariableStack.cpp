#include "script/VariableStack.h"

#include <cstdarg>
#include <cstdio>

#include "script/ScriptReader.h"

VariableStack::VariableStack(const VariableStack& other)
    : ErrorClassSimple(other), variables(other.variables), owner(other.owner), caseSensitive(other.caseSensitive) {}

VariableStack& VariableStack::operator=(const VariableStack& other) {
  if (this != &other) {
    variables = other.variables;
    owner = other.owner;
    caseSensitive = other.caseSensitive;
    ++generation;
  }
  return *this;
}

ScriptStackVariable* VariableStack::AddVariable(const char* name, int type, int count) {
  auto [it, inserted] = variables.try_emplace(name);
  if (!inserted) {
    Error("Variable '%s' already in stack", name);
    return nullptr;
  }
  ++generation;
  ScriptStackVariable& v = it->second;
  v.name = name;
  v.value.type = type;
  v.elementCount = count > 0 ? count : 0;
  if (count > 0) {
    v.elements.resize(static_cast<size_t>(count));
    for (ScriptArgument& e : v.elements) e.type = type;
  }
  return &v;
}

ScriptStackVariable* VariableStack::Find(const char* name) {
  auto it = variables.find(name);
  return it == variables.end() ? nullptr : &it->second;
}

const ScriptStackVariable* VariableStack::Find(const char* name) const {
  auto it = variables.find(name);
  return it == variables.end() ? nullptr : &it->second;
}

void VariableStack::Clear() {
  variables.clear();
  caseSensitive = true;
  ++generation;
}

void VariableStack::Error(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (owner) owner->Error("%s", message);
  else ErrorClassSimple::Error("%s", message);
}

void VariableStack::Warning(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (owner) owner->Warning("%s", message);
  else ErrorClassSimple::Warning("%s", message);
}
