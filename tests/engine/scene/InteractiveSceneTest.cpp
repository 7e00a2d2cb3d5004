// The interactive scene: the helpers' clocks, loading a text model with its script, the
// helpers above the scene's objects, the script functions and their checks, the queue of
// delayed calls, restarting, the log, and the mouse events that reach the script.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "../gfx/GfxTestSupport.h"
#include "KeyboardWindow.h"
#include "SdlTestEvents.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "engine/scene/RVM_InteractiveScene.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowInternal.h"

namespace {

// A box from lo to hi as a text-model mesh object; its vertices are world positions.
std::string Box(const char* name, Vec3 lo, Vec3 hi, const char* parent = nullptr) {
  // The text grows in the order node name, parent, vertex list, face list. Vertices are written
  // first because the faces name them by number.
  std::string t = "*GEOMOBJECT {\n *NODE_NAME \"" + std::string(name) + "\"\n";
  // Without a parent the entry is left out altogether, so the node stands at the top of the scene.
  if (parent) t += " *NODE_PARENT \"" + std::string(parent) + "\"\n";
  t += " *MESH {\n  *MESH_NUMVERTEX 8\n  *MESH_NUMFACES 12\n  *MESH_VERTEX_LIST {\n";
  // The bits of i choose the corner: bit 0 takes x from hi, bit 1 takes y, bit 2 takes z. Vertex 5
  // (binary 101) is therefore (hi.x, lo.y, hi.z). The face table below depends on this numbering.
  for (int i = 0; i < 8; ++i) {
    char line[160];
    std::snprintf(line, sizeof line, "   *MESH_VERTEX %d %.3f %.3f %.3f\n", i, (i & 1) ? hi.x : lo.x,
                  (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    t += line;
  }
  t += "  }\n  *MESH_FACE_LIST {\n";
  // Two triangles for each side. The first pair uses vertices 0 to 3, whose bit 2 is clear, and so
  // covers the lo.z side. By the right-hand rule each triangle's normal points out of the box;
  // swapping two indices would turn a side inward.
  const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                            {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  for (int f = 0; f < 12; ++f) {
    char line[160];
    std::snprintf(line, sizeof line, "   *MESH_FACE %d: A: %d B: %d C: %d *MESH_SMOOTHING 1 *MESH_MTLID 0\n", f,
                  faces[f][0], faces[f][1], faces[f][2]);
    t += line;
  }
  return t + "  }\n }\n}\n";
}

// The scene header naming the script.
std::string Header(const std::string& script) {
  // Frames 0 to 60 at 30 a second make a span of 2 seconds. The script string goes between the
  // quotes without escaping, whether it is a file name or a whole script text.
  return "*3DSMAX_RTXEXPORT 211\n*SCENE {\n *SCENE_FIRSTFRAME 0\n *SCENE_LASTFRAME 60\n *SCENE_FRAMESPEED 30\n"
         " *SCENE_SCRIPTFILE \"" + script + "\"\n}\n";
}

// A lever in the middle of the view (hanging from a pivot), a wider table behind it.
std::string LeverScene(const std::string& script) {
  // Seen along y, the lever ends at y = 1 and the table begins at y = 4, both across the middle.
  // The picking tests need this overlap: with the lever out of play, the same cursor position
  // meets the table.
  return Header(script) + "*HELPEROBJECT { *NODE_NAME \"Pivot\" }\n" +
         Box("Lever-01", {-1, -1, -1}, {1, 1, 1}, "Pivot") + Box("Table", {-3, 4, -3}, {3, 5, 3});
}

// Gives each test its own window, device, input objects and log state. The fixture owns the
// objects, while g_Gfx, g_Input, g_Keyboard and g_Mouse are plain pointers to them that must be
// cleared before their objects go. The scene is not made in SetUp: a test makes it through
// LoadLever or by itself.
class InteractiveSceneTest : public testing::Test {
 protected:
  // Builds from the bottom up: video, window, device, input, then keyboard and mouse. A failed
  // ASSERT here makes GoogleTest skip the test body but still run TearDown, which may then find
  // some of the pointers null.
  void SetUp() override {
    using namespace platform;
    // Has to come before SDL_InitSubSystem, since SDL chooses its video driver when the video
    // subsystem starts.
    UseOffscreenVideo();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    RVM_ResetReportState(1);
    ResetLog();
    g_LogTimeSuffix = false;
    // A fatal failure inside a helper returns only from that helper. The wrapper passes it on, so
    // SetUp does not go on to make a device without a window.
    ASSERT_NO_FATAL_FAILURE(OpenPopupWindow(window, "BraskInteractiveSceneTest", "scene", 320, 240));
    gfx = std::make_unique<RVM_Gfx>();
    // The device takes its window and windowed mode from appSettings, so both are filled in before
    // CreateDevice.
    gfx->appSettings.window = GetSdlWindow(window);
    gfx->appSettings.windowed = 1;
    ASSERT_EQ(gfx->CreateDevice(nullptr, 0), 1);
    g_Gfx = gfx.get();
    input = std::make_unique<RVM_Input>();
    g_Input = input.get();
    ASSERT_TRUE(input->Create());
    keyboard = std::make_unique<RVM_InputKeyboard>();
    ASSERT_TRUE(keyboard->Create());
    mouse = std::make_unique<RVM_InputMouse>();
    ASSERT_TRUE(mouse->Create(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    DrainMessages();
    g_Keyboard = keyboard.get();
    g_Mouse = mouse.get();
    // The viewport is as large as the window, which makes (160, 120) the middle of the view and
    // (5, 5) a spot near its corner in the mouse tests.
    gfx->SetViewport(0, 0, 320, 240);
  }
  // Takes things down in the reverse order of SetUp. The scene goes first, while the device and
  // the input globals still stand; each global is then set to null before its object is destroyed,
  // so it never points at a dead one.
  void TearDown() override {
    scene.reset();
    g_Keyboard = nullptr;
    g_Mouse = nullptr;
    mouse.reset();
    keyboard.reset();
    g_Input = nullptr;
    input.reset();
    g_Gfx = nullptr;
    gfx.reset();
    platform::DestroyWindow(window);
    DrainMessages();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The flag is global and outlives the fixture, so it is switched back on for tests that run
    // later in the same process.
    g_LogTimeSuffix = true;
  }

  // Writes the model and its script file into the folder "is" and loads it.
  void LoadLever(const std::string& script, const std::string& model = "") {
    // The model names its script without a folder, so both files must lie in "is". A test that
    // passes its own model has to name script.txt in its header, or the script given here is not
    // the one that runs.
    WriteWholeFile("is/script.txt", script);
    WriteWholeFile("is/lever.rtx", model.empty() ? LeverScene("script.txt") : model);
    // When a test loads a second time, the old scene is destroyed after the new one is constructed
    // but before the new one's Init and Load.
    scene = std::make_unique<RVM_InteractiveScene_KX>();
    scene->Init();
    // Load also runs the script's top-level statements, so their log lines and queued calls are
    // there when this returns.
    scene->Load("is/lever.rtx");
  }
  // The shown log lines, oldest first.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    // Index 0 is the newest line, so counting down gives the order of logging. With no lines
    // shown, n starts at -1 and the result is empty.
    for (int n = scene->GetShownLogLines() - 1; n >= 0; --n) out.push_back(scene->GetLogLine(n)->m_Text.CStr());
    return out;
  }
  // Presses or releases a button and lets the mouse take it in.
  void Button(uint8_t sdlButton, bool down) {
    // The event only waits in the queue until mouse->Update reads it, and the script hears of it
    // at the next scene->Update, which the caller has to make.
    PushButton(window, sdlButton, down);
    mouse->Update();
  }

  // A bare handle that no destructor frees; TearDown destroys it. The members below it are
  // declared in the order they are built, so C++ would destroy them in the reverse order too.
  platform::HWND window = nullptr;
  std::unique_ptr<RVM_Gfx> gfx;
  std::unique_ptr<RVM_Input> input;
  std::unique_ptr<RVM_InputKeyboard> keyboard;
  std::unique_ptr<RVM_InputMouse> mouse;
  std::unique_ptr<RVM_InteractiveScene_KX> scene;
};

}  // namespace

// The span is 0 to 2 and the raw new time is time + speed * step: 2.0 + 1 * 0.5 = 2.5 wraps to
// 0.5, while 0.5 + 2 * -1 = -1.5 is held at 0 without looping. The two ends differ: running
// forward onto 2 gives 0, but running back to -2 gives 2. At speed 0 even a time outside the span,
// 7, is left alone.
TEST(InteractiveSceneClock, AdvanceWrapsWhileLoopingAndHoldsOtherwise) {
  const struct {
    const char* name;
    float time, speed, step;
    bool loop;
    float expected;
  } cases[] = {
      {"2.5 wraps to 0.5", 2.0f, 1, 0.5f, true, 0.5f},
      {"2 wraps to 0", 1.5f, 1, 0.5f, true, 0.0f},
      {"-0.5 wraps to 1.5", 0.0f, 1, -0.5f, true, 1.5f},
      {"-2 wraps to 2", 0.0f, 1, -2.0f, true, 2.0f},
      {"speed 0 never changes", 7.0f, 0, 1.0f, true, 7.0f},
      {"held at the end", 1.5f, 1, 1.0f, false, 2.0f},
      {"held at the start", 0.5f, 2, -1.0f, false, 0.0f},
      {"inside the span", 0.5f, 2, 0.25f, false, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RVM_IntSceHelper::AniClock clock;
    clock.m_Start = 0;
    clock.m_End = 2;
    clock.m_Time = c.time;
    clock.m_Speed = c.speed;
    clock.m_Loop = c.loop;
    clock.Advance(c.step);
    EXPECT_NEAR(clock.m_Time, c.expected, 1e-5f);
  }
  // Start and end are equal, so there is no length to wrap by. The result must be the start
  // itself, not 1.3 and not the NaN that a remainder by zero would give.
  RVM_IntSceHelper::AniClock empty;
  empty.m_Start = empty.m_End = 1;
  empty.m_Loop = true;
  empty.Advance(0.3f);
  EXPECT_EQ(empty.m_Time, 1.0f) << "an empty looping span holds its start";
}

TEST_F(InteractiveSceneTest, LoadWrapsObjectsRunsTheScriptAndAddsDefaultLights) {
  LoadLever("LogMessage(\"lever \", GetSceneObject(\"Lever-01\"), \" table \", GetSceneObject(\"Table\"));");
  RVM_3dScene& s = scene->GetScene();
  // One helper for each of the pivot, the lever and the table. The ASSERT guards the index 2 used
  // further down.
  ASSERT_EQ(scene->GetHelperCount(), 3);
  EXPECT_EQ(s.GetLightCount(), 2) << "a scene without lights gets the two default lights";
  // Helpers come in depth order: the pivot's and the table's helpers first, the lever's last.
  EXPECT_STREQ(scene->GetHelperAt(2)->GetObjectName().CStr(), "Lever-01");
  for (int n = 0; n < scene->GetHelperCount(); ++n) {
    RVM_IntSceHelper* helper = scene->GetHelperAt(n);
    ASSERT_NE(helper->m_Object, nullptr);
    EXPECT_EQ(helper->m_Object->parent, helper) << "every object hangs from its helper";
    EXPECT_EQ(helper->GetObjectName(), helper->m_Object->GetObjectName());
    EXPECT_EQ(helper->m_ObjectClock.m_End, helper->m_Object->loopLength);
  }
  // Wrapping puts the helper between an object and its old parent: Pivot's object, then the
  // lever's helper, then the lever's object. Moving the helper thus moves the lever relative to
  // the pivot.
  RVM_IntSceHelper* lever = scene->GetObjectByName("Lever-01");
  EXPECT_EQ(lever->parent, scene->GetObjectByName("Pivot")->m_Object) << "the helper takes the former parent";
  // GetSceneObject answers 1 for the lever although its helper stands at index 2, so an id must
  // not be used as an index for GetHelperAt.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"lever 1 table 2"}));
  EXPECT_NE(ReadWholeFile("logfile.txt").find("lever 1 table 2"), std::string::npos);
  EXPECT_STREQ(scene->GetFileName(), "is/lever.rtx");
}

TEST_F(InteractiveSceneTest, ScriptTextsAndLoadFailures) {
  // A script name is looked up beside the scene file only.
  WriteWholeFile("script2.txt", "Exit();");
  // The scene lies in "is" while script2.txt lies one folder up, in the working directory, so the
  // load has to fail although a file of that name exists.
  WriteWholeFile("is/two.rtx", LeverScene("script2.txt"));
  scene = std::make_unique<RVM_InteractiveScene_KX>();
  // Before Init the load is refused at once, and the message carries an empty file name. After
  // Init the same call gets as far as the script lookup.
  EXPECT_EQ(ErrorOf([&] { scene->Load("is/two.rtx"); }), "file:'':Not initialized");
  scene->Init();
  EXPECT_EQ(ErrorOf([&] { scene->Load("is/two.rtx"); }),
            "file:'is/two.rtx':Interactive scene script file not found: script2.txt");
  // A name in capitals is a file name too; an inline text becomes its marker name.
  WriteWholeFile("is/UP.TXT", "LogMessage(\"upper\");");
  WriteWholeFile("is/up.rtx", LeverScene("UP.TXT"));
  // The same scene object is used again after a failed load. Comparing the whole log also shows
  // that each load starts with an empty one: "upper" is gone once the next script has run.
  scene->Load("is/up.rtx");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"upper"}));
  // 256 characters or more are a script text even when they end with ".txt".
  const std::string longScript = "LogMessage(12345);" + std::string(250, ' ') + "//.txt";
  // The text is 18 + 250 + 6 = 274 characters long, which is over the limit. Its ending "//.txt"
  // is a comment to the script language, so the text still runs and logs 12345.
  WriteWholeFile("is/long.rtx", LeverScene(longScript));
  scene->Load("is/long.rtx");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"12345"}));
  EXPECT_STREQ(scene->GetScriptText(), "*inline:intRTX'is/long.rtx'*");
  WriteWholeFile("is/empty.rtx", Header("") + Box("A", {-1, -1, -1}, {1, 1, 1}));
  scene->Load("is/empty.rtx");
  EXPECT_STREQ(scene->GetScriptText(), "*inline:intRTX'is/empty.rtx'*") << "an empty script is an empty inline one";
  EXPECT_EQ(scene->GetShownLogLines(), 0);
}

TEST_F(InteractiveSceneTest, ScriptFunctionsCheckTheirArgumentsAndHandOnUnknownNames) {
  LoadLever("int lever = GetSceneObject(\"Lever-01\");");
  std::vector<std::string> hostCalls;
  // Calls a function the way a running script would, but straight from the test. The callback is
  // static and acts on the current scene. The arguments are taken by value because the callback
  // wants a pointer to arguments it may change.
  auto call = [&](const char* name, std::vector<ScriptArgument> args) {
    ScriptArgument result;
    RVM_InteractiveScene::CallbackFunction(result, name, args.data(), int(args.size()));
    return result;
  };
  // ScriptArgument carries its type along, and the functions check that type, so each helper makes
  // an argument of exactly one type.
  auto I = [](int v) { ScriptArgument a; a.SetInt(v); return a; };
  auto F = [](float v) { ScriptArgument a; a.SetFloat(v); return a; };
  auto S = [](const char* v) { ScriptArgument a; a.SetString(v); return a; };
  const int lever = scene->GetObjectByName("Lever-01")->GetId();
  const int pivot = scene->GetObjectByName("Pivot")->GetId();

  // Without a host hook an unknown name answers 254; lower case is another name.
  EXPECT_EQ(call("setanispeed", {I(lever), F(2)}).type, kScriptNoValue);
  // Invalid counts and types.
  for (auto [name, args] : std::vector<std::pair<const char*, std::vector<ScriptArgument>>>{
           {"SetReportUnknowns", {I(1), I(2)}}, {"GetSceneTime", {I(1)}}, {"Exit", {I(1)}},
           {"SetAniSpeed", {I(lever)}}, {"GetSceneObject", {I(3)}}, {"CallFunction", {I(1), I(0)}}}) {
    SCOPED_TRACE(name);
    // The init captures are there because C++17 does not let a lambda capture structured bindings
    // directly.
    EXPECT_NE(ErrorOf([&, name = name, &args = args] { call(name, args); })
                  .find("Invalid parameters in function '" + std::string(name) + "'"),
              std::string::npos);
  }
  EXPECT_NE(ErrorOf([&] { call("GetAniTime", {I(99)}); }).find("Scene object with ID 99 is invalid"),
            std::string::npos);
  // A string is the right type here, so the call passes the parameter check that GetSceneObject(3)
  // failed above and fails at the lookup instead.
  EXPECT_NE(ErrorOf([&] { call("GetSceneObject", {S("Nobody")}); }).find("Scene object with name 'Nobody' not found"),
            std::string::npos);
  // Clocks, visibility and activity; a string id is id 0.
  call("SetAniSpeed", {I(lever), F(2.5f)});
  EXPECT_FLOAT_EQ(call("GetAniSpeed", {I(lever)}).floatValue, 2.5f);
  // Numbers are taken in either form: the id comes as a float, and the time as an int that is read
  // back as 3.0.
  call("SetAniTime", {F(float(lever)), I(3)});
  EXPECT_FLOAT_EQ(call("GetAniTime", {I(lever)}).floatValue, 3.0f);
  call("SetDoLoop", {S("x"), I(1)});
  EXPECT_EQ(call("GetDoLoop", {I(0)}).intValue, 1);
  // The flag keeps the number it is given, 5, rather than turning it into 1.
  call("SetIsVisible", {I(lever), I(5)});
  EXPECT_EQ(call("GetIsVisible", {I(lever)}).intValue, 5);
  call("SetIsVisible", {I(pivot), I(0)});
  EXPECT_EQ(call("GetIsVisible", {I(pivot)}).intValue, 0) << "a helper object has no visible flag";
  // Unlike the call for one object, the global one stores 1 for a nonzero argument, so the lever's
  // 5 becomes 1.
  call("SetGlobalIsVisible", {I(5)});
  EXPECT_EQ(call("GetIsVisible", {I(lever)}).intValue, 1);
  call("SetIsActive", {I(lever), I(0)});
  EXPECT_EQ(call("GetIsActive", {I(lever)}).intValue, 0);
  // The global call overrides what was set for a single object: the lever was just switched off
  // and is on again.
  call("SetGlobalIsActive", {I(1)});
  EXPECT_EQ(call("GetIsActive", {I(lever)}).intValue, 1);
  call("SetScenePos", {I(lever), F(1), F(2), F(3)});
  EXPECT_EQ(scene->GetObjectById(lever)->basePosition.y, 2.0f);
  // -1 means that nothing is dragged; 0 could not, since it is a valid id.
  EXPECT_EQ(call("GetCursorDragObject", {}).intValue, -1);
  call("SetCursorDragObject", {I(lever)});
  EXPECT_EQ(call("GetCursorDragObject", {}).intValue, lever);
  // LogMessage joins its arguments; with the log going to the host it is the host's.
  call("LogMessage", {I(1), F(2.5f), S("x")});
  // The parts are joined without separators and a float gets two decimals: "1" + "2.50" + "x".
  EXPECT_EQ(Lines().back(), "12.50x");
  // The hooks come in the order read a variable, call a function, write a variable. They record
  // into hostCalls by reference, so they must not be called once this test body has ended.
  scene->SetHostCallbacks(
      [&](ScriptArgument& r, const char* name, int) -> ScriptArgument& {
        hostCalls.push_back(std::string("get ") + name);
        r.SetInt(7);
        return r;
      },
      [&](ScriptArgument& r, const char* name, ScriptArgument*, int count) -> ScriptArgument& {
        hostCalls.push_back(std::string(name) + "/" + std::to_string(count));
        r.SetInt(42);
        return r;
      },
      [&](const char* name, int, const ScriptArgument&) {
        hostCalls.push_back(std::string("set ") + name);
        return 0;
      });
  scene->SetLogToHost();
  const int shown = scene->GetShownLogLines();
  // 42 is the answer of the host's function, which shows that the call went there; the count of
  // shown lines taken before must stay the same.
  EXPECT_EQ(call("LogMessage", {S("to host")}).intValue, 42);
  EXPECT_EQ(call("setanispeed", {}).intValue, 42);
  ScriptArgument read;
  EXPECT_EQ(RVM_InteractiveScene::CallbackGetVariable(read, "Gold", 0).intValue, 7);
  RVM_InteractiveScene::CallbackSetVariable("Gold", 0, I(1));
  EXPECT_EQ(hostCalls, (std::vector<std::string>{"LogMessage/1", "setanispeed/0", "get Gold", "set Gold"}));
  EXPECT_EQ(scene->GetShownLogLines(), shown);
  // Exit is asked for and every Update answers it.
  call("Exit", {});
  EXPECT_TRUE(scene->Update(0.01f));
}

TEST_F(InteractiveSceneTest, UnknownNamesAreReportedOnlyWhenAsked) {
  // The script's setting lasts beyond its run and applies to the direct calls below. Without it an
  // unknown function only answers kScriptNoValue, as the test above checks.
  LoadLever("SetReportUnknowns(1);");
  ScriptArgument result;
  EXPECT_NE(ErrorOf([&] { RVM_InteractiveScene::CallbackFunction(result, "Nope", nullptr, 0); })
                .find("Unknown function 'Nope' called"),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] { RVM_InteractiveScene::CallbackGetVariable(result, "v", 0); })
                .find("Unknown readable variable 'v'"),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] { RVM_InteractiveScene::CallbackSetVariable("w", 0, result); })
                .find("Unknown writeable variable 'w'"),
            std::string::npos);
}

TEST_F(InteractiveSceneTest, DelayedCallsRunWhenDueAndRestartStartsOver) {
  // CallFunction takes a name, a delay in seconds and the arguments to hand on. The queue starts
  // with Later(1) due at 0, Later(2) at 2.5, Missing at 0 and Chain at 1.
  LoadLever(
      "void Later(int n) { LogMessage(\"later \", n, \" at \", GetSceneTime()); }\n"
      "void Chain() { LogMessage(\"chain\"); CallFunction(\"Later\", 0, 9); }\n"
      "LogMessage(\"start\");\n"
      "CallFunction(\"Later\", 0, 1);\n"
      "CallFunction(\"Later\", 2.5, 2);\n"
      "CallFunction(\"Missing\", 0);\n"
      "CallFunction(\"Chain\", 1);\n");
  // Missing is counted as well: a name is not checked when it is queued, only when its call falls
  // due.
  EXPECT_EQ(scene->GetPendingCallCount(), 4);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"start"})) << "nothing is called at once";
  scene->Update(0.5f);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"start", "later 1 at 0.50"}));
  EXPECT_EQ(scene->GetPendingCallCount(), 2) << "the call to a function the script lacks is gone";
  scene->Update(0.5f);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"start", "later 1 at 0.50", "chain"}))
      << "a call queued during the walk into a free lower slot waits for the next walk";
  // Later(9) was queued at 1.00 with delay 0 but logs 1.25, the time of the update that runs it.
  scene->Update(0.25f);
  EXPECT_EQ(Lines().back(), "later 9 at 1.25");
  // The time is now 2.40, just short of 2.5, so the log still holds start, later 1, chain and
  // later 9. The next step reaches 2.55, and the call logs that time rather than 2.50.
  scene->Update(1.15f);
  EXPECT_EQ(scene->GetShownLogLines(), 4);
  scene->Update(0.15f);
  EXPECT_EQ(Lines().back(), "later 2 at 2.55");
  // Restart: the log and the queue emptied, the objects wrapped again, the script rerun.
  scene->GetObjectByName("Lever-01")->basePosition = Vec3{5, 5, 5};
  // The helpers are made anew, so a helper pointer from before Restart must not be used after it;
  // the checks below look each one up again.
  scene->Restart();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"start"}));
  EXPECT_EQ(scene->GetPendingCallCount(), 4);
  EXPECT_EQ(scene->GetSceneTime(), 0.0f);
  ASSERT_EQ(scene->GetHelperCount(), 3);
  EXPECT_EQ(scene->GetObjectByName("Lever-01")->basePosition.x, 0.0f) << "new helpers start untransformed";
  // Exactly one helper stands between the lever and the pivot. Had the old helper stayed in the
  // chain, this would be that helper and not the pivot's object.
  EXPECT_EQ(scene->GetObjectByName("Lever-01")->m_Object->parent->parent, scene->GetObjectByName("Pivot")->m_Object);
}

TEST_F(InteractiveSceneTest, TheLogKeeps128LinesForTenSeconds) {
  LoadLever("int i; for (i = 0; i < 130; i++) LogMessage(\"line \", i);");
  EXPECT_EQ(scene->GetLogCount(), 130);
  EXPECT_EQ(scene->GetShownLogLines(), 128);
  EXPECT_STREQ(scene->GetLogLine(0)->m_Text.CStr(), "line 127") << "newest first";
  EXPECT_NE(ReadWholeFile("logfile.txt").find("line 129"), std::string::npos);
  // All lines were logged at scene time 0. At 9.9 s they are still shown; at 10.01 s they are
  // gone.
  scene->Update(9.9f);
  EXPECT_EQ(scene->GetShownLogLines(), 128);
  scene->Update(0.11f);
  EXPECT_EQ(scene->GetShownLogLines(), 0);
}

TEST_F(InteractiveSceneTest, MouseEventsReachTheScriptByObjectAndBackground) {
  // A handler is found by its name: the event, then the object's name with "-" turned into "_", so
  // Lever-01 becomes MousePush_Lever_01. "Bgrd" handlers serve a cursor that is over no object.
  // Button 0 is the left one and 1 the right.
  LoadLever(
      "void MousePush(int b) { LogMessage(\"push \", b); }\n"
      "void MouseRelease(int b) { LogMessage(\"release \", b); }\n"
      "void MousePushBgrd(int b) { LogMessage(\"push bgrd\"); }\n"
      "void MouseReleaseBgrd(int b) { LogMessage(\"release bgrd\"); }\n"
      "void MouseClickBgrd(int b) { LogMessage(\"click bgrd\"); }\n"
      "void MousePush_Lever_01(int id, int b) { LogMessage(\"push lever \", b); }\n"
      "void MouseRelease_Lever_01(int id, int b, float x, float y, float z) { LogMessage(\"release lever 5\"); }\n"
      "void MouseClick_Lever_01(int id, int b) { LogMessage(\"click lever\"); }\n"
      "void MouseClick_Lever_01(int id, int b, float x, float y, float z) { LogMessage(\"click lever 5\"); }\n"
      "EnableCursor();\n");
  scene->SetExternalCursor();
  // The position and the button must be set before Update, which picks the object and calls the
  // script. Clearing the log afterwards makes every expectation cover one frame only.
  auto frame = [&](float x, float y, int sdlButton, bool down) {
    scene->SetCursorPos(x, y);
    Button(uint8_t(sdlButton), down);
    scene->Update(0.01f);
    std::vector<std::string> lines = Lines();
    scene->ClearLog();
    return lines;
  };
  using L = std::vector<std::string>;
  // The object's own handler runs before the general one. On a release the click comes between the
  // two.
  EXPECT_EQ(frame(160, 120, SDL_BUTTON_LEFT, true), (L{"push lever 0", "push 0"}));
  EXPECT_EQ(frame(160, 120, SDL_BUTTON_LEFT, false), (L{"release lever 5", "click lever", "release 0"}))
      << "the two-parameter function wins over the five-parameter one";
  EXPECT_EQ(frame(5, 5, SDL_BUTTON_LEFT, true), (L{"push bgrd", "push 0"}));
  EXPECT_EQ(frame(5, 5, SDL_BUTTON_LEFT, false), (L{"release bgrd", "click bgrd", "release 0"}));
  EXPECT_EQ(frame(160, 120, SDL_BUTTON_RIGHT, true), (L{"push lever 1", "push 1"}));
  EXPECT_EQ(frame(5, 5, SDL_BUTTON_RIGHT, false), (L{"release bgrd", "release 1"})) << "no click off the object";
  // A push while the cursor had to be clamped is not delivered; the release is.
  EXPECT_EQ(frame(-50, 120, SDL_BUTTON_LEFT, true), L{});
  EXPECT_FALSE(scene->IsCursorInside());
  // The push outside was never delivered, so this release has no push to pair with and makes no
  // click.
  EXPECT_EQ(frame(160, 120, SDL_BUTTON_LEFT, false), (L{"release lever 5", "release 0"}));
  // An inactive object is not picked: the table behind it is, which has no push function.
  scene->GetObjectByName("Lever-01")->SetActive(false);
  EXPECT_EQ(frame(160, 120, SDL_BUTTON_LEFT, true), (L{"push 0"}));
  // The table has no handler of its own, so only the general one logged, but the scene still
  // remembers the table as the object pushed with button 0.
  EXPECT_EQ(scene->GetPushedObject(0), scene->GetObjectByName("Table")->GetId());
  // With the cursor off nothing reaches the script.
  RVM_InteractiveScene::SetCursorEnabled(false);
  EXPECT_EQ(frame(160, 120, SDL_BUTTON_LEFT, false), L{});
}

TEST_F(InteractiveSceneTest, OnExitAnswersWhetherTheScriptHasIt) {
  RVM_InteractiveScene bare;
  EXPECT_FALSE(bare.CallOnExit()) << "not initialised";
  LoadLever("void OnExit() { LogMessage(\"bye\"); }");
  EXPECT_TRUE(scene->CallOnExit());
  EXPECT_EQ(Lines().back(), "bye");
  // Replaces the scene with one whose script has no OnExit; the answer changes from true to false.
  LoadLever("int x;");
  EXPECT_FALSE(scene->CallOnExit());
  EXPECT_EQ(ErrorOf([&] { scene->SetCursor(2); }), "file:'is/lever.rtx':Invalid cursor type: 2");
}

// Two objects of one name: the name map keeps the first, but a click on the second one's
// mesh still reaches the second object's helper.
TEST_F(InteractiveSceneTest, PickingReturnsThePickedMeshsOwnHelper) {
  // The far box is much wider than the near one, so the ray through the middle of the view meets
  // both.
  LoadLever("EnableCursor();",
            Header("script.txt") + Box("Twin", {-1, -1, -1}, {1, 1, 1}) + Box("Twin", {-9, 20, -9}, {9, 21, 9}));
  ASSERT_EQ(scene->GetHelperCount(), 2);
  RVM_IntSceHelper* first = scene->GetObjectByName("Twin");
  Vec3 hit;
  RVM_IntSceHelper* picked = scene->PickObject(hit, 160, 120);
  ASSERT_EQ(picked, first) << "the near one in the middle";
  first->SetActive(false);
  picked = scene->PickObject(hit, 160, 120);
  ASSERT_NE(picked, nullptr);
  EXPECT_NE(picked, first);
  // The helper is reached from the picked mesh through its parent. A lookup by name would return
  // the first twin for either box.
  EXPECT_EQ(picked->m_Object->parent, picked);
  EXPECT_NEAR(hit.y, 20.0f, 0.01f) << "the hit point lies on the far box's front face";
}

// A script that queues calls without end is stopped with a message instead of filling the
// memory; a destroyed scene is no longer the one the callbacks act on.
TEST_F(InteractiveSceneTest, TheQueueIsBoundedAndADestroyedSceneIsForgotten) {
  // The calls are due after 1 s and no Update follows, so none leaves the queue while the loop
  // fills it. The script's failure goes to the log and does not come out of Load as an exception.
  LoadLever("int i; for (i = 0; i < 20000; i++) CallFunction(\"Later\", 1);");
  EXPECT_EQ(scene->GetPendingCallCount(), 10000);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Too many delayed calls (10000) in function 'CallFunction'"),
            std::string::npos);
  EXPECT_EQ(RVM_InteractiveScene::GetCurrent(), scene.get());
  scene.reset();
  EXPECT_EQ(RVM_InteractiveScene::GetCurrent(), nullptr);
  ScriptArgument result;
  // The result is given an int beforehand, so kScriptVoid can only come from the callback having
  // reset it.
  result.SetInt(3);
  EXPECT_EQ(RVM_InteractiveScene::CallbackFunction(result, "GetSceneTime", nullptr, 0).type, kScriptVoid);
}
