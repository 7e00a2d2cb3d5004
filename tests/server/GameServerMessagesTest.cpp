// The messages the server sends for the world's events: whom each one addresses, with which
// lowest join state, and what its unit holds.
#include <gtest/gtest.h>

#include <string>

#include "JoinTestServer.h"
#include "WorldTestSupport.h"
#include "core/Log.h"
#include "game/data/ActionEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

// Calls the server's event hooks directly, mostly with a monster of the demo level, and reads back
// the recorded packets with their target and lowest join state. Some events are written at once
// and need only FlushPacket to be recorded. Others wait for a later pass: health changes for
// SendHealthUpdates, wall deletions for SendSyncData. A target of -1 addresses every client that
// has reached the packet's lowest state.
class GameServerMessagesTest : public ServerOnDemoLevelTest {};

TEST_F(GameServerMessagesTest, HealthOfAMonsterGoesToEveryClientWithChecksums) {
  JoinTestServer& s = Server();
  CreatureObj* rat = FindMonster(s.GetWorld());
  ASSERT_NE(rat, nullptr);
  const int32_t client = s.AddClient(GameServer::kJoinInGame);
  // Whatever adding the client has started is flushed and thrown away, so the counts below cover
  // the health change alone.
  s.FlushPacket();
  s.packets.clear();
  s.OnCreatureHealthChanged(rat, 12.5f);
  // The hook only notes that the creature changed, so the test sets the value itself, as the pass
  // reads it from the creature.
  rat->health = 12.5f;
  // The change waits for the frame's update pass, which tells each client its current value.
  s.FlushPacket();
  EXPECT_TRUE(s.packets.empty());
  s.SendHealthUpdates();
  ASSERT_EQ(s.packets.size(), 1u);
  EXPECT_EQ(s.packets[0].client, client);
  EXPECT_EQ(s.packets[0].minState, GameServer::kJoinChecksumsSent);
  const auto sent = s.Sent<NetMsg::SetHealth>();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].creature, WorldCtrl::MakeObjIdentifier(rat));
  EXPECT_FLOAT_EQ(sent[0].health, 12.5f);

  // Nothing while a player's character is made, nor while the creature's data is on its way.
  s.packets.clear();
  s.creatingPlayerCharacter = true;
  s.OnCreatureHealthChanged(rat, 10.0f);
  s.creatingPlayerCharacter = false;
  // The update is reported inside a game step so that the creature's data becomes pending. That
  // data will carry the current health, so separate messages for it would be redundant, and the
  // kill event is held back as well.
  s.SetGameStep(1);
  s.OnObjectUpdated(rat);
  ASSERT_TRUE(s.IsSyncPending(rat));
  s.OnCreatureHealthChanged(rat, 10.0f);
  s.OnObjectEvent(rat, -1, -1);
  s.SendHealthUpdates();
  s.FlushPacket();
  EXPECT_TRUE(s.packets.empty());
}

TEST_F(GameServerMessagesTest, AnErrorForTheScreenGoesToTheConsoleInstead) {
  JoinTestServer& s = Server();
  WorldCtrl& world = s.GetWorld();
  ClearQueuedSounds(world);
  const int listed = s.GetErrorMessageCount();
  testing::internal::CaptureStdout();
  // The name contains %s to show that the finished text is printed as it is and not taken as a
  // format string again.
  world.ReportError("Object 'a%sb' not found during save game load");
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "\nObject 'a%sb' not found during save game load");
  // On the server neither the list of screen messages nor the sound queue may grow, as both belong
  // to a player's screen.
  EXPECT_EQ(s.GetErrorMessageCount(), listed);
  EXPECT_TRUE(QueuedSounds(world).empty());
}

TEST_F(GameServerMessagesTest, KillsUseAndShotsNameNoElementAsMinusOne) {
  JoinTestServer& s = Server();
  CreatureObj* rat = FindMonster(s.GetWorld());
  ASSERT_NE(rat, nullptr);
  s.OnObjectEvent(rat, -1, -1);
  s.FlushPacket();
  const auto killed = s.Sent<NetMsg::CreatureKilled>(-1);
  ASSERT_EQ(killed.size(), 1u);
  EXPECT_EQ(killed[0].creature, WorldCtrl::MakeObjIdentifier(rat));

  // Makes sure the id is unused; otherwise the use would name a real user and the log line would
  // be missing.
  ASSERT_FALSE(s.GetWorld().IsObj(7777));
  s.UseObject(rat, 7777, 1);
  const auto used = s.Sent<NetMsg::UseObject>(-1);
  ASSERT_EQ(used.size(), 1u);
  EXPECT_EQ(used[0].object, WorldCtrl::MakeTypedObjIdentifier(rat));
  // An unknown user does not stop the use: it is sent with -1 in both words, unlike a shot without
  // a target, which carries zeros.
  EXPECT_EQ(used[0].user, (ObjIdentifier{-1, -1}));
  EXPECT_EQ(used[0].flag, 1);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("GetObjSafe: invalid object: 7777"), std::string::npos);

  // A shot names its own action entry and its place in it; one at no element carries two 0
  // words, one at an element that element.
  ActionEntry volley;
  volley.name = "Volley";
  ActionShot shot;
  shot.owner = &volley;
  // A place other than 0 shows that the index is taken from the shot and is not a default.
  shot.listIndex = 2;
  s.OnCreatureShot(rat, shot, nullptr);
  s.OnCreatureShot(rat, shot, rat);
  const auto shots = s.Sent<NetMsg::PerformActionShot>(-1);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].action, "Volley");
  EXPECT_EQ(shots[0].shooter, WorldCtrl::MakeObjIdentifier(rat));
  EXPECT_EQ(shots[0].shotIndex, 2);
  EXPECT_EQ(shots[0].target, (ObjIdentifier{0, 0}));
  EXPECT_EQ(shots[1].target, WorldCtrl::MakeObjIdentifier(rat));
  // Shots are meant for clients from kJoinAddingCharacter on, a later state than the one health
  // changes ask for.
  EXPECT_EQ(s.packets.back().minState, GameServer::kJoinAddingCharacter);

  ActionEffect effect;
  effect.owner = &volley;
  effect.listIndex = 1;
  s.OnCreatureEffectAction(rat, effect, 3);
  const auto effects = s.Sent<NetMsg::PerformActionEffect>(-1);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].action, "Volley");
  EXPECT_EQ(effects[0].creature, WorldCtrl::MakeObjIdentifier(rat));
  EXPECT_EQ(effects[0].effectIndex, 1);
  EXPECT_EQ(effects[0].param, 3);
}

TEST_F(GameServerMessagesTest, PickUpAndManaForNobodysCharacterSendNothing) {
  JoinTestServer& s = Server();
  CreatureObj* rat = FindMonster(s.GetWorld());
  ASSERT_NE(rat, nullptr);
  // A client in game is present, so the silence comes from the rat being no client's character and
  // not from a lack of receivers.
  s.AddClient(GameServer::kJoinInGame);
  s.FlushPacket();
  s.packets.clear();
  EXPECT_FALSE(s.SendPickUp(rat, nullptr));
  EXPECT_FALSE(s.SendPickUp(nullptr, nullptr));
  s.OnCreatureValueChanged(rat, 5.0f);
  s.FlushPacket();
  EXPECT_TRUE(s.packets.empty());
}

TEST_F(GameServerMessagesTest, WallChangesQueueForClientsWithChecksums) {
  JoinTestServer& s = Server();
  WorldCtrl& world = s.GetWorld();
  ASSERT_GT(world.walls.GetCount(), 0);
  VSD_WallIntern* wall = world.walls.GetAt(0);
  // A wall with netSync 0 is not synchronised, so its deletion queues nothing even inside a game
  // step; with 2 the same call queues a request.
  wall->netSync = 0;
  s.SetGameStep(1);
  s.OnWallDeleted(wall->objectId);
  EXPECT_EQ(s.QueuedRequests(), 0);
  wall->netSync = 2;
  const int32_t c = s.AddClient(GameServer::kJoinInGame);
  s.SetGameStep(1);
  s.OnWallDeleted(wall->objectId);
  // The queue is turned into messages for each client, which is why the deletion is looked up
  // under the client's index and not under -1.
  ASSERT_TRUE(s.SendSyncData());
  const auto deleted = s.Sent<NetMsg::DeleteWall>(c);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].wall.id, wall->objectId);
  EXPECT_EQ(deleted[0].wall.type, kElemWall);
}

TEST_F(GameServerMessagesTest, ALevelChangeSendsEveryPlayingClientBackToTheLevelRequest) {
  JoinTestServer& s = Server();
  const int32_t playing = s.AddClient(GameServer::kJoinInGame);
  const int32_t joining = s.AddClient(GameServer::kJoinChecksumsSent);
  const int32_t fresh = s.AddClient(GameServer::kJoinPlayerAccepted);
  CreatureObj* rat = FindMonster(s.GetWorld());
  ASSERT_NE(rat, nullptr);
  // The rat serves as the playing client's character, so that the level change has an id to reset.
  s.GetClient(playing)->Player.MainCharId = rat->objectId;
  NetMsg::SyncRequest old;
  old.obj = WorldCtrl::MakeTypedObjIdentifier(rat);
  // Leaves a request for an element of the old level in the queue. It must be gone after the
  // change, since its id would mean nothing in the new level.
  s.ReceiveSyncRequest(joining, old);
  s.SetGameStep(1);
  s.GotoLevel("levels\\cellar\\cellar.cfg", 0, "");
  // The step is left while the old elements are deleted, so that no deletions are queued, and must
  // be entered again before GotoLevel returns.
  EXPECT_TRUE(s.IsInGameStep());
  // Playing and joining clients go back to the level request; one that has not had the old
  // level yet gets the new one through its join answers.
  for (int32_t c : {playing, joining}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(s.GetClient(c)->JoinState, GameServer::kJoinLevelRequested);
    const auto request = s.Sent<NetMsg::LoadLevelRequest>(c);
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].levelPath, "levels\\cellar\\cellar.cfg");
  }
  EXPECT_EQ(s.GetClient(fresh)->JoinState, GameServer::kJoinPlayerAccepted);
  EXPECT_TRUE(s.KindsTo(fresh).empty());
  // The old level's elements went outside the step: nothing queued, the character forgotten.
  EXPECT_EQ(s.QueuedRequests(), 0);
  EXPECT_EQ(s.GetClient(playing)->Player.MainCharId, -1);
}

}  // namespace
