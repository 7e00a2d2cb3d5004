#pragma once
// Small builders shared by the scene tests.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/File.h"
#include "engine/scene/RVM_3dObject.h"

inline RVM_PosKey PosKey(float time, Vec3 value, uint16_t kind, Vec3 in = {}, Vec3 out = {}) {
  RVM_PosKey key;
  key.time = time;
  key.kind = kind;
  key.data.value = value;
  key.data.inTangent = in;
  key.data.outTangent = out;
  return key;
}

inline RVM_RotKey RotKey(float time, Vec3 axis, float angle, uint16_t kind) {
  RVM_RotKey key;
  key.time = time;
  key.kind = kind;
  key.data.axis = axis;
  key.data.angle = angle;
  return key;
}

inline ::testing::AssertionResult Vec3Near(Vec3 v, float x, float y, float z, float tolerance) {
  if (std::fabs(v.x - x) <= tolerance && std::fabs(v.y - y) <= tolerance && std::fabs(v.z - z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << x << ", " << y
                                       << ", " << z << ")";
}
#define EXPECT_VEC3_NEAR(v, ex, ey, ez, tolerance) EXPECT_TRUE(Vec3Near((v), (ex), (ey), (ez), (tolerance)))

// Quaternions q and -q are one rotation.
inline void ExpectSameRotation(const RVM_Quaternion& a, const RVM_Quaternion& b, float tolerance = 1e-5f) {
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance) << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x
                                               << " " << b.y << " " << b.z << " " << b.w;
}

// A memory file holding what write puts into it, positioned at its start.
template <class Write>
void WriteToMemory(File& file, Write write) {
  file.CreateInMemory(0);
  write(file);
  file.Seek(0);
}

// A memory file holding these bytes.
inline void MemoryFileOf(File& file, const std::string& bytes) {
  file.CreateInMemory(0);
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  file.Seek(0);
}

inline std::string BytesOf(File& file) {
  return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetCurrentSize()));
}
