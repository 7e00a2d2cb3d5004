// Walls as elements: the contact filter, targeting, use with keys and doors, distances (to
// the segment, and from the band of the wall's top edges) and fades.
#include <cmath>

#include "WorldFixture.h"
#include "WorldTestSupport.h"

namespace {

class WallElementTest : public WorldFixture {
 protected:
  VSD_WallIntern* Wall(Vec2 a = {100.0f, 100.0f}, Vec2 b = {300.0f, 100.0f}) {
    return world.GetWallChecked(AddWall(a, b));
  }
};

TEST_F(WallElementTest, TheFilterTestsLevelNamesAndParties) {
  VSD_WallIntern* w = Wall();
  CreatureObj* ground = AddCreature(50.0f, 50.0f, 2, 16.0f, "Orc");
  CreatureObj* onFloorObject = AddCreature(60.0f, 50.0f, 3);
  onFloorObject->groundFlags = 1;
  ground->worldID = "Guard";
  struct Case {
    const char* what;
    int16_t level;
    int effBy;
    const char* effById;
    int32_t party;
    WorldElemBase* other;
    bool accepted;
  } cases[] = {
      {"level 0 ignores nobody", 0, -1, "", -999, ground, true},
      {"level 1 ignores the ground", 1, -1, "", -999, ground, false},
      {"level 1 takes floor objects", 1, -1, "", -999, onFloorObject, true},
      {"level 2 ignores floor objects", 2, -1, "", -999, onFloorObject, false},
      {"cfgID in another case", 0, 8, "orc", -999, ground, true},
      {"cfgID differs", 0, 8, "rat", -999, ground, false},
      {"empty name matches only an empty one", 0, 8, "", -999, ground, false},
      {"worldID", 0, 0x10, "GUARD", -999, ground, true},
      {"party listed", 0, -1, "", 2, ground, true},
      {"party not listed", 0, -1, "", 5, ground, false},
      {"element base rule: non-players", 0, 2, "", -999, ground, true},
      {"element base rule: players only", 0, 1, "", -999, ground, false},
  };
  for (const Case& c : cases) {
    w->level = c.level;
    w->effBy = c.effBy;
    w->effByID = c.effById;
    w->effByParty[0] = c.party;
    EXPECT_EQ(w->AcceptsContactWith(c.other, 1), c.accepted) << c.what;
  }
}

TEST_F(WallElementTest, UseRunsTheScriptOrTheFailedUseAndDoorsPassItOn) {
  VSD_WallIntern* w = Wall();
  w->cfgID = "gate";
  w->onUse = "obj[7] = 1;";
  w->sndUse = "door_open";
  CreatureObj* user = AddCreature(150.0f, 150.0f, 1);
  // A key the user lacks: the use answers false and runs nothing here.
  w->needKey = 5;
  EXPECT_FALSE(w->Use(0, user->objectId, 1));
  EXPECT_TRUE(QueuedScripts(world).empty());
  // A user that no longer exists is no error.
  EXPECT_FALSE(w->Use(0, 999, 1));
  // Without the key check: the sound and the queued use script.
  EXPECT_TRUE(w->Use(0, user->objectId, 0));
  ASSERT_EQ(QueuedScripts(world).size(), 1u);
  EXPECT_EQ(QueuedScripts(world)[0].label, "OnUse:gate");
  EXPECT_EQ(QueuedScripts(world)[0].name, "obj[7] = 1;");
  ASSERT_EQ(QueuedSounds(world).size(), 1u);
  EXPECT_EQ(QueuedSounds(world)[0], "door_open");

  // A door wall hands the use on to the element that carries it.
  WorldElem* carrier = AddElement(200.0f, 100.0f, 10.0f, "door");
  carrier->onUse = "obj[8] = 1;";
  carrier->uses = 2;
  w->door = 1;
  w->parent = carrier;
  EXPECT_TRUE(w->Use(0, user->objectId, 0));
  EXPECT_EQ(carrier->uses, 1);
  // Targeting: a use script or a door makes the wall a target.
  EXPECT_TRUE(w->IsTargetable());
  VSD_WallIntern* plain = Wall({400.0f, 400.0f}, {500.0f, 400.0f});
  EXPECT_FALSE(plain->IsTargetable());
  plain->parent = carrier;
  plain->targetThroughParent = 1;
  EXPECT_EQ(plain->IsTargetable(), carrier->IsTargetable());
  EXPECT_TRUE(plain->HasTargetParent());
}

TEST_F(WallElementTest, DistancesMeasureToTheSegmentAndTheSlab) {
  VSD_WallIntern* w = Wall();
  w->height1 = w->height2 = 200.0f;
  struct Case {
    Vec3 p;
    float distance;
  } cases[] = {
      {{200.0f, 150.0f, 200.0f}, 50.0f - 32.0f},  // beside the wall at its top edge
      {{400.0f, 100.0f, 200.0f}, 100.0f - 32.0f},  // beyond its end: to the end point
      {{200.0f, 110.0f, 200.0f}, 0.0f},           // within the first 32 units
      {{200.0f, 132.0f, 230.0f}, 30.0f},          // above the top edge
      {{200.0f, 132.0f, 160.0f}, 40.0f},          // below the top edge
  };
  for (const Case& c : cases) EXPECT_NEAR(w->DistanceToPoint(c.p), c.distance, 1e-3f) << c.p.x << "," << c.p.y;
  EXPECT_FLOAT_EQ(w->GetVSize(), 100.0f);
  EXPECT_NEAR(w->GetRadius(), std::sqrt(100.0f * 100.0f + 100.0f * 100.0f), 1e-3f);
  EXPECT_EQ(w->GetSide(200.0f, 150.0f), -w->GetSide(200.0f, 50.0f));
}

TEST_F(WallElementTest, AWallFadesWithTheWorld) {
  VSD_WallIntern* w = Wall();
  w->opacity = 0.8f;
  w->StartFadeOut(1.0f);
  Advance(0.5f);
  EXPECT_NEAR(w->GetWallOpacity(), 0.4f, 1e-4f);
  Advance(1.0f);
  EXPECT_EQ(w->GetWallOpacity(), 0.0f);
  w->StartFadeIn(0.0f);
  EXPECT_NEAR(w->GetWallOpacity(), 0.8f, 1e-6f);
}

}  // namespace
