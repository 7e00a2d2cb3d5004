// The join sequence on the server: the version check and the player's data, the level
// request, the checksums' step, the closing of the synchronisation requests and the player's
// character, each taken only in its own join state.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "JoinTestServer.h"
#include "core/Log.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

namespace {

// Puts clients straight into a chosen join state, calls one step of the join on the server, then
// checks the client's new state and the messages recorded for it. A full join runs from the
// accepted player data through the level request, the loaded level, the sent checksums and the
// closed synchronisation requests to the client in game. The recorded packets pile up on a server,
// so tests clear them between phases, and table tests build a new ServerOnDemoLevel for each row.
// Setting room to false makes the server find no space to send.
class GameServerJoinTest : public ServerOnDemoLevelTest {};

// The image fields keep their defaults, so a test that wants a character image sets both hasImage
// and image itself.
NetMsg::PlayerInfo Player(uint16_t version, const char* configId = "Hero") {
  NetMsg::PlayerInfo info;
  info.version = version;
  info.configId = configId;
  info.name = u"Ann";
  return info;
}

// A client of player version 0x0100 whose character the server has just made (its index in
// client).
void JoinWithACharacter(JoinTestServer& s, int32_t& client) {
  // The index is stored before the assertion, and a failed ASSERT_TRUE leaves only this helper.
  // Callers therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a client
  // that has no character.
  client = s.AddClient(GameServer::kJoinAddingCharacter);
  s.AcceptPlayerInfo(client, Player(0x0100));
  ASSERT_TRUE(s.AddMultiplayerCharacter(client));
}

TEST_F(GameServerJoinTest, VersionCheck) {
  struct Case {
    uint16_t version;
    bool accepted;
  };
  // The accepted range ends at 0x7FFF. As a signed 16-bit number 0x8000 is -32768, which is below
  // 0x0100 (256), so it is refused like 0x0099 although it is the larger unsigned value.
  const Case cases[] = {{0x0099, false}, {0x0100, true}, {0x0101, true}, {0x7FFF, true}, {0x8000, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.version);
    ServerOnDemoLevel level;
    JoinTestServer& s = *level.server;
    const int32_t c = s.AddClient(GameServer::kJoinConnected);
    s.AcceptPlayerInfo(c, Player(k.version));
    const GameClientInfo* info = s.GetClient(c);
    if (k.accepted) {
      EXPECT_EQ(info->JoinState, GameServer::kJoinPlayerAccepted);
      EXPECT_STREQ(info->Player.ConfigId.CStr(), "Hero");
      EXPECT_EQ(info->Player.Name, wString(u"Ann"));
      EXPECT_EQ(info->Player.CharacterData.GetCurrentSize(), 0);
      EXPECT_TRUE(s.Sent<NetMsg::DisconnectRequest>().empty());
    } else {
      EXPECT_EQ(info->JoinState, GameServer::kJoinSentAway);
      const auto sent = s.Sent<NetMsg::DisconnectRequest>(c);
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].reason, 2);
      // A refused client's player data is not stored, only its state changes and the one
      // disconnect request goes out.
      EXPECT_TRUE(info->Player.ConfigId.IsEmpty());
    }
  }
}

// Storing the player's data and moving the join state are separate: the five image bytes are kept
// as CharacterData, while a client already past the connected state stays where it is. Other tests
// here rely on this when they hand player data to a client in kJoinAddingCharacter.
TEST_F(GameServerJoinTest, PlayerDataOutsideStateTwoKeepsTheState) {
  JoinTestServer& s = Server();
  const int32_t c = s.AddClient(GameServer::kJoinLevelRequested);
  NetMsg::PlayerInfo info = Player(0x0100);
  info.hasImage = 1;
  info.image = {1, 2, 3, 4, 5};
  s.AcceptPlayerInfo(c, info);
  EXPECT_EQ(s.GetClient(c)->JoinState, GameServer::kJoinLevelRequested);
  EXPECT_EQ(s.GetClient(c)->Player.CharacterData.GetCurrentSize(), 5);
}

TEST_F(GameServerJoinTest, JoinAnswersRequestTheLevelOnceAndRetryWithoutRoom) {
  JoinTestServer& s = Server();
  // The name is longer than the request can carry: of its 200 characters the levelPath checked
  // below holds the first 127.
  s.currentLevelName = String(std::string(200, 'x').c_str());
  const int32_t waiting = s.AddClient(GameServer::kJoinConnected);
  const int32_t c = s.AddClient(GameServer::kJoinPlayerAccepted);
  // Without room the state must not advance, because the state alone decides who gets the answers
  // in the next pass. Had it moved on, the client would wait for a level request that was not
  // sent.
  s.room = false;
  s.SendJoinAnswers();
  EXPECT_EQ(s.GetClient(c)->JoinState, GameServer::kJoinPlayerAccepted);
  s.room = true;
  s.packets.clear();
  s.SendJoinAnswers();
  EXPECT_EQ(s.GetClient(c)->JoinState, GameServer::kJoinLevelRequested);
  // A client whose player data has not been accepted yet is passed over, even in a pass that
  // serves another client.
  EXPECT_TRUE(s.KindsTo(waiting).empty());
  const auto info = s.Sent<NetMsg::ServerInfo>(c);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].version, 0x0100);
  const auto request = s.Sent<NetMsg::LoadLevelRequest>(c);
  ASSERT_EQ(request.size(), 1u);
  EXPECT_EQ(request[0].levelPath, std::string(127, 'x'));
  EXPECT_EQ(request[0].seed, s.GetWorld().randomSeed);
  s.packets.clear();
  s.SendJoinAnswers();
  EXPECT_TRUE(s.packets.empty());
}

TEST_F(GameServerJoinTest, LevelLoadedOnlyAfterTheRequest) {
  struct Case {
    int32_t state;
    int32_t after;
    bool checksums;
  };
  // One call takes the client through two states, from the level request past the loaded level to
  // the sent checksums. A repeated or early notice, as in the other rows, changes no state and
  // sends neither the basics nor checksums.
  const Case cases[] = {
      {GameServer::kJoinLevelRequested, GameServer::kJoinChecksumsSent, true},
      {GameServer::kJoinPlayerAccepted, GameServer::kJoinPlayerAccepted, false},
      {GameServer::kJoinChecksumsSent, GameServer::kJoinChecksumsSent, false},
      {GameServer::kJoinInGame, GameServer::kJoinInGame, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.state);
    ServerOnDemoLevel level;
    JoinTestServer& s = *level.server;
    const int32_t c = s.AddClient(k.state);
    s.HandleJoinData(c);
    EXPECT_EQ(s.GetClient(c)->JoinState, k.after);
    EXPECT_EQ(s.Sent<NetMsg::GameBasics>(c).size(), k.checksums ? 1u : 0u);
    // Only presence is compared here, since the number of checksum messages is not fixed by this
    // test, unlike the single GameBasics.
    EXPECT_EQ(s.Sent<NetMsg::ObjectChecksums>(c).empty(), !k.checksums);
  }
}

TEST_F(GameServerJoinTest, ChecksumsThatDoNotFitStallTheClientInStateSix) {
  JoinTestServer& s = Server();
  const int32_t c = s.AddClient(GameServer::kJoinLevelRequested);
  // With no room the call stops halfway: the level counts as loaded, but the state for sent
  // checksums is not reached and no finishing message goes out.
  s.room = false;
  s.HandleJoinData(c);
  EXPECT_EQ(s.GetClient(c)->JoinState, GameServer::kJoinLevelLoaded);
  EXPECT_TRUE(s.Sent<NetMsg::ObjectChecksumsFinished>(c).empty());
}

TEST_F(GameServerJoinTest, LevelInitSyncRequestsCloseOnlyFromStateSeven) {
  // The states around the expected one, an earlier and a later, show that the requests neither
  // skip the checksums nor pull a playing client back.
  const int32_t states[] = {GameServer::kJoinLevelLoaded, GameServer::kJoinChecksumsSent, GameServer::kJoinInGame};
  for (int32_t state : states) {
    ServerOnDemoLevel level;
    JoinTestServer& s = *level.server;
    const int32_t c = s.AddClient(state);
    s.ReceiveLevelInitSyncRequests(c);
    EXPECT_EQ(s.GetClient(c)->JoinState, state == GameServer::kJoinChecksumsSent ? GameServer::kJoinSyncRequestsClosed : state);
  }
}

TEST_F(GameServerJoinTest, TwoPlayersGetTheirCharactersAndEachOther) {
  JoinTestServer& s = Server();
  WorldCtrl& world = s.GetWorld();
  int32_t first = -1;
  ASSERT_NO_FATAL_FAILURE(JoinWithACharacter(s, first));
  const GameClientInfo* a = s.GetClient(first);
  EXPECT_EQ(a->JoinState, GameServer::kJoinInGame);
  auto* hero = dynamic_cast<CreatureObj*>(world.GetObj(a->Player.MainCharId));
  ASSERT_NE(hero, nullptr);
  EXPECT_STREQ(hero->cfgID.CStr(), "Hero");
  EXPECT_EQ(hero->name, wString(u"Ann"));
  EXPECT_EQ(hero->netSync, 3);
  EXPECT_TRUE(hero->IsPlayerCreature());
  EXPECT_GE(a->InputIndex, 0);
  const auto mainChar = s.Sent<NetMsg::SetMainChar>(first);
  ASSERT_EQ(mainChar.size(), 1u);
  EXPECT_EQ(mainChar[0].pos.obj, WorldCtrl::MakeObjIdentifier(hero));
  // The tag repeats the character's MyRnd, so the client can tell this element from another one
  // with the same id.
  EXPECT_EQ(mainChar[0].tag, hero->MyRnd);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Player 'Ann' joined successfully"), std::string::npos);
  // The health values a new character is given stay on the server.
  for (const auto& h : s.Sent<NetMsg::SetHealth>()) EXPECT_NE(h.creature.id, hero->objectId);

  // A repeated SyncFinished makes no second character.
  const int before = world.GetElementCount();
  // The first call left the client in game, and a character is made only for a client in
  // kJoinAddingCharacter, so this one returns false before it adds an element.
  EXPECT_FALSE(s.AddMultiplayerCharacter(first));
  EXPECT_EQ(world.GetElementCount(), before);

  s.packets.clear();
  const int32_t second = s.AddClient(GameServer::kJoinAddingCharacter);
  NetMsg::PlayerInfo bob = Player(0x0100);
  bob.name = u"Bob";
  s.AcceptPlayerInfo(second, bob);
  ASSERT_TRUE(s.AddMultiplayerCharacter(second));
  const int32_t bobsId = s.GetClient(second)->Player.MainCharId;
  // The newcomer gets the first player's character before its own; the first gets the
  // newcomer's through the all-but-one target of state 7 or more.
  const auto kinds = s.KindsTo(second);
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds.front(), NetMsg::Traits<NetMsg::AddObject>::kKind);
  EXPECT_EQ(kinds.back(), NetMsg::Traits<NetMsg::SetMainChar>::kKind);
  const auto toSecond = s.Sent<NetMsg::AddObject>(second);
  // Exactly one AddObject is addressed to the newcomer, the first player's character. Its own
  // character is announced to it by SetMainChar, which must come last, after the elements it has
  // to know.
  ASSERT_EQ(toSecond.size(), 1u);
  EXPECT_EQ(toSecond[0].pos.obj.id, a->Player.MainCharId);
  EXPECT_EQ(toSecond[0].configId, "Hero");
  // The top bit marks a target of all clients but the one in the lower bits: index 1 gives
  // 0x80000001. The detour over uint32_t sets that bit without signed arithmetic.
  const auto toOthers = s.Sent<NetMsg::AddObject>(int32_t(uint32_t(second) | 0x80000000u));
  ASSERT_EQ(toOthers.size(), 1u);
  EXPECT_EQ(toOthers[0].pos.obj.id, bobsId);
  EXPECT_EQ(toOthers[0].hasImage, 1);
}

// The creatures made after a player joined (a level change's, or spawned ones) belong to the
// server's AI, not to the player's input: that input lets its elements go when the player's
// character is made again after a level change, and a creature left without a controller
// dies "without owner".
TEST_F(GameServerJoinTest, CreaturesMadeAfterAJoinStayWithTheAI) {
  JoinTestServer& s = Server();
  int32_t first = -1;
  ASSERT_NO_FATAL_FAILURE(JoinWithACharacter(s, first));
  // Kept to show below that the second character is put under the same input controller instead of
  // a new one.
  const int32_t input = s.GetClient(first)->InputIndex;
  const float at[2] = {100.0f, 100.0f};
  auto* rat = dynamic_cast<CreatureObj*>(
      s.GetWorldObjectDef("Rat", nullptr, true, true, true, true, 0.0f, at, 0.0f, nullptr, -1));
  ASSERT_NE(rat, nullptr);
  ASSERT_NE(rat->controller, nullptr);
  EXPECT_EQ(rat->controller->GetKind(), 3);
  // The player's character is made again, as after a level change.
  GameClientInfo* c = s.GetClient(first);
  // After the deletion the id and the join state are set by hand. Without kJoinAddingCharacter the
  // next call would refuse the client as one already in game.
  s.GetWorld().DelObj(c->Player.MainCharId, true);
  c->Player.MainCharId = -1;
  c->JoinState = GameServer::kJoinAddingCharacter;
  ASSERT_TRUE(s.AddMultiplayerCharacter(first));
  EXPECT_EQ(s.GetClient(first)->InputIndex, input);
  ASSERT_NE(rat->controller, nullptr);
  EXPECT_EQ(rat->controller->GetKind(), 3);
  // The death is run on purpose, since the log line about a missing owner would be written only
  // when the creature dies.
  rat->SetHealth(0.0f);
  rat->Die();
  EXPECT_EQ(ReadWholeFile("logfile.txt").find("Object without owner!"), std::string::npos);
}

TEST_F(GameServerJoinTest, ACharacterTheServerCannotMakeRefusesTheClient) {
  struct Case {
    const char* configId;
    std::vector<uint8_t> image;
  };
  // The first three rows fail by their configuration alone, without an image; a Rat can be made as
  // a creature but not as a player's character. The last two use Hero, which works without an
  // image, so there the image bytes cause the refusal.
  const Case cases[] = {
      {"No such object", {}},
      {"Torch", {}},
      {"Rat", {}},
      {"Hero", {0x13, 0x01, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"Hero", {0x01, 0x00}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.configId);
    ServerOnDemoLevel level;
    JoinTestServer& s = *level.server;
    const int32_t c = s.AddClient(GameServer::kJoinAddingCharacter);
    NetMsg::PlayerInfo info = Player(0x0100, k.configId);
    info.hasImage = k.image.empty() ? 0 : 1;
    info.image = k.image;
    s.AcceptPlayerInfo(c, info);
    // Counted after the player data is accepted and before the attempt, so that an element made
    // and then left behind by the refusal would show as a difference.
    const int before = s.GetWorld().GetElementCount();
    EXPECT_FALSE(s.AddMultiplayerCharacter(c));
    EXPECT_EQ(s.GetClient(c)->JoinState, GameServer::kJoinSentAway);
    const auto sent = s.Sent<NetMsg::DisconnectRequest>(c);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].reason, GameServer::kDisconnectBadCharacter);
    EXPECT_EQ(s.GetWorld().GetElementCount(), before);
    EXPECT_LT(s.GetClient(c)->Player.MainCharId, 0);
  }
}

TEST_F(GameServerJoinTest, SyncFinishedMakesTheCharacterOnlyAfterTheRequestsClosed) {
  const int32_t states[] = {GameServer::kJoinConnected, GameServer::kJoinLevelRequested, GameServer::kJoinChecksumsSent,
                            GameServer::kJoinSyncRequestsClosed, GameServer::kJoinInGame};
  for (int32_t state : states) {
    SCOPED_TRACE(state);
    ServerOnDemoLevel level;
    JoinTestServer& s = *level.server;
    const int32_t c = s.AddClient(state);
    s.AcceptPlayerInfo(c, Player(0x0100));
    // AcceptPlayerInfo moves a client from kJoinConnected to kJoinPlayerAccepted, so the state
    // under test is set again afterwards.
    s.GetClient(c)->JoinState = state;
    const bool made = s.ReceiveSyncFinished(c);
    EXPECT_EQ(made, state == GameServer::kJoinSyncRequestsClosed);
    // A successful call leads from the closed requests right into the game; the adding state in
    // between is not seen from outside.
    EXPECT_EQ(s.GetClient(c)->JoinState, made ? GameServer::kJoinInGame : state);
    EXPECT_EQ(s.GetClient(c)->Player.MainCharId >= 0, made);
  }
}

TEST_F(GameServerJoinTest, TheCharacterImageOfTheClientIsLoaded) {
  JoinTestServer& s = Server();
  WorldCtrl& world = s.GetWorld();
  int32_t first = -1;
  ASSERT_NO_FATAL_FAILURE(JoinWithACharacter(s, first));
  auto* hero = dynamic_cast<CreatureObj*>(world.GetObj(s.GetClient(first)->Player.MainCharId));
  ASSERT_NE(hero, nullptr);
  // An unusual value, so that the check on the second character can pass only if it came from the
  // image and not from the Hero configuration.
  hero->SetMaxHealth(321.0f);
  File image;
  image.CreateInMemory(4096);
  // The version has to stand before the saved creature, as the server reads the image from its
  // start.
  image.WriteVersion(kNetImageVersion);
  hero->Save(image, true);

  const int32_t second = s.AddClient(GameServer::kJoinAddingCharacter);
  NetMsg::PlayerInfo info = Player(0x0100);
  info.hasImage = 1;
  // Only the bytes written are copied; the buffer was created with 4096 and its rest is not part
  // of the image.
  info.image.assign(image.GetBuffer(), image.GetBuffer() + image.GetCurrentSize());
  s.AcceptPlayerInfo(second, info);
  ASSERT_TRUE(s.AddMultiplayerCharacter(second));
  auto* loaded = dynamic_cast<CreatureObj*>(world.GetObj(s.GetClient(second)->Player.MainCharId));
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded, hero);
  EXPECT_FLOAT_EQ(loaded->GetMaxHealth(0), 321.0f);
  // The stored image is released once the character is made from it.
  EXPECT_EQ(s.GetClient(second)->Player.CharacterData.GetCurrentSize(), 0);

  // An image whose values the game cannot compute with refuses its client.
  hero->SetMaxHealth(std::numeric_limits<float>::quiet_NaN());
  // The same file is used again: the old size is dropped and the position set back to 0, otherwise
  // the new image would follow the first one and the server would read the valid creature.
  image.ClearSize();
  image.Seek(0);
  image.WriteVersion(kNetImageVersion);
  hero->Save(image, true);
  const int32_t third = s.AddClient(GameServer::kJoinAddingCharacter);
  info.image.assign(image.GetBuffer(), image.GetBuffer() + image.GetCurrentSize());
  s.AcceptPlayerInfo(third, info);
  const int before = world.GetElementCount();
  EXPECT_FALSE(s.AddMultiplayerCharacter(third));
  EXPECT_EQ(world.GetElementCount(), before);
  EXPECT_EQ(s.GetClient(third)->JoinState, GameServer::kJoinSentAway);
}

}  // namespace
