#include "engine/scene/RVM_3dScene.h"

#include <cstring>

namespace {

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

RVM_3dScene::RVM_3dScene() { ResetOptions(); }

void RVM_3dScene::ResetOptions() {
  const uint32_t m2 = uint32_t(-2);
  const uint32_t values[kOptionCount] = {0, 0, 0, m2, m2, 0, 1, 0, 1, 0, 0, 1, 1,
                                         FloatBits(0.0f), FloatBits(1.0f), FloatBits(0.5f), 1, 0, 1};
  std::memcpy(options, values, sizeof options);
}

void RVM_3dScene::PrepareForWorldObject() {
  mirrorFloat = -mirrorFloat;
  doLoop = true;
  ResetOptions();
  options[6] = 0;
}

void RVM_3dScene::Rotate(float ax, float ay, float az, float angle) {
  rotationAxis[0] = ax;
  rotationAxis[1] = ay;
  rotationAxis[2] = az;
  rotationAngle = angle;
  ++rotationCount;
}
