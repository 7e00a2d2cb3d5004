// Scripts in the world, run through a controller: labels, call flags, the caller object,
// file readers kept for reuse, errors with file and line, unknown functions, scripts that
// wait (yield) and are resumed, nested calls and the refused forms.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WorldTestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

// Whatever is not typed kScriptFloat is read from intValue, so Log below tests for a string before
// it calls this.
double Number(const ScriptArgument& a) { return a.type == kScriptFloat ? a.floatValue : double(a.intValue); }

// A controller with the few game functions the tests need: Log, Wait (a reenter function),
// GetName (checks an object id), RunScript (a nested call).
class ScriptCtrl : public GameCtrl {
 public:
  // Log appends its text and one space per call, so "run run " stands for two runs.
  std::string printed;
  std::string broadcast;  // the scripts handed to the peers, each followed by "|"
  // While false, CanDoAction lets every script run; tests set it to true to bring the flag rules
  // into play.
  bool networkClient = false;

  void BroadcastScript(const char* script) override {
    broadcast += script;
    broadcast += "|";
  }

  // On a client 255 has to be refused by name, since its lowest bit is set and the mask alone
  // would let it pass. Flags 1 and 3 run here (3 & 1 = 1), 2 does not (2 & 1 = 0).
  bool CanDoAction(int flags) override {
    if (!networkClient) return true;
    return flags != 255 && (flags & 1);
  }
  // A function is found by its name and its argument count together. Returning false means there
  // is no such function, which the script sees as an error: Nope(1, 2) ends in "Unknown function
  // 'Nope' accepting 2 arguments". Each branch sets result before it returns true.
  bool CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument* args, int count,
                              uint8_t) override {
    WorldCtrl& w = GetWorld();
    if (std::strcmp(name, "Log") == 0 && count == 1) {
      // Numbers are cut to whole ones before printing, so an object id of -1 appears as "-1 " and
      // a fraction would be lost.
      printed += args[0].type == kScriptString ? std::string(args[0].text.CStr()) : std::to_string(int(Number(args[0])));
      printed += " ";
      result.SetInt(0);
      return true;
    }
    if (std::strcmp(name, "Wait") == 0 && count == 1) {
      const int32_t script = w.GetCurScript();
      // The check stands before the event is queued, so that a call refused in a sub-script leaves
      // no resume behind. RefusedAndMisusedReenterCalls looks for exactly that.
      w.CheckReenterAllowed();
      // The event carries the script's number as its 4 bytes of data, and its due time is
      // absolute: Wait(2) called at clock 10 is due at 12.
      WorldEvent resume(WorldEvent::kResumeScript, &script, 4, GetGameClock() + Number(args[0]));
      AddNetEvent(resume);
      result.SetInt(1);
      return true;
    }
    // Starts a scene from the script, as the interactive scene start does: the script waits
    // until the scene's script side ends.
    if (std::strcmp(name, "StartScene") == 0 && count == 0) {
      const int32_t script = w.GetCurScript();
      w.CheckReenterAllowed();
      // No event is queued here. The world only remembers which script waits, and EndSceneScript
      // later uses that number to resume it.
      w.sceneScript = script;
      result.SetInt(1);
      return true;
    }
    if (std::strcmp(name, "Flags") == 0 && count == 0) {
      result.SetInt(w.GetRunningScriptFlags());
      return true;
    }
    if (std::strcmp(name, "GetName") == 0 && count == 1) {
      // An id without an element has to end in the script error "Invalid object: 99" inside this
      // call, because the next line uses e without testing it.
      WorldElem* e = w.GetScriptObj(int(Number(args[0])), true);
      result.SetString(e->cfgID);
      return true;
    }
    if (std::strcmp(name, "RunScript") == 0 && count == 1) {
      // The nested script gets the flags of the running one, so the same rule decides whether it
      // may run here. Its value is left in the world and is copied from there into this call's
      // result.
      w.CallScript(args[0].text, nullptr, 1, 0, "RunScript", 0, w.GetRunningScriptFlags());
      result = w.GetScriptReturnValue();
      return true;
    }
    return false;
  }
  void SetHero(CreatureObj* hero) { mainCharacter = hero; }
  void SetLevelName(const char* name) { currentLevelName = name; }
  // Errors are appended, so the newest has the last index. The empty list is handled first, as its
  // last index would be -1.
  std::string NewestErrorText() const {
    return errorTexts.IsEmpty() ? std::string() : errorTexts.GetAt(errorTexts.GetCount() - 1)->CStr();
  }
};

// Each test gets a new controller. The world belongs to that controller: world is only a pointer
// to it, is not deleted separately and must not be used after TearDown.
class ScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    // This is a global and outlives the controller, so TearDown has to set it back for the tests
    // that follow.
    g_LogTimeSuffix = false;
    ctrl = new ScriptCtrl();
    world = &ctrl->GetWorld();
    world->ResetElementGrid(4, 4);
    world->ActivateAllCells();
    world->SetRandomSeed(7);
  }
  void TearDown() override {
    delete ctrl;
    g_LogTimeSuffix = true;
  }
  // The file is read again at each call, so the result holds what was logged since the last
  // ResetLog.
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
  static bool LogHas(const std::string& text) { return Log().find(text) != std::string::npos; }
  // The pending world events other than sounds (an error on screen queues "GuiError").
  int PendingEvents() const {
    int n = 0;
    // The comparison adds 1 for an event of another type and 0 for a sound.
    for (int i = 0; i < world->worldEvents.GetCount(); ++i) n += world->worldEvents.GetAt(i)->type != WorldEvent::kSound;
    return n;
  }
  // One frame: the clock advances, then the world events are walked.
  void Frame(float dt) {
    // The clock has to move first. A script waiting 2 seconds then resumes within the second
    // Frame(1.0f); with the steps swapped it would need a third frame.
    ctrl->AddGameTime(dt);
    world->ProcessWorldEventQueue();
  }
  WorldElem* Element(const char* cfgID) {
    auto* e = new WorldElem();
    e->cfgID = cfgID;
    world->AddObj(e, 0, false);
    return e;
  }

  ScriptCtrl* ctrl = nullptr;
  WorldCtrl* world = nullptr;
};

TEST_F(ScriptsTest, InlineScriptsReturnValuesAndSeeTheirCaller) {
  // This element only takes the first id, so that the door gets 1. With id 0 the script's obj * 2
  // would be 0 and prove little.
  Element("first");
  WorldElem* door = Element("door");
  // obj reads slot 0, which the call fills with the door's id. If the 99 came through instead, the
  // script would return 198.
  ctrl->scriptObjects[0] = 99;
  world->CallScript("return obj * 2;", door, 1, 1, "OnUse:door", 1, 255);
  EXPECT_EQ(world->GetScriptReturnValue().type, kScriptInt);
  EXPECT_EQ(world->GetScriptReturnValue().intValue, 2);
  EXPECT_EQ(ctrl->scriptObjects[0], 99);  // restored after the call
  world->CallScript("return 0.25;", nullptr, 1, 0, "x", 0, 255);
  EXPECT_EQ(world->GetScriptReturnValue().type, kScriptFloat);
  EXPECT_DOUBLE_EQ(world->GetScriptReturnValue().floatValue, 0.25);
  world->CallScript("Log('plain');", nullptr, 1, 0, "x", 0, 255);  // apostrophes are quotes
  EXPECT_EQ(ctrl->printed, "plain ");
  world->CallScript("int x = 1;", nullptr, 1, 0, "x", 0, 255);
  // A script without a return must not show the 0.25 that an earlier call left as the return
  // value.
  EXPECT_EQ(world->GetScriptReturnValue().type, kScriptVoid);
  EXPECT_EQ(world->GetScriptCount(), 0);  // finished inline readers are gone
  // Blank and empty scripts have no result to compare; the test only needs both calls to come
  // back.
  world->CallScript(" ", nullptr, 1, 0, "x", 0, 255);
  world->CallScript("", nullptr, 1, 0, "x", 0, 255);
}

TEST_F(ScriptsTest, ErrorReportsNameTheLevelAndTheRoundedHeroPositionAndKeepTheirText) {
  ctrl->SetLevelName("cellar");
  auto* hero = new CreatureObj();
  hero->cfgID = "hero";
  world->AddObj(hero, 0, false);
  struct Case {
    const char* what;
    bool withHero;
    float x, y;
    const char* expected;
  } cases[] = {
      {"no hero", false, 0.0f, 0.0f, "WorldCtrl Error: Object 'a%sb' not found during save game load, level:cellar\n"},
      {"halves away from zero", true, -10.5f, 3.4f,
       "WorldCtrl Error: Object 'a%sb' not found during save game load, level:cellar;heropos:-11,3\n"},
      {"positive half, small negative", true, 2.5f, -0.4f,
       "WorldCtrl Error: Object 'a%sb' not found during save game load, level:cellar;heropos:3,0\n"},
  };
  // The positions tell the rounding apart: cutting off or rounding halves to even would give -10
  // and 2 where -11 and 3 are expected, and -0.4 must print as 0, not -0. The %s in the object
  // name has to arrive unchanged, which shows that the message is not used as a format a second
  // time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLog();
    hero->SetPos(c.x, c.y);
    ctrl->SetHero(c.withHero ? hero : nullptr);
    // The error list keeps growing over the cases, so the count is compared with its value just
    // before the call.
    const int shown = ctrl->GetErrorMessageCount();
    // Sounds of the case before are dropped, so that the single "GuiError" expected below belongs
    // to this error.
    ClearQueuedSounds(*world);
    world->ReportError("Object 'a%sb' not found during save game load");
    EXPECT_TRUE(LogHas(c.expected)) << Log();
    // The screen lists the message alone, newest last, with the error sound.
    EXPECT_EQ(ctrl->GetErrorMessageCount(), shown + 1);
    EXPECT_EQ(ctrl->NewestErrorText(), "Object 'a%sb' not found during save game load");
    EXPECT_EQ(QueuedSounds(*world), std::vector<std::string>{"GuiError"});
  }
  ctrl->SetHero(nullptr);
  // Outside any script the error is the text alone, and it is raised.
  ResetLog();
  // ReportError returned normally in the loop above, whereas ScriptError does not return to its
  // caller.
  EXPECT_ANY_THROW(world->ScriptError("Invalid light: %i", 5));
  EXPECT_TRUE(LogHas("Invalid light: 5")) << Log();
  EXPECT_FALSE(LogHas("Script '")) << Log();
}

TEST_F(ScriptsTest, CallFlagsDecideOnANetworkClient) {
  ctrl->networkClient = true;
  world->CallScript("Log('plain');", nullptr, 1, 0, "x", 1, 255);
  // The leading @ lets a script run although its flags are 255, which CanDoAction refuses on a
  // client.
  world->CallScript("@Log('marked');", nullptr, 1, 0, "x", 1, 255);
  world->CallScript("Log('flagged');", nullptr, 1, 0, "x", 1, 1);
  EXPECT_EQ(ctrl->printed, "marked flagged ");
}

TEST_F(ScriptsTest, FlagTwoHandsTheScriptToThePeersEvenWhenItDoesNotRunHere) {
  ctrl->networkClient = true;
  // 3 is 1 + 2: bit 1 runs the script here and bit 2 hands it to the peers. With 2 alone it is
  // only handed on. 255 has bit 2 set as well but broadcasts nothing, and an empty script is not
  // handed on either.
  world->CallScript("Log('both');", nullptr, 1, 0, "x", 1, 3);
  world->CallScript("Log('peers');", nullptr, 1, 0, "x", 1, 2);
  world->CallScript("@Log('here');", nullptr, 1, 0, "x", 1, 255);
  world->CallScript("", nullptr, 1, 0, "x", 1, 2);
  EXPECT_EQ(ctrl->broadcast, "Log('both');|Log('peers');|");
  EXPECT_EQ(ctrl->printed, "both here ");
}

TEST_F(ScriptsTest, FileScriptsAreParsedOnceAndReportErrorsWithFileAndLine) {
  WriteWholeFile("scripts/probe.txt", "Log(\"run\");\nreturn GetName(99);\n");
  world->CallScript("scripts/probe.txt", nullptr, 1, 0, "OnUse:probe", 1, 255);
  EXPECT_EQ(ctrl->printed, "run ");
  EXPECT_TRUE(LogHas("Script 'scripts/probe.txt' line 2 error: Invalid object: 99")) << Log();
  EXPECT_TRUE(LogHas("Script Error: ")) << Log();
  EXPECT_TRUE(LogHas(", level:")) << Log();
  EXPECT_GE(ctrl->GetErrorMessageCount(), 1);
  EXPECT_NE(ctrl->NewestErrorText().find("Script 'scripts/probe.txt' line 2 error: Invalid object: 99"),
            std::string::npos)
      << ctrl->NewestErrorText();
  // The level is part of the log line only; the text on screen goes without it.
  EXPECT_EQ(ctrl->NewestErrorText().find("level:"), std::string::npos);
  EXPECT_EQ(world->GetScriptCount(), 1);  // the file reader stays
  // The path in capitals must find the reader that was kept: the count stays at 1, while the
  // script itself runs again and prints a second "run ".
  world->CallScript("SCRIPTS/PROBE.TXT", nullptr, 1, 0, "again", 1, 255);
  EXPECT_EQ(ctrl->printed, "run run ");
  EXPECT_EQ(world->GetScriptCount(), 1);

  world->CallScript("Nope(1, 2);", nullptr, 1, 0, "x", 1, 255);
  EXPECT_TRUE(LogHas("Unknown function 'Nope' accepting 2 arguments")) << Log();
  world->CallScript("scripts/missing.txt", nullptr, 1, 0, "x", 1, 255);
  EXPECT_TRUE(LogHas("Failed to open file")) << Log();
  // The one reader is still that of probe.txt; neither the inline script nor the file that failed
  // to open has left one.
  EXPECT_EQ(world->GetScriptCount(), 1);
  // Paths outside the data folder are refused.
  world->CallScript("../secret.txt", nullptr, 1, 0, "x", 1, 255);
  // The path above climbs out with "..", this one is absolute, and each must be named in its own
  // refusal.
  world->CallScript("/etc/passwd.txt", nullptr, 1, 0, "x", 1, 255);
  EXPECT_TRUE(LogHas("Script file refused: ../secret.txt")) << Log();
  EXPECT_TRUE(LogHas("Script file refused: /etc/passwd.txt")) << Log();
}

// A script that runs itself ends in one bounded error naming the file and line of the call
// (after 256 nested runs); each run goes on after its call, and no reader is left behind.
TEST_F(ScriptsTest, AScriptRunningItselfEndsInOneStackOverflowError) {
  WriteWholeFile("scripts/self.txt", "Log(\"in\");\nRunScript(\"scripts/self.txt\");\nLog(\"out\");\n");
  world->CallScript("scripts/self.txt", nullptr, 1, 0, "OnEnter", 1, 255);
  const std::string log = Log();
  const std::string error =
      "Script Error: Script 'scripts/self.txt' line 2 error: Stack overflow: more than 256 function iterations";
  ASSERT_NE(log.find(error), std::string::npos) << log.substr(0, 2000);
  // The first and the last place found are the same, so the error was logged once and not again by
  // each of the runs around it.
  EXPECT_EQ(log.find(error), log.rfind(error)) << log.substr(0, 2000);
  std::string ins, outs;
  for (int i = 0; i < 256; ++i) ins += "in ";
  // The innermost run failed at its call; the 255 around it finish.
  for (int i = 1; i < 256; ++i) outs += "out ";
  // Every "in" comes before the first "out", because each run makes its nested call between the
  // two.
  EXPECT_EQ(ctrl->printed, ins + outs);
  // An ordinary call must still work afterwards, so the overflow may not leave the nesting count
  // at its limit.
  world->CallScript("return 5;", nullptr, 1, 0, "after", 1, 255);
  EXPECT_EQ(world->GetScriptReturnValue().intValue, 5);
}

TEST_F(ScriptsTest, AWaitingScriptIsResumedLaterWithItsObjects) {
  // A return with a reenter function does not end the script. It stops there and later goes on
  // with the next statement, so Log(obj[1]) and return 3 are reached.
  world->CallScript("obj[1] = 7; Log('before'); return Wait(2); Log(obj[1]); return 3;", nullptr, 1, 0, "waiter", 1,
                    255);
  EXPECT_EQ(ctrl->printed, "before ");
  EXPECT_TRUE(world->AnyScriptActive());
  EXPECT_FALSE(ctrl->CanPlayerAct());
  // An inline reader is dropped when it finishes, but this one is still needed for the resume.
  EXPECT_EQ(world->GetScriptCount(), 1);
  // The waiting script must get back its own 7. Printing 55 would mean that it resumed with the
  // controller's present objects.
  ctrl->scriptObjects[1] = 55;  // changed meanwhile
  Frame(1.0f);
  EXPECT_EQ(ctrl->printed, "before ");
  Frame(1.0f);
  EXPECT_EQ(ctrl->printed, "before 7 ");
  // The value is that of the last return, not the 1 that Wait set when the script stopped.
  EXPECT_EQ(world->GetScriptReturnValue().intValue, 3);
  EXPECT_FALSE(world->AnyScriptActive());
  EXPECT_EQ(world->GetScriptCount(), 0);
  EXPECT_EQ(world->worldEvents.GetCount(), 0);
}

TEST_F(ScriptsTest, RefusedAndMisusedReenterCalls) {
  // Outside a return: the script ends, the resume is withdrawn.
  world->CallScript("Wait(1); Log('after');", nullptr, 1, 0, "noreturn", 1, 255);
  EXPECT_TRUE(LogHas("Reenter function without 'return'")) << Log();
  EXPECT_EQ(PendingEvents(), 0);
  EXPECT_FALSE(world->AnyScriptActive());
  // From a sub-script: refused, reported as the sub-script's error, on screen too.
  world->CallScript("Log('outer'); RunScript('return Wait(1);'); Log('outer done');", nullptr, 1, 0, "outer", 1, 255);
  EXPECT_TRUE(LogHas("Can not call reenter functions from sub-scripts")) << Log();
  EXPECT_EQ(PendingEvents(), 0);
  EXPECT_EQ(QueuedSounds(*world), std::vector<std::string>{"GuiError"});
  // The error ends the sub-script alone; the outer script carries on to its last statement.
  EXPECT_NE(ctrl->printed.find("outer done"), std::string::npos) << ctrl->printed;
  EXPECT_FALSE(world->AnyScriptActive());
}

TEST_F(ScriptsTest, QueuedCallsRunWhenDueAndLoseADeletedCaller) {
  WorldElem* lever = Element("lever");
  // The call is due after 0.5 seconds: the first frame of 0.25 is too early, the second reaches
  // it. The lever is deleted in between, so obj reads -1 instead of its old id.
  world->RunInlineScript("Log(obj);", lever, 0.5f, 1, "OnInit:lever", 255);
  ASSERT_EQ(world->worldEvents.GetCount(), 1);
  Frame(0.25f);
  EXPECT_EQ(ctrl->printed, "");
  world->DelObj(lever->objectId, false);
  Frame(0.25f);
  EXPECT_EQ(ctrl->printed, "-1 ");
  // 254 characters are taken, 255 are refused without ending the game.
  world->RunInlineScript(std::string(254, ' ').c_str(), nullptr, 0.0f, 0, "long", 255);
  EXPECT_EQ(PendingEvents(), 1);
  world->RunInlineScript(std::string(255, ' ').c_str(), nullptr, 0.0f, 0, "long", 255);
  // The count stays at 1 even though the refusal reports an error, because PendingEvents leaves
  // sounds out.
  EXPECT_EQ(PendingEvents(), 1);
  EXPECT_TRUE(LogHas("Inline scripts may not be longer than 254 characters")) << Log();
}

TEST_F(ScriptsTest, TheControllersFrameUpdatesTheWorldAroundTheCameraAndWalksItsEvents) {
  world->tileW = 8.0f;  // an active radius of 3 cells
  WorldElem* nearby = Element("near");
  WorldElem* distant = Element("far");
  nearby->SetPos(100.0f, 100.0f);
  distant->SetPos(1900.0f, 1900.0f);
  for (WorldElem* e : {nearby, distant}) {
    // Both elements get the same speed and no friction, so only their distance from the camera can
    // make a difference. In 0.5 seconds the near one moves 10 * 0.5 = 5 units, from 100 to 105,
    // and the far one stays at 1900.
    e->velocity = {10.0f, 0.0f};
    e->friction[0] = e->friction[1] = 0.0f;
  }
  ctrl->cameraLookAt = {100.0f, 100.0f, 0.0f};
  const int frames = world->updateCount;
  ctrl->GameMove(0.5f);
  EXPECT_EQ(world->updateCount, frames + 1);
  EXPECT_FLOAT_EQ(nearby->GetPos().x, 105.0f);
  EXPECT_FLOAT_EQ(distant->GetPos().x, 1900.0f);
  world->RunInlineScript("obj[40] = 4;", nullptr, 0.0f, 0, "queued", 255);
  // No frame runs between queuing the script and the check below, so it is this call that has to
  // run the due event.
  ctrl->ApplyPendingSave();
  EXPECT_EQ(ctrl->scriptObjects[40], 4);
}

}  // namespace

namespace {

TEST_F(ScriptsTest, TheEndOfASceneResumesTheScriptThatStartedIt) {
  world->CallScript("Log('start'); return StartScene(); Log('after'); return 4;", nullptr, 1, 0, "scene", 1, 255);
  EXPECT_EQ(ctrl->printed, "start ");
  ASSERT_GE(world->sceneScript, 0);
  EXPECT_TRUE(world->AnyScriptActive());
  // Ending the scene clears sceneScript at once, while the script goes on in the next walk of the
  // events. A frame of length 0 is enough for that, as the resume is due immediately.
  world->EndSceneScript();
  EXPECT_EQ(world->sceneScript, -1);
  Frame(0.0f);
  EXPECT_EQ(ctrl->printed, "start after ");
  EXPECT_EQ(world->GetScriptReturnValue().intValue, 4);
  EXPECT_FALSE(world->AnyScriptActive());
  // No scene script: nothing is resumed.
  world->EndSceneScript();
  // With sceneScript at -1 the second call has no script to resume and must not queue an event.
  EXPECT_EQ(PendingEvents(), 0);
}

TEST_F(ScriptsTest, AFunctionCalledAsCurrentCarriesTheCallersFlagsForTheCallOnly) {
  WriteWholeFile("flags.c", "int Marks() { return Flags(); }\nint Broken() { return GetName(999); }\n");
  // Only reader holds the functions. outer runs nothing and just lends its flags as the current
  // reader.
  ScriptReaderGameEngine reader, outer;
  world->InitScriptReader(reader);
  reader.SetThreaded(false);
  ASSERT_TRUE(reader.LoadFile("flags.c"));
  reader.Run();
  reader.callFlags = 0;
  struct Case {
    ScriptReaderGameEngine* current;
    uint8_t currentFlags;
    // Flags 1 and 2 of the current reader are seen inside the function. 255 is not carried over:
    // Flags() then gives the reader's own 0, as it does without a current reader.
    int seen;
  } cases[] = {{nullptr, 0, 0}, {&outer, 1, 1}, {&outer, 2, 2}, {&outer, 255, 0}};
  for (const Case& c : cases) {
    outer.callFlags = c.currentFlags;
    g_CurrentScriptReader = c.current;
    ScriptArgument result;
    EXPECT_TRUE(CallScriptFunctionAsCurrent(reader, "Marks", nullptr, 0, result));
    EXPECT_EQ(result.intValue, c.seen) << int(c.currentFlags);
    EXPECT_EQ(g_CurrentScriptReader, c.current);
    EXPECT_EQ(reader.callFlags, 0);
  }
  ScriptArgument result;
  EXPECT_FALSE(CallScriptFunctionAsCurrent(reader, "NoSuchFunction", nullptr, 0, result));
  // A call that ends in an error leaves the current reader and the flags as they were.
  outer.callFlags = 1;
  g_CurrentScriptReader = &outer;
  // Whether the error leaves the call as an exception is not what is tested, so both ways lead on
  // to the checks below.
  try {
    CallScriptFunctionAsCurrent(reader, "Broken", nullptr, 0, result);
  } catch (...) {
  }
  EXPECT_EQ(g_CurrentScriptReader, &outer);
  EXPECT_EQ(reader.callFlags, 0);
  // outer is a local of this test, so the global must not point to it after the test ends.
  g_CurrentScriptReader = nullptr;
}

TEST_F(ScriptsTest, FreeingTheStrategyScriptsDropsEveryCompiledScoreScript) {
  KI_Strategy* guard = world->strategyEntries.Insert("guard");
  ASSERT_NE(guard, nullptr);
  std::vector<KI_StratEntry*> entries;
  // Entries 0 and 1 come from blocks[0], entries 2 and 3 from blocks[2], which is why the checks
  // below use indices 0 and 2.
  for (KI_StratBlock* block : {&guard->blocks[0], &guard->blocks[2]})
    for (int i = 0; i < 2; ++i) {
      KI_StratEntry* entry = block->GetSlot(block->Add());
      entry->compiledScoreScript = std::make_shared<ScriptReaderGameEngine>();
      entries.push_back(entry);
    }
  // Freeing one block must leave the other's scripts alone; the call on the world afterwards has
  // to clear all four.
  guard->blocks[2].FreeScriptReaders();
  EXPECT_NE(entries[0]->compiledScoreScript, nullptr);
  EXPECT_EQ(entries[2]->compiledScoreScript, nullptr);
  world->FreeStrategyScripts();
  for (KI_StratEntry* entry : entries) EXPECT_EQ(entry->compiledScoreScript, nullptr);
}

}  // namespace
