// The entry's own rules (command line, derived screen size), its runs of the game, and the
// top-level handlers; the engine's devices are not created here (the end-to-end runs do).
#include "game/control/ProgramEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "engine/gfx/RVM_Base.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/StateManager.h"
#include "game/control/TopLevelErrors.h"
#include "platform/win32/MessageBox.h"

namespace {

// Filled by the sink that SetUp installs and emptied before each test and each handler case, so
// entry 0 is the first box of the case at hand.
std::vector<std::string> g_Boxes;
void CaptureDebugOutput(const char* line) { g_Boxes.push_back(line); }

// The log without its time suffixes, one entry a line.
std::vector<std::string> LogLines() {
  // A last line without a newline still counts and a final newline adds no empty entry: "a\nb" and
  // "a\nb\n" both give two lines, and an empty log gives none.
  std::vector<std::string> lines;
  std::string log = ReadWholeFile("logfile.txt");
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    // The last occurrence is taken, so a message that itself holds this text keeps it. What stands
    // before the suffix stays, trailing blanks included, and later comparisons see them.
    size_t suffix = line.rfind("(Time:");
    if (suffix != std::string::npos) line.erase(suffix);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Compares whole lines, not parts of them: an expected text must match to its last blank.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// Gives each test an empty log and an empty list of boxes, and sends the debug output to that list
// while the test runs.
class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    // SDL reads the driver name when its video part starts, so this has to come before any code
    // that starts it.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The log restarts at its next line; an older file must not count as this test's lines.
    ResetLog();
    std::remove("logfile.txt");
    g_Boxes.clear();
    platform::SetDebugOutputSink(CaptureDebugOutput);
  }
  // Without this, tests that run later would still write into g_Boxes.
  void TearDown() override { platform::SetDebugOutputSink(nullptr); }
};

// A leading quote makes the name end at the closing quote, or at the line's end if there is none;
// what follows is dropped. Without a quote the whole line is the name, so "two words" stays one
// name.
TEST(CommandLineTest, TheFileNameOfACommandLine) {
  struct Case {
    const char* line;
    const char* name;
  };
  const Case cases[] = {
      {"override.cfg", "override.cfg"},
      {"\"my file.cfg\" -rest", "my file.cfg"},
      {"\"unclosed name", "unclosed name"},
      {"\"\"", ""},
      {"two words", "two words"},
  };
  for (const Case& c : cases) EXPECT_STREQ(GetCommandLineFileName(c.line).CStr(), c.name) << c.line;
}

// A size of 0 counts as missing just like -1. One missing side comes from the other by the wide or
// the narrow ratio; with both missing, the work area or the desktop gives the two. At the int
// limit 1.6 times the height would overflow, so the width stops at 2147483647, while 0.625 times
// the width still fits.
TEST(ScreenSizeTest, MissingSizesAreDerived) {
  struct Case {
    int resX, resY;
    bool windowed, wide;
    int width, height;
    bool borderless;
  };
  const Case cases[] = {
      {-1, 768, false, true, 1229, 768, false},   // 768 x 1.6 rounded
      {-1, 768, false, false, 960, 768, false},   // 768 x 1.25
      {1024, -1, true, true, 1024, 640, false},   // 1024 x 0.625
      {1000, 0, true, false, 1000, 800, false},   // 1000 x 0.8
      {-1, -1, true, true, 1900, 1040, true},     // the work area, without border
      {-1, -1, false, true, 1920, 1080, false},   // the desktop
      {800, 600, false, true, 800, 600, false},
      // Sizes from numbers beyond the int range (1e999 reads as the largest int) stop there.
      {-1, 2147483647, false, true, 2147483647, 2147483647, false},
      {2147483647, -1, false, true, 2147483647, 1342177279, false},
  };
  for (const Case& c : cases) {
    // The last four arguments are the work area (1900 x 1040) and the desktop (1920 x 1080); they
    // differ so that a mix-up shows.
    ScreenSize size = DeriveScreenSize(c.resX, c.resY, c.windowed, c.wide, 1900, 1040, 1920, 1080);
    EXPECT_EQ(size.width, c.width) << c.resX << "x" << c.resY;
    EXPECT_EQ(size.height, c.height) << c.resX << "x" << c.resY;
    EXPECT_EQ(size.borderless, c.borderless) << c.resX << "x" << c.resY;
  }
}

// The rules apply in the order of the cases. The desktop's rate is 59, which no list holds, so
// that result can only come from the desktop and not from the listed rates.
TEST(RefreshRateTest, KeyDesktopOrTheLastListedRateUpTo100) {
  struct Case {
    int key;
    bool windowed;
    int width, height;
    std::vector<int> rates;
    int expected;
  };
  const Case cases[] = {
      {75, false, 800, 600, {60, 85}, 75},             // the key wins
      {75, true, 800, 600, {}, 75},                    // also when windowed
      {0, true, 800, 600, {60, 85}, 0},                // windowed: the driver's choice
      {0, false, 1920, 1080, {60, 120}, 59},           // the desktop's size: its rate
      {0, false, 800, 600, {60, 75, 100, 120}, 100},   // the last not above 100
      {0, false, 800, 600, {60, 85}, 85},
      {0, false, 800, 600, {120, 144}, 120},           // all above 100: the first
      {0, false, 800, 600, {}, 0},                     // nothing listed
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseRefreshRate(c.key, c.windowed, c.width, c.height, 1920, 1080, 59, c.rates), c.expected)
        << c.key << " " << c.width << "x" << c.height << " windowed " << c.windowed;
}

// The steps build on each other: with 2 and no shader version, the first check lowers the value to
// 1 and the next to 0, so both lines are logged. Starting from 1, only the second one is.
TEST_F(ShellTest, VertexProcessingFollowsTheAdapter) {
  const char kLights[] = "Hardware lighting insufficient - hardware vertex processing disabled";
  const char kPure[] = "Pure hardware vertex processing not allowed for GPU without VS 2.0";
  const char kNoShader[] = "Hardware vertex processing not allowed for GPU without vertex shader";
  struct Case {
    int hvproc, lights, vsVersion;
    int expected;
    std::vector<const char*> logged;
  };
  const Case cases[] = {
      {2, 8, 300, 2, {}},
      {2, 8, 200, 2, {}},
      {2, 8, 101, 1, {kPure}},
      {1, 8, 101, 1, {}},
      {2, 8, 0, 0, {kPure, kNoShader}},
      {1, 8, 0, 0, {kNoShader}},
      {1, 3, 300, 0, {kLights}},
      {0, 3, 300, 0, {}},          // already off: nothing logged
      {0, 8, 0, 0, {}},
  };
  for (const Case& c : cases) {
    // The log grows over the cases, so only lines past this count belong to the call under test.
    size_t before = LogLines().size();
    EXPECT_EQ(AdjustVertexProcessing(c.hvproc, c.lights, c.vsVersion), c.expected) << c.hvproc << " " << c.lights
                                                                                   << " " << c.vsVersion;
    std::vector<std::string> lines = LogLines();
    // The min keeps the erased range inside the vector should the log have become shorter.
    lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(std::min(before, lines.size())));
    for (const char* line : {kLights, kPure, kNoShader}) {
      // The conversion to a string compares the texts; two char pointers would be compared by
      // address. Each of the three messages is checked for presence and for absence.
      bool wanted = std::find_if(c.logged.begin(), c.logged.end(), [&](const char* l) { return l == std::string(line); }) !=
                    c.logged.end();
      EXPECT_EQ(Contains(lines, line), wanted) << line << " for " << c.hvproc << " " << c.lights << " " << c.vsVersion;
    }
  }
}

TEST(ErrorBoxTest, TheTextIsNameColonMessageCutToItsBuffer) {
  char box[1024];
  BuildErrorBoxText(box, "RVM_Gfx", "cfgLoader Error: x");
  EXPECT_STREQ(box, "RVM_Gfx: cfgLoader Error: x");
  // The name and its separator take 18 characters, so the full text would have 1041. The buffer
  // holds 1023 of them and the terminating null.
  std::string longMessage(1023, 'm');
  BuildErrorBoxText(box, "ErrorClassSimple", longMessage.c_str());
  EXPECT_EQ(std::string(box).size(), 1023u);
  EXPECT_EQ(std::string(box).substr(0, 18), "ErrorClassSimple: ");
}

// Ends after a fixed number of frames with an exit code that asks for another run or not.
class CountingManager : public GameStateManager {
 public:
  // Static because each run creates a new manager; the factory counts here and picks the run's
  // exit code by it.
  static int s_Runs;
  explicit CountingManager(int code) : code(code) {
    LoopServices services = DefaultLoopServices();
    // The clock function points into this object, so it may be called only while the manager
    // lives. Each reading advances the time by 0.01 and sleeping does nothing, so the frames pass
    // without real waiting.
    double* now = &clock;
    services.clock = [now] { return *now += 0.01; };
    services.sleep = [](uint32_t) {};
    SetLoopServices(services);
  }
  void EnterState(int state) override { entered = state; }
  void Update(double) override {
    // The exit code is set before the quit state, on the third frame only.
    if (++frames == 3) {
      SetExitCode(code);
      SetState(kStateQuit);
    }
  }
  int code;
  int frames = 0;
  int entered = 0;
  double clock = 0;
};
int CountingManager::s_Runs = 0;

TEST_F(ShellTest, ARunThatReturnsNonZeroIsFollowedByAFreshRun) {
  // One entry for each expected run; the final 0 ends the loop below. Two non-zero returns give
  // runs = 2, while three managers are created.
  std::vector<int> codes = {1, 1, 0};
  std::vector<int> entered;
  GameFactories factories;
  factories.createStateManager = [&]() -> StateManager* {
    auto* manager = new CountingManager(codes[size_t(CountingManager::s_Runs++)]);
    return manager;
  };
  CountingManager::s_Runs = 0;
  int runs = 0;
  while (RunGame(factories) != 0) ++runs;
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(CountingManager::s_Runs, 3);
  EXPECT_EQ(g_StateManager, nullptr);
  std::vector<std::string> lines = LogLines();
  int created = 0;
  // The comparison adds 1 for each match. Three such lines show that every run builds its own
  // controller.
  for (const std::string& line : lines) created += line == "GameCtrl created";
  EXPECT_EQ(created, 3);
}

TEST_F(ShellTest, TheHandlersLogWhereTheErrorCameFromShutDownAndShowTheBox) {
  struct Case {
    std::function<void()> body;
    const char* logLine;
    const char* box;  // null: no box
    TopLevelEnd end;
  };
  const Case cases[] = {
      {[] { RaiseError("broken %d", 7); }, "RVM_Error caught. ", "MessageBox General Error: ErrorClassSimple: broken 7",
       TopLevelEnd::kFailed},
      {[] { throw RVM_Error{"RVM_Gfx", "CreateDevice failed"}; }, "RVM_Error caught. ",
       "MessageBox RVM Error (DirectX9): RVM_Gfx: CreateDevice failed", TopLevelEnd::kFailed},
      {[] { throw FinishProgramStruct{String("WinMsg:Quit")}; }, "Finish program: WinMsg:Quit", nullptr,
       TopLevelEnd::kQuit},
      {[] { throw std::bad_alloc(); }, "Alloc: Out of Memory", "MessageBox std::bad_alloc: Alloc: Out of Memory",
       TopLevelEnd::kFailed},
  };
  for (const Case& c : cases) {
    // Two cases expect the same log line, so without a restart the first one's line could satisfy
    // the second.
    ResetLog();
    g_Boxes.clear();
    EXPECT_EQ(RunWithTopLevelHandlers(c.body), c.end) << c.logLine;
    std::vector<std::string> lines = LogLines();
    EXPECT_TRUE(Contains(lines, c.logLine)) << c.logLine << "\n" << ReadWholeFile("logfile.txt");
    // The engine is shut down in its order after the handler's line.
    EXPECT_TRUE(Contains(lines, "SoundManager deinit"));
    EXPECT_TRUE(Contains(lines, "RVM_Gfx deinit"));
    if (c.box) {
      // Stops the test here if no box was shown, as the next line reads entry 0.
      ASSERT_EQ(g_Boxes.size(), 1u) << c.logLine;
      EXPECT_EQ(g_Boxes[0], c.box);
    } else {
      // The message is evaluated only when the check fails, and then there is an entry 0 to print.
      EXPECT_TRUE(g_Boxes.empty()) << g_Boxes[0];
    }
  }
  // A body that returns normally reaches none of the handlers.
  EXPECT_EQ(RunWithTopLevelHandlers([] {}), TopLevelEnd::kCompleted);
}

TEST_F(ShellTest, TheFinishLogCountsRepeatsAndFilesLeftOpen) {
  ResetErrorState(1);
  ErrorClass reporter;
  reporter.SetClassName("Test");
  // The first warning is new and the next three repeat it, hence the 3 in the log.
  for (int i = 0; i < 4; ++i) reporter.Warning("same warning");
  LogProgramFinish();
  std::vector<std::string> lines = LogLines();
  // With fewer than two lines the unsigned index size() - 2 would wrap around.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Warning Repeat: 3");
  EXPECT_EQ(lines.back(), "Program finish");
  // Writing the finish lines also sets the repeat count back to 0.
  EXPECT_EQ(GetWarningRepeatCount(), 0);
}

}  // namespace
