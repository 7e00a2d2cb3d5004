#pragma once
// Vectors compared coordinate by coordinate within a tolerance (each test passes the one its
// values need).

#include <gtest/gtest.h>

#include "core/Vector.h"

inline void ExpectNearVec(const Vec3& got, const Vec3& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

inline void ExpectNearVec(const Vec2& got, const Vec2& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}
