#pragma once
// The engine's surface material as meshes embed it: the four Direct3D material colours and
// the specular power, a transparency, a blend mode, key tracks that animate the colours and
// the transparency, and the name and parameters of an optional shader effect. Scene files
// store it in a binary record whose layout depends on the file's format version.

#include <cstdint>

#include <memory>

#include "core/BezierSpline.h"
#include "core/String.h"
#include "engine/gfx/RVM_ColorSpline.h"
#include "platform/d3d9/D3D9.h"

class File;
class RVM_ShaderEffect;

struct RVM_Material {
  // The Direct3D material record: diffuse, ambient, specular, emissive, power.
  D3DCOLORVALUE diffuse{1, 1, 1, 1};
  D3DCOLORVALUE ambient{1, 1, 1, 1};
  D3DCOLORVALUE specular{1, 1, 1, 1};
  D3DCOLORVALUE emissive{0, 0, 0, 1};
  float power = 0;
  // 0 opaque, 1 invisible.
  float transparency = 0;
  // When two materials are combined, a set flag adds the emissive colours.
  uint8_t additiveEmissive = 1;
  // 0 normal, 1 additive, 2 subtractive.
  int32_t blendMode = 0;
  int32_t twoSided = 0;
  // A mesh with a material whose flag is set counts as transparent.
  int32_t transparent = 0;
  ColorSpline diffuseTrack, ambientTrack, specularTrack, emissiveTrack;
  BezierSpline<float> transparencyTrack;
  String effectFileName;
  // The effect loaded from effectFileName for drawing (none until the scene's effects are
  // loaded); copies of the material share it.
  std::shared_ptr<RVM_ShaderEffect> effect;
  float scalarParameters[8] = {};
  uint8_t scalarPresent[8] = {};
  float vectorParameters[8][3] = {};
  uint8_t vectorPresent[8] = {};
  // Values of files before version 110 that the texture record reader of the same mesh
  // consults; kept as read, never written.
  int32_t legacyTableValue = 0;
  uint8_t legacyTableBytes[4] = {};

  // The defaults, then the colours (alpha 1 each); note the order: diffuse, specular, ambient,
  // emissive.
  void Set(float dr, float dg, float db, float sr, float sg, float sb, float ar, float ag, float ab, float er, float eg,
           float eb);
  // The record of a scene file of the given format version (writing always produces the
  // version-110 form). False after a failure the file reported.
  bool Read(File& file, int version);
  bool Write(File& file) const;
  // Colours without alpha, power, transparency, flag, blend mode, the two-sided value, the
  // key counts of the five tracks and the effect name.
  bool Equals(const RVM_Material& other) const;
  bool NotEquals(const RVM_Material& other) const { return !Equals(other); }
  void CopyFrom(const RVM_Material& other) { *this = other; }
  // Evaluates the tracks that hold keys at time t (transparency clamped to 0..1).
  void Animate(double t);
  // This material becomes the combination of a and b.
  void Combine(const RVM_Material& a, const RVM_Material& b);
};
