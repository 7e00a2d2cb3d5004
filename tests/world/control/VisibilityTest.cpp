// The fog of war on a 16 x 16 tile floor of 64-unit tiles: sight beams past walls, the areas
// of visibility objects and their discovery by the hero, the floor fade, the elements seen and
// fading, the floor uncovered around a revealing hero, and the fog texture around him.
#include <cmath>
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "game/control/GameCtrl.h"
#include "world/objects/EventObj.h"

namespace {

class HeroCtrl : public GameCtrl {
 public:
  void SetHero(CreatureObj* hero) { mainCharacter = hero; }
  // A scripted path whose camera looks at the point from now on.
  void RunCameraPath(float x, float y) {
    SetCameraPathMode(1);
    AddCameraPathKey(0.0f, x, y, 0.0f, 0.0f, 0.5f, 400.0f, 0.0f);
    UpdateCamera(0.0f);
  }
};

constexpr int kTiles = 16;

class VisibilityTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    world.gameCtrl = &ctrl;
    world.W = world.H = kTiles;
    world.tileW = world.tileH = 64.0f;
    world.tileSizeX = world.tileSizeY = 64;
    world.floorVertices.assign(size_t(kTiles + 1) * (kTiles + 1), VSD_FloorVertex{});
    world.exploredFlags.assign(size_t(kTiles) * kTiles, 0);
    world.mapPixels.assign(size_t(kTiles) * kTiles, 0);
    world.fogTexels.assign(size_t(kTiles) * kTiles, 0);
    world.windowW = world.windowH = kTiles;
    world.SetupViewWindow();
    world.windowX0 = world.windowY0 = 0;
    world.viewCentre = {512.0f, 512.0f};
    world.windowCentreX = world.windowCentreY = 512.0f;
    world.centreCellX = world.centreCellY = 1;
  }
  void TearDown() override {
    world.gameCtrl = nullptr;
    WorldFixture::TearDown();
  }
  CreatureObj* AddHero(float x, float y) {
    CreatureObj* hero = AddCreature(x, y, 1, 16.0f, "hero");
    hero->reveal = 1;
    ctrl.SetHero(hero);
    return hero;
  }
  EventObj* AddVisibilityObject(float x, float y, float radius, Vec2 sight = {0.0f, 0.0f}) {
    auto* event = new EventObj();
    event->MakeMarker(EventObj::kVisibilityObject);
    event->size = radius;
    event->sightPointCount = 1;
    event->sightPoints[0] = sight;
    event->x = x;
    event->y = y;
    world.AddObj(event, 0, false);
    return event;
  }
  float Vertex(int x, int y) { return world.GetFloorVertex(x, y).visibility; }
  float Target(int x, int y) { return world.visibilityTargets[size_t(x) + size_t(y) * (kTiles + 1)]; }
  // The explored tiles as rows of '#' and '.', top row first.
  std::string ExploredMap() {
    std::string map;
    for (int y = kTiles - 1; y >= 0; --y) {
      for (int x = 0; x < kTiles; ++x) map += world.exploredFlags[size_t(x + y * kTiles)] ? '#' : '.';
      map += '\n';
    }
    return map;
  }

  HeroCtrl ctrl;
};

TEST_F(VisibilityTest, TheSightFractionIsWhatTheWallsLeaveOfTheBeam) {
  struct Case {
    const char* what;
    Vec2 a, b;
    float opacity;
    uint8_t obstructs;
    float expected;
  };
  // The beam from (101, 500) to (499.8, 500), 30 wide at its end; the walls stand at x = 300,
  // half way along, where the beam is 15 wide.
  const Case cases[] = {
      {"across the whole beam", {300, 400}, {300, 600}, 1.0f, 1, 0.0f},
      {"covering one side", {300, 500}, {300, 600}, 1.0f, 1, 0.5f},
      {"a post in the middle", {300, 495}, {300, 505}, 1.0f, 1, 1.0f - 0.334f},
      {"faded below half", {300, 400}, {300, 600}, 0.4f, 1, 1.0f},
      {"not obstructing", {300, 400}, {300, 600}, 1.0f, 0, 1.0f},
      {"behind the eye", {50, 400}, {50, 600}, 1.0f, 1, 1.0f},
      {"beside the beam", {300, 540}, {300, 600}, 1.0f, 1, 1.0f},
  };
  for (const Case& c : cases) {
    const int id = AddWall(c.a, c.b);
    world.GetWallChecked(id)->fadeValue = c.opacity;
    world.GetWallChecked(id)->visibilityObstruct = c.obstructs;
    EXPECT_NEAR(world.GetSightFraction(30.0f, 100, 500, 500, 500), c.expected, 2e-3f) << c.what;
    world.DelWall(id);
  }
  EXPECT_FLOAT_EQ(world.GetSightFraction(30.0f, 100, 500, 100, 500), 1.0f);
  // Posts one behind the other add up; together they may close the whole beam.
  const int post = AddWall({300, 495}, {300, 505});
  AddWall({400, 495}, {400, 505});
  EXPECT_NEAR(world.GetSightFraction(30.0f, 100, 500, 500, 500), 1.0f - (0.668f + 0.4446f) / 2, 2e-3f);
  world.DelWall(post);
  AddWall({300, 486}, {300, 514});
  EXPECT_FLOAT_EQ(world.GetSightFraction(30.0f, 100, 500, 500, 500), 0.0f);
}

TEST_F(VisibilityTest, AVisibilityAreaWeighsItsVerticesByDistanceAndSight) {
  AddVisibilityObject(512.0f, 512.0f, 100.0f);
  world.fogOfWar = 3;
  world.SetVisibilityObjects();
  ASSERT_EQ(world.visibilityRecords.size(), size_t(kTiles + 1) * (kTiles + 1));
  struct Case {
    int x, y;
    int count;
    float weight;
  };
  const Case cases[] = {
      {8, 8, 1, 1.0f},                 // on the object
      {9, 8, 1, 1.0f},                 // 64 units: inside the radius
      {9, 9, 1, 1.0f},                 // 90.5 units
      {10, 8, 1, 1.0f - 28.0f / 64},   // 28 units beyond the radius
      {10, 9, 1, 1.0f - (std::hypot(128.0f, 64.0f) - 100.0f) / 64},
      {11, 8, 0, 0.0f},                // beyond radius + 64
      {10, 10, 0, 0.0f},               // 181 units
  };
  for (const Case& c : cases) {
    const WorldCtrl::VisibilityRecord& r = world.visibilityRecords[size_t(c.x) + size_t(c.y) * (kTiles + 1)];
    EXPECT_EQ(r.count, c.count) << c.x << "," << c.y;
    if (c.count) {
      EXPECT_NEAR(r.weights[0], c.weight, 1e-4f) << c.x << "," << c.y;
    }
    EXPECT_EQ(Target(c.x, c.y), 0.0f);  // nothing is discovered yet
  }
  // A wall between a vertex and the object takes its share of the sight.
  AddWall({600, 490}, {600, 540});
  world.SetVisibilityObjects();
  EXPECT_EQ(world.visibilityRecords[size_t(10) + size_t(8) * (kTiles + 1)].count, 0);
}

TEST_F(VisibilityTest, AFourthOverlappingVisibilityObjectIsDroppedWithOneWarning) {
  for (int i = 0; i < 5; ++i) AddVisibilityObject(512.0f + float(i), 512.0f, 100.0f);
  world.fogOfWar = 3;
  world.SetVisibilityObjects();
  EXPECT_EQ(world.visibilityRecords[size_t(8) + size_t(8) * (kTiles + 1)].count, 3);
  const std::string log = Log();
  const std::string warning = "Areas covered by more than 3 visibility objects";
  ASSERT_NE(log.find(warning), std::string::npos);
  EXPECT_EQ(log.find(warning, log.find(warning) + 1), std::string::npos);
}

TEST_F(VisibilityTest, TheHeroDiscoversAnAreaThatStaysShownAndItsFloorFadesIn) {
  world.fogOfWar = 3;
  EventObj* area = AddVisibilityObject(512.0f, 512.0f, 100.0f);
  EventObj* hidden = AddVisibilityObject(832.0f, 192.0f, 64.0f);
  // The second area's only sight point lies behind a wall around it.
  AddWall({760, 120}, {760, 264});
  AddWall({760, 264}, {904, 264});
  AddWall({904, 264}, {904, 120});
  AddWall({904, 120}, {760, 120});
  CreatureObj* hero = AddHero(300.0f, 512.0f);
  world.SetVisibilityObjects();
  world.VisibilityStep(1);  // neither the full pass nor the fog texture
  EXPECT_EQ(area->remainingActivations, 0);
  world.VisibilityStep(4);
  EXPECT_EQ(area->remainingActivations, 1);
  EXPECT_FLOAT_EQ(area->lastActivationTime, 0.0f);
  EXPECT_EQ(hidden->remainingActivations, 0);
  EXPECT_FLOAT_EQ(Target(8, 8), 1.0f);
  EXPECT_NEAR(Target(10, 8), 1.0f - 28.0f / 64, 1e-4f);
  EXPECT_FLOAT_EQ(Target(13, 3), 0.0f);
  // The floor fades towards the targets at twice the step.
  world.UpdateFloorFade(0.1f);
  EXPECT_FLOAT_EQ(Vertex(8, 8), 0.2f);
  EXPECT_FLOAT_EQ(Vertex(10, 8), 0.2f);
  world.UpdateFloorFade(0.2f);
  EXPECT_FLOAT_EQ(Vertex(8, 8), 0.6f);
  EXPECT_NEAR(Vertex(10, 8), 1.0f - 28.0f / 64, 1e-4f);
  world.UpdateFloorFade(1.0f);  // a step above 1: every vertex at its target
  EXPECT_FLOAT_EQ(Vertex(8, 8), 1.0f);
  // Tiles whose first vertex has a target above 0.8 are on the map.
  EXPECT_EQ(ExploredMap(),
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            ".......###......\n"
            ".......###......\n"
            ".......###......\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n");

  // Out of sight behind a new wall the area keeps its floor; its marker starts the countdown.
  hero->x = 100.0f;
  AddWall({200, 300}, {200, 700});
  world.VisibilityStep(8);
  EXPECT_EQ(area->remainingActivations, 3);
  EXPECT_FLOAT_EQ(area->lastActivationTime, 1.0f);
  world.UpdateFloorFade(1.0f);
  EXPECT_FLOAT_EQ(Vertex(8, 8), 1.0f);
}

TEST_F(VisibilityTest, ElementsInADiscoveredAreaFadeInWhileSeenAndOutWhenNotConfirmed) {
  world.fogOfWar = 3;
  AddVisibilityObject(512.0f, 512.0f, 100.0f);
  CreatureObj* hero = AddHero(300.0f, 512.0f);
  WorldElem* barrel = AddElement(540.0f, 520.0f);  // fades with discovery
  WorldElem* statue = AddElement(490.0f, 500.0f);
  statue->discoverFadeOut = 0;
  WorldElem* far = AddElement(900.0f, 900.0f);
  barrel->discoveryFade = statue->discoveryFade = 0.0f;
  world.SetVisibilityObjects();
  world.UpdateVisibility(0);
  EXPECT_EQ(hero->visibleState, 1);
  EXPECT_EQ(hero->seen, 1);
  EXPECT_EQ(barrel->seen, 1);
  EXPECT_EQ(barrel->visibleState, 255);  // to be marked again by the next pass
  EXPECT_EQ(barrel->discoveryFadeDirection, 1);
  EXPECT_EQ(statue->visibleState, 1);
  EXPECT_FLOAT_EQ(statue->discoveryFade, 1.0f);
  EXPECT_EQ(far->seen, 0);
  EXPECT_EQ(far->visibleState, 0);
  // The element update runs the fade over half a second.
  Advance(0.25f);
  EXPECT_NEAR(barrel->discoveryFade, 0.5f, 1e-5f);
  EXPECT_NEAR(barrel->GetOpacity(), barrel->fadeValue * 0.5f, 1e-5f);
  Advance(0.3f);
  EXPECT_FLOAT_EQ(barrel->discoveryFade, 1.0f);
  EXPECT_EQ(barrel->discoveryFadeDirection, 0);

  // Behind a wall the area is no longer seen: the barrel is not confirmed and fades out.
  hero->x = 100.0f;
  AddWall({200, 300}, {200, 700});
  world.UpdateVisibility(0);
  EXPECT_EQ(barrel->discoveryFadeDirection, -1);
  Advance(0.6f);
  EXPECT_FLOAT_EQ(barrel->discoveryFade, 0.0f);
  EXPECT_FLOAT_EQ(barrel->GetOpacity(), 0.0f);
  // In sight again it is marked visible with its fade reset at once.
  hero->x = 300.0f;
  world.DelWall(world.GetWallCount() - 1);
  world.UpdateVisibility(0);
  EXPECT_FLOAT_EQ(barrel->discoveryFade, 1.0f);
}

TEST_F(VisibilityTest, ARevealingHeroUncoversTheFloorAroundHimPastTheWalls) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    world.fogOfWar = mode;
    for (VSD_FloorVertex& v : world.floorVertices) v.visibility = 0.0f;
    std::fill(world.exploredFlags.begin(), world.exploredFlags.end(), uint8_t(0));
    CreatureObj* hero = AddHero(320.0f, 320.0f);
    const int wall = AddWall({448, 0}, {448, 1024});
    world.UpdateVisibility(-1);
    // The vertices near the hero are fully seen, beyond the wall nothing is.
    EXPECT_FLOAT_EQ(Vertex(5, 5), 1.0f);
    EXPECT_FLOAT_EQ(Vertex(6, 5), 1.0f);
    EXPECT_FLOAT_EQ(Vertex(8, 5), 0.0f);
    EXPECT_FLOAT_EQ(Vertex(12, 9), 0.0f);
    EXPECT_GT(world.revealedFloorVertices, 0);
    EXPECT_EQ(world.exploredFlags[size_t(5 + 5 * kTiles)], 1);
    EXPECT_EQ(world.exploredFlags[size_t(9 + 5 * kTiles)], 0);
    EXPECT_EQ(hero->seen, 1);

    hero->x = 900.0f;
    hero->y = 900.0f;
    world.UpdateVisibility(-1);
    // Mode 1 keeps the floor uncovered, mode 2 leaves it dark again.
    EXPECT_FLOAT_EQ(Vertex(5, 5), mode == 1 ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(Vertex(14, 14), 1.0f);
    world.DelWall(wall);
    world.DelObj(hero->objectId, true);
  }
}

TEST_F(VisibilityTest, TheSeenFlagsFollowTheRevealingHero) {
  world.fogOfWar = 2;
  CreatureObj* hero = AddHero(320.0f, 320.0f);
  AddWall({448, 0}, {448, 1024});
  WorldElem* near = AddElement(380.0f, 330.0f);
  WorldElem* behind = AddElement(600.0f, 330.0f);
  world.UpdateVisibility(-1);
  EXPECT_EQ(near->seen, 1);
  EXPECT_EQ(near->visibleState, 1);
  EXPECT_EQ(behind->seen, 0);
  // Mode 2 clears the flags of those no longer seen.
  hero->x = 100.0f;
  AddWall({340, 0}, {340, 1024});
  world.UpdateVisibility(-1);
  EXPECT_EQ(near->seen, 0);
}

TEST_F(VisibilityTest, TheFogTextureOpensAroundTheHeroWithASoftRim) {
  world.fogOfWar = 3;
  world.windowW = 8;  // h = 4 tiles
  AddHero(8 * 64.0f + 10.0f, 8 * 64.0f + 10.0f);
  world.fogTexels[size_t(14 + 8 * kTiles)] = 250;  // never lowered
  world.RevealFogTexture();
  struct Case {
    int x, y;
    int alpha;
  };
  const Case cases[] = {
      {8, 8, 255}, {12, 8, 255},                     // within h
      {13, 8, 255 - int(255.0f / 11)},               // 1 beyond
      {8, 2, 255 - int(2.0f * 255 / 11)},            // 2 beyond
      {14, 8, 250},                                  // 2 beyond, but already more
      {11, 11, 255 - int((std::sqrt(18.0f) - 4.0f) * 255.0f / 11.0f)},
      {0, 0, 255 - int((std::sqrt(128.0f) - 4.0f) * 255.0f / 11.0f)},
  };
  for (const Case& c : cases) EXPECT_EQ(world.fogTexels[size_t(c.x + c.y * kTiles)], c.alpha) << c.x << "," << c.y;
}

TEST_F(VisibilityTest, TheWorldUpdateRecalculatesWhenAskedAndOtherwiseFades) {
  world.fogOfWar = 3;
  EventObj* area = AddVisibilityObject(512.0f, 512.0f, 100.0f);
  AddHero(300.0f, 512.0f);
  world.SetVisibilityObjects();
  Advance(0.1f);  // no recalculation asked: no pass, nothing discovered
  EXPECT_EQ(area->remainingActivations, 0);
  world.visibilityDirty = 1;
  Advance(0.1f);
  EXPECT_EQ(area->remainingActivations, 1);
  EXPECT_FLOAT_EQ(Vertex(8, 8), 1.0f);  // the fade completed at once
  EXPECT_EQ(world.visibilityDirty, 0);
  // Without records mode 3 does nothing at all.
  world.visibilityRecords.clear();
  for (VSD_FloorVertex& v : world.floorVertices) v.visibility = 0.0f;
  world.RecalcVisibility();
  EXPECT_FLOAT_EQ(Vertex(8, 8), 0.0f);
}

}  // namespace

// A vertex the level view excludes keeps its visibility through every pass that uncovers or
// fades the floor, while the vertex beside it changes.
TEST_F(VisibilityTest, ExcludedVerticesKeepTheirVisibility) {
  struct Case {
    int mode;
    int x, y;            // the excluded vertex
    int besideX, besideY;
    float beside;        // the neighbour's visibility after the pass
  } cases[] = {
      {1, 5, 5, 6, 5, 1.0f},  // uncovered and spread around the hero
      {2, 5, 5, 6, 5, 1.0f},  // the slice is first cleared, then uncovered
      {3, 8, 8, 9, 8, 1.0f},  // a discovered area's floor fades in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    world.fogOfWar = c.mode;
    for (VSD_FloorVertex& v : world.floorVertices) v = VSD_FloorVertex{};
    world.GetFloorVertex(c.x, c.y).flags |= VSD_FloorVertex::kExcluded;
    world.GetFloorVertex(c.x, c.y).visibility = 0.3f;
    CreatureObj* hero = AddHero(320.0f, 320.0f);
    EventObj* area = nullptr;
    if (c.mode == 3) {
      area = AddVisibilityObject(512.0f, 512.0f, 100.0f);
      world.SetVisibilityObjects();
      EXPECT_EQ(world.visibilityRecords[size_t(c.x) + size_t(c.y) * (kTiles + 1)].count, 0);
      world.UpdateVisibility(0);
      ASSERT_EQ(area->remainingActivations, 1);
      world.UpdateFloorFade(1.0f);
    } else {
      world.UpdateVisibility(-1);
    }
    EXPECT_FLOAT_EQ(Vertex(c.x, c.y), 0.3f);
    EXPECT_FLOAT_EQ(Vertex(c.besideX, c.besideY), c.beside);
    world.DelObj(hero->objectId, true);
    if (area) world.DelObj(area->objectId, true);
  }
}

// While a scripted camera path runs, the areas are discovered from the path's point, cut to
// whole units, instead of from the hero; a path mode without keys leaves the hero's eye.
TEST_F(VisibilityTest, ARunningCameraPathDiscoversFromItsPoint) {
  struct Case {
    const char* what;
    bool path;
    float x;  // of the path's point
    int32_t flags;
  } cases[] = {
      {"the hero behind a wall", false, 0.0f, 0},
      {"the path's point in front of the wall", true, 320.0f, 1},
      // 300.9 lies past the wall at 300.5, but the eye is cut back to 300.
      {"the path's point cut back behind the wall", true, 300.9f, 0},
  };
  world.fogOfWar = 3;
  AddHero(100.0f, 512.0f);
  AddWall({300.5f, 200.0f}, {300.5f, 800.0f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventObj* area = AddVisibilityObject(512.0f, 512.0f, 100.0f);
    world.SetVisibilityObjects();
    if (c.path)
      ctrl.RunCameraPath(c.x, 512.0f);
    else
      ctrl.SetCameraPathMode(1);  // on, but no path to follow
    EXPECT_EQ(ctrl.IsCameraPathRunning(), c.path);
    world.UpdateVisibility(0);
    EXPECT_EQ(area->remainingActivations, c.flags);
    ctrl.SetCameraPathMode(0);
    world.DelObj(area->objectId, true);
  }
}
