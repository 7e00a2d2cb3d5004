// The main window procedure's forwarding to the GUI: messages are posted to a real (offscreen)
// window and pumped through the platform layer's queue as the main loop does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/control/EngineLinks.h"
#include "game/control/GameConfig.h"
#include "game/control/GameCtrl.h"
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"
#include "SdlTestEvents.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "platform/win32/Messages.h"
#include "platform/win32/VirtualKeys.h"

namespace {

// Both recorder fields write to this one list, so a comparison checks the order of the events as
// well as which field took them.
std::vector<std::string> g_Seen;

// A field that records the mouse events and characters it takes.
class Recorder : public RVM_GuiField {
 public:
  Recorder(const char* name, int x, int y, int w, int h) : label(name) { SetRect(x, y, x + w, y + h); }
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override {
    RVM_GuiField* r = RVM_GuiField::OnMouse(button, kind, x, y);
    // The base class returns the field that took the event, which may be a child. Comparing with
    // this keeps the panel from also recording what its input field took.
    if (r == this) g_Seen.push_back(label + ":" + std::to_string(button) + "/" + std::to_string(kind));
    return r;
  }
  RVM_GuiField* OnChar(int code, int keyInfo, int extra) override {
    RVM_GuiField* r = RVM_GuiField::OnChar(code, keyInfo, extra);
    // A result from the base class means the character is already taken, so it is neither recorded
    // here nor claimed a second time.
    if (r) return r;
    g_Seen.push_back(label + ":char " + std::to_string(code) + " key " + std::to_string(keyInfo));
    return this;
  }
  std::string label;
};

class MainWindowMessagesTest : public testing::Test {
 protected:
  void SetUp() override {
    // SDL reads the driver name when its video part starts, so it must be set before the window is
    // created.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    g_Seen.clear();
    RegisterWindowClass("BraskMessagesTest");
    MainWindowRequest request{"Brask test", "BraskMessagesTest", true, true, false, false, 640, 480, {}};
    ASSERT_TRUE(CreateMainWindow(request));
    window = GetMainWindow();
    // Takes out what creating the window has queued, before there is a GUI or a state manager to
    // receive it.
    PumpThreadMessages(true);

    g_Gui = new RVM_Gui();
    g_Gui->SetScreenSize(640, 480);
    g_Gui->Init(nullptr, nullptr, nullptr);
    g_Gui->AddWindow(&panel);
    panel.AddChild(&input);
    // The typed characters of the later tests go to the focused field, so the focus is set here
    // once the field hangs below the panel.
    ASSERT_TRUE(input.Activate(false));

    auto* manager = new GameStateManager();
    manager->SetDevices(nullptr, g_Gui, nullptr, window);
    g_StateManager = manager;
  }
  void TearDown() override {
    // The manager goes first because it was given the GUI and the window, and the window goes
    // last.
    DestroyStateManager();
    ctrl.reset();
    g_GameConfig.Clear();
    // The panel is a member of the fixture and not a heap object, so it is taken out of the GUI's
    // tree before the GUI is deleted.
    g_Gui->GetRoot()->RemoveChild(&panel);
    DeleteGui();
    DestroyMainWindow();
    g_QuitRequested = false;
  }

  void UseConfig(const std::string& text) { ASSERT_EQ(g_GameConfig.LoadFromMemory(int(text.size()), text.c_str()), 0); }
  void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    ASSERT_TRUE(platform::PostMessage(static_cast<platform::HWND>(window), message, wParam, lParam));
  }
  // Pumps as a frame of the main loop does, then lets the GUI take the queued buttons.
  void Frame() {
    PumpThreadMessages(true);
    g_Gui->ProcessQueuedEvents();
  }

  void* window = nullptr;
  std::unique_ptr<GameCtrl> ctrl;
  Recorder panel{"panel", 0, 0, 640, 480};
  Recorder input{"input", 100, 40, 200, 20};
};

TEST_F(MainWindowMessagesTest, MouseMessagesReachTheGuiOnlyWithAControllerUsingTheSystemCursor) {
  struct Case {
    const char* config;
    bool controller;
    bool forwarded;
  };
  // The third row has no setting at all and behaves like 0: the system cursor has to be asked for.
  // The last row has the setting but no controller, which also stops the forwarding.
  const Case cases[] = {
      {"WindowsMouseCursor=1\n", true, true},
      {"WindowsMouseCursor=0\n", true, false},
      {"\n", true, false},
      {"WindowsMouseCursor=1\n", false, false},
  };
  int x = 110;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.config) + (c.controller ? " with controller" : " without controller"));
    g_Seen.clear();
    UseConfig(c.config);
    if (c.controller) ctrl = std::make_unique<GameCtrl>();
    else ctrl.reset();
    // No case posts this point, so a cursor still at 1,1 afterwards proves that the move was not
    // forwarded.
    g_Gui->SetMouseWindowPos(1, 1);
    // The cases use x = 130, 150, 170 and 190, all at y = 50 and so inside the input field, which
    // spans 100 to 300 and 40 to 60. The new value per case keeps an old cursor position from
    // passing as a forwarded one.
    x += 20;
    Post(platform::WM_MOUSEMOVE, 0, platform::MakeLParam(x, 50));
    Post(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::MakeLParam(x, 50));
    Post(platform::WM_LBUTTONUP, 0, platform::MakeLParam(x, 50));
    Post(platform::WM_RBUTTONDOWN, platform::MK_RBUTTON, platform::MakeLParam(x, 50));
    Post(platform::WM_RBUTTONUP, 0, platform::MakeLParam(x, 50));
    Frame();
    RVM_Point cursor = g_Gui->GetMousePos();
    if (c.forwarded) {
      EXPECT_EQ(cursor.x, x);
      EXPECT_EQ(cursor.y, 50);
      // Each button: press, release, click, on the field under the cursor.
      EXPECT_EQ(g_Seen, (std::vector<std::string>{"input:0/0", "input:0/1", "input:0/4", "input:1/0",
                                                   "input:1/1", "input:1/4"}));
    } else {
      EXPECT_EQ(cursor.x, 1);
      EXPECT_EQ(cursor.y, 1);
      EXPECT_TRUE(g_Seen.empty());
    }
  }
}

TEST_F(MainWindowMessagesTest, TypedCharactersGoToTheFocusedFieldUnlessTheKeyboardIsBlocked) {
  Post(platform::WM_CHAR, 'k', 1);
  Post(platform::WM_CHAR, 0x00E4, 3);  // a UTF-16 code unit, with a repeat count of 3
  Frame();
  // The frame runs while the block is still on, so the x is dropped and not kept for later; it is
  // missing from the list even after the block is lifted.
  g_Gui->BlockKeyboard();
  Post(platform::WM_CHAR, 'x', 1);
  Frame();
  g_Gui->UnblockKeyboard();
  // Navigation keys arrive as key codes, other keys only as their characters.
  Post(platform::WM_KEYDOWN, platform::VK_LEFT, 1);
  Frame();
  // 107 is the letter k and 228 is 0x00E4, and the repeat count arrives as the key info. The left
  // arrow, virtual key 37, arrives as 17, so the GUI has key codes of its own.
  EXPECT_EQ(g_Seen, (std::vector<std::string>{"input:char 107 key 1", "input:char 228 key 3",
                                              "input:char 17 key 1"}));
}

TEST_F(MainWindowMessagesTest, TheMainLoopReadsTheKeyboardBeforeEachStep) {
  RVM_Input input;
  g_Input = &input;
  ASSERT_TRUE(input.Create());
  RVM_InputKeyboard keys;
  ASSERT_TRUE(keys.Create());
  struct Loop : GameStateManager {
    std::vector<double> steps;
    void Update(double step) override {
      steps.push_back(step);
      // Asking for the quit state in the second step ends Run, so exactly two steps are recorded.
      if (steps.size() == 2) SetState(kStateQuit);
    }
  } loop;
  double now = 0.0;
  StateManager::LoopServices services;
  // Each reading moves the clock on by 0.1, so the steps do not depend on the speed of the
  // machine. They do depend on the loop reading the clock once per frame.
  services.clock = [&] {
    double t = now;
    now += 0.1;
    return t;
  };
  services.sleep = [](uint32_t) {};
  // Nothing is pumped during the run, so the held key has to reach the loop through the keyboard
  // device it was given.
  services.pumpMessages = [](bool) {};
  services.debuggerAttached = [] { return false; };
  loop.SetLoopServices(services);
  loop.SetDevices(nullptr, nullptr, &keys, window);
  loop.SetDebugKeys(true);
  // The slow-motion key (Backspace) held from the first frame on slows its step already.
  PushKey(static_cast<platform::HWND>(window), SDL_SCANCODE_BACKSPACE, true);
  loop.Run();
  PushKey(static_cast<platform::HWND>(window), SDL_SCANCODE_BACKSPACE, false);
  // Reads the release as well, so that the key does not stay down after this test.
  keys.Update(false);
  // The input object is a local of this test, so the global pointer must not outlive it.
  g_Input = nullptr;
  ASSERT_EQ(loop.steps.size(), 2u);
  // A step of 0.1 slowed to a tenth is 0.01. If the keyboard were read after the step, the first
  // one would still be 0.1.
  EXPECT_NEAR(loop.steps[0], 0.1 * 0.1, 1e-9);
  EXPECT_NEAR(loop.steps[1], 0.1 * 0.1, 1e-9);
}

TEST_F(MainWindowMessagesTest, TheSharedSkinSelectsCursorZeroAndTheCaptionColours) {
  RVM_Texture textures[16];
  RVM_Texture* pointers[16];
  for (int i = 0; i < 16; ++i) pointers[i] = &textures[i];
  // Starting from -1 makes the 0 below a result of the call and not a value left from before.
  g_Gui->SetCursor(-1);
  AssignSharedTexturesToGui(pointers, 16);
  EXPECT_EQ(g_Gui->GetCursor(), 0);
  EXPECT_EQ(g_Gui->GetCaptionColour(0), 0xFFFFFFFFu);
  EXPECT_EQ(g_Gui->GetCaptionColour(1), 0xFFAAAAAAu);
  EXPECT_EQ(g_Gui->GetCaptionColour(2), 0xFFFFFFFFu);
  CenterGuiCursor();
  // Half of the 640 by 480 screen size given to the GUI in SetUp.
  RVM_Point cursor = g_Gui->GetMousePos();
  EXPECT_EQ(cursor.x, 320);
  EXPECT_EQ(cursor.y, 240);
}

}  // namespace
