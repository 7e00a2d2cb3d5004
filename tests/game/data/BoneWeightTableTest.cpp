// Bone weight tables: the weights a table gives the bones of a model, the first of repeated
// names, names in any case, comments, the missing weight and the creature loader's use.
#include "game/data/BoneWeightTable.h"

#include <string>
#include <vector>

#include "AssetsTestSupport.h"
#include "game/control/GameCtrl.h"

namespace {

class FakeModel : public BoneWeightModel {
 public:
  explicit FakeModel(std::vector<std::string> names) : names(std::move(names)), weights(this->names.size(), -1.0f) {}
  int GetBoneCount() const override { return int(names.size()); }
  const char* GetBoneName(int bone) const override { return names[size_t(bone)].c_str(); }
  float* GetBoneWeights() override { return weights.data(); }
  // The reset marks every weight with its mode, so a test sees which reset ran.
  void ResetBoneWeights(int mode) override {
    resets.push_back(mode);
    for (float& w : weights) w = mode == 0 ? 0.5f : 1.0f;
  }

  std::vector<std::string> names;
  std::vector<float> weights;
  std::vector<int> resets;
};

class BoneWeightTableTest : public AssetsTest {};

TEST_F(BoneWeightTableTest, TheTableSetsTheBonesItNames) {
  struct Case {
    const char* text;
    std::vector<float> weights;  // of Spine, Head, Tail
  } cases[] = {
      {"\"Spine\" 0.25\n\"head\" 2 ; in other case\n", {0.25f, 2.0f, 0.5f}},
      {"\"Head\" 0.1\n\"HEAD\" 0.9\n", {0.5f, 0.1f, 0.5f}},  // the first weight of a repeated name
      {"; only comments\n;\"Head\" 3\n", {0.5f, 0.5f, 0.5f}},
      {"", {0.5f, 0.5f, 0.5f}},
      {"words before \"Tail\"   -1.5 \"Wing\" 4\n", {0.5f, 0.5f, -1.5f}},  // bones the model lacks are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write("bones.txt", c.text);
    FakeModel model({"Spine", "Head", "Tail"});
    GameCtrl::LoadBoneWeightTable(&model, "bones.txt", nullptr);
    EXPECT_EQ(model.resets, std::vector<int>{0});
    EXPECT_EQ(model.weights, c.weights);
  }
}

TEST_F(BoneWeightTableTest, ANameWithoutAWeightIsAnError) {
  Write("bones.txt", "\"Spine\" 1\n\"Head\"\n");
  FakeModel model({"Spine"});
  GameCtrl ctrl;
  EXPECT_EQ(ErrorOf([&] { GameCtrl::LoadBoneWeightTable(&model, "bones.txt", &ctrl); }),
            "Missing weight entry in bone weight table in file'bones.txt'");
}

TEST_F(BoneWeightTableTest, TheCreatureLoaderResetsWithoutATable) {
  GameCtrl ctrl;
  FakeModel none({"Spine"});
  ctrl.UseBoneWeightTable(&none, nullptr);
  EXPECT_EQ(none.resets, std::vector<int>{1});

  FakeModel missing({"Spine"});
  ctrl.UseBoneWeightTable(&missing, "models\\nothing.txt");
  EXPECT_EQ(missing.resets, std::vector<int>{1});
  EXPECT_TRUE(Logged("Warning:GameCtrl: Can not open bone weight table file: models\\nothing.txt")) << Log();

  Write("models/rat.txt", "\"spine\" 0.75\n");
  FakeModel rat({"Spine"});
  ctrl.UseBoneWeightTable(&rat, "models\\rat.txt");
  EXPECT_EQ(rat.resets, std::vector<int>{0});
  EXPECT_EQ(rat.weights[0], 0.75f);
}

}  // namespace
