#pragma once
// The colour key track of materials: timed keys of four components (red, green, blue,
// alpha) between which the value holds (step), runs linearly or follows a cubic Hermite
// curve with the stored tangents, optionally repeating. Same header, file layout and
// evaluation rule as the one-component float track (core/BezierSpline.h).

#include <cstdint>
#include <vector>

class File;

struct RVM_ColorValue {
  float r = 0, g = 0, b = 0, a = 0;
};

// One key (52 bytes in files): time, value, in-tangent (pointing backwards), out-tangent.
struct RVM_ColorKey {
  float time = 0;
  RVM_ColorValue value;
  RVM_ColorValue inTangent;
  RVM_ColorValue outTangent;
};

struct ColorSpline {
  // Below 0: step; 0: linear; 1 or more: Hermite.
  int32_t interpolation = 1;
  bool loop = false;
  bool tangentsComputed = false;
  // The time at which a looping track is back at its first key.
  float loopEnd = 0.0f;
  std::vector<RVM_ColorKey> keys;

  int32_t GetKeyCount() const { return static_cast<int32_t>(keys.size()); }
  // The value at time x; a track without keys gives zeros (owners test the count first).
  RVM_ColorValue Evaluate(double x) const;
  void CopyFrom(const ColorSpline& other) { *this = other; }
  // The file record: count, interpolation, loop and tangents flags (bytes), loop end, the
  // keys field by field. Read replaces the track; a count beyond the rest of the file is
  // reported as a read past its end and reads nothing.
  bool Write(File& file) const;
  bool Read(File& file);
};
