/*
 * Runs small scripts through a reader and checks the value, the error text, the calls made to the
 * host and the bytes of a saved variable scope against exact expectations. A test loads a program,
 * installs a host and calls Run; loading works without a host, but Run refuses to start without
 * its callbacks. Unthreaded runs throw script errors at the caller, while threaded ones leave them
 * in the reader's dialogs, so many tests switch threading off first. The tests share the log file,
 * the script files they write into the working directory and the process-wide quit request, which
 * has to be cleared after use.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ScriptTestSupport.h"
#include "TestSupport.h"
#include "platform/win32/QuitRequest.h"

namespace {

// Runs a loaded reader on the calling thread and gives the thrown error's full text.
std::string RunForError(TestReader& reader) {
  TestHost host;
  host.Install(reader);
  // Threading must be off: on a script thread the error would end in the dialogs and Run would
  // return normally, so nothing would reach the catch below.
  reader.SetThreaded(false);
  try {
    reader.Run();
  } catch (const ErrorMsg& e) {
    // An EXPECT rather than an ASSERT, because a fatal assertion can only stand in a function that
    // returns void.
    EXPECT_STREQ(e.className, "ScriptReader");
    return e.message;
  }
  // Reached when the run ends without a throw; the script's own value is dropped.
  return "no error";
}

// Runs a loaded reader on the calling thread with a host: its result as Describe gives it.
std::string RunResult(TestReader& reader) {
  TestHost host;
  host.Install(reader);
  reader.SetThreaded(false);
  // A script error is not caught here and leaves through the calling test.
  return Describe(reader.Run());
}

// Loads under the default name, which the error texts show as '*inline*'. A failed load is
// recorded as a test failure, but the run still goes ahead.
std::string InlineError(const std::string& program) {
  TestReader reader;
  EXPECT_TRUE(reader.LoadInline(program.c_str()));
  return RunForError(reader);
}

TEST(ScriptErrorTextTest, NamesFileLineAndTheThreeLines) {
  EXPECT_EQ(InlineError("int a;\r\nreturn 1 / 0;\r\nint b;"),
            "file:'*inline*', line: 2: Integer division by zero\n\nint a;\nreturn 1 / 0;\nint b");
  EXPECT_EQ(InlineError("return 1 / 0;\r\nint b;\r\n"),
            "file:'*inline*', line: 1: Integer division by zero\n\n\nreturn 1 / 0;\nint b;");
  EXPECT_EQ(InlineError("int a;\r\nreturn 1 / 0;\r\n"),
            "file:'*inline*', line: 2: Integer division by zero\n\nint a;\nreturn 1 / 0;\n");
}

// A lone line feed, a lone carriage return and a CR LF pair each end one line.
TEST(ScriptErrorTextTest, EveryLineEndCounts) {
  EXPECT_EQ(InlineError("int a;\nint b;\rreturn 1 / 0;\r\nint c;\n"),
            "file:'*inline*', line: 3: Integer division by zero\n\nint b;\nreturn 1 / 0;\nint c;");
  EXPECT_EQ(RunInline("// comment\nreturn 5;\n"), "I:5");
  // If the bare carriage return did not end the comment, the return would be part of it and the
  // program would give no value.
  EXPECT_EQ(RunInline("// comment\rreturn 6;"), "I:6");
}

TEST(ScriptErrorTextTest, LoadErrorsGoToTheDialogWithTheirLine) {
  TestReader reader;
  // A load error comes back as false plus one dialog text, with no exception, as long as the
  // dialog is answered with continue.
  EXPECT_FALSE(reader.LoadInline("int a;\r\nint b = $;\r\n", "level.scr"));
  ASSERT_EQ(reader.dialogs.size(), 1u);
  EXPECT_EQ(reader.dialogs[0], "file:'level.scr', line: 2: Encountered invalid character: $ (36)\n\nint a;\nint b = $;\n");
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Script Error: file:'level.scr', line: 2"), std::string::npos);
  // The failed program runs as an empty one.
  EXPECT_EQ(RunForError(reader), "no error");
}

TEST(ScriptErrorTextTest, ANoInTheDialogEndsThroughTheErrorPath) {
  TestReader reader;
  // This answer turns the failed load into a throw. With the default answer the same missing file
  // only makes LoadFile return false, as the next test shows.
  reader.answerContinue = false;
  EXPECT_THROW(reader.LoadFile("no-such-file.scr"), ErrorMsg);
}

TEST(ScriptLoadTest, MissingFileKeepsTheLoadedProgram) {
  TestReader reader;
  ASSERT_TRUE(reader.LoadInline("return 4;"));
  // A file that cannot be opened leaves the earlier program in place, unlike a text that fails
  // while it is being read, which leaves an empty program. The message has no file and line
  // heading.
  EXPECT_FALSE(reader.LoadFile("no-such-file.scr"));
  ASSERT_EQ(reader.dialogs.size(), 1u);
  EXPECT_EQ(reader.dialogs[0], "Failed to open file 'no-such-file.scr'");
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Open() failed"), std::string::npos);
  EXPECT_EQ(RunResult(reader), "I:4");
}

TEST(ScriptLoadTest, IncludesAreFoundNextToTheIncludingFile) {
  // Blanks between # and include are accepted. The plain name part.scr is looked up in inc1, the
  // folder of the including file, and not in the working directory.
  WriteWholeFile("inc1/main.scr", "int a = 1;\r\n#  include \"part.scr\"\r\nreturn a + b;\r\n");
  WriteWholeFile("inc1/part.scr", "int b = 2;\r\n");
  TestReader reader;
  ASSERT_TRUE(reader.LoadFile("inc1/main.scr"));
  // The main file counts too: one main file and one include make 2.
  EXPECT_EQ(reader.GetFileCount(), 2);
  EXPECT_EQ(RunResult(reader), "I:3");
}

TEST(ScriptLoadTest, ErrorsNameTheIncludedFileAndItsLine) {
  WriteWholeFile("inc2/main.scr", "int a = 1;\r\n#include \"part.scr\"\r\nreturn a / 0;\r\n");
  WriteWholeFile("inc2/part.scr", "int b = 2;\r\nint c = 1 / 0;\r\n");
  {
    TestReader reader;
    ASSERT_TRUE(reader.LoadFile("inc2/main.scr"));
    // Lines are counted from 1 again inside the include, and its name is the including file's
    // folder joined with a backslash. The main file keeps the spelling it was loaded with, as the
    // second half of this test shows.
    EXPECT_EQ(RunForError(reader), "file:'inc2\\part.scr', line: 2: Integer division by zero\n\nint b = 2;\nint c = 1 / 0;\n");
  }
  WriteWholeFile("inc2/part.scr", "int b = 2;\r\n");
  TestReader reader;
  ASSERT_TRUE(reader.LoadFile("inc2/main.scr"));
  std::string error = RunForError(reader);
  EXPECT_EQ(error.substr(0, error.find("\n\n")), "file:'inc2/main.scr', line: 3: Integer division by zero");
}

TEST(ScriptLoadTest, PathReplacementAppliesToTheFirstOccurrence) {
  WriteWholeFile("inc3/main.scr", "#include \"LANG\\\\LANG\\\\t.scr\"\r\nreturn t;\r\n");
  WriteWholeFile("inc3/en/LANG/t.scr", "int t = 9;\r\n");
  TestReader reader;
  reader.AddPathReplace("LANG\\", "en\\");
  ASSERT_TRUE(reader.LoadFile("inc3/main.scr"));
  EXPECT_EQ(RunResult(reader), "I:9");
}

// One include per level runs into the bound on levels, while two per level multiply and meet the
// bound on the number of files first. An absolute name and one that climbs with .. give the same
// message as a file that is not there.
TEST(ScriptLoadTest, IncludeErrors) {
  WriteWholeFile("inc4/self.scr", "#include \"self.scr\"\r\n");
  WriteWholeFile("inc4/doubling.scr", "#include \"doubling.scr\"\r\n#include \"doubling.scr\"\r\n");
  WriteWholeFile("inc4/twice.scr", "#include \"one.scr\"\r\n#include \"one.scr\"\r\nreturn n;\r\n");
  WriteWholeFile("inc4/one.scr", "n++;\r\n");
  WriteWholeFile("inc4/abs.scr", "#include \"/etc/hostname\"\r\n");
  WriteWholeFile("inc4/up.scr", "#include \"..\\\\..\\\\x.scr\"\r\n");
  WriteWholeFile("inc4/missing.scr", "int a;\r\n#include \"none.scr\"\r\n");
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"inc4/self.scr", "Too many #include levels. (Recursion?)"},
      {"inc4/doubling.scr", "Too many #include files (more than 1024)"},
      {"inc4/abs.scr", "Can not open include file '/etc/hostname'"},
      {"inc4/up.scr", "Can not open include file '..\\..\\x.scr'"},
      {"inc4/missing.scr", "Can not open include file 'none.scr'"},
  };
  for (const Case& c : cases) {
    TestReader reader;
    EXPECT_FALSE(reader.LoadFile(c.file)) << c.file;
    ASSERT_EQ(reader.dialogs.size(), 1u) << c.file;
    EXPECT_EQ(BareMessage(reader.dialogs[0].c_str()), c.message) << c.file;
  }
  TestReader reader;
  // Including a file twice is no error: it is noted in the log and the text is run both times. The
  // script does not declare n, so both n++ work on the host's variable and take it from 0 to 2.
  ASSERT_TRUE(reader.LoadFile("inc4/twice.scr"));
  EXPECT_NE(ReadWholeFile("logfile.txt").find("File 'inc4\\one.scr' included multiple times"), std::string::npos);
  TestHost host;
  host.Install(reader);
  host.variables["n"].SetInt(0);
  reader.SetThreaded(false);
  reader.Run();
  EXPECT_EQ(host.variables["n"].intValue, 2);
}

// The call list holds just the calls of the latest run, so each comparison must directly follow
// the run it belongs to. An index of -1 tells the host that the script wrote none.
TEST(ScriptHostTest, VariablesAndFunctionsReachTheHost) {
  TestHost host;
  EXPECT_EQ(RunInline("return hv[2];", &host), "I:10");
  EXPECT_EQ(host.calls, std::vector<std::string>{"get hv[2]"});
  EXPECT_EQ(RunInline("hv = 5; return hv;", &host), "I:5");
  EXPECT_EQ(host.calls, std::vector<std::string>{"set hv[-1]"});
  // Starts from the host's initial 10 and not from the 5 stored by the run before: 10 + 1 + 2 =
  // 13.
  EXPECT_EQ(RunInline("hv++; hv += 2; return hv;", &host), "I:13");
  EXPECT_EQ(RunInline("hv[3] = 1;", &host), "V");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"get hv[3]", "get hv[3]", "set hv[3]"}));
  EXPECT_EQ(RunInline("return hostSum(1, 2, 3) + hostSum();", &host), "I:6");
  // Operands are evaluated from left to right, so the call with three arguments is logged first;
  // the call without arguments adds 0.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"hostSum/3", "hostSum/0"}));
  EXPECT_EQ(RunInline("fail();"), "E:host failure");
}

TEST(ScriptHostTest, CallbacksMustBeSet) {
  TestReader reader;
  ASSERT_TRUE(reader.LoadInline("return 1;"));
  reader.SetThreaded(false);
  try {
    // The load above succeeds without a host; the check for the callbacks comes with the run.
    reader.Run();
    FAIL();
  } catch (const ErrorMsg& e) {
    EXPECT_EQ(BareMessage(e.message), "Callback functions not set");
  }
}

TEST(ScriptHostTest, HostCallsScriptFunctionsByName) {
  TestReader reader;
  TestHost host;
  host.Install(reader);
  reader.SetThreaded(false);
  ASSERT_TRUE(reader.LoadInline("int total; int Add(int a) { total += a; return total; } void Nothing() { }"));
  // The top-level run declares total. The calls below work on that same global, so adding 4 twice
  // gives 4 and then 8.
  reader.Run();
  ScriptArgument args[1];
  args[0].SetInt(4);
  ScriptArgument out;
  // Function names are matched without regard to case, while variable names are case-sensitive.
  EXPECT_TRUE(reader.CallFunction("add", args, 1, &out));
  EXPECT_EQ(Describe(out), "I:4");
  EXPECT_TRUE(reader.CallFunction("Add", args, 1, &out));
  EXPECT_EQ(Describe(out), "I:8");
  EXPECT_TRUE(reader.CallFunction("Nothing", nullptr, 0, nullptr));
  // A wrong number of arguments and an unknown name both return false without a throw, and the
  // function body does not run: total is still 8 at the end.
  EXPECT_FALSE(reader.CallFunction("Add", nullptr, 0, &out));
  EXPECT_FALSE(reader.CallFunction("Missing", nullptr, 0, &out));
  EXPECT_EQ(reader.GetGlobals().Find("total")->value.intValue, 8);
}

TEST(ScriptHostTest, AFailedHostCallLeavesNoFrameBehind) {
  TestReader reader;
  TestHost host;
  host.Install(reader);
  reader.SetThreaded(false);
  ASSERT_TRUE(reader.LoadInline("int g = 3; int Bad(int a) { int local = 1; return a / 0; } int Get() { return g; }"));
  reader.Run();
  ScriptArgument args[1];
  args[0].SetInt(1);
  // The error strikes while the frame of Bad, with a and local in it, is on the stack. The frame
  // has to be removed as the exception passes; otherwise local could still be found below.
  EXPECT_THROW(reader.CallFunction("Bad", args, 1, nullptr), ErrorMsg);
  ScriptArgument out;
  EXPECT_TRUE(reader.CallFunction("Get", nullptr, 0, &out));
  EXPECT_EQ(Describe(out), "I:3");
  EXPECT_EQ(reader.FindVariable("local", false), nullptr);
}

TEST(ScriptResetTest, ASecondRunStartsAgainWithEmptyGlobals) {
  TestReader reader;
  TestHost host;
  host.Install(reader);
  reader.SetThreaded(false);
  ASSERT_TRUE(reader.LoadInline("int n; n++; return n;"));
  EXPECT_EQ(Describe(reader.Run()), "I:1");
  // Without the reset the global n would still be there when its declaration runs again, and a
  // scope refuses a second variable of the same name. A count of 1 shows that nothing was left
  // over.
  reader.Reset();
  EXPECT_EQ(Describe(reader.Run()), "I:1");
  EXPECT_EQ(reader.GetGlobals().GetCount(), 1);
}

// No SetThreaded call is needed here, since running on a script thread is the reader's default.
TEST(ScriptThreadTest, RunsOnItsOwnThread) {
  TestReader reader;
  TestHost host;
  host.Install(reader);
  ASSERT_TRUE(reader.LoadInline("int x = 2; return x * 21;"));
  EXPECT_EQ(Describe(reader.Run()), "I:42");
  EXPECT_TRUE(reader.IsFinished());
}

TEST(ScriptThreadTest, YieldAndContinue) {
  TestReader reader;
  TestHost host;
  host.Install(reader);
  // EnableYield arms one return: that return hands its value to Run and suspends the script, and
  // the next Run goes on behind it. The last return has no EnableYield before it, so it ends the
  // run.
  ASSERT_TRUE(reader.LoadInline("int n = 1; EnableYield(); return n; n = 2; EnableYield(); return n; return 3;"));
  EXPECT_EQ(Describe(reader.Run()), "I:1");
  EXPECT_TRUE(reader.IsSuspended());
  EXPECT_EQ(Describe(reader.Run()), "I:2");
  EXPECT_EQ(Describe(reader.Run()), "I:3");
  EXPECT_TRUE(reader.IsFinished());
  EXPECT_FALSE(reader.IsSuspended());
}

// Each Run resumes inside the loop within Step, with the call and the global i intact, giving 10,
// 20 and 30. Then i is 3, the loop ends, the unarmed return 0 only leaves Step, and the top level
// returns 99.
TEST(ScriptThreadTest, YieldInsideAFunctionAndInABlock) {
  TestReader reader;
  TestHost host;
  host.Install(reader);
  ASSERT_TRUE(reader.LoadInline(
      "int i; int Step() { while (i < 3) { i++; EnableYield(); return i * 10; } return 0; } Step(); return 99;"));
  EXPECT_EQ(Describe(reader.Run()), "I:10");
  EXPECT_EQ(Describe(reader.Run()), "I:20");
  EXPECT_EQ(Describe(reader.Run()), "I:30");
  EXPECT_EQ(Describe(reader.Run()), "I:99");
}

TEST(ScriptThreadTest, StopAndResetAfterAYield) {
  TestReader reader;
  TestHost host;
  host.Install(reader);
  ASSERT_TRUE(reader.LoadInline("int n; n++; EnableYield(); return n; return 50;"));
  EXPECT_EQ(Describe(reader.Run()), "I:1");
  // Stopping a suspended script finishes it without an error text. The reader can be used again
  // after a Reset.
  reader.StopThread();
  EXPECT_TRUE(reader.IsFinished());
  EXPECT_TRUE(reader.dialogs.empty());
  reader.Reset();
  EXPECT_EQ(Describe(reader.Run()), "I:1");
  // This time the script is still suspended when it is reset, with no StopThread before. It starts
  // again from the top, so n is 1 once more and not 50.
  reader.Reset();
  EXPECT_EQ(Describe(reader.Run()), "I:1");
  EXPECT_EQ(Describe(reader.Run()), "I:50");
  reader.StopThread();  // on a finished run it only sets stop
}

TEST(ScriptThreadTest, ErrorsOnTheScriptThreadGoToTheDialog) {
  TestReader reader;
  TestHost host;
  host.Install(reader);
  ASSERT_TRUE(reader.LoadInline("int a;\r\nreturn 1 / 0;"));
  // Run returns normally although the script failed; HasError and the dialog text are the only
  // signs of it here.
  reader.Run();
  EXPECT_TRUE(reader.IsFinished());
  EXPECT_TRUE(reader.HasError());
  ASSERT_EQ(reader.dialogs.size(), 1u);
  EXPECT_EQ(reader.dialogs[0], "file:'*inline*', line: 2: Integer division by zero\n\nint a;\nreturn 1 / 0\n");
}

// Without a script thread there is nothing to suspend, so EnableYield has no effect: the first
// return ends the run and the 5 is not reached.
TEST(ScriptThreadTest, WithoutThreadingReturnDoesNotYield) {
  TestReader reader;
  TestHost host;
  host.Install(reader);
  reader.SetThreaded(false);
  ASSERT_TRUE(reader.LoadInline("EnableYield(); return 4; return 5;"));
  EXPECT_EQ(Describe(reader.Run()), "I:4");
  EXPECT_TRUE(reader.IsFinished());
}

// The programs cover an endless loop, endless recursion and a loop after a finished one. The stop
// is a quiet end with no value and no dialog.
TEST(ScriptThreadTest, StopRequestsEndLoopsAndRecursion) {
  const char* programs[] = {
      "while (1) { tick(); }",
      "int r(int n) { tick(); return r(n + 1); } r(0);",
      "for (;;) { int q; q = 1; tick(); break; } while (1) tick();",
  };
  for (bool threaded : {false, true}) {
    for (const char* program : programs) {
      TestReader reader;
      TestHost host;
      // Has to stay below the 256 nested calls a script may make, or the recursive program would
      // fail with a stack overflow before the stop comes.
      host.stopAfterTicks = 40;
      host.Install(reader);
      reader.SetThreaded(threaded);
      ASSERT_TRUE(reader.LoadInline(program));
      EXPECT_EQ(Describe(reader.Run()), "V") << program;
      // Exactly 40: the script notices the request before it gets to another tick.
      EXPECT_EQ(host.ticks, 40) << program;
      EXPECT_TRUE(reader.IsFinished());
      EXPECT_TRUE(reader.dialogs.empty()) << program;
    }
  }
}

// The program's quit request (a termination signal sets it) stops every running script, on
// whatever thread, as its own stop request would.
TEST(ScriptThreadTest, TheProgramsQuitRequestStopsEveryRun) {
  for (bool threaded : {false, true}) {
    // The request is one flag for the whole process. Left over from the round before, it would end
    // both scripts at once and the test would prove nothing.
    platform::ClearQuitRequest();
    TestReader other;
    TestHost otherHost;
    otherHost.Install(other);
    // Runs without a script thread of its own, but on the test's extra thread, so that two readers
    // are looping at the same time when the request arrives.
    other.SetThreaded(false);
    ASSERT_TRUE(other.LoadInline("int i = 0; while (1) { i = i + 1; }"));
    std::string otherResult;
    std::thread elsewhere([&] { otherResult = Describe(other.Run()); });

    TestReader reader;
    TestHost host;
    host.Install(reader);
    reader.SetThreaded(threaded);
    ASSERT_TRUE(reader.LoadInline("while (1) { }"));
    std::thread quit([] {
      // Gives both loops time to get going. The request must come from a third thread, because the
      // test's own thread is held in Run until it is made.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      platform::RequestQuit();
    });
    EXPECT_EQ(Describe(reader.Run()), "V");
    EXPECT_TRUE(reader.IsFinished());
    EXPECT_TRUE(reader.dialogs.empty());
    quit.join();
    // The other thread writes otherResult, so it may be read only after this join.
    elsewhere.join();
    EXPECT_EQ(otherResult, "V");
    EXPECT_TRUE(other.dialogs.empty());
  }
  // Tests that run later in the same process would otherwise be stopped at once.
  platform::ClearQuitRequest();
}

TEST(ScriptHostileTest, LimitsGiveScriptErrors) {
  // Builds parameters p0 to p31 and 32 arguments of 1, so the call at the limit returns p0 + p31 =
  // 2. One more argument breaks the bound, for a host function too.
  std::string params, args33, args32;
  for (int i = 0; i < 32; ++i) {
    params += std::string(i ? ", " : "") + "int p" + std::to_string(i);
    args32 += std::string(i ? ", " : "") + "1";
  }
  args33 = args32 + ", 1";
  EXPECT_EQ(RunInline("int f(" + params + ") { return p0 + p31; } return f(" + args32 + ");"), "I:2");
  EXPECT_EQ(RunInline("return hostSum(" + args33 + ");"), "E:Too many arguments (>32) in function call");
  // d(n) needs n + 1 calls in progress at once. d(255) fills the 256 allowed and returns 255;
  // d(256) would need a 257th.
  const char* depth = "int d(int n) { if (n == 0) return 0; return 1 + d(n - 1); } return d(";
  EXPECT_EQ(RunInline(std::string(depth) + "255);"), "I:255");
  EXPECT_EQ(RunInline(std::string(depth) + "256);"), "E:Stack overflow: more than 256 function iterations");
  // The length doubles from 1, so 22 rounds reach 4194304, which is still allowed, and the 23rd
  // fails.
  EXPECT_EQ(RunInline("string s = \"x\"; while (1) { s = s + s; }"), "E:String too long (more than 4194304 bytes)");
  EXPECT_EQ(RunInline("string s = \"x\"; while (1) { s += s; }"), "E:String too long (more than 4194304 bytes)");
}

TEST(ScriptHostileTest, HugeProgramsAreRefused) {
  // 1100 * 1024 semicolons are 1126400 tokens, more than the limit of 1048576. The L: marks a
  // refusal at load, before anything runs.
  EXPECT_EQ(RunInline(std::string(1100 * 1024, ';')), "L:Script too large: more than 1048576 tokens");
}

TEST(ScriptHostileTest, DeepNestingIsAnErrorNotACrash) {
  // Far above the nesting bound, yet small enough to load: even the longest program, the chain of
  // ifs with four tokens each, stays below the token limit. The error therefore comes from the
  // run.
  const int n = 100000;
  std::string parens = "return " + std::string(n, '(') + "1" + std::string(n, ')') + ";";
  EXPECT_EQ(RunInline(parens), "E:Too many nested blocks (>3000)");
  std::string blocks = std::string(n, '{') + std::string(n, '}');
  EXPECT_EQ(RunInline(blocks), "E:Too many nested blocks (>3000)");
  // A block that is only skipped counts its nesting like one that is run.
  std::string skipped = "if (0) " + std::string(n, '{') + std::string(n, '}');
  EXPECT_EQ(RunInline(skipped), "E:Too many nested blocks (>3000)");
  // There are no braces here: each if is the body of the one before, and that nesting counts as
  // well.
  std::string ifs;
  for (int i = 0; i < n; ++i) ifs += "if (1) ";
  EXPECT_EQ(RunInline(ifs + "return 1;"), "E:Too many nested blocks (>3000)");
}

TEST(VariableStackTest, ScopesAreCaseSensitiveAndRefuseDuplicates) {
  VariableStack scope;
  // The last argument is the number of elements. With 0 the variable is a scalar and uses value;
  // with more it is an array and uses elements, each with the declared type.
  ASSERT_NE(scope.AddVariable("Count", kScriptInt, 0), nullptr);
  ASSERT_NE(scope.AddVariable("count", kScriptFloat, 3), nullptr);
  EXPECT_EQ(scope.Find("Count")->value.type, kScriptInt);
  EXPECT_EQ(scope.Find("count")->elementCount, 3);
  EXPECT_EQ(scope.Find("count")->elements[2].type, kScriptFloat);
  try {
    scope.AddVariable("Count", kScriptInt, 0);
    FAIL();
  } catch (const ErrorMsg& e) {
    EXPECT_STREQ(e.message, "Variable 'Count' already in stack");
  }
}

TEST(ScriptArgumentTest, Accessors) {
  ScriptArgument a;
  // 16777217 is the first whole number a single-precision float cannot hold, so GetFloat gives
  // 16777216.
  a.SetInt((1 << 24) + 1);
  EXPECT_EQ(a.GetFloat(), 16777216.0f);
  EXPECT_EQ(a.GetString(), nullptr);
  ScriptArgument f;
  f.type = kScriptFloat;
  ScriptArgument tenth;
  tenth.SetDouble(0.1);
  // The target keeps its Float type and takes the number rounded to single precision. The expected
  // value is therefore 0.1f widened to double, which differs from 0.1.
  f.ConvertFrom(tenth);
  EXPECT_EQ(f.floatValue, static_cast<double>(0.1f));
  ScriptArgument s1, s2;
  s1.SetString("abc");
  s2.SetString("abc");
  EXPECT_TRUE(s1.Equals(s2));
  s2.SetString("ABC");
  EXPECT_FALSE(s1.Equals(s2));
  EXPECT_FALSE(a.Equals(tenth));
}

}  // namespace

#include "core/File.h"

namespace {

TEST(VariableStackTest, SavedFormRoundTrips) {
  VariableStack scope;
  ScriptStackVariable* a = scope.AddVariable("a", kScriptInt, 3);
  // Element 1 is left alone and has to be saved as 0.
  a->elements[0].intValue = 7;
  a->elements[2].intValue = -1;
  scope.AddVariable("f", kScriptFloat, 0)->value.floatValue = 2.5;
  ScriptStackVariable* s = scope.AddVariable("s", kScriptString, 2);
  s->elements[1].text = "two";
  scope.AddVariable("v", kScriptVoid, 0);
  File file;
  ASSERT_TRUE(file.CreateInMemory(256));
  ASSERT_TRUE(scope.Save(file));
  const uint8_t* bytes = file.GetBuffer();
  // count 4, then "a": length 1, 'a', element count 3, type 1, three 32-bit values.
  const uint8_t expected[] = {4, 0, 0, 0, 1, 0, 0, 0, 'a', 3, 0, 0, 0, 1, 7, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  // Guards the comparison below, which reads this many bytes from the buffer. Only the start of
  // the saved form is compared; the other variables are checked by loading them.
  ASSERT_GE(file.GetCurrentSize(), static_cast<int32_t>(sizeof expected));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), sizeof expected),
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));
  // Saving leaves the file position at the end, so loading needs it set back to the start.
  ASSERT_TRUE(file.Seek(0));
  VariableStack loaded;
  // Load replaces what the scope held and does not add to it, so this variable must be gone
  // afterwards.
  loaded.AddVariable("stale", kScriptInt, 0);
  ASSERT_TRUE(loaded.Load(file));
  EXPECT_EQ(loaded.GetCount(), 4);
  EXPECT_EQ(loaded.Find("stale"), nullptr);
  EXPECT_EQ(loaded.Find("a")->elementCount, 3);
  EXPECT_EQ(loaded.Find("a")->elements[2].intValue, -1);
  EXPECT_EQ(loaded.Find("f")->value.floatValue, 2.5);
  EXPECT_EQ(loaded.Find("s")->elements[0].text.GetLength(), 0);
  EXPECT_STREQ(loaded.Find("s")->elements[1].text.CStr(), "two");
  EXPECT_EQ(loaded.Find("v")->value.type, kScriptVoid);
}

// The elements of a Void array take no bytes: such an array saved last loads back.
TEST(VariableStackTest, VoidArraySavedLastLoadsBack) {
  VariableStack scope;
  // Nothing follows the array's header in the file. A check of the 5 elements against the bytes
  // that remain would wrongly refuse it.
  scope.AddVariable("z", kScriptVoid, 5);
  File file;
  ASSERT_TRUE(file.CreateInMemory(64));
  ASSERT_TRUE(scope.Save(file));
  ASSERT_TRUE(file.Seek(0));
  VariableStack loaded;
  ASSERT_TRUE(loaded.Load(file));
  ASSERT_NE(loaded.Find("z"), nullptr);
  EXPECT_EQ(loaded.Find("z")->elementCount, 5);
}

// The names of a saved scope of Int scalars, in the order they were written.
std::vector<std::string> SavedNames(VariableStack& scope) {
  File file;
  EXPECT_TRUE(file.CreateInMemory(256));
  EXPECT_TRUE(scope.Save(file));
  const uint8_t* p = file.GetBuffer();
  auto read32 = [&p]() {
    int32_t v;
    // Copied and not read through a cast pointer, because after a name of odd length the value may
    // lie at an unaligned address.
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
  };
  std::vector<std::string> names;
  for (int32_t n = read32(); n > 0; --n) {
    const int32_t length = read32();
    names.emplace_back(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
    p += length;
    // Arrays would break the walk: only one 32-bit value is passed over per variable, so a larger
    // count would leave p in the middle of the data.
    EXPECT_EQ(read32(), 0);   // element count
    EXPECT_EQ(*p++, kScriptInt);
    read32();                 // the value
  }
  return names;
}

// Int scalars saved in the given order, each holding its position.
std::vector<uint8_t> SavedScope(const std::vector<std::string>& names) {
  std::vector<uint8_t> bytes;
  auto put32 = [&bytes](int32_t v) {
    // Writes the low byte first, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  put32(static_cast<int32_t>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    put32(static_cast<int32_t>(names[i].size()));
    bytes.insert(bytes.end(), names[i].begin(), names[i].end());
    put32(0);
    bytes.push_back(kScriptInt);
    // The position serves as the value so that a test can tell which of two equal names was kept.
    put32(static_cast<int32_t>(i));
  }
  return bytes;
}

// False means that the memory file could not be made or that Load returned false; bad data makes
// Load throw instead. The position must go back to 0 after the write.
bool LoadScope(VariableStack& scope, const std::vector<uint8_t>& bytes) {
  File file;
  if (!file.CreateInMemory(256)) return false;
  file.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  file.Seek(0);
  return scope.Load(file);
}

// A scope keeps its variables in the name map: saved grouped by first character in
// ascending order, within a group in the order they were declared (not alphabetically).
TEST(VariableStackTest, SavesInTheNameMapsOrder) {
  VariableStack scope;
  for (const char* name : {"b2", "a", "B", "b1", "a0", "Z", "_u", "1x", "bb"})
    ASSERT_NE(scope.AddVariable(name, kScriptInt, 0), nullptr) << name;
  EXPECT_EQ(scope.GetCount(), 9);
  // First characters are in the order 1, B, Z, _, a, b of their character codes, so capitals come
  // before small letters. In the last group b2 stays ahead of b1 because it was declared first.
  EXPECT_EQ(SavedNames(scope), (std::vector<std::string>{"1x", "B", "Z", "_u", "a", "a0", "b2", "b1", "bb"}));
  std::vector<std::string> visited;
  scope.ForEach([&visited](ScriptStackVariable& v) { visited.emplace_back(v.name.CStr()); });
  EXPECT_EQ(visited, SavedNames(scope));

  // The reader's globals are such a scope.
  TestReader reader;
  TestHost host;
  host.Install(reader);
  reader.SetThreaded(false);
  ASSERT_TRUE(reader.LoadInline("int zeta; int b2; int alpha; int b1; int Beta; b1 = 3;"));
  reader.Run();
  // Assigning to b1 does not move it: its place comes from the declaration alone.
  EXPECT_EQ(SavedNames(reader.GetGlobals()), (std::vector<std::string>{"Beta", "alpha", "b2", "b1", "zeta"}));
}

// A saved scope in any order loads whole; saved again it comes out in the map's order.
TEST(VariableStackTest, LoadsAnyOrderAndSavesItsOwn) {
  VariableStack scope;
  // The name a is at positions 2 and 5, so six saved entries make five variables and a ends up
  // with 5. Count and count stay separate, with 3 and 4.
  ASSERT_TRUE(LoadScope(scope, SavedScope({"b1", "b2", "a", "Count", "count", "a"})));
  EXPECT_EQ(scope.GetCount(), 5);
  // A name saved twice keeps its first place and its last value.
  EXPECT_EQ(scope.Find("a")->value.intValue, 5);
  EXPECT_EQ(scope.Find("Count")->value.intValue, 3);
  EXPECT_EQ(scope.Find("count")->value.intValue, 4);
  EXPECT_EQ(SavedNames(scope), (std::vector<std::string>{"Count", "a", "b1", "b2", "count"}));
  // Loaded again from its own bytes, the scope saves the same bytes.
  File first, second;
  ASSERT_TRUE(first.CreateInMemory(256));
  ASSERT_TRUE(second.CreateInMemory(256));
  ASSERT_TRUE(scope.Save(first));
  first.Seek(0);
  VariableStack again;
  ASSERT_TRUE(again.Load(first));
  ASSERT_TRUE(again.Save(second));
  ASSERT_EQ(first.GetCurrentSize(), second.GetCurrentSize());
  // One load and save puts the variables into the map's order, and a further round changes
  // nothing.
  EXPECT_EQ(std::memcmp(first.GetBuffer(), second.GetBuffer(), static_cast<size_t>(first.GetCurrentSize())), 0);
  // A saved name is compared whole, zero bytes included.
  VariableStack zeros;
  // The length is given because a string made from the literal alone would end at the zero byte.
  ASSERT_TRUE(LoadScope(zeros, SavedScope({"a", std::string("a\0b", 3)})));
  EXPECT_EQ(zeros.GetCount(), 2);
  // A comparison that stopped at the zero byte would take both names for a, and the second entry
  // would have left 1 here.
  EXPECT_EQ(zeros.Find("a")->value.intValue, 0);
}

// A saved name that no scope can hold (it begins with a control character or a byte above
// 127) is passed over; the other variables load, and lookups of such names find nothing.
TEST(VariableStackTest, NamesTheMapCannotHoldAreSkipped) {
  VariableStack scope;
  // The bytes of a skipped variable still have to be read past, or the entry fine after it could
  // not be loaded.
  ASSERT_TRUE(LoadScope(scope, SavedScope({"ok", "\tbad", "\xE9t\xE9", "fine"})));
  EXPECT_EQ(SavedNames(scope), (std::vector<std::string>{"fine", "ok"}));
  EXPECT_EQ(scope.Find("\tbad"), nullptr);
  EXPECT_EQ(scope.Find(""), nullptr);
  try {
    // Adding such a name directly throws, while loading passes over it. The byte 0xE9 is 233,
    // which as a signed char is 233 - 256 = -23, the number in the message.
    scope.AddVariable("\xE9", kScriptInt, 0);
    ADD_FAILURE();
  } catch (const ErrorMsg& e) {
    EXPECT_STREQ(e.message, "Character in name string out of range: -23");
  }
  // The failed addition left the scope as it was.
  EXPECT_EQ(scope.GetCount(), 2);
}

// Bad data makes Load throw instead of returning false. An element count just one above 1048576 is
// refused like the largest 32-bit one.
TEST(VariableStackTest, BadSavedDataIsAnErrorOfTheFile) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0, 0, 0, 9}, "ScriptStackVariable: Wrong variable data type"},
      {{1, 0, 0, 0, 1, 0, 0, 0, 'x', 0xFF, 0xFF, 0xFF, 0x7F, 1}, "ScriptStackVariable: Invalid element count 2147483647"},
      {{0xFF, 0xFF, 0xFF, 0x7F}, "VariableStack: Invalid variable count 2147483647"},
      // A Void array takes no bytes, but its size is capped all the same.
      {{1, 0, 0, 0, 1, 0, 0, 0, 'x', 0xFF, 0xFF, 0xFF, 0x7F, 0}, "ScriptStackVariable: Invalid element count 2147483647"},
      {{1, 0, 0, 0, 1, 0, 0, 0, 'x', 1, 0, 0x10, 0, 0}, "ScriptStackVariable: Invalid element count 1048577"},
  };
  for (const Case& c : cases) {
    File file;
    ASSERT_TRUE(file.CreateInMemory(64));
    file.Write(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    file.Seek(0);
    VariableStack scope;
    try {
      scope.Load(file);
      ADD_FAILURE() << c.message;
    } catch (const ErrorMsg& e) {
      // Searched for within the text, so words around the message do not matter.
      EXPECT_NE(std::string(e.message).find(c.message), std::string::npos) << e.message;
    }
  }
}

}  // namespace

#include "core/ThreadContainer.h"

namespace {

TEST(ScriptThreadTest, PoolThreadsRunYieldAndStop) {
  // Declared outside the loop so that it outlives the readers, and so that each round after the
  // first finds the pool as the readers before it left it.
  ThreadContainer pool;
  for (int round = 0; round < 3; ++round) {
    TestReader reader;
    TestHost host;
    host.Install(reader);
    reader.SetWorkerPool(&pool);
    ASSERT_TRUE(reader.LoadInline("int n = 1; EnableYield(); return n; n = 2; EnableYield(); return n; return 3;"));
    EXPECT_EQ(Describe(reader.Run()), "I:1");
    EXPECT_EQ(Describe(reader.Run()), "I:2");
    if (round == 1) {
      // Ends a script that is suspended at its second yield. The round after this one shows that
      // the pool still works.
      reader.StopThread();
      EXPECT_TRUE(reader.IsFinished());
      continue;
    }
    EXPECT_EQ(Describe(reader.Run()), "I:3");
    EXPECT_TRUE(reader.IsFinished());
    // The run after this reset stops at its first yield, so the reader is destroyed while its
    // script is suspended. The pool must cope with that before the next round and before all
    // threads are finished below.
    reader.Reset();
    EXPECT_EQ(Describe(reader.Run()), "I:1");
  }
  pool.FinishAllThreads();
}

}  // namespace

namespace {

// An error that is not thrown is shown (logged without a window) and ends the run quietly.
TEST(ScriptErrorTextTest, ErrorsThatAreNotThrownEndTheRun) {
  TestReader reader;
  TestHost host;
  host.Install(reader);
  reader.SetThreaded(false);
  // With this off even an unthreaded run returns normally after an error: the text goes to the
  // log, and the value is empty because return 5 is not reached.
  reader.SetErrorsThrow(false);
  ASSERT_TRUE(reader.LoadInline("int a = 1 / 0; return 5;"));
  EXPECT_EQ(Describe(reader.Run()), "V");
  EXPECT_TRUE(reader.IsFinished());
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Script error: file:'*inline*', line: 1: Integer division by zero"),
            std::string::npos);
  // The same program is run again on a script thread. There the error does not go to the reader's
  // dialogs either, unlike with throwing left on.
  reader.SetThreaded(true);
  reader.Reset();
  EXPECT_EQ(Describe(reader.Run()), "V");
  EXPECT_TRUE(reader.dialogs.empty());
}

}  // namespace
