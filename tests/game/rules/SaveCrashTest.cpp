// A save that is cut off leaves a save that loads: a child process of the running demo game
// saves over and over and is killed with SIGKILL at a point drawn from a fixed seed, a hundred
// times; after each kill another child of the game loads the savegame folder, and the folder
// is as a single save wrote it, wholly: every file of it is of the last save before the kill,
// or every file is of the save the child was writing. What the cut-off save left beside the
// folder is cleared as the game starts. A game loaded from its save saves again whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoGame.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace fs = std::filesystem;

namespace {

constexpr int kType = 6;
const char kProfile[] = "save/Crash";
const char kFolder[] = "save/Crash/save 6";
constexpr int kKills = 100;

class CrashCtrl : public KorvexGameCtrl {
 public:
  double& Clock() { return gameClock; }
};

// What a save carries of one generation: a script variable and the game time in game.sv, the
// hero's attribute points in character.sv, a level variable in the level's state file.
struct Marks {
  int32_t game = -1;
  int32_t character = -1;
  int32_t level = -1;
};
const char kLevelMark[] = "crashMark";

class SaveCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    fs::remove_all(kProfile);
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  }
  void TearDown() override { fs::remove_all(kProfile); }
  static bool Save(KorvexGameCtrl* ctrl) { return ctrl->SaveGame(kType, nullptr, -1, nullptr, 0, wString(), 0); }
};

void Stamp(CrashCtrl* ctrl, int32_t generation) {
  ctrl->GetScriptVariables().iTmp[7] = generation;
  ctrl->Clock() = 1000.0 + generation;
  if (auto* hero = dynamic_cast<CreatureObj_KX*>(ctrl->GetMainCharacter())) hero->attributePoints = generation;
  ScriptStackVariable* mark = ctrl->levelVariables.Find(kLevelMark);
  if (!mark) mark = ctrl->levelVariables.AddVariable(kLevelMark, kScriptInt, 0);
  if (mark) mark->value.intValue = generation;
}

// What a load of the folder found: whether it loaded with its hero, whether a file was refused
// on the way (a damaged file or a level state that could not be read), whether the game time
// agrees with the script variable (both come from the same game.sv), and the marks.
struct LoadResult {
  int32_t loaded = 0;
  int32_t refused = 0;
  int32_t clockAgrees = 0;
  Marks marks;
};

LoadResult LoadAndRead(CrashCtrl* ctrl) {
  LoadResult result;
  ResetLog();
  result.loaded = ctrl->LoadGame(kType, 0, 0) == 1 && ctrl->GetMainCharacter();
  const std::string log = ReadWholeFile("logfile.txt");
  result.refused = log.find("Corrupt file") != std::string::npos || log.find("could not be read") != std::string::npos;
  result.marks.game = ctrl->GetScriptVariables().iTmp[7];
  result.clockAgrees = ctrl->Clock() == 1000.0 + result.marks.game;
  if (auto* hero = dynamic_cast<CreatureObj_KX*>(ctrl->GetMainCharacter())) result.marks.character = hero->attributePoints;
  if (ScriptStackVariable* mark = ctrl->levelVariables.Find(kLevelMark)) result.marks.level = mark->value.intValue;
  return result;
}

// Loads the folder in a child process of the game, so that the running game stays as it
// was, and answers what the load found.
LoadResult LoadInChild(CrashCtrl* ctrl) {
  LoadResult result;
  int channel[2];
  if (pipe(channel) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    LoadResult found;
    try {
      found = LoadAndRead(ctrl);
    } catch (...) {
      found.loaded = 0;
    }
    const bool sent = write(channel[1], &found, sizeof found) == ssize_t(sizeof found);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  if (child > 0) {
    if (read(channel[0], &result, sizeof result) != ssize_t(sizeof result)) result = LoadResult();
    int status = 0;
    waitpid(child, &status, 0);
  }
  close(channel[0]);
  return result;
}

void SleepMicroseconds(int64_t us) {
  timespec t{time_t(us / 1000000), long(us % 1000000) * 1000};
  while (nanosleep(&t, &t) != 0) {
  }
}

TEST_F(SaveCrashTest, ASaveKilledAtAnyPointLeavesASaveThatLoads) {
  auto* ctrl = new CrashCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  ctrl->SetProfileFolder("save\\Crash\\");
  ASSERT_NE(game.Hero(), nullptr);
  Stamp(ctrl, 0);
  ASSERT_TRUE(Save(ctrl));
  // The time one save takes spreads the kill points over a save and a little beyond.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Save(ctrl));
  const int64_t saveMicroseconds = std::max<int64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count(), 200);

  MersenneTwister random;
  random.Seed(20261218, 0);
  Marks previous{0, 0, 0};
  // How often the load found the generation the child was saving: the kill points fall both
  // before and after a save completed (reported, not required: it depends on the machine).
  int newer = 0;
  for (int round = 1; round <= kKills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    const int32_t generation = round;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child saves the new generation again and again until it is killed; it tells the
      // parent once it is about to begin.
      close(ready[0]);
      Stamp(ctrl, generation);
      const char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(3);
      for (;;) {
        try {
          if (!Save(ctrl)) _exit(2);
        } catch (...) {
          _exit(4);
        }
      }
    }
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    const int64_t delay = int64_t(random.NextUInt32() % uint32_t(2 * saveMicroseconds));
    if (started) SleepMicroseconds(delay);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child saved until killed, status "
                                                                     << status;

    const LoadResult found = LoadInChild(ctrl);
    ASSERT_TRUE(found.loaded) << "the folder loads";
    EXPECT_FALSE(found.refused) << "no file of the folder is refused";
    EXPECT_TRUE(found.clockAgrees) << "game.sv read whole";
    const Marks& loaded = found.marks;
    EXPECT_TRUE(loaded.game == previous.game || loaded.game == generation) << loaded.game;
    EXPECT_EQ(loaded.character, loaded.game) << "character.sv and game.sv are of one save";
    EXPECT_EQ(loaded.level, loaded.game) << "the level's state and game.sv are of one save";
    // The folder holds no file of a save that was not finished; the cut-off save's own folder
    // beside it is cleared at the next start.
    for (const auto& entry : fs::directory_iterator(kFolder))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    KorvexGameCtrl::ClearInterruptedSaves(String(kProfile));
    for (const auto& entry : fs::directory_iterator(kProfile)) {
      if (entry.is_directory())
        EXPECT_TRUE(entry.path().filename() == "save 6" || entry.path().filename() == "current") << entry.path();
      else
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
    if (loaded.game == generation) ++newer;
    previous = loaded;
    if (HasFailure()) break;
  }
  RecordProperty("loads_of_the_newer_save", newer);

  // A temporary file a killed save left behind does not stand in the way of the next save.
  Stamp(ctrl, 5000);
  ASSERT_TRUE(Save(ctrl));
  const LoadResult last = LoadAndRead(ctrl);
  ASSERT_TRUE(last.loaded);
  EXPECT_FALSE(last.refused);
  EXPECT_EQ(last.marks.game, 5000);
  EXPECT_EQ(last.marks.character, 5000);
  EXPECT_EQ(last.marks.level, 5000);
}

}  // namespace

namespace {

// A game loaded from its save and saved again gives a save that loads the same way: the hero
// stands once in the world, so no element id is written twice and the level's state is read.
TEST_F(SaveCrashTest, ALoadedGameSavesAgainWhole) {
  auto* ctrl = new CrashCtrl;
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  ctrl->SetProfileFolder("save\\Crash\\");
  for (int32_t generation = 1; generation <= 3; ++generation) {
    SCOPED_TRACE(generation);
    Stamp(ctrl, generation);
    ASSERT_TRUE(Save(ctrl));
    Stamp(ctrl, -1);
    const LoadResult found = LoadAndRead(ctrl);
    ASSERT_TRUE(found.loaded);
    EXPECT_FALSE(found.refused) << ReadWholeFile("logfile.txt");
    EXPECT_EQ(found.marks.game, generation);
    EXPECT_EQ(found.marks.character, generation);
    EXPECT_EQ(found.marks.level, generation);
    WorldCtrl& world = game.World();
    int heroes = 0;
    std::vector<int> ids;
    for (int i = 0; i < world.GetElementCount(); ++i) {
      WorldElem* e = world.GetElementByOrder(i);
      ids.push_back(e->objectId);
      if (e == game.Hero()) ++heroes;
    }
    EXPECT_EQ(heroes, 1);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an element id stands twice";
  }
}

}  // namespace
