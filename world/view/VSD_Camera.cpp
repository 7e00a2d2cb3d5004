// The level view's angle helper shared by everything that turns toward a direction (the
// camera, creatures).
#include <cmath>

#include "world/view/VSD_Viewer.h"

namespace {

constexpr float kTurn = 6.2831855f;

float ToFullTurn(float angle) {
  if (angle >= 0.0f) return angle - std::trunc(angle / kTurn) * kTurn;
  return (1.0f - std::trunc(angle / kTurn)) * kTurn + angle;
}

}  // namespace

float AngleDifference(float current, float target) {
  const float d = ToFullTurn(target) - ToFullTurn(current);
  if (d > 3.1415925f) return d - kTurn;
  if (d < -3.1415925f) return d + kTurn;
  return d;
}
