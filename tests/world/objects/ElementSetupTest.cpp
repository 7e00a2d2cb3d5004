// Small services of the generic element: the copy of a template's item record and inventory
// set-up, taking over another element's generic part, floating texts, and the angle peers
// agree on in a multiplayer game.
#include <cmath>

#include "WorldFixture.h"
#include "game/control/GameCtrl.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "world/objects/EventObj.h"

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

TEST_F(ElementSetupTest, AnEventTakesACreaturesGenericPartAndKeepsItsTypeAndItsPlaceInTheWorld) {
  WorldElem* shooter = AddElement(50.0f, 50.0f, 10.0f, "shooter");
  WorldElem* mentor = AddElement(60.0f, 50.0f, 10.0f, "mentor");
  auto* holder = new EventObj();
  holder->x = holder->y = 100.0f;
  holder->eventKind = 4;
  holder->itemRecord = new ItemBase();  // its own, freed by the reset
  holder->CreateInventory(2);
  world.AddObj(holder, 0, false);
  const int id = holder->objectId;
  ASSERT_EQ(holder->GetCell(), std::make_pair(0, 0));

  CreatureObj rat;
  rat.cfgID = "rat";
  rat.worldID = "cellar_rat";
  rat.x = 1500.0f, rat.y = 700.0f;  // in cell (2, 1)
  rat.z = 4.0f;
  rat.angle = 1.25f;
  rat.name = u"Rat";
  rat.onUse = "use";
  rat.onDamage = "hurt";
  rat.party = 3;
  rat.sounds[WorldElem::kSoundUse] = "squeak";
  rat.scriptValues[1] = 7.0f;
  rat.mass = 2.0f;
  rat.actForce.force = 9.0f;
  rat.parentHandle = 0x07000005;
  rat.creatorHandle = 12;
  rat.configKeys.Set("HeightToFlyAbove", "40");
  rat.creator = shooter;
  rat.experienceReceiver = mentor;
  rat.itemRecord = new ItemBase();
  rat.itemRecord->itemId = "tail";
  rat.CreateInventory(6);
  rat.GetInventory()->SetGridSize(3, 2);
  rat.GetInventory()->kind = Inventory::kKindRiddle;
  ASSERT_GE(rat.GetInventory()->AddItem(new ItemBase()), 0);
  WorldElem* flea = AddElement(1500.0f, 700.0f, 2.0f, "flea");
  WorldElem::AttachChild(&rat, flea);

  holder->AssignKeepingType(rat);

  // Its own type, class and registration.
  EXPECT_EQ(holder->elementType, kElemEvent);
  EXPECT_STREQ(holder->GetClassName(), "EventObj");
  EXPECT_EQ(holder->objectId, id);
  EXPECT_EQ(world.GetObj(id), holder);
  // The event's own fields start afresh.
  EXPECT_EQ(holder->eventKind, EventObj().eventKind);
  // The generic part of the creature.
  EXPECT_STREQ(holder->cfgID.CStr(), "rat");
  EXPECT_STREQ(holder->worldID.CStr(), "cellar_rat");
  EXPECT_FLOAT_EQ(holder->x, 1500.0f);
  EXPECT_FLOAT_EQ(holder->y, 700.0f);
  EXPECT_FLOAT_EQ(holder->GetLocalZ(), 4.0f);
  EXPECT_FLOAT_EQ(holder->GetLocalAngle(), 1.25f);
  EXPECT_EQ(holder->name, wString(u"Rat"));
  EXPECT_STREQ(holder->onUse.CStr(), "use");
  EXPECT_STREQ(holder->onDamage.CStr(), "hurt");
  EXPECT_EQ(holder->party, 3);
  EXPECT_STREQ(holder->sounds[WorldElem::kSoundUse].CStr(), "squeak");
  EXPECT_FLOAT_EQ(holder->scriptValues[1], 7.0f);
  EXPECT_FLOAT_EQ(holder->mass, 2.0f);
  EXPECT_FLOAT_EQ(holder->actForce.force, 9.0f);
  EXPECT_EQ(holder->parentHandle, 0x07000005);
  EXPECT_EQ(holder->creatorHandle, 12);
  ASSERT_NE(holder->configKeys.Find("HeightToFlyAbove"), nullptr);
  // Filed in the grid where it now stands, and gone from the cell it left.
  EXPECT_EQ(holder->GetCell(), std::make_pair(2, 1));
  EXPECT_GE(world.GetGridCell(2, 1)->elements.Find(holder), 0);
  EXPECT_LT(world.GetGridCell(0, 0)->elements.Find(holder), 0);
  // The links point at the creature's targets and follow them.
  EXPECT_EQ(holder->creator.Get(), shooter);
  EXPECT_EQ(holder->experienceReceiver.Get(), mentor);
  world.DelObj(shooter->objectId, false);
  EXPECT_EQ(holder->creator.Get(), nullptr);
  // Its own copies of the item record and of the inventory's shape.
  ASSERT_NE(holder->itemRecord, nullptr);
  EXPECT_NE(holder->itemRecord, rat.itemRecord);
  EXPECT_STREQ(holder->itemRecord->itemId.CStr(), "tail");
  ASSERT_NE(holder->GetInventory(), nullptr);
  EXPECT_NE(holder->GetInventory(), rat.GetInventory());
  EXPECT_EQ(holder->GetInventory()->kind, Inventory::kKindRiddle);
  EXPECT_EQ(holder->GetInventory()->GetSlotCount(), 6);
  EXPECT_EQ(holder->GetInventory()->GetOwner(), holder);
  EXPECT_EQ(holder->GetInventory()->GetCount(), 0);
  EXPECT_EQ(rat.GetInventory()->GetCount(), 1) << "the creature keeps what it had";
  // Attachment is not copied: the flea stays on the creature.
  EXPECT_EQ(holder->children.GetCount(), 0);
  EXPECT_EQ(flea->GetParent(), &rat);
  WorldElem::DetachFromParent(flea);

  // Taking its own part changes nothing.
  holder->AssignKeepingType(*holder);
  EXPECT_STREQ(holder->cfgID.CStr(), "rat");
  EXPECT_NE(holder->itemRecord, nullptr);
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

// The point others aim at: the position turned pivot from it by the element's angle; without
// a pivot the position itself, to the last bit and the sign of a zero.
TEST_F(ElementSetupTest, TheTargetPointIsThePivotTurnedByTheAngle) {
  const struct {
    float x, y, angle, pivotX, pivotY;
  } cases[] = {
      {100.0f, 200.0f, 0.0f, 0.0f, 0.0f},      {100.0f, 200.0f, 1.3f, 0.0f, 0.0f},
      {0.1f, 3e-7f, -2.9f, -0.0f, 0.0f},      {100.0f, 200.0f, 1.5707964f, 10.0f, 0.0f},
      {100.0f, 200.0f, -0.7f, 3.0f, -4.0f},    {0.0f, 200.0f, 2.0f, 0.0f, 0.0f},
      {-0.0f, -0.0f, 2.0f, 0.0f, 0.0f},        {-0.0f, 5.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    WorldElem element;
    element.x = c.x;
    element.y = c.y;
    element.SetAngle(c.angle);
    element.targetPivot = {c.pivotX, c.pivotY};
    const double a = element.GetAngle(), cs = std::cos(a), sn = std::sin(a);
    const float wantX = float(c.x + c.pivotX * cs - c.pivotY * sn), wantY = float(c.y + c.pivotY * cs + c.pivotX * sn);
    const Vec2 got = element.GetTargetPoint();
    EXPECT_EQ(got.x, wantX) << c.x << " " << c.y << " " << c.angle;
    EXPECT_EQ(got.y, wantY) << c.x << " " << c.y << " " << c.angle;
    EXPECT_EQ(std::signbit(got.x), std::signbit(wantX)) << c.x << " " << c.y << " " << c.angle;
    EXPECT_EQ(std::signbit(got.y), std::signbit(wantY)) << c.x << " " << c.y << " " << c.angle;
  }
}

}  // namespace
