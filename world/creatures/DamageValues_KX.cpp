/*
 * Writes and reads the damage and protection records, and turns damage with attribute functions
 * into plain numbers. Both damage forms store the base record first, then the physical values,
 * then the effect floats through the shared template helpers, so Save and Load must change
 * together. Saving stops at the first failed write, while loading goes on past a failed read and
 * reports it in the result. Resolve works on a new object and leaves its own record unchanged.
 */
#include "world/creatures/DamageValues_KX.h"

#include "core/File.h"
#include "game/control/GameCtrl.h"

// --- the shared template ----------------------------------------------------------------------

template <class T>
bool DamageValues_KX_Template<T>::SaveEffects(File& file) const {
  for (const float* field : Effects(*this))
    if (!file.Write(*field)) return false;
  return true;
}

template <class T>
bool DamageValues_KX_Template<T>::LoadEffects(File& file) {
  bool complete = true;
  // The read stands left of the &&, so it runs even after an earlier one failed; swapped, the
  // first failure would skip the remaining fields.
  for (float* field : Effects(*this)) complete = file.Read(*field) && complete;
  return complete;
}

// The two bodies above are visible only here, so both forms are instantiated for code that
// includes just the header.
template class DamageValues_KX_Template<float>;
template class DamageValues_KX_Template<TransformableAttribute>;

// --- the plain form ---------------------------------------------------------------------------

bool DamageValues_KX_Clean::Save(File& file) const {
  return DamageValues::Save(file) && file.Write(damPhys[0]) && file.Write(damPhys[1]) && SaveEffects(file);
}

bool DamageValues_KX_Clean::Load(File& file) {
  bool complete = DamageValues::Load(file);
  complete = file.Read(damPhys[0]) && complete;
  complete = file.Read(damPhys[1]) && complete;
  return LoadEffects(file) && complete;
}

// --- the game's damage values -----------------------------------------------------------------

bool DamageValues_KX::Save(File& file) const {
  if (!DamageValues::Save(file)) return false;
  for (const TransformableAttribute& kind : damPhys)
    if (!file.Write(kind.value) || !file.WriteString(kind.function)) return false;
  return SaveEffects(file);
}

bool DamageValues_KX::Load(File& file) {
  bool complete = DamageValues::Load(file);
  // A version 238 file goes from the first value straight to the second; reading a name there
  // would take the bytes of the next field.
  const bool withFunctions = file.GetVersion() >= kDamageFunctionNamesVersion;
  for (TransformableAttribute& kind : damPhys) {
    complete = file.Read(kind.value) && complete;
    if (!withFunctions) {
      kind.function.Free();
      continue;
    }
    // Read aside, so that a failed read leaves the name as it was.
    String name;
    if (file.ReadString(name))
      kind.function = name;
    else
      complete = false;
  }
  return LoadEffects(file) && complete;
}

void DamageValues_KX::Reset() {
  ResetShared();
  damPhys[0].function.Free();
  damPhys[1].function.Free();
}

// Null when the factory gives no object. An object of another type is returned as CopyTo left it.
// Without a controller the numbers stay as they are, yet the names are still emptied.
DamageValues* DamageValues_KX::Resolve(WorldElem* context) const {
  DamageValues* resolved = g_GameCtrl ? g_GameCtrl->NewDamageValues() : new DamageValues_KX;
  if (!resolved) return nullptr;
  CopyTo(*resolved);
  if (auto* values = dynamic_cast<DamageValues_KX*>(resolved)) {
    for (TransformableAttribute& kind : values->damPhys) {
      if (!kind.function.IsEmpty() && g_GameCtrl)
        kind.value = g_GameCtrl->ApplyCreatureAttributeFunction(kind.function.CStr(), kind.value, context);
      // Emptied so that resolving the copy again cannot apply the function twice.
      kind.function.Free();
    }
  }
  return resolved;
}

// Takes the bare numbers: a function still named here has not been applied to them, unlike in a
// record that came from Resolve.
void DamageValues_KX::ToClean(DamageValues_KX_Clean& clean) const {
  CopyHitEffectsTo(clean);
  clean.damPoison = damPoison;
  clean.damPoisonTime = damPoisonTime;
  clean.weaken = weaken;
  clean.blastKnockDown = blastKnockDown;
  clean.healthLeech = healthLeech;
  clean.manaLeech = manaLeech;
  clean.inflameDamage = inflameDamage;
  clean.inflameTime = inflameTime;
  clean.damPhys[0] = damPhys[0].value;
  clean.damPhys[1] = damPhys[1].value;
}

// The function names that stay will apply to the new numbers at the next Resolve.
void DamageValues_KX::FromClean(const DamageValues_KX_Clean& clean) {
  clean.CopyHitEffectsTo(*this);
  damPoison = clean.damPoison;
  damPoisonTime = clean.damPoisonTime;
  weaken = clean.weaken;
  blastKnockDown = clean.blastKnockDown;
  healthLeech = clean.healthLeech;
  manaLeech = clean.manaLeech;
  inflameDamage = clean.inflameDamage;
  inflameTime = clean.inflameTime;
  damPhys[0].value = clean.damPhys[0];
  damPhys[1].value = clean.damPhys[1];
}

// --- protection values ------------------------------------------------------------------------

bool ProtectionValues_KX::Save(File& file) const {
  return file.Write(defPhysRel[0]) && file.Write(defPhysRel[1]) && file.Write(defPoisonRel);
}

bool ProtectionValues_KX::Load(File& file) {
  bool complete = file.Read(defPhysRel[0]);
  complete = file.Read(defPhysRel[1]) && complete;
  return file.Read(defPoisonRel) && complete;
}
