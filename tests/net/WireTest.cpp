/*
 * Checks packing floats into 16 bits and unpacking them against exact values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "net/GameWire.h"

TEST(PackedFloat, KnownValues) {
  struct Case {
    float value;
    uint16_t packed;
    float unpacked;
  };
  // Packed zero unpacks as 2^-31, not 0; 0xC080 has exponent 32 - 31 and fraction 128/512, so
  // -1.25 * 2.
  const Case cases[] = {{0.0f, 0x0000, std::ldexp(1.0f, -31)},
                        {1.0f, 0x3E00, 1.0f},
                        {-2.5f, 0xC080, -2.5f},
                        {3.14159f, 0x4124, 3.140625f}};
  for (const Case& c : cases) {
    EXPECT_EQ(PackFloat(c.value), c.packed) << c.value;
    EXPECT_EQ(UnpackFloat(c.packed), c.unpacked) << c.value;
  }
}
