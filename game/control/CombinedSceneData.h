#pragma once
// One group of static world objects merged into a single scene, with the drawing parameters
// of the merged element and the combine key that the grouped items share.

#include <cstdint>
#include <memory>

#include "world/objects/ObjectModel.h"

struct CombinedSceneData {
  // The merged scene's model, shared with the element that shows it.
  std::shared_ptr<ObjectModel> model;
  // Drawing flags and factors of the merged element, in their fixed order.
  int32_t drawFlags[13] = {0, 0, 0, -2, -2, 0, 0, 0, 1, 0, 0, 1, 1};
  float drawFactors[3] = {0.0f, 1.0f, 0.5f};
  int32_t drawSwitches[3] = {1, 0, 1};
  // The item entries' "combine" value; 0 is never combined.
  int32_t combineKey = 0;
};
