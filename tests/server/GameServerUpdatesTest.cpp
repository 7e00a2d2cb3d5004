// The per-frame updates: which elements a client is sent positions of and when, the
// last-sent state of every client, the packet limit, animation updates by distance, the
// creature actions and the time synchronisation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <algorithm>

#include "ServerTestSupport.h"
#include "tests/net/TestNode.h"
#include "world/creatures/CreatureObj.h"

namespace {

// The PosUpdate units of a record that must be a packet of them (kind 0x0100), in order.
void DecodePositions(const std::vector<uint8_t>& record, std::vector<NetMsg::PosUpdate>& units) {
  const GamePacketHeader h = HeaderOf(record);
  ASSERT_EQ(h.kind, 0x0100);
  for (int32_t i = 0; i < h.count; ++i) {
    NetMsg::PosUpdate unit;
    ASSERT_TRUE(DecodeUnit(record.data() + 12 + 18 * i, 18, unit));
    units.push_back(unit);
  }
}

// Moves every creature of the crowd step units in a heading drawn from heading.
void StepCrowd(const std::vector<CreatureObj*>& crowd, std::mt19937& random,
               std::uniform_real_distribution<float>& heading, float step) {
  for (CreatureObj* c : crowd) {
    const float a = heading(random);
    c->x += step * std::cos(a);
    c->y += step * std::sin(a);
  }
}

class UpdatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.networkUseUDP = false;
    world().ResetElementGrid(8, 8);
    world().ActivateAllCells();
    world().viewRadius = 512.0f;
  }
  WorldCtrl& world() { return server.World(); }
  // A creature at (x, y); a player's character when player is set.
  CreatureObj* AddCreature(float x, float y, bool player) {
    auto* c = new CreatureObj();
    c->x = x;
    c->y = y;
    c->playerCharacter = player;
    world().AddObj(c, 0, false);
    return c;
  }
  // A client in game whose character stands at (x, y); its TCP connection is 10 + index.
  int32_t AddPlayer(float x, float y) {
    const int32_t client = server.GetClientCount();
    server.AddClient(10, 10 + client);
    server.GetClient(client)->Player.MainCharId = AddCreature(x, y, true)->objectId;
    return client;
  }
  // The object ids of the PosUpdate units sent to the client's connection, packet by packet.
  std::vector<std::vector<int32_t>> PositionPackets(int32_t client) {
    std::vector<std::vector<int32_t>> packets;
    for (const auto& record : server.Sent(10 + client)) {
      const GamePacketHeader h = HeaderOf(record);
      if (h.kind != 0x0100) continue;
      std::vector<int32_t> ids;
      for (int32_t i = 0; i < h.count; ++i) {
        NetMsg::PosUpdate unit;
        EXPECT_TRUE(DecodeUnit(record.data() + 12 + 18 * i, 18, unit));
        ids.push_back(unit.obj.id);
      }
      packets.push_back(ids);
    }
    return packets;
  }
  std::vector<int32_t> PositionIds(int32_t client) {
    std::vector<int32_t> all;
    for (const auto& p : PositionPackets(client)) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  std::vector<uint16_t> Kinds(int32_t client) {
    std::vector<uint16_t> kinds;
    for (const auto& record : server.Sent(10 + client)) kinds.push_back(HeaderOf(record).kind);
    return kinds;
  }

  TestServer server;
};

TEST_F(UpdatesTest, ElementsAreConsideredOnTheirFramesAndPlayersEveryFrame) {
  const int32_t client = AddPlayer(1000, 1000);  // object 0
  const int32_t odd = AddCreature(1010, 1000, false)->objectId;  // object 1
  const int32_t even = AddCreature(1020, 1000, false)->objectId;  // object 2
  ASSERT_EQ(odd % 2, 1);
  ASSERT_EQ(even % 2, 0);
  struct Case {
    uint32_t frame;
    std::vector<int32_t> sent;
  } cases[] = {{0, {0, even}}, {1, {odd}}};
  for (const Case& c : cases) {
    server.m_FrameCounter = c.frame;
    server.SendPositionUpdatesToClient(client);
    auto ids = PositionIds(client);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.sent) << "frame " << c.frame;
  }
  // Nothing moved: nothing more is sent.
  server.m_FrameCounter = 2;
  server.SendPositionUpdatesToClient(client);
  server.m_FrameCounter = 3;
  server.SendPositionUpdatesToClient(client);
  EXPECT_TRUE(PositionIds(client).empty());
}

TEST_F(UpdatesTest, OnlyElementsStrictlyWithinTheRangeAreCandidates) {
  const int32_t client = AddPlayer(1000, 1000);
  CreatureObj* probe = AddCreature(0, 1000, false);
  const float edge = 1000.0f + 512.0f * 1.5f + probe->GetRadius();
  struct Case {
    float x;
    bool sent;
  } cases[] = {{edge, false}, {edge - 1.0f, true}, {edge + 100.0f, false}};
  for (const Case& c : cases) {
    server.ResetClientUpdateState(client);
    probe->x = c.x;
    server.m_FrameCounter = uint32_t(probe->objectId);  // its own frame
    server.SendPositionUpdatesToClient(client);
    const auto ids = PositionIds(client);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), probe->objectId) == 1, c.sent) << c.x;
  }
}

// At and around the edge of the range and of the position tolerance, straight and aslant, a
// hair's breadth either way: the pass decides as the rounded floor distance does.
TEST_F(UpdatesTest, TheRangeAndTheToleranceHoldToTheLastBitOfTheDistance) {
  const int32_t client = AddPlayer(1000, 1000);
  CreatureObj* probe = AddCreature(0, 1000, false);
  const float reach = 512.0f * 1.5f + probe->GetRadius();
  auto exactlyWithin = [&](float x, float y) {
    return std::hypot(1000.0f - x, 1000.0f - y) - 512.0f * 1.5f - probe->GetRadius() < 0.0f;
  };
  const float slants[] = {0.0f, 0.6f, 1.0f};
  const float nudges[] = {0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 1e-6f, -1e-6f, 3e-5f, -3e-5f};
  int within = 0, beyond = 0;
  for (float slant : slants)
    for (float nudge : nudges) {
      // A point on the circle of the reach, at this slant, moved outward by a nudge: ulps of
      // the coordinate for whole nudges, else that share of the reach.
      const float angle = slant * 0.7853982f;
      float x = 1000.0f + reach * std::cos(angle), y = 1000.0f + reach * std::sin(angle);
      if (nudge == float(int(nudge))) {
        for (int n = 0; n < std::abs(int(nudge)); ++n) x = std::nextafter(x, nudge > 0 ? 9e9f : -9e9f);
      } else {
        x += reach * nudge * std::cos(angle);
        y += reach * nudge * std::sin(angle);
      }
      server.ResetClientUpdateState(client);
      probe->x = x;
      probe->y = y;
      server.m_FrameCounter = uint32_t(probe->objectId);
      server.SendPositionUpdatesToClient(client);
      const auto ids = PositionIds(client);
      const bool sent = std::count(ids.begin(), ids.end(), probe->objectId) == 1;
      EXPECT_EQ(sent, exactlyWithin(x, y)) << "slant " << slant << " nudge " << nudge;
      (sent ? within : beyond) += 1;
    }
  // The table lies on both sides of the edge.
  EXPECT_GT(within, 3);
  EXPECT_GT(beyond, 3);

  // The same about the tolerance of a move from the place last sent.
  const float tolerance = server.posUpdateTolerance;
  for (float slant : slants)
    for (float nudge : nudges) {
      probe->x = 1100.0f;
      probe->y = 1000.0f;
      probe->angle = 0.0f;
      server.ResetClientUpdateState(client);
      ASSERT_TRUE(server.SendPositionIfMoved(probe, client));
      const float angle = slant * 0.7853982f;
      float dx = tolerance * std::cos(angle), dy = tolerance * std::sin(angle);
      if (nudge == float(int(nudge))) {
        for (int n = 0; n < std::abs(int(nudge)); ++n) dx = std::nextafter(dx, nudge > 0 ? 9e9f : -9e9f);
      } else {
        dx += tolerance * nudge * 30.0f * std::cos(angle);
        dy += tolerance * nudge * 30.0f * std::sin(angle);
      }
      probe->x = 1100.0f + dx;
      probe->y = 1000.0f + dy;
      const bool moved = std::hypot(probe->x - 1100.0f, probe->y - 1000.0f) > tolerance;
      EXPECT_EQ(server.SendPositionIfMoved(probe, client), moved) << "slant " << slant << " nudge " << nudge;
    }
}

TEST_F(UpdatesTest, EveryClientIndexKeepsItsOwnLastSentState) {
  for (int i = 0; i < 6; ++i) AddPlayer(100.0f * float(i + 1), 100.0f);
  CreatureObj* mover = AddCreature(300, 300, false);
  server.m_FrameCounter = uint32_t(mover->objectId) * 2;  // even frames are its own with n = 2
  server.SendPositionUpdates();
  for (int32_t c = 0; c < 6; ++c) server.Sent(10 + c);
  mover->x += 50.0f;
  server.SendPositionUpdates();
  for (int32_t c = 0; c < 6; ++c) {
    const auto ids = PositionIds(c);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), mover->objectId), 1) << "client " << c;
  }
  // A reset client index is sent everything again, the others nothing.
  server.ResetClientUpdateState(4);
  server.SendPositionUpdates();
  for (int32_t c = 0; c < 6; ++c) EXPECT_EQ(PositionIds(c).empty(), c != 4) << "client " << c;
}

TEST_F(UpdatesTest, MovesAndTurnsBeyondTheTolerancesAreSent) {
  const int32_t client = AddPlayer(1000, 1000);
  CreatureObj* probe = AddCreature(1100, 1000, false);
  probe->angle = 0.0f;
  ASSERT_TRUE(server.SendPositionIfMoved(probe, client));
  struct Case {
    const char* name;
    float dx, angleDegrees;
    bool sent;
  } cases[] = {
      {"still", 0.0f, 0.0f, false},
      {"within the distance", 0.9f, 0.0f, false},
      {"350 degrees is a turn of 10", 0.0f, 350.0f, true},
      {"a turn of 4 degrees", 0.0f, 4.0f, false},
      {"beyond the distance", 1.5f, 0.0f, true},
  };
  for (const Case& c : cases) {
    server.ResetClientUpdateState(client);
    probe->x = 1100.0f;
    probe->angle = 0.0f;
    ASSERT_TRUE(server.SendPositionIfMoved(probe, client));
    probe->x += c.dx;
    probe->angle = c.angleDegrees * 3.14159265f / 180.0f;
    EXPECT_EQ(server.SendPositionIfMoved(probe, client), c.sent) << c.name;
  }
}

// A player's reported position reaches the others once, by the relay, and its sender not at
// all: the position pass does not send the same place again. What every client was told of
// the character still is where the server has it, also after the server moves it itself.
TEST_F(UpdatesTest, AReportedPositionGoesOutOnceAndEveryClientKeepsTheServersPlace) {
  const int32_t walker = AddPlayer(1000, 1000), watcher = AddPlayer(1100, 1000);
  auto* hero = static_cast<CreatureObj*>(world().GetObjSafe(server.GetClient(walker)->Player.MainCharId, nullptr, true));
  std::map<int32_t, Vec2> told[2];
  auto take = [&](int32_t client) {
    int32_t units = 0;
    for (const auto& record : server.Sent(10 + client)) {
      const GamePacketHeader h = HeaderOf(record);
      if (h.kind != 0x0100) continue;
      for (int32_t i = 0; i < h.count; ++i) {
        NetMsg::PosUpdate unit;
        EXPECT_TRUE(DecodeUnit(record.data() + 12 + 18 * i, 18, unit));
        if (unit.obj.id != hero->objectId) continue;
        told[client][unit.obj.id] = {unit.x, unit.y};
        ++units;
      }
    }
    return units;
  };
  auto toldRight = [&](int32_t client) {
    const auto it = told[client].find(hero->objectId);
    return it != told[client].end() && Length(it->second - hero->GetPos()) <= 1.0f;
  };
  server.SendPositionUpdates();
  EXPECT_EQ(take(walker), 1);
  EXPECT_EQ(take(watcher), 1);
  for (int step = 1; step <= 5; ++step) {
    server.m_FrameCounter = uint32_t(step);
    NetMsg::PosUpdate report;
    report.obj = WorldCtrl::MakeObjIdentifier(hero);
    report.x = 1000.0f + 12.0f * float(step);
    report.y = 1000.0f;
    server.link.Receive(10 + walker, PacketOf(std::vector<NetMsg::PosUpdate>{report}));
    server.ReceivePackets();
    server.SendPositionUpdates();
    // The watcher was relayed the report and is sent nothing more of it; the walker has it.
    EXPECT_EQ(take(watcher), 1) << "step " << step;
    EXPECT_EQ(take(walker), 0) << "step " << step;
    told[walker][hero->objectId] = {report.x, report.y};
    EXPECT_TRUE(toldRight(watcher) && toldRight(walker)) << "step " << step;
  }
  // The server moves the character itself (a push): both are told.
  hero->x += 5.0f;
  server.m_FrameCounter = 6;
  server.SendPositionUpdates();
  EXPECT_EQ(take(watcher), 1);
  EXPECT_EQ(take(walker), 1);
  EXPECT_TRUE(toldRight(watcher) && toldRight(walker));
}

TEST_F(UpdatesTest, SixteenUpdatesFillAPacketAndTheRestLeaveOneByOne) {
  const int32_t client = AddPlayer(1000, 1000);
  for (int i = 0; i < 19; ++i) AddCreature(1000.0f + float(i), 1010.0f, true);
  server.SendPositionUpdatesToClient(client);
  const auto packets = PositionPackets(client);
  ASSERT_EQ(packets.size(), 5u);
  EXPECT_EQ(packets[0].size(), 16u);
  for (size_t i = 1; i < packets.size(); ++i) EXPECT_EQ(packets[i].size(), 1u);
}

TEST_F(UpdatesTest, AnimationUpdatesGoToNearClientsAndSpecialCyclesToAll) {
  const int32_t near = AddPlayer(1000, 1000);
  const int32_t far = AddPlayer(30000, 30000);
  CreatureObj* monster = AddCreature(1100, 1000, false);
  NetMsg::AnicycleUpdate unit;
  unit.creatureId = monster->objectId;
  unit.moveCycle = MakeAnicycle(5, false);
  EXPECT_TRUE(server.SendAnicycleUpdate(unit, false));
  server.FlushPacket();
  EXPECT_EQ(Kinds(near), std::vector<uint16_t>{0x0900});
  EXPECT_TRUE(Kinds(far).empty());
  unit.actionCycle = MakeAnicycle(129, true);
  EXPECT_TRUE(server.SendAnicycleUpdate(unit, false));
  server.FlushPacket();
  EXPECT_EQ(Kinds(near), std::vector<uint16_t>{0x0900});
  EXPECT_EQ(Kinds(far), std::vector<uint16_t>{0x0900});
  // Nobody near and no special cycle: not sent, so it is tried again later.
  monster->x = 15000;
  unit.actionCycle = -1;
  EXPECT_FALSE(server.SendAnicycleUpdate(unit, false));
}

TEST_F(UpdatesTest, TheAnimationPassSendsAChangedStateOnce) {
  const int32_t client = AddPlayer(1000, 1000);
  server.SendAnicycleUpdates();
  const auto first = server.Sent(10 + client);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(HeaderOf(first[0]).kind, 0x0900);
  server.SendAnicycleUpdates();
  EXPECT_TRUE(server.Sent(10 + client).empty());
  // A new cycle on the character's movement layer goes out with its id and flag.
  CreatureObj* hero = server.GetClientObject(client);
  hero->fadeChannels[0].SetSpeedAndLength(5, 1.0f, true, 0.0f, true, false, true);
  server.SendAnicycleUpdates();
  const auto second = server.Sent(10 + client);
  ASSERT_EQ(second.size(), 1u);
  NetMsg::AnicycleUpdate unit;
  ASSERT_TRUE(DecodeUnit(second[0].data() + 12, 12, unit));
  EXPECT_EQ(unit.creatureId, hero->objectId);
  EXPECT_EQ(unit.moveCycle, MakeAnicycle(5, true));
  EXPECT_EQ(unit.actionCycle, -1);
}

TEST_F(UpdatesTest, ActionsAreReportedToEveryClientWhenTheyChange) {
  AddPlayer(1000, 1000);
  AddPlayer(30000, 30000);
  server.SendCreatureActions();
  for (int32_t c = 0; c < 2; ++c) {
    const auto records = server.Sent(10 + c);
    ASSERT_EQ(records.size(), 2u) << c;  // both characters, its own included
    for (const auto& r : records) EXPECT_EQ(HeaderOf(r).kind, 0x4400);
  }
  server.SendCreatureActions();
  for (int32_t c = 0; c < 2; ++c) EXPECT_TRUE(server.Sent(10 + c).empty());
}

TEST_F(UpdatesTest, TimeSyncGoesOutWhenTheCountdownRunsOut) {
  const int32_t client = AddPlayer(1000, 1000);
  server.AddClient(9, 20);  // not yet in game
  server.AddGameTime(12.25f);
  server.CountDownTimeSync(1.5f);
  EXPECT_TRUE(server.Sent(10 + client).empty());
  server.CountDownTimeSync(0.6f);
  const auto records = server.Sent(10 + client);
  ASSERT_EQ(records.size(), 1u);
  NetMsg::TimeSync sync;
  ASSERT_TRUE(DecodeUnit(records[0].data() + 12, 8, sync));
  EXPECT_DOUBLE_EQ(sync.serverTime, 12.25);
  EXPECT_TRUE(server.Sent(20).empty());
  server.CountDownTimeSync(1.9f);  // the countdown began again at the interval
  EXPECT_TRUE(server.Sent(10 + client).empty());
}

TEST_F(UpdatesTest, TheAnimationChangesOfACrowdReachEachClientInStackedPackets) {
  const int32_t first = AddPlayer(1000, 1000);
  const int32_t second = AddPlayer(1050, 1000);
  for (int i = 0; i < 18; ++i) AddCreature(1000.0f + 10.0f * float(i), 1100.0f, false);
  server.SendAnicycleUpdates();
  for (int32_t client : {first, second}) {
    const auto records = server.Sent(10 + client);
    int32_t units = 0;
    for (const auto& r : records) {
      EXPECT_EQ(HeaderOf(r).kind, 0x0900);
      units += HeaderOf(r).count;
    }
    // Both heroes and the 18 creatures: sixteen in one packet, the rest one by one.
    EXPECT_EQ(units, 20) << "client " << client;
    EXPECT_EQ(records.size(), 5u) << "client " << client;
  }
}

TEST_F(UpdatesTest, AMonstersAnimationChangeWaitsByItsDistanceAndOneUndoneIsNotSent) {
  const int32_t client = AddPlayer(1000, 1000);
  CreatureObj* near = AddCreature(1100, 1000, false);  // within half a view radius
  CreatureObj* far = AddCreature(1600, 1000, false);   // beyond one view radius, within range
  server.m_FrameCounter = 100;
  server.SendAnicycleUpdates();
  server.Sent(10 + client);  // everybody's first states
  auto unitsOf = [&](const CreatureObj* creature) {
    int32_t units = 0;
    for (const auto& record : server.Sent(10 + client))
      for (int32_t i = 0; i < HeaderOf(record).count; ++i) {
        NetMsg::AnicycleUpdate unit;
        EXPECT_TRUE(DecodeUnit(record.data() + 12 + 12 * i, 12, unit));
        units += unit.creatureId == creature->objectId ? 1 : 0;
      }
    return units;
  };
  auto walk = [](CreatureObj* creature, int32_t cycle) {
    creature->fadeChannels[0].SetSpeedAndLength(cycle, 1.0f, true, 0.0f, true, false, true);
  };
  struct Step {
    uint32_t frame;
    CreatureObj* creature;
    int32_t cycle;  // -1: no change
    int32_t sent;
  } steps[] = {
      {102, near, 5, 0},   // two frames after its last: waits
      {104, near, -1, 1},  // the fourth frame
      {105, near, 6, 0},   // changed ...
      {106, near, 5, 0},   // ... and back within the wait: nothing
      {110, near, -1, 0},
      {110, far, 5, 0},    // far: waits longer
      {123, far, -1, 0},
      {124, far, -1, 1},
  };
  for (const Step& step : steps) {
    if (step.cycle >= 0) walk(step.creature, step.cycle);
    server.m_FrameCounter = step.frame;
    server.SendAnicycleUpdates();
    EXPECT_EQ(unitsOf(step.creature), step.sent) << "frame " << step.frame;
  }
}

// A crowd that moves every frame around a hero: the position updates keep within the client's
// share of its line, and what the client was told of the creatures near its hero stays where
// the server has them; the farther ones are told too, less often.
TEST_F(UpdatesTest, ACrowdKeepsToTheClientsShareAndTheNearCreaturesStayTrue) {
  const int32_t client = AddPlayer(2000, 2000);
  const Vec2 hero{2000.0f, 2000.0f};
  std::mt19937 random(57);
  std::uniform_real_distribution<float> place(-700.0f, 700.0f), heading(-3.14159265f, 3.14159265f);
  std::vector<CreatureObj*> crowd;
  for (int i = 0; i < 400; ++i) crowd.push_back(AddCreature(hero.x + place(random), hero.y + place(random), false));
  constexpr float kStep = 3.0f, kFrameSeconds = 1.0f / 30.0f;
  constexpr int kFrames = 150, kMeasuredFrames = 90;
  std::map<int32_t, Vec2> told;
  size_t bytes = 0;
  float worstNear = 0.0f, worstInRange = 0.0f;
  for (int frame = 0; frame < kFrames; ++frame) {
    server.m_FrameCounter = uint32_t(frame);
    StepCrowd(crowd, random, heading, kStep);
    server.RefillPositionBudgets(kFrameSeconds);
    server.SendPositionUpdatesToClient(client);
    const bool measured = frame >= kFrames - kMeasuredFrames;
    for (const auto& record : server.Sent(10 + client)) {
      std::vector<NetMsg::PosUpdate> units;
      ASSERT_NO_FATAL_FAILURE(DecodePositions(record, units));
      if (measured) bytes += record.size();
      for (const NetMsg::PosUpdate& unit : units) told[unit.obj.id] = {unit.x, unit.y};
    }
    if (!measured) continue;
    for (CreatureObj* c : crowd) {
      const float d = Length(c->GetPos() - hero);
      const auto it = told.find(c->objectId);
      const float off = it == told.end() ? 9e9f : Length(it->second - c->GetPos());
      if (d < 0.25f * 512.0f) worstNear = std::max(worstNear, off);
      if (d < 1.4f * 512.0f) worstInRange = std::max(worstInRange, off);
    }
  }
  const float perSecond = float(bytes) / (float(kMeasuredFrames) * kFrameSeconds);
  std::printf("position bytes per second %.0f, worst offset near %.1f, in range %.1f\n", perSecond, worstNear,
              worstInRange);
  EXPECT_LE(perSecond, GameServer::kPositionBytesPerSecond * 1.05f);
  // Near: at most a few steps behind (a creature's own frames are every second one).
  EXPECT_LE(worstNear, 4.0f * kStep);
  // In range: each is told again at intervals, none is left behind for the whole run (the run
  // is the same every time: the walk comes from a fixed seed).
  EXPECT_LE(worstInRange, 30.0f * kStep);
}

// Eight players walk among a crowd and report their moves, as their clients do. Each client's
// position bytes (the relays of the others' reports and the pass) keep to its share, every
// client has every player's character where the server has it, and the creatures near its
// hero stay close to the server's places.
TEST_F(UpdatesTest, EightWalkingPlayersAndACrowdStayTrueForEveryClientWithinItsShare) {
  constexpr int kPlayers = 8;
  const Vec2 centre{2000.0f, 2000.0f};
  std::vector<CreatureObj*> heroes;
  for (int i = 0; i < kPlayers; ++i) {
    const int32_t client = AddPlayer(centre.x + 20.0f * float(i), centre.y);
    heroes.push_back(
        static_cast<CreatureObj*>(world().GetObjSafe(server.GetClient(client)->Player.MainCharId, nullptr, true)));
  }
  std::mt19937 random(59);
  std::uniform_real_distribution<float> place(-700.0f, 700.0f), heading(-3.14159265f, 3.14159265f);
  std::vector<CreatureObj*> crowd;
  for (int i = 0; i < 300; ++i) crowd.push_back(AddCreature(centre.x + place(random), centre.y + place(random), false));
  // The first four seconds tell every client the crowd once (a joining client has it from its
  // synchronisation data); the last three are measured.
  constexpr float kStep = 3.0f, kFrameSeconds = 1.0f / 30.0f;
  constexpr int kFrames = 210, kMeasuredFrames = 90;
  std::map<int32_t, Vec2> told[kPlayers];
  size_t bytes[kPlayers] = {};
  float worstNear = 0.0f, worstPlayer = 0.0f;
  for (int frame = 0; frame < kFrames; ++frame) {
    server.m_FrameCounter = uint32_t(frame);
    StepCrowd(crowd, random, heading, kStep);
    // Each player walks a circle and reports two frames of three, as a client at 20 reports
    // a second does.
    for (int i = 0; i < kPlayers; ++i) {
      if ((frame + i) % 3 == 0) continue;
      const float a = 0.1f * float(frame) + float(i);
      NetMsg::PosUpdate report;
      report.obj = WorldCtrl::MakeObjIdentifier(heroes[size_t(i)]);
      report.x = centre.x + 20.0f * float(i) + 60.0f * std::cos(a);
      report.y = centre.y + 60.0f * std::sin(a);
      server.link.Receive(10 + i, PacketOf(std::vector<NetMsg::PosUpdate>{report}));
      // The client knows where it put its own character.
      told[i][report.obj.id] = {report.x, report.y};
    }
    server.ReceivePackets();
    server.RefillPositionBudgets(kFrameSeconds);
    server.SendPositionUpdates();
    const bool measured = frame >= kFrames - kMeasuredFrames;
    for (int i = 0; i < kPlayers; ++i) {
      for (const auto& record : server.Sent(10 + i)) {
        std::vector<NetMsg::PosUpdate> units;
        ASSERT_NO_FATAL_FAILURE(DecodePositions(record, units));
        if (measured) bytes[i] += record.size();
        for (const NetMsg::PosUpdate& unit : units) told[i][unit.obj.id] = {unit.x, unit.y};
      }
      if (!measured) continue;
      const Vec2 hero = heroes[size_t(i)]->GetPos();
      for (CreatureObj* h : heroes) {
        const auto it = told[i].find(h->objectId);
        worstPlayer = std::max(worstPlayer, it == told[i].end() ? 9e9f : Length(it->second - h->GetPos()));
      }
      for (CreatureObj* c : crowd) {
        if (Length(c->GetPos() - hero) >= 0.25f * 512.0f) continue;
        const auto it = told[i].find(c->objectId);
        worstNear = std::max(worstNear, it == told[i].end() ? 9e9f : Length(it->second - c->GetPos()));
      }
    }
  }
  for (int i = 0; i < kPlayers; ++i) {
    const float perSecond = float(bytes[i]) / (float(kMeasuredFrames) * kFrameSeconds);
    EXPECT_LE(perSecond, GameServer::kPositionBytesPerSecond * 1.05f) << "client " << i;
  }
  std::printf("worst offset of a player %.1f, of a creature near a hero %.1f\n", worstPlayer, worstNear);
  EXPECT_LE(worstPlayer, 1.0f);
  // The others' reports take about half the share here, so the crowd near a walking hero is
  // some steps more behind than with one player: 16 to 24 units in the release and sanitizer
  // builds (the walks come from a fixed seed; the builds' rounding orders ties differently).
  EXPECT_LE(worstNear, 10.0f * kStep);
}

// A crowd whose walks change more often than the line's share takes: the animation changes
// keep to their share of each client's line, those near the hero are told within a few frames
// once the first states are out, and when the crowd settles every creature in range has its
// last state told (none is lost to the share).
TEST_F(UpdatesTest, ACrowdsAnimationChangesKeepToTheirShareAndNoneIsLost) {
  const int32_t client = AddPlayer(2000, 2000);
  const Vec2 hero{2000.0f, 2000.0f};
  std::mt19937 random(58);
  std::uniform_real_distribution<float> place(-600.0f, 600.0f);
  std::uniform_int_distribution<int> cycle(1, 6), wait(20, 60);
  struct Walker {
    CreatureObj* creature;
    int nextChange;
  };
  std::vector<Walker> crowd;
  for (int i = 0; i < 300; ++i)
    crowd.push_back({AddCreature(hero.x + place(random), hero.y + place(random), false), wait(random)});
  constexpr float kFrameSeconds = 1.0f / 30.0f;
  constexpr int kChangingFrames = 150, kMeasuredFrames = 90, kSettleFrames = 90;
  std::map<int32_t, int16_t> told;
  std::map<int32_t, int> changedAt;
  size_t bytes = 0;
  int worstNearWait = 0;
  for (int frame = 0; frame < kChangingFrames + kSettleFrames; ++frame) {
    server.m_FrameCounter = uint32_t(frame);
    if (frame < kChangingFrames)
      for (Walker& w : crowd)
        if (frame == w.nextChange) {
          w.creature->fadeChannels[0].SetSpeedAndLength(cycle(random), 1.0f, true, 0.0f, true, false, true);
          w.nextChange = frame + wait(random);
          changedAt.emplace(w.creature->objectId, frame);
        }
    server.RefillPositionBudgets(kFrameSeconds);
    server.SendAnicycleUpdates();
    const bool measured = frame >= kChangingFrames - kMeasuredFrames && frame < kChangingFrames;
    for (const auto& record : server.Sent(10 + client)) {
      const GamePacketHeader h = HeaderOf(record);
      ASSERT_EQ(h.kind, 0x0900);
      if (measured) bytes += record.size();
      for (int32_t i = 0; i < h.count; ++i) {
        NetMsg::AnicycleUpdate unit;
        ASSERT_TRUE(DecodeUnit(record.data() + 12 + 12 * i, 12, unit));
        told[unit.creatureId] = unit.moveCycle;
      }
    }
    // How long the near creatures' current states have waited untold.
    for (const Walker& w : crowd) {
      GameServer::AnicycleState state;
      server.MakeAnicycleState(w.creature, 0, state);
      const auto it = told.find(w.creature->objectId);
      const bool current = it != told.end() && it->second == state.cycle;
      if (current) {
        changedAt.erase(w.creature->objectId);
      } else if (measured && Length(w.creature->GetPos() - hero) < 0.5f * 512.0f &&
                 changedAt.count(w.creature->objectId)) {
        worstNearWait = std::max(worstNearWait, frame - changedAt[w.creature->objectId]);
      }
    }
  }
  const float perSecond = float(bytes) / (float(kMeasuredFrames) * kFrameSeconds);
  std::printf("animation bytes per second %.0f, longest wait near %i frames\n", perSecond, worstNearWait);
  EXPECT_LE(perSecond, GameServer::kAnicycleBytesPerSecond * 1.05f);
  EXPECT_LE(worstNearWait, 12);
  for (const Walker& w : crowd) {
    if (!(Length(w.creature->GetPos() - hero) - 1.3f * 512.0f - w.creature->GetRadius() < 0.0f)) continue;
    GameServer::AnicycleState state;
    server.MakeAnicycleState(w.creature, 0, state);
    const auto it = told.find(w.creature->objectId);
    ASSERT_NE(it, told.end());
    EXPECT_EQ(it->second, state.cycle) << "creature " << w.creature->objectId;
  }
}

// Eight players in two groups far apart, each among a crowd that the server hurts every frame
// until many die, while some creatures walk from one group to the other. After each frame's
// update pass every client has the health and death of every creature near its hero (and of
// every other player's character) as the server has them; a monster's health goes only to the
// clients near it (a change far away waits until the creature comes near), and no client is
// ever told the death of a creature that lives.
TEST_F(UpdatesTest, EveryClientHasTheHealthAndDeathsNearItsHeroAsTheServerHasThem) {
  constexpr int kPlayers = 8;
  const Vec2 groups[2] = {{1000.0f, 1000.0f}, {3000.0f, 1000.0f}};
  std::vector<CreatureObj*> heroes;
  for (int i = 0; i < kPlayers; ++i) {
    const Vec2 at = groups[i % 2] + Vec2{30.0f * float(i / 2), 0.0f};
    const int32_t client = AddPlayer(at.x, at.y);
    heroes.push_back(
        static_cast<CreatureObj*>(world().GetObjSafe(server.GetClient(client)->Player.MainCharId, nullptr, true)));
  }
  std::mt19937 random(57);
  std::uniform_real_distribution<float> place(-400.0f, 400.0f), damage(1.0f, 8.0f);
  std::vector<CreatureObj*> crowd, walkers;
  for (int i = 0; i < 200; ++i) {
    const Vec2 centre = groups[i % 2];
    crowd.push_back(AddCreature(centre.x + place(random), centre.y + place(random), false));
  }
  for (int i = 0; i < 20; ++i) {
    walkers.push_back(AddCreature(groups[0].x + place(random), groups[0].y + place(random), false));
    crowd.push_back(walkers.back());
  }
  // Each client has every creature's health from its synchronisation data.
  std::map<int32_t, float> health[kPlayers];
  std::set<int32_t> dead[kPlayers];
  for (int i = 0; i < kPlayers; ++i) {
    for (CreatureObj* c : crowd) health[i][c->objectId] = c->GetHealth();
    for (CreatureObj* h : heroes) health[i][h->objectId] = h->GetHealth();
  }
  const float viewRadius = 512.0f;
  auto near = [&](const CreatureObj* c, Vec2 hero) {
    return Length(c->GetPos() - hero) - 1.3f * viewRadius - c->GetRadius() < 0.0f;
  };
  constexpr int kFrames = 240;
  std::uniform_int_distribution<size_t> pick(0, crowd.size() - 1), pickHero(0, kPlayers - 1);
  int deaths = 0, farChangesTold = 0, walkersTold = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    server.m_FrameCounter = uint32_t(frame);
    // The walkers cross to the other group in the first half of the run.
    if (frame < kFrames / 2)
      for (CreatureObj* w : walkers) w->x += (groups[1].x - groups[0].x) / float(kFrames / 2);
    for (int hit = 0; hit < 10; ++hit) {
      CreatureObj* c = crowd[pick(random)];
      if (c->GetHealth() > 0.0f) c->AddHealth(-damage(random));
    }
    // The heroes are hurt too, and healed now and then (the owner keeps its own health).
    heroes[pickHero(random)]->AddHealth(-1.0f);
    if (frame % 40 == 39) heroes[pickHero(random)]->SetHealth(50.0f);
    server.RefillPositionBudgets(1.0f / 30.0f);
    server.NetworkUpdate();
    for (int i = 0; i < kPlayers; ++i) {
      const Vec2 hero = heroes[size_t(i)]->GetPos();
      for (const auto& record : server.Sent(10 + i)) {
        const GamePacketHeader h = HeaderOf(record);
        for (int32_t u = 0; u < h.count; ++u) {
          if (h.kind == 0x2100) {
            NetMsg::SetHealth unit;
            ASSERT_TRUE(DecodeUnit(record.data() + 12 + 12 * u, 12, unit));
            health[i][unit.creature.id] = unit.health;
            auto* c = static_cast<CreatureObj*>(world().GetObjSafe(unit.creature.id, nullptr, true));
            ASSERT_NE(c, nullptr);
            EXPECT_NE(c, heroes[size_t(i)]) << "a client is not told its own character's health";
            if (!c->IsPlayer() && !near(c, hero)) ++farChangesTold;
            if (std::count(walkers.begin(), walkers.end(), c) && i % 2 == 1) ++walkersTold;
          } else if (h.kind == 0x2300) {
            NetMsg::CreatureKilled unit;
            ASSERT_TRUE(DecodeUnit(record.data() + 12 + 8 * u, 8, unit));
            dead[i].insert(unit.creature.id);
          }
        }
      }
      for (CreatureObj* c : crowd) {
        const bool serverDead = c->GetHealth() <= 0.0f;
        // Never a wrong death, however far.
        if (dead[i].count(c->objectId)) {
          ASSERT_TRUE(serverDead) << "client " << i << " creature " << c->objectId;
        }
        if (!near(c, hero)) continue;
        ASSERT_EQ(health[i][c->objectId], c->GetHealth()) << "client " << i << " creature " << c->objectId;
        ASSERT_EQ(dead[i].count(c->objectId) > 0, serverDead) << "client " << i << " creature " << c->objectId;
      }
      for (CreatureObj* h : heroes) {
        if (h == heroes[size_t(i)]) continue;
        ASSERT_EQ(health[i][h->objectId], h->GetHealth()) << "client " << i;
      }
    }
  }
  for (CreatureObj* c : crowd) deaths += c->GetHealth() <= 0.0f;
  std::printf("%i of %zu creatures died\n", deaths, crowd.size());
  EXPECT_GE(deaths, 40);
  EXPECT_EQ(farChangesTold, 0);
  // The walkers' changes while they were with the first group reach the second group's
  // clients when they arrive.
  EXPECT_GT(walkersTold, 0);
}

}  // namespace
