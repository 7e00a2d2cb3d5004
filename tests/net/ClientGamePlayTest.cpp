// The client carrying out what the server tells of its world while the game runs: packets of
// the game-play kinds go in over an in-memory connection and the client's world is read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/File.h"
#include "core/Log.h"
#include "game/data/Item.h"
#include "net/GameNetworkNode.h"
#include "world/control/WorldCtrl.h"
#include "world/control/WorldEvent.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "tests/net/FakeLink.h"
#include "tests/net/LinkedClientNode.h"
#include "tests/net/TestNode.h"

namespace {

// A client in the running game over an in-memory TCP connection 1, with a world of 8 x 8
// cells of 100 units.
class PlayNode : public LinkedClientNode {
 public:
  // The log level is raised on the node and in the log functions so that the "NetRec" and
  // "NetSend" lines the tests search for are written. The grid is built before its cells are
  // activated, and the node starts in the running game; tests about other states change the state
  // afterwards.
  PlayNode() {
    logNetworkTraffic = 2;
    SetLogNetworkTraffic(2);
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
    world.tileW = world.tileH = 100.0f;
    SetConnectionState(eRunningGame);
  }
  // Hands the packet to connection 1 and processes it in the same call, so the world can be
  // checked as soon as this returns.
  void Receive(const std::vector<uint8_t>& packet) {
    link.Receive(1, packet);
    ReceivePackets();
  }
  // Tells a unit that was skipped from a packet that was refused: a skipped unit leaves the
  // connection open, while an impossible id, as in the AddObject test, closes it.
  bool Connected() { return link.connections[1].open; }
  using GameNetworkNode::gameClock;
  // An element of the world at (x, y) with the tag.
  template <class E = WorldElem>
  E* Add(float x, float y, int32_t tag) {
    // The world takes the element before the tag and place are set, so the tag a test passes is
    // the one Id() reports afterwards. Tests do not delete what they get from here.
    E* element = new E();
    world.AddObj(element, 0, false);
    element->MyRnd = tag;
    element->SetPos(x, y);
    return element;
  }
};


ObjIdentifier Id(const WorldElem* element) { return WorldCtrl::MakeObjIdentifier(element); }


// The angle travels in packed form and loses some precision, which is why the tests compare it
// within 1e-3 while x and y are compared as floats.
NetMsg::PosUpdate Pos(ObjIdentifier obj, float x, float y, float angle = 0.5f) {
  NetMsg::PosUpdate unit;
  unit.obj = obj;
  unit.x = x;
  unit.y = y;
  unit.packedAngle = PackFloat(angle);
  return unit;
}

// A near position becomes a target that the element approaches over a number of server frames plus
// 0.05 seconds: 3 / 30 + 0.05 = 0.15 for an ordinary element, 1 / 30 + 0.05 = 0.083 for a player's
// character, 3 / 20 + 0.05 = 0.2 at 20 frames a second. A distance of 600 is taken at once.
TEST(ClientGamePlayTest, PositionsBlendOverTheServersFrameOrJumpWhenFar) {
  struct Case {
    const char* name;
    float dx;          // distance from the element's place, in units of 100
    bool player;
    float serverRate;  // 0: no ServerInfo yet
    bool jumps;
    float blend;
  };
  const Case cases[] = {
      {"two units away blends over three server frames", 200.0f, false, 0.0f, false, 3.0f / 30.0f + 0.05f},
      {"a player's character over one", 200.0f, true, 0.0f, false, 1.0f / 30.0f + 0.05f},
      {"the server's own frame rate", 200.0f, false, 20.0f, false, 3.0f / 20.0f + 0.05f},
      {"six units away is taken at once", 600.0f, false, 0.0f, true, 0.0f},
  };
  for (const Case& c : cases) {
    // A fresh node for each case, so no target or remaining time carries over from the one before.
    PlayNode node;
    // With 0 the node keeps its own default, which the expected times show to be 30 frames a
    // second.
    if (c.serverRate > 0.0f) node.serverMaxFrameRate = c.serverRate;
    WorldElem* element = c.player ? node.Add<CreatureObj>(100, 100, 7) : node.Add(100, 100, 7);
    if (c.player) static_cast<CreatureObj*>(element)->playerCharacter = true;
    node.Receive(PacketOf(std::vector{Pos(Id(element), 100 + c.dx, 100, 1.0f)}));
    EXPECT_FLOAT_EQ(element->syncPlacement.target.x, 100 + c.dx) << c.name;
    EXPECT_NEAR(element->syncPlacement.targetAngle, 1.0f, 1e-3f) << c.name;
    if (c.jumps) {
      EXPECT_FLOAT_EQ(element->GetPos().x, 100 + c.dx) << c.name;
      EXPECT_FLOAT_EQ(element->syncPlacement.remaining, 0.0f) << c.name;
    } else {
      // Receiving the packet does not move the element yet; UpdateSyncMotion does that as time
      // passes.
      EXPECT_FLOAT_EQ(element->GetPos().x, 100.0f) << c.name;
      EXPECT_NEAR(element->syncPlacement.remaining, c.blend, 1e-6f) << c.name;
    }
  }
}

TEST(ClientGamePlayTest, TheHeroOnItsWayToTheServersPlacementTellsTheServerNothing) {
  PlayNode node;
  auto* hero = node.Add<CreatureObj>(100, 100, 3);
  hero->playerCharacter = true;
  node.SetMainCharacter(hero);
  // 200 units away is near enough to blend, so the hero is left under way, which the rest of the
  // test depends on.
  node.Receive(PacketOf(std::vector{Pos(Id(hero), 300, 100, 0.0f)}));
  node.link.connections[1].committed.clear();
  // Half way there: the places on the way are the server's own.
  hero->UpdateSyncMotion(hero->syncPlacement.remaining / 2.0f);
  // Shows that the hero really is between the two places; at either end the check below would
  // prove nothing about the way.
  ASSERT_GT(hero->GetPos().x, 100.0f);
  ASSERT_LT(hero->GetPos().x, 300.0f);
  EXPECT_FALSE(node.SendPositionIfMoved(hero));
  // Moved by the client's own game on the way: that is news, and the smoothing ends.
  hero->SetPos(150, 400);
  EXPECT_TRUE(node.SendPositionIfMoved(hero));
  EXPECT_FLOAT_EQ(hero->syncPlacement.remaining, 0.0f);
  // The new place has been told already, so a second call finds nothing to send.
  EXPECT_FALSE(node.SendPositionIfMoved(hero));
}

TEST(ClientGamePlayTest, PositionsOfElementsThatAreNotThereAreSkippedQuietly) {
  PlayNode node;
  WorldElem* element = node.Add(100, 100, 7);
  // Right id, wrong tag: 8 instead of 7. The tag guards against an id that has meanwhile passed to
  // another element.
  ObjIdentifier wrongTag = Id(element);
  wrongTag.MyRnd = 8;
  // Three ids that name no element: one unused, one negative and one far beyond the ids in use.
  // None may lead to a lookup outside the element list.
  const ObjIdentifier nobody{55, 1}, negative{-7, 0}, beyond{1 << 30, 0};
  NetMsg::PosUpdate notANumber = Pos(Id(element), std::nanf(""), 100);
  // Every unit names nothing usable but the last: the last is still applied.
  node.Receive(PacketOf(std::vector{Pos(nobody, 1, 1), Pos(negative, 1, 1), Pos(beyond, 1, 1), Pos(wrongTag, 1, 1),
                                    notANumber, Pos(Id(element), 900, 100)}));
  EXPECT_TRUE(node.Connected());
  // 900 lies 800 units from the start, far enough to be taken at once, so the place can be read
  // without letting time pass.
  EXPECT_FLOAT_EQ(element->GetPos().x, 900.0f);
  EXPECT_FALSE(LogHas("Invalid ObjIdentifier"));
}

TEST(ClientGamePlayTest, CreatureValuesFromTheServer) {
  PlayNode node;
  auto* creature = node.Add<CreatureObj>(100, 100, 3);
  creature->SetMaxHealth(100.0f);
  creature->SetHealth(80.0f);
  creature->mana = 20.0f;
  creature->level = 1;
  WorldElem* stone = node.Add(200, 200, 4);

  NetMsg::SetHealth health;
  health.creature = Id(creature);
  health.health = 42.5f;
  // The refused units go into the packet ahead of the good one. That the health still becomes 42.5
  // shows that a bad unit is skipped and the rest of the packet is read.
  NetMsg::SetHealth healthOfAStone = health;
  healthOfAStone.creature = Id(stone);
  NetMsg::SetHealth healthNaN = health;
  healthNaN.health = std::nanf("");
  node.Receive(PacketOf(std::vector{healthOfAStone, healthNaN, health}));
  EXPECT_FLOAT_EQ(creature->GetHealth(), 42.5f);
  EXPECT_TRUE(LogHas("NetRec: invalid SetHealth objID:" + std::to_string(stone->objectId)));
  EXPECT_TRUE(LogHas("NetRec: SetHealth creature:" + std::to_string(creature->objectId) + " health:42.5"));

  struct ManaCase {
    float amount, left;
  };
  // The cases run in this order on one creature that starts with 20: 20 - 5 leaves 15, 50 more
  // stops at 0, and neither a negative amount nor a NaN moves it from there. A negative amount
  // must not give mana back.
  const ManaCase manaCases[] = {{5.0f, 15.0f}, {50.0f, 0.0f}, {-10.0f, 0.0f}, {std::nanf(""), 0.0f}};
  for (const ManaCase& c : manaCases) {
    NetMsg::SubtractMana mana;
    mana.creature = Id(creature);
    mana.amount = c.amount;
    node.Receive(PacketOf(std::vector{mana}));
    EXPECT_FLOAT_EQ(creature->mana, c.left) << c.amount;
  }

  NetMsg::GainXP xp;
  xp.creature = Id(creature);
  xp.experience = 12.0f;
  // The amount received is added to what the creature has, so the check starts from the value
  // before the packet.
  const float before = creature->GetExperience();
  node.Receive(PacketOf(std::vector{xp}));
  EXPECT_FLOAT_EQ(creature->GetExperience(), before + 12.0f);

  NetMsg::CharLevelChange level;
  level.creature = Id(creature);
  level.level = 4;
  NetMsg::CharLevelChange levelOfNobody = level;
  levelOfNobody.creature = ObjIdentifier{77, 0};
  node.Receive(PacketOf(std::vector{levelOfNobody, level}));
  EXPECT_EQ(creature->GetLevel(), 4);
  EXPECT_TRUE(LogHas("NetRec: invalid char level change objID:77"));
  EXPECT_TRUE(node.Connected());
}

TEST(ClientGamePlayTest, OtherPlayersHealthIsKeptForRegisteredPlayersOnly) {
  PlayNode node;
  auto* fellow = node.Add<CreatureObj>(100, 100, 3);
  auto* monster = node.Add<CreatureObj>(300, 100, 4);
  // Registers the fellow alone; the monster is a creature too but has no entry, so its state is
  // reported as invalid and kept nowhere.
  node.AddPlayerInfo(fellow);
  auto state = [](CreatureObj* c, uint16_t fraction) {
    NetMsg::HealthState unit;
    unit.creature = Id(c);
    unit.fraction = fraction;
    return unit;
  };
  node.Receive(PacketOf(std::vector{state(monster, 0x1234), state(fellow, 0x8000)}));
  // An ASSERT because the next line indexes the list.
  ASSERT_EQ(node.playerInfos.size(), 1u);
  EXPECT_EQ(node.playerInfos[0].health, 0x8000);
  EXPECT_TRUE(LogHas("NetRec: invalid health state objID:" + std::to_string(monster->objectId)));
}

// The two layers are judged separately: a move cycle of 451 is refused with a warning while action
// 12 in the same unit still starts, and the other way round. A move of -1 means no change and
// gives no warning.
TEST(ClientGamePlayTest, AnimationCyclesOutOfRangeWarnAndTheOtherLayerStillStarts) {
  struct Case {
    int32_t move, action;
    int32_t moveRow, actionRow;  // rows the channels show afterwards; -1 untouched
    const char* warning;
  };
  const Case cases[] = {
      {451, 12, -1, 12, "invalid move anicycle ID received: 451"},
      {7, 0x3FFF, 7, -1, "invalid action anicycle ID received: 16383"},
      {-1, 20, -1, 20, nullptr},
  };
  for (const Case& c : cases) {
    PlayNode node;
    auto* creature = node.Add<CreatureObj>(100, 100, 3);
    NetMsg::AnicycleUpdate unit;
    unit.creatureId = creature->objectId;
    // -1 is sent as it is, while other values are cut to 14 bits. So 0x3FFF arrives as 16383, an
    // id out of range, and not as the -1 that stands for no change.
    unit.moveCycle = c.move < 0 ? int16_t(-1) : int16_t(c.move & 0x3FFF);
    unit.moveValue = PackFloat(1.0f);
    unit.actionCycle = int16_t(c.action & 0x3FFF);
    unit.actionValue = PackFloat(2.0f);
    node.Receive(PacketOf(std::vector{unit}));
    EXPECT_EQ(creature->fadeChannels[0].GetCurrentRow(), c.moveRow) << c.move;
    EXPECT_EQ(creature->fadeChannels[1].GetCurrentRow(), c.actionRow) << c.action;
    if (c.warning) {
      EXPECT_TRUE(LogHas(c.warning)) << c.warning;
    }
  }
}

TEST(ClientGamePlayTest, DeletionsOfObjectsAndWallsAndTheSyncsTheyAnswer) {
  PlayNode node;
  WorldElem* stone = node.Add(100, 100, 4);
  auto* fellow = node.Add<CreatureObj>(200, 100, 5);
  fellow->playerCharacter = true;
  node.AddPlayerInfo(fellow);
  auto* hero = node.Add<CreatureObj>(300, 100, 6);
  node.SetMainCharacter(hero);
  // The ids are noted first because the packet deletes some of these elements, after which their
  // pointers must not be read.
  const int32_t stoneId = stone->objectId, fellowId = fellow->objectId, heroId = hero->objectId;
  // Fills in the id, type and mode and leaves the tag and the requested flag at the unit's
  // defaults; the answer further down sets both itself.
  auto del = [](int32_t id, int16_t type, uint8_t mode) {
    NetMsg::DeleteObject unit;
    unit.obj.id = id;
    unit.obj.type = type;
    unit.mode = mode;
    return unit;
  };
  node.Receive(PacketOf(std::vector{del(stoneId, kElemGeneric, 0), del(fellowId, kElemCreature, 1),
                                    del(heroId, kElemCreature, 0), del(999, kElemGeneric, 0), del(-5, kElemGeneric, 0)}));
  EXPECT_EQ(node.GetWorld().GetObjSafe(stoneId, nullptr, false), nullptr);
  EXPECT_EQ(node.GetWorld().GetObjSafe(fellowId, nullptr, false), nullptr);
  // Deleting a registered player's character takes its player entry along, so no entry is left
  // that refers to a deleted creature.
  EXPECT_TRUE(node.playerInfos.empty());
  // The client's own character stays until its level goes.
  EXPECT_EQ(node.GetWorld().GetObjSafe(heroId, nullptr, false), hero);
  EXPECT_TRUE(LogHas("NetRec: delete objID:" + std::to_string(stoneId)));
  EXPECT_TRUE(LogHas("NetRec: invalid delete objID:" + std::to_string(heroId)));
  EXPECT_TRUE(LogHas("NetRec: invalid delete objID:999"));
  EXPECT_TRUE(LogHas("NetRec: invalid delete objID:-5"));

  // A deletion that answers a request counts as its sync; the count never goes below zero.
  node.SetConnectionState(GameNetworkNode::eLevelLoadedReported);
  NetMsg::ObjectChecksums checksum;
  checksum.obj = {40, 1040, kElemGeneric};
  node.Receive(PacketOf(std::vector{checksum}));
  node.Receive(PacketOf(std::vector{NetMsg::ObjectChecksumsFinished{}}));
  ASSERT_EQ(node.GetSyncsToReceive(), 1);
  node.SetConnectionState(GameNetworkNode::eRunningGame);
  NetMsg::DeleteObject answer = del(40, kElemGeneric, 0);
  // The tag must be the one from the checksum, 1040, so that the answer is matched to the request
  // for element 40.
  answer.obj.MyRnd = 1040;
  answer.requested = 1;
  NetMsg::DeleteWall wall;
  // Wall 12 does not exist, yet the unit is marked as an answer. The first answer takes the count
  // from 1 to 0, and this one must leave it at 0 rather than at -1.
  wall.wall = {12, 0, kElemWall};
  wall.requested = 1;
  node.Receive(PacketOf(std::vector{answer}));
  node.Receive(PacketOf(std::vector{wall}));
  EXPECT_EQ(node.GetSyncsToReceive(), 0);
  EXPECT_TRUE(node.GetRequestedSyncList().empty());
  EXPECT_TRUE(LogHas("NetRec: invalid delete wall:12"));
}

TEST(ClientGamePlayTest, KillsAndRevivals) {
  PlayNode node;
  auto* monster = node.Add<CreatureObj>(100, 100, 3);
  monster->SetMaxHealth(50.0f);
  monster->SetHealth(50.0f);
  auto* fellow = node.Add<CreatureObj>(200, 100, 4);
  fellow->playerCharacter = true;
  fellow->dead = 1;
  NetMsg::CreatureKilled killed;
  killed.creature = Id(monster);
  NetMsg::CreatureKilled killedWrongTag = killed;
  killedWrongTag.creature.MyRnd = 99;
  node.Receive(PacketOf(std::vector{killedWrongTag}));
  // The queue is worked off before the negative check as well; otherwise a kill that was merely
  // waiting there would go unnoticed.
  node.GetWorld().ProcessWorldEventQueue();
  EXPECT_FALSE(monster->IsDead());
  node.Receive(PacketOf(std::vector{killed}));
  node.GetWorld().ProcessWorldEventQueue();
  EXPECT_TRUE(monster->IsDead());
  // A repeated message kills nothing a second time.
  node.Receive(PacketOf(std::vector{killed}));
  EXPECT_TRUE(node.Connected());

  struct ReviveCase {
    int32_t controlType;
    uint8_t deadAfter;
  };
  // The order matters because both cases use the same dead creature. Control type 3 has to come
  // first and leave it dead; after type 1 has stood it up, the first case could no longer be told
  // apart.
  for (const ReviveCase& c : {ReviveCase{3, 1}, ReviveCase{1, 0}}) {
    NetMsg::ReviveCreature revive;
    revive.creature = Id(fellow);
    revive.controlType = c.controlType;
    node.Receive(PacketOf(std::vector{revive}));
    EXPECT_EQ(fellow->dead, c.deadAfter) << c.controlType;
  }
}

TEST(ClientGamePlayTest, ScriptsFromTheServerRunWithTheClientsRights) {
  PlayNode node;
  NetMsg::RunScript script;
  for (int i = 0; i < 8; ++i) script.variables[size_t(i)] = 100 + i;
  script.script = "iTmp[3] = 5;";
  node.Receive(PacketOf(std::vector{script}));
  // Slot i receives 100 + i, so a shifted or swapped variable would show. The check begins at slot
  // 1.
  for (int i = 1; i < 8; ++i) EXPECT_EQ(node.GetWorld().GetScriptObject(i), 100 + i);
  EXPECT_TRUE(LogHas("NetRec: RunScript iTmp[3] = 5;"));
  EXPECT_TRUE(node.Connected());
}

TEST(ClientGamePlayTest, LateScriptFunctionsAndShotsAreDroppedAndDrawTheClock) {
  struct Case {
    float sentAt;
    uint8_t runWhenLate;
    bool dropped;
  };
  // With the clock at 100, a call sent at 98.5 is 1.5 seconds old and is dropped unless
  // runWhenLate is set; one sent at 99.5 is half a second old and is still in time.
  const Case cases[] = {{98.5f, 0, true}, {98.5f, 1, false}, {99.5f, 0, false}};
  for (const Case& c : cases) {
    PlayNode node;
    node.gameClock = 100.0;
    // A negative target means that none is set. Dropping a late call sets one, so the sign tells
    // afterwards whether the call was dropped.
    node.serverTimeTarget = -1.0;
    NetMsg::RunScriptFunction call;
    // The name belongs to no function, so a call that is let through changes nothing, and it must
    // not cost the connection either.
    call.function = "SetNothingAtAll";
    call.owner.id = -1;
    call.time = c.sentAt;
    call.runWhenLate = c.runWhenLate;
    call.arguments = {NetMsg::ScriptValue{1, 3, 0.0, ""}, NetMsg::ScriptValue{3, 0, 0.0, "x"}};
    node.Receive(PacketOf(std::vector{call}));
    EXPECT_EQ(node.serverTimeTarget >= 0.0, c.dropped) << c.sentAt << " " << int(c.runWhenLate);
    EXPECT_TRUE(node.Connected());
  }
  // A shot of an action nobody knows, or late, fires nothing and ends nothing.
  PlayNode node;
  node.gameClock = 10.0;
  auto* shooter = node.Add<CreatureObj>(100, 100, 3);
  NetMsg::PerformActionShot shot;
  shot.action = "NoSuchAction";
  shot.shooter = Id(shooter);
  shot.time = 10.0f;
  shot.shotIndex = 0;
  shot.target = {0, 0};
  NetMsg::PerformActionShot late = shot;
  late.time = 5.0f;
  node.Receive(PacketOf(std::vector{shot}));
  // This shot is in time and fails on its unknown action alone, so the clock's target stays unset.
  // The late one below, 5 seconds behind the clock at 10, sets it to the time at which it was
  // sent.
  EXPECT_LT(node.serverTimeTarget, 0.0);
  node.Receive(PacketOf(std::vector{late}));
  EXPECT_DOUBLE_EQ(node.serverTimeTarget, 5.0);
  EXPECT_TRUE(node.Connected());
}

TEST(ClientGamePlayTest, EquipmentImagesOfOtherVersionsAreIgnored) {
  for (uint16_t version : {uint16_t(160), uint16_t(276), uint16_t(0)}) {
    PlayNode node;
    auto* creature = node.Add<CreatureObj>(100, 100, 3);
    NetMsg::SetEquipment unit;
    unit.creature = Id(creature);
    unit.slot = 0;
    // The image opens with its version, low byte first: 276 is 0x0114 and becomes the bytes 0x14,
    // 0x01. The three bytes after it are filler that must not be read as an item.
    unit.itemImage = {uint8_t(version & 0xFF), uint8_t(version >> 8), 1, 2, 3};
    node.Receive(PacketOf(std::vector{unit}));
    Inventory* slot = creature->GetEquipmentInventory(0);
    // The creature may have no inventory for the slot, in which case there is nothing that could
    // have been filled.
    if (slot) {
      EXPECT_EQ(slot->GetCount(), 0) << version;
    }
    EXPECT_TRUE(node.Connected());
  }
}

TEST(ClientGamePlayTest, AddedObjectsTakeTheServersIdTagAndPlace) {
  // Both files must exist before the load calls below. The config lists are cleared first so that
  // these two are the only files they name.
  WriteWholeFile("objects.cfg", "#post\ndesc=\"Post\"\ntype=\"event\"\nNetSync=1\n");
  WriteWholeFile("walls.cfg", "");
  PlayNode node;
  WorldCtrl& world = node.GetWorld();
  world.objectCfgFiles.Clear();
  world.objectCfgFiles.Add("objects.cfg");
  world.wallCfgFiles.Clear();
  world.wallCfgFiles.Add("walls.cfg");
  node.LoadLevelObjectCfg();
  node.LoadLevelWallCfg();
  // An element of the client's own that sits on the id the server names moves aside.
  WorldElem* own = node.Add(50, 50, 1);
  // Marks the element as one the server does not know. That lets it give up its id to the server's
  // object instead of being taken for that object.
  own->netSync = 0;
  const int32_t ownId = own->objectId;

  NetMsg::AddObject add;
  add.pos.obj = {ownId, 0};
  add.pos.x = 320.0f;
  add.pos.y = 240.0f;
  add.pos.packedAngle = PackFloat(1.5f);
  add.configId = "Post";
  add.tag = 4242;
  // Sent before the good unit: an unknown config name is reported and creates nothing, and the
  // same id can still be used by the next packet.
  NetMsg::AddObject unknown = add;
  unknown.configId = "NoSuchThing";
  node.Receive(PacketOf(std::vector{unknown}));
  EXPECT_TRUE(LogHas("None WorldElem in ReceiveNetworkData_AddObject: NoSuchThing"));
  node.Receive(PacketOf(std::vector{add}));
  WorldElem* made = world.GetObjSafe(ownId, nullptr, false);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, own);
  EXPECT_STREQ(made->cfgID.CStr(), "Post");
  // The tag comes from the unit's own tag field; the one inside pos.obj was left at 0.
  EXPECT_EQ(made->MyRnd, 4242);
  EXPECT_FLOAT_EQ(made->GetPos().x, 320.0f);
  EXPECT_FLOAT_EQ(made->GetPos().y, 240.0f);
  EXPECT_TRUE(LogHas("NetRec: add object Post to objID " + std::to_string(ownId)));
  // The client's element still exists and has moved to another id.
  EXPECT_NE(own->objectId, ownId);

  // The same element announced again (while joining and after) stays one element.
  const int32_t count = world.GetElementCount();
  // Same id, tag and config, with a place 10 units further on. The client has to recognise the
  // element: the pointer and the element count stay the same, and no loss of sync is reported.
  NetMsg::AddObject again = add;
  again.pos.x = 330.0f;
  node.Receive(PacketOf(std::vector{again}));
  EXPECT_EQ(world.GetObjSafe(ownId, nullptr, false), made);
  EXPECT_EQ(world.GetElementCount(), count);
  EXPECT_FALSE(LogHas("Game out of sync"));

  // An id beyond what an element reference holds is no server's.
  NetMsg::AddObject far = add;
  // Unlike an unknown config name, which costs one unit, an id of 33554432 ends the connection.
  far.pos.obj.id = 1 << 25;
  node.Receive(PacketOf(std::vector{far}));
  EXPECT_FALSE(node.Connected());
}


// What a client writes on connection 1 (packets sent and the one being built), as packets of
// one kind each.
std::vector<std::vector<uint8_t>> Written(PlayNode& node) {
  // Packets already sent come first and the one still being built last, which keeps the order of
  // writing. Both are emptied, so a call whose result is ignored discards what the setup wrote and
  // the next call returns just what followed.
  auto& connection = node.link.connections[1];
  std::vector<std::vector<uint8_t>> packets(connection.committed.begin(), connection.committed.end());
  if (!connection.pending.empty()) packets.push_back(connection.pending);
  connection.committed.clear();
  connection.pending.clear();
  return packets;
}

// Whether the packets are one packet of the unit's kind holding one unit, which is read.
template <class M>
bool OnlyUnitOf(const std::vector<std::vector<uint8_t>>& packets, M& unit) {
  // The length is checked before the header is decoded, so a short packet gives false and no read
  // past its end. The unit starts right behind the header and is filled in only when the kind and
  // a count of 1 match.
  if (packets.size() != 1 || packets.front().size() < size_t(kGamePacketHeaderSize)) return false;
  const auto& packet = packets.front();
  const GamePacketHeader h = GamePacketHeader::Decode(packet.data());
  if (h.kind != NetMsg::Traits<M>::kKind || h.count != 1) return false;
  return DecodeUnit(packet.data() + kGamePacketHeaderSize, packet.size() - kGamePacketHeaderSize, unit);
}

// Whether the packets are one unit of M about the creature (its id and random number), which
// is read; a failure of the test when they are not.
template <class M>
bool ExpectOnlyUnitAbout(const std::vector<std::vector<uint8_t>>& packets, const CreatureObj& creature,
                         int32_t random, M& unit) {
  // False tells the caller to stop, since the unit may not have been filled in. A wrong id or tag
  // fails the test too but still returns true, because the unit's other values can then be
  // compared.
  if (!OnlyUnitOf(packets, unit)) {
    ADD_FAILURE() << "not one unit of the kind";
    return false;
  }
  EXPECT_EQ(unit.creature.id, creature.objectId);
  EXPECT_EQ(unit.creature.MyRnd, random);
  return true;
}

TEST(ClientGamePlayTest, ARotationValueIsToldToTheServerOnlyInTheRunningGame) {
  struct Case {
    int32_t state;
    bool withCreature;
    bool sent;
  };
  const Case cases[] = {
      {GameNetworkNode::eRunningGame, true, true},
      {GameNetworkNode::eRunningGame, false, false},
      // Joining or only connected: the server does not play this creature yet.
      {8, true, false},
      {1, true, false},
      {0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    PlayNode node;
    auto* hero = node.Add<CreatureObj>(100, 100, 7);
    // Discards whatever the setup wrote, so the packets read below come from the call under test.
    Written(node);
    node.SetConnectionState(c.state);
    // A null creature must be accepted and send nothing, even in the running game.
    node.OnCreatureSetRotVal(c.withCreature ? hero : nullptr, 1.25f);
    const auto packets = Written(node);
    if (!c.sent) {
      EXPECT_TRUE(packets.empty());
      continue;
    }
    NetMsg::CreatureSetRotVal unit;
    if (!ExpectOnlyUnitAbout(packets, *hero, 7, unit)) return;
    EXPECT_FLOAT_EQ(unit.value, 1.25f);
    EXPECT_TRUE(LogHas("NetSend: CreatureSetRotVal objID:" + std::to_string(hero->objectId)));
  }
}

// Two conditions have to hold together: the creature that died is the main character, and its
// controller is of type 1, the player's. The connection state plays no part, so the notice is
// written even in state 0.
TEST(ClientGamePlayTest, TheDeathOfThePlayersOwnHeroIsToldToTheServerInAnyState) {
  struct Case {
    const char* what;
    bool ownHero, playerControlled;
    int32_t state;
    bool sent;
  };
  const Case cases[] = {
      {"own hero in the running game", true, true, GameNetworkNode::eRunningGame, true},
      {"own hero while joining", true, true, 8, true},
      {"own hero without a connection", true, true, 0, true},
      {"own hero under the AI", true, false, GameNetworkNode::eRunningGame, false},
      {"another creature", false, true, GameNetworkNode::eRunningGame, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayNode node;
    auto* hero = node.Add<CreatureObj>(100, 100, 5);
    auto* other = node.Add<CreatureObj>(300, 100, 6);
    node.SetMainCharacter(hero);
    // Both creatures share one controller, so in the case of the other creature being the main
    // character is the one difference that can hold the notice back.
    InputCtrl control(c.playerControlled ? 1 : 3);
    hero->controller = other->controller = &control;
    Written(node);
    node.SetConnectionState(c.state);
    CreatureObj* killed = c.ownHero ? hero : other;
    node.OnObjectEvent(killed, -1, -2);
    // The controller lives on the stack and is destroyed before the node. The pointers are cleared
    // here so that no creature still refers to it when the node's world is taken down.
    hero->controller = other->controller = nullptr;
    const auto packets = Written(node);
    if (!c.sent) {
      EXPECT_TRUE(packets.empty());
      continue;
    }
    NetMsg::CreatureKilled unit;
    if (!ExpectOnlyUnitAbout(packets, *hero, 5, unit)) return;
    EXPECT_TRUE(LogHas("NetSend: creature killed:" + std::to_string(hero->objectId)));
  }
}


// One packet of one unit of the kind, as a client writes it; the unit's bytes.
std::vector<uint8_t> OnlyUnit(const std::vector<std::vector<uint8_t>>& packets, uint16_t kind) {
  // After a failure the result is empty, so the caller's comparison or decoding has no packet data
  // to work on. A wrong kind or count is recorded as a failure, but the bytes are still returned.
  if (packets.size() != 1u) {
    ADD_FAILURE() << packets.size() << " packets written";
    return {};
  }
  const auto& packet = packets.front();
  if (packet.size() < size_t(kGamePacketHeaderSize)) {
    ADD_FAILURE() << "a short packet";
    return {};
  }
  const GamePacketHeader h = GamePacketHeader::Decode(packet.data());
  EXPECT_EQ(h.kind, kind);
  EXPECT_EQ(h.count, 1);
  return std::vector<uint8_t>(packet.begin() + kGamePacketHeaderSize, packet.end());
}

// A client's own dedicated server: it writes no notices to a server of its own.
class ServerNode : public PlayNode {
 public:
  // The one difference from PlayNode: the same call that writes a UseObject packet there must
  // write nothing here.
  bool IsDedicatedServer() override { return true; }
};

// Each notice the client's game gives: in which connection states it is written, to which
// bytes, and nothing otherwise.
TEST(ClientGamePlayTest, ThePlayersNoticesAreWrittenInTheirStatesOnly) {
  struct World {
    PlayNode& node;
    CreatureObj *hero, *other;
    WorldElem* chest;
  };
  struct Case {
    const char* what;
    int32_t state;
    bool dedicated;
    // Run once the packets of the setup have been discarded. The expected bytes are built after
    // it, from the same objects, so ids and tags need not be known in the table.
    std::function<void(World&)> act;
    uint16_t kind;                                  // 0: nothing is written
    std::function<std::vector<uint8_t>(World&)> unit;  // the unit's bytes
    const char* log;
  };
  const auto movement = [](World& w) {
    w.hero->SetMovement(5, 0.25f, w.other, 3, 0.0f, nullptr, nullptr, 1200.5f, 1000.25f);
  };
  // Shows where the arguments of SetMovement end up: 5 is the movement, 3 the state, 0.25 the
  // float parameter, and the last two numbers are the vector.
  const auto movementUnit = [](World& w) {
    NetMsg::CreatureSetMovement m;
    m.creatureId = w.hero->objectId;
    m.movementId = 5;
    m.state = 3;
    m.SetVector(1200.5f, 1000.25f);
    m.floatParam = 0.25f;
    m.target = Id(w.other);
    return EncodeUnit(m);
  };
  const auto action = [](World& w) { w.hero->DoAction(2, "swing", w.other, 4, 1.5f); };
  const auto actionUnit = [](World& w) {
    return EncodeUnit(NetMsg::CreatureSetAction{w.hero->objectId, 2, 4, 1.5f, Id(w.other), "swing"});
  };
  const auto use = [](World& w) { w.node.UseObject(w.chest, w.hero->objectId, 1); };
  const auto useUnit = [](World& w) {
    return EncodeUnit(NetMsg::UseObject{WorldCtrl::MakeTypedObjIdentifier(w.chest), Id(w.hero), 1});
  };
  // A pick-up enters as a world event with a raw record. The expected unit writes the same three
  // values one after another, user, object and number, so the layout on the wire does not depend
  // on how the compiler lays out the struct.
  const auto pickUp = [](World& w) {
    PickupEventRecord record{Id(w.hero), Id(w.chest), 2};
    w.node.AddNetEvent(WorldEvent(WorldEvent::kPickup, &record, int32_t(sizeof record)));
  };
  const auto pickUpUnit = [](World& w) {
    NetMsg::WorldEvent m;
    m.type = WorldEvent::kPickup;
    WireWriter out(m.data);
    out.Obj(Id(w.hero));
    out.Obj(Id(w.chest));
    out.I32(2);
    return EncodeUnit(m);
  };
  const auto levelUp = [](World& w) {
    // The hero's level is set before the notice because the node compares the two. The later case
    // that calls OnHeroLevelUp(4) without this line writes nothing: the hero has not reached 4, so
    // the level belongs to another creature.
    w.hero->level = 4;
    w.node.OnHeroLevelUp(4);
  };
  const auto levelUnit = [](World& w) { return EncodeUnit(NetMsg::CharLevelChange{Id(w.hero), 4}); };
  // Serves two purposes: a placeholder where nothing is written, and the expected bytes of the
  // restart request, which is a packet whose unit has no content.
  const auto none = [](World&) { return std::vector<uint8_t>(); };
  using K = uint16_t;
  const Case cases[] = {
      {"the hero's movement in the game", 10, false, movement, K(0x0800), movementUnit,
       "NetSend: CreatureSetMovement objID:"},
      {"the hero's movement while joining", 8, false, movement, 0, none, nullptr},
      {"another creature's movement", 10, false, [](World& w) {
         w.other->SetMovement(5, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr, 10.0f, 10.0f);
       }, 0, none, nullptr},
      {"the hero's action in the game", 10, false, action, K(0x1900), actionUnit,
       "NetSend: CreatureSetAction objID:"},
      {"the hero's action while joining", 8, false, action, 0, none, nullptr},
      {"a use, only connected", 1, false, use, K(0x1500), useUnit, "NetSend: UseObject"},
      {"a use in the game", 10, false, use, K(0x1500), useUnit, "NetSend: UseObject"},
      {"a use without a connection", 0, false, use, 0, none, nullptr},
      {"a use by a user that is gone", 10, false, [](World& w) { w.node.UseObject(w.chest, 4000, 1); }, 0, none,
       "GetObjSafe: invalid object: 4000"},
      {"the server's own use", 10, true, use, 0, none, nullptr},
      {"a pick-up, only connected", 1, false, pickUp, K(0x0D00), pickUpUnit, "NetSend: WorldEvent 5"},
      {"a pick-up without a connection", 0, false, pickUp, 0, none, nullptr},
      {"another world event", 10, false, [](World& w) {
         uint8_t mode = 0;
         w.node.AddNetEvent(WorldEvent(WorldEvent::kRestart, &mode, 1));
       }, 0, none, nullptr},
      {"a level-up, only connected", 1, false, levelUp, K(0x4100), levelUnit, "NetSend: char level change to 4"},
      {"a level-up without a connection", 0, false, levelUp, 0, none, nullptr},
      {"a level another creature reached", 10, false, [](World& w) { w.node.OnHeroLevelUp(4); }, 0, none, nullptr},
      {"a dialogue answer", 10, false, [](World& w) { EXPECT_TRUE(w.node.SendNetworkData_DialogAnswered(1)); },
       K(0x2500), [](World&) { return EncodeUnit(NetMsg::DialogAnswered{1}); }, "NetSend: dialog answered 1"},
      {"the death window's checkpoint", 10, false,
       [](World& w) { EXPECT_TRUE(w.node.SendNetworkData_LoadCheckpoint(0)); }, K(0x4200),
       [](World&) { return EncodeUnit(NetMsg::LoadCheckpoint{0}); }, "NetSend: load checkpoint 0"},
      {"the death window's restart", 10, false, [](World& w) { EXPECT_TRUE(w.node.SendNetworkData_RestartLevel()); },
       K(0x4300), none, "NetSend: restart level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Several cases expect the same log text, so a line left over from an earlier case could
    // satisfy a later one.
    ResetLog();
    std::unique_ptr<PlayNode> made(c.dedicated ? new ServerNode() : new PlayNode());
    PlayNode& node = *made;
    auto* hero = node.Add<CreatureObj>(100, 100, 5);
    auto* other = node.Add<CreatureObj>(300, 100, 6);
    WorldElem* chest = node.Add(120, 100, 9);
    hero->playerCharacter = true;
    node.SetMainCharacter(hero);
    InputCtrl control(1);
    hero->controller = other->controller = &control;
    node.SetConnectionState(c.state);
    Written(node);
    // Counted after the setup and compared after the act, so an event that the client queued for
    // itself besides telling the server would show.
    const int events = node.GetWorld().worldEvents.GetCount();
    World w{node, hero, other, chest};
    c.act(w);
    const auto packets = Written(node);
    if (c.kind == 0) {
      EXPECT_TRUE(packets.empty());
    } else {
      // Compares the whole unit byte for byte, so a field in the wrong order or of the wrong size
      // fails as well as a wrong value.
      EXPECT_EQ(OnlyUnit(packets, c.kind), c.unit(w));
      // What the server carries out is not carried out here as well.
      EXPECT_EQ(node.GetWorld().worldEvents.GetCount(), events);
    }
    if (c.log) {
      EXPECT_TRUE(LogHas(c.log)) << ReadWholeFile("logfile.txt");
    }
    // As the controller is a local of this loop, the creatures must let go of it before the node
    // is destroyed.
    hero->controller = other->controller = nullptr;
  }
}

// A drop in a network game asks the server to drop the item, with the item's record as the
// server reads it; nothing is dropped here.
TEST(ClientGamePlayTest, ADropAsksTheServerWithTheItemsRecord) {
  PlayNode node;
  auto* hero = node.Add<CreatureObj>(100, 100, 5);
  node.SetMainCharacter(hero);
  ItemBase* item = node.NewItem();
  item->itemId = "healing_potion";
  item->objId = "potion";
  item->count = 3;
  Written(node);
  const int elements = node.GetWorld().elements.GetCount();
  // The result is -1 because no element is created. The item stays with the caller, which is why
  // the test deletes it at the end.
  EXPECT_EQ(node.DropItem(item, nullptr, nullptr, 0.0f, 0.0f, 0.0f), -1);
  EXPECT_EQ(node.GetWorld().elements.GetCount(), elements);
  const std::vector<uint8_t> bytes = OnlyUnit(Written(node), 0x1300);
  NetMsg::DropItem unit;
  ASSERT_TRUE(DecodeUnit(bytes.data(), bytes.size(), unit));
  EXPECT_EQ(unit.owner, Id(hero));
  File image;
  // The received bytes are copied into a file in memory, with 16 bytes to spare, and the position
  // is set back to 0 so that reading begins where the server would begin.
  ASSERT_TRUE(image.CreateInMemory(int32_t(unit.itemImage.size()) + 16));
  ASSERT_TRUE(image.Write(unit.itemImage.data(), int32_t(unit.itemImage.size())) && image.Seek(0));
  // The version stands at the head of the image and has to be read before Load, which continues
  // from behind it.
  ASSERT_TRUE(image.ReadVersion());
  EXPECT_EQ(image.GetVersion(), kNetImageVersion);
  ItemBase* read = node.NewItem();
  ASSERT_TRUE(read->Load(image, -1, 0));
  // Load must use up the image exactly: bytes left over would mean that writer and reader disagree
  // about the record.
  EXPECT_EQ(image.GetPosition(), image.GetCurrentSize());
  EXPECT_STREQ(read->itemId.CStr(), "healing_potion");
  EXPECT_EQ(read->count, 3);
  image.Close();
  DeleteItem(read);
  DeleteItem(item);
}

// A revive on the client stands the creature up under the input controller asked for and
// tells the server, in any state; a revive the server sends for the own hero stands it up and
// goes back to no one, and an index below 0 changes nothing.
TEST(ClientGamePlayTest, ARevivedCreatureStandsUpAndOnlyTheClientsOwnReviveIsSent) {
  struct Case {
    const char* what;
    bool fromServer;
    int inputIndex;  // -2: the main input controller
    int32_t state;
    bool revived, sent;
  };
  const Case cases[] = {
      {"own hero in the running game", false, -2, GameNetworkNode::eRunningGame, true, true},
      {"own hero without a connection", false, -2, 0, true, true},
      {"an index below 0", false, -1, GameNetworkNode::eRunningGame, false, false},
      {"the server's revive of the own hero", true, -2, GameNetworkNode::eRunningGame, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayNode node;
    auto* hero = node.Add<CreatureObj>(100, 100, 5);
    auto* control = new InputCtrl();
    // The node takes the controller into its list, and the test does not delete it. The index that
    // ReviveCreature needs is asked for later with GetInputCtrlIndex.
    node.AddInputCtrl(control, 1);
    node.SetMainCharacter(hero);
    hero->health = 0.0f;
    hero->Die();
    // Dying takes the controller away from the creature. Without this check, finding the
    // controller set after the revive would not prove that the revive had set it.
    ASSERT_EQ(hero->controller, nullptr);
    // The death of the own hero may itself be told to the server, so its packets are discarded
    // before the revive is tested.
    Written(node);
    node.SetConnectionState(c.state);
    if (c.fromServer) {
      NetMsg::ReviveCreature revive;
      revive.creature = Id(hero);
      revive.controlType = 1;
      node.Receive(PacketOf(std::vector{revive}));
    } else {
      GameCtrl& game = node;  // the engine calls the revive through its controller
      // The marker -2 is replaced by the controller's real index, while -1 is passed on as it is
      // to show that a negative index leaves the hero dead and sends nothing.
      game.ReviveCreature(hero, c.inputIndex == -2 ? node.GetInputCtrlIndex(control) : c.inputIndex);
    }
    EXPECT_EQ(hero->IsDead(), !c.revived);
    const auto packets = Written(node);
    if (c.revived) {
      // The hero was brought to 0 health above, so this shows that a revive fills it up
      // completely. The main character and the player mark must also still be in place.
      EXPECT_FLOAT_EQ(hero->GetHealth(), hero->GetMaxHealth(1));
      EXPECT_EQ(hero->controller, control);
      EXPECT_EQ(node.GetMainCharacter(), hero);
      EXPECT_TRUE(hero->playerCharacter);
    }
    // Covers two outcomes: the refused index, where nothing happened, and the server's revive,
    // where the hero stands but answering would send the server its own message back.
    if (!c.sent) {
      EXPECT_TRUE(packets.empty());
      continue;
    }
    NetMsg::ReviveCreature unit;
    if (!ExpectOnlyUnitAbout(packets, *hero, 5, unit)) return;
    EXPECT_EQ(unit.controlType, 1);
    EXPECT_TRUE(LogHas("NetSend: revive creature:" + std::to_string(hero->objectId)));
  }
}

}  // namespace
