// The client's services around the protocol: the game clock drawn to the server's time, the
// position sender's tolerances, the LAN server list, the scripts' network functions and the
// checksum comparison over elements of the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"
#include "net/GameNetworkNode.h"
#include "platform/winsock/WinSock.h"
#include "tests/net/FakeLink.h"
#include "tests/net/LinkedClientNode.h"
#include "tests/net/TestNode.h"
#include "tests/net/UdpPorts.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

// Client node for these tests. Connection 1 of its in-memory link plays the server: packets queued
// there with Receive reach the node on ReceivePackets, and the node's answers are read back
// through Sent.
class ServiceNode : public LinkedClientNode {
 public:
  // Decodes the kind from each committed record and strips the header, leaving kind and body. The
  // records are cleared, so a second call returns only what was sent since. A record still being
  // built in pending is not included, so callers flush first where the node does not commit by
  // itself.
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Sent() {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> packets;
    for (const auto& record : link.connections[1].committed)
      packets.emplace_back(GamePacketHeader::Decode(record.data()).kind,
                           std::vector<uint8_t>(record.begin() + kGamePacketHeaderSize, record.end()));
    link.connections[1].committed.clear();
    return packets;
  }
  void SetClock(double t) { gameClock = t; }
  WorldCtrl& World() { return world; }
};

TEST(ClientServicesTest, TheClockIsDrawnToTheServersTime) {
  struct Case {
    double behind;  // target - clock
    double dt;
    double clockAfter;
    double targetAfter;  // -1: cleared
  };
  // Correction is a step of half of dt, here 0.01, towards the target, which itself runs on by dt.
  // Half a second behind gives 100.03 against a target of 100.52; half a second ahead gives
  // 100.01, so the clock slows but never runs backwards. A gap of 0.001 is smaller than the step,
  // so the clock lands on the target and then adds dt: 100.021.
  const Case cases[] = {
      {0.5, 0.02, 100.0 + 0.02 + 0.02 * 0.5, 100.5 + 0.02},  // 0.01 s beyond dt
      {1.5, 0.02, 101.5 + 0.02, -1.0},                       // too far: jumps
      {0.001, 0.02, 100.001 + 0.02, -1.0},                   // the step would overshoot
      {-0.5, 0.02, 100.0 + 0.02 - 0.01, 99.5 + 0.02},       // ahead: slowed
  };
  for (const Case& c : cases) {
    ServiceNode node;
    node.SetConnectionState(GameNetworkNode::eRunningGame);
    node.SetClock(100.0);
    node.serverTimeTarget = 100.0 + c.behind;
    // The step is passed as a float, so 0.02 is slightly rounded; the tolerance of 1e-6 below
    // absorbs that.
    node.AddGameTime(float(c.dt));
    EXPECT_NEAR(node.GetGameClock(), c.clockAfter, 1e-6) << c.behind;
    EXPECT_NEAR(node.serverTimeTarget, c.targetAfter, 1e-6) << c.behind;
  }
  // Without a target, or while joining, the clock only runs.
  ServiceNode node;
  // A gap of 45 seconds is far beyond the 1.5 that made the running clock jump, yet in this state
  // the target is ignored. 0.25 is exact in float and double, so the result can be compared
  // tightly.
  node.SetConnectionState(GameNetworkNode::eSynced);
  node.SetClock(5.0);
  node.serverTimeTarget = 50.0;
  node.AddGameTime(0.25f);
  EXPECT_DOUBLE_EQ(node.GetGameClock(), 5.25);
}

// Builds a 52-byte record: four tag bytes, two fixed bytes, the port low byte first, then a
// 32-byte name field from byte 8. Port 6705 is 0x1A31, so byte 6 holds 0x31 and byte 7 holds 0x1A.
std::vector<uint8_t> Announcement(uint16_t port, const char* name = "Village") {
  std::vector<uint8_t> record(52, 0);
  std::memcpy(record.data(), "GSIo", 4);
  record[4] = 0x00, record[5] = 0x01;
  record[6] = uint8_t(port), record[7] = uint8_t(port >> 8);
  // At most 31 characters are copied, so the last byte of the name field stays zero from the fill
  // and the name is terminated even when it is cut.
  std::strncpy(reinterpret_cast<char*>(record.data()) + 8, name, 31);
  return record;
}

TEST(ClientServicesTest, TheServerListKeepsOneEntryPerMachineAndPort) {
  using Entry = GameNetworkNode::GameServerInfoWithIP;
  std::vector<Entry> list;
  const uint32_t a = 0x0100007F, b = 0x0200007F;
  GameNetworkNode::TakeServerAnnouncement(list, Announcement(6705).data(), 52, a, 1.0);
  // Same address and port as before: the entry is refreshed to the later time instead of being
  // doubled.
  GameNetworkNode::TakeServerAnnouncement(list, Announcement(6705).data(), 52, a, 2.0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].lastHeard, 2.0);
  EXPECT_EQ(list[0].Port(), 6705);
  // Another port on the same machine, or the same port on another machine, counts as a server of
  // its own.
  GameNetworkNode::TakeServerAnnouncement(list, Announcement(6710).data(), 52, a, 3.0);
  GameNetworkNode::TakeServerAnnouncement(list, Announcement(6705).data(), 52, b, 3.0);
  EXPECT_EQ(list.size(), 3u);

  // Records that are no announcement are dropped.
  std::vector<uint8_t> wrongTag = Announcement(6720);
  wrongTag[3] = 'x';
  std::vector<uint8_t> noTerminator = Announcement(6721);
  // Overwrites all 32 name bytes including the terminator. The bytes behind the field are still
  // zero, so a search for the end that ran past the field would wrongly accept this record.
  std::memset(noTerminator.data() + 8, 'A', 32);
  const std::vector<uint8_t> rejected[] = {wrongTag, Announcement(0), noTerminator};
  for (const auto& record : rejected) GameNetworkNode::TakeServerAnnouncement(list, record.data(), 52, a, 4.0);
  // The buffer is a full valid record; only the length passed, one byte short, makes it
  // unacceptable.
  GameNetworkNode::TakeServerAnnouncement(list, Announcement(6722).data(), 51, a, 4.0);
  EXPECT_EQ(list.size(), 3u);

  // Silence of more than 10 seconds removes an entry.
  GameNetworkNode::AgeFoundServers(list, 12.5);
  // The first entry was last heard at 2.0, so it has been silent for 10.5 seconds and goes. The
  // other two were heard at 3.0, 9.5 seconds ago, and stay.
  ASSERT_EQ(list.size(), 2u);
  // Now the silence is exactly 10 seconds, which still keeps an entry: the limit must be exceeded,
  // not reached.
  GameNetworkNode::AgeFoundServers(list, 13.0);
  EXPECT_EQ(list.size(), 2u);

  // A flood of senders fills the list up to its bound only.
  for (uint32_t sender = 10; sender < 200; ++sender)
    GameNetworkNode::TakeServerAnnouncement(list, Announcement(6705).data(), 52, sender, 13.0);
  // 190 new addresses came on top of the two entries left, so the exact size shows both that the
  // list fills and that it stops at the bound.
  EXPECT_EQ(list.size(), size_t(GameNetworkNode::kMaxFoundServers));
}

TEST(ClientServicesTest, TheServerSearchHearsAnAnnouncementOverLoopback) {
  GameNetworkNode client;
  client.networkBroadcastPortLocal = 0;
  EXPECT_FALSE(client.OpenBroadcastConnection());  // switched off

  // The ports are crossed between the two nodes: the server sends to the client's local search
  // port, and the client's remote port is the one handed to the server's StartClient.
  const uint16_t searchPort = FreeUdpPort(), serverPort = FreeUdpPort();
  client.networkBroadcastIP = "127.0.0.1";
  client.networkBroadcastPortLocal = searchPort;
  client.networkBroadcastPortRemote = serverPort;
  ASSERT_TRUE(client.OpenBroadcastConnection());
  EXPECT_TRUE(client.OpenBroadcastConnection());  // open already

  NetworkNode server;
  ASSERT_TRUE(server.Start());
  const int32_t id = server.StartClient({kProtocolUdp, GameNetworkNode::ResolveAddress("127.0.0.1"), searchPort},
                                        serverPort);
  ASSERT_GE(id, 0);
  const std::vector<uint8_t> record = Announcement(6705, "Test server");
  // UDP may lose a datagram and delivery takes time, so the announcement is repeated every 20 ms
  // until the client lists it. The deadline turns a missing announcement into a failed check
  // instead of an endless loop.
  const auto end = std::chrono::steady_clock::now() + TimeLimit(std::chrono::seconds(3));
  while (client.foundServers.empty() && std::chrono::steady_clock::now() < end) {
    server.WritePartial(id, record.data(), int32_t(record.size()));
    server.CommitRecord(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    client.ReceivePackets();
  }
  // Several copies may have arrived by now; they share address and port, so they make one entry.
  ASSERT_EQ(client.foundServers.size(), 1u);
  EXPECT_EQ(client.foundServers[0].Port(), 6705);
  EXPECT_EQ(client.foundServers[0].address, GameNetworkNode::ResolveAddress("127.0.0.1"));
  // The stored info begins after the four tag bytes, so the name at byte 8 of the record is found
  // at info + 4.
  EXPECT_STREQ(reinterpret_cast<const char*>(client.foundServers[0].info + 4), "Test server");
  server.Shutdown();
}

TEST(ClientServicesTest, TheLocalAddressIsADottedAddress) {
  const String address = GameNetworkNode::GetLocalIPAddress();
  // inet_addr returns this value for text it cannot parse, so only the form of the address is
  // checked, not which interface it belongs to.
  EXPECT_NE(platform::inet_addr(address.CStr()), platform::INADDR_NONE_VALUE) << address.CStr();
}

TEST(ClientServicesTest, PositionsAreSentBeyondTheTolerancesOnly) {
  struct Case {
    float dx, angle;
    bool sent;
  };
  // The distance tolerance lies between 0.5 and 2.0. In the last case a plain subtraction would
  // see a turn of 6.25 and send; the difference has to be wrapped at 2 pi, about 6.283, first.
  const Case cases[] = {
      {0.5f, 0.0f, false}, {2.0f, 0.0f, true}, {0.0f, 0.1f, true},
      {0.0f, 6.25f, false},  // 0.033 the short way round
  };
  for (const Case& c : cases) {
    ServiceNode node;
    WorldElem* element = new WorldElem();
    node.World().AddObj(element, 0, false);
    // The target is what the element is compared against. Setting it to the present placement
    // makes the case's shift and angle the only difference.
    element->syncPlacement.target = {element->x, element->y};
    element->syncPlacement.targetAngle = 0.0f;
    element->x += c.dx;
    element->angle = c.angle;
    EXPECT_EQ(node.SendPositionIfMoved(element), c.sent) << c.dx << " " << c.angle;
    // The position is still in the packet being built; flushing commits it so that Sent can see
    // it.
    node.FlushPacket();
    auto sent = node.Sent();
    EXPECT_EQ(sent.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      EXPECT_EQ(sent[0].first, 0x0100);
      // Sending also stores the new position as the target, which is why the next call finds no
      // movement and returns false.
      EXPECT_EQ(element->syncPlacement.target.x, element->x);
      EXPECT_FALSE(node.SendPositionIfMoved(element));  // nothing new now
    }
  }
}

TEST(ClientServicesTest, ScriptFunctionsOfTheNetwork) {
  ServiceNode node;
  ScriptArgument result;
  // An unknown name is reported by returning false, so the caller can tell it from a known
  // function called with bad arguments, which throws.
  EXPECT_FALSE(node.CallGameScriptFunction(result, "NoSuchFunction", nullptr, 0, 0));
  EXPECT_TRUE(node.CallGameScriptFunction(result, "GetNumPlayers", nullptr, 0, 0));
  EXPECT_EQ(result.GetInt(), 0);

  ScriptArgument number;
  number.SetInt(5);
  // A number where text is expected and a missing argument both throw, and the message remains
  // readable through GetLastError.
  EXPECT_THROW(node.CallGameScriptFunction(result, "ConnectToServer", &number, 1, 0), ErrorMsg);
  EXPECT_THROW(node.CallGameScriptFunction(result, "ChatMessage", nullptr, 0, 0), ErrorMsg);
  EXPECT_NE(GetLastError().message, std::string());

  ScriptArgument text;
  text.SetString("hello");
  EXPECT_TRUE(node.CallGameScriptFunction(result, "ChatMessage", &text, 1, 0));
  // Nothing is flushed here, so ChatMessage has to commit its packet itself. The count of one also
  // shows that the failed calls before it sent nothing.
  auto sent = node.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, 0x0200);

  node.SetConnectionState(GameNetworkNode::eRunningGame);
  EXPECT_TRUE(node.CallGameScriptFunction(result, "DisconnectFromServer", nullptr, 0, 0));
  EXPECT_EQ(node.GetConnectionState(), 0);
}

TEST(ClientServicesTest, TheComparisonDeletesRequestsAndKeeps) {
  ServiceNode node;
  WorldCtrl& world = node.World();
  auto add = [&](const char* cfg, uint8_t netSync) {
    WorldElem* element = new WorldElem();
    element->cfgID = cfg;
    element->netSync = netSync;
    world.AddObj(element, 0, false);
    return element;
  };
  // One element for each outcome: equal checksum, different checksum, synchronised but absent from
  // the server's list, and absent but with netSync 0.
  WorldElem* same = add("barrel", 2);
  WorldElem* differs = add("crate", 2);
  WorldElem* serverless = add("chest", 2);
  WorldElem* localOnly = add("decal", 0);
  // The ids are copied now because the comparison deletes one of these elements, after which its
  // pointer must not be read.
  const int32_t serverlessId = serverless->objectId, localId = localOnly->objectId;

  File image;
  // Computes the checksum the server would send for an element, with change added to force a
  // mismatch. The time sent in the unit is the same 3.0 used for the computation, so that an
  // untouched element compares equal on the client.
  auto checksumOf = [&](WorldElem* element, uint32_t change) {
    NetMsg::ObjectChecksums c;
    TypedObjIdentifier id = WorldCtrl::MakeTypedObjIdentifier(element);
    c.obj.id = id.id, c.obj.MyRnd = id.MyRnd, c.obj.type = id.type;
    c.time = 3.0f;
    c.checksum = int32_t(GameNetworkNode::ComputeObjectChecksum(image, element, 3.0) + change);
    return c;
  };
  std::vector<NetMsg::ObjectChecksums> units = {checksumOf(same, 0), checksumOf(differs, 1)};
  std::vector<uint8_t> bytes;
  for (const auto& u : units) {
    std::vector<uint8_t> b = EncodeUnit(u);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  node.SetConnectionState(GameNetworkNode::eLevelLoadedReported);
  // Two units of 20 bytes travel in one packet. The 0x0F01 packet is queued behind it, and a
  // single ReceivePackets call handles both in order.
  node.link.Receive(1, MakePacket(0x0F00, 2, 20, bytes));
  node.link.Receive(1, MakePacket(0x0F01, 1, 1, {0}));
  node.ReceivePackets();

  EXPECT_FALSE(world.IsObj(serverlessId));  // the server does not have it
  EXPECT_TRUE(world.IsObj(localId));        // not kept in step by the server
  EXPECT_TRUE(world.IsObj(same->objectId));
  // Only the differing element is requested; the matching one needs no data and the deleted one
  // cannot be asked for.
  ASSERT_EQ(node.GetRequestedSyncList().size(), 1u);
  EXPECT_EQ(node.GetRequestedSyncList()[0].id, differs->objectId);
  auto sent = node.Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, 0x1000);
  EXPECT_EQ(sent[0].second[0], 0);  // the client has the element
  EXPECT_EQ(node.GetConnectionState(), GameNetworkNode::eSyncRequested);
}

TEST(ClientServicesTest, SyncDataUpdatesAnElementInPlaceAndOnlyAnswersCount) {
  ServiceNode server, client;
  WorldElem* original = new WorldElem();
  original->cfgID = "";
  server.World().AddObj(original, 0, false);
  original->CheckSetPos(120.0f, 80.0f);
  // The image is written in the order the client reads it: version, cfgID, then the element's own
  // full save.
  File image;
  image.CreateInMemory(256);
  image.WriteVersion(kNetImageVersion);
  image.WriteString(original->cfgID);
  original->Save(image, true);

  WorldElem* local = new WorldElem();
  client.World().AddObj(local, 0, false);
  // Identification uses more than the id. Both fresh worlds number their first element alike, and
  // copying MyRnd makes the local element match the one named in the sync.
  local->MyRnd = original->MyRnd;
  NetMsg::LevelInitSync sync;
  TypedObjIdentifier id = WorldCtrl::MakeTypedObjIdentifier(original);
  sync.obj.id = id.id, sync.obj.MyRnd = id.MyRnd, sync.obj.type = id.type;
  sync.data.assign(image.GetBuffer(), image.GetBuffer() + image.GetCurrentSize());
  std::vector<uint8_t> unit = EncodeUnit(sync);

  // Requested first, as the comparison would.
  NetMsg::ObjectChecksums missing;
  missing.obj = sync.obj;
  // No element of the client has id 77, so the comparison asks for it and leaves exactly one
  // answer outstanding.
  missing.obj.id = 77;
  std::vector<uint8_t> checksum = EncodeUnit(missing);
  client.SetConnectionState(GameNetworkNode::eLevelLoadedReported);
  client.link.Receive(1, MakePacket(0x0F00, 1, 20, checksum));
  client.link.Receive(1, MakePacket(0x0F01, 1, 1, {0}));
  client.ReceivePackets();
  ASSERT_EQ(client.GetSyncsToReceive(), 1);
  client.Sent();

  // Unasked sync data still moves the state on but leaves the count.
  client.link.Receive(1, MakePacket(0x1101, 1, int32_t(unit.size()), unit));
  client.ReceivePackets();
  EXPECT_EQ(client.GetConnectionState(), GameNetworkNode::eSyncing);
  // This sync was for another element than the requested 77, so the count stays at one although
  // the element has been moved to 120, 80.
  EXPECT_EQ(client.GetSyncsToReceive(), 1);
  EXPECT_FLOAT_EQ(local->x, 120.0f);
  EXPECT_FLOAT_EQ(local->y, 80.0f);

  // The answer to the request ends the join.
  NetMsg::ObjNotExisting answer;
  answer.obj = missing.obj;
  std::vector<uint8_t> answerUnit = EncodeUnit(answer);
  // The answer names the same object as the request, so the count falls to zero and the state
  // becomes eSynced, even though the server had no such element to send.
  client.link.Receive(1, MakePacket(0x1102, 1, 12, answerUnit));
  client.ReceivePackets();
  EXPECT_EQ(client.GetConnectionState(), GameNetworkNode::eSynced);

  // Sync data cut short is the server's fault: warned about, the connection closed, and the
  // world stays as it was.
  NetMsg::ObjectSync broken;
  // Copies the part both message types share, so the broken sync names an element the client
  // really has; only its data, cut to three bytes, is at fault.
  static_cast<NetMsg::ObjectSyncUnit&>(broken) = sync;
  broken.data.resize(3);
  std::vector<uint8_t> brokenUnit = EncodeUnit(broken);
  client.SetConnectionState(GameNetworkNode::eRunningGame);
  client.link.Receive(1, MakePacket(0x1100, 1, int32_t(brokenUnit.size()), brokenUnit));
  client.ReceivePackets();
  EXPECT_TRUE(client.World().IsObj(local->objectId));
  EXPECT_NE(ReadWholeFile("logfile.txt").find("ReceiveNetworkData_ObjectSync failed"), std::string::npos);
  EXPECT_FALSE(client.link.connections[1].open);
}

TEST(ClientServicesTest, TheRunningGameSendsHealthChangesAndKeepAlives) {
  ServiceNode node;
  CreatureObj* hero = new CreatureObj();
  node.World().AddObj(hero, 0, false);
  hero->SetMaxHealth(100.0f);
  hero->health = 50.0f;
  node.SetMainCharacter(hero);
  // Returns the kinds sent since the last call. It empties the list through Sent, so each check
  // below sees only its own step.
  auto kinds = [&node] {
    std::vector<uint16_t> list;
    for (const auto& packet : node.Sent()) list.push_back(packet.first);
    return list;
  };
  // Nothing before the running game.
  node.SetConnectionState(GameNetworkNode::eSynced);
  node.NetworkUpdate();
  node.FlushPacket();
  EXPECT_TRUE(kinds().empty());

  node.SetConnectionState(GameNetworkNode::eRunningGame);
  node.NetworkUpdate();
  node.FlushPacket();
  EXPECT_EQ(kinds(), std::vector<uint16_t>{0x2101});  // the first health state
  // The same health again, or a change within half a second: nothing.
  node.NetworkUpdate();
  // The first health state has just gone out, so the drop from 50 to 40 is held back by the
  // half-second limit.
  hero->health = 40.0f;
  node.NetworkUpdate();
  node.FlushPacket();
  EXPECT_TRUE(kinds().empty());

  // Keep-alives on TCP at their interval.
  node.networkDummyDataInterval = 0.001f;
  // 5 ms exceeds the keep-alive interval of 1 ms but is far below half a second, so only the
  // keep-alive is expected and the held health change is not.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  node.NetworkUpdate();
  node.FlushPacket();
  EXPECT_EQ(kinds(), std::vector<uint16_t>{0x0B00});
  // The hero is taken out of the world and cleared as main character before it is deleted, so that
  // neither keeps a pointer to freed memory.
  node.World().RemoveObj(hero->objectId, true);
  node.SetMainCharacter(nullptr);
  delete hero;
}

TEST(ClientServicesTest, WallSyncCreatesAMissingWallAtItsIdAndMovesAKnownOne) {
  ServiceNode server, client;
  client.World().ResetElementGrid(8, 8);
  server.World().ResetElementGrid(8, 8);
  VSD_WallIntern source;
  source.SetSegment({64.0f, 64.0f}, {192.0f, 64.0f});
  const int32_t sourceId = server.World().AddWall(&source);
  ASSERT_GE(sourceId, 0);
  // Packs a wall as a running-game sync under a freely chosen id. Unlike an element's image, this
  // one has the four end coordinates between cfgID and the save; shift moves both ends along x
  // without touching the wall itself.
  auto syncOf = [](VSD_WallIntern& wall, int32_t id, float shift) {
    File image;
    image.CreateInMemory(256);
    image.WriteVersion(kNetImageVersion);
    image.WriteString(wall.cfgID);
    for (float value : {wall.start.x + shift, wall.start.y, wall.end.x + shift, wall.end.y}) image.Write(value);
    wall.Save(image, true);
    NetMsg::ObjectSync sync;
    sync.obj.id = id;
    sync.obj.MyRnd = 0;
    sync.obj.type = kElemWall;
    sync.data.assign(image.GetBuffer(), image.GetBuffer() + image.GetCurrentSize());
    std::vector<uint8_t> unit = EncodeUnit(sync);
    return MakePacket(0x1100, 1, int32_t(unit.size()), unit);
  };
  client.SetConnectionState(GameNetworkNode::eRunningGame);
  client.link.Receive(1, syncOf(*server.World().GetWallChecked(sourceId), 40, 0.0f));
  client.ReceivePackets();
  // The client had no walls, so finding one at 40 shows that it was created at the id in the
  // message, not at the next free one.
  VSD_WallIntern* made = client.World().GetWallChecked(40);
  ASSERT_NE(made, nullptr);
  EXPECT_FLOAT_EQ(made->start.x, 64.0f);
  EXPECT_FLOAT_EQ(made->end.x, 192.0f);

  client.link.Receive(1, syncOf(*server.World().GetWallChecked(sourceId), 40, 32.0f));
  client.ReceivePackets();
  // The same pointer means the wall was updated in place. Its start moved from 64 to 96 by the
  // shift of 32.
  ASSERT_EQ(client.World().GetWallChecked(40), made);
  EXPECT_FLOAT_EQ(made->start.x, 96.0f);
  EXPECT_TRUE(client.link.connections[1].open);
}

TEST(ClientServicesTest, AFullSyncAttachesTheElementToItsParent) {
  ServiceNode server, client;
  WorldElem* parent = new WorldElem();
  WorldElem* child = new WorldElem();
  server.World().AddObj(parent, 0, false);
  server.World().AddObj(child, 0, false);
  // The link must exist before the child is saved, since the image is what carries the parent to
  // the client.
  WorldElem::AttachChild(parent, child);
  WorldElem* localParent = new WorldElem();
  WorldElem* localChild = new WorldElem();
  client.World().AddObj(localParent, 0, false);
  client.World().AddObj(localChild, 0, false);
  // The parent in the image belongs to the server's world, so the client can only find its own
  // counterpart if both have the same id.
  ASSERT_EQ(localParent->objectId, parent->objectId);
  localChild->MyRnd = child->MyRnd;

  File image;
  image.CreateInMemory(256);
  image.WriteVersion(kNetImageVersion);
  image.WriteString(child->cfgID);
  child->Save(image, true);
  NetMsg::ObjectSync sync;
  TypedObjIdentifier id = WorldCtrl::MakeTypedObjIdentifier(child);
  sync.obj.id = id.id, sync.obj.MyRnd = id.MyRnd, sync.obj.type = id.type;
  sync.data.assign(image.GetBuffer(), image.GetBuffer() + image.GetCurrentSize());
  std::vector<uint8_t> unit = EncodeUnit(sync);
  client.SetConnectionState(GameNetworkNode::eRunningGame);
  client.link.Receive(1, MakePacket(0x1100, 1, int32_t(unit.size()), unit));
  client.ReceivePackets();
  EXPECT_TRUE(client.link.connections[1].open);
  // The child must hang on the client's own parent object, and the connection still being open
  // shows that the image was read without an error.
  EXPECT_EQ(localChild->GetParent(), localParent);
}

}  // namespace
