// Using a locked item or wall through the controller's key request: a carried item with the
// key opens it (the use runs again without the key check); without one the failed-use
// script runs with the user in obj[1].
#include <gtest/gtest.h>

#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "world/objects/ItemObj.h"

namespace {

class KeyedUseTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
    user = new WorldElem(kElemGeneric);
    user->x = user->y = 100.0f;
    world.AddObj(user, 0, false);
    user->CreateInventory(8);
  }
  // The user carries an item that opens the lock of that number.
  void GiveKey(int lock) {
    auto* key = new ItemBase();
    key->itemId = key->name = "key";
    ItemAbility opens;
    opens.Set(kAttrKey, lock, 0.0f);
    key->AddAbility(opens, 0, false);
    ASSERT_GE(user->GetInventory()->AddItem(key), 0);
  }
  ItemObj* Chest() {
    auto* chest = new ItemObj();
    chest->cfgID = "chest";
    chest->x = chest->y = 120.0f;
    world.AddObj(chest, 0, false);
    chest->neededKey = 5;
    chest->onUse = "obj[5] = 1;";
    chest->onFailedUse = "obj[6] = obj[1];";
    return chest;
  }

  GameCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  WorldElem* user = nullptr;
};

TEST_F(KeyedUseTest, AnItemOpensWithTheRightKeyAndRunsItsFailedUseOtherwise) {
  struct Case {
    const char* what;
    int carriedLock;  // -1 no key at all
    int used, failed;
  } cases[] = {
      {"no key", -1, 0, 1},
      {"a key of another lock", 4, 0, 1},
      {"the key", 5, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    user->GetInventory()->Clear(true);
    if (c.carriedLock >= 0) GiveKey(c.carriedLock);
    ItemObj* chest = Chest();
    world.SetScriptObject(5, 0);
    world.SetScriptObject(6, 0);
    EXPECT_FALSE(chest->Use(0, user->objectId, 1)) << "the keyed use itself answers false";
    EXPECT_EQ(world.GetScriptObject(5), c.used);
    EXPECT_EQ(world.GetScriptObject(6), c.failed ? user->objectId : 0);
    world.DelObj(chest->objectId, false);
  }
}

TEST_F(KeyedUseTest, AWallOpensWithTheKeyAndRunsItsFailedUseOtherwise) {
  VSD_WallIntern wall;
  wall.SetSegment({200.0f, 200.0f}, {300.0f, 200.0f});
  const int id = world.AddWall(&wall);
  VSD_WallIntern* w = world.GetWallChecked(id);
  ASSERT_NE(w, nullptr);
  w->cfgID = "gate";
  w->needKey = 5;
  w->onUse = "obj[5] = 1;";
  w->onFailedUse = "obj[6] = obj[1];";
  world.SetScriptObject(6, 0);
  EXPECT_FALSE(w->Use(0, user->objectId, 1));
  EXPECT_EQ(world.GetScriptObject(6), user->objectId);
  // With the key the wall is used again without the check: its use script is queued.
  GiveKey(5);
  const int before = world.worldEvents.GetCount();
  EXPECT_FALSE(w->Use(0, user->objectId, 1));
  EXPECT_EQ(world.worldEvents.GetCount(), before + 1);
}

}  // namespace
