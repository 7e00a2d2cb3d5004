// The real dedicated server on the demo village against hostile peers on 127.0.0.1: a
// reference client and a witness join as the game's client does; then peers send forbidden
// and malformed messages, stay silent, flood, connect and leave in storms, or stop reading.
// After each attack the server must still serve the reference (time syncs, the witness's
// moves relayed to it, its character untouched), and at the end it must end in order on
// SIGTERM. Every wait is bounded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ServerRun.h"
#include "ServerTestClient.h"
#include "TestSupport.h"
#include "net/GameWire.h"
#include "world/control/WorldEvent.h"

namespace {

using Clock = std::chrono::steady_clock;

const double kStartSeconds = TimeLimit(60.0);
// Bounds, not expectations: a join takes well under a second unless the machine is swamped.
const double kJoinSeconds = TimeLimit(20.0);
const double kAnswerSeconds = TimeLimit(5.0);
const double kEndSeconds = TimeLimit(30.0);

// The identities a case's packet names: the peer's own character and the reference's.
struct Ids {
  ObjIdentifier own, reference;
};

ObjIdentifier IdOf(const ServerTestClient& client) { return {client.mainCharId, client.mainCharPos.obj.MyRnd}; }

std::string Text(const char* format, int32_t value) {
  char text[256];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A raw TCP socket to the server's port that speaks no transport at all.
class RawPeer {
 public:
  explicit RawPeer(int port) : s(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    connected = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~RawPeer() {
    if (s >= 0) close(s);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  bool Send(const std::vector<uint8_t>& bytes) {
    return connected && send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
  }
  bool connected = false;

 private:
  int s;
};

class HostileClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run = std::make_unique<ServerRun>(RunNameOfThisTest("hostile_"));
    port = FindFreePort();
    ASSERT_GT(port, 0);
    // Time syncs five times a second, so that a frozen server shows at once; room for the
    // reference, the witness and several peers at a time.
    run->WriteFile("cfg/server.cfg", LevelServerConfig("levels\\village\\village.cfg", port) + "TimeSyncInterval=0.2\n");
    const std::string addition = GameConfigAddition();
    if (!addition.empty()) run->WriteFile("cfg/game.cfg", ReadWholeFile(run->Folder() + "/cfg/game.cfg") + addition);
    // Started as an operator starts it, by no client's game: no peer hosts.
    ASSERT_TRUE(run->Start({"/MAXPL=8"}, true));
    ASSERT_TRUE(run->WaitForLogLine("Running main loop", kStartSeconds)) << run->ConsoleOutput();
    // The reference and the witness read as a healthy client does, with room for a few
    // seconds of traffic when the machine is busy.
    for (ServerTestClient* client : {&reference, &witness}) client->Node().SetBufferSizes(1 << 16, 1 << 21);
    ASSERT_TRUE(Join(reference, {})) << Log();
    ASSERT_TRUE(Join(witness, {&reference})) << Log();
    ASSERT_TRUE(reference.addedObjects.count(witness.mainCharId) ||
                PumpUntil(
                    {&reference, &witness}, [&] { return reference.addedObjects.count(witness.mainCharId) > 0; },
                    kAnswerSeconds));
    ExpectServesTheReference("after the join");
  }

  void TearDown() override {
    if (!run) return;
    // A peer that joins last sees the reference's character where the reference put it.
    if (run->IsRunning() && reference.IsConnected()) {
      ServerTestClient late(u"Late");
      if (Join(late, {&reference, &witness})) {
        PumpUntil(
            {&reference, &witness, &late}, [&] { return late.addedObjects.count(reference.mainCharId) > 0; },
            kAnswerSeconds);
        ASSERT_EQ(late.addedObjects.count(reference.mainCharId), 1u) << Log();
        EXPECT_EQ(late.addedObjects[reference.mainCharId], "Hero");
        EXPECT_NEAR(late.positions[reference.mainCharId].x, reference.mainCharPos.x, 1.0f);
        EXPECT_NEAR(late.positions[reference.mainCharId].y, reference.mainCharPos.y, 1.0f);
      } else {
        ADD_FAILURE() << "a last peer could not join\n" << Log();
      }
    }
    EXPECT_TRUE(run->IsRunning()) << Log();
    run->Signal(SIGTERM);
    EXPECT_EQ(run->WaitForExit(kEndSeconds), 0) << Log();
    const std::string problem =
        CompareLines(run->LogLines(), {"Running main loop", "Termination signal - terminating dedicated server",
                                       "Program finish"});
    EXPECT_EQ(problem, "") << Log();
  }

  // Keys added to the server's game.cfg.
  virtual std::string GameConfigAddition() const { return ""; }

  // Connects and joins the client while the others keep their frames.
  bool Join(ServerTestClient& client, std::vector<ServerTestClient*> others) {
    const bool joined = JoinServer(client, port, std::move(others), kJoinSeconds);
    if (!joined) ADD_FAILURE() << client.problem;
    return joined;
  }

  std::string Log() const { return run->Transcript(); }
  size_t LogSize() const { return run->LogLines().size(); }
  // Whether a log line after the first `from` lines holds every part.
  bool LoggedSince(size_t from, const std::vector<std::string>& parts) const {
    const std::vector<std::string> lines = run->LogLines();
    for (size_t i = from; i < lines.size(); ++i) {
      bool all = true;
      for (const std::string& part : parts) all = all && lines[i].find(part) != std::string::npos;
      if (all) return true;
    }
    return false;
  }
  int CountLogged(const std::string& part) const {
    int n = 0;
    for (const std::string& line : run->LogLines()) n += line.find(part) != std::string::npos;
    return n;
  }

  // The server still serves the reference: time syncs go on, the witness's next move reaches
  // it, and nothing has changed its character.
  void ExpectServesTheReference(const std::string& after, std::vector<ServerTestClient*> also = {}) {
    SCOPED_TRACE(after);
    ASSERT_TRUE(run->IsRunning()) << Log();
    std::vector<ServerTestClient*> clients{&reference, &witness};
    clients.insert(clients.end(), also.begin(), also.end());
    const int32_t syncs = reference.timeSyncs;
    EXPECT_TRUE(PumpUntil(clients, [&] { return reference.timeSyncs >= syncs + 2; }, kAnswerSeconds))
        << "no time syncs\n" << Log();
    const float x = witness.mainCharPos.x + (++moves % 2 ? 8.0f : -8.0f);
    witness.MoveTo(x, witness.mainCharPos.y);
    EXPECT_TRUE(PumpUntil(
        clients,
        [&] {
          auto it = reference.positions.find(witness.mainCharId);
          return it != reference.positions.end() && std::fabs(it->second.x - x) < 0.01f;
        },
        kAnswerSeconds))
        << "the witness's move did not reach the reference\n" << Log();
    EXPECT_TRUE(reference.IsConnected());
    EXPECT_EQ(reference.disconnectReason, -1);
    EXPECT_TRUE(reference.ownCharacterNews.empty()) << reference.ownCharacterNews.front();
    reference.ownCharacterNews.clear();
    if (auto it = reference.positions.find(reference.mainCharId); it != reference.positions.end()) {
      EXPECT_NEAR(it->second.x, reference.mainCharPos.x, 1.0f) << "the reference's character was moved";
      EXPECT_NEAR(it->second.y, reference.mainCharPos.y, 1.0f) << "the reference's character was moved";
    }
  }

  std::unique_ptr<ServerRun> run;
  int port = -1;
  ServerTestClient reference{u"Reference"};
  ServerTestClient witness{u"Witness"};
  int moves = 0;
};

template <class M>
std::vector<uint8_t> One(const M& unit) {
  return ServerTestClient::PacketOf(std::vector<M>{unit});
}

struct MessageCase {
  const char* what;
  // The peer sends it in game, or right after connecting (before its player record).
  bool inGame;
  std::function<std::vector<uint8_t>(const Ids&)> packet;
  // Parts of the server's log line about it (none: the server drops it without a word).
  std::function<std::vector<std::string>(const Ids&)> logged;
  // The server ends the peer's connection.
  bool dropsPeer;
};

std::vector<MessageCase> MessageCases() {
  using namespace NetMsg;
  using Parts = std::vector<std::string>;
  const auto empty = [](uint16_t kind) { return ServerTestClient::Packet(kind, 1, 0, {}); };
  return {
      // --- join kinds out of their join state ---
      {"a game-play kind before the player record", false,
       [](const Ids& ids) { return One(PosUpdate{{ids.reference, 1.0f, 1.0f, 0}}); },
       [](const Ids&) { return Parts{"PosUpdate from client", "dropped: the client is not in game (join state 2)"}; },
       false},
      {"sync finished before the player record", false, [&](const Ids&) { return empty(0x1200); },
       [](const Ids&) { return Parts{"SyncFinished from client", "not expected in join state 2"}; }, false},
      {"level loaded before any level was asked for", false, [&](const Ids&) { return empty(0x0500); },
       [](const Ids&) { return Parts{"LevelLoaded from client", "not expected in join state 2"}; }, false},
      {"the hosting claim of a peer whose game did not start the server", false, [&](const Ids&) { return empty(0x0701); },
       [](const Ids&) {
         return Parts{"SetHostingChar from client", "dropped: not the client of the game that started the server"};
       },
       false},
      {"the hosting claim in game", true, [&](const Ids&) { return empty(0x0701); },
       [](const Ids&) { return Parts{"SetHostingChar from client", "not expected in join state 10"}; }, false},
      {"a keep-alive before the player record", false,
       [](const Ids&) { return ServerTestClient::Packet(0x0B00, 1, 4, {0, 0, 0, 0}); },
       [](const Ids&) { return Parts{"Dummy from client", "not expected in join state 2"}; },
       false},
      {"a level restart before the player record", false, [&](const Ids&) { return empty(0x4300); },
       [](const Ids&) { return Parts{"RestartLevel from client", "dropped: the client is not in game (join state 2)"}; },
       false},
      {"sync requests before the checksums", false,
       [](const Ids&) { return One(SyncRequest{0, {1, 1, 1}}); },
       [](const Ids&) { return Parts{"SyncRequest from client", "not expected in join state 2"}; }, false},
      {"a player record of an old version", false,
       [](const Ids&) { return One(PlayerInfo{0x00FF, "Hero", u"Old", 0, {}}); },
       [](const Ids&) { return Parts{"rejected. Unsupported client version: FF"}; }, false},
      {"a second player record in game", true,
       [](const Ids&) { return One(PlayerInfo{kNetProtocolVersion, "Hero", u"Again", 0, {}}); },
       [](const Ids&) { return Parts{"PlayerInfo from client", "not expected in join state 10"}; }, false},
      {"level loaded again in game", true, [&](const Ids&) { return empty(0x0500); },
       [](const Ids&) { return Parts{"LevelLoaded from client", "not expected in join state 10"}; }, false},
      {"sync requests closed again in game", true, [&](const Ids&) { return empty(0x1001); },
       [](const Ids&) { return Parts{"LevelInitSyncRequests from client", "not expected in join state 10"}; },
       false},
      {"sync finished again in game (a second character)", true, [&](const Ids&) { return empty(0x1200); },
       [](const Ids&) { return Parts{"SyncFinished from client", "not expected in join state 10"}; }, false},
      // --- another player's character ---
      {"moving another's character", true,
       [](const Ids& ids) { return One(PosUpdate{{ids.reference, 10.0f, 10.0f, 0}}); },
       [](const Ids& ids) { return Parts{Text("PosUpdate for object %i dropped: not the sender's character", ids.reference.id)}; },
       false},
      {"setting another's movement", true,
       [](const Ids& ids) { return One(CreatureSetMovement{ids.reference.id, 1, 0, 0, 0, 1.0f, {}}); },
       [](const Ids& ids) { return Parts{Text("CreatureSetMovement for object %i dropped", ids.reference.id)}; },
       false},
      {"turning another's character", true,
       [](const Ids& ids) { return One(CreatureSetRotVal{ids.reference, 3.0f}); },
       [](const Ids& ids) { return Parts{Text("CreatureSetRotVal for object %i dropped", ids.reference.id)}; }, false},
      {"an action of another's character", true,
       [](const Ids& ids) { return One(CreatureSetAction{ids.reference.id, 1, 0, 0.0f, {}, ""}); },
       [](const Ids& ids) { return Parts{Text("CreatureSetAction for object %i dropped", ids.reference.id)}; }, false},
      {"an object action on another's character", true,
       [](const Ids& ids) { return One(ObjectAction{ids.reference.id, 0x0100, 1.0f}); },
       [](const Ids& ids) { return Parts{Text("ObjectAction for object %i dropped", ids.reference.id)}; }, false},
      {"killing another's character", true, [](const Ids& ids) { return One(CreatureKilled{ids.reference}); },
       [](const Ids& ids) { return Parts{Text("CreatureKilled for object %i dropped", ids.reference.id)}; }, false},
      {"another's health", true, [](const Ids& ids) { return One(HealthState{ids.reference, 0}); },
       [](const Ids& ids) { return Parts{Text("HealthState for object %i dropped", ids.reference.id)}; }, false},
      {"another's equipment", true,
       [](const Ids& ids) { return One(SetEquipment{ids.reference, 1, {0x13, 0x01, 0, 0}}); },
       [](const Ids& ids) { return Parts{Text("SetEquipment for object %i dropped", ids.reference.id)}; }, false},
      {"another's experience level", true, [](const Ids& ids) { return One(CharLevelChange{ids.reference, 99}); },
       [](const Ids& ids) { return Parts{Text("CharLevelChange for object %i dropped", ids.reference.id)}; }, false},
      {"dropping another's item", true, [](const Ids& ids) { return One(DropItem{ids.reference, {1, 2, 3}}); },
       [](const Ids& ids) { return Parts{Text("DropItem for object %i dropped", ids.reference.id)}; }, false},
      {"using an object as another", true,
       [](const Ids& ids) { return One(UseObject{{ids.own.id, ids.own.MyRnd, 0}, ids.reference, 0}); },
       [](const Ids& ids) { return Parts{Text("UseObject by object %i dropped", ids.reference.id)}; }, false},
      {"a pick-up by another", true,
       [](const Ids& ids) {
         NetMsg::WorldEvent event;
         event.type = ::WorldEvent::kPickup;
         WireWriter w(event.data);
         w.Obj(ids.reference);
         w.Obj(ids.own);
         w.I32(1);
         return One(event);
       },
       [](const Ids& ids) { return Parts{Text("Pick-up by object %i dropped", ids.reference.id)}; }, false},
      {"reviving a creature that is no player's", true, [](const Ids&) { return One(ReviveCreature{{1, 1}, 1}); },
       [](const Ids&) { return Parts{"ReviveCreature for object 1 dropped: no player's character"}; }, false},
      // --- the sender's own character, with what the server must not take ---
      {"script text", true,
       [](const Ids&) { return One(RunScript{{}, "SaveGame(); Quit();"}); },
       [](const Ids&) { return Parts{"RunScript from client", "refused: the server runs no client script"}; }, false},
      {"an action entry the server does not know", true,
       [](const Ids& ids) { return One(CreatureSetAction{ids.own.id, 6, 0, 0.0f, {}, "NoSuchEntry"}); },
       [](const Ids& ids) { return Parts{Text("Action entry 'NoSuchEntry' for object %i refused", ids.own.id)}; },
       false},
      {"a position that is no number", true,
       [](const Ids& ids) { return One(PosUpdate{{ids.own, std::nanf(""), 1.0f, 0}}); },
       [](const Ids& ids) { return Parts{Text("PosUpdate for object %i dropped: a value that is no number", ids.own.id)}; },
       false},
      {"an item image that does not read", true,
       [](const Ids& ids) { return One(DropItem{ids.own, {0xFF, 0xFF, 0xFF}}); },
       [](const Ids&) { return Parts{"Invalid DropItem received from client", "the item image cannot be read"}; },
       false},
      // --- kinds the server never takes from a client: dropped without a word ---
      {"an unknown kind", true, [](const Ids&) { return ServerTestClient::Packet(0x7777, 1, 4, {1, 2, 3, 4}); },
       [](const Ids&) { return Parts{}; }, false},
      {"a kind only the server sends", true,
       [](const Ids& ids) { return One(SetMainChar{{ids.reference, 0.0f, 0.0f, 0}, 0}); },
       [](const Ids&) { return Parts{}; }, false},
      {"a record shorter than a header", true, [](const Ids&) { return std::vector<uint8_t>{0xC0, 0xDE, 1, 2, 3}; },
       [](const Ids&) { return Parts{"_ReceivePartial with header failed (TCP): 5"}; }, false},
      // --- malformed packets: the peer loses its connection ---
      {"a count far beyond the record", true,
       [](const Ids& ids) {
         std::vector<uint8_t> packet = One(PosUpdate{{ids.own, 1.0f, 1.0f, 0}});
         return ServerTestClient::Packet(0x0100, 0x7FFFFFFF, 18, {packet.begin() + 12, packet.end()});
       },
       [](const Ids&) { return Parts{"Invalid network packet size received (TCP): kind 0x0100, 2147483647 units of 18 bytes"}; },
       true},
      {"a negative count", true, [](const Ids&) { return ServerTestClient::Packet(0x0100, -1, 18, {}); },
       [](const Ids&) { return Parts{"Invalid network packet size received (TCP): kind 0x0100, -1 units"}; }, true},
      {"a unit size that is not the kind's", true,
       [](const Ids&) { return ServerTestClient::Packet(0x2300, 1, 7, {1, 2, 3, 4, 5, 6, 7}); },
       [](const Ids&) { return Parts{"Invalid network packet 0x2300 received (TCP): unit size"}; }, true},
      {"a variable unit of a gigabyte", true,
       [](const Ids&) { return ServerTestClient::Packet(0x0200, 1, 1 << 30, {0, 0, 0, 0}); },
       [](const Ids&) { return Parts{"Invalid network packet size received (TCP): kind 0x0200, 1 units of 1073741824"}; },
       true},
      {"a chat line that is not text", true,
       [](const Ids&) { return ServerTestClient::Packet(0x0200, 1, 5, {'a', 0, 'b', 0, 'c'}); },
       [](const Ids&) { return Parts{"Invalid network packet 0x0200 received (TCP): malformed unit"}; }, true},
      {"a wrong magic", true,
       [](const Ids&) {
         std::vector<uint8_t> packet = ServerTestClient::Packet(0x0B00, 1, 0, {});
         packet[0] = 0x34;
         return packet;
       },
       [](const Ids&) { return Parts{"Invalid network packet 0x"}; }, true},
      // --- a character the server will not make ---
      {"a character the server does not know", false,
       [](const Ids&) { return One(PlayerInfo{kNetProtocolVersion, "NoSuchHero", u"Nobody", 0, {}}); },
       [](const Ids&) { return Parts{"refused: no world object 'NoSuchHero' for its character"}; }, false},
  };
}

TEST_F(HostileClientsTest, ForbiddenAndMalformedMessagesLeaveTheReferenceServed) {
  for (const MessageCase& c : MessageCases()) {
    SCOPED_TRACE(c.what);
    ServerTestClient peer(u"Hostile");
    if (c.inGame) {
      ASSERT_TRUE(Join(peer, {&reference, &witness})) << Log();
    } else {
      ASSERT_TRUE(peer.Connect(uint16_t(port), kJoinSeconds)) << Log();
    }
    const Ids ids{IdOf(peer), IdOf(reference)};
    const int joined = CountLogged("joined successfully");
    const size_t from = LogSize();
    ASSERT_TRUE(peer.SendRecord(c.packet(ids)));
    // A case that names the character only in its player record: the peer then takes the
    // join's further steps itself.
    std::vector<ServerTestClient*> clients{&reference, &witness, &peer};
    const std::vector<std::string> parts = c.logged(ids);
    if (!parts.empty()) {
      EXPECT_TRUE(PumpUntil(clients, [&] { return LoggedSince(from, parts); }, kAnswerSeconds))
          << "not logged: " << parts.front() << "\n" << Log();
    }
    if (c.dropsPeer) {
      EXPECT_TRUE(PumpUntil(clients, [&] { return !peer.IsConnected(); }, kAnswerSeconds));
    }
    ExpectServesTheReference(c.what, {&peer});
    if (!c.dropsPeer) {
      EXPECT_TRUE(peer.IsConnected()) << "the server dropped the peer";
    }
    EXPECT_EQ(CountLogged("joined successfully"), joined) << "a second character";
    peer.Close();
  }
}

TEST_F(HostileClientsTest, APeerThatClaimsToHostAndLeavesDoesNotEndTheServer) {
  // Its handshake, the hosting claim before any player record, and away: the game of the
  // player who hosts does the same, but this server was started by no client's game.
  const int departed = CountLogged(" disconnected");
  ServerTestClient peer(u"Claimant");
  ASSERT_TRUE(peer.Connect(uint16_t(port), kJoinSeconds)) << Log();
  ASSERT_TRUE(peer.SendRecord(ServerTestClient::Packet(0x0701, 1, 0, {})));
  EXPECT_TRUE(PumpUntil(
      {&reference, &witness, &peer},
      [&] { return CountLogged("dropped: not the client of the game that started the server") > 0; }, kAnswerSeconds))
      << Log();
  peer.Close();
  EXPECT_TRUE(
      PumpUntil({&reference, &witness}, [&] { return CountLogged(" disconnected") > departed; }, kAnswerSeconds))
      << Log();
  ExpectServesTheReference("a claimant gone");
  EXPECT_EQ(CountLogged("hosts the game"), 0) << Log();
  EXPECT_EQ(reference.disconnectReason, -1);
}

TEST_F(HostileClientsTest, SilentPeersAndBrokenHandshakesDoNotHoldTheServer) {
  // Peers that connect and say nothing, stop in the middle of the handshake, send a handshake
  // of noise, or finish the transport's handshake and then never send their player record.
  std::vector<std::unique_ptr<RawPeer>> raw;
  for (int i = 0; i < 12; ++i) {
    raw.push_back(std::make_unique<RawPeer>(port));
    ASSERT_TRUE(raw.back()->connected);
    if (i % 3 == 1) raw.back()->Send({0x48, 0x45});
    if (i % 3 == 2) raw.back()->Send(std::vector<uint8_t>(64, 0xFF));
  }
  // The mute peers leave by their own close or, on a slow machine, by the server's limit on
  // silent peers: either way each leaves one line, and so does the newcomer below.
  const auto departures = [&] { return CountLogged(" disconnected") + CountLogged("dropped: silent"); };
  const int departed = departures();
  std::vector<std::unique_ptr<ServerTestClient>> mute;
  for (int i = 0; i < 3; ++i) {
    mute.push_back(std::make_unique<ServerTestClient>(u"Mute"));
    ASSERT_TRUE(mute.back()->Connect(uint16_t(port), kJoinSeconds)) << Log();
  }
  ExpectServesTheReference("silent peers");
  // While they are all still there, a new client joins in its usual time.
  {
    ServerTestClient newcomer(u"Newcomer");
    ASSERT_TRUE(Join(newcomer, {&reference, &witness})) << Log();
    ExpectServesTheReference("a join beside silent peers", {&newcomer});
    newcomer.Close();
  }
  // A mute peer that goes away leaves its slot free.
  mute.clear();
  EXPECT_TRUE(PumpUntil({&reference, &witness}, [&] { return departures() >= departed + 4; }, kAnswerSeconds))
      << Log();
  raw.clear();
  ExpectServesTheReference("silent peers gone");
}

TEST_F(HostileClientsTest, PeersSilentInTheJoinLoseTheirSlotWhileTheOthersAreServed) {
  // Peers that pass the transport's handshake and then never send their player record, or
  // are sent away and never leave, hold a slot only until the server's limit on silent peers.
  ServerTestClient oldVersion(u"Old");
  ASSERT_TRUE(oldVersion.Connect(uint16_t(port), kJoinSeconds)) << Log();
  ASSERT_TRUE(oldVersion.SendRecord(One(NetMsg::PlayerInfo{0x00FF, "Hero", u"Old", 0, {}})));
  std::vector<std::unique_ptr<ServerTestClient>> mute;
  for (int i = 0; i < 2; ++i) {
    mute.push_back(std::make_unique<ServerTestClient>(u"Mute"));
    ASSERT_TRUE(mute.back()->Connect(uint16_t(port), kJoinSeconds)) << Log();
  }
  std::vector<ServerTestClient*> clients{&reference, &witness, &oldVersion};
  for (auto& peer : mute) clients.push_back(peer.get());
  EXPECT_TRUE(PumpUntil(clients, [&] { return CountLogged("dropped: silent in join state 2") >= 2; }, 60.0))
      << Log();
  EXPECT_TRUE(PumpUntil(clients, [&] { return CountLogged("dropped: silent in join state 3") >= 1; }, 60.0))
      << Log();
  // The server closed their connections, and served the others all along.
  for (ServerTestClient* peer : {mute[0].get(), mute[1].get(), &oldVersion})
    EXPECT_TRUE(PumpUntil(clients, [&] { return !peer->IsConnected(); }, kAnswerSeconds)) << Log();
  EXPECT_EQ(oldVersion.disconnectReason, 2);
  ExpectServesTheReference("silent peers dropped");
  EXPECT_EQ(CountLogged("dropped: silent"), 3) << Log();
}

TEST_F(HostileClientsTest, AFloodOfPacketsIsServedWithoutStarvingTheFrame) {
  // A peer in game writes as many packets as its queue takes, frame after frame, for three
  // seconds: keep-alives, its own position, forbidden moves of the reference's character.
  ServerTestClient flood(u"Flood");
  ASSERT_TRUE(Join(flood, {&reference, &witness})) << Log();
  const Ids ids{IdOf(flood), IdOf(reference)};
  const std::vector<uint8_t> packets[] = {
      ServerTestClient::Packet(0x0B00, 1, 4, {0, 0, 0, 0}),
      One(NetMsg::PosUpdate{{ids.own, flood.mainCharPos.x, flood.mainCharPos.y, 0}}),
      One(NetMsg::PosUpdate{{ids.reference, 0.0f, 0.0f, 0}}),
      One(NetMsg::RunScript{{}, "Quit();"}),
  };
  const int32_t syncs = reference.timeSyncs;
  int64_t sent = 0;
  const auto end = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < end) {
    for (int n = 0; n < 256 && flood.SendRecord(packets[sent % 4]); ++n) ++sent;
    for (ServerTestClient* client : {&reference, &witness, &flood}) client->Pump();
  }
  EXPECT_GT(sent, 1000);
  // Three seconds at five syncs a second: a server that reads one peer's packets for ever
  // would have sent none of them.
  EXPECT_GE(reference.timeSyncs - syncs, 5) << Log();
  ExpectServesTheReference("a flood", {&flood});
  flood.Close();
  ExpectServesTheReference("the flood gone");
}

TEST_F(HostileClientsTest, AChatFloodIsRelayedOnlyWithinTheSendersShare) {
  // A peer in game writes 2 KB chat lines as fast as its queue takes them for three seconds:
  // relayed to every client, they would fill the others' send queues at the server's upload
  // limit and cost the others their connections.
  ServerTestClient flood(u"Flood");
  ASSERT_TRUE(Join(flood, {&reference, &witness})) << Log();
  NetMsg::ChatMessage chat;
  chat.sender = u"Flood";
  chat.text = std::u16string(1000, u'x');
  const std::vector<uint8_t> line = One(chat);
  const int32_t chats = reference.chats;
  int64_t sent = 0;
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(3);
  while (Clock::now() < end) {
    for (int n = 0; n < 64 && flood.SendRecord(line); ++n) ++sent;
    for (ServerTestClient* client : {&reference, &witness, &flood}) client->Pump();
  }
  EXPECT_GT(sent, 200);
  ExpectServesTheReference("a chat flood", {&flood});
  EXPECT_TRUE(witness.IsConnected());
  EXPECT_EQ(CountLogged("dropped: its send queue is full"), 0) << Log();
  EXPECT_GT(CountLogged("dropped: beyond its share of the upload"), 0) << Log();
  // Some lines went through, no more than the flooder's share gives: a second's worth at
  // once, then its share a second (half of the default 100000 bytes, among three clients).
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double linesPerSecond = 100000.0 / 2.0 / 3.0 / double(line.size());
  EXPECT_GT(reference.chats, chats);
  EXPECT_LE(reference.chats - chats, int32_t((seconds + 1.0) * linesPerSecond) + 1) << sent << " sent";
  flood.Close();
}

TEST_F(HostileClientsTest, AFloodOfWarningsEndsAtTheWarningLimit) {
  // A peer in game sends packets of hundreds of positions of the others' characters, in
  // turn: each unit is refused with a warning that differs from the one before, so that
  // no repeat count folds them. The log takes them up to the warning limit and no more.
#if defined(__SANITIZE_ADDRESS__)
  // Tens of thousands of log lines take minutes under the sanitizers, beyond the suite's
  // time per test; the limit's code is the same in both builds.
  GTEST_SKIP() << "the warning limit is run in the optimised build";
#endif
  ServerTestClient flood(u"Flood");
  ASSERT_TRUE(Join(flood, {&reference, &witness})) << Log();
  std::vector<NetMsg::PosUpdate> units;
  for (int i = 0; i < 500; ++i) units.push_back({{i % 2 ? IdOf(reference) : IdOf(witness), 1.0f, 1.0f, 0}});
  const std::vector<uint8_t> packet = ServerTestClient::PacketOf(units);
  const std::string limit = "Maximum number of warnings reached!";
  std::vector<ServerTestClient*> clients{&reference, &witness, &flood};
  auto nextLook = Clock::now();
  ASSERT_TRUE(PumpUntil(
      clients,
      [&] {
        flood.SendRecord(packet);
        if (Clock::now() < nextLook) return false;
        nextLook = Clock::now() + std::chrono::milliseconds(250);
        return CountLogged(limit) > 0;
      },
      120.0))
      << "the warning limit was not reached";
  const size_t atLimit = LogSize();
  // As many warnings again, then a move of the peer's own character: once the reference
  // sees it, the server has read every packet before it.
  int sentAfter = 0;
  PumpUntil(clients, [&] { return sentAfter >= 140 || (flood.SendRecord(packet) && ++sentAfter >= 140); }, 60.0);
  EXPECT_EQ(sentAfter, 140);
  const float x = flood.mainCharPos.x + 8.0f;
  const std::vector<uint8_t> move = One(NetMsg::PosUpdate{{IdOf(flood), x, flood.mainCharPos.y, 0}});
  EXPECT_TRUE(PumpUntil(clients, [&] { return flood.SendRecord(move); }, 60.0));
  EXPECT_TRUE(PumpUntil(
      clients,
      [&] {
        auto it = reference.positions.find(flood.mainCharId);
        return it != reference.positions.end() && std::fabs(it->second.x - x) < 0.01f;
      },
      60.0))
      << "the peer's own move did not reach the reference";
  EXPECT_LE(LogSize(), atLimit + 4);
  EXPECT_EQ(CountLogged(limit), 1);
  ExpectServesTheReference("a flood of warnings", {&flood});
  flood.Close();
}

TEST_F(HostileClientsTest, AReconnectStormLeavesNoSlotTaken) {
  // Two hundred connections that come and go at once, some after their player record, some
  // half way through the join; a last one joins in its usual time.
  const auto end = Clock::now() + std::chrono::seconds(40);
  for (int i = 0; i < 200 && Clock::now() < end; ++i) {
    ServerTestClient peer(u"Storm");
    if (!peer.Connect(uint16_t(port), kJoinSeconds)) continue;  // refused while full: fine
    if (i % 2) peer.BeginJoin();
    if (i % 4 == 3) PumpUntil({&peer}, [&] { return false; }, 0.02);
    peer.Close();
    if (i % 10 == 0) PumpUntil({&reference, &witness}, [] { return false; }, 0.01);
  }
  // Every one of them has left: a full set of peers fits again.
  std::vector<std::unique_ptr<ServerTestClient>> full;
  for (int i = 0; i < 5; ++i) {
    full.push_back(std::make_unique<ServerTestClient>(u"Full"));
    bool connected = false;
    for (int attempt = 0; attempt < 50 && !connected; ++attempt) {
      connected = full.back()->Connect(uint16_t(port), kJoinSeconds);
      if (!connected) {
        full.back() = std::make_unique<ServerTestClient>(u"Full");
        PumpUntil({&reference, &witness}, [] { return false; }, 0.1);
      }
    }
    ASSERT_TRUE(connected) << "slot " << i << " still taken\n" << Log();
  }
  full.clear();
  ExpectServesTheReference("a reconnect storm");
}

// The server started by the test, as the hosting player's game starts it: the test's client
// that claims to host right after its connection hosts, a second claimant does not, and the
// host's leaving ends the server for everyone, with a line that says so.
TEST(HostingPlayerTest, TheClientOfTheGameThatStartedTheServerHostsAndItsLeavingEndsIt) {
  ServerRun run("hosting_player");
  const int port = FindFreePort();
  ASSERT_GT(port, 0);
  run.WriteFile("cfg/server.cfg", LevelServerConfig("levels\\village\\village.cfg", port));
  ASSERT_TRUE(run.Start({}));
  ASSERT_TRUE(run.WaitForLogLine("Running main loop", kStartSeconds)) << run.ConsoleOutput();
  ServerTestClient host(u"Host"), guest(u"Guest");
  ASSERT_TRUE(host.Connect(uint16_t(port), kJoinSeconds)) << run.Transcript();
  ASSERT_TRUE(host.SendRecord(ServerTestClient::Packet(0x0701, 1, 0, {})));
  const auto logged = [&](const std::string& line) {
    for (const std::string& l : run.LogLines())
      if (l == line) return true;
    return false;
  };
  ASSERT_TRUE(PumpUntil({&host}, [&] { return logged("Client 0 hosts the game"); }, kAnswerSeconds))
      << run.Transcript();
  host.BeginJoin();
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.InGame(); }, kJoinSeconds)) << run.Transcript();
  ASSERT_TRUE(JoinServer(guest, port, {&host}, kJoinSeconds)) << guest.problem;
  ASSERT_TRUE(guest.SendRecord(ServerTestClient::Packet(0x0701, 1, 0, {})));
  const std::string refused = "Warning:KorvexGameServer: SetHostingChar from client 1 dropped: not expected in join state 10";
  EXPECT_TRUE(PumpUntil({&host, &guest}, [&] { return logged(refused); }, kAnswerSeconds)) << run.Transcript();
  host.Close();
  // The guest hears that the server ends (the reason 3) before the server is gone.
  PumpUntil({&guest}, [&] { return guest.disconnectReason == 3; }, kEndSeconds);
  EXPECT_EQ(guest.disconnectReason, 3) << run.Transcript();
  PumpUntil({&guest}, [&] { return !run.IsRunning(); }, kEndSeconds);
  EXPECT_EQ(run.WaitForExit(kEndSeconds), 0) << run.Transcript();
  EXPECT_EQ(CompareLines(run.LogLines(), {"Client 0 hosts the game", "Player 'Guest' joined successfully",
                                          refused,
                                          "The hosting player's client 0 has left: the server ends", "Client 0 disconnected",
                                          "Program finish"}),
            "")
      << run.Transcript();
}

// The server sends each client up to four megabytes a second here, so that a peer that stops
// reading falls a few megabytes of socket buffers behind in seconds, and a sender's share of
// that for chat (half of it, shared by the three clients) takes the witness's lines.
class HostileClientsFastUploadTest : public HostileClientsTest {
 protected:
  std::string GameConfigAddition() const override { return "\nNetworkMaxUpload=4000000\n"; }
};

TEST_F(HostileClientsFastUploadTest, AClientThatStopsReadingIsDroppedNotWaitedFor) {
  // A peer in game with small queues stops reading; the witness chats, which the server
  // relays to everyone, until the peer's queue is full.
  ServerTestClient deaf(u"Deaf");
  deaf.Node().SetBufferSizes(4096, 4096);
  ASSERT_TRUE(Join(deaf, {&reference, &witness})) << Log();
  deaf.reading = false;
  NetMsg::ChatMessage chat;
  chat.sender = u"Witness";
  // 2 KB lines, 200 a second: below what the server sends each client in a second, so that
  // only a client that does not read falls behind.
  chat.text = std::u16string(1000, u'x');
  const std::vector<uint8_t> line = One(chat);
  const int32_t chats = reference.chats;
  int sent = 0;
  auto next = Clock::now();
  const bool dropped = PumpUntil(
      {&reference, &witness, &deaf},
      [&] {
        if (Clock::now() >= next && witness.SendRecord(line)) {
          ++sent;
          next += std::chrono::milliseconds(5);
        }
        return CountLogged("dropped: its send queue is full") > 0;
      },
      60.0);
  EXPECT_TRUE(dropped) << sent << " lines\n" << Log();
  EXPECT_EQ(CountLogged("dropped: its send queue is full"), 1) << "a client other than the deaf one\n" << Log();
  // The reference had every line while the deaf peer was still there.
  EXPECT_TRUE(PumpUntil({&reference, &witness}, [&] { return reference.chats - chats >= sent; }, kAnswerSeconds))
      << reference.chats - chats << " of " << sent << " lines";
  ExpectServesTheReference("a peer that stopped reading");
  deaf.Close();
}

}  // namespace
