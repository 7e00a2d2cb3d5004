// The world's choice of music with the real controller's channels, heard through a
// recording sound device: a fight is answered at the next check, the default track returns
// one check interval after it and continues where it had got to, a level without fight track
// keeps its music, "none" is silence in fights, a track that plays already changes nothing,
// a script's forced track holds until it is cleared, and a default track with a quiet time
// plays again after its end and the pause.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../WorldFixture.h"
#include "RecordingSoundDevice.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

class MusicSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
    world.tileW = 64.0f;
    hero = AddCreature(1000.0f, 1000.0f, 1);
    ctrl.SetMainCharacter(hero);
    ctrl.musicFile = "music/calm.ogg";
    ctrl.musicFightFile = "music/fight.ogg";
    ctrl.musicFadeTime = 1.0f;
    ctrl.musicFightFadeTime = 0.5f;
    world.ownMusicClock = 0.0;
  }
  void TearDown() override { ctrl.SetMainCharacter(nullptr); }
  CreatureObj* AddCreature(float x, float y, int party) {
    CreatureObj* c = NewCreature(x, y, party);
    world.AddObj(c, 0, false);
    return c;
  }
  // The level starts: its default track plays from its start.
  void StartLevel() {
    world.ResetTransientState();
    world.musicTrackPosition = 0.0;
    world.musicTrackStart = -1.0;
    world.musicRepeatCountdown = 0.0f;
    world.SelectMusic(0, true);
  }
  // World updates of a tenth of a second (the clock of the played time moves with them).
  void Run(float seconds) {
    for (int i = 0; i < int(seconds * 10.0f + 0.5f); ++i) {
      world.ownMusicClock += 0.1;
      world.UpdateMusic(0.1f);
      ctrl.UpdateMusicFade(0.1f);
    }
  }
  std::vector<std::string> Played() const {
    std::vector<std::string> names;
    for (const auto& p : device.plays) names.push_back(p.name);
    return names;
  }

  RecordingSoundDevice device;
  InstallRecordingSoundDevice installed{device};
  GameCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  CreatureObj* hero = nullptr;
};

TEST_F(MusicSelectionTest, AFightIsAnsweredAtTheNextCheckAndTheDefaultTrackContinuesAfterIt) {
  StartLevel();
  ASSERT_EQ(Played(), std::vector<std::string>{"music/calm.ogg"});
  Run(10.0f);
  EXPECT_EQ(device.plays.size(), 1u);  // no fight: the default track plays on
  CreatureObj* orc = AddCreature(1100.0f, 1000.0f, 2);
  orc->SetLastEnemy(hero);
  // Checked every MusicFightCheckTime (1 s) outside fights.
  Run(1.1f);
  ASSERT_EQ(Played(), (std::vector<std::string>{"music/calm.ogg", "music/fight.ogg"}));
  EXPECT_FLOAT_EQ(device.plays[1].start, 0.0f);
  EXPECT_EQ(world.musicSituation, 1);
  const double fightStart = world.ownMusicClock;
  orc->SetLastEnemy(nullptr);
  // In a fight the check comes every MusicCheckTime (2.5 s); the first check without fight
  // only records it, the default track returns at the next.
  Run(2.6f);
  EXPECT_EQ(device.plays.size(), 2u);
  Run(2.5f);
  ASSERT_EQ(device.plays.size(), 3u);
  EXPECT_EQ(device.plays[2].name, "music/calm.ogg");
  // It continues from the time it had played before the fight.
  EXPECT_NEAR(device.plays[2].start, float(fightStart - 0.1), 0.15f);
  EXPECT_EQ(world.musicSituation, 0);
}

TEST_F(MusicSelectionTest, WithoutFightTrackTheMusicStaysAndWithNoneItFallsSilent) {
  struct Case {
    const char* what;
    const char* fight;
    std::vector<std::string> played;  // during and after the fight
    float restart;                    // where the default track starts again
  } cases[] = {
      {"no fight track", "", {"music/calm.ogg"}, -1.0f},
      {"none", "NONE", {"music/calm.ogg", "music/calm.ogg"}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl.StopMusicChannel(-1);
    device.plays.clear();
    device.stopped.clear();
    ctrl.musicFightFile = c.fight;
    StartLevel();
    Run(5.0f);
    CreatureObj* orc = AddCreature(1100.0f, 1000.0f, 2);
    orc->SetLastEnemy(hero);
    Run(1.1f);
    if (c.restart >= 0.0f) {
      // Silence: the default track fades out and nothing takes its place.
      Run(1.5f);
      EXPECT_TRUE(device.Stopped(1));
      EXPECT_EQ(ctrl.musicChannels[ctrl.currentMusicChannel].id, -1);
    } else {
      EXPECT_FALSE(device.Stopped(1));
    }
    orc->SetLastEnemy(nullptr);
    Run(5.2f);
    EXPECT_EQ(Played(), c.played);
    if (c.restart >= 0.0f && device.plays.size() == 2) {
      EXPECT_FLOAT_EQ(device.plays[1].start, c.restart);
    }
    world.DelObj(orc->objectId, true);
  }
}

TEST_F(MusicSelectionTest, ChoosingTheTrackThatPlaysChangesNothingNotEvenTheSituation) {
  StartLevel();
  world.musicSituation = 3;
  world.SelectMusic(0, false);
  EXPECT_EQ(device.plays.size(), 1u);
  EXPECT_EQ(world.musicSituation, 3);
}

TEST_F(MusicSelectionTest, AForcedTrackHoldsUntilItIsClearedAndASymbolicNameWithoutTrackSuspendsTheChoice) {
  StartLevel();
  world.PlayMusic("musicBoss", 0.0f);  // the level has no boss track
  EXPECT_EQ(device.plays.size(), 1u);
  EXPECT_FALSE(device.Stopped(1));
  CreatureObj* orc = AddCreature(1100.0f, 1000.0f, 2);
  orc->SetLastEnemy(hero);
  Run(3.0f);
  EXPECT_EQ(device.plays.size(), 1u);  // the choice is suspended: no fight music
  // Cleared: the situation's music is chosen at once.
  world.PlayMusic("", 0.0f);
  ASSERT_EQ(Played(), (std::vector<std::string>{"music/calm.ogg", "music/fight.ogg"}));
  // A script's own track plays looping from its start and holds through the fight.
  world.PlayMusic("music/sad.ogg", 4.0f);
  ASSERT_EQ(device.plays.size(), 3u);
  EXPECT_EQ(device.plays[2].name, "music/sad.ogg");
  EXPECT_FLOAT_EQ(device.plays[2].start, 4.0f);
  EXPECT_TRUE(device.plays[2].loop);
  orc->SetLastEnemy(nullptr);
  Run(6.0f);
  EXPECT_EQ(device.plays.size(), 3u);
}

TEST_F(MusicSelectionTest, ADefaultTrackWithAQuietTimePlaysAgainAfterItsEndAndThePause) {
  ctrl.musicQuietTime = 20.0f;
  device.lengths["music/calm.ogg"] = 30.0;
  StartLevel();
  ASSERT_EQ(device.plays.size(), 1u);
  EXPECT_FALSE(device.plays[0].loop);
  EXPECT_FLOAT_EQ(world.musicRepeatCountdown, 50.0f);
  Run(30.0f);
  device.stopped.push_back(1);  // the piece has ended
  Run(19.8f);
  EXPECT_EQ(device.plays.size(), 1u);
  Run(0.4f);
  // The ended piece plays again from its start.
  ASSERT_GE(device.plays.size(), 2u);
  EXPECT_EQ(device.plays.back().name, "music/calm.ogg");
  EXPECT_FLOAT_EQ(device.plays.back().start, 0.0f);
}

}  // namespace
