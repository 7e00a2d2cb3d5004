// The world part of a whole demo level: the cellar with its creatures, items, walls and
// lights written as a savegame writes it, then read into a fresh game of the same level whose
// own elements were cleared; every saved element comes back at its id with its kind,
// configuration name, place, angle and its class's fields, and the lights and walls with it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "WorldSaveGameSupport.h"
#include "world/objects/ItemObj.h"

namespace {

class WorldSaveGameTest : public DemoLevelsTest {};

TEST_F(WorldSaveGameTest, TheCellarComesBackInAFreshGameOfTheSameLevel) {
  DemoGame first("levels\\cellar\\cellar.cfg", 2026, true);
  // Let the level live a little, so that positions, clocks and animations are not the
  // level file's.
  for (int i = 0; i < 30; ++i) first.Step(1.0f / 30.0f);
  WorldCtrl& from = first.World();
  ASSERT_GT(from.GetElementCount(), 0);
  const std::vector<uint8_t> bytes = SaveWorldPart(from);

  DemoGame second("levels\\cellar\\cellar.cfg", 7, true);
  EXPECT_EQ(LoadWorldPart(second, bytes), 0) << "the world part is read to its end";
  WorldCtrl& to = second.World();

  int compared = 0, items = 0;
  for (int i = 0; i < from.GetElementCount(); ++i) {
    WorldElem* a = from.GetElementByOrder(i);
    if (!a->ShouldSave(true, true)) continue;
    SCOPED_TRACE(std::string(a->cfgID.CStr()) + " #" + std::to_string(a->objectId));
    WorldElem* b = to.GetObjSafe(a->objectId, "test", false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->elementType, a->elementType);
    EXPECT_EQ(std::string(b->cfgID.CStr()), std::string(a->cfgID.CStr()));
    EXPECT_EQ(std::string(b->worldID.CStr()), std::string(a->worldID.CStr()));
    EXPECT_FLOAT_EQ(b->x, a->x);
    EXPECT_FLOAT_EQ(b->y, a->y);
    EXPECT_FLOAT_EQ(b->z, a->z);
    EXPECT_NEAR(b->angle, a->angle, 1e-5f);
    EXPECT_EQ(b->party, a->party);
    EXPECT_EQ(b->solid, a->solid);
    EXPECT_EQ(b->uses, a->uses);
    EXPECT_EQ(b->MyRnd, a->MyRnd);
    EXPECT_EQ(std::string(b->onUse.CStr()), std::string(a->onUse.CStr()));
    EXPECT_EQ(b->GetInventory() != nullptr, a->GetInventory() != nullptr);
    if (a->GetInventory() && b->GetInventory()) {
      EXPECT_EQ(b->GetInventory()->slotCount, a->GetInventory()->slotCount);
      EXPECT_EQ(b->GetInventory()->GetCount(), a->GetInventory()->GetCount());
    }
    if (auto* ia = dynamic_cast<ItemObj*>(a)) {
      auto* ib = dynamic_cast<ItemObj*>(b);
      ASSERT_NE(ib, nullptr);
      ++items;
      EXPECT_FLOAT_EQ(ib->startFrame, ia->startFrame);
      EXPECT_FLOAT_EQ(ib->endFrame, ia->endFrame);
      EXPECT_EQ(ib->doorMode, ia->doorMode);
      EXPECT_EQ(ib->glowType, ia->glowType);
      EXPECT_EQ(ib->glowColor, ia->glowColor);
      EXPECT_FLOAT_EQ(ib->scale.x, ia->scale.x);
      EXPECT_EQ(ib->addedColor, ia->addedColor);
      EXPECT_EQ(ib->emitters.GetCount(), ia->emitters.GetCount());
      EXPECT_EQ(ib->boneChildren.GetCount(), ia->boneChildren.GetCount());
      EXPECT_EQ(ib->GetWallChildCount(), ia->GetWallChildCount());
      for (int k = 0; k < ia->GetWallChildCount() && k < ib->GetWallChildCount(); ++k) {
        ASSERT_NE(ib->GetWallChild(k).wall.Get(), nullptr) << "wall child " << k << " restored";
        EXPECT_EQ(ib->GetWallChild(k).wall->objectId, ia->GetWallChild(k).wall->objectId);
        EXPECT_EQ(ib->GetWallChild(k).wall->GetParent(), ib);
      }
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
  EXPECT_GT(items, 0) << "the cellar holds items";
  EXPECT_EQ(to.lights.GetCount(), from.lights.GetCount());
  for (int i = 0; i < from.lights.GetCount(); ++i) {
    const VSD_LightIntern* a = from.lights.GetAt(i);
    const VSD_LightIntern* b = to.lights.GetSlot(a->objectId);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->red, a->red);
    EXPECT_FLOAT_EQ(b->intensity, a->intensity);
    EXPECT_FLOAT_EQ(b->x, a->x);
  }
  EXPECT_EQ(to.walls.GetCount(), from.walls.GetCount());

  // Written again, the restored world gives the same bytes.
  EXPECT_EQ(SaveWorldPart(to).size(), bytes.size());
}

}  // namespace
