#pragma once
// Field helpers shared by the element records and the world part of savegames.

#include <cstdint>

#include "core/File.h"
#include "core/Vector.h"

inline void WriteVec3(File& file, const Vec3& v) {
  file.Write(v.x);
  file.Write(v.y);
  file.Write(v.z);
}
inline void ReadVec3(File& file, Vec3& v) {
  file.Read(v.x);
  file.Read(v.y);
  file.Read(v.z);
}
inline void WriteVec2(File& file, const Vec2& v) {
  file.Write(v.x);
  file.Write(v.y);
}
inline void ReadVec2(File& file, Vec2& v) {
  file.Read(v.x);
  file.Read(v.y);
}
