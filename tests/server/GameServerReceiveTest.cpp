// The server's receive loop and dispatcher: every packet of every client is handled in the
// frame; join kinds only in the state that expects them; game-play kinds only from a client in
// game and only for its own character; what is accepted is applied and relayed to the right
// clients, what is not is dropped (malformed packets cost the sender its connection).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"
#include "game/data/Item.h"
#include "server/GameServer.h"
#include "tests/net/FakeLink.h"
#include "tests/net/TestNode.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/ItemObj.h"

namespace {

// One packet the server sent: to whom, and what.
struct Sent {
  int32_t target = 0, minState = 0;
  uint16_t kind = 0;
  int32_t count = 0;
  std::vector<uint8_t> units;
};

// The server's receive side over an in-memory link. What the server sends is recorded per
// packet with its send target, in place of the fan-out over the clients' connections.
class ReceiveServer : public GameServer {
 public:
  ReceiveServer() { SetLink(&link); }
  std::array<uint8_t, 48> FillServerInfo() override { return {}; }
  bool IsDedicatedServer() override { return true; }

  // A client in slot n on TCP connection 10 + n, with its own character.
  int32_t AddClient(int32_t joinState, int32_t mainCharId, const char* address = "10.0.0.2") {
    const int32_t slot = m_Clients.Add();
    GameClientInfo* client = m_Clients.GetSlot(slot);
    client->TcpConnection = 10 + slot;
    client->JoinState = joinState;
    client->Player.MainCharId = mainCharId;
    client->Connection.address = address;
    link.Add(client->TcpConnection);
    return slot;
  }
  void Send(int32_t client, std::vector<uint8_t> packet) { link.Receive(10 + client, std::move(packet)); }
  bool Closed(int32_t client) { return link.Find(10 + client)->closes > 0; }
  int32_t HostClient() const { return m_HostClient; }
  // Which clients come from the game that started the server: here the test says so.
  bool IsHostingPlayersClient(int32_t client) override { return hostingPlayers.count(client) > 0; }
  std::set<int32_t> hostingPlayers;

  bool WriteData(const void* data, int32_t n, bool flush) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    open.insert(open.end(), p, p + n);
    m_PartialSend += n;
    return flush ? FlushPacket() : true;
  }
  bool HasSendRoom(int32_t) override { return true; }
  bool FlushPacket() override {
    GamePacketHeader& h = m_CurrentSendPacketHeader;
    if (h.kind == 0) return true;
    Sent s{m_SendTargetClient, m_SendTargetMinState, h.kind, h.count,
           std::vector<uint8_t>(open.begin() + kGamePacketHeaderSize, open.end())};
    sent.push_back(s);
    open.clear();
    h.SetIdle();
    m_PartialSend = 0;
    return true;
  }

  FakeLink link;
  std::vector<uint8_t> open;
  std::vector<Sent> sent;
};

// A creature that counts its deaths.
class DyingCreature : public CreatureObj {
 public:
  void Die() override {
    ++deaths;
    CreatureObj::Die();
  }
  int deaths = 0;
};

template <class M>
std::vector<uint8_t> Packet(const std::vector<M>& units) {
  return PacketOf(units);
}
template <class M>
std::vector<uint8_t> Packet(const M& unit) {
  return PacketOf(std::vector<M>{unit});
}

class GameServerReceiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    server = new ReceiveServer();
    hero = AddCreature(100.0f, 100.0f);
    other = AddCreature(300.0f, 300.0f);
    monster = AddCreature(500.0f, 500.0f);
    sender = server->AddClient(GameServer::kJoinInGame, hero->objectId, "127.0.0.1");
    peer = server->AddClient(GameServer::kJoinInGame, other->objectId);
  }
  void TearDown() override {
    delete server;
    g_LogTimeSuffix = true;
  }
  DyingCreature* AddCreature(float x, float y) {
    auto* creature = new DyingCreature();
    creature->x = x, creature->y = y;
    creature->CreateInventory(8);
    server->GetWorld().AddObj(creature, 1, false);
    return creature;
  }
  // An item of count pieces lying to be picked up at (x, y).
  ItemObj* AddItemToPickUp(float x, float y, int count) {
    ItemBase* item = server->NewItem();
    item->count = count;
    auto* element = new ItemObj();
    element->x = x, element->y = y;
    element->pickUp = 1;
    element->itemRecord = item;
    server->GetWorld().AddObj(element, 1, false);
    return element;
  }
  // The pick-up event of picker taking element.
  static NetMsg::WorldEvent PickUpEvent(WorldElem* picker, WorldElem* element) {
    NetMsg::WorldEvent event;
    event.type = WorldEvent::kPickup;
    WireWriter w(event.data);
    w.Obj(Id(picker));
    w.Obj(Id(element));
    return event;
  }
  static ObjIdentifier Id(WorldElem* element) { return WorldCtrl::MakeObjIdentifier(element); }
  NetMsg::PosUpdate Pos(WorldElem* element, float x, float y) {
    NetMsg::PosUpdate m;
    m.obj = Id(element);
    m.x = x, m.y = y;
    return m;
  }
  std::string Log() { return ReadWholeFile(g_LogFileName); }

  ReceiveServer* server = nullptr;
  DyingCreature *hero = nullptr, *other = nullptr, *monster = nullptr;
  int32_t sender = -1, peer = -1;
};

TEST_F(GameServerReceiveTest, OwnPositionIsPlacedAndRelayedToTheOthers) {
  const int32_t joining = server->AddClient(GameServer::kJoinChecksumsSent, -1);
  server->Send(sender, Packet(Pos(hero, 120.0f, 130.0f)));
  server->ReceivePackets();
  EXPECT_FLOAT_EQ(hero->x, 120.0f);
  EXPECT_FLOAT_EQ(hero->y, 130.0f);
  // A client still joining is sent the frame's reported positions in a packet of its own; the
  // peer in game is told them by the position pass that follows (the updates' tests).
  ASSERT_EQ(server->sent.size(), 1u);
  EXPECT_EQ(server->sent[0].kind, 0x0100);
  EXPECT_EQ(server->sent[0].target, joining);
  EXPECT_EQ(server->sent[0].minState, 6);
  EXPECT_EQ(server->sent[0].units, EncodeUnit(Pos(hero, 120.0f, 130.0f)));
}

// Every packet is handled, in order; a client that sends more than a frame's share waits for
// the next frames, so that the others are not held up behind it.
TEST_F(GameServerReceiveTest, EveryPacketIsHandledAndOneClientCannotHoldTheFrame) {
  const int32_t joining = server->AddClient(GameServer::kJoinChecksumsSent, -1);
  for (int i = 1; i <= 200; ++i) server->Send(sender, Packet(Pos(hero, float(i), 1.0f)));
  server->Send(peer, Packet(Pos(other, 7.0f, 8.0f)));
  server->ReceivePackets();
  EXPECT_FLOAT_EQ(other->x, 7.0f);
  EXPECT_GE(hero->x, 1.0f);
  EXPECT_LT(hero->x, 200.0f);
  for (int frame = 0; frame < 10 && !server->link.Find(10 + sender)->received.empty(); ++frame) server->ReceivePackets();
  EXPECT_FLOAT_EQ(hero->x, 200.0f);
  EXPECT_TRUE(server->link.Find(10 + sender)->received.empty());
  // Each frame relays the latest reported place of each character once to each client still
  // joining: it was told the hero's last place and the peer's one place.
  int32_t heroUnits = 0, peerUnits = 0;
  NetMsg::PosUpdate last;
  for (const Sent& s : server->sent) {
    ASSERT_EQ(s.kind, 0x0100);
    ASSERT_EQ(s.target, joining);
    for (int32_t u = 0; u < s.count; ++u) {
      NetMsg::PosUpdate unit;
      ASSERT_TRUE(DecodeUnit(s.units.data() + 18 * u, 18, unit));
      if (unit.obj.id == other->objectId) ++peerUnits;
      if (unit.obj.id != hero->objectId) continue;
      ++heroUnits;
      last = unit;
    }
  }
  EXPECT_EQ(peerUnits, 1);
  // The first frame and each further one the rest of the reports took (at most ten).
  EXPECT_GE(heroUnits, 2);
  EXPECT_LE(heroUnits, 11);
  EXPECT_FLOAT_EQ(last.x, 200.0f);
}

TEST_F(GameServerReceiveTest, ChatIsEchoedToEveryClientFromLevelLoadedOn) {
  NetMsg::ChatMessage chat;
  chat.sender = u"Ann";
  chat.text = u"hello";
  server->Send(sender, Packet(chat));
  server->ReceivePackets();
  ASSERT_EQ(server->sent.size(), 1u);
  EXPECT_EQ(server->sent[0].target, -1);
  EXPECT_EQ(server->sent[0].minState, 6);
  EXPECT_EQ(server->sent[0].units, EncodeUnit(chat));
}

// Chat lines longer than a chat line are not passed on, whatever the budget.
TEST_F(GameServerReceiveTest, ChatLinesBeyondTheirBoundsAreNotPassedOn) {
  const struct {
    size_t senderChars, textChars;
    bool relayed;
  } cases[] = {
      {62, 1024, true},
      {63, 10, false},
      {3, 1025, false},
      {0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.senderChars) + " + " + std::to_string(c.textChars));
    server->sent.clear();
    NetMsg::ChatMessage chat;
    chat.sender = std::u16string(c.senderChars, u's');
    chat.text = std::u16string(c.textChars, u't');
    server->Send(sender, Packet(chat));
    server->ReceivePackets();
    server->RefillChatBudgets(10.0);
    EXPECT_EQ(server->sent.size(), c.relayed ? 1u : 0u);
    EXPECT_FALSE(server->Closed(sender));
  }
}

// A sender's chat is relayed up to its share of the upload (half of NetworkMaxUpload, shared
// by the clients that hear chat), one second of it at once, and the share comes back with the
// frames' time; a client flooding chat takes nothing of another's share.
TEST_F(GameServerReceiveTest, ChatIsRelayedWithinTheSendersShareOfTheUpload) {
  server->networkMaxUpload = 8000.0f;  // two clients hear chat: 2000 bytes a second each
  NetMsg::ChatMessage chat;
  chat.sender = u"A";
  chat.text = std::u16string(100, u'x');
  const std::vector<uint8_t> line = Packet(chat);
  ASSERT_EQ(line.size(), 218u);
  EXPECT_DOUBLE_EQ(server->GetChatShare(), 2000.0);
  const auto relayedOf = [&](int32_t client, int lines) {
    server->sent.clear();
    for (int i = 0; i < lines; ++i) server->Send(client, line);
    for (int i = 0; i < lines; ++i) server->ReceivePackets();
    return int(server->sent.size());
  };
  const struct {
    const char* what;
    double refill;  // seconds of the frames before the lines
    int32_t client;
    int lines, relayed;
  } steps[] = {
      {"a second's share at once", 0.0, 0, 12, 9},
      {"nothing more in the same second", 0.0, 0, 3, 0},
      {"the other client's share is whole", 0.0, 1, 12, 9},
      {"half a second gives back half the share", 0.5, 0, 12, 4},
      {"a long pause gives back no more than a second's share", 60.0, 0, 12, 9},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    server->RefillChatBudgets(step.refill);
    EXPECT_EQ(relayedOf(step.client == 0 ? sender : peer, step.lines), step.relayed);
  }
  EXPECT_NE(Log().find("ChatMessage from client 0 dropped: beyond its share of the upload"), std::string::npos);
  EXPECT_FALSE(server->Closed(sender));
}

TEST_F(GameServerReceiveTest, HealthStateOfTheOwnCharacterGoesToTheOthersInGameOnly) {
  NetMsg::HealthState state;
  state.creature = Id(hero);
  state.fraction = 1234;
  const float health = hero->GetHealth();
  server->Send(sender, Packet(state));
  server->ReceivePackets();
  ASSERT_EQ(server->sent.size(), 1u);
  EXPECT_EQ(server->sent[0].target, GameServer::AllClientsBut(sender));
  EXPECT_EQ(server->sent[0].minState, 10);
  EXPECT_EQ(hero->GetHealth(), health);
}

TEST_F(GameServerReceiveTest, StackedRotationUnitsAreEachApplied) {
  std::vector<NetMsg::CreatureSetRotVal> units(3);
  for (int i = 0; i < 3; ++i) units[size_t(i)].creature = Id(hero), units[size_t(i)].value = float(i + 1);
  server->Send(sender, Packet(units));
  server->ReceivePackets();
  EXPECT_FLOAT_EQ(hero->actionState.rotationValue, 3.0f);
  EXPECT_TRUE(server->sent.empty());
}

TEST_F(GameServerReceiveTest, UseWithoutAUserIsEchoedToEveryClientFromChecksumsOn) {
  NetMsg::UseObject use;
  use.object = WorldCtrl::MakeTypedObjIdentifier(monster);
  use.user.id = -1;
  server->Send(sender, Packet(use));
  server->ReceivePackets();
  ASSERT_EQ(server->sent.size(), 1u);
  EXPECT_EQ(server->sent[0].kind, 0x1500);
  EXPECT_EQ(server->sent[0].target, -1);
  EXPECT_EQ(server->sent[0].minState, 7);
  EXPECT_EQ(server->sent[0].units, EncodeUnit(use));
}

TEST_F(GameServerReceiveTest, OwnDeathIsRelayedBeforeTheServerKillsTheCharacter) {
  NetMsg::CreatureKilled killed;
  killed.creature = Id(hero);
  server->Send(sender, Packet(killed));
  server->ReceivePackets();
  ASSERT_EQ(server->sent.size(), 1u);
  EXPECT_EQ(server->sent[0].kind, 0x2300);
  EXPECT_EQ(server->sent[0].target, GameServer::AllClientsBut(sender));
  EXPECT_EQ(server->sent[0].minState, 7);
  EXPECT_EQ(hero->GetHealth(), 0.0f);
  EXPECT_EQ(hero->deaths, 1);
  // A repeated message runs no second death.
  server->Send(sender, Packet(killed));
  server->ReceivePackets();
  EXPECT_EQ(hero->deaths, 1);
}

// A revive is taken for the sender's own fallen character, and for a fallen fellow player's
// character that the sender's living character stands beside: the character stands up under
// its owner's input controller with full hit points, and every client in game is told. Any
// other revive changes nothing and is not passed on.
TEST_F(GameServerReceiveTest, OnlyAFallenPlayersCharacterIsRevivedAndEveryClientIsTold) {
  const struct {
    const char* what;
    // Who is dead before the revive, and how far the sender's hero stands from the other's.
    bool heroDead, otherDead, monsterDead;
    float distance;
    int target;  // 0 the hero, 1 the other's character, 2 the monster
    bool revived;
  } cases[] = {
      {"the own fallen character", true, false, false, 200.0f, 0, true},
      {"a fallen fellow beside the own character", false, true, false, 40.0f, 1, true},
      {"the own living character", false, false, false, 200.0f, 0, false},
      {"a living fellow beside the own character", false, false, false, 40.0f, 1, false},
      {"a fallen fellow across the level", false, true, false, 5000.0f, 1, false},
      {"a fallen fellow beside the own fallen character", true, true, false, 40.0f, 1, false},
      {"a fallen monster beside the own character", false, false, true, 40.0f, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    auto* heroInput = new InputCtrl();
    auto* otherInput = new InputCtrl();
    server->AddInputCtrl(heroInput, 1);
    server->AddInputCtrl(otherInput, 1);
    server->GetClient(sender)->InputIndex = 0;  // the slots of the input list, in order
    server->GetClient(peer)->InputIndex = 1;
    ASSERT_EQ(server->GetInputCtrl(0), heroInput);
    ASSERT_EQ(server->GetInputCtrl(1), otherInput);
    heroInput->AddElement(hero);
    otherInput->AddElement(other);
    other->x = hero->x + c.distance, other->y = hero->y;
    monster->x = hero->x + c.distance, monster->y = hero->y;
    DyingCreature* creatures[] = {hero, other, monster};
    const bool dead[] = {c.heroDead, c.otherDead, c.monsterDead};
    for (int i = 0; i < 3; ++i)
      if (dead[i]) {
        creatures[i]->SetHealth(0.0f);
        creatures[i]->Die();
      }
    server->sent.clear();
    DyingCreature* target = creatures[c.target];
    NetMsg::ReviveCreature revive;
    revive.creature = Id(target);
    revive.controlType = 1;
    server->Send(sender, Packet(revive));
    server->ReceivePackets();
    EXPECT_EQ(target->IsDead(), dead[c.target] && !c.revived);
    if (!c.revived) {
      EXPECT_TRUE(server->sent.empty());
      continue;
    }
    EXPECT_FLOAT_EQ(target->GetHealth(), target->GetMaxHealth(1));
    InputCtrl* owner = c.target == 0 ? heroInput : otherInput;
    EXPECT_EQ(target->controller, owner);
    ASSERT_FALSE(server->sent.empty());
    const Sent& told = server->sent.back();
    EXPECT_EQ(told.kind, 0x2600);
    EXPECT_EQ(told.target, -1);
    EXPECT_EQ(told.minState, GameServer::kJoinInGame);
    NetMsg::ReviveCreature out;
    ASSERT_TRUE(DecodeUnit(told.units.data(), told.units.size(), out));
    EXPECT_EQ(out.creature.id, target->objectId);
    EXPECT_EQ(out.controlType, 1);
  }
}

// A locked object opens only through its key test: a use without a user is dropped, and a
// use that leaves the test out gets it.
TEST_F(GameServerReceiveTest, LockedObjectsAreUsedWithTheirKeyTest) {
  auto* door = new ItemObj();
  door->neededKey = 3;
  server->GetWorld().AddObj(door, 1, false);
  NetMsg::UseObject use;
  use.object = WorldCtrl::MakeTypedObjIdentifier(door);
  use.user.id = -1;
  use.flag = 0;
  server->Send(sender, Packet(use));
  server->ReceivePackets();
  EXPECT_TRUE(server->sent.empty());

  use.user = Id(hero);
  server->Send(sender, Packet(use));
  server->ReceivePackets();
  ASSERT_EQ(server->sent.size(), 1u);
  NetMsg::UseObject echoed;
  ASSERT_TRUE(DecodeUnit(server->sent[0].units.data(), server->sent[0].units.size(), echoed));
  EXPECT_EQ(echoed.flag, 1);
  EXPECT_EQ(echoed.user, Id(hero));
}

// A pick-up names the sender's character; the amount is held to 1 .. the stack, so that a
// negative amount cannot raise the stack, and every client hears of the amount taken.
TEST_F(GameServerReceiveTest, PickUpAmountIsHeldToTheStack) {
  const struct {
    int32_t amount;
    int32_t taken;
  } cases[] = {{-3, 1}, {0, 1}, {2, 2}, {99, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    server->sent.clear();
    ItemObj* element = AddItemToPickUp(hero->x, hero->y, 5);
    NetMsg::WorldEvent event = PickUpEvent(hero, element);
    WireWriter(event.data).I32(c.amount);
    server->Send(sender, Packet(event));
    server->ReceivePackets();
    ASSERT_EQ(server->sent.size(), 1u);
    EXPECT_EQ(server->sent[0].kind, 0x0D00);
    NetMsg::WorldEvent echoed;
    ASSERT_TRUE(DecodeUnit(server->sent[0].units.data(), server->sent[0].units.size(), echoed));
    int32_t taken = 0;
    WireReader r(echoed.data.data(), echoed.data.size());
    ObjIdentifier a, b;
    ASSERT_TRUE(r.Obj(a) && r.Obj(b) && r.I32(taken));
    EXPECT_EQ(taken, c.taken);
  }
}

// What a client may not do, and what it cannot send: each row is dropped without effect on
// the world and without a relay; malformed rows also close the sender's connection.
TEST_F(GameServerReceiveTest, ForbiddenAndMalformedMessagesAreDropped) {
  const auto killed = [&](WorldElem* e) {
    NetMsg::CreatureKilled m;
    m.creature = Id(e);
    return Packet(m);
  };
  const auto revive = [&](WorldElem* e) {
    NetMsg::ReviveCreature m;
    m.creature = Id(e);
    m.controlType = 1;
    return Packet(m);
  };
  const auto pickUp = [&](WorldElem* picker, float distance) {
    return Packet(PickUpEvent(picker, AddItemToPickUp(hero->x + distance, hero->y, 2)));
  };
  const auto script = [] {
    NetMsg::RunScript m;
    m.script = "EndGame()";
    return Packet(m);
  };
  const auto toClientKind = [&] {
    NetMsg::SetHealth m;
    m.creature = Id(monster);
    return Packet(m);
  };
  const auto action = [&] {
    NetMsg::ObjectAction m;
    m.objectId = other->objectId;
    return Packet(m);
  };
  const auto badSize = [&] {
    std::vector<uint8_t> packet = Packet(Pos(hero, 1.0f, 1.0f));
    packet.resize(packet.size() - 1);  // the header promises more than the record holds
    return packet;
  };
  const auto lyingName = [&] {
    NetMsg::CreatureSetAction m;
    m.creatureId = hero->objectId;
    m.actionName = "Attack";
    std::vector<uint8_t> packet = Packet(m);
    packet[kGamePacketHeaderSize + 24] = 0xFF;  // the name's length beyond the unit
    return packet;
  };

  const auto useFarAway = [&] {
    auto* chest = new ItemObj();
    chest->x = hero->x + 5000.0f, chest->y = hero->y;
    server->GetWorld().AddObj(chest, 1, false);
    NetMsg::UseObject m;
    m.object = WorldCtrl::MakeTypedObjIdentifier(chest);
    m.user = Id(hero);
    return Packet(m);
  };
  const auto unknownAction = [&] {
    NetMsg::CreatureSetAction m;
    m.creatureId = hero->objectId;
    m.actionId = 6;
    m.actionName = "NoSuchAction";
    return Packet(m);
  };

  // Each packet is made for the fixture's fresh world of its row.
  const struct {
    const char* what;
    int32_t joinState;
    std::function<std::vector<uint8_t>()> packet;
    bool closes;
  } cases[] = {
      {"another client's character moved", 10, [&] { return Packet(Pos(other, 1.0f, 1.0f)); }, false},
      {"a monster moved", 10, [&] { return Packet(Pos(monster, 1.0f, 1.0f)); }, false},
      {"own character moved before the game", 9, [&] { return Packet(Pos(hero, 1.0f, 1.0f)); }, false},
      {"own character moved to no number", 10, [&] { return Packet(Pos(hero, NAN, 1.0f)); }, false},
      {"own character moved to infinity", 10, [&] { return Packet(Pos(hero, 1.0f, INFINITY)); }, false},
      {"a monster killed", 10, [&] { return killed(monster); }, false},
      {"another's character killed", 10, [&] { return killed(other); }, false},
      {"a monster revived", 10, [&] { return revive(monster); }, false},
      {"an action on another's character", 10, action, false},
      {"a pick-up for another's character", 10, [&] { return pickUp(other, 0.0f); }, false},
      {"a pick-up across the level", 10, [&] { return pickUp(hero, 5000.0f); }, false},
      {"a use across the level", 10, useFarAway, false},
      {"script text", 10, script, false},
      {"a kind only the server sends", 10, toClientKind, false},
      {"an unknown kind", 10, [] { return MakePacket(0x9999, 1, 4, {1, 2, 3, 4}); }, false},
      {"a unit larger than its kind", 10, [] { return MakePacket(0x0100, 1, 40, std::vector<uint8_t>(40, 0)); },
       true},
      {"a header that does not match the record", 10, badSize, true},
      {"a name longer than its unit", 10, lyingName, true},
      {"an action entry the server does not know", 10, unknownAction, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    server->GetClient(sender)->JoinState = c.joinState;
    const float monsterHealth = monster->GetHealth(), otherHealth = other->GetHealth();
    server->Send(sender, c.packet());
    server->ReceivePackets();
    EXPECT_TRUE(server->sent.empty());
    EXPECT_FLOAT_EQ(hero->x, 100.0f);
    EXPECT_FLOAT_EQ(other->x, 300.0f);
    EXPECT_FLOAT_EQ(monster->x, 500.0f);
    EXPECT_EQ(monster->GetHealth(), monsterHealth);
    EXPECT_EQ(other->GetHealth(), otherHealth);
    EXPECT_EQ(server->Closed(sender), c.closes);
    EXPECT_FALSE(server->Closed(peer));
  }
}

// Join kinds move the join state only from the state that expects them.
TEST_F(GameServerReceiveTest, JoinKindsOnlyInTheirState) {
  const struct {
    uint16_t kind;
    int32_t from, to;
  } cases[] = {
      {0x1001, 7, 8}, {0x1001, 5, 5}, {0x1001, 10, 10},  // sync requests closed
      // sync finished: taken from 8, it makes the character, which this client's empty player
      // data cannot give, so the client is sent away
      {0x1200, 8, 3}, {0x1200, 10, 10}, {0x1200, 6, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.kind << " from " << c.from);
    server->GetClient(sender)->JoinState = c.from;
    server->Send(sender, MakePacket(c.kind, 1, 0, {}));
    server->ReceivePackets();
    EXPECT_EQ(server->GetClient(sender)->JoinState, c.to);
  }
}

TEST_F(GameServerReceiveTest, OnlyTheHostingPlayersClientHostsOnceRightAfterItsConnection) {
  const auto claim = [&](int32_t client, int32_t state) {
    server->GetClient(client)->JoinState = state;
    ResetLog();
    server->Send(client, MakePacket(0x0701, 1, 0, {}));
    server->ReceivePackets();
    return Log();
  };
  // A loopback address is not enough: the peer's game must be the one that started us.
  EXPECT_NE(claim(sender, GameServer::kJoinConnected)
                .find("SetHostingChar from client 0 dropped: not the client of the game that started the server"),
            std::string::npos);
  EXPECT_EQ(server->HostClient(), -1);
  server->hostingPlayers = {sender, peer};
  // Only in the join state where the hosting game sends it, before its player record.
  EXPECT_NE(claim(sender, GameServer::kJoinInGame).find("SetHostingChar from client 0 dropped: not expected in join state 10"),
            std::string::npos);
  EXPECT_EQ(server->HostClient(), -1);
  EXPECT_NE(claim(sender, GameServer::kJoinConnected).find("Client 0 hosts the game"), std::string::npos);
  EXPECT_EQ(server->HostClient(), sender);
  // And once.
  EXPECT_NE(claim(peer, GameServer::kJoinConnected).find("SetHostingChar from client 1 dropped: client 0 hosts the game"),
            std::string::npos);
  EXPECT_EQ(server->HostClient(), sender);
}

// A drop names the sender's character as it is now and carries an item the server can read;
// otherwise nothing is created.
TEST_F(GameServerReceiveTest, DropsThatCannotBeTrustedCreateNothing) {
  const struct {
    const char* what;
    bool staleOwner;  // the sender's id, but of an element that is gone
    std::vector<uint8_t> image;
    const char* warning;
    bool closes;
  } cases[] = {
      {"an owner the server does not have", true, {0x13, 0x01}, "Network game out of sync. Invalid DropItem received",
       false},
      {"a truncated item image", false, {0x13, 0x01, 0x05}, "the item image cannot be read", false},
      {"no image at all", false, {}, "Invalid network packet 0x1300 received (TCP): unit size", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const int before = server->GetWorld().elements.GetCount();
    NetMsg::DropItem drop;
    drop.owner = Id(hero);
    if (c.staleOwner) drop.owner.MyRnd += 1;
    drop.itemImage = c.image;
    server->Send(sender, Packet(drop));
    server->ReceivePackets();
    EXPECT_EQ(server->GetWorld().elements.GetCount(), before);
    EXPECT_TRUE(server->sent.empty());
    EXPECT_EQ(server->Closed(sender), c.closes);
    EXPECT_NE(Log().find(c.warning), std::string::npos) << Log();
  }
}

TEST_F(GameServerReceiveTest, ChatFromAClientStillLoadingIsNotPassedOn) {
  NetMsg::ChatMessage chat;
  chat.text = u"early";
  server->GetClient(sender)->JoinState = GameServer::kJoinLevelRequested;
  server->Send(sender, Packet(chat));
  server->ReceivePackets();
  EXPECT_TRUE(server->sent.empty());
}

TEST_F(GameServerReceiveTest, RelayWithRewindLetsTheServerReadTheSameUnits) {
  std::vector<NetMsg::CreatureKilled> units(2);
  units[0].creature = Id(hero);
  units[1].creature = Id(monster);
  server->Send(sender, Packet(units));
  server->SetCurrentClient(sender);
  GameClientInfo* client = server->GetClient(sender);
  server->SetConnections(client->TcpConnection, -1);
  ASSERT_TRUE(server->ReceivePacketHeader(nullptr, 0));
  server->SetSendTarget(GameServer::AllClientsBut(sender), 7);
  EXPECT_TRUE(server->RelayPacket(true));
  ASSERT_EQ(server->sent.size(), 1u);
  EXPECT_EQ(server->sent[0].count, 2);
  std::vector<uint8_t> both = EncodeUnit(units[0]);
  const std::vector<uint8_t> second = EncodeUnit(units[1]);
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(server->sent[0].units, both);
  // The packet reads again from its first unit.
  EXPECT_EQ(server->GetUnitsLeft(), 2);
  std::vector<uint8_t> again(16);
  EXPECT_EQ(server->ReceivePacket(again.data(), 16, 2), 2);
  EXPECT_EQ(again, both);
  server->FinishPacket();
}


// What a client tells of its own character is carried out on the server (a movement with its
// vector, angle, target and priority; an action; a new level, which the others hear of); the
// same notice for another player's character changes nothing and goes nowhere.
TEST_F(GameServerReceiveTest, OwnMovementActionAndLevelAreAppliedAndAForeignOneIsNot) {
  const auto movement = [&](WorldElem* creature) {
    NetMsg::CreatureSetMovement m;
    m.creatureId = creature->objectId;
    m.movementId = 5;
    m.state = 3;
    m.SetVector(1200.5f, 1000.25f);
    m.floatParam = 0.25f;
    m.target = Id(monster);
    return Packet(m);
  };
  const auto moved = [&](DyingCreature* c) {
    return c->actionState.movementCode == 5 && c->moveVector[0] == 1200.5f && c->moveVector[1] == 1000.25f &&
           c->moveAngle == 0.25f && c->moveTarget.Get() == monster;
  };
  const auto action = [&](WorldElem* creature) {
    return Packet(NetMsg::CreatureSetAction{creature->objectId, 2, 0, 1.5f, Id(monster), ""});
  };
  const auto acted = [&](DyingCreature* c) {
    return c->actionState.actionCode == 2 && c->actionState.actionSpeed == 1.5f && c->actionState.target.Get() == monster;
  };
  const auto level = [&](WorldElem* creature) { return Packet(NetMsg::CharLevelChange{Id(creature), 7}); };
  const auto levelled = [](DyingCreature* c) { return c->level == 7; };
  const struct {
    const char* what;
    std::function<std::vector<uint8_t>(WorldElem*)> packet;
    std::function<bool(DyingCreature*)> applied;
    uint16_t relayed;  // 0: not relayed
  } cases[] = {
      {"movement", movement, moved, 0},
      {"action", action, acted, 0},
      {"level", level, levelled, 0x4100},
  };
  for (const auto& c : cases) {
    for (const bool own : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.what << (own ? " of the own character" : " of another's character"));
      TearDown();
      SetUp();
      DyingCreature* subject = own ? hero : other;
      server->Send(sender, c.packet(subject));
      server->ReceivePackets();
      EXPECT_EQ(c.applied(subject), own);
      if (own && c.relayed) {
        ASSERT_EQ(server->sent.size(), 1u);
        EXPECT_EQ(server->sent[0].kind, c.relayed);
        EXPECT_EQ(server->sent[0].target, GameServer::AllClientsBut(sender));
        EXPECT_EQ(server->sent[0].minState, GameServer::kJoinInGame);
      } else {
        EXPECT_TRUE(server->sent.empty());
      }
      if (!own) {
        EXPECT_NE(Log().find("dropped: not the sender's character"), std::string::npos) << Log();
      }
    }
  }
}

// A movement whose vector is no number is dropped before it reaches the creature.
TEST_F(GameServerReceiveTest, AMovementToNoNumberIsDropped) {
  NetMsg::CreatureSetMovement m;
  m.creatureId = hero->objectId;
  m.movementId = 5;
  m.SetVector(NAN, 10.0f);
  server->Send(sender, Packet(m));
  server->ReceivePackets();
  EXPECT_NE(hero->actionState.movementCode, 5);
  EXPECT_NE(Log().find("a value that is no number"), std::string::npos) << Log();
}

// The dialogue answer and the checkpoint request are read and logged; a restart request is
// not the server's to grant.
TEST_F(GameServerReceiveTest, WindowRequestsAreReadAndNotRelayed) {
  server->SetLogNetworkTraffic(1);
  server->Send(sender, Packet(NetMsg::DialogAnswered{1}));
  server->Send(sender, Packet(NetMsg::LoadCheckpoint{0}));
  server->Send(sender, MakePacket(0x4300, 1, 0, {}));
  server->ReceivePackets();
  EXPECT_NE(Log().find("NetRec: dialog answered 1"), std::string::npos) << Log();
  EXPECT_NE(Log().find("NetRec: load checkpoint:0"), std::string::npos) << Log();
  EXPECT_TRUE(server->sent.empty());
  EXPECT_FALSE(server->Closed(sender));
  EXPECT_TRUE(server->link.Find(10 + sender)->received.empty());
}

}  // namespace
