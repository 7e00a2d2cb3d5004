// Object checksums and synchronisation data: the checksums a joining client gets, the queue
// of its requests and of the world's changes, and the answers built from the object images.
#include <gtest/gtest.h>

#include <cstring>

#include "JoinTestServer.h"
#include "core/Compress.h"
#include "core/Log.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/VSD_WallIntern.h"

namespace {

class GameServerSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  }
};

// A synchronised element of the level that is not a creature.
WorldElem* FindPlainElement(WorldCtrl& world) {
  for (int i = 0; i < world.GetElementCount(); ++i) {
    WorldElem* e = world.GetElementByOrder(i);
    if (e && e->netSync >= 2 && !e->IsCreature() && e->GetType() != kElemEffect) return e;
  }
  return nullptr;
}

NetMsg::SyncRequest RequestFor(WorldElemBase* element) {
  NetMsg::SyncRequest r;
  r.obj = WorldCtrl::MakeTypedObjIdentifier(element);
  return r;
}

TEST_F(GameServerSyncTest, ChecksumsCoverEverySynchronisedWallAndObject) {
  ServerOnDemoLevel level;
  JoinTestServer& s = *level.server;
  WorldCtrl& world = s.GetWorld();
  int expected = 0;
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
  EXPECT_EQ(s.KindsTo(c).back(), NetMsg::Traits<NetMsg::ObjectChecksumsFinished>::kKind);
  // Each checksum is the Adler-32 of the element's object image.
  WorldElem* plain = FindPlainElement(world);
  ASSERT_NE(plain, nullptr);
  File image;
  image.CreateInMemory(64);
  GameServer::WriteObjectImage(image, plain, true);
  const uint8_t* b = image.GetBuffer();
  EXPECT_EQ(b[0] | (b[1] << 8), 275);
  int32_t length = 0;
  std::memcpy(&length, b + 2, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 6), size_t(length)), plain->cfgID.CStr());
  const uint32_t adler = Adler32(b, size_t(image.GetCurrentSize()));
  bool found = false;
  for (const auto& u : sums)
    if (u.obj == WorldCtrl::MakeTypedObjIdentifier(plain)) {
      found = true;
      EXPECT_EQ(uint32_t(u.checksum), adler);
    }
  EXPECT_TRUE(found);
}

}  // namespace
