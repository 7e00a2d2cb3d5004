// The cycles a network client's creatures play come from the server's animation updates, not
// from the creature's own start of a cycle: a row the update names must be fitted to the model
// as the creature's own start fits it, or the model shrinks to a speck at its feet (a network
// game's heroes were not seen).
#include <gtest/gtest.h>

#include <cmath>

#include "DemoGame.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "net/GameMessages.h"
#include "world/creatures/CreatureModelData.h"

namespace {

class CycleUpdateCtrl : public KorvexGameCtrl {
 public:
  using KorvexGameCtrl::ReceiveNetworkData_AnicycleUpdate;
};

// The largest distance from the origin of the objects of the cycle's pose at its start.
float PoseReach(RVM_AniCycle& keys) {
  keys.Animate(0.0);
  float reach = 0.0f;
  for (int i = 0; i < keys.helperEntryCount; ++i) {
    const RVM_Matrix& m = keys.helperEntries[i].worldMatrix;
    reach = std::fmax(reach, std::sqrt(m.m41 * m.m41 + m.m42 * m.m42 + m.m43 * m.m43));
  }
  return reach;
}

TEST(NetworkHeroCyclesTest, ACycleTheServerStartsIsFittedToTheModelAsTheCreaturesOwnStartFitsIt) {
  ResetLog();
  CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  CopyDemoItems(BRASK_BUILD_DATA_DIR);
  auto* ctrl = new CycleUpdateCtrl();
  DemoGame game("levels\\village\\village.cfg", 2026, true, ctrl);
  CreatureObj* hero = game.Hero();
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(hero->typeData, nullptr);
  AniCycleSet* set = hero->GetCycleSet();
  ASSERT_NE(set, nullptr);
  // The update's two layers: the movement (channel 0) and the action (channel 1), each with a
  // row of the hero's set that nothing has played yet.
  for (int layer = 0; layer < 2; ++layer) {
    int row = -1;
    for (int r = 1; r < AniCycleSet::kCycleCount && row < 0; ++r)
      if (set->cycles[r].HasFile() && !hero->typeData->measuredRows[r]) row = r;
    ASSERT_GE(row, 0) << "no unplayed row left for layer " << layer;
    NetMsg::AnicycleUpdate unit;
    unit.creatureId = hero->objectId;
    unit.moveCycle = unit.actionCycle = -1;
    (layer == 0 ? unit.moveCycle : unit.actionCycle) = int16_t(row);
    (layer == 0 ? unit.moveValue : unit.actionValue) = PackFloat(1.0f);
    ctrl->ReceiveNetworkData_AnicycleUpdate(unit);
    ASSERT_EQ(hero->fadeChannels[layer].GetCurrentRow(), row) << layer;
    ASSERT_TRUE(set->cycles[row].keys) << row;
    const float shown = PoseReach(*set->cycles[row].keys);
    // The creature's own start of the row (it fits a row once).
    hero->PrepareCycle(row);
    const float own = PoseReach(*set->cycles[row].keys);
    EXPECT_TRUE(hero->typeData->measuredRows[row]) << row;
    EXPECT_GT(own, 10.0f) << "row " << row << ": the hero's pose stands in world units";
    EXPECT_NEAR(shown, own, 0.01f * own) << "row " << row << " of layer " << layer;
  }
}

}  // namespace
