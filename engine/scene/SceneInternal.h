#pragma once
// Helpers shared by the scene layer's own files (not for other subsystems).

#include <cstdint>

#include "core/File.h"
#include "core/Vector.h"
#include "engine/gfx/RVM_Matrix.h"

namespace scene_internal {
inline bool WriteVec(File& file, const Vec3& v) { return file.Write(v.x) && file.Write(v.y) && file.Write(v.z); }
inline bool ReadVec(File& file, Vec3& v) { return file.Read(v.x) && file.Read(v.y) && file.Read(v.z); }

// The inverse; a singular matrix stays as it is.
inline RVM_Matrix InverseOf(const RVM_Matrix& m) {
  RVM_Matrix inverse = m;
  inverse.Invert();
  return inverse;
}

// The matrix that takes normals along with m: its inverse transposed, without translation.
inline RVM_Matrix NormalMatrix(const RVM_Matrix& m) {
  RVM_Matrix n = InverseOf(m);
  n.Transpose();
  n.m41 = n.m42 = n.m43 = 0;
  n.m14 = n.m24 = n.m34 = 0;
  n.m44 = 1;
  return n;
}

// The number of leading texture sets of two floats in a vertex format.
inline int LeadingPairs(uint32_t format) {
  int sets = static_cast<int>((format & 0xF00) >> 8);
  if (sets > 8) sets = 0;
  int pairs = 0;
  while (pairs < sets && ((format >> (16 + 2 * pairs)) & 3) == 0) ++pairs;
  return pairs;
}
}  // namespace scene_internal
