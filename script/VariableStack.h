#pragma once
// Script variables and their scopes: a ScriptStackVariable is a value with an optional
// array of element values; a VariableStack is one scope of them (the reader's globals, one
// call frame, or a host's own set such as the game and level variables). Names are
// case-sensitive.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Error.h"
#include "script/ScriptArgument.h"

class File;
class ScriptReader;

struct ScriptStackVariable {
  // Most elements an array may have when a script declares it or a file holds it.
  static constexpr int32_t kMaxElements = 1 << 20;

  ScriptArgument value;
  // The elements of an array variable, each of the declared type; empty for a scalar.
  std::vector<ScriptArgument> elements;
  String name;
  int32_t elementCount = 0;

  // One variable in the saved form: name, element count, type byte, then the value or
  // each element (an array stores only its elements).
  bool Save(File& file) const;
  bool Load(File& file);
};

class VariableStack : public ErrorClassSimple {
 public:
  VariableStack() = default;
  VariableStack(const VariableStack& other);
  VariableStack& operator=(const VariableStack& other);

  // Inserts a new variable of that type, an array of count elements when count > 0.
  // A name already present raises "Variable '%s' already in stack" and gives null.
  ScriptStackVariable* AddVariable(const char* name, int type, int count);
  ScriptStackVariable* Find(const char* name);
  const ScriptStackVariable* Find(const char* name) const;
  int GetCount() const { return static_cast<int>(variables.size()); }

  // Visits every variable in the scope's order.
  template <class F>
  void ForEach(F&& visit) {
    for (auto& entry : variables) visit(entry.second);
  }

  // The variable count, then every variable in the scope's order.
  bool Save(File& file);
  // Replaces the scope's variables by the saved ones.
  bool Load(File& file);

  void Clear();
  // Scopes are always case-sensitive; the switch exists for callers that set it explicitly.
  void SetCaseSensitive(bool enable) { caseSensitive = enable; }
  bool IsCaseSensitive() const { return caseSensitive; }
  void SetOwner(ScriptReader* reader) { owner = reader; }
  ScriptReader* GetOwner() const { return owner; }
  // Changes whenever variables are added or removed, so that cached lookups can be checked.
  uint32_t GetGeneration() const { return generation; }

  // Forwarded to the owner's Error and Warning so that the messages carry the script's
  // file and line; without an owner the base class reports them.
  void Error(const char* format, ...) override BRASK_PRINTF(2, 3);
  void Warning(const char* format, ...) override BRASK_PRINTF(2, 3);

 private:
  std::map<std::string, ScriptStackVariable> variables;
  ScriptReader* owner = nullptr;
  uint32_t generation = 0;
  bool caseSensitive = true;
};
