#include "game/data/EffectEmitterInfo.h"

#include "core/File.h"

// Placeholder bodies: the emitter record replaces them.

void EffectEmitterInfo::Reset() { *this = EffectEmitterInfo(); }
bool EffectEmitterInfo::IsSaved() const { return false; }
bool EffectEmitterInfo::Save(File&) const { return true; }
bool EffectEmitterInfo::Load(File&) { return true; }
bool EffectEmitterInfo::SameEmission(const EffectEmitterInfo&) const { return true; }
