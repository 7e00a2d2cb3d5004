// Contact scripts that remove an element in the middle of a move ("RemoveObject"): the mover
// itself, from its own script or the other party's, or the other party. Every mover (a walk,
// a slide, sub-steps near a floor object, an element's own velocity, a shot's flight, the
// creature's movement from its tick and the controller's pass) stops at once without
// touching the removed element again; the removed element is gone, the survivor is where the
// contact left it, and the rest of the world goes on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScriptFunctionsFixture.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/Projectile.h"
#include "world/objects/VSD_WallIntern.h"

namespace {

class ContactDeletionTest : public ScriptFunctionsTest {
 protected:
  void SetUp() override {
    ScriptFunctionsTest::SetUp();
    bystander = Creature(900.0f, 900.0f);
  }
  CreatureObj* Creature(float px, float py) {
    auto* c = Add(new CreatureObj(), px, py);
    c->cfgID = "orc";
    c->size = c->movementSize = 16.0f;
    return c;
  }
  ItemObj* Barrel(float px, float py, float radius = 16.0f) {
    auto* b = Add(new ItemObj(), px, py);
    b->cfgID = "barrel";
    b->size = b->movementSize = radius;
    return b;
  }
  // A small shot flying at 400 units a second.
  Projectile* Shot(float px, float py) {
    auto* shot = Add(new Projectile(), px, py);
    shot->size = shot->movementSize = 4.0f;
    shot->moveSpeed = 400.0f;
    return shot;
  }
  // A solid wall from a to b with the given contact script; its id.
  int Wall(Vec2 a, Vec2 b, const std::string& script = "") {
    VSD_WallIntern w;
    w.SetSegment(a, b);
    w.solid = 1;
    w.onCollision = script.c_str();
    return world->AddWall(&w);
  }
  // After a removal the world goes on: the bystander walks freely, and nothing else moved.
  void ExpectTheWorldGoesOn() {
    EXPECT_EQ(bystander->GetPos(), (Vec2{900.0f, 900.0f}));
    EXPECT_EQ(world->MoveBy(bystander, 0.1f, 1, nullptr, nullptr, false, 10.0f, 0.0f), 1);
    EXPECT_EQ(bystander->GetPos(), (Vec2{910.0f, 900.0f}));
    bystander->SetPos(900.0f, 900.0f);
  }

  // A shot flies only over a map: one of 4 x 4 tiles of 512 units for its flight.
  void Fly(Projectile* shot) {
    world->W = world->H = 4;
    world->tileW = world->tileH = 512.0f;
    world->UpdateProjectile(shot, 0.1f);
    world->W = world->H = 0;
    world->tileW = world->tileH = 0.0f;
  }

  CreatureObj* bystander = nullptr;
};

// The scripts: the mover's own, or the other party's; obj[0] is the script's own element and
// obj[1] the other party.
constexpr const char* kRemoveSelf = "RemoveObject(obj[0]);";
constexpr const char* kRemoveOther = "RemoveObject(obj[1]);";

// A creature walks 40 units to the right, into an obstacle 50 units away, whose contact
// script or the mover's removes one of them.
TEST_F(ContactDeletionTest, AWalkIntoAContactThatRemovesAPartyStopsThere) {
  struct Case {
    const char* name;
    const char* moverScript;
    const char* otherScript;
    bool wall;           // the obstacle is a wall (else a barrel)
    bool moverRemoved;   // else the barrel is removed
  };
  const Case cases[] = {
      {"the barrel removes the mover", "", kRemoveOther, false, true},
      {"the mover removes itself", kRemoveSelf, "", false, true},
      {"the mover removes the barrel", kRemoveOther, "", false, false},
      {"the barrel removes itself", "", kRemoveSelf, false, false},
      {"the wall removes the mover", "", kRemoveOther, true, true},
      {"the mover removes itself at a wall", kRemoveSelf, "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreatureObj* mover = Creature(100.0f, 200.0f);
    mover->onCollision = c.moverScript;
    const int moverId = mover->objectId;
    int barrelId = -1, wallId = -1;
    if (c.wall) {
      wallId = Wall({150.0f, 150.0f}, {150.0f, 250.0f}, c.otherScript);
    } else {
      ItemObj* barrel = Barrel(150.0f, 200.0f);
      barrel->onCollision = c.otherScript;
      barrelId = barrel->objectId;
    }
    EXPECT_EQ(world->MoveBy(mover, 0.1f, 1, nullptr, nullptr, false, 40.0f, 0.0f), 0);
    EXPECT_EQ(world->IsObj(moverId), !c.moverRemoved);
    if (!c.wall) {
      EXPECT_EQ(world->IsObj(barrelId), c.moverRemoved);
    }
    if (!c.moverRemoved) {
      // The survivor stands where it met the removed barrel, and nothing is named as blocker.
      EXPECT_NEAR(mover->GetPos().x, 118.0f, 0.6f);
      EXPECT_EQ(mover->GetPos().y, 200.0f);
      EXPECT_EQ(world->GetMoveCollider(), nullptr);
      world->DelObj(moverId, true);
    } else if (barrelId >= 0) {
      EXPECT_EQ(world->GetObj(barrelId)->GetPos(), (Vec2{150.0f, 200.0f}));
      world->DelObj(barrelId, true);
    }
    if (wallId >= 0) world->DelWall(wallId);
    ExpectTheWorldGoesOn();
  }
}

// The contact is met later in the move: in the slide along a plain wall, in the second
// sub-step beside a floor object, and through an element the mover passes without stopping.
TEST_F(ContactDeletionTest, ARemovalInASlideASubStepOrAPassingContactStopsTheMove) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    Vec2 start, move;
    Vec2 barrel;
    float barrelRadius;
    bool barrelSolid;
  };
  int wallId = -1;
  int floorId = -1;
  const Case cases[] = {
      {"slide along a wall", [&] { wallId = Wall({150.0f, 100.0f}, {150.0f, 320.0f}); }, {120.0f, 200.0f},
       {40.0f, 40.0f}, {134.0f, 256.0f}, 8.0f, true},
      {"second sub-step beside a floor object",
       [&] {
         // Filed among the floors as it is added.
         auto* crate = new ItemObj();
         crate->floorKind = 1;
         crate->solid = 0;
         crate->size = crate->movementSize = 10.0f;
         floorId = Add(crate, 120.0f, 240.0f)->objectId;
       },
       {100.0f, 200.0f}, {40.0f, 0.0f}, {160.0f, 200.0f}, 16.0f, true},
      {"a contact passed through", [] {}, {100.0f, 200.0f}, {40.0f, 0.0f}, {140.0f, 200.0f}, 16.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    CreatureObj* mover = Creature(c.start.x, c.start.y);
    const int moverId = mover->objectId;
    ItemObj* barrel = Barrel(c.barrel.x, c.barrel.y, c.barrelRadius);
    barrel->solid = c.barrelSolid ? 1 : 0;
    barrel->onCollision = kRemoveOther;
    EXPECT_EQ(world->MoveBy(mover, 0.1f, 1, nullptr, nullptr, false, c.move.x, c.move.y), 0);
    EXPECT_FALSE(world->IsObj(moverId));
    EXPECT_EQ(barrel->GetPos(), c.barrel);
    world->DelObj(barrel->objectId, true);
    if (wallId >= 0) world->DelWall(wallId);
    if (floorId >= 0) world->DelObj(floorId, true);
    wallId = floorId = -1;
    ExpectTheWorldGoesOn();
  }
}

// The other movers: an element's own velocity, a shot's flight (its target removes it, or it
// removes its target), the creature's movement from its tick and the AI controller's pass.
TEST_F(ContactDeletionTest, EveryKindOfMoverStopsWhenAContactRemovesIt) {
  struct Case {
    const char* name;
    // Makes the mover near the target at (150, 200) and moves it; the mover's id.
    std::function<int()> move;
    bool targetRemoved;
  };
  CreatureObj* target = nullptr;
  const Case cases[] = {
      {"velocity",
       [&] {
         ItemObj* rolling = Barrel(100.0f, 200.0f);
         rolling->velocity = {400.0f, 0.0f};
         rolling->friction[0] = rolling->friction[1] = 0.0f;
         const int id = rolling->objectId;
         Vec2 out;
         EXPECT_EQ(world->UpdateMovement(rolling, out, 0.1f, 0), 0);
         return id;
       },
       false},
      {"a shot removed by its target",
       [&] {
         Projectile* shot = Shot(100.0f, 200.0f);
         const int id = shot->objectId;
         Fly(shot);
         return id;
       },
       false},
      {"a shot whose target removes itself",
       [&] {
         Projectile* shot = Shot(100.0f, 200.0f);
         target->onCollision = kRemoveSelf;
         const int id = shot->objectId;
         Fly(shot);
         return id;
       },
       true},
      {"a shot that removes its target",
       [&] {
         Projectile* shot = Shot(100.0f, 200.0f);
         shot->onCollision = kRemoveOther;
         target->onCollision = "";
         const int id = shot->objectId;
         Fly(shot);
         return id;
       },
       true},
      {"the creature's tick",
       [&] {
         CreatureObj* walker = Creature(100.0f, 200.0f);
         walker->actionState.movementCode = 27;
         walker->moveVector[0] = 40.0f;
         const int id = walker->objectId;
         walker->TickAI(0.1f);
         return id;
       },
       false},
      {"the controller's pass",
       [&] {
         CreatureObj* walker = Creature(100.0f, 200.0f);
         walker->actionState.movementCode = 27;
         walker->moveVector[0] = 40.0f;
         const int id = walker->objectId;
         InputCtrl ai(3);
         ai.SetWorld(world);
         ai.AddElement(walker);
         ai.UpdateAI(0.0f);  // no decision: the tick alone
         return id;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    target = Creature(150.0f, 200.0f);
    target->onCollision = kRemoveOther;
    // Watched, as a shot's hit may give a freed id to what it spawns.
    const SmartPtr<WorldElem> targetHeld(target);
    const int moverId = c.move();
    if (c.targetRemoved) {
      EXPECT_EQ(targetHeld.Get(), nullptr);
    } else {
      EXPECT_FALSE(world->IsObj(moverId));
      ASSERT_NE(targetHeld.Get(), nullptr);
      EXPECT_EQ(target->GetPos(), (Vec2{150.0f, 200.0f}));
      world->DelObj(target->objectId, true);
    }
    for (int id = 0; id < world->elements.GetCapacity(); ++id)
      if (world->IsObj(id) && world->GetObj(id) != bystander) world->DelObj(id, true);
    ExpectTheWorldGoesOn();
  }
}

// An event area on the way whose activation removes the walker or the area itself, and a turn
// whose solid child meets a barrel that removes the child or the turning element.
TEST_F(ContactDeletionTest, AnAreaOrATurnThatRemovesAPartyEndsTheMoveOrLetsItGoOn) {
  struct Case {
    const char* name;
    bool area;           // else a turn
    bool removeMover;    // the walker, or the turning element; else the area or the child
  };
  const Case cases[] = {
      {"the area removes the walker", true, true},
      {"the area removes itself", true, false},
      {"the barrel removes the turning element", false, true},
      {"the barrel removes the turning child", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreatureObj* mover = Creature(100.0f, 200.0f);
    const SmartPtr<WorldElem> moverHeld(mover);
    SmartPtr<WorldElem> otherHeld;
    int result;
    if (c.area) {
      auto* area = Add(new EventObj(), 150.0f, 200.0f);
      area->size = area->movementSize = 16.0f;
      area->solid = 0;
      area->effBy = -1;  // any mover activates it
      area->onActivate = c.removeMover ? ("RemoveObject(" + Id(mover) + ");").c_str() : kRemoveSelf;
      otherHeld = area;
      result = world->MoveBy(mover, 0.1f, 1, nullptr, nullptr, false, 40.0f, 0.0f);
    } else {
      ItemObj* arm = Barrel(140.0f, 200.0f, 8.0f);
      WorldElem::AttachChild(mover, arm);
      arm->x = 40.0f;
      arm->y = 0.0f;
      ItemObj* barrel = Barrel(136.25f, 216.9f, 8.0f);
      barrel->onCollision = c.removeMover ? ("RemoveObject(" + Id(mover) + ");").c_str() : kRemoveOther;
      otherHeld = arm;
      result = world->TurnBy(mover, 1.0f);
      if (moverHeld) {
        EXPECT_NEAR(mover->GetAngle(), 1.0f, 1e-4f);  // nothing left in the way
      }
      world->DelObj(barrel->objectId, true);
    }
    if (c.removeMover) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(moverHeld.Get(), nullptr);
    } else {
      EXPECT_EQ(otherHeld.Get(), nullptr);
      ASSERT_NE(moverHeld.Get(), nullptr);
      // Past the removed area the walk goes on to its end.
      if (c.area) {
        EXPECT_EQ(mover->GetPos(), (Vec2{140.0f, 200.0f}));
      }
      world->DelObj(mover->objectId, true);
    }
    if (otherHeld) world->DelObj(otherHeld->objectId, true);
    ExpectTheWorldGoesOn();
  }
}

// A creature whose own update removes it is left alone by the rest of the world's update, and
// the world's other elements are still updated in that frame.
TEST_F(ContactDeletionTest, AnElementThatRemovesItselfInItsUpdateIsSkippedByTheRestOfTheFrame) {
  CreatureObj* walker = Creature(100.0f, 200.0f);
  walker->onUpdate = kRemoveSelf;
  walker->velocity = {400.0f, 0.0f};
  const int id = walker->objectId;
  ItemObj* rolling = Barrel(500.0f, 500.0f);
  rolling->velocity = {100.0f, 0.0f};
  world->Update(0.1f);
  EXPECT_FALSE(world->IsObj(id));
  EXPECT_GT(rolling->GetPos().x, 500.0f);
  ExpectTheWorldGoesOn();
}

}  // namespace
