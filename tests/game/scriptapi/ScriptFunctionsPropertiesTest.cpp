// The script functions that read single properties of elements and walls, called by scripts
// on elements whose values were set: each call's result, what it leaves in fTmp, the reports
// for the wrong kind of element and the refused calls.
#include <gtest/gtest.h>

#include <cstdio>

#include "ScriptFamilyTest.h"
#include "game/data/Item.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/Projectile.h"

namespace {

// This writes a float the way the expected results spell it, for rows whose value is read from the
// element and not typed in. Three decimals are kept, so smaller differences go unseen. Even the
// largest float needs only about 46 characters here, so 64 are enough.
std::string F(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "f:%.3f", double(value));
  return text;
}

// Elements and walls are added under a name, and scripts write $name where the id belongs. Most
// values differ from one another, so a getter that reads the wrong field gives a wrong answer.
class ScriptFunctionsPropertiesTest : public ScriptFamilyTest {
 protected:
  void SetUp() override {
    ScriptFamilyTest::SetUp();
    chest = Add("chest", new ItemObj(), 300.0f, 100.0f);
    chest->cfgID = "Chest";
    chest->worldID = "chest_1";
    // The character 0x100 is the first that does not fit in one byte, so GetName has to put a
    // blank in its place.
    chest->name = u"Truhe\u0100!";
    chest->party = 3;
    chest->size = 20.0f;
    chest->mass = 5.0f;
    chest->solid = 0;
    chest->canMoveThroughFlags = 4;
    chest->moveSpeed = 77.0f;
    chest->spdRot = 2.5f;
    chest->constantRotation = 0.25f;
    chest->pathMoveSpd = 1.5f;
    chest->creationTime = 12.0;
    chest->clockStart = 3.5;
    chest->uses = 4;
    chest->neededKey = 7;
    chest->specialMark = 2;
    // Entries 0 and 7 are the two ends of the array, which scripts reach as numbers 1 and 8.
    chest->scriptValues[0] = 1.5f;
    chest->scriptValues[7] = 8.5f;
    chest->scriptString = "note";
    // Sounds are numbered as they are stored: number 2 reads entry 2, without the shift by one
    // that script values have.
    chest->sounds[2] = "sndUse.wav";
    chest->sounds[8] = "rand.wav";
    // This is 1073741824. GetRandomIntNumber returns it as it is, and GetRandomNumber scales it by
    // about 2^31, which gives 0.500.
    chest->MyRnd = 1 << 30;
    chest->fadeValue = 0.75f;
    chest->scale = {2.0f, 3.0f, 4.0f};
    // The mirror's sign goes into the scale that scripts read: 3 times -1 makes the second value
    // -3.
    chest->mirror = {1.0f, -1.0f, 1.0f};
    chest->rotationAxis = {0.0f, 1.0f, 0.0f};
    chest->rotationAngle = 0.5f;
    chest->animSpeed = 2.0f;
    chest->SetAniDirection(1, true);
    // This item gets no item record, so it can show how GetItemUses reports an item without one.
    empty = Add("empty", new ItemObj(), 500.0f, 500.0f);
    base = Add("base", new WorldElem(kElemGeneric), 100.0f, 100.0f);
    // A quarter turn of the parent carries the knob's offset (10, 0) to (0, 10), so its place in
    // the world is (100, 110).
    base->SetAngle(1.5707964f);
    knob = Add("knob", new WorldElem(kElemGeneric), 10.0f, 0.0f);
    WorldElem::AttachChild(base, knob);
    // Once attached, the knob's angle counts from its parent's: 0.25 of its own plus 1.5708 gives
    // the 1.821 that GetAngleWorld returns.
    knob->SetAngle(0.25f);
    knob->z = 5.0f;
    // The chest gets no life span, so GetLifeSpan answers 10 for the knob and -1 for the chest.
    knob->SetLifeSpan(10.0);
    rat = Add("rat", new CreatureObj(), 700.0f, 700.0f);
    rat->scale = {1.5f, 1.5f, 1.5f};
    dart = Add("dart", new Projectile(), 50.0f, 50.0f);
    dart->maxDistance = 500.0f;
    VSD_WallIntern* gate = AddWall("gate", {10.0f, 20.0f}, {30.0f, 40.0f});
    gate->cfgID = "Gate";
    gate->worldID = "gate_w";
    gate->scriptValues[1] = 2.5f;
    gate->scriptString = "w";
    gate->solid = 0;
    // GetWallUseState needs an item as the wall's parent. The gate has the chest; the fence is
    // left without one to bring out the message.
    gate->parent = chest;
    AddWall("fence", {0.0f, 0.0f}, {0.0f, 50.0f});
  }
  ItemObj *chest = nullptr, *empty = nullptr;
  WorldElem *base = nullptr, *knob = nullptr;
  CreatureObj* rat = nullptr;
  Projectile* dart = nullptr;
};

TEST_F(ScriptFunctionsPropertiesTest, PositionAndOrientation) {
  // A row gives the call, its result with a letter for the type, and the message to expect, if
  // there is one. "void" means that the call returned nothing.
  ExpectResults({
      {"GetPosX($chest)", "f:300.000"},
      {"GetPosY($chest)", "f:100.000"},
      // An attached element: its offset turned by the parent's angle, added to its place.
      {"GetPosX($knob)", "f:100.000"},
      {"GetPosY($knob)", "f:110.000"},
      {"GetPosLocalX($knob)", "f:10.000"},
      {"GetPosLocalY($knob)", "f:0.000"},
      {"GetHeight($knob)", "f:5.000"},
      {"GetAngle($knob)", "f:0.250"},
      {"GetAngleWorld($knob)", "f:1.821"},
      {"GetCenterObjectX($chest)", "f:300.000"},
      {"GetCenterObjectY($chest)", "f:100.000"},
      {"GetCenterObjectZ($chest)", "f:0.000"},
      {"GetPosX($chest, 1)", "void", "Invalid arguments in function GetPosX"},
      {"GetAngleWorld()", "void", "Invalid arguments in function GetAngleWorld"},
      {"GetCenterObjectZ($chest, 0)", "void", "Invalid arguments in function GetCenterObjectZ"},
  });
}

TEST_F(ScriptFunctionsPropertiesTest, IdentityAndPhysicalValues) {
  // For the rat the speed comes from its own GetMoveSpd and is not a typed number, so the row
  // holds however a creature works it out. GetProjectileMaxDist on the chest returns nothing, and
  // its row names no message.
  ExpectResults({
      {"GetCfgID($chest)", "s:Chest"},
      {"GetWorldID($chest)", "s:chest_1"},
      // A character beyond one byte becomes a blank.
      {"GetName($chest)", "s:Truhe !"},
      {"GetParty($chest)", "i:3"},
      {"GetSize($chest)", "f:20.000"},
      {"GetMass($chest)", "f:5.000"},
      {"GetSolid($chest)", "i:0"},
      {"GetCanMoveThroughFlags($chest, 'ignored')", "i:4"},
      {"GetMoveSpd($chest)", "f:77.000"},
      {"GetMoveSpd($rat)", F(rat->GetMoveSpd())},
      {"GetRotSpd($chest)", "f:2.500"},
      {"GetConstantRotation($chest)", "f:0.250"},
      {"GetPathMoveSpd($chest)", "f:1.500"},
      {"GetProjectileMaxDist($dart)", "f:500.000"},
      {"GetProjectileMaxDist($chest)", "void"},
      {"GetCfgID($chest, 1)", "void", "Invalid arguments in function GetCfgID"},
      {"GetPathMoveSpd($chest, 1)", "void", "Invalid arguments in function GetPathMoveSpd"},
      {"GetRotSpd()", "void", "Invalid arguments in function GetRotSpd"},
  });
}

TEST_F(ScriptFunctionsPropertiesTest, ScaleAndRotationGoIntoFTmpForSceneObjectsOnly) {
  ScriptVariablesGame& vars = ctrl->GetScriptVariables();
  // The value -9 marks untouched entries, so the checks see how many each call writes: three for
  // GetScale3D, four for GetRotAxisAngle.
  for (float& f : vars.fTmp) f = -9.0f;
  EXPECT_EQ(Show(Run(Ids("return GetScale3D($chest);"))), "void");
  EXPECT_EQ((std::vector<float>(vars.fTmp, vars.fTmp + 4)), (std::vector<float>{2.0f, -3.0f, 4.0f, -9.0f}));
  Run(Ids("GetScale3D($rat);"));
  EXPECT_EQ((std::vector<float>(vars.fTmp, vars.fTmp + 3)), (std::vector<float>{1.5f, 1.5f, 1.5f}));
  Run(Ids("GetRotAxisAngle($chest);"));
  // The axis fills the first three entries and the angle the fourth; the fifth must keep its mark.
  EXPECT_EQ((std::vector<float>(vars.fTmp, vars.fTmp + 5)), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.5f, -9.0f}));
  // The calls above have overwritten the marks, so they are set again before testing that a
  // refused call writes nothing.
  for (float& f : vars.fTmp) f = -9.0f;
  StartLog();
  // Both calls stand in one script, so the second warning also shows that the first does not end
  // the script.
  Run(Ids("GetScale3D($knob); GetRotAxisAngle($knob);"));
  EXPECT_TRUE(LogHas("warning: GetScale3D() used on none scene object")) << Log();
  EXPECT_TRUE(LogHas("warning: GetRotAxisAngle() used on none scene object")) << Log();
  EXPECT_EQ(vars.fTmp[0], -9.0f);
}

TEST_F(ScriptFunctionsPropertiesTest, TimesUseAndScriptValues) {
  chest->itemRecord = new ItemBase();
  // The record's 3 differs from the chest's own 4, which keeps GetItemUses and GetUses apart.
  chest->itemRecord->uses = 3;
  // Numbers out of range are treated in two ways: GetObjectFloat refuses 0 and 9 with a message,
  // while GetObjectSound answers 9 and -1 with an empty text. GetItemUses also has separate
  // messages for an item without a record and for an element that is no item.
  ExpectResults({
      {"GetInitTime($chest)", "f:12.000"},
      {"GetAcStart($chest)", "f:3.500"},
      {"GetLifeSpan($knob)", "f:10.000"},
      {"GetLifeSpan($chest)", "f:-1.000"},
      {"GetUses($chest)", "i:4"},
      {"GetUseState($chest)", "i:1"},
      {"GetUseState($rat)", "void", "Can not GetUseState() on none-object"},
      {"GetItemUses($chest)", "i:3"},
      {"GetItemUses($empty)", "void", "Can not GetUses on none-item-object"},
      {"GetItemUses($rat)", "void", "Can not GetItemUses on none-item-object"},
      {"GetNeedKey($chest)", "i:7"},
      {"GetNeedKey($rat)", "void", "Warning:GameCtrl: Can not get NeedKey of none item object"},
      {"GetSpecialMark($chest)", "i:2"},
      // Script floats counted from 1; numbers outside the eight read nothing.
      {"GetObjectFloat($chest)", "f:1.500"},
      {"GetObjectFloat($chest, 1)", "f:1.500"},
      {"GetObjectFloat($chest, 8)", "f:8.500"},
      {"GetObjectFloat($chest, 0)", "void", "Invalid arguments in function GetObjectFloat"},
      {"GetObjectFloat($chest, 9)", "void", "Invalid arguments in function GetObjectFloat"},
      {"GetObjectString($chest)", "s:note"},
      {"GetObjectSound($chest, 2)", "s:sndUse.wav"},
      {"GetObjectSound($chest, 8)", "s:rand.wav"},
      {"GetObjectSound($chest, 9)", "s:"},
      {"GetObjectSound($chest, -1)", "s:"},
      {"GetObjectSound($chest)", "void", "Invalid arguments in function GetObjectSound"},
      {"GetRandomNumber($chest)", "f:0.500"},
      {"GetRandomIntNumber($chest)", "i:1073741824"},
      {"GetAniTime($chest)", F(chest->GetAniTime())},
      {"GetAniTime($knob)", "void", "Can not GetAniTime() on none-object"},
      {"GetAniSpeed($chest)", F(chest->animSpeed)},
      {"GetAniSpeed($rat)", "void", "Can not GetAniSpeed() on none-object"},
      {"GetFadeOutValue($chest)", "f:0.750"},
      {"GetUses($chest, 1)", "void", "Invalid arguments in function GetUses"},
      {"GetRandomNumber()", "void", "Invalid arguments in function GetRandomNumber"},
  });
  // The same element always gives the same random value.
  EXPECT_EQ(Show(Run(Ids("return GetRandomNumber($rat);"))), Show(Run(Ids("return GetRandomNumber($rat);"))));
}

TEST_F(ScriptFunctionsPropertiesTest, WallValues) {
  // Wall values count from 1 as well: number 2 reads the 2.5 in entry 1, and no number reads entry
  // 0, which is still 0. GetWallUseState(1.0) is refused because a Float is not accepted as an id.
  ExpectResults({
      {"GetWallCfgID($gate)", "s:Gate"},
      {"GetWallWorldID($gate)", "s:gate_w"},
      {"GetWallFloat($gate, 2)", "f:2.500"},
      {"GetWallFloat($gate)", "f:0.000"},
      {"GetWallFloat($gate, 0)", "void", "Invalid arguments in function GetWallFloat"},
      {"GetWallString($gate)", "s:w"},
      {"GetWallSolid($gate)", "i:0"},
      {"GetWallSolid($fence)", "i:1"},
      {"GetWallUseState($gate)", "i:1"},
      {"GetWallUseState($fence)", "void", "No item attached to wall in order to get UseState"},
      {"GetWallUseState(1.0)", "void", "Invalid arguments in function GetWallUseState"},
      {"GetWallCfgID($gate, 1)", "void", "Invalid arguments in function GetWallCfgID"},
      {"GetWallCfgID(999)", "void", "Invalid wall: 999"},
  });
  ScriptVariablesGame& vars = ctrl->GetScriptVariables();
  for (float& f : vars.fTmp) f = -9.0f;
  EXPECT_EQ(Show(Run(Ids("return GetWallPos($gate);"))), "void");
  // The start point fills the first two entries and the end point the next two; the fifth keeps
  // its mark.
  EXPECT_EQ((std::vector<float>(vars.fTmp, vars.fTmp + 5)), (std::vector<float>{10.0f, 20.0f, 30.0f, 40.0f, -9.0f}));
}

TEST_F(ScriptFunctionsPropertiesTest, IdsThatNameNothingEndTheScript) {
  for (const char* name : {"GetPosX", "GetName", "GetMass", "GetUses", "GetObjectFloat", "GetAniTime", "GetScale3D"}) {
    // The log starts afresh for each name, so a message left by one function can not pass for the
    // next.
    StartLog();
    // The script sets the variable to 1 before the bad call and to 2 after it. Finding 1 later,
    // and no 5 returned, proves that the script ended at the call and did not just skip it.
    EXPECT_EQ(Show(Run(std::string("iTmp[9] = 1; ") + name + "(999); iTmp[9] = 2; return 5;")), "void") << name;
    EXPECT_TRUE(LogHas("Invalid object: 999")) << name << "\n" << Log();
    EXPECT_EQ(ctrl->GetScriptVariables().iTmp[9], 1) << name;
  }
}

}  // namespace
