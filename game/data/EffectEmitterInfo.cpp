/*
 * Resets, stores and compares emitter records. Save does not consult IsSaved, so the caller has to
 * ask first. Load reads the fields in the order Save wrote them and finds the effect again by its
 * name, since a pointer means nothing in a later run.
 */
#include "game/data/EffectEmitterInfo.h"

#include "core/File.h"
#include "engine/effects/VisualEffectSystem.h"
#include "game/control/GameCtrl.h"

void EffectEmitterInfo::Reset() {
  traceTexture.Free();
  traceFlag = false;
  traceLifeTime = 0.1f;
  traceTexScale = 1.0f;
  entry = -1;
  emitterNumber = -1;
  effect = nullptr;
  meshObject = nullptr;
  for (float& p : position) p = 0.0f;
  carriedValue = 0.0f;
  // Differs from a newly constructed record, whose rate is 0 and whose random flag is off.
  perTime = 1.0f;
  perWay = 0.0f;
  random = true;
  objectName.Free();
  runFlags[0] = runFlags[1] = false;
  for (auto& vector : runVectors)
    for (float& c : vector) c = 0.0f;
}

// Trails and emitters in the middle of an emission are made again by their owner.
bool EffectEmitterInfo::IsSaved() const { return traceTexture.IsEmpty() && !runFlags[0] && !runFlags[1]; }

bool EffectEmitterInfo::Save(File& file) const {
  // No effect is stored as an empty name, which Load turns back into null.
  const String effectName = effect ? effect->m_Name : String();
  return file.WriteString(effectName) && file.Write(position[0]) && file.Write(position[1]) &&
         file.Write(position[2]) && file.Write(perTime) && file.Write(perWay) && file.Write(random) &&
         file.Write(carriedValue) && file.WriteString(objectName);
}

bool EffectEmitterInfo::Load(File& file) {
  String effectName;
  // A failed read stops here with the earlier fields already overwritten, while effect keeps its
  // old value.
  if (!file.ReadString(effectName) || !file.Read(position[0]) || !file.Read(position[1]) ||
      !file.Read(position[2]) || !file.Read(perTime) || !file.Read(perWay) || !file.Read(random) ||
      !file.Read(carriedValue) || !file.ReadString(objectName))
    return false;
  effect = g_GameCtrl && !effectName.IsEmpty() ? g_GameCtrl->GetWorld().effectSystem.FindEffect(effectName.CStr())
                                               : nullptr;
  return true;
}

// Floats are compared exactly, so even a tiny difference in position makes two emissions distinct.
bool EffectEmitterInfo::SameEmission(const EffectEmitterInfo& other) const {
  return effect == other.effect && position[0] == other.position[0] && position[1] == other.position[1] &&
         position[2] == other.position[2] && perTime == other.perTime && perWay == other.perWay &&
         random == other.random && traceLifeTime == other.traceLifeTime;
}
