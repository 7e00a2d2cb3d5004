#pragma once
// A small hand-made world for the world's tests: an 8 x 8 cell element grid, every cell
// active, a fixed random seed, and helpers that place elements and walls.

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "core/Log.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

// A new creature of class C, not yet in a world: cfgID, size (and movement size), party and
// position set.
template <class C = CreatureObj>
C* NewCreature(float x, float y, int party, float size = 16.0f, const char* cfgID = "orc") {
  auto* c = new C();
  c->cfgID = cfgID;
  c->size = c->movementSize = size;
  c->party = party;
  c->x = x;
  c->y = y;
  return c;
}

// A new element of class E "cfgID" of the given size (and movement size) at (x, y), not yet in
// a world.
template <class E = WorldElem>
E* NewElement(float x, float y, float size, const char* cfgID) {
  auto* e = new E();
  e->cfgID = cfgID;
  e->size = e->movementSize = size;
  e->x = x;
  e->y = y;
  return e;
}

class WorldFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
    world.SetRandomSeed(1234);
    world.tileW = 64.0f;
    world.visibleTiles = 20;
  }
  void TearDown() override { g_LogTimeSuffix = true; }

  static std::string Log() { return ReadWholeFile("logfile.txt"); }
  static bool LogHas(const std::string& text) { return Log().find(text) != std::string::npos; }

  WorldElem* AddElement(float x, float y, float size = 10.0f, const char* cfgID = "box") {
    WorldElem* e = NewElement(x, y, size, cfgID);
    world.AddObj(e, 0, false);
    return e;
  }
  CreatureObj* AddCreature(float x, float y, int party, float size = 16.0f, const char* cfgID = "orc") {
    CreatureObj* c = NewCreature(x, y, party, size, cfgID);
    world.AddObj(c, 0, false);
    return c;
  }
  int AddWall(Vec2 a, Vec2 b, int semiperm = 0, bool solid = true) {
    VSD_WallIntern wall;
    wall.SetSegment(a, b);
    wall.semiperm = semiperm;
    wall.solid = solid ? 1 : 0;
    return world.AddWall(&wall);
  }
  void Advance(float dt) {
    world.ownGameTime += dt;
    world.Update(dt);
  }

  WorldCtrl world;
};

// The world fixture with an AI control (input control 3) that the creatures of AddAICreature
// belong to.
class AIWorldFixture : public WorldFixture {
 protected:
  // An AI creature of party 1 facing +x, 100 units per second, 5 radians per second.
  CreatureObj* AddAICreature(float x = 1000.0f, float y = 1000.0f) {
    CreatureObj* c = AddCreature(x, y, 1);
    c->moveSpeed = 100.0f;
    c->spdRot = 5.0f;
    ai.AddElement(c);
    return c;
  }

  InputCtrl ai{3};
};
