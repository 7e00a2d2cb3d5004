// The game's script binding seen from scripts: the call road (global scripts, message
// functions, the controller's functions, the engine tables), the built-in and declared
// variables with their index rules, and the inline-script label.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ScriptWorldTest.h"
#include "TestSupport.h"
#include "WorldTestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/control/ProgramEntry.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/control/WorldCtrl.h"
#include "game/data/KI_Strategy.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/Projectile.h"

namespace {

// Runs short inline scripts through the game's script host and checks what reaches the controller,
// the world and the log. The fixture builds a controller, a host and a world for a test; Run
// executes the code and hands back the script's return value, and LogHas searches the log file.
// BindingCtrl stands in for the game's controller and records the calls that get as far as it, so
// an empty record shows that a call was answered or refused earlier. The log and the record grow
// during a test, so ResetLog or a clear has to come before a check that older text could satisfy.
std::string Narrow(const wString& text) {
  std::string out;
  for (const char16_t* p = text.CStr(); p && *p; ++p) out += char(*p);
  return out;
}

// A controller that records its on-screen messages and answers one game function, "Echo".
class BindingCtrl : public GameCtrl {
 public:
  std::string shown;
  float shownSeconds = 0.0f;
  std::string calls;

  // Reads exactly one char16_t pointer from the variable arguments and ignores the format, so the
  // binding has to pass the finished text as an argument. That is what lets the tests tell a
  // script's text from a format: a text of '%s%n%i' arrives here unchanged.
  void ShowObjectMessage(float seconds, const char16_t* format, ...) override {
    va_list args;
    va_start(args, format);
    const char16_t* text = va_arg(args, const char16_t*);
    va_end(args);
    (void)format;
    shown = Narrow(wString(text));
    shownSeconds = seconds;
  }
  // Returning false means the name is not handled here, which a script author sees as the "Unknown
  // function" report. The comparison is case-sensitive, so 'echo' is refused. Echo returns its
  // first argument, or a default ScriptArgument when called with none, and adds its argument count
  // to the record: Echo(1, 2) gives 1 and "Echo/2 ".
  bool CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument* args, int count,
                              uint8_t remote) override {
    if (std::strcmp(name, "Echo") != 0) return false;
    lastRemote = remote;
    calls += "Echo/" + std::to_string(count) + " ";
    result = count > 0 ? args[0] : ScriptArgument();
    return true;
  }
  void SetHero(CreatureObj* hero) { mainCharacter = hero; }
  // Starts at -1 so that both flag values, 0 and 1, prove that a call arrived.
  int lastRemote = -1;
  void OnCreatureShot(CreatureObj* creature, const ActionShot& shot, WorldElem* target) override {
    // A null creature is written as -1 and a null target as 0. For creature 12 firing shot 0 at no
    // element the record gains "OnCreatureShot/12/0/0 ", the trailing space parting it from the
    // next call.
    calls += "OnCreatureShot/" + std::to_string(creature ? creature->objectId : -1) + "/" + std::to_string(shot.listIndex) +
             "/" + std::to_string(target ? target->objectId : 0) + " ";
  }
};

using ScriptHostBindingTest = ScriptWorldTest<BindingCtrl>;

// A leading number counts as the display time when something follows it: Message(3, 'abc') shows
// "abc" for 3 seconds, while Message(7) shows "7" for the default 1.5. A leading text leaves the
// default time, and 2.5 prints as "2.50" because the fixture sets two decimals.
TEST_F(ScriptHostBindingTest, MessageTakesALeadingDisplayTimeAndPrintsTheRest) {
  struct Case {
    const char* code;
    const char* shown;
    float seconds;
  } cases[] = {
      {"Message(7);", "7", 1.5f},
      {"Message(3, 'abc');", "abc", 3.0f},
      {"Message('a', 1, 2.5);", "a12.50", 1.5f},
      {"Message(0.5, 2, 'x');", "2x", 0.5f},
  };
  for (const Case& c : cases) {
    // Emptied so that a case that shows nothing cannot pass on the text of the case before it.
    ctrl->shown.clear();
    Run(c.code);
    EXPECT_EQ(ctrl->shown, c.shown) << c.code;
    EXPECT_FLOAT_EQ(ctrl->shownSeconds, c.seconds) << c.code;
  }
  Run("Message();");
  EXPECT_TRUE(LogHas("Invalid arguments in function Message"));
  // The script's own text is never taken as a format; a huge digit count stays bounded.
  Run("Message('%s%n%i');");
  EXPECT_EQ(ctrl->shown, "%s%n%i");
  g_ScriptNumberOfDigits = 1000;
  // Three hundred multiplications take x to about 1e300, far beyond a 32-bit float, so the script
  // must hold it with double range. The 1000 decimals asked for are cut to 20, which makes 301 + 1
  // + 20 = 322 characters.
  Run("float x = 1.0; int i = 0; while (i < 300) { x = x * 10.0; i = i + 1; } Message(x);");
  EXPECT_EQ(ctrl->shown.size(), 301u + 21u);  // 301 digits, the point, 20 decimals
  g_ScriptNumberOfDigits = 2;
}

TEST_F(ScriptHostBindingTest, LogMessageGoesToTheLogListAndDebugMessageNeedsBothSettings) {
  Run("LogMessage(2, 'seen');");
  ASSERT_EQ(world->logMessages.GetCount(), 1);
  EXPECT_EQ(Narrow(world->logMessages.GetAt(0)->text), "seen");
  // The global outlives this test, so its value is kept and put back at the end. The ASSERT that
  // can leave the test early stands before the first change, so an early exit leaves the global as
  // it was.
  const int saved = g_DebugMode;
  g_DebugMode = 0;
  Run("DebugMessage();");  // not even the arguments are checked
  EXPECT_FALSE(LogHas("Invalid arguments"));
  EXPECT_EQ(world->logMessages.GetCount(), 1);
  g_DebugMode = 1;
  // This switch belongs to the controller, which TearDown deletes, so unlike g_DebugMode it needs
  // no restoring.
  ctrl->engineSettings.debugMessages = true;
  Run("DebugMessage('debug');");
  EXPECT_EQ(world->logMessages.GetCount(), 2);
  g_DebugMode = saved;
}

TEST_F(ScriptHostBindingTest, GlobalScriptsAnswerFirstByNameAndArgumentCount) {
  {
    // The inner braces close the stream before LoadGlobalScripts reads the file; otherwise the
    // text could still sit in the stream's buffer.
    std::ofstream out("global.c");
    out << "int Echo(int a) { return a + 100; }\n";
  }
  const char* files[] = {"global.c"};
  world->LoadGlobalScripts(files, 1);
  // The global script takes one argument and returns 1 + 100 = 101, and the controller's record
  // stays empty. With two arguments no global script fits, so the controller's Echo answers with
  // its first argument, 1.
  EXPECT_EQ(Run("return Echo(1);").intValue, 101);
  EXPECT_EQ(ctrl->calls, "");
  EXPECT_EQ(Run("return Echo(1, 2);").intValue, 1);  // the controller's function
  EXPECT_EQ(ctrl->calls, "Echo/2 ");
}

TEST_F(ScriptHostBindingTest, UnknownFunctionsAreReportedAndTheScriptGoesOn) {
  // The call fails, yet the statement after it still runs: the returned 5 proves that an unknown
  // function does not end the script.
  const ScriptArgument r = Run("NoSuchThing(1, 2); return 5;");
  EXPECT_EQ(r.intValue, 5);
  EXPECT_TRUE(LogHas("Unknown function 'NoSuchThing' accepting 2 arguments"));
  EXPECT_TRUE(LogHas("file:'"));  // with the script's position
  Run("echo(1);");  // names are matched case included
  EXPECT_TRUE(LogHas("Unknown function 'echo' accepting 1 arguments"));
}

TEST_F(ScriptHostBindingTest, BuiltInVariablesFollowTheirTypeAndIndexRules) {
  auto& vars = ctrl->GetScriptVariables();
  ScriptArgument f, i, t;
  f.SetDouble(2.7);
  i.SetInt(7);
  t.SetString("text");
  // The setter is called directly, with values whose type does not match the variable. iTmp, fTmp
  // and sTmp do not convert: they end up as 0, 0 and empty. obj does convert, and cuts 2.7 down to
  // 2.
  ScriptSetVariableCallback(*ctrl, "iTmp", 3, f);
  ScriptSetVariableCallback(*ctrl, "fTmp", 3, i);
  ScriptSetVariableCallback(*ctrl, "sTmp", 3, i);
  ScriptSetVariableCallback(*ctrl, "obj", 5, f);
  // 8191 is the highest index objList takes; the table below shows 8192 refused.
  ScriptSetVariableCallback(*ctrl, "objList", 8191, i);
  EXPECT_EQ(vars.iTmp[3], 0);     // a Float stores 0
  EXPECT_EQ(vars.fTmp[3], 0.0f);  // an Int stores 0
  EXPECT_TRUE(vars.sTmp[3].IsEmpty());
  EXPECT_EQ(world->GetScriptObject(5), 2);
  EXPECT_EQ(world->GetObjList()[8191], 7);
  Run("iTmp = 4; fTmp[1] = 0.5; sTmp[2] = 'x';");  // no index counts as 0
  EXPECT_EQ(vars.iTmp[0], 4);
  // An Int and a Float added in a script give a Float: 4 + 0.5 = 4.5.
  EXPECT_EQ(Run("return iTmp[0] + fTmp[1];").floatValue, 4.5);
  EXPECT_STREQ(Run("return sTmp[2];").text.CStr(), "x");

  struct Bad {
    const char* code;
    const char* message;
  } bad[] = {
      {"return iTmp[256];", "Invalid index (256) for variable 'iTmp'"},
      {"iTmp[256] = 1;", "Invalid index (256) for variable 'iTmp'"},
      {"return objList[8192];", "Invalid index (8192) for variable 'objList'"},
      {"return mc_Name[0];", "Variable 'mc_Name' has no index"},
      {"dlgAnswer = 3;", "Variable 'dlgAnswer' is read only "},
      {"mc_ID = 3;", "Variable 'mc_ID' is read only "},
      {"return mc_Level;", "Variable 'mc_Level' is not defined"},
      {"return nothingHere;", "Variable 'nothingHere' is not defined"},
      {"nothingHere = 1;", "Variable 'nothingHere' is not defined"},
  };
  for (const Bad& b : bad) {
    // Needed for each entry: reading and writing iTmp[256] report the same text, so a message left
    // by the read would let the write pass unchecked.
    ResetLog();
    Run(b.code);
    EXPECT_TRUE(LogHas(b.message)) << b.code << "\n" << Log();
  }
  EXPECT_EQ(vars.iTmp[0], 4);  // nothing written by the refused writes
  ResetLog();
  // A script reads mc_Level before it writes, so the write is called directly; without a
  // running script the report is the controller's raised error.
  EXPECT_THROW(ScriptSetVariableCallback(*ctrl, "mc_Level", -1, i), ErrorMsg);
  EXPECT_TRUE(LogHas("Variable 'mc_Level' is read only "));
  // With no dialogue answer given dlgAnswer reads as -1, and with no main character set mc_Name
  // reads as "@Hero".
  EXPECT_EQ(Run("return dlgAnswer;").intValue, -1);
  EXPECT_STREQ(Run("return mc_Name;").text.CStr(), "@Hero");
}

TEST_F(ScriptHostBindingTest, MainCharacterVariables) {
  // The first half runs without a main character: reads give 0 and a report naming the variable,
  // and a write to mc_Name has no effect.
  EXPECT_EQ(Run("return mc_ID;").intValue, 0);
  EXPECT_TRUE(LogHas("Tried to get mc_ID, but no main character exists"));
  EXPECT_EQ(Run("return mc_posY;").floatValue, 0.0);
  EXPECT_TRUE(LogHas("Tried to get mc_posY, but no main character exists"));
  Run("mc_Name = 'nobody';");  // no main character: nothing to rename

  auto* hero = new CreatureObj();
  world->AddObj(hero, 0, false);
  hero->SetPos(120.0f, 340.0f);
  ctrl->SetHero(hero);
  EXPECT_EQ(Run("return mc_ID;").intValue, hero->objectId);
  // mc_ID accepts the index 0 and gives the same id as without one, whereas mc_Name[0] is refused
  // in the table of the test before.
  EXPECT_EQ(Run("return mc_ID[0];").intValue, hero->objectId);
  EXPECT_DOUBLE_EQ(Run("return mc_posX;").floatValue, 120.0);
  Run("mc_Name = 'Ayla';");
  EXPECT_EQ(Narrow(hero->name), "Ayla");
  // The controller's pointer is cleared before TearDown deletes the controller, so it no longer
  // refers to the hero by then.
  ctrl->SetHero(nullptr);
}

TEST_F(ScriptHostBindingTest, LevelVariablesComeBeforeGameVariables) {
  // The same name is put into both lists with different values, 1 for the game and 2 for the
  // level, so the value read tells which list was searched first.
  ctrl->GetScriptVariables().gameVariables.AddVariable("shared", kScriptInt, 0)->value.SetInt(1);
  ctrl->levelVariables.AddVariable("shared", kScriptInt, 0)->value.SetInt(2);
  ctrl->GetScriptVariables().gameVariables.AddVariable("list", kScriptInt, 3);
  EXPECT_EQ(Run("return shared;").intValue, 2);
  // A dimension of 3 allows the indexes 0 to 2: this writes the last one, and list[3] below is the
  // first one refused.
  Run("list[2] = 8;");
  EXPECT_EQ(Run("return list[2];").intValue, 8);
  ResetLog();
  const ScriptArgument r = Run("return list[3];");
  EXPECT_TRUE(LogHas("Index (3) exceeds dimension of variable 'list'"));
  EXPECT_FALSE(LogHas("is not defined"));  // one message only
  (void)r;
}

TEST_F(ScriptHostBindingTest, AIFunctionsCheckTheirArgumentsAndIgnoreNonCreatures) {
  // A plain WorldElem has a valid id but is no creature, so the arguments pass the check and the
  // call ends without a report.
  auto* chest = new WorldElem();
  world->AddObj(chest, 0, false);
  ResetLog();
  Run(("SetAI(" + std::to_string(chest->objectId) + ", 'GOTO', 'hero');").c_str());
  EXPECT_EQ(Log().find("SetAI"), std::string::npos);  // nothing reported
  Run("SetAI(1, 'GOTO');");
  EXPECT_TRUE(LogHas("Invalid arguments in function SetAI"));
  ResetLog();
  // The argument count is fine here; it is the text 'x' in the place of the creature's id that is
  // refused.
  Run("AddAI('x', 'GOTO', 1);");
  EXPECT_TRUE(LogHas("Invalid arguments in function AddAI"));
}

TEST_F(ScriptHostBindingTest, AIFunctionsGiveTheCreatureTheirEntry) {
  auto* rat = new CreatureObj();
  world->AddObj(rat, 0, false);
  auto* post = new WorldElem();
  // The scripts name their target by this cfgID.
  post->cfgID = "post";
  world->AddObj(post, 0, false);
  post->SetPos(300.0f, 200.0f);
  const std::string id = std::to_string(rat->objectId);

  // SetAI replaces the current entry: its target, priority and force time as given.
  Run("SetAI(" + id + ", 'goto', 'post', 0, 40, 12.5, 3.0, 'Done();');");
  KI_ActionData current;
  rat->GetCurrentAIAction(current);
  // The type keyword was written 'goto' in lower case, so keywords match in any case, unlike
  // function names.
  EXPECT_EQ(current.entry.kind, kStratGoto);
  EXPECT_EQ(current.target.Get(), post);
  EXPECT_EQ(current.entry.prior, 40);
  EXPECT_FLOAT_EQ(current.entry.maxForceTime, 12.5f);
  EXPECT_FLOAT_EQ(current.entry.fleeDist, 3.0f);
  EXPECT_EQ(current.finishScript, String("Done();"));
  EXPECT_FALSE(current.findBetterWay);

  // AddAI queues the entry, with the entry's own priority and force time.
  Run("AddAI(" + id + ", 'GOTO', 'post', 0, 7.5, 'Next();');");
  bool appended = false;
  // The two calls place their arguments differently: the fifth is the priority for SetAI (40) but
  // fleeDist for AddAI (7.5). That 7.5 also tells the queued record from the one SetAI made, whose
  // fleeDist is 3.0.
  for (int i = 0; i < rat->aiActions.GetCount(); ++i) {
    const KI_ActionData& record = *rat->aiActions.GetAt(i);
    if (record.entry.kind == kStratGoto && record.entry.fleeDist == 7.5f) {
      appended = true;
      EXPECT_EQ(record.finishScript, String("Next();"));
      EXPECT_EQ(record.entry.prior, KI_StratEntry().prior);
    }
  }
  EXPECT_TRUE(appended);
  // The defaults of SetAI.
  Run("SetAI(" + id + ", 'GOTO', 'post');");
  rat->GetCurrentAIAction(current);
  EXPECT_EQ(current.entry.prior, 100);
  EXPECT_FLOAT_EQ(current.entry.maxForceTime, 1000.0f);

  // A type that is no keyword is reported and handed on; a target that is nowhere reported.
  ResetLog();
  Run("SetAI(" + id + ", 'DANCE', 0);");
  EXPECT_TRUE(LogHas("Unknown AI type in script: DANCE")) << Log();
  Run("SetAI(" + id + ", 'GOTO', 'nowhere');");
  EXPECT_TRUE(LogHas("AI target not found for GOTO")) << Log();
}

TEST_F(ScriptHostBindingTest, TheRemoteFlagReachesTheControllersFunctions) {
  ScriptArgument argument;
  argument.SetInt(3);
  // The flag is handed in directly as the last argument, because scripts started with Run reach
  // the controller with 0.
  DispatchGameScriptFunction(*ctrl, "Echo", &argument, 1, 1);
  EXPECT_EQ(ctrl->lastRemote, 1);
  Run("Echo(3);");
  EXPECT_EQ(ctrl->lastRemote, 0);
}

TEST_F(ScriptHostBindingTest, CurrentScriptNameLabelsInlineScripts) {
  String script = "plain text";
  EXPECT_TRUE(GetCurrentScriptName(*world, script).IsEmpty());
  EXPECT_TRUE(LogHas("Internal error: Can not determine current script"));

  // A game function that asks for the label while the script runs.
  struct LabelCtrl : BindingCtrl {
    std::string label;
    String argument;
    bool CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument* args, int count,
                                uint8_t) override {
      if (std::strcmp(name, "Label") != 0 || count != 1) return false;
      argument = args[0].text;
      label = GetCurrentScriptName(GetWorld(), argument).CStr();
      result.SetInt(0);
      return true;
    }
  };
  // The fixture's pair is taken apart before the replacement is built: the world lets go of the
  // host first, then both are deleted. The old world came from the old controller, so the world
  // pointer must be fetched again. TearDown later deletes the new pair through the same members.
  world->SetScriptHost(nullptr);
  delete host;
  delete ctrl;
  auto* labels = new LabelCtrl();
  ctrl = labels;
  host = new GameScriptHost(*ctrl);
  world = &ctrl->GetWorld();
  world->SetScriptHost(host);
  {
    std::ofstream out("caller.c");
    out << "int x = 0;\nLabel(\"say(1);\");\nLabel(\"sub/helper.cpp\");\n";
  }
  world->CallScript("caller.c", nullptr, 1, 0, "file", 0, 255);
  EXPECT_EQ(labels->label, "*inline:RunScript:'caller.c',line:3*") << Log();
  EXPECT_NE(std::string(labels->argument.CStr()).find("helper.cpp"), std::string::npos);
}

TEST_F(ScriptHostBindingTest, ElementsAreFoundMovedAndRemovedByName) {
  auto* well = new WorldElem();
  well->cfgID = "Well";
  well->worldID = "Well";
  world->AddObj(well, 0, false);
  well->SetPos(100.0f, 200.0f);
  const int id = well->objectId;
  // The name is found although the script writes 'well' and the element is called "Well".
  EXPECT_EQ(Run("return GetObject('well');").GetInt(), id);
  ResetLog();
  EXPECT_EQ(Run("return GetObject('pump');").GetInt(), 0);
  EXPECT_TRUE(LogHas("Object with worldID 'pump' not found"));
  // Without the report: -1 and nothing more in the log.
  const size_t logged = Log().size();
  EXPECT_EQ(Run("return GetObject('pump', 0);").GetInt(), -1);
  EXPECT_EQ(Log().find("not found", logged), std::string::npos) << Log();
  EXPECT_EQ(Run("return GetObject(3);").GetInt(), 0);
  EXPECT_TRUE(LogHas("Invalid arguments in function GetObject"));

  // Put on the ground unless told not to: the ground height is looked for again.
  well->groundZ = 5.0f;
  Run(("SetPos(" + std::to_string(id) + ", 300.5, 400.0, 0);").c_str());
  EXPECT_FLOAT_EQ(well->x, 300.5f);
  EXPECT_FLOAT_EQ(well->groundZ, 5.0f);
  Run(("SetPos(" + std::to_string(id) + ", 310.0, 410.0);").c_str());
  EXPECT_FLOAT_EQ(well->y, 410.0f);
  EXPECT_EQ(well->groundZ, kGroundUnknown);
  EXPECT_FLOAT_EQ(Run(("return GetPosX(" + std::to_string(id) + ");").c_str()).GetFloat(), 310.0f);
  EXPECT_FLOAT_EQ(Run(("return GetPosY(" + std::to_string(id) + ");").c_str()).GetFloat(), 410.0f);

  Run(("RemoveObject(" + std::to_string(id) + ");").c_str());
  EXPECT_EQ(world->FindObjByName("Well", nullptr), nullptr);
  ResetLog();
  // The id no longer names an element after the first removal, so a second one is reported rather
  // than carried out.
  Run(("RemoveObject(" + std::to_string(id) + ");").c_str());
  EXPECT_TRUE(LogHas("Invalid object: " + std::to_string(id)));
}

TEST_F(ScriptHostBindingTest, ShootFiresTheFirstShotOfAnActionTowardsThePoint) {
  world->W = world->H = 32;
  world->tileW = world->tileH = 64.0f;
  auto* trap = new WorldElem();
  trap->cfgID = "Trap";
  trap->SetPos(100.0f, 100.0f);
  trap->SetAngle(1.0f);
  world->AddObj(trap, 0, false);
  ActionEntry* bolt = world->actionEntries.Insert("Bolt");
  bolt->name = "Bolt";
  // The reference points into the action's own list. One shot is added and no more, so the slot
  // stays put and its address can be compared with the projectile's below.
  ActionShot& shot = *bolt->shots.GetSlot(bolt->shots.Add());
  shot.StartOffset[0] = 10.0f;
  shot.StartOffset[1] = 0.0f;
  world->actionEntries.Insert("Swing")->name = "Swing";
  const std::string id = std::to_string(trap->objectId);
  // Walks the world's elements anew on each call, so it gives the projectiles alive at that
  // moment; the cast filters out the trap.
  auto projectiles = [&] {
    std::vector<Projectile*> list;
    for (int i = 0; i < world->elements.GetCount(); ++i)
      if (auto* p = dynamic_cast<Projectile*>(world->elements.GetAt(i))) list.push_back(p);
    return list;
  };
  // From the shot point (10 units along the trap's facing) towards (100, 500): straight up
  // the y axis, whatever the trap faces.
  EXPECT_EQ(Run(("return Shoot(" + id + ", 'Bolt', 100 + 10 * cos(1.0), 500.0);").c_str()).GetInt(), 1);
  ASSERT_EQ(projectiles().size(), 1u);
  // The shot starts at (100 + 10 cos 1, 100 + 10 sin 1), about (105.4, 108.4), and the target has
  // the same x. The direction is therefore pi / 2, not the trap's own angle of 1.
  EXPECT_NEAR(projectiles()[0]->GetAngle(), 1.5707963f, 1e-3f);
  EXPECT_EQ(projectiles()[0]->shot, &shot);
  // An action without a shot fires nothing; an unknown one ends the script with its report.
  EXPECT_EQ(Run(("return Shoot(" + id + ", 'Swing', 0, 0);").c_str()).GetInt(), 0);
  ResetLog();
  Run(("Shoot(" + id + ", 'Nope', 0, 0);").c_str());
  EXPECT_TRUE(LogHas("Action entry 'Nope' not found")) << Log();
  Run(("Shoot(" + id + ", 3, 0, 0);").c_str());
  EXPECT_TRUE(LogHas("Invalid arguments in function Shoot")) << Log();
  // Still the one bolt: the three calls above added no projectile.
  EXPECT_EQ(projectiles().size(), 1u);
}

TEST_F(ScriptHostBindingTest, ShootByACreatureIsTheCreaturesOwnShot) {
  // The script's shot is the one a creature's action fires: the controller hears of it and
  // the shot's own script is queued for the creature.
  world->W = world->H = 32;
  world->tileW = world->tileH = 64.0f;
  auto* archer = new CreatureObj();
  archer->cfgID = "Archer";
  archer->SetPos(200.0f, 200.0f);
  world->AddObj(archer, 0, false);
  const std::string id = std::to_string(archer->objectId);
  ActionEntry* volley = world->actionEntries.Insert("Volley");
  volley->name = "Volley";
  ActionShot& shot = *volley->shots.GetSlot(volley->shots.Add());
  shot.listIndex = 0;
  // The archer's id is written into the script text, and the same text must turn up unchanged in
  // the queue.
  shot.CallScript = ("SetPos(" + id + ", 250.0, 260.0);").c_str();
  EXPECT_EQ(Run(("return Shoot(" + id + ", 'Volley', 200.0, 600.0);").c_str()).GetInt(), 1);
  EXPECT_EQ(ctrl->calls, "OnCreatureShot/" + id + "/0/0 ");
  // The shot's script is queued with the archer as its caller; the check reads the queue and does
  // not run it.
  const std::vector<QueuedScriptCall> queued = QueuedScripts(*world);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].label, "SHOT:CallScript");
  EXPECT_EQ(queued[0].name, std::string(shot.CallScript.CStr()));
  EXPECT_EQ(queued[0].callerId, archer->objectId);
  // A shooter id that names no element is reported and fires nothing.
  ResetLog();
  // Cleared because the first shot's entry is still there; an empty record afterwards proves that
  // the refused shot never reached the controller.
  ctrl->calls.clear();
  Run("return Shoot(900, 'Volley', 0.0, 0.0);");
  EXPECT_TRUE(LogHas("Invalid object: 900")) << Log();
  EXPECT_EQ(ctrl->calls, "");
}

}  // namespace
