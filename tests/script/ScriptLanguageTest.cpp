/*
 * Runs short script programs through RunInline and compares the text form of each outcome with a
 * fixed string. The prefix gives the kind of outcome: I:, F: and S: carry an int, float or string
 * value, a bare V means no value, L: is a failure to load the source and E: an error while running
 * it. Most tests hand a table of programs to RunTable; the others call RunInline directly, where
 * they assemble long names, check which host calls were made or write files first. Messages and
 * number formats are matched exactly, so rewording an interpreter message fails rows here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace {

// Holds bare pointers and owns no text, so both strings must live until RunTable returns.
struct Case {
  const char* program;
  const char* expected;
};

// EXPECT_EQ rather than ASSERT_EQ lets the remaining rows run after a mismatch. Every row fails at
// this same source line, so the program text is added to the message to tell which one it was.
void RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(RunInline(c.program), c.expected) << "program: " << c.program;
}

TEST(ScriptLexerTest, TokensAndLiterals) {
  RunTable({
      {"return 1e+5;", "F:100000"},
      {"return 1E-3;", "F:0.001"},
      {"return 1e5e3;", "E:Invalid statement. Missing ';' ?"},
      {"return 1.2.3;", "F:1.2"},
      {"return 5e;", "F:5"},
      {"return 0x10;", "E:Unknown variable 'x10'"},
      {"return 42;", "I:42"},
      {"return 99999999999;", "I:-2147483648"},
      {"return \"a\\\"b\";", "S:a\"b"},
      {"return \"x\\ty\";", "S:xty"},
      {"return \"a\\nb\";", "S:a\nb"},
      {"return strlen(\"a\\0b\");", "I:3"},
      {"return \"a\\0b\" == \"a\";", "I:1"},
      {"return strlen(\"\xC3\xA9\");", "I:2"},
      {"return\xA0\xFF 3;", "I:3"},
      {"int x; /*/x = 3; return x;", "I:3"},
      {"/**/ return 2;", "I:2"},
      {"return 1 <= 2;", "I:1"},
      {"return 1 < = 2;", "E:Operator '<' not applicable on 'Void'"},
      {"return 1 << 2;", "E:Operator '<' not applicable on 'Void'"},
      {"return \"Ab\" ~= \"aB\";", "I:1"},
      {"return strlen (\"abc\");", "I:3"},
      {"int if2 = 4; int integer = 5; return if2 + integer;", "I:9"},
      {"return 1 @ 2;", "E:Unknown operator '@'"},
      {"return 1 ? 2;", "E:Unknown operator '?'"},
      {"return 1; // comment\r\nreturn 2;", "I:1"},
  });
}

// These sources fail before any statement runs, hence L: instead of E:. Text that stops directly
// after a name or number, such as "return 1" with nothing behind it, is already a load error;
// programs meant to reach a run-time error need a line end or punctuation after the last token.
TEST(ScriptLexerTest, LexicalErrorsFailTheLoad) {
  RunTable({
      {"return 1; /* open", "L:Missing '*/'"},
      {"return $;", "L:Encountered invalid character: $ (36)"},
      {"return \"abc", "L:End of file in string"},
      {"return \"abc\\", "L:unexpected end of file"},
      {"return x", "L:unexpected end of file"},
      {"return 1", "L:unexpected end of file"},
      {"#define X\r\n", "L:Invalid precompiler command: 'define'"},
      {"#include name\r\n", "L:Invalid 'include' command"},
  });
}

// The names are 1000 and 1001 characters long and differ only in the last one. If names were cut
// to a shorter fixed length, both declarations would name one variable and the second would be
// rejected as a duplicate instead of giving 1 + 2 = 3.
TEST(ScriptLexerTest, LongNamesAreWholeNames) {
  std::string name(1000, 'a');
  std::string other = name + "b";
  EXPECT_EQ(RunInline("int " + name + " = 1; int " + other + " = 2; return " + name + " + " + other + ";"), "I:3");
}

// Blocks open no scope of their own: a declaration inside a loop body fails on the second pass,
// with a different message at top level than inside a function. A function's local hides a global
// of the same name without changing it (5 * 10 + 1 = 51), and a called function does not see its
// caller's locals. Variable names are case-sensitive.
TEST(ScriptProgramTest, DeclarationsAndVariables) {
  // Array sizes stop at 1048576 elements, and 1048577 is the first size refused. Assigning to a
  // string position replaces one character, either with a whole string (abc becomes aXYc) or with
  // the character of an int code (65 gives A). An int target drops the fraction after the sum is
  // made: 1 + 2.9 is 3.9 and is stored as 3.
  RunTable({
      {"int a, b = 2, c[3]; return b;", "I:2"},
      {"int a[3] = 5;", "E:Index out of range: 3"},
      {"int a[2147483647];", "E:Array too big (more than 1048576 elements)"},
      {"void f() { float local[1048577]; } f();", "E:Array too big (more than 1048576 elements)"},
      {"string s = \"abc\"; s[1] = \"XY\"; return s;", "S:aXYc"},
      {"string s = \"abc\"; s[1] = 65; return s;", "S:aAc"},
      {"string s = \"xyz\"; s[0] = 65; return s;", "S:Ayz"},
      {"string s = \"xyz\"; s[0] = 1.5;", "E:Operator '=' type mismatch"},
      {"string s = \"ab\"; return s[1];", "S:b"},
      {"string s = \"ab\"; return s[2];", "E:Invalid string position 2 in variable 's'"},
      {"int n; return n[0];", "E:Variable 'n' is none array"},
      {"int a[2]; return a[5];", "E:Index 5 out of range for variable 'a'"},
      {"int a[2]; a[2] = 1;", "E:Index 2 out of range for variable 'a'"},
      {"int a[2]; return a[-1];", "E:Index must be positive integer"},
      {"int a[2]; return a[1.0];", "E:Index must be positive integer"},
      {"int a[3]; a[1] = 4; a[2] = a[1] * 2; return a[0] + a[1] + a[2];", "I:12"},
      {"float f[2]; f[1] = 3; return f[1];", "F:3"},
      {"int x = 2.9; return x;", "I:2"},
      {"int x = 1; x += 2.9; return x;", "I:3"},
      {"float f = 1; f += 1; return f;", "F:2"},
      {"int x = \"a\";", "E:Operator '=' type mismatch"},
      {"void v; v = 1;", "E:Operator '=' type mismatch"},
      {"int Count = 1; int count = 2; return Count * 10 + count;", "I:12"},
      {"int x; int x;", "E:Variable 'x' already in stack"},
      {"int i; while (i < 2) { int x = 1; i++; }", "E:Variable 'x' already in stack"},
      {"void f() { int i; while (i < 2) { int x = 1; i++; } } f();", "E:Variable 'x' already defined"},
      {"int g = 1; int f() { int g = 5; return g; } return f() * 10 + g;", "I:51"},
      {"int g = 7; int f() { return g; } return f();", "I:7"},
      {"int outer() { int hidden = 1; return inner(); } int inner() { return hidden; } return outer();",
       "E:Unknown variable 'hidden'"},
  });
}

// Overloads are told apart by argument count alone, and function names ignore case, unlike
// variable names. A function exists only once its declaration has been passed: the first g(1) goes
// to the host and yields host:g, the second reaches the script function and yields 5. Inside a
// function, exit leaves just that function, so x becomes 4 and the program goes on to return 5. A
// script function also takes precedence over a built-in of the same name, so both max calls give
// 42 and 42 * 10 + 42 = 462.
TEST(ScriptProgramTest, FunctionsAndOverloads) {
  RunTable({
      {"int f(int a) { return 1; } int f(float a) { return 2; }",
       "E:Overloaded function 'f' must be distinguishable by number of arguments"},
      {"int F(int a) { return 1; } int f(int a) { return 2; }",
       "E:Overloaded function 'f' must be distinguishable by number of arguments"},
      {"int f(int a) { return 1; } int f(int a, int b) { return 2; } return f(1) * 10 + f(1, 2);", "I:12"},
      {"int Twice(int a) { return 2 * a; } return twice(4);", "I:8"},
      {"string x = g(1); int g(int a) { return 5; } return x + string(g(1));", "S:host:g5"},
      {"int f(int a);", "E:Function prototypes not supported"},
      {"int f(void a) { }", "E:Invalid function declaration"},
      {"int f(int a b) { }", "E:Invalid function declaration"},
      {"int f(int if) { }", "E:Invalid function declaration"},
      {"int f(int a) x;", "E:Invalid function declaration"},
      {"int x, f(int a) { return a; } return f(3);", "I:3"},
      {"int f(int a, int a) { return a; } return f(1, 2);", "E:Variable 'a' already in stack"},
      {"int f(float x) { return x; } return f(2.9);", "I:2"},
      {"float g(float x) { return x; } return g(0.1);", "F:0.100000001"},
      {"string h(string s) { return s; } return h(5);", "S:"},
      {"int f() { } f();", "E:Invalid return type for function 'f'"},
      {"void f() { return 1; } f();", "E:Function 'f' can not return a value"},
      {"int f() { 5 } return f();", "I:5"},
      {"int f() { exit 4; } int x = f(); return x + 1;", "I:5"},
      {"int f() { break; } f();", "E:Invalid return type for function 'f'"},
      {"void f() { } f(); return 3;", "I:3"},
      {"int a; int b;", "V"},
      {"return 7;", "I:7"},
      {"exit 8; return 9;", "I:8"},
      {"int max(int a, int b) { return 42; } return max(1, 2) * 10 + max(1.5, 2);", "I:462"},
  });
}

// An else belongs to the nearest if. With if (0) in front, the inner if and its else are skipped
// together and r stays 1; with if (1) in front and if (0) inside, the else runs and r becomes 3. A
// nonzero float such as 1.5 counts as true, while a string is refused as a condition.
TEST(ScriptStatementTest, ConditionsAndBranches) {
  RunTable({
      {"int x = 0; int z = 0; if (x) x = 1; z = 2; return z;", "I:2"},
      {"int x = 1; int z = 0; if (x) x = 5; z = 2; return x * 10 + z;", "I:52"},
      {"int r; if (0) r = 1; else if (1) r = 2; else r = 3; return r;", "I:2"},
      {"int r; if (0) { r = 1; } else if (0) { r = 2; } else { r = 3; } return r;", "I:3"},
      {"int r; if (1) { r = 1; } else if (1) { r = 2; } else { r = 3; } return r;", "I:1"},
      {"int x; else x = 1;", "E:Misplaced 'else'"},
      {"if 1 return 2;", "E:Keyword 'if' without paramters"},
      {"if (\"a\") return 2;", "E:Invalid parameters for 'if' keyword"},
      {"if (1.5) return 2; return 3;", "I:2"},
      {"int r = 1; if (0) if (1) r = 2; else r = 3; return r;", "I:1"},
      {"int r = 1; if (1) if (0) r = 2; else r = 3; return r;", "I:3"},
      {"int f() { if (1) { return 4; } return 5; } return f();", "I:4"},
  });
}

// The expected sums show which passes count: continue in the for loop skips the odd values, 0 + 2
// + 4 = 6, and in the while loop it skips only 2, 1 + 3 + 4 + 5 = 13. In the for loop the step
// must still run after continue, or i would stay at 1 for ever. A do body runs once before its
// test, so i goes from 5 to 6.
TEST(ScriptStatementTest, Loops) {
  RunTable({
      {"while (0) { } for (;0;) { } return 1;", "I:1"},
      {"int i; for (;;) { i++; if (i == 5) break; } return i;", "I:5"},
      {"int i; int s; for (i = 0; i < 4; i++) s += i; return s;", "I:6"},
      {"int i; int s; for (i = 0; i < 6; i++) { if (i % 2) continue; s += i; } return s;", "I:6"},
      {"int i; while (i < 10) { i++; if (i == 3) break; } return i;", "I:3"},
      {"int i; int s; while (i < 5) { i++; if (i == 2) continue; s += i; } return s;", "I:13"},
      {"int i; do { i++; } while (i < 3); return i;", "I:3"},
      {"int i = 5; do i++; while (i < 3); return i;", "I:6"},
      {"int i; do { i++; if (i == 2) break; } while (1); return i;", "I:2"},
      {"int i; do { i++; } return i;", "E:'do' without valid 'while'"},
      {"while 1 { }", "E:Keyword 'while' without parameters"},
      {"while (\"a\") { }", "E:Invalid parameters for 'while' keyword"},
      {"for 1;", "E:'for' without parameters"},
      {"for (; \"a\";) { }", "E:Invalid condition argument in 'for'"},
      {"int i; for (i = 0; i < 3; i++) { } return i;", "I:3"},
      {"int f() { int i; while (1) { i++; if (i > 3) return i; } } return f();", "I:4"},
      {"break;", "E:Invalid break statement"},
      {"continue;", "E:Invalid continue statement"},
      {"int i; while (1) { break 2; }", "E:Invalid break statement"},
  });
}

// Without a break, control falls into the next case: for 2, r becomes 2 and then 2 + 30 = 32. A
// case must match in type as well as value, so 1 does not select case 1.0, and string cases are
// case-sensitive.
TEST(ScriptStatementTest, Switch) {
  const char* body =
      " { case 1: r = 1; break; case 2: r = 2; case 3: r = r + 30; break; default: r = 99; } return r;";
  // The first three programs are temporaries whose c_str() pointers stay valid only until this
  // whole call expression ends. Moving the table into a named variable before the call would leave
  // those pointers dangling.
  RunTable({
      {(std::string("int r; switch (2)") + body).c_str(), "I:32"},
      {(std::string("int r; switch (1)") + body).c_str(), "I:1"},
      {(std::string("int r; switch (7)") + body).c_str(), "I:99"},
      {"int r; switch (\"a\") { case \"A\": r = 1; break; case \"a\": r = 2; break; } return r;", "I:2"},
      {"int r = 5; switch (1) { case 1.0: r = 1; break; } return r;", "I:5"},
      {"int r = 5; switch (4) { case 1: r = 1; } return r;", "I:5"},
      {"int r; switch 1 { }", "E:'switch' without parameter block"},
      {"int r; switch (1) r = 2;", "E:Invalid 'switch' block - '{' not found"},
      {"int r; r = 1 switch (1) { }", "E:Invalid 'switch'"},
      {"int r; switch (1) { case 1 r = 1; }", "E:Encountered invalid ';'"},
      {"int r; switch (2) { case 1: r = 1; default r = 2; }", "E:Invalid 'default' keyword"},
      {"int f(int x) { switch (x) { case 1: return 10; default: return 20; } } return f(1) + f(2);", "I:30"},
  });
}

// When the right operand is evaluated, the result is that operand with its own type: 0 || 5 gives
// 5 and 1 && 2.5 gives the float 2.5. When the left operand decides, the result is a plain 1 or 0.
TEST(ScriptStatementTest, LogicalOperatorsShortCircuit) {
  TestHost host;
  EXPECT_EQ(RunInline("return (0 || 5);"), "I:5");
  // The name zz is not declared; evaluating it would end in an unknown variable error, so the 1
  // proves that it was passed over.
  EXPECT_EQ(RunInline("return (2 || zz);"), "I:1");
  EXPECT_EQ(RunInline("return (0 && f());", &host), "I:0");
  // The result 0 alone would not show whether f was called, so the host's record of calls is
  // checked too.
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(RunInline("return (1 && 2.5);"), "F:2.5");
  // Assignment binds tighter than ||: x = 0 happens first, its 0 lets the right side decide, and y
  // gets 7. The sum is 0 * 10 + 7.
  EXPECT_EQ(RunInline("int x = 5; int y = (x = 0 || 7); return x * 10 + y;"), "I:7");
  EXPECT_EQ(RunInline("int x = 5; return x = 0 || 7;"), "I:7");
  EXPECT_EQ(RunInline("if (0 || 0) return 1; return 2;"), "I:2");
  EXPECT_EQ(RunInline("if (1 && 0) return 1; return 2;"), "I:2");
  EXPECT_EQ(RunInline("return hostSum(0 || 4, 1);"), "I:5");
  // The skipped operand ends at the comma. The 1 after it still arrives as the second argument,
  // giving 1 + 1 = 2.
  EXPECT_EQ(RunInline("return hostSum(1 || 4, 1);"), "I:2");
  EXPECT_EQ(RunInline("return (|| 1);"), "E:Encountered invalid '||'");
  EXPECT_EQ(RunInline("return (&& 1);"), "E:Encountered invalid '&&'");
  EXPECT_EQ(RunInline("return (\"a\" || 1);"), "E:Invalid parameters for logical operator '||'");
}

// Brackets and separators are checked as they are reached, so a stray closer is reported even
// after a complete expression. A block in braces opens no scope, which is why q can still be read
// after it.
TEST(ScriptStatementTest, PunctuationRules) {
  RunTable({
      {"hv: return 3;", "I:3"},
      {"nobody: return 3;", "E:Unknown variable 'nobody'"},
      {"int a; a = 1: 2;", "E:Encountered invalid ':'"},
      {"int a; return a ? 1 : 2;", "E:Encountered invalid ':'"},
      {"return (1;);", "E:Encountered invalid ';'"},
      {"return 1 [2];", "E:Encountered invalid '['"},
      {"return 1);", "E:Encountered invalid ')'"},
      {"return 1];", "E:Encountered invalid ']'"},
      {"int a; a = 1 };", "E:Encountered invalid '}'"},
      {"int a[2]; return a[0, 1];", "E:Invalid ',' in [] Block"},
      {"int a, b; a = 1, b = 2; return a + b;", "I:3"},
      {"{ int q = 4; } return q;", "I:4"},
      {"int a; int b; a b;", "E:Invalid statement. Missing ';' ?"},
      {"int x = (1 + 2) * 3; return x;", "I:9"},
  });
}

// Most of these sources end in a line break, so that the last token is complete, the text loads
// and the gap is found at run time. The message names the innermost closer still missing, where
// there is one. A block skipped by if (0) must have its closing brace as well.
TEST(ScriptStatementTest, UnexpectedEnds) {
  RunTable({
      {"{ int x = 1;\r\n", "E:Unexpected end of file: Missing '}'"},
      {"int x = (1 + 2\r\n", "E:Unexpected end of file: Missing ')'"},
      {"int a[2]; a[1\r\n", "E:Unexpected end of file: Missing ']'"},
      {"hostSum(1, 2\r\n", "E:Unexpected end of file"},
      {"int x = 1 +\r\n", "E:Unexpected end of file"},
      {"int f() { return 1;\r\n", "E:Unexpected end of file: Missing '}'"},
      {"if (1\r\n", "E:Unexpected end of file: Missing ')'"},
      {"if (0) { x = 1;\r\n", "E:Unexpected end of file: Missing '}'"},
      {"int i; while (1) { i++;", "V"},
  });
}

// A skipped loop or switch is passed over whole, as a skipped if statement is: the
// statement after it runs.
TEST(ScriptStatementTest, SkippedLoopsAreSkippedWhole) {
  // In each program the loop body would set y to 5, and the endless loops would hang if entered.
  // An else after a skipped loop belongs to the if in front of it, whereas an else directly after
  // a while loop is misplaced.
  RunTable({
      {"int y = 1; if (0) while (1) { y = 5; } y = 2; return y;", "I:2"},
      {"int y = 1; if (0) for (;;) { y = 5; } y = 3; return y;", "I:3"},
      {"int y = 1; if (0) do { y = 5; } while (1); y = 4; return y;", "I:4"},
      {"int y = 1; if (0) switch (y) { case 1: y = 5; } y = 6; return y;", "I:6"},
      {"int y = 1; if (0) while (1) y = 5; y = 7; return y;", "I:7"},
      {"int y = 1; if (0) while (1) { y = 5; } else y = 8; return y;", "I:8"},
      {"int y = 1; while (0) { y = 5; } else y = 8; return y;", "E:Misplaced 'else'"},
      {"int y = 1; if (1) y = 2; else while (1) { y = 5; } y = y * 10; return y;", "I:20"},
  });
}

// Operands are read from left to right at the moment they are met: x + (x = 3) adds the old 5 to
// 3. The results pack two numbers as y * 100 + x. For x++ + x, 1006 means y = 10 and x = 6, so the
// second x was still read as 5.
TEST(ScriptExpressionTest, OrderOfCapture) {
  RunTable({
      {"int x = 5; int y = x + (x = 3); return y;", "I:8"},
      {"int x = 5; int y = x++ + x; return y * 100 + x;", "I:1006"},
      {"int x = 5; int y = ++x; return y * 100 + x;", "I:606"},
      {"int x = 5; int y = x--; return y * 100 + x;", "I:504"},
      {"int a = 3; int b; a = b = 4; return a + b;", "I:8"},
  });
}

// Int division and remainder round towards zero, but a float remainder of a negative left operand
// has the divisor added: -1.5 % 2 gives 0.5, and -3 % 3.0 gives 3 rather than 0. The operators &
// and | share one rank and go left to right, so 6 | 3 & 8 is 7 & 8 = 0, where C would give 6. Only
// int division by zero is an error, float division gives inf; the remainder by zero fails for
// both. Int overflow wraps.
TEST(ScriptExpressionTest, Arithmetic) {
  RunTable({
      {"return 7 / 2;", "I:3"},
      {"return -7 / 2;", "I:-3"},
      {"return -7 % 2;", "I:-1"},
      {"return 7 / 2.0;", "F:3.5"},
      {"return 7.5 % 2;", "F:1.5"},
      {"return -1.5 % 2;", "F:0.5"},
      {"return -1 % 3.0;", "F:2"},
      {"return -3 % 3.0;", "F:3"},
      {"return 1 / 0;", "E:Integer division by zero"},
      {"return 1 % 0;", "E:Modulo by zero"},
      {"return 1.5 % 0;", "E:Modulo by zero"},
      {"return 1.0 / 0;", "F:inf"},
      {"return 2 + 3 * 4;", "I:14"},
      {"return 8 - 2 - 1;", "I:5"},
      {"return 2 & 1 == 1;", "I:0"},
      {"return 6 & 3 | 8;", "I:10"},
      {"return 6 | 3 & 8;", "I:0"},
      {"return 6 ^ 3;", "I:5"},
      {"return ~5;", "I:-6"},
      {"return !0 + !2 + !0.0;", "I:2"},
      {"return !-0;", "I:1"},
      {"return - -3;", "I:3"},
      {"return -2.5 * 2;", "F:-5"},
      {"return +4;", "I:4"},
      {"return 2147483647 + 1;", "I:-2147483648"},
      {"return -2147483647 - 1 == -2147483648;", "I:1"},
      {"return 1 < 2.5;", "I:1"},
      {"return 2.0 == 2;", "I:1"},
      {"return 3 >= 3;", "I:1"},
      {"return 3 != 3;", "I:0"},
  });
}

// The operators < and > compare lengths, not letters: "abc" > "xy" holds because 3 > 2, and "ab" <
// "cd" does not. Equality looks at the characters, and ~= ignores case.
TEST(ScriptExpressionTest, Strings) {
  RunTable({
      {"return \"ab\" + \"cd\";", "S:abcd"},
      {"return \"a\" + 1;", "E:String Operator '+' can only operate on 'String'"},
      {"return 1 + \"a\";", "E:String Operator '+' can only operate on 'String'"},
      {"return \"Abc\" ~= \"aBC\";", "I:1"},
      {"return \"Abc\" == \"aBC\";", "I:0"},
      {"return \"abc\" < \"abcd\";", "I:1"},
      {"return \"b\" > \"a\";", "I:0"},
      {"return \"ab\" < \"cd\";", "I:0"},
      {"return \"abc\" > \"xy\";", "I:1"},
      {"return \"ab\" != \"ab\";", "I:0"},
      {"string s = \"a\"; s += \"b\"; return s;", "S:ab"},
      {"string s = \"a\"; s -= \"b\";", "E:Operator '-=' not applicable on 'String'"},
  });
}

// A compound assignment to an int can convert the right side first: x /= 0.5 divides by 0 after
// the fraction is dropped. The one row without an error, f %= 2 with f = 7, shows that a float
// target accepts an int divisor.
TEST(ScriptExpressionTest, OperatorErrors) {
  RunTable({
      {"return * 2;", "E:No L-value for operator '*'"},
      {"return 2 *;", "E:No R-value for '*'"},
      {"return 2 %;", "E:No R-value for '%'"},
      {"return 1 !=;", "E:No R-value for '!='"},
      {"return !;", "E:No R-value for '!'"},
      {"return -;", "E:No R-value for '-'"},
      {"return !\"a\";", "E:Operator '!' not applicable on 'String'"},
      {"return ~1.0;", "E:Operator '~' not applicable on 'Float'"},
      {"return -\"a\";", "E:Unary operator '-' not applicable on 'String'"},
      {"return +\"a\";", "E:Unary operator '+' not applicable on 'String'"},
      {"float f; ++f;", "E:Operator '++' not applicable on 'Float'"},
      {"string s; s--;", "E:Operator '--' not applicable on 'String'"},
      {"5++;", "E:Invalid L-value for '++'"},
      {"5 = 3;", "E:Invalid L-value for '='"},
      {"= 3;", "E:No L-value for operator '='"},
      {"int a; a = ;", "E:No R-value for '='"},
      {"return 1 * \"a\";", "E:Operator '*' not applicable on 'String'"},
      {"return \"a\" * 1;", "E:Operator '*' not applicable on 'String'"},
      {"return 1 & 2.0;", "E:Operator '&' can not operate on 'Float'"},
      {"return 1 | \"a\";", "E:Operator '|' can not operate on 'String'"},
      {"return 1 < \"a\";", "E:Operator '<' can not compare 'String' with type other than 'String'"},
      {"return 1 ~= 1;", "E:Operator '~=' can only compare 'String' with 'String'"},
      {"int x = 1; x &= 1.0;", "E:Operator '&=' not applicable on 'Float'"},
      {"int x = 1; x |= \"a\";", "E:Operator '|=' not applicable on 'String'"},
      {"int x = 1; x /= 0;", "E:Integer division by zero"},
      {"int x = 1; x /= 0.5;", "E:Integer division by zero"},
      {"int x = 1; x %= 0;", "E:Modulo by zero"},
      {"int x = 7; x %= 2.0;", "E:Operator '%=' type mismatch"},
      {"float f = 7; f %= 2; return f;", "F:1"},
      {"string s; s = 1;", "E:Operator '=' type mismatch"},
      {"int x; x += \"a\";", "E:Operator '+=' type mismatch"},
      {"void v; return v + 1;", "E:Invalid statement. Missing ';' ?"},
      {"void v; return v * 1;", "E:Operator '*' not applicable on 'String'"},
      {"void v; return 1 + v;", "E:Operator '+' not applicable on 'Void'"},
  });
}

TEST(ScriptBuiltinTest, Conversions) {
  RunTable({
      {"return int(2.9);", "I:2"},
      {"return int(-2.9);", "I:-2"},
      {"return int(\"12abc\");", "I:12"},
      {"return int(\"abc\");", "I:0"},
      {"return float(\"1e3\");", "F:1000"},
      {"return float(3);", "F:3"},
      {"return string(3);", "S:3"},
      {"return string(0.1);", "S:0.1"},
      {"return string(2.50);", "S:2.5"},
      {"void v; return int(v);", "E:Can not convert 'Void' to 'Int'"},
      {"void v; return float(v);", "E:Can not convert 'Void' to 'Float'"},
      {"void v; return string(v);", "E:Can not convert 'Void' to 'String'"},
      {"return int(1, 2);", "E:Invalid parameters for function 'int'"},
      {"int x; x = int );", "E:Type conversion only valid as function (missing ';' ?)"},
      {"int x; x = float );", "E:Type conversion only valid as function"},
      {"void (", "E:Invalid 'void'"},
      {"int break;", "E:Invalid variable declaration"},
      {"void break;", "E:Invalid 'void'"},
  });
}

// The first argument sets the result type of min and max: min(3, 2.5) is the int 2, but max(2.5,
// 3) is the float 3. In the long sum only exp(0) and cos(0) contribute, 1 each. With a wrong
// number of arguments sin reports an error, whereas DEG and rand pass the call on to the host. The
// last row relies on NaN being unequal to itself.
TEST(ScriptBuiltinTest, Mathematics) {
  RunTable({
      {"return abs(-3);", "F:3"},
      {"return min(3, 2.5);", "I:2"},
      {"return max(2.5, 3);", "F:3"},
      {"return min(2.5, 1);", "F:1"},
      {"return sqrt(16);", "F:4"},
      {"return exp(0) + log(1) + sin(0) + cos(0) + tan(0) + asin(0) + acos(1) + atan(0);", "F:2"},
      {"return pow(2, 10);", "F:1024"},
      {"return DEG(1);", "F:57.2957802"},
      {"return RAD(180);", "F:3.14159226"},
      {"return sin(1, 2);", "E:Invalid parameters for function 'sin'"},
      {"return sin(\"a\");", "E:Invalid parameters for function 'sin'"},
      {"return DEG(1, 2);", "S:host:DEG"},
      {"return rand(1, 2, 3);", "S:host:rand"},
      {"return sqrt(-1) == sqrt(-1);", "I:0"},
  });
}

// Both positions given to strtrim are zero-based and inclusive, so 1 to 3 of hello is ell;
// positions outside the text are clamped, and a reversed pair gives an empty string. The random
// rows check bounds over 300 draws instead of fixed values. They declare r before the loop
// because, as the first of them shows, declaring it inside fails on the second pass.
TEST(ScriptBuiltinTest, StringsAndRandomNumbers) {
  RunTable({
      {"return strtrim(\"hello\", 1, 3);", "S:ell"},
      {"return strtrim(\"hello\", -5, 100);", "S:hello"},
      {"return strtrim(\"hello\", 3, 1);", "S:"},
      {"return strtrim(\"\", 0, 0);", "S:"},
      {"return strlen(5);", "E:Invalid parameters for function 'strlen'"},
      {"int i; int bad; while (i < 300) { int r = randInt(1, 6); if (r < 1 || r > 6) bad++; i++; } return bad;",
       "E:Variable 'r' already in stack"},
      {"int i; int bad; int r; while (i < 300) { r = randInt(1, 6); if (r < 1) bad++; if (r > 6) bad++; i++; } return bad;",
       "I:0"},
      // The whole 32-bit range, both ways round: draws on both sides of 0, no overflow.
      {"int i; int neg; int pos; int r; while (i < 300) { r = randInt(-2147483647 - 1, 2147483647); "
       "if (r < 0) neg++; if (r > 0) pos++; i++; } return neg > 50 && pos > 50;",
       "I:1"},
      {"int i; int bad; int r; while (i < 300) { r = randInt(2147483647, -2147483647 - 1); "
       "if (r == -2147483647 - 1) bad++; i++; } return bad;",
       "I:0"},
      {"int i; int bad; float r; while (i < 300) { r = rand(5); if (r >= 5) bad++; if (r < 0) bad++; i++; } return bad;",
       "I:0"},
  });
}

// Paths are judged by where they lead: an absolute path and one that climbs out with a backslash
// are refused with the same message as a missing file, while sub/../notes.txt ends up inside the
// folder and loads. Line ends come back unchanged.
TEST(ScriptBuiltinTest, LoadStringStaysBelowTheDataFolder) {
  WriteWholeFileForTest("notes.txt", "line one\r\nline two");
  EXPECT_EQ(RunInline("return LoadString(\"notes.txt\");"), "S:line one\r\nline two");
  EXPECT_EQ(RunInline("return LoadString(\"missing.txt\");"), "E:Can not open file 'missing.txt'");
  EXPECT_EQ(RunInline("return LoadString(\"/etc/hostname\");"), "E:Can not open file '/etc/hostname'");
  EXPECT_EQ(RunInline("return LoadString(\"..\\\\notes.txt\");"), "E:Can not open file '..\\notes.txt'");
  // Creates the folder sub, so that the next path steps through a directory that exists.
  WriteWholeFileForTest("sub/other.txt", "x");
  EXPECT_EQ(RunInline("return LoadString(\"sub/../notes.txt\");"), "S:line one\r\nline two");
}

}  // namespace
