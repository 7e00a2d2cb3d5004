// The world's sound, music and video events: a queued sound plays through the sound device at
// the listener's distance with the definition's fall-off and repetition time, sound files
// load below the data folder only, music events reach the controller's music services (or
// the script's forced track) and video events unlock story videos and play while allowed.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "RecordingSoundDevice.h"
#include "WorldFixture.h"
#include "engine/media/SoundManager.h"
#include "game/control/GameCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

// A sound definition of a file that exists, the rest as a definition's defaults.
SoundData ExistingSound(const String& file) {
  SoundData sound;
  sound.file = file;
  sound.fileExists = 1;
  return sound;
}

using RecordingDevice = RecordingSoundDevice;

class SoundEventsTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    manager = SoundManager::Instance();
    previous = manager->device;
    manager->device = &device;
    // The camera looks at (1000, 1000): a sound there is 150 units inside the listener.
    world.cameraEye = {1000.0f, 700.0f, 500.0f};
    world.cameraTarget = {1000.0f, 1000.0f, 0.0f};
    SoundData step = ExistingSound("sounds/step.wav");
    step.dist = 300.0f;
    step.rep = 2;
    world.AddSoundDefinition("step", step);
  }
  void TearDown() override {
    manager->device = previous;
    WorldFixture::TearDown();
  }
  void Walk() {
    world.ownGameTime += 1.0;
    world.ProcessWorldEventQueue();
  }

  SoundManager* manager = nullptr;
  SoundDevice* previous = nullptr;
  RecordingDevice device;
};

TEST_F(SoundEventsTest, AQueuedSoundPlaysWithTheFallOffOfItsListenerDistance) {
  struct Case {
    const char* what;
    float x;  // along the look-at point's row
    bool plays;
    float volume;
  } cases[] = {
      // Listener distance 0: full volume.
      {"at the look-at point", 1000.0f, true, 1.0f},
      // 150 + 150 units away: listener distance 150, factor 1 - 150/300, volume 0.5^1.5.
      {"half the radius away", 1300.0f, true, 0.35355339f},
      // Exactly at the radius the factor is 0, yet the device still gets the request.
      {"at the radius", 1450.0f, true, 0.0f},
      // The radius plus 500 and more is dropped.
      {"far beyond the radius", 1950.0f, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device.plays.clear();
    world.QueueSoundEvent("step", -1, nullptr, c.x, 1000.0f, true);
    world.ownGameTime += 1.0;  // past the repetition time
    world.ProcessWorldEventQueue();
    ASSERT_EQ(device.plays.size(), c.plays ? 1u : 0u);
    if (!c.plays) continue;
    EXPECT_EQ(device.plays[0].name, "step");
    EXPECT_NEAR(device.plays[0].volume, c.volume, 1e-5f);
    EXPECT_EQ(device.plays[0].pitch, 1.0f);
  }
  // The definition was loaded once, under its name with its instance count.
  EXPECT_EQ(device.loads, std::vector<std::string>{"step|sounds/step.wav|2"});
}

TEST_F(SoundEventsTest, ARepetitionWithinItsTimePlaysNothingButRaisesACloserInstance) {
  world.PlaySoundAt(nullptr, "step", -1, 1300.0f, 1000.0f);
  ASSERT_EQ(device.plays.size(), 1u);
  // Much closer within the repetition time: the running instance is raised to the factor.
  world.PlaySoundAt(nullptr, "step", -1, 1000.0f, 1000.0f);
  EXPECT_EQ(device.plays.size(), 1u);
  EXPECT_EQ(device.volumes, std::vector<std::string>{"step#1=1.000000"});
  // A little closer only: nothing at all.
  world.PlaySoundAt(nullptr, "step", -1, 1290.0f, 1000.0f);
  EXPECT_EQ(device.plays.size(), 1u);
  EXPECT_EQ(device.volumes.size(), 1u);
}

// Two definitions that name each other as additional sounds, with a repetition time that
// never holds: the cycle ends at a fixed depth with one warning.
TEST_F(SoundEventsTest, ACycleOfAdditionalSoundsEnds) {
  for (const char* name : {"gui_click", "gui_tick"}) {
    SoundData sound = ExistingSound("sounds/click.wav");
    sound.minTimeDiff = -1.0f;
    sound.additional.Add(String(std::strcmp(name, "gui_click") == 0 ? "gui_tick" : "gui_click"));
    world.AddSoundDefinition(name, sound);
  }
  device.plays.clear();
  world.PlaySound("gui_click", 0.0f, false, true);
  EXPECT_EQ(device.plays.size(), size_t(WorldCtrl::kMaxAdditionalSoundDepth + 1));
  EXPECT_TRUE(LogHas("additional sounds nested deeper than 16")) << Log();
}

TEST_F(SoundEventsTest, SoundFilesPlayBelowTheDataFolderOnlyAndUnknownNamesWarn) {
  world.QueueSoundEvent("sounds/door.ogg", -1, nullptr, 0.0f, 0.0f, false);
  world.QueueSoundEvent("../../etc/passwd.wav", -1, nullptr, 0.0f, 0.0f, false);
  world.QueueSoundEvent("nosuchsound", -1, nullptr, 0.0f, 0.0f, false);
  Walk();
  ASSERT_EQ(device.plays.size(), 1u);
  EXPECT_EQ(device.plays[0].name, "sounds/door.ogg");
  EXPECT_EQ(device.loads, std::vector<std::string>{"sounds/door.ogg|sounds/door.ogg|4"});
  EXPECT_TRUE(LogHas("Sound file refused: '../../etc/passwd.wav'"));
  EXPECT_TRUE(LogHas("Sound 'nosuchsound' does not exist"));
}

TEST_F(SoundEventsTest, ANameDefinedTwiceWarnsAndKeepsTheFirstDefinition) {
  SoundData other;
  other.file = "sounds/other.wav";
  EXPECT_FALSE(world.AddSoundDefinition("step", other));
  EXPECT_TRUE(LogHas("Sound 'step' exists already")) << Log();
  EXPECT_EQ(world.soundDefinitions.Find("step")->file, String("sounds/step.wav"));
  EXPECT_TRUE(world.AddSoundDefinition("other", other));
}

// A sound tied to an element follows it: its pan at once, its fall-off and pan every frame;
// it is dropped once its element has gone or its instance stopped.
TEST_F(SoundEventsTest, ATiedSoundFollowsItsElementUntilItOrItsInstanceGoes) {
  // The camera looks along +y; its right is +x.
  world.viewDir = {0.0f, 1.0f, 0.0f};
  world.viewRight = {1.0f, 0.0f, 0.0f};
  WorldElem* rat = AddElement(1000.0f, 1000.0f);
  WorldElem* bat = AddElement(1000.0f, 1000.0f);
  world.PlaySoundAt(rat, "step", 7, 1000.0f, 1000.0f);
  ASSERT_EQ(world.objectSounds.GetCount(), 1);
  EXPECT_EQ(world.objectSounds.GetAt(0)->key, 7);
  ASSERT_EQ(device.pans.size(), 1u);
  Walk();
  world.PlaySoundAt(bat, "step", 7, 1000.0f, 1000.0f);
  // Without an element nothing is tied.
  Walk();
  world.PlaySoundAt(nullptr, "step", 7, 1000.0f, 1000.0f);
  ASSERT_EQ(world.objectSounds.GetCount(), 2);

  // The pan is the point's offset across the view, against the right vector.
  struct Case {
    float x;       // where the rat has gone
    float volume;  // curve(fall-off), 150 units of the distance inside the listener
    int panSign;
  } cases[] = {{1000.0f, 1.0f, 0}, {1300.0f, 0.35355339f, -1}, {700.0f, 0.35355339f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    rat->x = c.x;
    device.volumes.clear();
    device.pans.clear();
    world.UpdateTiedSounds();
    ASSERT_EQ(device.volumes.size(), 2u);
    float volume = -1.0f, pan = -9.0f;
    for (const std::string& v : device.volumes)
      if (v.rfind("step#1=", 0) == 0) volume = std::stof(v.substr(7));
    for (const auto& [id, value] : device.pans)
      if (id == 1) pan = value;
    EXPECT_NEAR(volume, c.volume, 1e-5f);
    ASSERT_EQ(device.pans.size(), 2u);
    EXPECT_EQ(pan > 0.1f ? 1 : (pan < -0.1f ? -1 : 0), c.panSign) << pan;
  }
  // The bat's instance stops, then the rat goes: each entry goes with it.
  device.stopped.push_back(2);
  world.UpdateTiedSounds();
  EXPECT_EQ(world.objectSounds.GetCount(), 1);
  world.DelObj(rat->objectId, true);
  world.UpdateTiedSounds();
  EXPECT_EQ(world.objectSounds.GetCount(), 0);
}

// Loop sounds are asked for afresh every frame: a definition plays as many loops as its
// instance count, the loudest requests keep the channels, a loop fades in while asked for and
// fades out and stops when no longer asked for.
TEST_F(SoundEventsTest, LoopSoundsKeepTheLoudestRequestsAndFadeInAndOut) {
  SoundData fire = ExistingSound("sounds/fire.wav");
  fire.dist = 300.0f;
  fire.rep = 1;
  world.AddSoundDefinition("fire", fire);
  SoundData once = fire;
  once.minTimeDiff = 2.0f;
  world.AddSoundDefinition("thunder", once);
  world.frameTime = 0.125f;  // fades by a quarter a frame
  auto frame = [&](const std::vector<float>& requests) {
    world.ClearLoopSoundRequests();
    for (float x : requests) world.RequestLoopSound("fire", 1.0f, -1, 0.5f, x, 1000.0f);
    world.UpdateSoundFades();
  };
  SoundData* stored = world.soundDefinitions.Find("fire");
  // Three requests for one channel: the one at the look-at point wins.
  frame({1300.0f, 1000.0f, 1200.0f});
  ASSERT_EQ(device.plays.size(), 1u);
  EXPECT_TRUE(device.plays[0].loop);
  EXPECT_FLOAT_EQ(device.plays[0].start, 0.5f);
  EXPECT_FLOAT_EQ(stored->loopChannels[0].target, 1.0f);
  EXPECT_NEAR(device.plays[0].volume, 0.125f, 1e-5f);
  for (int n = 0; n < 4; ++n) frame({1000.0f});
  EXPECT_EQ(device.plays.size(), 1u);
  EXPECT_FLOAT_EQ(stored->loopChannels[0].fade, 1.0f);
  EXPECT_EQ(device.volumes.back(), "fire#1=1.000000");
  // Not asked for: it fades out over four frames and stops in the fifth.
  for (int n = 0; n < 4; ++n) frame({});
  EXPECT_EQ(device.volumes.back(), "fire#1=0.000000");
  EXPECT_TRUE(device.stopped.empty());
  frame({});
  EXPECT_EQ(device.stopped, std::vector<int>{1});
  EXPECT_FALSE(stored->loopChannels[0].started);
  EXPECT_EQ(stored->loopChannels[0].id, -1);

  // With four instances the three requests play side by side.
  stored->rep = 4;
  device.plays.clear();
  frame({1300.0f, 1000.0f, 1200.0f});
  EXPECT_EQ(device.plays.size(), 3u);
  // A sound that may not repeat within a second plays once instead of looping.
  device.plays.clear();
  world.ClearLoopSoundRequests();
  world.RequestLoopSound("thunder", 1.0f, -1, 0.0f, 1000.0f, 1000.0f);
  world.RequestLoopSound("nosuchloop", 1.0f, -1, 0.0f, 1000.0f, 1000.0f);
  world.UpdateSoundFades();
  ASSERT_EQ(device.plays.size(), 1u);
  EXPECT_FALSE(device.plays[0].loop);
  EXPECT_TRUE(LogHas("Sound 'nosuchloop' does not exist"));
}

// Elements ask for their looping sounds in each frame once they have been seen: the ambient
// sound always, the moving sound while they move, both at the element's opacity.
TEST_F(SoundEventsTest, SeenElementsAskForTheirAmbientAndMovingLoops) {
  for (const char* name : {"hum", "creak"}) {
    SoundData loop = ExistingSound(String("sounds/") + name + ".wav");
    loop.rep = 2;
    world.AddSoundDefinition(name, loop);
  }
  WorldElem* mill = AddElement(1000.0f, 1000.0f);
  mill->sounds[WorldElem::kSoundAmbient] = "hum";
  mill->sounds[WorldElem::kSoundMoving] = "creak";
  mill->fadeValue = 0.5f;
  world.fogOfWar = 1;
  world.frameTime = 0.5f;  // fades in at once
  auto frame = [&] {
    world.ClearLoopSoundRequests();
    world.RequestElementLoopSounds(*mill);
    world.UpdateSoundFades();
  };
  frame();
  EXPECT_TRUE(device.plays.empty());  // not seen yet under the fog of war
  mill->seen = 1;
  frame();
  ASSERT_EQ(device.plays.size(), 1u);
  EXPECT_EQ(device.plays[0].name, "hum");
  EXPECT_TRUE(device.plays[0].loop);
  EXPECT_NEAR(device.plays[0].volume, std::pow(0.5f, 1.5f), 1e-5f);
  mill->moving = 1;
  frame();
  ASSERT_EQ(device.plays.size(), 2u);
  EXPECT_EQ(device.plays[1].name, "creak");
  // Standing again, the moving sound fades out and stops; the ambient sound plays on.
  mill->moving = 0;
  frame();
  frame();
  EXPECT_EQ(device.stopped, std::vector<int>{2});
}

// A seen creature asks for its idle sound as a loop while it lives; its corpse asks for none.
TEST_F(SoundEventsTest, ALivingCreatureAsksForItsIdleLoop) {
  SoundData squeak;
  squeak.file = "sounds/squeak.wav";
  squeak.fileExists = 1;
  world.AddSoundDefinition("squeak", squeak);
  CreatureObj* rat = AddCreature(1000.0f, 1000.0f, 2, 16.0f, "rat");
  rat->creatureSounds[CreatureObj::kSndBored] = "squeak";
  rat->seen = 1;
  world.frameTime = 0.5f;
  struct Case {
    const char* name;
    bool dead;
    size_t plays;
  } cases[] = {{"alive", false, 1}, {"dead", true, 0}};
  for (const Case& c : cases) {
    world.StopAllSounds();
    device.plays.clear();
    rat->dead = c.dead;
    world.ClearLoopSoundRequests();
    world.RequestElementLoopSounds(*rat);
    world.UpdateSoundFades();
    ASSERT_EQ(device.plays.size(), c.plays) << c.name;
    if (c.plays) {
      EXPECT_EQ(device.plays[0].name, "squeak") << c.name;
      EXPECT_TRUE(device.plays[0].loop) << c.name;
    }
  }
}

// A definition not loaded on demand is loaded when it is added; without sound the world takes
// no definition and no request.
TEST_F(SoundEventsTest, DefinitionsLoadAtOnceUnlessOnDemandAndNothingIsTakenWithoutSound) {
  SoundData bell = ExistingSound("sounds/bell.wav");
  bell.rep = 3;
  bell.loadOnDemand = 0;
  EXPECT_TRUE(world.AddSoundDefinition("bell", bell));
  EXPECT_EQ(device.loads.back(), "bell|sounds/bell.wav|3");
  EXPECT_EQ(world.soundDefinitions.Find("bell")->loaded, 1);
  world.soundsOff = 1;
  device.loads.clear();
  EXPECT_FALSE(world.AddSoundDefinition("gong", bell));
  EXPECT_EQ(world.soundDefinitions.Find("gong"), nullptr);
  Walk();
  world.PlaySoundAt(nullptr, "bell", -1, 1000.0f, 1000.0f);
  world.ClearLoopSoundRequests();
  world.RequestLoopSound("bell", 1.0f, -1, 0.0f, 1000.0f, 1000.0f);
  world.UpdateSoundFades();
  EXPECT_FLOAT_EQ(world.PlaySpeech("lang\\en\\line.ogg"), 0.0f);
  EXPECT_TRUE(device.plays.empty());
  EXPECT_TRUE(device.loads.empty());
}

// Stopping an element's sounds fades them out at 2 per second, by key or all of them, and
// stops each instance once silent; the world update drops entries whose element has gone.
TEST_F(SoundEventsTest, StoppedTiedSoundsFadeOutOverTimeAndStopWhenSilent) {
  WorldElem* rat = AddElement(1000.0f, 1000.0f);
  WorldElem* bat = AddElement(1000.0f, 1000.0f);
  world.PlaySoundAt(rat, "step", 1, 1000.0f, 1000.0f);  // id 1
  Walk();
  world.PlaySoundAt(rat, "step", 2, 1000.0f, 1000.0f);  // id 2
  Walk();
  world.PlaySoundAt(bat, "step", 1, 1000.0f, 1000.0f);  // id 3
  ASSERT_EQ(world.objectSounds.GetCount(), 3);
  world.StopObjSounds(rat, 1);
  world.FadeTiedSounds(0.25f);
  device.volumes.clear();
  world.UpdateTiedSounds();
  // Half faded: the volume curve of half the volume.
  EXPECT_NEAR(device.VolumeOf(1), 0.35355339f, 1e-5f);
  EXPECT_FLOAT_EQ(device.VolumeOf(2), 1.0f);
  EXPECT_FLOAT_EQ(device.VolumeOf(3), 1.0f);
  EXPECT_TRUE(device.stopped.empty());
  world.FadeTiedSounds(0.25f);
  EXPECT_EQ(device.stopped, std::vector<int>{1});
  EXPECT_EQ(world.objectSounds.GetCount(), 2);
  // Key -1 fades all of the element's sounds, and none of another's.
  world.StopObjSounds(rat, -1);
  for (int i = 0; i < 6; ++i) world.FadeTiedSounds(0.1f);
  EXPECT_EQ(device.stopped, (std::vector<int>{1, 2}));
  ASSERT_EQ(world.objectSounds.GetCount(), 1);
  // The bat is deleted: the next update drops its sound.
  world.DelObj(bat->objectId, true);
  world.FadeTiedSounds(0.0f);
  EXPECT_EQ(world.objectSounds.GetCount(), 0);
}

TEST_F(SoundEventsTest, TiedSoundsPauseAndResumeWhileTheDeviceStillHasThem) {
  WorldElem* rat = AddElement(1000.0f, 1000.0f);
  world.PlaySoundAt(rat, "step", 1, 1000.0f, 1000.0f);  // id 1
  Walk();
  world.PlaySoundAt(rat, "step", 1, 1000.0f, 1000.0f);  // id 2
  device.stopped.push_back(2);  // ended meanwhile
  world.PauseTiedSounds();
  EXPECT_EQ(device.paused, std::vector<int>{1});
  world.ResumeTiedSounds();
  EXPECT_EQ(device.unpaused, std::vector<int>{1});
}

// One speech line at a time: a new line stops the one before, a line whose file does not
// load answers 0 and leaves the line before stopped; its volume follows the setting.
TEST_F(SoundEventsTest, TheSpeechChannelPlaysOneLineAtATime) {
  device.lengths[WorldCtrl::kSpeechChannel] = 4.0;
  world.ownSpeechVolume = 0.25f;
  EXPECT_FLOAT_EQ(world.PlaySpeech("lang\\en\\speech\\elder_1.ogg"), 4.0f);
  ASSERT_EQ(device.plays.size(), 1u);
  EXPECT_EQ(device.plays[0].name, "__speechwav__");
  EXPECT_FLOAT_EQ(device.plays[0].volume, 0.125f);
  EXPECT_EQ(device.loads.back(), "__speechwav__|lang\\en\\speech\\elder_1.ogg|4");
  EXPECT_EQ(world.GetSpeechSoundId(), 1);
  world.SetSpeechVolume(1.0f);
  EXPECT_FLOAT_EQ(device.VolumeOf(1), 1.0f);
  // The next line replaces the first.
  EXPECT_FLOAT_EQ(world.PlaySpeech("lang\\en\\speech\\elder_2.ogg"), 4.0f);
  EXPECT_EQ(device.stopped, std::vector<int>{1});
  EXPECT_EQ(device.unloads, std::vector<std::string>{"__speechwav__"});
  device.failLoads = true;
  EXPECT_FLOAT_EQ(world.PlaySpeech("lang\\en\\speech\\missing.ogg"), 0.0f);
  EXPECT_EQ(device.stopped, (std::vector<int>{1, 2}));
  EXPECT_EQ(world.GetSpeechSoundId(), -1);
  world.StopSpeech();
  EXPECT_EQ(device.stopped.size(), 2u);
}

// Stopping all sounds stops the last ambient instance of each definition and every loop
// channel, which start afresh when asked for again.
TEST_F(SoundEventsTest, StoppingAllSoundsStopsTheAmbientInstancesAndTheLoops) {
  world.PlaySound("step", 0.0f, true, true);  // id 1, ambient
  Walk();
  world.PlaySound("step", 0.0f, false, true);  // id 2, an effect: it plays its course
  SoundData fire = ExistingSound("sounds/fire.wav");
  world.AddSoundDefinition("fire", fire);
  world.frameTime = 0.1f;
  world.ClearLoopSoundRequests();
  world.RequestLoopSound("fire", 1.0f, -1, 0.0f, 1000.0f, 1000.0f);
  world.UpdateSoundFades();  // id 3
  world.StopAllSounds();
  // The ambient instance was replaced by the effect as the definition's last one: only the
  // loop is left to stop.
  EXPECT_EQ(device.stopped, std::vector<int>{3});
  EXPECT_FALSE(world.soundDefinitions.Find("fire")->loopChannels[0].started);
  Walk();
  world.PlaySound("step", 0.0f, true, true);  // id 4, ambient
  world.StopAllSounds();
  EXPECT_EQ(device.stopped, (std::vector<int>{3, 4}));
  EXPECT_EQ(world.soundDefinitions.Find("step")->lastSoundId, -1);
  // Unloading forgets what the device held.
  world.UnloadAllSounds();
  EXPECT_EQ(device.unloads.back(), "*");
  EXPECT_EQ(world.soundDefinitions.Find("step")->loaded, 0);
}

TEST_F(SoundEventsTest, PreloadingLoadsEachElementsSoundsWithTheirVariantsOnce) {
  SoundData creak = ExistingSound("sounds/creak.wav");
  creak.rep = 3;
  creak.alternative.Add(String("step"));
  world.AddSoundDefinition("creak", creak);
  WorldElem* door = AddElement(1000.0f, 1000.0f);
  door->sounds[0] = "creak";
  door->sounds[4] = "sounds/slam.ogg";
  door->sounds[5] = "unknown";
  AddElement(1100.0f, 1000.0f)->sounds[1] = "creak";
  world.PreloadObjectSounds();
  EXPECT_EQ(device.loads, (std::vector<std::string>{"creak|sounds/creak.wav|3", "step|sounds/step.wav|2",
                                                    "sounds/slam.ogg|sounds/slam.ogg|4"}));
  world.soundsOff = 1;
  device.loads.clear();
  world.PreloadObjectSounds();
  EXPECT_TRUE(device.loads.empty());
}

// The level's random sounds play at a random time of their period once the game has run for
// the level's minimum time, ambient and at full volume.
TEST(RandomLevelSoundsTest, EachPlaysWithinHalfToOneAndAHalfPeriods) {
  RecordingSoundDevice device;
  InstallRecordingSoundDevice installed{device};
  GameCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  SoundData owl = ExistingSound("sounds/owl.wav");
  owl.minTimeDiff = 0.0f;
  world.AddSoundDefinition("owl", owl);
  ctrl.engineSettings.ambientMusicVolume = 0.25f;
  ctrl.minTimeBetweenRndSounds = 30.0f;
  ctrl.randomSoundCount = 1;
  ctrl.randomSounds[0].name = "owl";
  ctrl.randomSounds[0].period = 10.0f;
  ctrl.randomSounds[0].nextTime = 10.0;
  std::vector<double> times;
  for (int i = 0; i < 2000; ++i) {
    ctrl.AddGameTime(0.1f);
    const size_t before = device.plays.size();
    world.PlayRandomLevelSounds(0.1f);
    if (device.plays.size() > before) times.push_back(ctrl.GetGameClock());
  }
  ASSERT_GT(times.size(), 10u);
  // Nothing before the level's minimum time.
  EXPECT_GE(times[0], 30.0);
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 1], 5.0 - 0.11);
    EXPECT_LE(times[i] - times[i - 1], 15.0 + 0.11);
  }
  EXPECT_FLOAT_EQ(device.plays[0].volume, 0.125f);
}

// A controller that records the music and video requests.
class MediaCtrl : public GameCtrl {
 public:
  void ChangeMusic(const char* name, float fade, double start, float volume, bool loop) override {
    calls.push_back("music " + std::string(name) + " " + std::to_string(fade) + " " + std::to_string(start) + " " +
                    std::to_string(volume) + (loop ? " loop" : ""));
  }
  void SetAmbientTrack(const char* name, double start, float volume, bool loop) override {
    calls.push_back("ambient " + std::string(name) + " " + std::to_string(start) + " " + std::to_string(volume) +
                    (loop ? " loop" : ""));
  }
  double PlayVideo(const char* file, bool fit, double start) override {
    calls.push_back("video " + std::string(file) + (fit ? " fit " : " fill ") + std::to_string(start));
    // Interrupted once at 4 s, then played to its end.
    return start < 0.0 ? 4.0 : -1.0;
  }
  std::vector<std::string> calls;
};

struct MusicPayload {
  char name[128];
  float value;
  int32_t mode;
};
struct VideoPayload {
  char name[124];
  int32_t flag;
};

template <class Payload>
WorldEvent MakeEvent(int16_t type, const char* name, Payload payload) {
  std::memset(payload.name, 0, sizeof payload.name);
  std::strncpy(payload.name, name, sizeof payload.name - 1);
  return WorldEvent(type, &payload, int32_t(sizeof payload), 0.0);
}

TEST(MediaEventsTest, MusicEventsReachTheControllerOrForceTheScriptsTrack) {
  MediaCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  ctrl.musicBossFile = "music/boss.ogg";
  world.AddEvent(MakeEvent(WorldEvent::kMusic, "music/calm.ogg", MusicPayload{{}, 12.0f, 0}));
  world.AddEvent(MakeEvent(WorldEvent::kMusic, "music/wind.ogg", MusicPayload{{}, 3.0f, 1}));
  world.AddEvent(MakeEvent(WorldEvent::kMusic, "musicBoss", MusicPayload{{}, 2.0f, -1}));
  world.AddEvent(MakeEvent(WorldEvent::kMusic, "music/any.ogg", MusicPayload{{}, 0.0f, 7}));
  world.ProcessWorldEventQueue();
  EXPECT_EQ(ctrl.calls, (std::vector<std::string>{"music music/calm.ogg -1.000000 12.000000 1.000000 loop",
                                                  "ambient music/wind.ogg 3.000000 1.000000 loop",
                                                  "music music/boss.ogg -1.000000 2.000000 1.000000 loop"}));
  EXPECT_STREQ(world.forcedMusic.CStr(), "music/boss.ogg");
  EXPECT_EQ(world.musicSituation, 4);
  // The same forced track again changes nothing; an empty name gives the choice back.
  ctrl.calls.clear();
  world.PlayMusic("musicBoss", 0.0f);
  EXPECT_TRUE(ctrl.calls.empty());
  world.PlayMusic("", 0.0f);
  EXPECT_TRUE(world.forcedMusic.IsEmpty());
}

TEST(MediaEventsTest, VideoEventsUnlockStoryVideosAndPlayUntilTheirEnd) {
  struct Case {
    const char* name;
    int32_t flag;
    bool enabled;
    int unlocked;  // the story videos unlocked at least
    std::vector<std::string> calls;
  } cases[] = {
      {"sequences/seq3_fall.wmv", 1, true, 3,
       {"video sequences\\seq3_fall.wmv fit -1.000000", "video sequences\\seq3_fall.wmv fit 4.000000"}},
      // A letter after the prefix names no story video.
      {"sequences\\seqX_odd.wmv", 0, true, 0,
       {"video sequences\\seqX_odd.wmv fill -1.000000", "video sequences\\seqX_odd.wmv fill 4.000000"}},
      {"sequences/seq5_end.wmv", 0, false, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaCtrl ctrl;
    ctrl.videosEnabled = c.enabled;
    WorldCtrl& world = ctrl.GetWorld();
    world.AddEvent(MakeEvent(WorldEvent::kVideo, c.name, VideoPayload{{}, c.flag}));
    world.ProcessWorldEventQueue();
    EXPECT_EQ(ctrl.calls, c.calls);
    EXPECT_GE(ctrl.GetUnlockedVideos().GetCount(), c.unlocked);
  }
}

}  // namespace
