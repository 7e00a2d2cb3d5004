// Small services of the generic element: the copy of a template's item record and inventory
// set-up, floating texts, and the angle peers agree on in a multiplayer game.
#include "WorldFixture.h"
#include "game/control/GameCtrl.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"

namespace {

class ElementSetupTest : public WorldFixture {};

TEST_F(ElementSetupTest, ACopiedSetupHasItsOwnItemRecordAndAnEmptyInventoryOfTheTemplatesShape) {
  WorldElem templ;
  templ.itemRecord = new ItemBase();
  templ.itemRecord->itemId = "gem";
  templ.CreateInventory(6);
  templ.GetInventory()->SetGridSize(3, 2);
  templ.GetInventory()->kind = Inventory::kKindRiddle;
  auto* stone = new ItemBase();
  stone->itemId = "stone";
  ASSERT_GE(templ.GetInventory()->AddItem(stone), 0);

  WorldElem copy;
  copy.CopySetupFrom(templ);
  ASSERT_NE(copy.itemRecord, nullptr);
  EXPECT_NE(copy.itemRecord, templ.itemRecord);
  EXPECT_STREQ(copy.itemRecord->itemId.CStr(), "gem");
  ASSERT_NE(copy.GetInventory(), nullptr);
  EXPECT_NE(copy.GetInventory(), templ.GetInventory());
  int width = 0, height = 0;
  copy.GetInventory()->GetGridSize(width, height);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(copy.GetInventory()->GetSlotCount(), 6);
  EXPECT_EQ(copy.GetInventory()->kind, Inventory::kKindRiddle);
  EXPECT_EQ(copy.GetInventory()->GetCount(), 0) << "the items stay with the template";

  // A template without either leaves the copy without them.
  WorldElem bare, other;
  other.CopySetupFrom(bare);
  EXPECT_EQ(other.itemRecord, nullptr);
  EXPECT_EQ(other.GetInventory(), nullptr);
}

TEST_F(ElementSetupTest, AFloatingTextStartsNow) {
  WorldElem* e = AddElement(100.0f, 100.0f);
  world.ownGameTime = 42.0;
  e->ShowText(u"-12", 3);
  EXPECT_EQ(e->floatingText, wString(u"-12"));
  EXPECT_EQ(e->floatingTextKind, 3);
  EXPECT_EQ(e->floatingTextStart, 42.0f);
}

class NetworkCtrl : public GameCtrl {
 public:
  bool IsMultiplayer() override { return multiplayer; }
  bool multiplayer = true;
};

TEST(ElementSyncAngleTest, PeersAgreeOnTheReceivedAngleWhileItHoldsPlusTheParents) {
  NetworkCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  world.ResetElementGrid(4, 4);
  world.ActivateAllCells();
  auto* carrier = new WorldElem();
  auto* rider = new WorldElem();
  world.AddObj(carrier, 0, false);
  world.AddObj(rider, 0, false);
  carrier->SetAngle(0.5f);
  WorldElem::AttachChild(carrier, rider);
  rider->SetAngle(0.25f);
  struct Case {
    const char* what;
    bool multiplayer;
    float remaining;
    float angle;
  } cases[] = {
      {"single player: the world angle", false, 1.0f, 0.75f},
      {"received angle holds", true, 1.0f, 1.0f + 0.5f},
      {"received angle ran out", true, 0.0f, 0.25f + 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl.multiplayer = c.multiplayer;
    rider->syncPlacement.targetAngle = 1.0f;
    rider->syncPlacement.remaining = c.remaining;
    EXPECT_NEAR(rider->GetSyncAngle(), c.angle, 1e-5f);
  }
}

}  // namespace
