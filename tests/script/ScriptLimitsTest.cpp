// Hostile scripts against the interpreter's bounds: nesting inside expressions. Each ends in
// a script error that names the file and the line, or in the right value, never in a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace {

std::string Nest(const std::string& open, const std::string& inner, const std::string& close, int depth) {
  std::string out;
  out.reserve((open.size() + close.size()) * static_cast<size_t>(depth) + inner.size());
  for (int i = 0; i < depth; ++i) out += open;
  out += inner;
  for (int i = 0; i < depth; ++i) out += close;
  return out;
}

// The program's outcome: "I:..." and the like, or "E:" and the error's full text.
std::string Outcome(const std::string& program, bool compiling, bool threaded) {
  TestReader reader;
  TestHost host;
  host.Install(reader);
  reader.SetThreaded(threaded);
  reader.SetCompiling(compiling);
  if (!reader.LoadInline(program.c_str(), "deep.scr")) return "L:" + (reader.dialogs.empty() ? "" : reader.dialogs[0]);
  try {
    ScriptArgument value = reader.Run();
    if (threaded && reader.HasError()) return "E:" + (reader.dialogs.empty() ? "" : reader.dialogs[0]);
    return Describe(value);
  } catch (const ErrorMsg& e) {
    return std::string("E:") + e.message;
  }
}

// Calls nested in their arguments (built-in, script and host functions), parentheses and
// indices inside them, in every kind of statement: the nesting bound ends the run with a
// script error of the statement's file and line, compiled and on the tokens, on the calling
// thread and on a script thread.
TEST(ScriptNestingTest, DeepExpressionsAreAScriptErrorNotACrash) {
  const int n = 6000;
  const std::vector<std::string> programs = {
      "int x = " + Nest("abs(", "1", ")", n) + ";",
      "int f(int a) { return a; }\r\nint x = " + Nest("f(", "1", ")", n) + ";",
      "int x = " + Nest("hostSum(1, ", "1", ")", n) + ";",
      "int x = " + Nest("abs((", "1", "))", n) + ";",
      "int x = " + Nest("1 + abs(2 * ", "1", ")", n) + ";",
      "int a[2];\r\nint x = " + Nest("a[", "0", "]", n) + ";",
      "int a[2];\r\nint x = " + Nest("abs(a[", "0", "])", n) + ";",
      "int x;\r\nx = " + Nest("int(", "1", ")", n) + ";",
      "if (" + Nest("abs(", "1", ")", n) + ") return 1;",
      "int x;\r\nwhile (" + Nest("abs(", "x", ")", n) + ") x = 0;",
      "int f() {\r\n  return " + Nest("abs(", "1", ")", n) + ";\r\n}\r\nreturn f();",
      "return 1 && " + Nest("abs(", "1", ")", n) + ";",
  };
  for (const std::string& program : programs) {
    // The line of the statement that nests too deeply.
    const std::string line = program.find("\r\n") == std::string::npos ? "1" : "2";
    for (bool compiling : {true, false}) {
      for (bool threaded : {false, true}) {
        const std::string outcome = Outcome(program, compiling, threaded);
        const std::string expected = "E:file:'deep.scr', line: " + line + ": Too many nested blocks (>3000)\n";
        EXPECT_EQ(outcome.substr(0, expected.size()), expected)
            << program.substr(0, 60) << " compiling " << compiling << " threaded " << threaded;
      }
    }
  }
}

// Below the bound, nesting works and gives the value.
TEST(ScriptNestingTest, ModerateNestingRuns) {
  for (bool compiling : {true, false}) {
    EXPECT_EQ(Outcome("return " + Nest("abs(", "-2", ")", 200) + ";", compiling, false), "F:2");
    EXPECT_EQ(Outcome("int f(int a) { return a + 1; } return " + Nest("f(", "0", ")", 200) + ";", compiling, false),
              "I:200");
    EXPECT_EQ(Outcome("int a[3]; a[1] = 1; return " + Nest("a[", "1", "]", 200) + ";", compiling, false), "I:1");
    EXPECT_EQ(Outcome("return " + Nest("hostSum(1, ", "1", ")", 200) + ";", compiling, true), "I:201");
  }
}

}  // namespace
