/*
 * Moves a material to and from its binary record and compares, animates and combines materials in
 * memory. Read and Write must visit the fields in the same order, because the record is read
 * purely by position. Write takes no version and produces what Read expects from version 110 on,
 * so a new field needs a line in both and a version test in Read. Animate writes into the same
 * colours and transparency that Write, Equals and Combine use, so these see the animated values
 * afterwards.
 */
#include "engine/gfx/RVM_Material.h"

#include <algorithm>

#include "core/File.h"

namespace {
bool WriteColour(File& file, const D3DCOLORVALUE& c) {
  return file.Write(c.r) && file.Write(c.g) && file.Write(c.b) && file.Write(c.a);
}
bool ReadColour(File& file, D3DCOLORVALUE& c) { return file.Read(c.r) && file.Read(c.g) && file.Read(c.b) && file.Read(c.a); }
// Alpha is left out, so colours that differ only in alpha count as the same.
bool SameRgb(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
D3DCOLORVALUE Times(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Sums are not clamped and alpha is added too: two alphas of 1 give 2.
D3DCOLORVALUE Plus(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
void Assign(D3DCOLORVALUE& c, const RVM_ColorValue& v) { c = {v.r, v.g, v.b, v.a}; }
}  // namespace

// Starts from the defaults, so fields that an older version lacks keep them and any loaded effect
// is dropped. A failure returns at once and leaves the material partly filled.
bool RVM_Material::Read(File& file, int version) {
  *this = RVM_Material();
  if (!(ReadColour(file, diffuse) && ReadColour(file, ambient) && ReadColour(file, specular) &&
        ReadColour(file, emissive) && file.Read(power) && file.Read(twoSided) && file.Read(transparent)))
    return false;
  // The value is unused but must be read, or every later field would be taken from the wrong
  // position.
  if (version < 110) {
    int32_t skipped;
    if (!file.Read(skipped)) return false;
  }
  // Version 108, for example, has the skipped value, then this one, then the transparency; version
  // 105 goes straight from the skipped value to the transparency.
  if (version >= 106 && version <= 109 && !file.Read(legacyTableValue)) return false;
  if (!file.Read(transparency)) return false;
  if (version > 1) {
    if (!(diffuseTrack.Read(file) && ambientTrack.Read(file) && specularTrack.Read(file) && emissiveTrack.Read(file) &&
          transparencyTrack.Read(file)))
      return false;
  }
  if (version < 110 && !file.Read(legacyTableBytes, 4)) return false;
  if (!(file.Read(additiveEmissive) && file.Read(blendMode))) return false;
  if (version >= 104 && !file.ReadString(effectFileName)) return false;
  // Parameters follow only a non-empty name, and Write applies the same test. Version 104 has the
  // name but no parameters.
  if (version >= 105 && !effectFileName.IsEmpty()) {
    for (int i = 0; i < 8; ++i) {
      // Each value is stored only if its flag is set. A slot with neither value is just two flags,
      // and its parameters stay 0.
      if (!file.Read(scalarPresent[i])) return false;
      if (scalarPresent[i] && !file.Read(scalarParameters[i])) return false;
      if (!file.Read(vectorPresent[i])) return false;
      if (vectorPresent[i] && !(file.Read(vectorParameters[i][0]) && file.Read(vectorParameters[i][1]) &&
                                file.Read(vectorParameters[i][2])))
        return false;
    }
  }
  return true;
}

// The loaded effect itself is not stored, only its file name. The first failed write stops the
// chain and the loop, leaving a partial record in the file.
bool RVM_Material::Write(File& file) const {
  bool ok = WriteColour(file, diffuse) && WriteColour(file, ambient) && WriteColour(file, specular) &&
            WriteColour(file, emissive) && file.Write(power) && file.Write(twoSided) && file.Write(transparent) &&
            file.Write(transparency) && diffuseTrack.Write(file) && ambientTrack.Write(file) &&
            specularTrack.Write(file) && emissiveTrack.Write(file) && transparencyTrack.Write(file) &&
            file.Write(additiveEmissive) && file.Write(blendMode) && file.WriteString(effectFileName);
  if (ok && !effectFileName.IsEmpty()) {
    for (int i = 0; i < 8 && ok; ++i) {
      ok = file.Write(scalarPresent[i]) && (!scalarPresent[i] || file.Write(scalarParameters[i])) &&
           file.Write(vectorPresent[i]) &&
           (!vectorPresent[i] || (file.Write(vectorParameters[i][0]) && file.Write(vectorParameters[i][1]) &&
                                  file.Write(vectorParameters[i][2])));
    }
  }
  return ok;
}

// Tracks are compared by length alone: two diffuse tracks of three keys match whatever the keys
// hold. Effect parameters and the transparent flag are not compared either.
bool RVM_Material::Equals(const RVM_Material& o) const {
  return SameRgb(diffuse, o.diffuse) && SameRgb(ambient, o.ambient) && SameRgb(specular, o.specular) &&
         SameRgb(emissive, o.emissive) && power == o.power && transparency == o.transparency &&
         additiveEmissive == o.additiveEmissive && blendMode == o.blendMode && twoSided == o.twoSided &&
         diffuseTrack.GetKeyCount() == o.diffuseTrack.GetKeyCount() &&
         ambientTrack.GetKeyCount() == o.ambientTrack.GetKeyCount() &&
         specularTrack.GetKeyCount() == o.specularTrack.GetKeyCount() &&
         emissiveTrack.GetKeyCount() == o.emissiveTrack.GetKeyCount() &&
         transparencyTrack.GetKeyCount() == o.transparencyTrack.GetKeyCount() && effectFileName == o.effectFileName;
}

// Values without keys keep what they had. A keyed colour is replaced whole, alpha included, so the
// earlier colour is lost. The clamp is needed because a spline can overshoot its keys.
void RVM_Material::Animate(double t) {
  if (diffuseTrack.GetKeyCount() > 0) Assign(diffuse, diffuseTrack.Evaluate(t));
  if (ambientTrack.GetKeyCount() > 0) Assign(ambient, ambientTrack.Evaluate(t));
  if (specularTrack.GetKeyCount() > 0) Assign(specular, specularTrack.Evaluate(t));
  if (emissiveTrack.GetKeyCount() > 0) Assign(emissive, emissiveTrack.Evaluate(t));
  if (transparencyTrack.GetKeyCount() > 0)
    transparency = std::clamp(transparencyTrack.Evaluate(static_cast<float>(t)), 0.0f, 1.0f);
}

void RVM_Material::Combine(const RVM_Material& a, const RVM_Material& b) {
  // Multiplies what each layer lets remain: 0.5 and 0.5 give 1 - 0.5 * 0.5 = 0.75. The result
  // stays within 0..1 if both inputs do.
  transparency = 1 - (1 - a.transparency) * (1 - b.transparency);
  power = b.power;
  diffuse = Times(a.diffuse, b.diffuse);
  ambient = Times(a.ambient, b.ambient);
  specular = Times(a.specular, b.specular);
  // The flag of a chooses the sum or the product. It must be read before the next line stores b's
  // flag, since this material may itself be a.
  emissive = a.additiveEmissive ? Plus(a.emissive, b.emissive) : Times(a.emissive, b.emissive);
  additiveEmissive = b.additiveEmissive;
  blendMode = b.blendMode;
}

void RVM_Material::Set(float dr, float dg, float db, float sr, float sg, float sb, float ar, float ag, float ab, float er,
                       float eg, float eb) {
  *this = RVM_Material();
  diffuse = {dr, dg, db, 1};
  specular = {sr, sg, sb, 1};
  ambient = {ar, ag, ab, 1};
  emissive = {er, eg, eb, 1};
}
