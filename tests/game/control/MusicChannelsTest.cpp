// The controller's music channels and ambient track, heard through a recording sound device:
// a change of music cross-fades the two channels over the fade time and stops and unloads the
// old piece at its end, "none" is silence, a change without fade time switches at once, a
// piece that does not load stays silent, the ambient track loops beside the music, and every
// sound pauses and resumes around a video.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingSoundDevice.h"
#include "game/control/GameCtrl.h"

namespace {

class MusicCtrl : public GameCtrl {
 public:
  using GameCtrl::musicFadeLevel;
  using GameCtrl::musicFadeSpeed;
};

class MusicChannelsTest : public ::testing::Test {
 protected:
  RecordingSoundDevice device;
  InstallRecordingSoundDevice installed{device};
  MusicCtrl ctrl;
  // Frames of a tenth of a second.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) ctrl.UpdateMusicFade(0.1f);
  }
};

const float kHalf = std::pow(0.5f, 1.5f);

TEST_F(MusicChannelsTest, AChangeCrossFadesTheTwoChannelsAndUnloadsTheOldPieceAtItsEnd) {
  ctrl.ChangeMusic("music/a.ogg", 2.0f, 0.0, 1.0f, true);
  // Nothing played before and the start is 0: A starts at its full volume at once.
  ASSERT_EQ(device.plays.size(), 1u);
  EXPECT_EQ(device.plays[0].name, "music/a.ogg");
  EXPECT_FLOAT_EQ(device.plays[0].volume, 1.0f);
  EXPECT_TRUE(device.plays[0].loop);
  EXPECT_EQ(device.loads, std::vector<std::string>{"music/a.ogg|music/a.ogg|stream"});

  ctrl.ChangeMusic("music/b.ogg", 2.0f, 0.0, 1.0f, true);
  ASSERT_EQ(device.plays.size(), 2u);
  EXPECT_EQ(device.plays[1].name, "music/b.ogg");
  EXPECT_FLOAT_EQ(device.plays[1].volume, 0.0f);  // B starts silent on the other channel
  EXPECT_EQ(ctrl.currentMusicChannel, 1);
  Frames(10);
  EXPECT_NEAR(device.VolumeOf(1), kHalf, 1e-4f);
  EXPECT_NEAR(device.VolumeOf(2), kHalf, 1e-4f);
  EXPECT_FALSE(device.Stopped(1));
  Frames(11);
  EXPECT_TRUE(device.Stopped(1));
  EXPECT_EQ(device.unloads, std::vector<std::string>{"music/a.ogg"});
  EXPECT_FLOAT_EQ(device.VolumeOf(2), 1.0f);
  EXPECT_FLOAT_EQ(ctrl.musicFadeSpeed, 0.0f);
  EXPECT_TRUE(ctrl.musicChannels[0].name.IsEmpty());
  EXPECT_EQ(ctrl.musicChannels[0].id, -1);
}

TEST_F(MusicChannelsTest, TheVolumesFollowTheSettingsAndThePiecesOwnVolume) {
  ctrl.engineSettings.audioVolume = 0.5f;
  ctrl.engineSettings.musicVolume = 0.5f;
  ctrl.ChangeMusic("music/a.ogg", 1.0f, 0.0, 0.8f, false);
  ASSERT_EQ(device.plays.size(), 1u);
  EXPECT_NEAR(device.plays[0].volume, std::pow(0.5f * 0.5f * 0.8f, 1.5f), 1e-6f);
  EXPECT_FALSE(device.plays[0].loop);
  // The options changed the music volume: the playing piece follows.
  ctrl.engineSettings.musicVolume = 1.0f;
  ctrl.ApplyMusicVolume();
  EXPECT_NEAR(device.VolumeOf(1), std::pow(0.5f * 0.8f, 1.5f), 1e-6f);
}

TEST_F(MusicChannelsTest, AChangeToThePieceThatFadesOutDoesNotUnloadIt) {
  ctrl.ChangeMusic("music/a.ogg", 1.0f, 0.0, 1.0f, true);
  ctrl.ChangeMusic("music/a.ogg", 1.0f, 0.0, 1.0f, true);
  ASSERT_EQ(device.plays.size(), 2u);
  // Loaded once; the second instance plays from the stream the first one uses.
  EXPECT_EQ(device.loads.size(), 1u);
  Frames(11);
  EXPECT_TRUE(device.Stopped(1));
  EXPECT_TRUE(device.unloads.empty());
  EXPECT_TRUE(device.isLoaded("music/a.ogg"));
  EXPECT_FALSE(device.Stopped(2));
}

TEST_F(MusicChannelsTest, NoneIsSilenceAndAChangeWithoutFadeTimeSwitchesAtOnce) {
  struct Case {
    const char* what;
    const char* next;
    size_t plays;      // after the change
    float nextVolume;  // the new piece's volume at its start
  } cases[] = {
      {"none in any case", "NoNe", 1, 0.0f},
      {"an immediate switch", "music/b.ogg", 2, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSoundDevice fresh;
    InstallRecordingSoundDevice use(fresh);
    MusicCtrl game;
    game.ChangeMusic("music/a.ogg", 0.0f, 0.0, 1.0f, true);
    game.ChangeMusic(c.next, 0.0f, 0.0, 1.0f, true);
    // The old piece stops at once and nothing is left silent that should sound.
    EXPECT_TRUE(fresh.Stopped(1));
    ASSERT_EQ(fresh.plays.size(), c.plays);
    if (c.plays == 2) {
      EXPECT_FLOAT_EQ(fresh.plays[1].volume, c.nextVolume);
    }
    EXPECT_EQ(game.musicChannels[game.currentMusicChannel].id, c.plays == 2 ? 2 : -1);
    EXPECT_FLOAT_EQ(game.musicFadeLevel, 1.0f);
  }
}

TEST_F(MusicChannelsTest, APieceResumedWhereItLeftOffFadesIn) {
  ctrl.ChangeMusic("music/a.ogg", 1.0f, 30.0, 1.0f, true);
  ASSERT_EQ(device.plays.size(), 1u);
  EXPECT_FLOAT_EQ(device.plays[0].start, 30.0f);
  EXPECT_FLOAT_EQ(device.plays[0].volume, 0.0f);
  Frames(11);
  EXPECT_FLOAT_EQ(device.VolumeOf(1), 1.0f);
  // Without fade time it sounds at once.
  RecordingSoundDevice fresh;
  InstallRecordingSoundDevice use(fresh);
  MusicCtrl game;
  game.ChangeMusic("music/a.ogg", 0.0f, 30.0, 1.0f, true);
  ASSERT_EQ(fresh.plays.size(), 1u);
  EXPECT_FLOAT_EQ(fresh.plays[0].volume, 1.0f);
}

TEST_F(MusicChannelsTest, APieceThatDoesNotLoadKeepsItsNameAndStaysSilent) {
  device.failLoads = true;
  ctrl.ChangeMusic("music/missing.ogg", 1.0f, 0.0, 1.0f, true);
  EXPECT_TRUE(device.plays.empty());
  EXPECT_EQ(ctrl.musicChannels[ctrl.currentMusicChannel].name, String("music/missing.ogg"));
  EXPECT_EQ(ctrl.musicChannels[ctrl.currentMusicChannel].id, -1);
  ctrl.SetAmbientTrack("ambient/missing.ogg", 0.0, 1.0f, true);
  EXPECT_TRUE(device.plays.empty());
  EXPECT_EQ(ctrl.ambientChannel.id, -1);
}

TEST_F(MusicChannelsTest, TheAmbientTrackLoopsBesideTheMusicAndIsReplacedWhole) {
  ctrl.engineSettings.ambientMusicVolume = 0.25f;
  ctrl.ChangeMusic("music/a.ogg", 1.0f, 0.0, 1.0f, true);
  ctrl.SetAmbientTrack("ambient/birds.ogg", 0.0, 1.0f, true);
  ASSERT_EQ(device.plays.size(), 2u);
  EXPECT_EQ(device.plays[1].name, "ambient/birds.ogg");
  EXPECT_TRUE(device.plays[1].loop);
  EXPECT_FLOAT_EQ(device.plays[1].volume, 0.125f);
  ctrl.SetAmbientTrack("ambient/wind.ogg", 0.0, 1.0f, true);
  EXPECT_TRUE(device.Stopped(2));
  EXPECT_EQ(device.unloads, std::vector<std::string>{"ambient/birds.ogg"});
  EXPECT_FALSE(device.Stopped(1));  // the music plays on
  ctrl.StopAmbientTrack();
  EXPECT_TRUE(device.Stopped(3));
  EXPECT_TRUE(ctrl.ambientChannel.name.IsEmpty());
}

TEST_F(MusicChannelsTest, EverySoundPausesAndResumesAroundAVideo) {
  ctrl.ChangeMusic("music/a.ogg", 1.0f, 0.0, 1.0f, true);
  ctrl.SetAmbientTrack("ambient/birds.ogg", 0.0, 1.0f, true);
  WorldCtrl& world = ctrl.GetWorld();
  EXPECT_GT(world.PlaySpeech("speech/line.ogg"), -1.0f);
  ASSERT_EQ(world.GetSpeechSoundId(), 3);
  ctrl.PauseAllSounds();
  EXPECT_EQ(device.paused, (std::vector<int>{1, 2, 3}));
  ctrl.ResumeAllSounds();
  EXPECT_EQ(device.unpaused, (std::vector<int>{1, 2, 3}));
  // A stopped speech line is not paused.
  device.paused.clear();
  world.StopSpeech();
  ctrl.PauseAllSounds();
  EXPECT_EQ(device.paused, (std::vector<int>{1, 2}));
}

}  // namespace
