// The main loop driven by a scripted clock: the clock only moves when the loop sleeps or
// when a test advances it, and the message pump plays the window messages a test queues.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/control/StateManager.h"

namespace {

constexpr uint32_t kDestroy = 0x0002, kSize = 0x0005, kActivateApp = 0x001C, kKeyDown = 0x0100;
constexpr uint32_t kEnterSizeMove = 0x0231, kExitSizeMove = 0x0232;

// A state manager that records what the loop hands it.
class RecordingManager : public GameStateManager {
 public:
  std::vector<double> updates, skipped;
  std::vector<std::string> events;
  int renders = 0;
  int stopAfterFrames = 1000;
  // Runs at the start of each Update (frame number from 0).
  std::function<void(int)> onUpdate;

  void OnSkippedTime(double seconds) override { skipped.push_back(seconds); }
  void Update(double step) override {
    int frame = int(updates.size());
    updates.push_back(step);
    if (onUpdate) onUpdate(frame);
    if (int(updates.size()) >= stopAfterFrames) SetState(kStateQuit);
  }
  void Render() override { ++renders; }
  void OnActivate() override { events.push_back("activate"); }
  void OnDeactivate() override { events.push_back("deactivate"); }
  void EnterState(int s) override { events.push_back("enter " + std::to_string(s)); }
  void LeaveState(int s) override { events.push_back("leave " + std::to_string(s)); }
};

struct Message {
  uint32_t message;
  uintptr_t wParam;
};

struct ScriptedWorld {
  double now = 100.0;  // the program clock need not start at 0
  double clockStep = 0.0;  // added at every reading
  std::vector<uint32_t> sleeps;
  std::deque<Message> queue;
  // Messages delivered one per waiting pump while the loop blocks.
  std::deque<Message> waitingQueue;
  int waitingPumps = 0;
  int reads = 0;
  bool debugger = false;
  StateManager* target = nullptr;

  StateManager::LoopServices Services() {
    StateManager::LoopServices s;
    s.clock = [this] {
      // A loop that never leaves fails the test instead of hanging it.
      if (++reads > 100000) throw std::runtime_error("the loop does not end");
      double t = now;
      now += clockStep;
      return t;
    };
    s.sleep = [this](uint32_t ms) {
      sleeps.push_back(ms);
      // A hair longer than asked, as a real sleep is, so that rounding never leaves a frame
      // a few picoseconds short.
      now += ms / 1000.0 + 1e-9;
    };
    s.pumpMessages = [this](bool drain) {
      if (drain) {
        while (!queue.empty()) {
          Message m = queue.front();
          queue.pop_front();
          target->HandleWindowMessage(nullptr, m.message, m.wParam, 0);
        }
        return;
      }
      ++waitingPumps;
      now += 1.0;  // each wait lasts a second
      if (waitingQueue.empty()) {
        target->HandleWindowMessage(nullptr, kDestroy, 0, 0);  // never wait for ever in a test
        return;
      }
      Message m = waitingQueue.front();
      waitingQueue.pop_front();
      target->HandleWindowMessage(nullptr, m.message, m.wParam, 0);
    };
    s.debuggerAttached = [this] { return debugger; };
    return s;
  }
};

class StateManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    world.target = &manager;
    manager.SetLoopServices(world.Services());
    g_QuitRequested = false;
    g_WindowVisible = true;
    g_AppActive = true;
    g_InSizeMove = false;
  }

  RecordingManager manager;
  ScriptedWorld world;
};

TEST_F(StateManagerTest, FramesAreCappedAt200PerSecondBySleeping) {
  manager.stopAfterFrames = 3;
  manager.SetState(StateManager::kStateMenu);
  manager.Run();
  // The clock stands still between frames: each frame sleeps the whole 5 ms.
  EXPECT_EQ(world.sleeps, (std::vector<uint32_t>{5, 5, 5}));
  ASSERT_EQ(manager.updates.size(), 3u);
  for (double step : manager.updates) EXPECT_NEAR(step, 0.005, 1e-8);
  EXPECT_NEAR(manager.GetRealTime(), 0.015, 1e-8);
  EXPECT_EQ(manager.GetFrameCount(), 3);
  EXPECT_EQ(manager.renders, 3);
}

// Rates the loop would divide by (none, none a number, infinite) keep the ones before; a
// rate changed while the loop runs holds from the next frame.
TEST_F(StateManagerTest, RatesThatAreNoPositiveNumberAreRefused) {
  for (double bad : {0.0, -60.0, std::nan(""), HUGE_VAL}) {
    RecordingManager loop;
    ScriptedWorld clock;
    clock.target = &loop;
    loop.SetLoopServices(clock.Services());
    loop.SetRates(10.0, 100.0);
    loop.SetRates(bad, bad);
    loop.stopAfterFrames = 2;
    loop.onUpdate = [&](int frame) {
      if (frame == 0) loop.SetRates(bad, 50.0);
    };
    loop.SetState(StateManager::kStateMenu);
    loop.Run();
    // 10 ms frames, then 20 ms once 50 frames a second hold.
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{10, 20})) << bad;
    ASSERT_EQ(loop.updates.size(), 2u);
    EXPECT_NEAR(loop.updates[1], 0.02, 1e-8);
  }
}

TEST_F(StateManagerTest, RemaindersBelowOneMillisecondArePolledNotSlept) {
  world.clockStep = 0.0004;
  manager.stopAfterFrames = 2;
  manager.SetState(StateManager::kStateMenu);
  manager.Run();
  for (uint32_t ms : world.sleeps) EXPECT_GT(ms, 0u);
  for (double step : manager.updates) EXPECT_GE(step, 0.005 - 1e-12);
}

// The dedicated server sleeps those remainders too: between two frames the clock is read only
// around the sleeps, never polled through the last fraction of a millisecond.
TEST_F(StateManagerTest, ALoopThatSleepsRemaindersBelowAMillisecondNeverPollsThem) {
  std::vector<uint32_t> shortSleeps;
  StateManager::LoopServices services = world.Services();
  services.sleepMicroseconds = [&](uint32_t us) {
    shortSleeps.push_back(us);
    world.now += us / 1e6 + 1e-9;
  };
  manager.SetLoopServices(services);
  world.clockStep = 0.0004;
  manager.stopAfterFrames = 3;
  manager.SetState(StateManager::kStateMenu);
  manager.Run();
  ASSERT_EQ(manager.updates.size(), 3u);
  for (double step : manager.updates) EXPECT_GE(step, 0.005 - 1e-12);
  // Each frame: a reading, a sleep of whole milliseconds, a reading, the short sleep, the
  // frame's reading; the loop's first reading before them.
  EXPECT_EQ(world.sleeps.size(), 3u);
  EXPECT_EQ(shortSleeps.size(), 3u);
  for (uint32_t us : shortSleeps) EXPECT_LT(us, 1000u);
  EXPECT_LE(world.reads, 1 + 3 * 3);
}

TEST_F(StateManagerTest, AStallIsCutToAStepOf02SecondsAndTheRestIsSkipped) {
  struct Case {
    double stall;
    double scale;
    double step;
    double skipped;  // -1: none
  };
  const Case cases[] = {
      {1.0, 1.0, 0.2, 0.8},
      {1.0, 2.0, 0.4, 0.8},
      {0.1, 1.0, 0.1, -1},
      {0.19, 0.5, 0.095, -1},
  };
  for (const Case& c : cases) {
    RecordingManager m;
    ScriptedWorld w;
    w.target = &m;
    m.SetLoopServices(w.Services());
    m.SetTimeScale(c.scale);
    m.stopAfterFrames = 2;
    m.onUpdate = [&](int frame) {
      if (frame == 0) w.now += c.stall;
    };
    m.SetState(StateManager::kStateGame);
    m.Run();
    ASSERT_EQ(m.updates.size(), 2u);
    EXPECT_NEAR(m.updates[1], c.step, 1e-8) << c.stall;
    if (c.skipped < 0) {
      EXPECT_TRUE(m.skipped.empty()) << c.stall;
    } else {
      ASSERT_EQ(m.skipped.size(), 1u);
      EXPECT_NEAR(m.skipped[0], c.skipped, 1e-8);
    }
    EXPECT_NEAR(m.GetGameTime(), 0.005 * c.scale + c.step, 1e-8);
  }
}

TEST_F(StateManagerTest, WhilePausedEveryFrameIsSkippedTimeAndRenderingGoesOn) {
  manager.SetPaused();
  manager.SetTimeScale(3.0);
  manager.stopAfterFrames = 3;
  manager.SetState(StateManager::kStateGame);
  manager.Run();
  EXPECT_EQ(manager.updates, (std::vector<double>{0, 0, 0}));
  ASSERT_EQ(manager.skipped.size(), 3u);
  for (double s : manager.skipped) EXPECT_NEAR(s, 0.005, 1e-8);
  EXPECT_EQ(manager.renders, 3);
  EXPECT_EQ(manager.GetGameTime(), 0.0);
}

TEST_F(StateManagerTest, SizingOrMovingTheWindowSkipsTime) {
  manager.stopAfterFrames = 3;
  world.queue.push_back({kEnterSizeMove, 0});
  manager.onUpdate = [&](int frame) {
    if (frame == 1) world.queue.push_back({kExitSizeMove, 0});
  };
  manager.SetState(StateManager::kStateGame);
  manager.Run();
  ASSERT_EQ(manager.updates.size(), 3u);
  EXPECT_NEAR(manager.updates[0], 0.005, 1e-8);
  EXPECT_EQ(manager.updates[1], 0.0);
  EXPECT_NEAR(manager.updates[2], 0.005, 1e-8);
  EXPECT_FALSE(g_InSizeMove);
}

TEST_F(StateManagerTest, AMinimisedWindowBlocksTheLoopUntilRestoredAndReportsTheWaitAsSkipped) {
  manager.stopAfterFrames = 2;
  world.queue.push_back({kSize, 1});  // minimised
  world.waitingQueue.push_back({kSize, 0});  // restored after a second
  manager.SetState(StateManager::kStateGame);
  manager.Run();
  EXPECT_EQ(world.waitingPumps, 1);
  ASSERT_EQ(manager.skipped.size(), 1u);
  EXPECT_NEAR(manager.skipped[0], 1.0, 1e-8);
  // The next frame's step does not include the blocked second.
  ASSERT_EQ(manager.updates.size(), 2u);
  EXPECT_NEAR(manager.updates[1], 0.005, 1e-8);
  // No rendering while minimised: the first frame rendered before the message came.
  EXPECT_EQ(manager.renders, 2);
  EXPECT_EQ(manager.events, (std::vector<std::string>{"enter 100", "deactivate",
                                                      "activate", "leave 100"}));
  EXPECT_TRUE(g_WindowVisible);
}

TEST_F(StateManagerTest, ClosingTheWindowWhileMinimisedEndsTheWaitAndTheLoop) {
  world.queue.push_back({kSize, 1});
  world.waitingQueue.push_back({kDestroy, 0});
  manager.SetState(StateManager::kStateGame);
  manager.Run();
  EXPECT_EQ(manager.GetState(), StateManager::kStateQuit);
  EXPECT_EQ(manager.updates.size(), 1u);
  EXPECT_TRUE(g_QuitRequested);
  EXPECT_EQ(manager.events.back(), "leave 100");
}

TEST_F(StateManagerTest, ADeactivatedApplicationBlocksUnlessItRunsInTheBackgroundOrADebuggerIsAttached) {
  for (int variant = 0; variant < 3; ++variant) {
    RecordingManager m;
    ScriptedWorld w;
    w.target = &m;
    m.SetLoopServices(w.Services());
    m.stopAfterFrames = 2;
    w.queue.push_back({kActivateApp, 0});
    w.waitingQueue.push_back({kActivateApp, 1});
    if (variant == 1) m.SetRunInBackground(true);
    if (variant == 2) w.debugger = true;
    m.SetState(StateManager::kStateGame);
    m.Run();
    EXPECT_EQ(w.waitingPumps, variant == 0 ? 1 : 0) << variant;
    EXPECT_EQ(m.updates.size(), 2u) << variant;
  }
  EXPECT_FALSE(g_AppActive);  // the last variant never saw the reactivation
}

TEST_F(StateManagerTest, TheWindowsDestructionQuitsAfterTheFrame) {
  world.queue.push_back({kDestroy, 0});
  manager.SetState(StateManager::kStateMenu);
  EXPECT_EQ(manager.Run(), 0);
  EXPECT_EQ(manager.updates.size(), 1u);
  EXPECT_EQ(manager.events, (std::vector<std::string>{"enter 101", "leave 101"}));
}

TEST_F(StateManagerTest, SetStateLeavesTheOldStateAndEntersTheNewOneButNeverTheQuitState) {
  manager.SetState(StateManager::kStateMenu);
  manager.SetState(StateManager::kStateGame);
  manager.SetState(StateManager::kStateQuit);
  EXPECT_EQ(manager.events, (std::vector<std::string>{"enter 101", "leave 101", "enter 100", "leave 100"}));
}

TEST_F(StateManagerTest, ThePauseKeyTogglesPauseByItsMode) {
  struct Case {
    int mode;
    bool debugKeys;
    bool toggles;
  };
  const Case cases[] = {{0, false, false}, {0, true, false}, {1, false, false},
                        {1, true, true},   {2, false, true}, {3, true, true}};
  for (const Case& c : cases) {
    GameStateManager m;
    m.SetPauseKeyMode(c.mode);
    m.SetDebugKeys(c.debugKeys);
    m.HandleWindowMessage(nullptr, kKeyDown, 0x13, 0);
    EXPECT_EQ(m.IsPaused(), c.toggles) << c.mode << c.debugKeys;
    m.HandleWindowMessage(nullptr, kKeyDown, 0x14, 0);  // another key changes nothing
    EXPECT_EQ(m.IsPaused(), c.toggles);
  }
}

}  // namespace
