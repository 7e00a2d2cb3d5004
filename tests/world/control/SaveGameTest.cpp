// The world part of savegames and level states, and the element records it frames: a world
// written and read into a fresh one keeps its elements at their ids with their fields, its
// walls, lights, events, maps and references; the save predicates choose what is written;
// corrupt world parts are refused with their messages and nothing half-read crashes.

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <functional>
#include <vector>

#include "WorldFixture.h"
#include "RecordTestSupport.h"
#include "core/File.h"
#include "core/Random.h"
#include "world/objects/Projectile.h"

namespace {

// A world like the fixture's, with a 2 x 2 tile floor for the maps of the world part.
void PrepareWorld(WorldCtrl& w) {
  // The 8 x 8 grid cells and the 2 x 2 floor tiles are separate measures: only W and H size the
  // maps below. A world that loads must be prepared with the same W and H as the one that was
  // saved, or the load ends with "Level data does not match vsd".
  w.ResetElementGrid(8, 8);
  w.ActivateAllCells();
  w.SetRandomSeed(99);
  w.tileW = 64.0f;
  w.visibleTiles = 20;
  w.W = 2;
  w.H = 2;
  // Visibility lives on tile corners, so a 2 x 2 floor needs (2 + 1) * (2 + 1) = 9 vertices, while
  // the explored flags and the fog hold one entry per tile, 4 each. The byte offsets in the tests
  // of corrupt files count on these sizes.
  w.floorVertices.assign(9, VSD_FloorVertex{});
  w.exploredFlags.assign(4, 0);
  w.fogTexels.assign(4, 0);
}

// The bytes of a world part (with its version in front) in a memory file.
std::vector<uint8_t> SaveWorld(WorldCtrl& w, bool saveGame) {
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(kRecordVersion);
  // One flag serves both switches of the save: true writes a savegame, false the state of a level.
  // The tests below show that projectiles and player characters are written only with true.
  w.SaveLevelToSaveGame(file, saveGame, saveGame);
  // The bytes are copied out because the file is a local and ends with this function.
  return std::vector<uint8_t>(file.GetBuffer(), file.GetBuffer() + file.GetCurrentSize());
}

// Reads the bytes into a world that must have been prepared and must hold no elements. A refused
// file or a world still in use shows as a thrown ErrorMsg, which is left to the caller.
void LoadWorld(WorldCtrl& w, const std::vector<uint8_t>& bytes) {
  File file;
  OpenRecordBytes(file, bytes);
  w.LoadLevelFromSaveGame(file, true, false);
}

// Goes back to the start of a record file written in memory and reads its version and the
// element's configuration name: what is left is the element's own record.
String RewindToTheRecord(File& file) {
  // Load takes no version argument, so the version has to be read through the file before the
  // record. The name comes next because Load does not read it: a Load started at the name would
  // take its bytes for the first fields.
  file.Seek(0);
  file.ReadVersion();
  String name;
  file.ReadString(name);
  return name;
}

// An element record written and read back in one class chain.
template <class T>
void RoundTrip(T& from, T& to, bool forNetwork, uint16_t version = kRecordVersion) {
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(version);
  from.Save(file, forNetwork);
  // The end of the written record is the measure for the load. A field that only one side handles,
  // or handles with another width, leaves the two positions apart even if no checked value shows
  // it.
  const int32_t end = file.GetPosition();
  file.Seek(0);
  file.ReadVersion();
  // Only the save form puts the configuration name in front of the record. In the network form
  // Load starts directly behind the version.
  if (!forNetwork) {
    String name;
    file.ReadString(name);
    EXPECT_EQ(std::string(name.CStr()), std::string(from.cfgID.CStr()));
  }
  to.Load(file, forNetwork);
  EXPECT_EQ(file.GetPosition(), end) << "the record is read to its end";
}

// A generic element's record as a file of an older version holds it, written field by field
// after the record layout's version rules.
struct OldRecordValues {
  // Held in 32 bits because version 267 stores the flags in four bytes. The other versions get
  // only the low byte.
  int32_t groundFlags = 0;
  // The random tag as versions 206 to 250 store it, a float. For other versions the value is not
  // written.
  float rnd = 0.0f;
};
// The stream has no field names or lengths, so order and width of each write are the format. One
// missing byte shifts everything after it, which the callers notice by comparing the final
// position with the file size. Values such as "w", "old", party 5 and 33.0 are the ones the tests
// look for; the rest mostly fill their places.
void WriteOldElementRecord(File& f, uint16_t v, const OldRecordValues& values) {
  auto s = [&](const char* text) { f.WriteString(text); };
  // This is the name that RewindToTheRecord takes off again before the record is loaded.
  f.WriteString("old cfg");
  f.Write(10.0f);
  f.Write(20.0f);
  f.Write(0.0f);      // z
  f.Write(1.0f);      // BackDraw
  f.Write(int32_t(-1));  // parent
  f.Write(32.0f);     // vsize
  f.Write(-1.0);      // time of death
  f.Write(1.0f);
  f.Write(0.0f);      // fade
  f.Write(0.0f);      // ground height
  if (v == 267) f.Write(values.groundFlags);
  else f.Write(uint8_t(values.groundFlags));
  f.Write(0.5f);  // angle
  // Three layouts share this place: a single int32 before 192, a block of lighting values from 192
  // to 254, nothing from 255 on. Versions 175 and 162 take the first, 200, 230 and 233 the second,
  // 255 and 267 the third.
  if (v < 192) {
    f.Write(int32_t(99));
  } else if (v < 255) {
    f.Write(uint8_t(1));
    for (int i = 0; i < 3; ++i) f.Write(9.0f);
    f.Write(int32_t(9));
    s("former lighting");
  }
  s("w");
  f.Write(int32_t(-1));  // EffBy
  s("");                 // onCollision
  for (int i = 0; i < 8; ++i) f.Write(0.0f);
  s("");
  if (v >= 250) f.Write(uint8_t(2));
  // The name is a narrow string before 219 and a wide one from then on. The test expects the same
  // wide "old" from both, so the load has to widen the narrow form.
  if (v < 219) s("old");
  else f.WriteString(wString(u"old"));
  f.Write(uint8_t(0));
  if (v >= 242) f.Write(uint8_t(0));
  if (v >= 234) f.Write(uint8_t(0));
  s("");
  s("");
  s("");
  f.Write(8.0f);  // size
  f.Write(8.0f);  // MovementSize
  if (v >= 234) f.Write(0.0f);
  for (int i = 0; i < 3; ++i) f.Write(0.0f);  // Pos
  f.Write(0.0f);                              // base angle
  for (int i = 0; i < 3; ++i) f.Write(0.0f);  // SortPos
  f.Write(int16_t(0));
  f.Write(0.0f);
  f.Write(1.0f);  // opacity
  f.Write(int16_t(-1));
  s("");
  s("");
  s("");
  if (v >= 179) s("transfer");
  // None of the versions the tests pass in reaches 275, so the callers expect onUpdate to keep
  // what it held before the load.
  if (v >= 275) s("update");
  f.Write(int16_t(0));
  f.Write(0.0f);
  f.Write(uint8_t(1));
  f.Write(uint8_t(1));
  f.Write(uint8_t(0));
  f.Write(uint8_t(0));
  if (v >= 170) {
    f.Write(int16_t(0));
    f.Write(uint8_t(1));
  }
  f.Write(0.0);  // creation time
  f.Write(0.0);  // clock
  // The same value shrank from eight bytes to four at version 240, so the width matters here
  // although the value is 0 either way.
  if (v >= 240) f.Write(0.0f);
  else f.Write(0.0);
  if (v < 269) f.Write(0.0);
  f.Write(int32_t(-1));
  f.Write(int32_t(5));  // party
  f.Write(uint8_t(0));
  if (v < 269) f.Write(uint8_t(0));
  f.Write(uint8_t(0));
  for (int i = 0; i < 6; ++i) f.Write(1.0f);
  f.Write(uint8_t(0));
  f.Write(uint8_t(0));
  f.Write(int32_t(0));  // path points
  f.Write(int32_t(0));
  f.Write(uint8_t(0));
  f.Write(uint8_t(0));
  f.Write(0.0f);
  f.Write(0.0f);
  f.Write(0.0f);
  f.Write(0.0f);
  f.Write(0.0f);
  for (int i = 0; i < 3; ++i) f.Write(uint8_t(0));
  f.Write(0.0f);
  f.Write(0.0f);
  f.Write(0.0f);
  f.Write(0.0f);  // mass
  // The force block. From 244 on it has four floats, two bytes and an int32, and from 273 one more
  // float for the vertical limit. The older block has that limit as its fifth float, followed by
  // four bytes and the int32.
  if (v >= 244) {
    f.Write(1.0f);
    f.Write(0.0f);
    f.Write(0.0f);
    f.Write(256.0f);
    f.Write(uint8_t(0));
    f.Write(uint8_t(0));
    f.Write(int32_t(-1));
    if (v >= 273) f.Write(256.0f);
  } else {
    f.Write(1.0f);
    f.Write(0.0f);
    f.Write(0.0f);
    f.Write(256.0f);
    // The vertical limit differs from the 256 before it on purpose of the check: a load that
    // copied maxDist instead of reading this field would give 256, not 33.
    f.Write(33.0f);
    f.Write(uint8_t(0));
    f.Write(uint8_t(0));
    f.Write(uint8_t(0));
    f.Write(uint8_t(0));
    f.Write(int32_t(-1));
  }
  f.Write(uint8_t(1));
  f.Write(int32_t(-1));  // creator
  f.Write(uint8_t(0));
  s("");
  if (v >= 234) f.Write(int32_t(-1));
  if (v >= 169) f.Write(uint8_t(0));
  // The tag is an int32 from 251 on, a float from 206 to 250, and absent before 206, where the
  // element must keep the tag it already has.
  if (v >= 251) f.Write(int32_t(77));
  else if (v >= 206) f.Write(values.rnd);
  if (v >= 234) {
    f.Write(0.0f);
    f.Write(0.0f);
  }
  if (v >= 247) {
    f.Write(0.0f);
    f.Write(0.0f);
  }
  if (v >= 237) f.Write(int32_t(-1));
  if (v >= 267) f.Write(9999.0f);
}

class SaveGameTest : public WorldFixture {};

// Fills one element with values unlike those of a new one, sends it through the save form and
// compares field by field. Position, sizes and mass must come back as they were, angles and speeds
// only as RoundFloatBits leaves them.
TEST_F(SaveGameTest, AGenericElementRecordRestoresItsFieldsWithRoundedAngles) {
  WorldElem a;
  a.cfgID = "crate";
  a.worldID = "crate1";
  a.x = 100.0f;
  a.y = 200.0f;
  a.z = 5.0f;
  a.angle = 1.2345671f;
  a.baseAngle = -0.7777777f;
  a.moveSpeed = 123.45679f;
  a.spdRot = 3.3333333f;
  a.alpha = 0.3f;
  a.name = wString(u"Kiste");
  a.onUse = "use.txt";
  a.onUpdate = "tick";
  a.onInventoryTransfer = "moved";
  a.dlgPic = "pic";
  a.editName = "edit";
  a.infoTxt = "info";
  a.scriptValues[3] = 7.0f;
  a.scriptString = "s";
  a.effBy = 12;
  a.netSync = 0;
  a.size = 11.0f;
  a.useSize = 4.0f;
  a.party = 3;
  a.MyRnd = 0x1234567;
  a.mass = 2.5f;
  a.push = {1.0f, -1.0f};
  a.actForce.force = 9.0f;
  a.actForce.maxDistY = 77.0f;
  // Two keys, with the values set in the second: it comes back right only if the first key was
  // read with its full length.
  a.movePath.Resize(2);
  a.movePath.GetKey(1).value.x = 4.0f;
  a.movePath.GetKey(1).outTangent.y = 3.0f;
  a.pathOrigin = {8.0f, 9.0f};
  a.heightToFlyAbove = 40.0f;
  a.floatingTextKind = 2;
  a.clock = 5.5;
  a.clockStart = 1.5;
  a.groundFlags = 1;
  a.vsize = 44.0f;

  WorldElem b;
  RoundTrip(a, b, false);
  EXPECT_FLOAT_EQ(b.x, 100.0f);
  EXPECT_FLOAT_EQ(b.y, 200.0f);
  EXPECT_FLOAT_EQ(b.z, 5.0f);
  EXPECT_EQ(b.angle, RoundFloatBits(1.2345671f));
  EXPECT_EQ(b.baseAngle, RoundFloatBits(-0.7777777f));
  EXPECT_EQ(b.moveSpeed, RoundFloatBits(123.45679f));
  EXPECT_EQ(b.spdRot, RoundFloatBits(3.3333333f));
  // Without this line the four comparisons above would also pass if neither the record nor
  // RoundFloatBits rounded at all.
  EXPECT_NE(b.spdRot, 3.3333333f) << "the value comes back rounded";
  EXPECT_EQ(b.name, wString(u"Kiste"));
  EXPECT_STREQ(b.worldID.CStr(), "crate1");
  EXPECT_STREQ(b.onUse.CStr(), "use.txt");
  EXPECT_STREQ(b.onUpdate.CStr(), "tick");
  EXPECT_STREQ(b.onInventoryTransfer.CStr(), "moved");
  EXPECT_STREQ(b.dlgPic.CStr(), "pic");
  EXPECT_STREQ(b.infoTxt.CStr(), "info");
  EXPECT_EQ(b.scriptValues[3], 7.0f);
  EXPECT_EQ(b.effBy, 12);
  EXPECT_EQ(b.netSync, 0);
  EXPECT_EQ(b.size, 11.0f);
  EXPECT_EQ(b.useSize, 4.0f);
  EXPECT_EQ(b.party, 3);
  EXPECT_EQ(b.MyRnd, 0x1234567);
  EXPECT_EQ(b.mass, 2.5f);
  EXPECT_EQ(b.push.y, -1.0f);
  EXPECT_EQ(b.actForce.force, 9.0f);
  EXPECT_EQ(b.actForce.maxDistY, 77.0f);
  ASSERT_EQ(b.movePath.GetKeyCount(), 2);
  EXPECT_EQ(b.movePath.GetKey(1).value.x, 4.0f);
  EXPECT_EQ(b.movePath.GetKey(1).outTangent.y, 3.0f);
  EXPECT_EQ(b.pathOrigin.y, 9.0f);
  EXPECT_EQ(b.heightToFlyAbove, 40.0f);
  EXPECT_EQ(b.floatingTextKind, 2);
  EXPECT_EQ(b.clock, 5.5);
  EXPECT_EQ(b.clockStart, 1.5);
  EXPECT_EQ(b.vsize, 44.0f);
  EXPECT_EQ(b.groundFlags, 1);
  EXPECT_EQ(b.parentHandle, -1) << "no parent is written as -1";
}

// Compares the two forms twice: by size, and by loading the network form into a new element, where
// the left-out fields must show the values of an element that was never given them, such as 32 for
// vsize instead of 44.
TEST_F(SaveGameTest, TheNetworkFormLeavesOutTheSavegameOnlyFields) {
  WorldElem a;
  a.cfgID = "crate";
  a.dlgPic = "pic";
  a.editName = "edit";
  a.infoTxt = "info";
  a.vsize = 44.0f;
  a.groundZ = 3.0f;
  a.floatingTextKind = 2;
  a.clock = 5.5;
  a.heightToFlyAbove = 40.0f;
  a.size = 6.0f;
  File full, net;
  full.CreateInMemory(0);
  net.CreateInMemory(0);
  a.Save(full, false);
  a.Save(net, true);
  EXPECT_LT(net.GetCurrentSize(), full.GetCurrentSize());

  WorldElem b;
  RoundTrip(a, b, true);
  EXPECT_TRUE(b.dlgPic.IsEmpty());
  EXPECT_TRUE(b.editName.IsEmpty());
  EXPECT_TRUE(b.infoTxt.IsEmpty());
  EXPECT_EQ(b.vsize, 32.0f);
  EXPECT_EQ(b.floatingTextKind, 0);
  EXPECT_EQ(b.clock, 0.0);
  EXPECT_EQ(b.heightToFlyAbove, 9999.0f);
  EXPECT_EQ(b.size, 6.0f) << "the fields of both forms still arrive";
}

TEST_F(SaveGameTest, HandlesNameTheTypeInTheTopByte) {
  EXPECT_EQ(ElementHandleOf(nullptr), -1);
  VSD_WallIntern wall;
  wall.objectId = 5;
  wall.elementType = kElemWall;
  // The type sits above the low 24 bits, which hold the id: 7 * 16777216 + 5 = 117440517. An id
  // must therefore stay below 16777216 to leave the type intact.
  EXPECT_EQ(ElementHandleOf(&wall), (7 << 24) | 5);
  WorldElem* e = AddElement(10.0f, 10.0f);
  EXPECT_EQ(ElementHandleOf(e), (kElemGeneric << 24) | e->objectId);

  // An element attached to a wall writes the wall's slot with 7 in the top byte.
  const int wallId = AddWall({0.0f, 0.0f}, {100.0f, 0.0f});
  world.GetWallChecked(wallId)->elementType = kElemWall;
  e->parent = world.GetWallChecked(wallId);
  WorldElem back;
  RoundTrip(*e, back, false);
  // A loaded element holds just the number of its parent. The pointer can be set only once the
  // parent exists too, which the load of a whole world takes care of after reading the records.
  EXPECT_EQ(back.parentHandle, (7 << 24) | wallId);
  EXPECT_EQ(back.GetParent(), nullptr) << "the reference waits for the restoration";
}

// Unlike the generic element above, a wall with a parent writes -1 for it. The pointer in memory
// must survive the save, since the world goes on running with the same wall afterwards.
TEST_F(SaveGameTest, AWallIsWrittenWithoutParentAndKeepsIt) {
  const int wallId = AddWall({0.0f, 0.0f}, {100.0f, 50.0f}, -1, false);
  VSD_WallIntern& wall = *world.GetWallChecked(wallId);
  WorldElem* owner = AddElement(50.0f, 50.0f);
  wall.parent = owner;
  wall.height1 = 120.0f;
  wall.canSeeThrough = 1;
  wall.effByID = "fire";
  wall.effByParty[2] = 4;
  wall.illumination.color = 0x112233;
  wall.boundBoxAdd[1] = 2.0f;
  wall.onLeave = "leave";
  VSD_WallIntern back;
  RoundTrip(wall, back, false);
  EXPECT_EQ(wall.GetParent(), owner) << "saving keeps the parent in memory";
  EXPECT_EQ(back.parentHandle, -1);
  EXPECT_EQ(back.end.y, 50.0f);
  EXPECT_EQ(back.height1, 120.0f);
  EXPECT_EQ(back.semiperm, -1);
  EXPECT_EQ(back.canSeeThrough, 1);
  EXPECT_STREQ(back.effByID.CStr(), "fire");
  EXPECT_EQ(back.effByParty[2], 4);
  EXPECT_EQ(back.illumination.color, 0x112233);
  EXPECT_EQ(back.boundBoxAdd[1], 2.0f);
  EXPECT_STREQ(back.onLeave.CStr(), "leave");
}

TEST_F(SaveGameTest, ALightKeepsItsValuesAndTheVersionGatesApply) {
  VSD_LightSource light;
  light.cfgID = "torch";
  light.red = 200;
  light.intensity = 1234.0f;
  light.span = 0.5f;
  light.lightDir[1] = 0.25f;
  light.fallOff = 0.3490658f;
  light.constantIllum = 17;
  light.intensityCurve.Resize(2);
  light.intensityCurve.GetKey(1).time = 1.0f;
  light.intensityCurve.GetKey(1).value = 0.5f;
  {
    File file;
    file.CreateInMemory(0);
    file.WriteVersion(kRecordVersion);
    SaveLightSource(light, file);
    // SaveLightSource puts the configuration name in front as elements do, so the name is taken
    // off and checked here, and LoadLightSource starts at the record itself.
    const String name = RewindToTheRecord(file);
    VSD_LightSource back;
    LoadLightSource(file, back);
    EXPECT_EQ(file.GetPosition(), file.GetCurrentSize());
    EXPECT_STREQ(name.CStr(), "torch");
    EXPECT_EQ(back.red, 200);
    EXPECT_EQ(back.intensity, 1234.0f);
    EXPECT_EQ(back.span, 0.5f);
    EXPECT_EQ(back.lightDir[1], 0.25f);
    EXPECT_EQ(back.intensityCurve.GetKeyCount(), 2);
    EXPECT_EQ(back.constantIllum, 17);
    EXPECT_FLOAT_EQ(back.fallOff, 0.17453292f) << "the fall-off is not part of the record";
  }
  // Older files: the curve from 234 on, constantIllum from 256 on.
  for (uint16_t version : {uint16_t(233), uint16_t(255)}) {
    // 233 and 255 are the last versions before each gate: 233 has neither the curve nor
    // constantIllum, 255 has the curve but still no constantIllum.
    SCOPED_TRACE(version);
    File file;
    file.CreateInMemory(0);
    file.WriteVersion(version);
    WriteOldElementRecord(file, version, {});
    // A light's record is an element record with the light's fields directly behind it. The
    // members are written with their own types, so their widths and this order are what
    // LoadLightSource must meet.
    file.Write(light.lightUpdate);
    file.Write(light.lightCalc);
    file.Write(light.red);
    file.Write(light.green);
    file.Write(light.blue);
    for (float v : {light.intensity, light.specular, light.noneRangedFallOff, light.ambient,
                    light.pointLightSizeFactor, light.span, light.maxDist, light.sourceSize})
      file.Write(v);
    file.Write(light.shadowSamples);
    file.Write(light.softShadows);
    file.Write(light.flickering);
    file.Write(light.reserved);
    file.Write(light.lightFlags);
    for (float v : light.lightDir) file.Write(v);
    if (version > 233) light.intensityCurve.Write(file);
    RewindToTheRecord(file);
    VSD_LightSource back;
    LoadLightSource(file, back);
    EXPECT_EQ(file.GetPosition(), file.GetCurrentSize());
    EXPECT_EQ(back.red, 200);
    EXPECT_EQ(back.intensityCurve.GetKeyCount(), version > 233 ? 2 : 0);
    // This 255 is the value of a light whose file has no constantIllum; it has nothing to do with
    // version 255. The 17 set on the light above must not turn up, as it was not written.
    EXPECT_EQ(back.constantIllum, 255);
  }
}

TEST_F(SaveGameTest, OlderElementRecordsLoadWithTheirVersionRules) {
  struct Case {
    uint16_t version;
    OldRecordValues values;
    int32_t myRnd;        // expected
    uint8_t groundFlags;  // expected
    bool transfer, update;
  };
  OldRecordValues v267;
  // One flag lies in the low byte and one above it, so the four-byte form differs from the
  // one-byte form. The expected result is 1, the low byte of 0x0101.
  v267.groundFlags = 0x0101;
  OldRecordValues v230;
  // The float tag is a fraction of 2^31: 0.5 becomes 1073741824, which is 2^30.
  v230.rnd = 0.5f;
  OldRecordValues v200;
  const Case cases[] = {
      {267, v267, 77, 1, true, false},
      {230, v230, 1073741824, 0, true, false},
      {200, v200, 4242, 0, true, false},
      {175, v200, 4242, 0, false, false},
      {162, v200, 4242, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    File file;
    file.CreateInMemory(0);
    file.WriteVersion(c.version);
    WriteOldElementRecord(file, c.version, c.values);
    RewindToTheRecord(file);
    WorldElem back;
    // These values are set before the load so that a field absent from the file can be told from
    // one read as 0 or empty: absent means 4242 and "kept" are still there.
    back.MyRnd = 4242;
    back.onUpdate = "kept";
    back.onInventoryTransfer = "kept";
    back.Load(file, false);
    EXPECT_EQ(file.GetPosition(), file.GetCurrentSize()) << "the record is read to its end";
    EXPECT_EQ(back.x, 10.0f);
    EXPECT_EQ(back.y, 20.0f);
    EXPECT_STREQ(back.worldID.CStr(), "w");
    EXPECT_EQ(back.name, wString(u"old"));
    EXPECT_EQ(back.party, 5);
    EXPECT_EQ(back.MyRnd, c.version >= 251 ? 77 : c.myRnd);
    EXPECT_EQ(back.groundFlags, c.groundFlags);
    EXPECT_STREQ(back.onInventoryTransfer.CStr(), c.transfer ? "transfer" : "kept");
    EXPECT_STREQ(back.onUpdate.CStr(), "kept") << "no onUpdate before 275";
    // Version 267 has no vertical limit of its own and takes over maxDist. The versions before 244
    // bring the 33 from their fifth float.
    EXPECT_EQ(back.actForce.maxDistY, c.version >= 244 ? back.actForce.maxDist : 33.0f);
  }
  // Saved again, the element writes the current form: one byte of ground flags.
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(267);
  WriteOldElementRecord(file, 267, v267);
  RewindToTheRecord(file);
  WorldElem back;
  back.Load(file, false);
  WorldElem again;
  // The element came from a four-byte form, but RoundTrip writes with the current version, so the
  // flags go out as one byte. The position check inside would catch a mix of the two widths.
  RoundTrip(back, again, false);
  EXPECT_EQ(again.groundFlags, 1);
}

// A world whose shader table holds the post-render shaders "pr_veil" and "pr_dusk".
class ShaderWorld : public WorldCtrl {
 public:
  // Names are matched without regard to case, and an unknown name gives nullptr. The result points
  // into this world, so an effect entry is valid only while the world lives.
  ShaderParamSet* LookupShader(const char* name) override {
    const String text(name);
    return text.EqualsNoCase("pr_veil") ? &veil : text.EqualsNoCase("pr_dusk") ? &dusk : nullptr;
  }
  // Each world has its own pair. Comparing with the addresses in the loading world proves that the
  // shader was looked up again by name.
  ShaderParamSet veil, dusk;
};

TEST_F(SaveGameTest, ThePostRenderEffectsComeBackWithTheirReferences) {
  ShaderWorld saved;
  PrepareWorld(saved);
  // Enabling the same effect twice gives one entry with count 2, not two entries.
  saved.EnablePostRenderEffect("pr_veil");
  saved.EnablePostRenderEffect("pr_veil");
  saved.EnablePostRenderEffect("pr_dusk");
  const std::vector<uint8_t> bytes = SaveWorld(saved, true);
  ShaderWorld fresh;
  PrepareWorld(fresh);
  // The level load enabled the level's own effect once: the saved list takes its place.
  fresh.EnablePostRenderEffect("pr_veil");
  // If the load added to the list instead of replacing it, "pr_veil" would end with count 3: one
  // from the call above and two from the file.
  LoadWorld(fresh, bytes);
  ASSERT_EQ(fresh.postRenderEffects.size(), 2u);
  EXPECT_EQ(fresh.postRenderEffects[0].shader, &fresh.veil);
  EXPECT_EQ(fresh.postRenderEffects[0].count, 2);
  EXPECT_EQ(fresh.postRenderEffects[1].shader, &fresh.dusk);
  EXPECT_EQ(fresh.postRenderEffects[1].count, 1);
  // A saved effect whose shader the game no longer has is left out.
  ShaderWorld plain;
  PrepareWorld(plain);
  plain.EnablePostRenderEffect("pr_dusk");
  // LookupShader still returns this shader, so the load has to heed the flag and not just a null
  // result. The same world can be loaded a second time because it holds no elements.
  fresh.dusk.invalid = 1;
  fresh.postRenderEffects.clear();
  LoadWorld(fresh, SaveWorld(plain, true));
  EXPECT_TRUE(fresh.postRenderEffects.empty());
}

TEST_F(SaveGameTest, AWorldComesBackAtItsIdsWithWallsLightsEventsMapsAndReferences) {
  PrepareWorld(world);
  WorldElem* a = AddElement(100.0f, 100.0f, 10.0f, "crate");
  WorldElem* b = AddElement(300.0f, 100.0f, 10.0f, "barrel");
  WorldElem* c = AddElement(500.0f, 100.0f, 10.0f, "chest");
  CreatureObj* orc = AddCreature(700.0f, 700.0f, 4);
  world.DelObj(b->objectId, false);             // removed: its id stays free
  a->SetPos(150.0f, 160.0f);                    // moved
  WorldElem* d = AddElement(900.0f, 900.0f, 10.0f, "added");  // takes the freed id
  // The orc was added after a and c and has the higher id. A load that goes through the ids in
  // order meets these references before the orc exists, so they can be resolved only after the
  // elements are made.
  c->SetCreator(orc);
  c->experienceReceiver = orc;
  WorldElem::AttachChild(orc, a);
  const int wallId = AddWall({0.0f, 0.0f}, {256.0f, 0.0f});
  world.GetWallChecked(wallId)->onUse = "door.txt";
  VSD_LightSource torch;
  torch.cfgID = "torch";
  torch.x = 64.0f;
  torch.y = 64.0f;
  torch.red = 10;
  const int lightId = world.AddLight(torch);
  world.ambientColor = {0.1f, 0.2f, 0.3f};
  world.onHeroDie = "die.txt";
  world.forcedMusic = "battle";
  // Visibility is saved as one byte and cut, not rounded: 0.999 * 255 = 254.7 becomes 254, and
  // comes back as 254 / 255, about 0.996. Rounding would give 1.
  world.floorVertices[4].visibility = 0.999f;
  world.exploredFlags[3] = 1;
  world.fogTexels[1] = 200;
  world.AddEvent(WorldEvent(WorldEvent::kRunScript, "abc", 3, 12.5));
  world.AddEvent(WorldEvent(WorldEvent::kResumeScript, nullptr, 0));
  const int ids[] = {a->objectId, c->objectId, orc->objectId, d->objectId};
  const Vec2 aPos = a->GetPos();

  const std::vector<uint8_t> bytes = SaveWorld(world, false);
  WorldCtrl fresh;
  PrepareWorld(fresh);
  LoadWorld(fresh, bytes);

  EXPECT_EQ(fresh.GetElementCount(), 4);
  // The ids are asserted before use because GetObj throws for an id that names no element.
  for (int id : ids) ASSERT_TRUE(fresh.IsObj(id)) << id;
  EXPECT_STREQ(fresh.GetObj(d->objectId)->cfgID.CStr(), "added");
  WorldElem* a2 = fresh.GetObj(ids[0]);
  WorldElem* c2 = fresh.GetObj(ids[1]);
  WorldElem* orc2 = fresh.GetObj(ids[2]);
  EXPECT_EQ(orc2->elementType, kElemCreature);
  // The type alone is not enough: the object must have been built as a CreatureObj, or its further
  // fields would have had no place to go.
  EXPECT_NE(dynamic_cast<CreatureObj*>(orc2), nullptr);
  EXPECT_EQ(c2->creator.Get(), orc2);
  EXPECT_EQ(c2->experienceReceiver.Get(), orc2);
  EXPECT_EQ(a2->GetParent(), orc2);
  EXPECT_NEAR(a2->GetPos().x, aPos.x, 0.01f);
  EXPECT_NEAR(a2->GetPos().y, aPos.y, 0.01f);
  // An identifier matches on id and tag together, so both must survive for stored identifiers to
  // find the element again.
  EXPECT_EQ(a2->MyRnd, a->MyRnd);
  EXPECT_FALSE(fresh.IsObj(3) && fresh.GetObj(3)->cfgID.EqualsNoCase("barrel"));

  ASSERT_TRUE(fresh.IsWall(wallId));
  EXPECT_STREQ(fresh.GetWallChecked(wallId)->onUse.CStr(), "door.txt");
  EXPECT_EQ(fresh.GetWallChecked(wallId)->end.x, 256.0f);
  EXPECT_EQ(fresh.GetWallChecked(wallId)->elementType, kElemWall);
  ASSERT_NE(fresh.GetLight(lightId), nullptr);
  EXPECT_EQ(fresh.GetLight(lightId)->red, 10);
  EXPECT_STREQ(fresh.GetLight(lightId)->cfgID.CStr(), "torch");

  EXPECT_FLOAT_EQ(fresh.ambientColor.y, 0.2f);
  EXPECT_STREQ(fresh.onHeroDie.CStr(), "die.txt");
  EXPECT_STREQ(fresh.forcedMusic.CStr(), "battle");
  EXPECT_FLOAT_EQ(fresh.floorVertices[4].visibility, 254.0f / 255.0f);
  EXPECT_EQ(fresh.exploredFlags[3], 1);
  EXPECT_EQ(fresh.fogTexels[1], 200);
  // The pending script call comes back; the resumption of a reset script does not.
  ASSERT_EQ(fresh.worldEvents.GetCount(), 1);
  EXPECT_EQ(fresh.worldEvents.GetAt(0)->type, WorldEvent::kRunScript);
  EXPECT_EQ(fresh.worldEvents.GetAt(0)->dueTime, 12.5);
  EXPECT_EQ(std::memcmp(fresh.worldEvents.GetAt(0)->data, "abc", 3), 0);
  EXPECT_TRUE(LogHas("LoadLevelFromSaveGame: "));
}

TEST_F(SaveGameTest, TheSavePredicatesChooseProjectilesAndPlayerCharacters) {
  PrepareWorld(world);
  // A projectile names its shot by the action and the shot's index.
  auto addBolt = [](WorldCtrl& into) {
    ActionEntry* bolt = into.actionEntries.Insert("Bolt");
    bolt->name = "Bolt";
    ActionShot* record = bolt->shots.GetSlot(bolt->shots.Add());
    // Owner and index are what the saved name of a shot is made from, here action "Bolt" and index
    // 0.
    record->owner = bolt;
    record->listIndex = 0;
    return record;
  };
  auto* shot = new Projectile;
  shot->shot = addBolt(world);
  world.AddObj(shot, 0, false);
  CreatureObj* hero = AddCreature(200.0f, 200.0f, 1, 16.0f, "hero");
  hero->playerCharacter = true;
  AddElement(300.0f, 300.0f);
  for (bool saveGame : {false, true}) {
    SCOPED_TRACE(saveGame);
    WorldCtrl fresh;
    PrepareWorld(fresh);
    // The loading world needs its own "Bolt" before the load, since the projectile's shot is
    // looked up there. The pointer found must be this record, not the one in the saved world.
    const ActionShot* freshRecord = addBolt(fresh);
    LoadWorld(fresh, SaveWorld(world, saveGame));
    // With true all three come back: projectile, hero and plain element. With false only the plain
    // one does.
    EXPECT_EQ(fresh.GetElementCount(), saveGame ? 3 : 1);
    EXPECT_EQ(fresh.IsObj(shot->objectId), saveGame);
    if (saveGame) {
      auto* back = dynamic_cast<Projectile*>(fresh.GetObj(shot->objectId));
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->shot, freshRecord);
    }
    EXPECT_EQ(fresh.IsObj(hero->objectId), saveGame);
  }
}

TEST_F(SaveGameTest, DoNotSaveElementsAreWrittenAsTheirWorldIdOnly) {
  PrepareWorld(world);
  WorldElem* held = AddElement(100.0f, 100.0f, 10.0f, "statue");
  held->doNotSave = 1;
  held->worldID = "statue1";
  held->onUse = "not written";
  WorldElem* nameless = AddElement(120.5f, 99.5f, 10.0f, "rock");
  nameless->doNotSave = 1;
  const std::vector<uint8_t> bytes = SaveWorld(world, false);
  // An element without a worldID could not be found again by a marker, so it is reported and
  // written in full. The message rounds halves up: 120.5 and 99.5 read as 121/100.
  EXPECT_TRUE(LogHas("'DoNotSave=1'-object without worldID (rock at targetPos 121/100)"));
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("statue1"), std::string::npos);
  // The script name is part of a full record, so its absence shows that only the marker was
  // written for the statue.
  EXPECT_EQ(text.find("not written"), std::string::npos);

  // Without a controller nothing holds the element back: the marker restores nothing.
  WorldCtrl fresh;
  PrepareWorld(fresh);
  LoadWorld(fresh, bytes);
  EXPECT_TRUE(LogHas("'DoNotSave=1'-object with worldID statue1 not found"));
  EXPECT_EQ(fresh.GetElementCount(), 1);
  EXPECT_STREQ(fresh.GetObj(nameless->objectId)->cfgID.CStr(), "rock");
}

TEST_F(SaveGameTest, CorruptWorldPartsAreRefusedWithTheirMessage) {
  PrepareWorld(world);
  AddElement(100.0f, 100.0f);
  AddElement(200.0f, 100.0f);
  AddWall({0.0f, 0.0f}, {100.0f, 0.0f});
  VSD_LightSource light;
  world.AddLight(light);
  const std::vector<uint8_t> good = SaveWorld(world, false);

  // Offsets of the world part's fields, found in the good bytes.
  // version, size, light, OnHeroDie, music, preloads, countdown, the three maps
  const size_t mapsEnd = 2 + 4 + 36 + 4 + 4 + 4 + 12 + 9 + 4 + 4;
  // With the 2 x 2 maps the sum is 83, so the event count lies at 83, the wall count at 87, the
  // first wall's id at 91 and its marker at 95. This holds because the saved world has no events.
  const size_t eventsAt = mapsEnd, wallsAt = eventsAt + 4, wallIdAt = wallsAt + 4;
  auto patched = [&](size_t at, uint32_t value) { return Patched(good, at, value); };
  struct Case {
    // The message is searched for as a part of the error text. An empty one is found in any text,
    // so such a case asks only for a refusal by ErrorMsg.
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // The size holds width and height in 16 bits each, so 0x00030003 claims 3 x 3 tiles against the
  // prepared 2 x 2. The counts and the id claim far more than the file or the level holds.
  std::vector<Case> cases = {
      {"level size", patched(2, 0x00030003u), "Level data does not match vsd"},
      {"event count", patched(eventsAt, 0x7FFFFFFFu), "Invalid savegame"},
      {"wall count", patched(wallsAt, 0x10000000u), "Invalid savegame"},
      {"wall id", patched(wallIdAt, 0x00FFFFFFu), "Invalid savegame (invalid id"},
      {"wall marker", patched(wallIdAt + 4, 0x4321u), "Invalid savegame (wrong id), last wall cfgID:"},
  };
  {
    // The wall's end (100, 0) after its start (0, 0), in the wall's own record (the second
    // time the corners appear), moved far beyond any level.
    const float corners[4] = {0.0f, 0.0f, 100.0f, 0.0f}, far = 1e30f;
    uint8_t pattern[sizeof corners];
    std::memcpy(pattern, corners, sizeof corners);
    auto at = std::search(good.begin() + long(wallIdAt), good.end(), pattern, pattern + sizeof pattern);
    ASSERT_NE(at, good.end());
    // The search resumes one byte behind the first match to reach the second. The assertion above
    // is needed for that, as stepping past the end would not be valid.
    at = std::search(at + 1, good.end(), pattern, pattern + sizeof pattern);
    ASSERT_NE(at, good.end());
    std::vector<uint8_t> bytes = good;
    // Eight bytes skip the two floats of the start, so the value replaces the x of the wall's end.
    std::memcpy(&bytes[size_t(at - good.begin()) + 8], &far, 4);
    cases.push_back({"wall far away", bytes, "Invalid wall position in savegame"});
  }
  // The cuts fall inside the two-byte version, one byte into the light values, halfway through the
  // event count, halfway through the first wall id, in the middle of the file and one byte before
  // its end.
  for (size_t cut : {size_t(1), size_t(7), mapsEnd + 2, wallIdAt + 2, good.size() / 2, good.size() - 1})
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), ""});
  {
    std::vector<uint8_t> bytes = good;
    // The version is stored low byte first. 276 is 0x0114, and its high byte 0x01 is already in
    // place from the current version; 234 is 0x00EA, so that case has to set both bytes.
    bytes[0] = 0x14;  // version 276
    cases.push_back({"newer version", bytes, "Unknown savegame version 276"});
    bytes[0] = 0xEA;  // version 234
    bytes[1] = 0x00;
    cases.push_back({"obsolete version", bytes, "Internal error: can not load obsolete save game"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new world, so whatever a refused load has left behind cannot influence the
    // next one.
    WorldCtrl fresh;
    PrepareWorld(fresh);
    bool refused = false;
    try {
      LoadWorld(fresh, c.bytes);
    } catch (const ErrorMsg& e) {
      refused = true;
      EXPECT_NE(std::string(e.message).find(c.message), std::string::npos) << e.message;
    }
    EXPECT_TRUE(refused);
  }
  // The good bytes still load.
  WorldCtrl fresh;
  PrepareWorld(fresh);
  LoadWorld(fresh, good);
  EXPECT_EQ(fresh.GetElementCount(), 2);
}

TEST_F(SaveGameTest, AnElementIdTableNamingOneIdTwiceIsRefused) {
  PrepareWorld(world);
  AddElement(100.0f, 100.0f);
  AddElement(200.0f, 100.0f);
  std::vector<uint8_t> bytes = SaveWorld(world, false);
  // No events and no walls: the hero id, the count and the two ids follow the maps.
  const size_t idsAt = 2 + 4 + 36 + 4 + 4 + 4 + 12 + 9 + 4 + 4 + 4 + 4 + 4 + 4;
  int32_t first, second;
  std::memcpy(&first, &bytes[idsAt], 4);
  std::memcpy(&second, &bytes[idsAt + 4], 4);
  // These two assertions also guard the offset: if the layout in front of the table changes, the
  // test stops here instead of overwriting some other field.
  ASSERT_EQ(first, 0);
  ASSERT_EQ(second, 1);
  std::memcpy(&bytes[idsAt + 4], &first, 4);
  WorldCtrl fresh;
  PrepareWorld(fresh);
  EXPECT_THROW(LoadWorld(fresh, bytes), ErrorMsg);
  // The table now reads 0, 0. The count of 0 shows that the whole table is checked first, so not
  // even the valid first entry leads to an element.
  EXPECT_EQ(fresh.GetElementCount(), 0) << "refused before any element is made";
  EXPECT_TRUE(LogHas("Invalid savegame (invalid id 0)"));
}

TEST_F(SaveGameTest, ALevelThatStillHoldsElementsIsNotLoadedOver) {
  PrepareWorld(world);
  AddElement(100.0f, 100.0f);
  const std::vector<uint8_t> bytes = SaveWorld(world, false);
  // The world is loaded from its own bytes, which fit it in every respect. The element still in it
  // is the reason for the refusal.
  EXPECT_THROW(LoadWorld(world, bytes), ErrorMsg);
  EXPECT_TRUE(LogHas("Level not cleaned!"));
}

}  // namespace
