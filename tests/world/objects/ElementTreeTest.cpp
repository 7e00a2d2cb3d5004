// The element class tree: angles, grid filing, positions under parents, attachment and
// detachment, life spans, fades, contact filters and the party rule.
#include <cmath>

#include "WorldFixture.h"

namespace {

// Tests that need a world with its grid, ids and log run on this fixture, which googletest builds
// anew for each of them. Rules that hold for a loose element, such as fades, contact filters and
// pushes, are plain TESTs on local objects.
class ElementTreeTest : public WorldFixture {};

// The range is half open: 3.14159 itself already wraps to -3.14159, while 1.0 stays. A full turn
// is taken as 6.28318, so -7.0 becomes -0.71682.
TEST(ElementAngleTest, WrapsWithTheSystemsConstants) {
  struct Case {
    float in, out;
  } cases[] = {{0.0f, 0.0f}, {3.14159f, -3.14159f}, {-7.0f, -7.0f + 6.28318f}, {1.0f, 1.0f}, {7.0f, 7.0f - 6.28318f}};
  for (const Case& c : cases) EXPECT_NEAR(WrapAngle(c.in), c.out, 1e-5f) << c.in;
  WorldElem e;
  e.SetAngle(3.14159f);
  EXPECT_NEAR(e.angle, -3.14159f, 1e-6f);
}

// Modes 0 and 1 answer for themselves even against an opposite default. 255 and the stray value 7
// take the default, and a default of 2 reads as false.
TEST(IlluminatedObjectTest, ThreeStateFallsBackToTheDefaultOnlyWhenUnset) {
  struct Case {
    int mode, defaultValue;
    bool answer;
  } cases[] = {{0, 1, false}, {1, 0, true}, {255, 1, true}, {255, 0, false}, {7, 1, true}, {7, 2, false}};
  for (const Case& c : cases) {
    IlluminatedObject light;
    light.mode = uint8_t(c.mode);
    EXPECT_EQ(light.GetThreeState(c.defaultValue), c.answer) << c.mode << "," << c.defaultValue;
  }
  EXPECT_FALSE(IlluminatedObject().GetThreeState(0));  // unset after construction
}

// Equal parties leave each other alone, except -1, which is hostile even to itself. -2 fights -1
// but spares 5; -3 spares 4 in either order yet fights 0.
TEST(PartyRuleTest, HostileParties) {
  struct Case {
    int a, b;
    bool hostile;
  } cases[] = {{-1, -1, true}, {-2, -1, true}, {-2, 5, false}, {-3, 4, false}, {4, -3, false},
               {-3, 0, true},  {0, 0, false},  {2, 3, true},   {1, 1, false}};
  for (const Case& c : cases) EXPECT_EQ(CombatTeamsHostile(c.a, c.b), c.hostile) << c.a << "," << c.b;
  WorldElem a, b;
  a.party = -2;
  b.party = -4;  // neutral: nobody is hostile to it
  EXPECT_FALSE(a.IsHostileTo(&b, true));
  // The answer need not match from both sides: -2 asked about -4 says no with the flag set, -4
  // asked about -2 says yes with it clear. With the flag clear, a null target counts as hostile.
  EXPECT_TRUE(b.IsHostileTo(&a, false));
  EXPECT_TRUE(a.IsHostileTo(nullptr, false));
}

TEST_F(ElementTreeTest, GridFilingFollowsThePosition) {
  // Cells are 512 units wide and the division truncates towards zero: 700 gives row 1, -100 still
  // gives column 0, and only from -512 down does the column turn negative.
  WorldElem* e = AddElement(-100.0f, 700.0f);
  EXPECT_EQ(e->cellX, 0);  // -511 .. -1 fall into column 0
  EXPECT_EQ(e->cellY, 1);
  EXPECT_GE(e->cellListIndex, 0);
  EXPECT_EQ(world.GetGridCell(0, 1)->elements.GetCount(), 1);
  e->SetPos(-600.0f, 700.0f);
  EXPECT_EQ(e->cellX, -1);
  EXPECT_EQ(e->cellListIndex, -1);  // outside the grid: in no cell
  // GetCell still yields coordinates outside the grid, so cellListIndex is what tells whether the
  // element is filed.
  EXPECT_EQ(e->GetCell(), std::make_pair(-1, 1));
  EXPECT_EQ(world.GetGridCell(0, 1)->elements.GetCount(), 0);
  e->SetPos(1500.0f, 100.0f);
  EXPECT_EQ(world.GetGridCell(2, 0)->elements.GetCount(), 1);
  EXPECT_EQ(e->GetCell(), std::make_pair(2, 0));
  // A position that is no number is refused with a warning naming the element.
  e->SetPos(std::nanf(""), 5.0f);
  EXPECT_EQ(e->x, 1500.0f);
  EXPECT_TRUE(LogHas("Warning:WorldElem: Warning: 'box': SetPos(nan,5.000000); curPos=1500.000000,100.000000"))
      << Log();
  world.DelObj(e->objectId, false);
  EXPECT_EQ(world.GetGridCell(2, 0)->elements.GetCount(), 0);
}

TEST_F(ElementTreeTest, ChildrenMoveAndTurnWithTheirParent) {
  WorldElem* parent = AddElement(100.0f, 100.0f);
  WorldElem* child = AddElement(10.0f, 0.0f);
  parent->SetAngle(1.5707964f);
  // Attaching leaves the stored position as it is and reads it as an offset in the parent's frame.
  // (10, 0) turned a quarter is (0, 10), hence (100, 110); after half a turn it is (-10, 0), hence
  // (90, 100).
  WorldElem::AttachChild(parent, child);
  Vec2 p = child->GetPos();
  EXPECT_NEAR(p.x, 100.0f, 1e-3f);
  EXPECT_NEAR(p.y, 110.0f, 1e-3f);
  parent->SetAngle(3.1415927f);
  p = child->GetPos();
  EXPECT_NEAR(p.x, 90.0f, 1e-3f);
  EXPECT_NEAR(p.y, 100.0f, 1e-3f);
  parent->SetPos(1100.0f, 100.0f);  // children are refiled with the parent
  // The child's stored x is still 10; its world x is 1100 - 10 = 1090, which lies in column 2.
  EXPECT_EQ(child->cellX, 2);

  // Attaching a child of B attaches B, its root.
  WorldElem* b = AddElement(0.0f, 0.0f);
  WorldElem* c = AddElement(5.0f, 0.0f);
  WorldElem::AttachChild(b, c);
  WorldElem* p2 = AddElement(300.0f, 300.0f);
  WorldElem::AttachChild(p2, c);
  EXPECT_EQ(b->parent.Get(), p2);
  EXPECT_EQ(c->parent.Get(), b);

  // Cycles are refused: the parent's own root cannot become its child.
  EXPECT_THROW(WorldElem::AttachChild(c, p2), ErrorMsg);
  // p2 now stands above b, and b above c, so p2 under c would close a loop; an element under
  // itself is the shortest loop.
  EXPECT_THROW(WorldElem::AttachChild(p2, p2), ErrorMsg);
  EXPECT_EQ(p2->parent.Get(), nullptr);

  // Detaching keeps world position, height and angle.
  const Vec2 before = child->GetPos();
  const float angleBefore = child->GetAngle();
  // Unlike the deletion of a parent, this writes the resolved values into the child: the offset
  // (10, 0) becomes about (1090, 100).
  WorldElem::DetachChild(parent, child);
  EXPECT_EQ(child->parent.Get(), nullptr);
  EXPECT_NEAR(child->GetPos().x, before.x, 1e-3f);
  EXPECT_NEAR(child->GetPos().y, before.y, 1e-3f);
  EXPECT_NEAR(child->GetAngle(), angleBefore, 1e-5f);
  // A second detachment is only logged, not thrown.
  WorldElem::DetachChild(parent, child);
  EXPECT_TRUE(LogHas("Object for detachment not found!"));
}

TEST_F(ElementTreeTest, DeletingAParentLeavesItsChildrenAndLifeSpansReachThem) {
  WorldElem* parent = AddElement(100.0f, 100.0f);
  WorldElem* child = AddElement(20.0f, 0.0f);
  WorldElem::AttachChild(parent, child);
  const int wallId = AddWall({0.0f, 0.0f}, {50.0f, 0.0f});
  VSD_WallIntern* wall = world.GetWallChecked(wallId);
  // The wall goes straight into the child list, without AttachChild, so that the life span meets a
  // child it must pass over.
  const int slot = parent->children.Add();
  parent->children.GetSlot(slot)->Set(wall);
  world.ownGameTime = 10.0;
  // The span counts from the current game time: 10 + 5 = 15.
  parent->SetLifeSpan(5.0);
  EXPECT_DOUBLE_EQ(parent->timeOfDeath, 15.0);
  EXPECT_DOUBLE_EQ(child->timeOfDeath, 15.0);
  EXPECT_DOUBLE_EQ(wall->timeOfDeath, -1.0);  // walls keep their own

  // This is (120, 100); once the parent is deleted without a detachment, the child reads as (20,
  // 0).
  const Vec2 worldPos = child->GetPos();
  world.DelObj(parent->objectId, false);
  ASSERT_TRUE(world.IsObj(child->objectId));
  EXPECT_EQ(child->parent.Get(), nullptr);
  // The stored offset now reads as a world position.
  EXPECT_NE(child->GetPos().x, worldPos.x);
  EXPECT_EQ(WorldElem::PurgeChildren(child), 0);
}

TEST_F(ElementTreeTest, DeleteWithChildrenTakesTheWholeTree) {
  WorldElem* parent = AddElement(100.0f, 100.0f);
  WorldElem* child = AddElement(20.0f, 0.0f);
  WorldElem* grandChild = AddElement(5.0f, 0.0f);
  WorldElem::AttachChild(child, grandChild);
  WorldElem::AttachChild(parent, child);
  // The ids are copied first, because the pointers must not be read after the deletion.
  const int ids[3] = {parent->objectId, child->objectId, grandChild->objectId};
  world.DelObj(ids[0], true);
  for (int id : ids) EXPECT_FALSE(world.IsObj(id)) << id;
  EXPECT_EQ(world.elements.GetCount(), 0);
}

TEST(ElementFadeTest, FadesAndOpacity) {
  WorldElem e;
  // A fade of zero length takes effect at once, without an update.
  e.StartFadeOut(0.0f);
  EXPECT_EQ(e.GetOpacity(), 0.0f);
  e.UpdateFade(1.0f);  // no fade running
  EXPECT_EQ(e.GetOpacity(), 0.0f);
  e.StartFadeIn(2.0f);
  e.UpdateFade(1.0f);
  EXPECT_FLOAT_EQ(e.GetOpacity(), 0.5f);
  // Two seconds for the whole fade make 0.5 after the first. This step overshoots, so the opacity
  // stops at 1 and the speed returns to 0.
  e.UpdateFade(5.0f);
  EXPECT_FLOAT_EQ(e.GetOpacity(), 1.0f);
  EXPECT_EQ(e.fadeSpeed, 0.0f);
}

TEST(ElementContactTest, EffByFilter) {
  WorldElem filter;
  CreatureObj player, monster;
  player.playerCharacter = true;
  WorldElem shot(kElemProjectile), item(kElemItem), plain;
  // effBy is a bit mask: 1 admits players, 2 other creatures, 4 projectiles, 0x100 items. -1 has
  // all bits set and admits even a plain element; 0 turns the player away.
  struct Case {
    int effBy;
    WorldElemBase* other;
    bool accepted;
  } cases[] = {{-1, &plain, true},  {1, &player, true},  {1, &monster, false}, {2, &monster, true},
               {4, &shot, true},    {0x100, &item, true}, {0x100, &plain, false}, {0, &player, false}};
  for (const Case& c : cases) {
    filter.effBy = c.effBy;
    EXPECT_EQ(filter.AcceptsContactWith(c.other, 1), c.accepted) << c.effBy;
  }
  // A projectile accepts another whose own filter has bit 4.
  WorldElem projectile(kElemProjectile);
  projectile.effBy = 0;
  shot.effBy = 4;
  EXPECT_TRUE(projectile.AcceptsContactWith(&shot, 1));
}

TEST(ElementPushTest, PushesNeedMass) {
  WorldElem e;
  e.AddPush(4.0f, 0.0f);
  EXPECT_EQ(e.push.x, 0.0f);
  // The push is divided by the mass, 4 / 2 = 2; the new element above, with no mass set, ignored
  // it.
  e.mass = 2.0f;
  e.AddPush(4.0f, 0.0f);
  EXPECT_EQ(e.push.x, 2.0f);
  // Script values have indices 0 to 7; 8 is the first one refused.
  EXPECT_THROW(e.SetScriptTemp(8, 1.0f), ErrorMsg);
  e.SetScriptTemp(7, 3.0f);
  EXPECT_EQ(e.scriptValues[7], 3.0f);
}

}  // namespace
