// The element registry: ids, random tags, identifiers and handles, moves between ids,
// searches by name and party, and the bad ids.
#include "WorldFixture.h"

namespace {

class RegistryTest : public WorldFixture {};

TEST_F(RegistryTest, IdsAndTagsFollowTheSeed) {
  int ids[7];
  for (int& id : ids) id = AddElement(10.0f, 10.0f)->objectId;
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ids[i], i);
  EXPECT_EQ(world.randomDrawCount, 7);
  // The tags of seed 1234 (one draw per element, top bit cleared), stored.
  const int32_t expected[3] = {world.GetObj(0)->MyRnd, world.GetObj(1)->MyRnd, world.GetObj(2)->MyRnd};
  WorldCtrl again;
  again.ResetElementGrid(2, 2);
  again.SetRandomSeed(1234);
  for (int i = 0; i < 3; ++i) {
    auto* e = new WorldElem();
    again.AddObj(e, 0, false);
    EXPECT_EQ(e->MyRnd, expected[i]);
    EXPECT_GE(e->MyRnd, 0);
  }
  // Clock mode 1 draws a phase as well.
  auto* phased = new WorldElem();
  again.AddObj(phased, 1, false);
  EXPECT_EQ(again.randomDrawCount, 5);
  EXPECT_GE(phased->clock, 0.0);
  EXPECT_LT(phased->clock, 100.0);
  EXPECT_EQ(phased->clock, phased->clockStart);

  // A freed id goes to the next element, whose new tag tells it apart.
  const ObjIdentifier old = WorldCtrl::MakeObjIdentifier(world.GetObj(5));
  world.DelObj(5, false);
  WorldElem* reused = AddElement(20.0f, 20.0f);
  EXPECT_EQ(reused->objectId, 5);
  EXPECT_NE(reused->MyRnd, old.MyRnd);
  EXPECT_EQ(world.GetObjByIdentifier(old), nullptr);
  EXPECT_EQ(world.GetObjByIdentifier(WorldCtrl::MakeObjIdentifier(reused)), reused);
}

TEST_F(RegistryTest, IdentifiersHandlesAndBadIds) {
  WorldElem* e = AddElement(10.0f, 10.0f);
  EXPECT_EQ(world.GetObjByIdentifier({-1, -1}), nullptr);
  EXPECT_FALSE(LogHas("Invalid ObjIdentifier"));
  EXPECT_EQ(world.GetObjByIdentifier({-2, 0}), nullptr);
  EXPECT_TRUE(LogHas("Invalid ObjIdentifier: -2"));
  // A wall resolves whatever its tag.
  const int wall = AddWall({0.0f, 0.0f}, {100.0f, 0.0f});
  EXPECT_EQ(world.GetObjByTypedIdentifier({wall, 12345, kElemWall}), world.GetWallChecked(wall));
  const TypedObjIdentifier typed = WorldCtrl::MakeTypedObjIdentifier(world.GetWallChecked(wall));
  EXPECT_EQ(typed.MyRnd, 0);
  EXPECT_EQ(typed.type, kElemWall);
  EXPECT_EQ(WorldCtrl::MakeObjIdentifier(nullptr), (ObjIdentifier{-1, -1}));
  // Handles: 0 names no element through the handle form; the id form finds object 0.
  EXPECT_EQ(world.GetObjSafeByHandle(0), nullptr);
  EXPECT_EQ(world.GetObjSafe(0, nullptr, true), e);
  EXPECT_EQ(world.GetObjSafeByHandle(int32_t((7u << 24) | uint32_t(wall))), world.GetWallChecked(wall));
  int type, id;
  SplitElementHandle(-1, type, id);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(id, -1);
  SplitElementHandle(int32_t((2u << 24) | 77u), type, id);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(id, 77);

  EXPECT_EQ(world.GetObjSafe(99, "probe", true), nullptr);
  EXPECT_TRUE(LogHas("GetObjSafe: invalid object: 99 (probe)"));
  EXPECT_THROW(world.GetObj(99), ErrorMsg);
  world.DelObj(42, false);
  EXPECT_TRUE(LogHas("Invalid object id in DelObj: 42"));
  EXPECT_EQ(world.elements.GetCount(), 1);
}

TEST_F(RegistryTest, MovingIds) {
  AddElement(10.0f, 10.0f);
  WorldElem* b = AddElement(20.0f, 10.0f);
  EXPECT_TRUE(world.MoveObjToID(true, 1, 1));
  EXPECT_THROW(world.MoveObjToID(true, 1, 0), ErrorMsg);
  EXPECT_TRUE(LogHas("Tried to move to occupied position: 0"));
  EXPECT_FALSE(world.MoveObjToID(false, 1, 0));
  EXPECT_TRUE(world.MoveObjToID(true, 1, 300));
  EXPECT_EQ(b->objectId, 300);
  EXPECT_EQ(world.GetObj(300), b);
  // Ids beyond the object list's capacity (from a savegame or a peer) are refused.
  EXPECT_THROW(world.MoveObjToID(false, 300, 2000000000), ErrorMsg);
  EXPECT_THROW(world.MoveObjToID(false, -1, 3), ErrorMsg);
  EXPECT_EQ(world.MoveObjToFreeID(300), 1);
  EXPECT_EQ(b->objectId, 1);
}

TEST_F(RegistryTest, SearchesByNameAndParty) {
  WorldElem* guard = AddElement(10.0f, 10.0f, 10.0f, "Guard");
  guard->name = "Guard";
  AddElement(30.0f, 10.0f, 10.0f, "guard");
  CreatureObj* orc = AddCreature(700.0f, 10.0f, 3);
  AddCreature(900.0f, 10.0f, 3)->dead = 1;
  int next = 0;
  EXPECT_EQ(world.FindObjByName("GUARD", &next), guard);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(world.FindObjByName("guard", &next)->objectId, 1);
  EXPECT_EQ(world.FindObjByName("guard", &next), nullptr);
  EXPECT_EQ(world.FindObjByName("hero", nullptr), nullptr);  // no controller, no hero
  // Prefix mode: the pattern begins with the display name.
  EXPECT_EQ(world.FindObjByDisplayName("Guard7", 0, false), guard->objectId);
  EXPECT_EQ(world.FindObjByDisplayName("Guard7", 0, true), -1);
  EXPECT_EQ(world.GetObjIdsOfParty(3), 2);
  EXPECT_EQ(world.GetIdScratch()[0], orc->objectId);
  EXPECT_EQ(world.CountCreatures(3, true), 1);
  EXPECT_EQ(world.CountCreatures(-1, false), 2);
  EXPECT_EQ(world.FindNearestCreatureOrItem(650.0f, 10.0f), orc);
  EXPECT_EQ(world.FindNearestCreatureOrItem(2000.0f, 2000.0f), nullptr);
}

}  // namespace
