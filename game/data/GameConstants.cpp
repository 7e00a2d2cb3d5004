/*
 * Packs red, green, blue and alpha floats into one colour word, rounding and clamping each: 0.5
 * becomes 128.
 */
#include "game/data/GameConstants.h"

#include <cmath>

namespace {
uint32_t ToByte(float value) {
  long n = std::lround(double(value) * 255.0);
  return uint32_t(n < 0 ? 0 : (n > 255 ? 255 : n));
}
}  // namespace

uint32_t PackGlowColor(const float rgba[4]) {
  return ToByte(rgba[2]) | (ToByte(rgba[1]) << 8) | (ToByte(rgba[0]) << 16) | (ToByte(rgba[3]) << 24);
}
