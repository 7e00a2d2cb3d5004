// The script functions that test ids, find elements, remove them, name and link them and keep
// their script values, as scripts call them: each query's answer, each setter's effect and
// relay, and the refused calls with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ScriptFunctionsFixture.h"
#include "game/data/Item.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/Projectile.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/view/VSD_LightSource.h"

namespace {

// The fixture gives each kind of element its own clear place, so point and line queries meet only
// what a test means them to. world, ctrl and the wall and light ids are inherited, so the base
// SetUp has to run first.
class ObjectLinksTest : public ScriptFunctionsTest {
 protected:
  void SetUp() override {
    ScriptFunctionsTest::SetUp();
    // The hero has to be the first element added. The setter test needs him to hold id 0, to show
    // that creator 0 clears the link instead of naming him.
    hero = Add(new CreatureObj(), 100.0f, 100.0f);
    hero->party = 1;
    friendOfHero = Add(new CreatureObj(), 150.0f, 100.0f);
    // Sharing party 1 with the hero is what makes IsEnemy answer 0 for this pair, while the rat's
    // -1 makes it answer 1.
    friendOfHero->party = 1;
    rat = Add(new CreatureObj(), 300.0f, 100.0f);
    rat->party = -1;  // hostile to all
    chest = Add(new ItemObj(), 600.0f, 600.0f);
    chest->size = 20.0f;
    // The two names differ, so a lookup through the wrong one shows: IsValidWorldID must find
    // 'CHEST_W' and must not find 'chest'.
    chest->cfgID = "chest";
    chest->worldID = "chest_w";
    trap = Add(new EventObj(), 900.0f, 900.0f);
    dart = Add(new Projectile(), 1000.0f, 200.0f);
    AddWallAndLight();
  }

  CreatureObj *hero = nullptr, *friendOfHero = nullptr, *rat = nullptr;
  ItemObj* chest = nullptr;
  EventObj* trap = nullptr;
  Projectile* dart = nullptr;
};

TEST_F(ObjectLinksTest, QueriesAnswerForIdsPointsAndAngles) {
  const std::string h = Id(hero), r = Id(rat), c = Id(chest), w = std::to_string(wall);
  struct Case {
    std::string code;
    double expected;
  } cases[] = {
      {"IsValidObject(" + c + ")", 1},
      {"IsValidObject(-1)", 0},
      {"IsValidObject(99999)", 0},
      {"IsValidWall(" + w + ")", 1},
      {"IsValidWall(77)", 0},
      // By worldID, ignoring case; a configuration id is not one.
      {"IsValidWorldID('CHEST_W')", 1},
      {"IsValidWorldID('chest')", 0},
      {"IsValidWorldID('nobody')", 0},
      {"IsCreature(" + r + ")", 1},
      {"IsCreature(" + c + ", 'ignored')", 0},
      {"IsProjectile(" + Id(dart) + ")", 1},
      {"IsProjectile(" + r + ")", 0},
      {"IsEnemy(" + h + ", " + r + ")", 1},
      {"IsEnemy(" + h + ", " + Id(friendOfHero) + ", 0)", 0},
      {"IsInObject(600, 600, 5)", 1},
      {"IsInObject(4000, 4000)", 0},
      {"Vect2Angle(0, 1)", M_PI / 2},
      {"Vect2Angle(-1, 0)", M_PI},
      {"IsObjectOnScreen(" + c + ")", 0},  // no view without a device
  };
  // The type of each answer is checked along with its value, since a script sees a difference
  // between the Int 1 and the Float 1.0.
  for (const Case& k : cases) {
    const ScriptArgument result = Run("return " + k.code + ";");
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix. Only the angle rows come back as Float.
    if (k.code.rfind("Vect2Angle", 0) == 0) {
      EXPECT_EQ(result.type, kScriptFloat) << k.code;
      // The script's float can not hold pi exactly: the nearest one is about 9e-8 away from the
      // double M_PI, so an exact comparison would fail.
      EXPECT_NEAR(result.floatValue, k.expected, 1e-6) << k.code;
    } else {
      EXPECT_EQ(result.type, kScriptInt) << k.code;
      EXPECT_EQ(result.intValue, int(k.expected)) << k.code;
    }
  }
  // "IsInObject" leaves the id it found, or -1, in objList[0].
  Run("IsInObject(600, 600, 5);");
  EXPECT_EQ(world->GetObjList()[0], chest->objectId);
  // The entry still holds the chest's id from the call before, so finding -1 afterwards proves
  // that a miss overwrites it and does not merely leave it alone.
  Run("IsInObject(4000, 4000);");
  EXPECT_EQ(world->GetObjList()[0], -1);
  // This covers every call above: a query must not be relayed, whatever it answers.
  EXPECT_TRUE(ctrl->relayed.empty());
}

// A wall between two elements blocks the line; flags that select nothing let it through.
TEST_F(ObjectLinksTest, AWallBetweenTwoElementsBlocksTheLineBetweenThem) {
  // The wall stands upright at x 1200 from y 1000 to 1400. West to east runs along y 1200 and
  // crosses it at (1200, 1200); west to north stays at x 1100 and never reaches it.
  VSD_WallIntern between;
  between.SetSegment(Vec2{1200, 1000}, Vec2{1200, 1400});
  const int wallId = world->AddWall(&between);
  // The id is used below to look the wall up again, so the test stops here if the wall was not
  // taken.
  ASSERT_GE(wallId, 0);
  auto* west = Add(new ItemObj(), 1100.0f, 1200.0f);
  auto* east = Add(new ItemObj(), 1300.0f, 1200.0f);
  auto* north = Add(new ItemObj(), 1100.0f, 1500.0f);
  const std::string w = Id(west), e = Id(east), n = Id(north);
  // Walls seen through (1 + 32): the wall is in the way; no kind selected: nothing is.
  EXPECT_EQ(Run("return IsLineClearBetweenObjs(" + w + ", " + e + ", 33);").intValue, 0);
  EXPECT_EQ(Run("return IsLineClearBetweenObjs(" + w + ", " + e + ", 0, 'ignored');").intValue, 1);
  // The same flags that blocked the way east give 1 here, so the 0 came from the wall's position
  // and not from the flags alone.
  EXPECT_EQ(Run("return IsLineClearBetweenObjs(" + w + ", " + n + ", 33);").intValue, 1);
  // All flags (the default) take the walls that stop pushing forces only.
  EXPECT_EQ(Run("return IsLineClearBetweenObjs(" + w + ", " + e + ");").intValue, 1);
  // The wall is fetched by its id, so the change reaches the one that the world tests. Nothing
  // else differs between the default call before and the one after, so this field alone turns the
  // answer from 1 to 0.
  world->GetWallChecked(wallId)->blocksActForce = 1;
  EXPECT_EQ(Run("return IsLineClearBetweenObjs(" + w + ", " + e + ");").intValue, 0);
}

// Each row holds a call, a check of its effect and the relay expected, with an empty text for
// none. In the relay text the number after the name follows the arguments given: SetEffBy shows 3
// with a key and 2 without. SetWallEffBy has -1 where the element rows have an id.
TEST_F(ObjectLinksTest, SettersChangeTheElementWallOrLightAndRelayByTheirRows) {
  const std::string h = Id(hero), r = Id(rat), c = Id(chest), t = Id(trap), w = std::to_string(wall);
  // Without an element of id 0 the row that sets creator 0 would pass even if 0 were looked up
  // like any other id.
  ASSERT_EQ(hero->objectId, 0);
  // The chest's item record carries its script values with it.
  chest->itemRecord = new ItemBase();
  // This points into the record's own array, so each check can compare the chest's value and the
  // record's. Scripts count from 1: no index writes entry 0, index 2 entry 1 and index 8 entry 7.
  // The record must not be replaced while the rows run.
  const float* carried = chest->itemRecord->extraValues;
  // The order of the rows matters, as several undo the one before: SetActive 0 then 2, a creator
  // then 0, a parent then -1. Run alone, the second of such a pair could pass without doing
  // anything.
  ExpectEffects({
      {"SetName(" + c + ", 'Old chest')", [&] { return chest->name == wString("Old chest"); }, ""},
      {"SetWorldID(" + r + ", 'rat')", [&] { return rat->worldID == "rat"; }, ""},
      {"SetInfoText(" + r + ", 'squeaks')", [&] { return rat->infoTxt == "squeaks"; }, ""},
      {"SetWallWorldID(" + w + ", 'gate')", [&] { return world->GetWallChecked(wall)->worldID == "gate"; }, ""},
      {"SetParty(" + r + ", 3)", [&] { return rat->party == 3; }, "SetParty/2/" + r + "/1/1"},
      {"SetActive(" + c + ", 0)", [&] { return chest->inactive == 1; }, ""},
      {"SetActive(" + c + ", 2)", [&] { return chest->inactive == 0; }, ""},
      {"SetCreator(" + r + ", " + Id(friendOfHero) + ")", [&] { return rat->creator.Get() == friendOfHero; }, ""},
      // Creator 0 clears even though element 0 (the hero) exists.
      {"SetCreator(" + r + ", 0)", [&] { return rat->creator.Get() == nullptr; }, ""},
      {"SetEffBy(" + t + ", 5, 'key')", [&] { return trap->effBy == 5 && trap->effByID == "key"; },
       "SetEffBy/3/" + t + "/1/1"},
      {"SetEffBy(" + t + ", 6)", [&] { return trap->effBy == 6 && trap->effByID.IsEmpty(); }, "SetEffBy/2/" + t + "/1/1"},
      {"SetWallEffBy(" + w + ", 9)", [&] { return world->GetWallChecked(wall)->effBy == 9; }, "SetWallEffBy/2/-1/1/1"},
      {"SetObjectFloat(" + c + ", 2.5)", [&] { return chest->scriptValues[0] == 2.5f && carried[0] == 2.5f; },
       "SetObjectFloat/2/" + c + "/1/1"},
      {"SetObjectFloat(" + c + ", 4, 8)", [&] { return chest->scriptValues[7] == 4.0f && carried[7] == 4.0f; },
       "SetObjectFloat/3/" + c + "/1/1"},
      {"SetObjectFloat_nt(" + c + ", 7, 2)", [&] { return chest->scriptValues[1] == 7.0f && carried[1] == 7.0f; },
       ""},
      {"SetObjectString(" + c + ", 'opened')", [&] { return chest->scriptString == "opened"; },
       "SetObjectString/2/" + c + "/1/1"},
      {"SetWallFloat(" + w + ", 1.5, 3)", [&] { return world->GetWallChecked(wall)->scriptValues[2] == 1.5f; }, ""},
      {"SetWallString(" + w + ", 'shut')", [&] { return world->GetWallChecked(wall)->scriptString == "shut"; }, ""},
      {"SetParent(" + Id(dart) + ", " + c + ")", [&] { return dart->GetParent() == chest; }, ""},
      {"SetParent(" + Id(dart) + ", -1)", [&] { return dart->GetParent() == nullptr; }, ""},
      {"SetWallParent(" + w + ", " + c + ")", [&] { return chest->GetWallChildCount() == 1; }, ""},
      {"SetWallParent(" + w + ", -1)", [&] { return chest->GetWallChildCount() == 0; }, ""},
  });
  // A summoner is counted for the creature; one that is no creature is refused with a warning.
  EXPECT_EQ(Run("return SetSummonedBy(" + r + ", " + h + ");").intValue, 1);
  // The link is counted on the summoner, the second argument, and not on the rat.
  EXPECT_EQ(hero->summoned.GetCount(), 1);
  // Emptying the log here ties the warning below to the refused call.
  ResetLog();
  // A refused call returns no value at all, which a script can tell from an Int 0.
  EXPECT_EQ(Run("return SetSummonedBy(" + r + ", " + c + ");").type, kScriptVoid);
  EXPECT_TRUE(LogHas("Warning:GameCtrl: Can not SetSummonedBy on none creature")) << Log();
}

TEST_F(ObjectLinksTest, RemoveChildrenCountsAndRemovesByConfigurationName) {
  const std::string c = Id(chest);
  EXPECT_EQ(Run("return RemoveChildren(" + c + ");").intValue, 0);
  // The helper hands back the id and not the pointer, because a removed child may only be asked
  // about through IsObj.
  auto attach = [&](const char* cfg) {
    auto* child = Add(new ItemObj(), 600.0f, 600.0f);
    child->cfgID = cfg;
    WorldElem::AttachChild(chest, child);
    return child->objectId;
  };
  // The three children are used up in steps: 2 go by name, 0 with the bad argument, and the last 1
  // with no name given.
  const int a = attach("Candle"), b = attach("CANDLE"), keep = attach("Skull");
  // Two children of the name in any case go; another stays.
  EXPECT_EQ(Run("return RemoveChildren(" + c + ", 'candle');").intValue, 2);
  EXPECT_FALSE(world->IsObj(a));
  EXPECT_FALSE(world->IsObj(b));
  EXPECT_TRUE(world->IsObj(keep));
  // A second argument that is no text changes nothing.
  EXPECT_EQ(Run("return RemoveChildren(" + c + ", 3);").intValue, 0);
  EXPECT_TRUE(world->IsObj(keep));
  // Without a name every remaining child goes, whatever its cfgID; here that is the skull alone.
  EXPECT_EQ(Run("return RemoveChildren(" + c + ");").intValue, 1);
  EXPECT_FALSE(world->IsObj(keep));
  // Elements, walls and lights are removed by their ids.
  const int ratId = rat->objectId;
  // The rat's id was read beforehand, since the pointer must not be followed once this script has
  // removed the element.
  Run("RemoveObject(" + Id(rat) + "); RemoveWall(" + std::to_string(wall) + "); RemoveLight(" +
      std::to_string(light) + ");");
  EXPECT_FALSE(world->IsObj(ratId));
  EXPECT_FALSE(world->IsWall(wall));
  EXPECT_EQ(world->GetLight(light), nullptr);
}

TEST_F(ObjectLinksTest, BadCallsAndIdsThatNameNothingAreReported) {
  const std::string c = Id(chest), w = std::to_string(wall);
  // Calls with a wrong count or type of arguments are reported by function name, the others by the
  // id or index at fault. Index messages give the position counted from 0, so a script's 9 is
  // reported as 8.
  const std::vector<RefusedCall> refused = {
      {"IsValidObject();", "Invalid arguments in function IsValidObject"},
      {"IsValidWorldID(3);", "Invalid arguments in function IsValidWorldID"},
      {"IsCreature(1.5);", "Invalid arguments in function IsCreature"},
      {"IsEnemy(1);", "Invalid arguments in function IsEnemy"},
      {"Vect2Angle(1, 2, 3);", "Invalid arguments in function Vect2Angle"},
      {"SetEffBy(1, 2, 3, 4);", "Invalid arguments in function SetEffBy"},
      {"SetObjectString(1, 2);", "Invalid arguments in function SetObjectString"},
      {"SetWallString(1, 2);", "Invalid arguments in function SetWallString"},
      {"IsProjectile(999);", "Invalid object: 999"},
      {"SetParty(999, 1);", "Invalid object: 999"},
      {"SetWallWorldID(999, 'x');", "Invalid wall: 999"},
      {"RemoveLight(999);", "Invalid light: 999"},
      {"SetParent(" + c + ", " + c + ");", "Object can not attach itself"},
      {"SetObjectFloat(" + c + ", 1, 9);", "Invalid scriptTemp element variable index: 8"},
      // An index below 1 would write before the eight values: refused the same way.
      {"SetObjectFloat(" + c + ", 1, 0);", "Invalid scriptTemp element variable index: -1"},
      {"SetWallFloat(" + w + ", 1, 9);", "Invalid scriptTemp element variable index: 8"},
      {"SetWallParent(" + w + ", " + Id(rat) + ");", "walls can only be parented to mesh objects"},
  };
  ExpectRefused(refused);
  // The two refused SetObjectFloat calls carried the value 1, so any entry other than 0 would mean
  // that one of them wrote before it was refused.
  for (float v : chest->scriptValues) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(chest->GetWallChildCount(), 0);
}

}  // namespace
