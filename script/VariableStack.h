#pragma once
// Script variables and their scopes: a ScriptStackVariable is a value with an optional
// array of element values; a VariableStack is one scope of them (the reader's globals or a
// host's own set such as the game and level variables), kept in the core name map. Names are
// case-sensitive.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/SearchTree.h"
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

class VariableStack : public SearchTree<ScriptStackVariable> {
 public:
  // An empty case-sensitive scope without owner.
  VariableStack() : SearchTree<ScriptStackVariable>(true) {}

  // Inserts a new variable of that type, an array of count elements when count > 0.
  // A name already present raises "Variable '%s' already in stack" and gives null.
  ScriptStackVariable* AddVariable(const char* name, int type, int count);
  // The variable of that name, or null (also for a name no scope can hold, such as "").
  ScriptStackVariable* Find(const char* name) { return CanHold(name) ? SearchTree::Find(name) : nullptr; }
  const ScriptStackVariable* Find(const char* name) const {
    return CanHold(name) ? SearchTree::Find(name) : nullptr;
  }
  int GetCount() const { return variableCount; }

  // Visits every variable in the scope's order: grouped by first character in ascending
  // order, within a group in the order of insertion.
  template <class F>
  void ForEach(F&& visit) {
    ResetIterator();
    while (ScriptStackVariable* v = GetNext()) visit(*v);
  }

  // The variable count, then every variable in the scope's order.
  bool Save(File& file);
  // Replaces the scope's variables by the saved ones, which may come in any order.
  bool Load(File& file);

  // Empties the scope, which is case-sensitive again.
  void Clear();
  // Takes effect on an empty scope (as after Clear).
  void SetCaseSensitive(bool enable) { SearchTree::SetCaseSensitive(enable); }
  void SetOwner(ScriptReader* reader) { owner = reader; }
  ScriptReader* GetOwner() const { return owner; }
  // Changes whenever variables are added or removed, so that cached lookups can be checked.
  uint32_t GetGeneration() const { return generation; }

  // Forwarded to the owner's Error and Warning so that the messages carry the script's
  // file and line; without an owner the base class reports them.
  void Error(const char* format, ...) override BRASK_PRINTF(2, 3);
  void Warning(const char* format, ...) override BRASK_PRINTF(2, 3);

 private:
  // Entries are added only through AddVariable and Load, which keep the count.
  using SearchTree<ScriptStackVariable>::Insert;
  using SearchTree<ScriptStackVariable>::AddUnique;

  // The name map splits names by their first character, which must lie in 32..127.
  static bool CanHold(const char* name) { return name && static_cast<signed char>(name[0]) >= 32; }

  ScriptReader* owner = nullptr;
  int32_t variableCount = 0;
  uint32_t generation = 0;
  // The element storage of the largest arrays a Clear removed, for the arrays declared next:
  // a program run again declares them again, and fresh memory costs a page fault per page.
  std::vector<std::vector<ScriptArgument>> spareElements;
};
