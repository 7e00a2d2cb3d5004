// The script functions that place and move elements, walls and lights, as scripts call them:
// each setter's effect and relay, the turn on a platform, and the refused calls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ScriptFunctionsFixture.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/Projectile.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/view/VSD_LightSource.h"

namespace {

class PlacementTest : public ScriptFunctionsTest {
 protected:
  void SetUp() override {
    ScriptFunctionsTest::SetUp();
    rat = Add(new CreatureObj(), 300.0f, 100.0f);
    crate = Add(new ItemObj(), 600.0f, 600.0f);
    dart = Add(new Projectile(), 1000.0f, 200.0f);
    AddWallAndLight();
  }
  // The wall is looked up anew on every call, so a check reads its state after the script has run.
  // It must still exist, as the result is dereferenced at once.
  VSD_WallIntern& Wall() { return *world->GetWallChecked(wall); }

  CreatureObj* rat = nullptr;
  ItemObj* crate = nullptr;
  Projectile* dart = nullptr;
};

TEST_F(PlacementTest, SettersMoveAndFlagElementsWallsAndLightsAndRelayByTheirRows) {
  const std::string r = Id(rat), c = Id(crate), d = Id(dart), w = std::to_string(wall), l = std::to_string(light);
  // The life span rows compare with now + 5.0 and now + 2.0 exactly, so they hold only while game
  // time stands still between this line and the calls.
  const double now = world->GetGameTime();
  // The value 12 is a mark. SetPos with a fourth argument of 0 must leave it, and the row after
  // it, with three arguments, must replace it with 9e9. The other way round, the mark would be
  // gone before it was tested.
  crate->groundZ = 12.0f;
  // Rows build on each other. With mass 4 the force (100, 50) gives a push of (25, 12.5), while
  // SetKnockBackSpd writes (-3, 7) without regard to mass. Flag values show how each field narrows
  // its argument: 259 is 256 + 3 and leaves 3, 257 leaves 1 and 256 leaves 0, but
  // SetWallCanSeeThrough turns 5 into 1.
  ExpectEffects({
      // Three arguments: the ground is found again; a fourth 0 keeps the height marker.
      {"SetPos(" + c + ", 611, 621, 0)", [&] { return crate->x == 611.0f && crate->groundZ == 12.0f; }, ""},
      {"SetPos(" + c + ", 610, 620)", [&] { return crate->x == 610.0f && crate->y == 620.0f && crate->groundZ == 9e9f; }, ""},
      {"SetHeight(" + c + ", 40)", [&] { return crate->z == 40.0f; }, "SetHeight/2/" + c + "/1/1"},
      {"SetAngle(" + c + ", 1.25)", [&] { return std::fabs(crate->angle - 1.25f) < 1e-6f; }, ""},
      {"SetAngleFront(" + r + ", 0.5, 9)", [&] { return rat->angleFront == 0.5f; }, ""},
      // Mass 0: a knock-back changes nothing; then force / mass.
      {"KnockBack(" + c + ", 100, 50)", [&] { return crate->push.x == 0.0f && crate->push.y == 0.0f; }, ""},
      {"SetMass(" + c + ", 4)", [&] { return crate->mass == 4.0f; }, ""},
      {"KnockBack(" + c + ", 100, 50, 'ignored')", [&] { return crate->push.x == 25.0f && crate->push.y == 12.5f; }, ""},
      {"SetKnockBackSpd(" + c + ", -3, 7)", [&] { return crate->push.x == -3.0f && crate->push.y == 7.0f; }, ""},
      {"RemoveKnockBack(" + c + ")", [&] { return crate->push.x == 0.0f && crate->push.y == 0.0f; }, ""},
      // Only the id: force and distance 0, flags 1.
      {"SetActForce(" + c + ")",
       [&] { return crate->actForce.force == 0.0f && crate->actForce.maxDist == 0.0f && crate->actForce.flags == 1; }, ""},
      {"SetActForce(" + c + ", 80, 300, 6, 0.5, 0.25)",
       [&] {
         // The row before left force 0, distance 0 and flags 1, so each of these values must come
         // from this call. The last two arguments fill the attenuation entries in order.
         return crate->actForce.force == 80.0f && crate->actForce.maxDist == 300.0f && crate->actForce.flags == 6 &&
                crate->actForce.attenuation[0] == 0.5f && crate->actForce.attenuation[1] == 0.25f;
       },
       ""},
      {"SetMoveSpd(" + r + ", 220)",
       [&] {
         // One call has to set all six speeds, since a creature keeps separate values for its ways
         // of moving. Its relay carries -1 in place of the element's id, unlike SetRotSpd in the
         // next row.
         return rat->moveSpeed == 220.0f && rat->sideSpeed == 220.0f && rat->backSpeed == 220.0f &&
                rat->spdMoveSlowWalk == 220.0f && rat->spdMoveBack == 220.0f && rat->spdMoveSide == 220.0f;
       },
       "SetMoveSpd/2/-1/1/1"},
      {"SetRotSpd(" + r + ", 2.5)", [&] { return rat->spdRot == 2.5f; }, "SetRotSpd/2/" + r + "/1/1"},
      {"SetConstantRotation(" + c + ", 0.75)", [&] { return crate->constantRotation == 0.75f; },
       "SetConstantRotation/2/" + c + "/1/1"},
      // Two arguments: solid for projectiles exactly when solid.
      {"SetSolid(" + c + ", 0)", [&] { return crate->solid == 0 && crate->solidForProjectiles == 0; }, "SetSolid/2/" + c + "/1/1"},
      {"SetSolid(" + c + ", 1, 0)", [&] { return crate->solid == 1 && crate->solidForProjectiles == 0; },
       "SetSolid/3/" + c + "/1/1"},
      {"SetCanMoveThroughFlags(" + c + ", 259)", [&] { return crate->canMoveThroughFlags == 3; }, ""},
      {"SetIsFlying(" + r + ", 257)", [&] { return rat->isFlying == 1; }, ""},
      {"SetIsFlying(" + r + ", 256)", [&] { return rat->isFlying == 0; }, ""},
      {"SetIsFlying(" + c + ", 1)", [&] { return true; }, ""},  // not a creature: nothing
      {"SetFloorObject(" + c + ", 2)", [&] { return crate->floorMode == 2; }, ""},
      {"SetProjectileMaxDist(" + d + ", 750)", [&] { return dart->maxDistance == 750.0f; }, ""},
      {"SetProjectileMaxDist(" + c + ", 750)", [&] { return true; }, ""},
      {"SetLifeSpan(" + c + ", 5)", [&] { return crate->timeOfDeath == now + 5.0; }, "SetLifeSpan/2/" + c + "/1/1"},
      {"SetLightLifeSpan(" + l + ", 2)", [&] { return world->GetLight(light)->timeOfDeath == now + 2.0; }, ""},
      {"SetWallPos(" + w + ", 10, 20, 30, 40)",
       [&] { return Wall().start.x == 10.0f && Wall().start.y == 20.0f && Wall().end.x == 30.0f && Wall().end.y == 40.0f; },
       ""},
      {"SetWallSolid(" + w + ", 0)", [&] { return Wall().solid == 0; }, "SetWallSolid/2/-1/1/1"},
      {"SetWallCanSeeThrough(" + w + ", 5)", [&] { return Wall().canSeeThrough == 1; }, ""},
      // The Float 1.0 counts as 0: its int value is read without conversion.
      {"SetWallVisibilityObstruct(" + w + ", 1.0)", [&] { return Wall().visibilityObstruct == 0; },
       "SetWallVisibilityObstruct/2/-1/1/1"},
      {"SetWallVisibilityObstruct(" + w + ", 1)", [&] { return Wall().visibilityObstruct == 1; },
       "SetWallVisibilityObstruct/2/-1/1/1"},
  });
}

TEST_F(PlacementTest, AnElementOnATurningPlatformGoesRoundItsCentre) {
  // The barrel starts 3 units from the platform's centre along x, so the offset (3, 0) turned by a
  // quarter circle becomes (0, 3).
  auto* platform = Add(new ItemObj(), 500.0f, 500.0f);
  auto* barrel = Add(new ItemObj(), 503.0f, 500.0f);
  // The call is left open on purpose: each use adds its own distance limit and the closing
  // bracket.
  const std::string call = "RotateObjOnPlatform(" + Id(barrel) + ", " + Id(platform) + ", 1.5707963, ";
  // At a distance equal to the limit nothing happens.
  EXPECT_EQ(Run("return " + call + "3);").intValue, 0);
  EXPECT_FLOAT_EQ(barrel->x, 503.0f);
  // A value other than 0 is set before the turn, so the last check can show that moving the barrel
  // leaves its ground flags as they were.
  barrel->groundFlags = 2;
  // The limit must be greater than the distance: 3 against 3 was refused with 0, and 3.5 lets the
  // turn happen. The extra text at the end does not disturb the call.
  EXPECT_EQ(Run("return " + call + "3.5, 'ignored');").intValue, 1);
  // Three units east become three units north, and the barrel turns with the platform.
  EXPECT_NEAR(barrel->x, 500.0f, 1e-4f);
  // The angle in the script is only close to half pi and passes through sine and cosine, so the
  // new place is compared with a small tolerance.
  EXPECT_NEAR(barrel->y, 503.0f, 1e-4f);
  EXPECT_NEAR(barrel->angle, 1.5707963f, 1e-5f);
  EXPECT_EQ(barrel->groundFlags, 2);
}

TEST_F(PlacementTest, BadCallsAndIdsThatNameNothingAreReported) {
  const std::string c = Id(crate);
  // Both ends of the accepted range are tried: SetPos fails with two arguments and with five,
  // while the rows of the first test use three and four. The calls with 999 have a proper form and
  // fail only because nothing has that id.
  const std::vector<RefusedCall> refused = {
      {"SetPos(1, 2);", "Invalid arguments in function SetPos"},
      {"SetPos(1, 2, 3, 4, 5);", "Invalid arguments in function SetPos"},
      {"SetHeight(1);", "Invalid arguments in function SetHeight"},
      {"KnockBack(1, 2);", "Invalid arguments in function KnockBack"},
      {"SetKnockBackSpd(1, 2, 3, 4);", "Invalid arguments in function SetKnockBackSpd"},
      {"SetActForce(1, 2, 3, 4, 5, 6, 7);", "Invalid arguments in function SetActForce"},
      {"SetSolid(1, 2, 3, 4);", "Invalid arguments in function SetSolid"},
      {"RotateObjOnPlatform(1, 2, 3);", "Invalid arguments in function RotateObjOnPlatform"},
      {"SetWallPos(0, 1, 2, 3);", "Invalid arguments in function SetWallPos"},
      {"SetPos(999, 1, 2);", "Invalid object: 999"},
      {"SetWallSolid(999, 1);", "Invalid wall: 999"},
      {"SetLightLifeSpan(999, 1);", "Invalid light: 999"},
      // The first letter sends it to this table, where no name matches: names are compared
      // case included.
      {"setPos(1, 2, 3);", "Unknown function 'setPos' accepting 3 arguments"},
  };
  ExpectRefused(refused);
  // The refused calls have filled the log, so it is emptied before looking for the one warning
  // that follows.
  ResetLog();
  // The crate is no creature and has no front angle to set. This ends in a warning, whereas
  // SetIsFlying on the same crate is expected to do nothing.
  Run("SetAngleFront(" + c + ", 1);");
  EXPECT_TRUE(LogHas("Warning:GameCtrl: Can not SetAngleFront of none creature")) << Log();
  // Neither the refused calls nor the warned one may have moved the crate from where SetUp put it.
  EXPECT_FLOAT_EQ(crate->x, 600.0f);
}

}  // namespace
