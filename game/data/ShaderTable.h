#pragma once
// The shader table: one entry per "#" entry of cfg\shaders.cfg, in file order, created at the
// first load and kept, never resized, for the rest of the process, so that references to
// entries stay valid across reloads and across a new game controller.

#include <memory>
#include <vector>

#include "engine/gfx/RVM_ShaderEffect.h"

class ConfigFileReader;
class ErrorClass;

class ShaderTable {
 public:
  // The process's table.
  static ShaderTable& Instance();

  bool Exists() const { return created; }
  // Creates count fresh entries; the table exists afterwards even when count is 0.
  void Create(int count);
  int GetCount() const { return int(entries.size()); }
  ShaderParamSet* GetAt(int n) const { return n >= 0 && n < GetCount() ? entries[size_t(n)].get() : nullptr; }
  // Drops every entry (for tests and the end of the process).
  void Destroy();

 private:
  std::vector<std::unique_ptr<ShaderParamSet>> entries;
  bool created = false;
};

// Reads entry n of the shader reader into the shader entry: the effect, its parameters,
// technique, rank and flags. "Shader '%s' without 'shader' entry" is an error of reporter;
// an effect that fails ("Validation of shader '%s' failed") or a bad technique are warnings.
void ReadShaderEntry(ConfigFileReader& reader, int n, ShaderParamSet& entry, ErrorClass& reporter);
