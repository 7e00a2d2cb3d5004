#pragma once
// What every creature of one creature entry shares with the entry's prototype: its own copy of
// the animation-cycle set (turned and scaled for this model), the effect slots and sounds, the
// five base cycles made from the model scene's own animation, and the per-bone weights of the
// model (from its bone weight table).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_AniCycle.h"
#include "game/data/AniCycleSet.h"
#include "game/data/BoneWeightTable.h"
#include "game/data/CreatureEffectSlots.h"

// The bones of a creature model by name (every bone of every mesh once, in mesh and bone
// order) with one weight each.
class CreatureBoneWeights : public BoneWeightModel {
 public:
  void CollectBones(RVM_3dScene& scene) {
    names.clear();
    for (int m = 0; m < scene.GetMeshCount(); ++m) {
      RVM_Mesh* mesh = scene.GetMeshAt(m);
      if (!mesh) continue;
      for (int b = 0; b < mesh->GetBoneCount(); ++b) {
        const String& name = mesh->bones.GetAt(b)->name;
        bool known = false;
        for (const std::string& n : names) known = known || String(n.c_str()).EqualsNoCase(name.CStr());
        if (!known) names.emplace_back(name.CStr());
      }
    }
    weights.assign(names.size(), 1.0f);
  }
  int GetBoneCount() const override { return int(names.size()); }
  const char* GetBoneName(int bone) const override { return names[size_t(bone)].c_str(); }
  float* GetBoneWeights() override { return weights.empty() ? nullptr : weights.data(); }
  // 0 before a table is applied (bones the table does not name weigh nothing), 1 for a model
  // without a table (the built-in weights of the upper body by bone name).
  void ResetBoneWeights(int mode) override {
    resetMode = mode;
    for (size_t i = 0; i < weights.size(); ++i) weights[i] = mode == 0 ? 0.0f : DefaultBoneWeight(names[i].c_str());
  }
  // The weight of a model object by name: a bone's own weight, else the built-in weight while
  // no table is used, else 0.
  float WeightOf(const char* name) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (String(names[i].c_str()).EqualsNoCase(name)) return weights[i];
    return resetMode == 1 ? DefaultBoneWeight(name) : 0.0f;
  }

  std::vector<std::string> names;
  std::vector<float> weights;
  int resetMode = -1;
};

struct CreatureModelData {
  static constexpr int kBaseCycleCount = 5;

  int32_t entry = -1;  // the creature entry
  std::unique_ptr<AniCycleSet> cycleSet;
  // The set's rotation (radians, about the vertical axis) and scale for this model, and the
  // animation's own scale ("acScale").
  float cycleSetRotation = 0.0f;
  float cycleSetScale = 1.0f;
  float cycleScale = 1.0f;
  CreatureEffectSlots effects;
  RVM_AniCycle baseCycles[kBaseCycleCount];
  CreatureBoneWeights boneWeights;
  String boneWeightTable;  // "BoneWeightTable"
  // The rows of the set whose cycle has been scaled and turned for this model and whose root
  // motion has been measured (once per row).
  uint8_t measuredRows[AniCycleSet::kCycleCount] = {};
};
