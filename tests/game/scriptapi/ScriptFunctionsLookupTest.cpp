// The script functions that find elements, walls and lights, walk their links, fill objList
// and ask geometric questions, called by scripts on a small world: each call's result, the
// lists it leaves in objList, and the reports of bad calls and of ids that name nothing.
#include <gtest/gtest.h>

#include "ScriptFamilyTest.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"
#include "world/objects/ItemObj.h"
#include "world/view/VSD_LightSource.h"

namespace {

// Runs the lookup, link, list and geometry functions on a small world whose positions make each
// expected value easy to work out by hand. Guard is of party 1, rat and rat2 are of party 2, and
// rat2 is dead. The chest carries a lid and a door wall, while the fence stands alone. Elements,
// walls and the lamp are registered under short keys, and the tests write $key in script text to
// get the ID. The tests rely on the order in which SetUp adds things, because indexed lookups and
// lists follow it.
class ScriptFunctionsLookupTest : public ScriptFamilyTest {
 protected:
  void SetUp() override {
    ScriptFamilyTest::SetUp();
    guard = AddCreature("guard", "Guard", "guard", 1, 150.0f, 150.0f);
    guard->size = 16.0f;
    rat = AddCreature("rat", "Rat", "rat_a", 2, 200.0f, 200.0f);
    // The name differs from the worldID "rat_a" on purpose: GetNameObject finds "Rat", while
    // GetObject('Rat') must find nothing.
    rat->name = u"Rat";
    rat->size = 10.0f;
    // Makes rat the one creature that GetAllCreaturesAttacking($guard) lists.
    rat->lastEnemy = guard;
    // The cfgID differs from rat's "Rat" only in case, so a lookup that ignores case finds both,
    // rat at index 0 and rat2 at index 1.
    rat2 = AddCreature("rat2", "rat", "rat_b", 2, 600.0f, 200.0f);
    // A dead creature still counts in GetNumberOfCreatures and can be found by its IDs, but the
    // functions for living creatures must pass over it.
    rat2->dead = 1;
    chest = Add("chest", new ItemObj(), 300.0f, 100.0f);
    chest->cfgID = "Chest";
    chest->worldID = "chest";
    chest->mass = 5.0f;
    lid = Add("lid", new WorldElem(kElemGeneric), 10.0f, 0.0f);
    lid->cfgID = "Lid";
    WorldElem::AttachChild(chest, lid);
    // Creator and parent are separate links: the lid hangs on the chest but was created by the
    // guard, so GetParent and GetCreator must give different IDs.
    lid->SetCreator(guard);
    VSD_WallIntern* door = AddWall("door", {0.0f, 0.0f}, {1.0f, 0.0f});
    door->worldID = "door_w";
    door->cfgID = "Door";
    // The ends are relative to the chest at (300, 100), so the door runs from (400, 0) to (400,
    // 300) and the ends given to AddWall no longer count. The search around (400, 150) finds it
    // there, and the segment from (0, 0) to (50, 0) is free.
    chest->AddWallChild(door, 100.0f, -100.0f, 100.0f, 200.0f);
    VSD_WallIntern* fence = AddWall("fence", {0.0f, 500.0f}, {500.0f, 500.0f});
    fence->worldID = "fence";
    fence->cfgID = "Fence";
    VSD_LightSource lamp;
    lamp.worldID = "lamp";
    // The lamp's ID is entered by hand so that $lamp works like the keys given to Add and AddWall.
    ids["lamp"] = world->AddLight(lamp);
  }
  // The key is only the test's own name for $key; cfgID and worldID are what scripts search by.
  // Keeping them apart shows which of the IDs a function really compares.
  CreatureObj* AddCreature(const char* key, const char* cfgId, const char* worldId, int party, float px, float py) {
    auto* c = Add(key, new CreatureObj(), px, py);
    c->cfgID = cfgId;
    c->worldID = worldId;
    c->party = party;
    return c;
  }
  CreatureObj *guard = nullptr, *rat = nullptr, *rat2 = nullptr;
  ItemObj* chest = nullptr;
  WorldElem* lid = nullptr;
};

TEST_F(ScriptFunctionsLookupTest, LookupByNameAndLinkGivesIdsOrNone) {
  // Three kinds of failure are told apart: -1 for a quiet "none", 0 together with a report, and
  // void. Functions differ in which they use for bad arguments: GetObject gives 0, GetWall gives
  // void. Indexes start at 0, and one that is negative or past the end gives -1 without a report.
  ExpectResults({
      // World IDs of the element list, ignoring case; "report 0" is quiet.
      {"GetObject('CHEST')", "i:$chest"},
      {"GetObject('rat_a')", "i:$rat"},
      {"GetObject('RAT_B', 0)", "i:$rat2"},
      {"GetObject('Rat')", "i:0", "Object with worldID 'Rat' not found"},
      {"GetObject('Lid', 0)", "i:-1"},
      {"IsValidWorldID('rat_b')", "i:1"},
      {"IsValidWorldID('Rat')", "i:0"},
      {"IsValidWorldID('Lid')", "i:0"},
      {"GetObject('nobody')", "i:0", "Object with worldID 'nobody' not found"},
      {"GetObject('nobody', 0)", "i:-1"},
      {"GetObject(3)", "i:0", "Invalid arguments in function GetObject"},
      {"GetObject('a', 1, 2)", "i:0", "Invalid arguments in function GetObject"},
      {"GetCfgObject('rat')", "i:$rat"},
      {"GetCfgObject('RAT', 1)", "i:$rat2"},
      {"GetCfgObject('rat', 2)", "i:-1"},
      {"GetCfgObject('rat', -1)", "i:-1"},
      {"GetCfgObject(5)", "i:0", "Invalid arguments in function GetCfgObject"},
      {"GetNameObject('rAT')", "i:$rat"},
      {"GetNameObject('Rat', 1)", "i:-1"},
      {"GetNameObject()", "i:0", "Invalid arguments in function GetNameObject"},
      // Walls and lights by worldID.
      {"GetWall('DOOR_W')", "i:$door"},
      {"GetWall('none')", "i:0", "Wall with worldID 'none' not found"},
      {"GetWall('none', 0)", "i:-1"},
      {"GetWall(1)", "void", "Invalid arguments in function GetWall"},
      {"GetLight('Lamp')", "i:$lamp"},
      {"GetLight('dark')", "i:0", "Light with worldID 'dark' not found"},
      {"GetLight('lamp', 1)", "void", "Invalid arguments in function GetLight"},
      // Links.
      {"GetParent($lid)", "i:$chest"},
      {"GetParent($chest)", "i:-1"},
      {"GetParent(1.5)", "i:0", "Invalid arguments in function GetParent"},
      {"GetWallObject($door)", "i:$chest"},
      {"GetWallParent($door)", "i:$chest"},
      {"GetWallParent($fence)", "i:-1"},
      {"GetChild($chest, 0)", "i:$lid"},
      {"GetChild($chest, 1)", "i:-1"},
      {"GetChild($chest, -1)", "i:-1"},
      {"GetChild($chest)", "void", "Invalid arguments in function GetChild"},
      {"GetNumChilds($chest)", "i:1"},
      {"GetNumChilds($guard)", "i:0"},
      {"GetCreator($lid)", "i:$guard"},
      {"GetCreator($guard)", "i:-1"},
      {"GetObjectType($chest)", "i:6"},
      {"GetObjectType($guard)", "i:4"},
      {"GetObjectType($lid)", "i:10"},
      // Dead creatures count unless only the living are asked for.
      {"GetNumberOfCreatures()", "i:3"},
      {"GetNumberOfCreatures(2, 'ignored')", "i:2"},
      {"GetNumberOfAliveCreatures(2)", "i:1"},
      {"GetNumberOfAliveCreatures()", "i:2"},
      {"GetNumberOfCreatures('x')", "void", "Invalid arguments in function GetNumberOfCreatures"},
      {"GetNumberOfAliveCreatures(1.0)", "void", "Invalid arguments in function GetNumberOfAliveCreatures"},
  });
}

// A party number names that party, a negative one too; only no number counts every party.
TEST_F(ScriptFunctionsLookupTest, CreatureCountsOfANegativePartyCountThatParty) {
  // Two creatures of party -4, one of them dead, join the three from SetUp: 5 in all and 3 alive.
  // Nobody is of party -1, so asking for it must give 0 and not the total.
  AddCreature("stray", "Stray", "stray", -4, 700.0f, 700.0f)->dead = 1;
  AddCreature("ghost", "Ghost", "ghost", -4, 720.0f, 700.0f);
  ExpectResults({
      {"GetNumberOfCreatures(-4)", "i:2"},
      {"GetNumberOfAliveCreatures(-4)", "i:1"},
      {"GetNumberOfCreatures(-1)", "i:0"},
      {"GetNumberOfAliveCreatures(-1)", "i:0"},
      {"GetNumberOfCreatures()", "i:5"},
      {"GetNumberOfAliveCreatures()", "i:3"},
  });
}

TEST_F(ScriptFunctionsLookupTest, IdsThatNameNothingEndTheScript) {
  // In the GetIntersection call the -1 leaves the first element to be ignored empty, so the report
  // comes from the 999 in the second place.
  for (const char* code : {"GetParent(999);", "GetChild(999, 0);", "GetCreator(999);", "GetObjectType(999);",
                           "Distance(999, 1);", "GetSummonedCreatures(999);", "GetAllCreaturesAttacking(999);",
                           "GetNearestEnemy(999, 10);", "GetIntersection(0, 0, 1, 1, -1, 999);"}) {
    StartLog();
    // The 5 would be returned if the script went on after the report; void shows that it ended at
    // the call. The log is restarted for each call because all of them expect the same message.
    EXPECT_EQ(Show(Run(std::string(code) + " return 5;")), "void") << code;
    EXPECT_TRUE(LogHas("Invalid object: 999")) << code << "\n" << Log();
  }
  StartLog();
  Run("GetWallObject(999);");
  EXPECT_TRUE(LogHas("Invalid wall: 999")) << Log();
}

TEST_F(ScriptFunctionsLookupTest, ListsFillObjListFromItsStart) {
  auto* ai = new InputCtrl(3);
  ctrl->AddInputCtrl(ai, 3);
  // The mob below is made under the name of this strategy entry, so the entry goes in first.
  world->strategyEntries.Insert("Rats")->name = "Rats";
  ai->FindOrCreateMob("Rats", guard)->AddCreature(rat);
  // One living and one dead summoned creature: GetSummonedCreatures lists only rat, and rat2 as
  // well when its second argument is 1.
  guard->summoned.Add(SmartPtr<WorldElem>(rat));
  guard->summoned.Add(SmartPtr<WorldElem>(rat2));

  // In the ID searches a last argument of 0 accepts a part of the ID: 'G' then finds "Guard",
  // while without the 0 the whole ID must match and the list is empty. An empty text with 0
  // matches each wall.
  struct Case {
    std::string call;
    std::vector<std::string> listed;  // the element names objList must hold, in order
    std::string message = "";
  } cases[] = {
      {"GetAllObjectsWithCfgID('rat')", {"rat", "rat2"}},
      {"GetAllObjectsWithCfgID('G', 0)", {"guard"}},
      {"GetAllObjectsWithCfgID('G')", {}},
      {"GetAllObjectsWithWorldID('RAT_', 0)", {"rat", "rat2"}},
      {"GetAllObjectsWithWorldID('chest', 1)", {"chest"}},
      {"GetAllWallsWithWorldID('door_w')", {"door"}},
      {"GetAllWallsWithWorldID('', 0)", {"door", "fence"}},
      {"GetAllLightsWithWorldID('LAMP')", {"lamp"}},
      {"GetAllObjectsWithParty(2)", {"rat", "rat2"}},
      // Nearest first; an element counts while its size reaches the circle.
      {"GetAllObjectsWithinRadius(200, 200, 100)", {"rat", "guard"}},
      {"GetAllObjectsWithinRadius(200, 200, 10)", {"rat"}},
      {"GetAllObjectsWithinRadius(200, 200, 100, 'guard')", {"guard"}},
      {"GetAllObjectsWithinRadius(200, 200, 100, 'gu', 0)", {"guard"}},
      {"GetAllWallsWithinRadius(400, 150, 20)", {"door"}},
      {"GetAllWallsWithinRadius(400, 150, 20, 'Fence')", {}},
      {"GetAllObjectsInLine(150, 150, 200, 200)", {"guard", "rat"}},
      {"GetAllCreaturesAttacking($guard)", {"rat"}},
      {"GetAllCreaturesInMob(0)", {"rat"}},
      {"GetSummonedCreatures($guard)", {"rat"}},
      {"GetSummonedCreatures($guard, 1)", {"rat", "rat2"}},
      {"GetWallChildren($chest)", {"door"}},
  };
  for (const Case& c : cases) {
    StartLog();
    // -7 marks untouched slots, as it is neither an element's ID nor the -1 for none. The longest
    // list has two entries, so the slot after the list is among the eight filled here.
    for (int i = 0; i < 8; ++i) world->GetObjList()[i] = -7;
    const std::string code = Ids("return " + c.call + ";");
    const ScriptArgument result = Run(code);
    // The call returns the length of its list. A wrong length stops the test, since the reads from
    // objList below count on it.
    ASSERT_EQ(Show(result), "i:" + std::to_string(c.listed.size())) << code << "\n" << Log();
    std::vector<int> expected;
    // Keys become IDs in the order written, so the comparison checks the order of the list and not
    // just its members.
    for (const std::string& key : c.listed) expected.push_back(Id(key));
    EXPECT_EQ(ObjList(int(expected.size())), expected) << code;
    // The rest keeps its older values.
    EXPECT_EQ(world->GetObjList()[expected.size()], -7) << code;
  }
  ExpectResults({
      {"GetAllCreaturesInMob(5)", "void"},
      {"GetSummonedCreatures($chest)", "i:0"},
      {"GetWallChildren($guard)", "void"},
      {"GetWallChildren(1.0)", "i:0", "Invalid arguments in function GetWallChildren"},
      {"GetAllObjectsWithinRadius(200, 200, 10, 5)", "void", "Invalid arguments in function GetAllObjectsWithinRadius"},
      {"GetAllWallsWithinRadius(1, 2)", "void", "Invalid arguments in function GetAllWallsWithinRadius"},
      {"GetAllObjectsWithParty(2, 3)", "void", "Invalid arguments in function GetAllObjectsWithParty"},
      {"GetAllObjectsInLine(1, 2, 3)", "void", "Invalid arguments in function GetAllObjectsInLine"},
      {"GetAllObjectsWithCfgID()", "void", "Invalid arguments in function GetAllObjectsWithCfgID"},
  });
}

TEST_F(ScriptFunctionsLookupTest, GeometryOfElementsPointsAndLines) {
  // Floats are shown with three decimals. Distance runs between the centres, whatever the sizes:
  // 50 across and 50 down give 70.711. AngleDistance takes the shorter way round: 0.1 and 6.2 are
  // 6.1 apart, which leaves 6.283 - 6.1 = 0.183, and 20 is three full turns and 1.150. In the
  // nearest searches by cfgID and for creatures a radius of 10 or 100 limits the search, and 0
  // sets no limit.
  ExpectResults({
      {"Distance($guard, $rat)", "f:70.711"},
      {"Distance($guard, 150, 250)", "f:100.000"},
      {"Distance($guard)", "void", "Invalid arguments in function Distance"},
      {"DistanceFromLine(0, 5, 0, 0, 10, 0)", "f:-5.000"},
      {"DistanceFromLine(0, -5, 0, 0, 10, 0)", "f:5.000"},
      // A line without length has no side: 0, not a division by zero.
      {"DistanceFromLine(1, 1, 2, 2, 2, 2)", "f:0.000"},
      {"DistanceFromLine(1, 1, 2, 2, 2)", "void", "Invalid arguments in function DistanceFromLine"},
      {"AngleDistance(0.1, 6.2)", "f:0.183"},
      {"AngleDistance(1, 2)", "f:1.000"},
      // Directions more than a turn apart are as far apart as within one turn, never less
      // than 0.
      {"AngleDistance(0, 7)", "f:0.717"},
      {"AngleDistance(20, 0)", "f:1.150"},
      {"AngleDistance(-3, 3)", "f:0.283"},
      {"AngleDistance(1)", "void", "Invalid arguments in function AngleDistance"},
      {"GetNearestObjectWithCfgID('RAT', 600, 250)", "i:$rat2"},
      {"GetNearestObjectWithCfgID('rat', 600, 250, 10)", "i:-1"},
      {"GetNearestObjectWithCfgID('ra', 600, 250)", "i:-1"},
      {"GetNearestObjectWithCfgID('ra', 600, 250, 0, 0)", "i:$rat2"},
      {"GetNearestObjectWithCfgID('gu', 100, 100, 0, 0)", "i:$guard"},
      {"GetNearestObjectWithCfgID(3, 1, 2)", "void", "Invalid arguments in function GetNearestObjectWithCfgID"},
      // Dead creatures are never the nearest; the party's probe is hostile to every party.
      {"GetNearestCreature(160, 160)", "i:$guard"},
      {"GetNearestCreature(600, 200)", "i:$rat"},
      {"GetNearestCreature(600, 200, 100)", "i:-1"},
      {"GetNearestCreature(600, 200, 0, -2)", "i:-1"},
      {"GetNearestObjectWithMass(0, 0)", "i:$chest"},
      {"GetNearestObjectWithMass(0, 0, 10)", "i:-1"},
      {"GetNearestEnemy($chest, 100)", "i:-1"},
      {"GetNearestEnemy($guard)", "void", "Invalid arguments in function GetNearestEnemy"},
      {"GetFloorHeight(10, 10)", "f:0.000"},
      {"GetFloorHeight(10, 10, 0)", "f:0.000"},
      {"GetFloorHeight(10)", "void", "Invalid arguments in function GetFloorHeight"},
      {"GetIntersection(1, 2, 3)", "void", "Invalid arguments in function GetIntersection"},
  });
}

TEST_F(ScriptFunctionsLookupTest, GetIntersectionTellsTheFreeShareAndWhatWasHit) {
  // The share is the part of the segment that is free before the hit. The fence lies at y = 500,
  // halfway from 400 to 600, which gives 0.5. For the rat it is (190 - 100) / 200 = 0.45. The last
  // two rows leave the rat out through the first and through the second element to be ignored.
  struct Case {
    std::string call;
    std::string share;
    std::string hit;  // element name, or "" for none
    int isWall;
  } cases[] = {
      {"GetIntersection(300, 400, 300, 600, 1)", "f:0.500", "fence", 1},
      {"GetIntersection(0, 0, 50, 0, 1)", "f:1.000", "", -1},
      // Creatures (2 | 8): the rat's circle of size 10 is met at x = 190.
      {"GetIntersection(100, 200, 300, 200, 10)", "f:0.450", "rat", 0},
      // The rat left out: the segment is free.
      {"GetIntersection(100, 200, 300, 200, 10, $rat)", "f:1.000", "", -1},
      {"GetIntersection(100, 200, 300, 200, 10, -1, $rat)", "f:1.000", "", -1},
  };
  for (const Case& c : cases) {
    ScriptVariablesGame& vars = ctrl->GetScriptVariables();
    // 77 is no value that these cases expect, so a call that fails to write its answer cannot pass
    // on what the previous case left.
    vars.iTmp[0] = vars.iTmp[1] = 77;
    const std::string code = Ids("return " + c.call + ";");
    EXPECT_EQ(Show(Run(code)), c.share) << code;
    EXPECT_EQ(vars.iTmp[0], c.hit.empty() ? -1 : Id(c.hit)) << code;
    // Besides its result the call answers in iTmp: slot 0 holds the ID of what was hit, slot 1
    // tells whether that ID is a wall's (1) or an element's (0). Both are -1 when the segment is
    // free.
    EXPECT_EQ(vars.iTmp[1], c.isWall) << code;
  }
}

}  // namespace
