#pragma once
// A small hand-made world for the world's tests: an 8 x 8 cell element grid, every cell
// active, a fixed random seed, and helpers that place elements and walls.

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "core/Log.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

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
    auto* e = new WorldElem();
    e->cfgID = cfgID;
    e->size = e->movementSize = size;
    e->x = x;
    e->y = y;
    world.AddObj(e, 0, false);
    return e;
  }
  CreatureObj* AddCreature(float x, float y, int party, float size = 16.0f, const char* cfgID = "orc") {
    auto* c = new CreatureObj();
    c->cfgID = cfgID;
    c->size = c->movementSize = size;
    c->party = party;
    c->x = x;
    c->y = y;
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
