// Object checksums and synchronisation data: the checksums a joining client gets, the queue
// of its requests and of the world's changes, and the answers built from the object images.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "JoinTestServer.h"
#include "core/Compress.h"
#include "core/Log.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/VSD_WallIntern.h"

namespace {

class GameServerSyncTest : public ServerOnDemoLevelTest {};

// A synchronised element of the level that is not a creature.
WorldElem* FindPlainElement(WorldCtrl& world) {
  for (int i = 0; i < world.GetElementCount(); ++i) {
    WorldElem* e = world.GetElementByOrder(i);
    // A netSync of 1 selects the short simple record, as SimpleSyncIsNeverCompressed shows, so
    // asking for at least 2 yields an element that is answered with its full object image.
    if (e && e->netSync >= 2 && !e->IsCreature() && e->GetType() != kElemEffect) return e;
  }
  return nullptr;
}

// Only the identifier is filled in; the other fields keep their defaults. Two calls for one
// element therefore give equal requests, which the queue merges, and the answers can be compared
// by the same identifier.
NetMsg::SyncRequest RequestFor(WorldElemBase* element) {
  NetMsg::SyncRequest r;
  r.obj = WorldCtrl::MakeTypedObjIdentifier(element);
  return r;
}

TEST_F(GameServerSyncTest, ChecksumsCoverEverySynchronisedWallAndObject) {
  JoinTestServer& s = Server();
  WorldCtrl& world = s.GetWorld();
  int expected = 0;
  // The expected number is counted from the loaded level, so the test holds for whatever the level
  // contains. Walls count whenever netSync is not zero; elements must also not be player
  // creatures.
  for (int i = 0; i < world.walls.GetCount(); ++i) expected += world.walls.GetAt(i)->netSync != 0;
  for (int i = 0; i < world.GetElementCount(); ++i) {
    WorldElem* e = world.GetElementByOrder(i);
    expected += !e->IsPlayerCreature() && e->netSync != 0;
  }
  ASSERT_GT(expected, 0);
  const int32_t c = s.AddClient(GameServer::kJoinLevelLoaded);
  ASSERT_TRUE(s.SendObjectChecksums(c));
  const auto sums = s.Sent<NetMsg::ObjectChecksums>(c);
  EXPECT_EQ(int(sums.size()), expected);
  EXPECT_EQ(s.GetClient(c)->JoinState, GameServer::kJoinChecksumsSent);
  ASSERT_FALSE(s.KindsTo(c).empty());
  // The finished message has to be the last packet to this client, after every checksum.
  EXPECT_EQ(s.KindsTo(c).back(), NetMsg::Traits<NetMsg::ObjectChecksumsFinished>::kKind);
  // Each checksum is the Adler-32 of the element's object image.
  WorldElem* plain = FindPlainElement(world);
  ASSERT_NE(plain, nullptr);
  // A time the f32 beside the checksum cannot hold: the client computes its checksum with the
  // rounded value it receives, and the server's must match it.
  plain->creationTime = 1.1;
  // The first pass moved the client on to kJoinChecksumsSent. Its state is put back and the
  // recorded packets are cleared, so that the second pass starts like the first and only its
  // checksums are searched below.
  s.packets.clear();
  s.GetClient(c)->JoinState = GameServer::kJoinLevelLoaded;
  ASSERT_TRUE(s.SendObjectChecksums(c));
  const auto again = s.Sent<NetMsg::ObjectChecksums>(c);
  // Sending must leave the element's own time at full precision. 1.1 rounded to a float is about
  // 1.10000002, far enough from 1.1 for this comparison to notice a rounded value left behind.
  EXPECT_DOUBLE_EQ(plain->creationTime, 1.1);
  // The local image now gets the rounded time on purpose: this is the value a client works with,
  // so the Adler-32 computed here must equal the one that was sent.
  plain->creationTime = double(1.1f);
  File image;
  image.CreateInMemory(64);
  GameServer::WriteObjectImage(image, plain, true);
  const uint8_t* b = image.GetBuffer();
  // The image starts with a 16-bit version, low byte first: 275 is 0x0113, stored as 0x13, 0x01. A
  // 4-byte length follows at offset 2 and the configuration id's characters at offset 6.
  EXPECT_EQ(b[0] | (b[1] << 8), 275);
  int32_t length = 0;
  std::memcpy(&length, b + 2, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 6), size_t(length)), plain->cfgID.CStr());
  const uint32_t adler = Adler32(b, size_t(image.GetCurrentSize()));
  bool found = false;
  for (const auto& u : again)
    if (u.obj == WorldCtrl::MakeTypedObjIdentifier(plain)) {
      found = true;
      EXPECT_EQ(uint32_t(u.checksum), adler);
      EXPECT_FLOAT_EQ(u.time, 1.1f);
    }
  EXPECT_TRUE(found);
}


TEST_F(GameServerSyncTest, RequestsWaitForStateEightAndAreAnsweredWithTheImage) {
  JoinTestServer& s = Server();
  WorldElem* plain = FindPlainElement(s.GetWorld());
  ASSERT_NE(plain, nullptr);
  const int32_t c = s.AddClient(GameServer::kJoinChecksumsSent);
  s.ReceiveSyncRequest(c, RequestFor(plain));
  // A second equal request is answered by the same answer.
  s.ReceiveSyncRequest(c, RequestFor(plain));
  EXPECT_EQ(s.QueuedRequests(), 1);
  EXPECT_EQ(s.CountPendingLevelInitSyncRequests(c), 1);
  // True does not mean that the queue is empty. The client is still in kJoinChecksumsSent, so its
  // entry is passed over and kept, and that does not count as a failure to send.
  EXPECT_TRUE(s.SendSyncData());
  EXPECT_TRUE(s.Sent<NetMsg::LevelInitSync>().empty());
  EXPECT_EQ(s.QueuedRequests(), 1);

  s.ReceiveLevelInitSyncRequests(c);
  struct Case {
    bool compression;
    bool container;
  };
  for (const Case k : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(k.compression);
    s.packets.clear();
    s.networkCompression = k.compression;
    // The request left waiting above names the same element, so the first round must still end
    // with a single answer. The second round starts from an empty queue.
    s.ReceiveSyncRequest(c, RequestFor(plain));
    ASSERT_TRUE(s.SendSyncData());
    EXPECT_EQ(s.QueuedRequests(), 0);
    const auto sent = s.Sent<NetMsg::LevelInitSync>(c);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].obj, WorldCtrl::MakeTypedObjIdentifier(plain));
    EXPECT_EQ(sent[0].flags & 0x02, 0);
    ASSERT_GE(sent[0].data.size(), 4u);
    // With compression on, the data opens with these four marker bytes. With it off, the data is
    // the object image byte for byte, opening with the version instead. The size assertion before
    // this keeps the four reads in range.
    const bool magic = sent[0].data[0] == 0xA7 && sent[0].data[1] == 0x51 && sent[0].data[2] == 0x4D &&
                       sent[0].data[3] == 0xA7;
    EXPECT_EQ(magic, k.container);
    if (!k.compression) {
      File image;
      image.CreateInMemory(64);
      GameServer::WriteObjectImage(image, plain, true);
      EXPECT_EQ(sent[0].data, std::vector<uint8_t>(image.GetBuffer(), image.GetBuffer() + image.GetCurrentSize()));
    }
  }
}

TEST_F(GameServerSyncTest, SimpleSyncIsNeverCompressed) {
  JoinTestServer& s = Server();
  WorldElem* plain = FindPlainElement(s.GetWorld());
  ASSERT_NE(plain, nullptr);
  // This value alone switches the answer to the simple record, which the 0x02 bit in the flags
  // announces to the receiver.
  plain->netSync = 1;
  const int32_t c = s.AddClient(GameServer::kJoinInGame);
  s.ReceiveSyncRequest(c, RequestFor(plain));
  ASSERT_TRUE(s.SendSyncData());
  const auto sent = s.Sent<NetMsg::LevelInitSync>(c);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].flags & 0x02, 0x02);
  // Version, configuration id and the 23-byte simple record.
  EXPECT_EQ(sent[0].data.size(), 2 + 4 + plain->cfgID.GetLength() + 23u);
  // 0x13 is the low byte of version 275, so the data begins with the plain record and not with the
  // compression marker 0xA7.
  EXPECT_EQ(sent[0].data[0], 0x13);
}

TEST_F(GameServerSyncTest, MissingElementsAndGoneClients) {
  JoinTestServer& s = Server();
  const int32_t c = s.AddClient(GameServer::kJoinSyncRequestsClosed);
  NetMsg::SyncRequest missing;
  missing.obj = {12345, 77, kElemItem};
  s.ReceiveSyncRequest(c, missing);
  // The same element asked for by the server itself in the running game goes unanswered.
  s.QueueSyncRequest(c, missing, false, false);
  // Both entries name the same element but differ in how they were queued, so they are not merged.
  // The single ObjNotExisting below then shows that just one of them was answered.
  EXPECT_EQ(s.QueuedRequests(), 2);
  ASSERT_TRUE(s.SendSyncData());
  EXPECT_EQ(s.QueuedRequests(), 0);
  const auto sent = s.Sent<NetMsg::ObjNotExisting>(c);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].obj, missing.obj);

  // A request of a client that has gone is dropped.
  NetMsg::SyncRequest any;
  any.obj = {1, 0, kElemItem};
  // No client 7 was ever added. Its entry must neither block the queue nor make SendSyncData fail.
  s.QueueSyncRequest(7, any, true, false);
  ASSERT_TRUE(s.SendSyncData());
  EXPECT_EQ(s.QueuedRequests(), 0);
  // And a leaving client's requests are removed with it.
  s.ReceiveSyncRequest(c, missing);
  s.RemoveClientObjects(c);
  EXPECT_EQ(s.QueuedRequests(), 0);
}

TEST_F(GameServerSyncTest, AnswersThatDoNotFitStayQueued) {
  JoinTestServer& s = Server();
  WorldElem* plain = FindPlainElement(s.GetWorld());
  ASSERT_NE(plain, nullptr);
  const int32_t c = s.AddClient(GameServer::kJoinInGame);
  s.ReceiveSyncRequest(c, RequestFor(plain));
  s.room = false;
  // False reports that an answer is still waiting for room. The entry stays queued, so the same
  // call succeeds once there is room again.
  EXPECT_FALSE(s.SendSyncData());
  EXPECT_EQ(s.QueuedRequests(), 1);
  s.room = true;
  EXPECT_TRUE(s.SendSyncData());
  EXPECT_EQ(s.QueuedRequests(), 0);

  // A client whose queue is full does not hold back the answers of another.
  const int32_t other = s.AddClient(GameServer::kJoinInGame);
  s.ReceiveSyncRequest(c, RequestFor(plain));
  s.ReceiveSyncRequest(other, RequestFor(plain));
  s.fullClients = {c};
  s.packets.clear();
  // The entry of the full client comes first in the queue, so the pass has to go on beyond it to
  // reach the other client. The result is still false because one answer remains.
  EXPECT_FALSE(s.SendSyncData());
  EXPECT_EQ(s.Sent<NetMsg::LevelInitSync>(other).size(), 1u);
  ASSERT_EQ(s.QueuedRequests(), 1);
  EXPECT_EQ(s.QueuedRequest(0)->client, c);
}

TEST_F(GameServerSyncTest, ParentsReachTheClientBeforeTheirChildren) {
  JoinTestServer& s = Server();
  WorldCtrl& world = s.GetWorld();
  WorldElem* parent = nullptr;
  WorldElem* child = nullptr;
  for (int i = 0; i < world.GetElementCount() && !child; ++i) {
    WorldElem* e = world.GetElementByOrder(i);
    if (e->netSync == 0 || e->GetType() == kElemEffect) continue;
    if (!parent) parent = e;
    else child = e;
  }
  ASSERT_NE(child, nullptr);
  WorldElem::AttachChild(parent, child);
  const int32_t c = s.AddClient(GameServer::kJoinInGame);
  // The child is requested first, so answering in plain queue order would send it ahead of its
  // parent and fail the checks below.
  s.ReceiveSyncRequest(c, RequestFor(child));
  s.ReceiveSyncRequest(c, RequestFor(parent));
  ASSERT_TRUE(s.SendSyncData());
  const auto sent = s.Sent<NetMsg::LevelInitSync>(c);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].obj.id, parent->objectId);
  EXPECT_EQ(sent[1].obj.id, child->objectId);
}

TEST_F(GameServerSyncTest, WorldChangesQueueOnlyDuringTheStepForClientsWithChecksums) {
  JoinTestServer& s = Server();
  WorldElem* plain = FindPlainElement(s.GetWorld());
  ASSERT_NE(plain, nullptr);
  const int32_t joining = s.AddClient(GameServer::kJoinLevelRequested);
  const int32_t synced = s.AddClient(GameServer::kJoinChecksumsSent);
  const int32_t playing = s.AddClient(GameServer::kJoinInGame);
  // The game step has not been set yet, so this change queues nothing for any of the three
  // clients.
  s.OnObjectAdded(plain->objectId);
  EXPECT_EQ(s.QueuedRequests(), 0);
  s.SetGameStep(1);
  // Whatever target the last sender left, both clients with checksums get the entry.
  s.SetSendTarget(playing | int32_t(0x80000000u), GameServer::kJoinChecksumsSent);
  s.OnObjectAdded(plain->objectId);
  // The target set above excludes the playing client. Two entries prove that queueing a change
  // goes by each client's join state and not by the current send target.
  ASSERT_EQ(s.QueuedRequests(), 2);
  EXPECT_EQ(s.QueuedRequest(0)->client, synced);
  EXPECT_EQ(s.QueuedRequest(1)->client, playing);
  EXPECT_TRUE(s.IsSyncPending(plain));
  // A repeated change of an element that is already pending adds no second entry for either
  // client.
  s.OnObjectAdded(plain->objectId);
  EXPECT_EQ(s.QueuedRequests(), 2);
  ASSERT_TRUE(s.SendSyncData());
  // A change in the world reaches a playing client as ObjectSync, whereas a client's own request
  // is answered with LevelInitSync.
  EXPECT_EQ(s.Sent<NetMsg::ObjectSync>(playing).size(), 1u);
  EXPECT_TRUE(s.KindsTo(joining).empty());

  // A removed element becomes a deletion, and a client's character that goes is forgotten.
  s.GetClient(playing)->Player.MainCharId = plain->objectId;
  s.packets.clear();
  // The identifier is taken before the deletion is reported, so the later comparison does not
  // depend on the element any more.
  const TypedObjIdentifier id = WorldCtrl::MakeTypedObjIdentifier(plain);
  s.OnObjectDeleted(plain->objectId, false);
  EXPECT_EQ(s.GetClient(playing)->Player.MainCharId, -1);
  // In kJoinChecksumsSent this client's entries would keep waiting. Moving it into the game lets
  // its deletion go out in the same pass as the other client's.
  s.GetClient(synced)->JoinState = GameServer::kJoinInGame;
  ASSERT_TRUE(s.SendSyncData());
  for (int32_t c : {synced, playing}) {
    const auto deleted = s.Sent<NetMsg::DeleteObject>(c);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].obj, id);
  }
}

TEST_F(GameServerSyncTest, FlushingDropsAClientThatDoesNotRead) {
  JoinTestServer& s = Server();
  WorldElem* plain = FindPlainElement(s.GetWorld());
  ASSERT_NE(plain, nullptr);
  const int32_t stalled = s.AddClient(GameServer::kJoinInGame);
  const int32_t joining = s.AddClient(GameServer::kJoinChecksumsSent);
  s.ReceiveSyncRequest(stalled, RequestFor(plain));
  s.ReceiveSyncRequest(joining, RequestFor(plain));
  // Room never returns in this test, so the flush can end only by giving up on the stalled client.
  s.room = false;
  const auto start = std::chrono::steady_clock::now();
  s.FlushSyncData();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // The five seconds are slack for a slow machine on top of the flush's own limit. The steady
  // clock keeps changes of the system time out of the measurement.
  EXPECT_LT(took.count(), GameServer::kFlushSyncDataSeconds + 5.0);
  // The stalled client's request is gone; the joining client's waits for its state 8.
  ASSERT_EQ(s.QueuedRequests(), 1);
  EXPECT_EQ(s.QueuedRequest(0)->client, joining);
}

}  // namespace
