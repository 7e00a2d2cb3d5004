// Freeing the models a level does not use at a level change: the quotas by the machine's
// memory, and within them the least recently used unused models first.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "platform/win32/SystemInfo.h"

namespace {

TEST(FreeUnusedData, QuotasGrowWithTheMachinesMemory) {
  const uint64_t mb = 1u << 20;
  const struct {
    uint64_t bytes;
    int objects, creatures, floors;
  } cases[] = {{0, 100, 5, 15},           {599 * mb, 100, 5, 15},     {600 * mb - 0x80000, 150, 7, 20},
               {899 * mb, 150, 7, 20},    {1024 * mb, 200, 10, 25},   {1199 * mb + 0x7FFFF, 200, 10, 25},
               {1200 * mb, 300, 17, 40},  {64 * 1024 * mb, 300, 17, 40}};
  for (const auto& c : cases) {
    const GameCtrl::ModelQuotas q = GameCtrl::FreeUnusedDataQuotas(c.bytes);
    EXPECT_EQ(q.objects, c.objects) << c.bytes;
    EXPECT_EQ(q.creatures, c.creatures) << c.bytes;
    EXPECT_EQ(q.floorTextures, c.floors) << c.bytes;
  }
}

// The level shows the object models whose entries are marked used.
class FreeModelCtrl : public GameCtrl {
 public:
  using GameCtrl::creaturePrototypes;
  using GameCtrl::creatureStamps;
  using GameCtrl::objectPrototypes;
  using GameCtrl::objectStamps;
  std::set<size_t> usedObjects;
  void GetLoaded3dFileFlags(uint8_t* flags) override {
    for (size_t i : usedObjects) flags[i] = 1;
  }
  // count models; model i was last used at stamp stampOf(i).
  template <class Model, class Stamp>
  static void Load(std::vector<std::unique_ptr<Model>>& models, std::vector<uint32_t>& stamps, size_t count,
                   Stamp stampOf) {
    models.clear();
    stamps.clear();
    for (size_t i = 0; i < count; ++i) {
      models.push_back(std::make_unique<Model>());
      stamps.push_back(stampOf(i));
    }
  }
};

template <class Model>
std::set<size_t> FreedModels(const std::vector<std::unique_ptr<Model>>& models) {
  std::set<size_t> freed;
  for (size_t i = 0; i < models.size(); ++i)
    if (!models[i]) freed.insert(i);
  return freed;
}

class FreeUnusedDataTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLog(); }
  const GameCtrl::ModelQuotas quotas = GameCtrl::FreeUnusedDataQuotas(platform::GetMemoryStatus().totalPhysical);
};

TEST_F(FreeUnusedDataTest, TheOldestUnusedModelsGoDownToTheQuota) {
  FreeModelCtrl ctrl;
  // Ten more models than the quota; the thirty from index 5 are unused, their stamps falling,
  // so that the last ten of them are the oldest.
  const size_t count = size_t(quotas.objects) + 10;
  FreeModelCtrl::Load(ctrl.objectPrototypes, ctrl.objectStamps, count,
                  [](size_t i) { return i >= 5 && i < 35 ? uint32_t(1000 - i) : uint32_t(5000 + i); });
  for (size_t i = 0; i < count; ++i)
    if (i < 5 || i >= 35) ctrl.usedObjects.insert(i);
  ctrl.FreeUnusedData();
  std::set<size_t> expected;
  for (size_t i = 25; i < 35; ++i) expected.insert(i);
  EXPECT_EQ(FreedModels(ctrl.objectPrototypes), expected);
  // Within the quota nothing more goes.
  ctrl.FreeUnusedData();
  EXPECT_EQ(FreedModels(ctrl.objectPrototypes), expected);
}

TEST_F(FreeUnusedDataTest, AnExcessBeyondTheUnusedFreesOnlyTheUnused) {
  FreeModelCtrl ctrl;
  const size_t count = size_t(quotas.objects) + 20;
  FreeModelCtrl::Load(ctrl.objectPrototypes, ctrl.objectStamps, count, [](size_t i) { return uint32_t(i); });
  for (size_t i = 0; i < count; ++i)
    if (i != 3 && i != 7) ctrl.usedObjects.insert(i);
  ctrl.FreeUnusedData();
  EXPECT_EQ(FreedModels(ctrl.objectPrototypes), (std::set<size_t>{3, 7}));
}

TEST_F(FreeUnusedDataTest, CreatureModelsHaveTheirOwnQuota) {
  FreeModelCtrl ctrl;
  // No creature of the (empty) world shows any: the three oldest above the quota go.
  const size_t count = size_t(quotas.creatures) + 3;
  FreeModelCtrl::Load(ctrl.creaturePrototypes, ctrl.creatureStamps, count, [](size_t i) { return uint32_t(100 - i); });
  ctrl.FreeUnusedData();
  EXPECT_EQ(FreedModels(ctrl.creaturePrototypes), (std::set<size_t>{count - 3, count - 2, count - 1}));
}

}  // namespace
