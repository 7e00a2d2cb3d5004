// The controller's housekeeping: the colours of the scripts, removing the hero's special
// light, freeing the sounds that play, and presenting frames without a device.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestSupport.h"
#include "core/Log.h"
#include "engine/media/SoundManager.h"
#include "game/control/GameCtrl.h"
#include "game/control/StateManager.h"

namespace {

TEST(Housekeeping, PackColourStoresBlueGreenRedAndOpaqueAlpha) {
  struct Case {
    float r, g, b;
    uint8_t out[4];
  } cases[] = {
      {1.0f, 0.0f, 0.0f, {0, 0, 255, 255}},
      {0.0f, 0.5f, 1.0f, {255, 128, 0, 255}},  // 127.5 + 0.5 truncated
      {0.2f, 0.4f, 0.6f, {153, 102, 51, 255}},
      {0.001f, 0.0f, 0.998f, {254, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    uint8_t out[4] = {1, 2, 3, 4};
    PackColour(out, c.r, c.g, c.b);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.out[i]) << c.r << "," << c.g << "," << c.b << " byte " << i;
  }
}

// Only attached elements named exactly "__MainCharLight__" (and entries whose element is gone)
// are detached; another case, effects and the rest stay.
TEST(Housekeeping, RemoveMainCharLightsMatchesTheNameExactly) {
  ResetLog();
  CreatureObj hero;
  auto attach = [&](const char* name, int16_t type) {
    auto* e = new WorldElem();
    e->cfgID = name;
    e->elementType = type;
    WorldElem::AttachChild(&hero, e);
    return e;
  };
  WorldElem* light = attach("__MainCharLight__", kElemLight);
  WorldElem* other = attach("__maincharlight__", kElemLight);
  WorldElem* effect = attach("__MainCharLight__", kElemEffect);
  WorldElem* torch = attach("torch", kElemGeneric);
  WorldElem* gone = attach("gone", kElemGeneric);
  delete gone;
  ASSERT_EQ(hero.children.GetCount(), 5);
  RemoveMainCharLights(&hero);
  std::set<WorldElemGridBase*> left;
  for (int i = 0; i < hero.children.GetCount(); ++i) left.insert(hero.children.GetAt(i)->Get());
  EXPECT_EQ(left, (std::set<WorldElemGridBase*>{other, effect, torch}));
  EXPECT_EQ(light->GetParent(), nullptr);
  RemoveMainCharLights(nullptr);
  for (WorldElem* e : {light, other, effect, torch}) {
    WorldElem::DetachFromParent(e);
    delete e;
  }
}

// A device that knows a few sounds: loaded ones, some of them with a playing instance.
class FakeSounds : public NoSoundDevice {
 public:
  std::set<std::string> loaded, playing, unloaded;
  bool isLoaded(const char* name) override { return loaded.count(name) != 0; }
  bool isPlaying(const char* name, int instance) override {
    EXPECT_EQ(instance, -1);
    return playing.count(name) != 0;
  }
  void unloadResource(const char* name) override {
    unloaded.insert(name);
    loaded.erase(name);
    playing.erase(name);
  }
};

TEST(Housekeeping, FreeUnusedSoundsUnloadsTheSoundsThatHaveAnInstance) {
  ResetLog();
  GameCtrl ctrl;
  for (const char* name : {"door", "steps", "music", "unknown"}) ctrl.GetWorld().AddSoundDefinition(name, SoundData());
  FakeSounds sounds;
  sounds.loaded = {"door", "steps", "music"};
  sounds.playing = {"door", "music", "unknown"};
  SoundDevice* saved = SoundManager::Instance()->device;
  SoundManager::Instance()->device = &sounds;
  ctrl.FreeUnusedSounds();
  SoundManager::Instance()->device = saved;
  EXPECT_EQ(sounds.unloaded, (std::set<std::string>{"door", "music"}));
  EXPECT_EQ(sounds.loaded, (std::set<std::string>{"steps"}));
}

TEST(Housekeeping, FramesWithoutADeviceAreSkippedByTheCounterFirst) {
  ResetLog();
  GameCtrl ctrl;
  ctrl.SetRenderSkipCounter(2);
  EXPECT_TRUE(ctrl.PresentFrame());
  EXPECT_EQ(ctrl.GetRenderSkipCounter(), 1);
  g_WindowVisible = false;
  EXPECT_TRUE(ctrl.PresentFrame());  // the counter counts first
  EXPECT_EQ(ctrl.GetRenderSkipCounter(), 0);
  EXPECT_TRUE(ctrl.PresentFrame());  // hidden: not presented, the counter stays 0
  EXPECT_EQ(ctrl.GetRenderSkipCounter(), 0);
  g_WindowVisible = true;
}

}  // namespace
