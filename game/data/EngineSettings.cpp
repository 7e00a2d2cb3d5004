/*
 * Derives camera height and field-of-view values from the shape of the display.
 */
#include "game/data/EngineSettings.h"

#include <cmath>

float DefaultMaxCamHeight() { return float(std::tan(0.37) * 12.0 * 50.0 / std::tan(1.0471976 / 2.0)); }

float WideScreenBlend(int width, int height) {
  if (width <= 0 || height <= 0) return 0.0f;
  // A 1920 x 1200 display has the ratio 1.6 and gives 0.6.
  float t = (float(width) / float(height) - 4.0f / 3.0f) / (16.0f / 9.0f - 4.0f / 3.0f);
  return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

float BlendFieldOfView(float fov, float fov16x9, float t) {
  float a = std::tan(fov / 2.0f), b = std::tan(fov16x9 / 2.0f);
  return 2.0f * std::atan(a + t * (b - a));
}

float FieldOfViewFromDiagonal(float diagonal, int width, int height) {
  float aspect = height > 0 ? float(width) / float(height) : 4.0f / 3.0f;
  float half = std::tan(diagonal / 2.0f);
  // The squared diagonal is the squared height times (aspect² + 1), so dividing by that leaves the
  // vertical half-angle's tangent.
  return 2.0f * std::atan(std::sqrt(half * half / (aspect * aspect + 1.0f)));
}
