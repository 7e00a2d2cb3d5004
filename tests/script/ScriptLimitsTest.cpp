// Hostile scripts against the interpreter's bounds: nesting inside expressions, the length
// of strings, and expressions of very many terms. Each ends in a script error that names the
// file and the line, or in the right value, never in a crash or an exhausted heap.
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

// "a op1 b op2 c ..." of n terms.
std::string Terms(int n, const std::string& term, const std::vector<std::string>& operators) {
  std::string out;
  out.reserve(static_cast<size_t>(n) * (term.size() + 4));
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += " " + operators[static_cast<size_t>(i) % operators.size()] + " ";
    out += term;
  }
  return out;
}

// The operator passes in the token executor (a parenthesised operand keeps a statement off
// the plans) give the plans' results and report the same first error.
TEST(ScriptLongExpressionTest, PassesKeepTheirOrderAndErrors) {
  struct Case {
    const char* program;
    const char* expected;
  };
  const Case cases[] = {
      {"return `2` + 3 * 4;", "I:14"},
      {"return `8` - 2 - 1;", "I:5"},
      {"return `6` & 3 | 8;", "I:10"},
      {"return 6 | 3 & `8`;", "I:0"},
      {"return `2` & 1 == 1;", "I:0"},
      {"return - - `3`;", "I:3"},
      {"return !-`0` + ~`5`;", "I:-5"},
      {"return +`4` - -2;", "I:6"},
      {"int a; int b; a = b = `4`; return a * 10 + b;", "I:44"},
      {"int x = 5; int y; y = x++ + x + `0`; return y * 100 + x;", "I:1006"},
      {"int x = 5; int y; y = ++x + `0`; return y * 100 + x;", "I:606"},
      {"int x = 2; x += `3` * 2; return x;", "I:8"},
      {"float f = 1; f *= `2` + 0.5; return f;", "F:2.5"},
      {"string s = \"ab\"; s[0] = `65`; return s;", "S:Ab"},
      {"return \"a\" + `\"b\"` + \"c\";", "S:abc"},
      {"return `\"a\"` + \"\" + \"\" + \"b\" == \"ab\";", "I:1"},
      {"return strlen(\"a\\0b\" + `\"\\0\"` + \"c\");", "I:5"},
      {"return \"a\" + `\"b\"` + 1;", "E:String Operator '+' can only operate on 'String'"},
      {"return \"a\" + `\"b\"` - \"c\";", "E:Operator '-' not applicable on 'String'"},
      {"return \"a\" + `\"b\"` + \"c\" * 2;", "E:Operator '*' not applicable on 'String'"},
      {"return 1 + `2` +;", "E:No R-value for '+'"},
      {"return * `2`;", "E:No L-value for operator '*'"},
      {"return `1` / 0 + \"a\";", "E:Integer division by zero"},
      {"return \"a\" + `1` / 0;", "E:Integer division by zero"},
      {"return `1` + \"a\" == 1 / 0;", "E:Integer division by zero"},
      {"return `1` ? 2;", "E:Unknown operator '?'"},
      {"return `1` 2;", "E:Invalid statement. Missing ';' ?"},
      {"int x = 1; x = x + `1` = 3;", "E:Invalid L-value for '='"},
      {"`5`++;", "E:Invalid L-value for '++'"},
      {"int x; int y = !x++ + `1`; return y * 10 + x;", "I:21"},
  };
  for (const Case& c : cases) {
    // Each pair of ` marks one literal: in parentheses it keeps the statement off the plans,
    // without them the statement runs as a plan.
    std::string tokens, plain;
    bool open = true;
    for (const char* p = c.program; *p; ++p) {
      if (*p == '`') {
        tokens += open ? '(' : ')';
        open = !open;
      } else {
        tokens += *p;
        plain += *p;
      }
    }
    for (const std::string& program : {tokens, plain}) {
      for (bool compiling : {true, false}) {
        std::string outcome = Outcome(program, compiling, false);
        if (outcome.rfind("E:", 0) == 0) outcome = "E:" + BareMessage(outcome.c_str() + 2);
        EXPECT_EQ(outcome, c.expected) << program;
      }
    }
  }
}

// Long expressions, each kind of pass over a long list: sums and products, unary chains,
// assignment chains, and an error behind all the terms.
TEST(ScriptLongExpressionTest, LongExpressionsGiveTheirValue) {
  const int n = 50000;
  struct Case {
    std::string program;
    std::string expected;
  };
  std::string minuses, nots;
  for (int i = 0; i < n + 1; ++i) minuses += "- ";
  for (int i = 0; i < n; ++i) nots += "! ";
  std::string chain = "int x; int y = 2; x = ";
  for (int i = 0; i < n; ++i) chain += "y = ";
  const std::vector<Case> cases = {
      {"int x = " + Terms(4 * n, "1", {"+"}) + "; return x;", "I:200000"},
      {"return " + Terms(n, "3", {"+", "*", "-", "/"}) + ";", "I:100000"},
      {"return " + Terms(n, "1", {"==", "<", "&", "|", ">="}) + ";", "I:1"},
      {"return " + minuses + "1;", "I:-1"},
      {"return " + nots + "5;", "I:1"},
      {chain + "7; return x * 10 + y;", "I:77"},
      {"string s = \"\"; s = " + Terms(n, "\"ab\"", {"+"}) + "; return strlen(s);", "I:100000"},
      {"return " + Terms(n, "1", {"+"}) + " +;", "E:No R-value for '+'"},
      {"return " + Terms(n, "1", {"+"}) + " + 1 / 0;", "E:Integer division by zero"},
  };
  for (const Case& c : cases) {
    // Statements this long are never plans: compiled or not, they run on the tokens alike.
    for (bool compiling : {true, false}) {
      std::string outcome = Outcome(c.program, compiling, false);
      if (outcome.rfind("E:", 0) == 0) outcome = "E:" + BareMessage(outcome.c_str() + 2);
      EXPECT_EQ(outcome, c.expected) << c.program.substr(0, 60);
      if (&c != &cases[0]) break;
    }
  }
}

// The passes' work grows with the number of terms, not with its square: a list twice as
// long takes at most about twice the steps (removing operators from the middle of the list
// one at a time would take four times the steps).
TEST(ScriptLongExpressionTest, EvaluationWorkIsLinearInTheTerms) {
  auto steps = [](const std::string& program) {
    TestReader reader;
    TestHost host;
    host.Install(reader);
    reader.SetThreaded(false);
    EXPECT_TRUE(reader.LoadInline(program.c_str()));
    reader.Run();
    EXPECT_FALSE(reader.HasError());
    return reader.GetExpressionSteps();
  };
  const std::vector<std::vector<std::string>> mixes = {
      {"+"}, {"+", "*", "-", "/"}, {"==", "<", "&", "|", ">="}, {"+", "-", "*", "<", "==", "&"}};
  for (const std::vector<std::string>& operators : mixes) {
    const uint64_t small = steps("int x = " + Terms(10000, "3", operators) + ";");
    const uint64_t large = steps("int x = " + Terms(20000, "3", operators) + ";");
    EXPECT_GT(small, 10000u) << operators[0];
    EXPECT_LT(small, 10000u * 16) << operators[0];
    EXPECT_LT(static_cast<double>(large), 2.1 * static_cast<double>(small)) << operators[0];
  }
  std::string chainSmallText = "int y; int x = ", chainLargeText = chainSmallText, minusSmallText, minusLargeText;
  for (int i = 0; i < 10000; ++i) chainSmallText += "y = ", minusSmallText += "- ";
  for (int i = 0; i < 20000; ++i) chainLargeText += "y = ", minusLargeText += "- ";
  const uint64_t chainSmall = steps(chainSmallText + "1;"), chainLarge = steps(chainLargeText + "1;");
  EXPECT_LT(static_cast<double>(chainLarge), 2.1 * static_cast<double>(chainSmall));
  const uint64_t minusSmall = steps("int x = " + minusSmallText + "1;"), minusLarge = steps("int x = " + minusLargeText + "1;");
  EXPECT_LT(static_cast<double>(minusLarge), 2.1 * static_cast<double>(minusSmall));
}

// Every way a script builds a String stops at 4 MiB with a script error: a character
// replaced by a string (the variable itself included), concatenation, the built-ins and
// conversions on a host's longer String, a file read whole, a literal in the program text.
TEST(ScriptStringLimitTest, EveryBuiltStringStopsAtTheLimit) {
  const std::string tooLong = "E:String too long (more than 4194304 bytes)";
  WriteWholeFileForTest("large.txt", std::string((4 << 20) + 1, 'x'));
  WriteWholeFileForTest("limit.txt", std::string(4 << 20, 'y'));
  struct Case {
    std::string program;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"string t = \"ab\"; while (1) { t[1] = t; }", tooLong},
      {"string t = \"ab\"; while (1) t[0] = t;", tooLong},
      {"string t = \"ab\"; string u; while (1) { u = t; t[1] = u + u; }", tooLong},
      {"string t = \"ab\"; while (1) { t[1] += t; }", tooLong},
      {"string s = \"x\"; while (1) { s = s + s; }", tooLong},
      {"string s = \"x\"; while (1) { s += s; }", tooLong},
      {"string s = \"x\"; while (1) { s = s + (s); }", tooLong},
      {"string s = \"ab\"; s[0] = big;", tooLong},
      {"return big + \"\";", tooLong},
      {"return \"\" + big;", tooLong},
      {"string s; s += big;", tooLong},
      {"return string(big);", tooLong},
      {"return strtrim(big, 0, 5000000);", tooLong},
      {"return LoadString(\"large.txt\");", tooLong},
      // Up to the limit itself strings are built.
      {"return strlen(strtrim(big, 1, 4194304));", "I:4194304"},
      {"return strlen(LoadString(\"limit.txt\"));", "I:4194304"},
      {"string s = \"x\"; int i; while (i < 22) { s += s; i++; } return strlen(s);", "I:4194304"},
      {"string t = \"ab\"; while (strlen(t) < 2000000) { t[1] = t; } return strlen(t);", "I:2097153"},
  };
  for (const Case& c : cases) {
    TestReader reader;
    TestHost host;
    host.variables["big"].SetString(String(std::string((4 << 20) + 1, 'b').c_str()));
    host.Install(reader);
    reader.SetThreaded(false);
    ASSERT_TRUE(reader.LoadInline(c.program.c_str(), "strings.scr")) << c.program;
    std::string outcome;
    try {
      outcome = Describe(reader.Run());
      if (outcome.size() > 20) outcome = "S:(" + std::to_string(outcome.size() - 2) + " bytes)";
    } catch (const ErrorMsg& e) {
      EXPECT_EQ(std::string(e.message).rfind("file:'strings.scr', line: 1: ", 0), 0u) << e.message;
      outcome = "E:" + BareMessage(e.message);
    }
    EXPECT_EQ(outcome, c.expected) << c.program;
  }
}

TEST(ScriptStringLimitTest, ALongerLiteralFailsTheLoad) {
  TestReader reader;
  const std::string program = "int a;\r\nstring s = \"" + std::string((4 << 20) + 1, 'q') + "\";";
  EXPECT_FALSE(reader.LoadInline(program.c_str(), "literal.scr"));
  ASSERT_EQ(reader.dialogs.size(), 1u);
  EXPECT_EQ(reader.dialogs[0].rfind("file:'literal.scr', line: 2: String too long (more than 4194304 bytes)", 0), 0u)
      << reader.dialogs[0].substr(0, 100);
  TestReader fits;
  EXPECT_TRUE(fits.LoadInline(("string s = \"" + std::string(4 << 20, 'q') + "\";").c_str()));
}

}  // namespace

namespace {

// A function of 300,000 parameters: its declaration checks each parameter's name against the
// others without comparing every pair (which took minutes at this size), and the program
// runs on. Calls of the function and the others around it keep their meaning.
TEST(ScriptLongDeclarationTest, AFunctionOfVeryManyParametersLoadsAndRuns) {
  const int n = 300000;
  for (const bool duplicate : {false, true}) {
    std::string program = "int f(";
    for (int i = 0; i < n; ++i) program += (i ? ", int p" : "int p") + std::to_string(duplicate && i == n - 1 ? 7 : i);
    program += ") { return 1; }\r\nint g(int a, int b) { return a - b; }\r\nreturn g(9, 2);";
    TestReader reader;
    TestHost host;
    host.Install(reader);
    reader.SetThreaded(false);
    ASSERT_TRUE(reader.LoadInline(program.c_str(), "long.scr")) << duplicate;
    EXPECT_EQ(Describe(reader.Run()), "I:7") << duplicate;
    EXPECT_FALSE(reader.HasError()) << duplicate;
  }
}

}  // namespace
