/*
 * Keeps one shared list of shader parameter sets and fills a set from a configuration entry.
 * Create and Destroy manage the list's lifetime, while ReadShaderEntry works only on the set it is
 * given: it loads the effect first, then applies parameters and technique to it.
 */
#include "game/data/ShaderTable.h"

#include "core/ConfigFileReader.h"
#include "core/Error.h"

ShaderTable& ShaderTable::Instance() {
  static ShaderTable table;
  return table;
}

// Discards the previous sets, so pointers to them no longer hold after this call.
void ShaderTable::Create(int count) {
  entries.clear();
  for (int i = 0; i < count; ++i) entries.push_back(std::make_unique<ShaderParamSet>());
  created = true;
}

void ShaderTable::Destroy() {
  entries.clear();
  created = false;
}

void ReadShaderEntry(ConfigFileReader& reader, int n, ShaderParamSet& entry, ErrorClass& reporter) {
  const char* desc = reader.GetEntryDesc(n);
  int restoreStates = 0;
  if (reader.GetInt("RestoreStates", restoreStates, n) == 0) entry.restoreStates = restoreStates;

  String file;
  if (reader.GetString("shader", file, n) != 0)
    reporter.Error("%s: Shader '%s' without 'shader' entry", reader.PlaceOf(n).CStr(), desc);
  entry.invalid = 0;
  // The order matters: effect is tested for null before IsFailed is called on it. A failure only
  // marks the set invalid and warns, and the effect-dependent keys are then skipped.
  if (!LoadShaderEffect(file.CStr(), entry) || !entry.effect || entry.effect->IsFailed()) {
    entry.invalid = 1;
    reporter.Warning("Validation of shader '%s' failed", desc);
  }

  if (!entry.invalid) {
    RVM_ShaderEffect& effect = *entry.effect;
    for (int i = 0; i < ShaderParamSet::kParamCount; ++i) {
      float value = 0.0f;
      if (reader.GetFloat("fParam", value, n, i + 1) == 0) {
        entry.fParams[i] = value;
        // Keys count from 1, so "fParam1" fills slot 0. The value is stored either way, but
        // flagged as set only if the effect has a handle for it.
        entry.fParamSet[i] = entry.fParamHandles[i] != 0 ? 1 : 0;
      }
      float x = 0.0f, y = 0.0f, z = 0.0f;
      if (reader.GetFloat3("vParam", x, y, z, n, i + 1) == 0) {
        entry.vParams[i][0] = x;
        entry.vParams[i][1] = y;
        entry.vParams[i][2] = z;
        entry.vParamSet[i] = entry.vParamHandles[i] != 0 ? 1 : 0;
      }
    }
    int technique = 0;
    if (reader.GetInt("technique", technique, n) == 0) {
      // A negative number is kept as it is and not passed to SetTechnique.
      if (technique < 0) {
        entry.technique = technique;
      } else if (technique < effect.GetTechniqueCount() && effect.HasTechnique(technique)) {
        entry.technique = technique;
        effect.SetTechnique(technique);
      } else {
        reporter.Warning("Can not set technique %i in shader '%s'", technique, desc);
        entry.technique = -1;
      }
      if (!effect.SelectTechnique()) reporter.Warning("Can not validate technique in shader '%s'", desc);
    }
    reader.GetInt("rank", entry.rank, n);
  }

  // Read for invalid sets too; without the key the present value stays.
  bool transparent = entry.transparent != 0;
  if (reader.GetBool("transparent", transparent, n) == 0) entry.transparent = transparent ? 1 : 0;
}
