// Compiled statements against the token executor: every program here runs both ways and
// must give the same result, the same error text (file, line and the three lines), the
// same host calls and the same host variables; a second run of the same reader reuses
// what the first compiled.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ScriptTestSupport.h"

namespace {

struct Outcome {
  std::string result;
  std::vector<std::string> calls;
  std::string variables;
};

Outcome RunOnce(TestReader& reader, TestHost& host) {
  Outcome out;
  host.calls.clear();
  try {
    out.result = Describe(reader.Run());
  } catch (const ErrorMsg& e) {
    out.result = std::string("E:") + e.message;
  }
  out.calls = host.calls;
  for (const auto& [name, value] : host.variables) out.variables += name + "=" + Describe(value) + " ";
  return out;
}

std::vector<Outcome> RunTwice(const std::string& program, bool compiling) {
  TestReader reader;
  TestHost host;
  host.variables["hv"].SetInt(10);
  host.Install(reader);
  reader.SetThreaded(false);
  reader.SetCompiling(compiling);
  EXPECT_TRUE(reader.LoadInline(program.c_str(), "test.scr")) << program;
  std::vector<Outcome> outcomes;
  outcomes.push_back(RunOnce(reader, host));
  reader.Reset();
  host.variables.clear();
  host.variables["hv"].SetInt(10);
  outcomes.push_back(RunOnce(reader, host));
  return outcomes;
}

// Runs the program compiled and on its tokens; returns the compiled run's result.
std::string Same(const std::string& program) {
  std::vector<Outcome> compiled = RunTwice(program, true);
  std::vector<Outcome> walked = RunTwice(program, false);
  for (size_t i = 0; i < compiled.size(); ++i) {
    EXPECT_EQ(compiled[i].result, walked[i].result) << "run " << i << " of: " << program;
    EXPECT_EQ(compiled[i].calls, walked[i].calls) << "run " << i << " of: " << program;
    EXPECT_EQ(compiled[i].variables, walked[i].variables) << "run " << i << " of: " << program;
  }
  EXPECT_EQ(compiled[0].result, compiled[1].result) << program;
  return compiled[0].result;
}

// The bare message of a compiled run's error, or its value.
std::string Bare(const std::string& result) {
  if (result.rfind("E:", 0) != 0) return result;
  return "E:" + BareMessage(result.c_str() + 2);
}

TEST(ScriptCompiledTest, ValuesAndControlFlow) {
  struct Case {
    const char* program;
    const char* expected;
  };
  const Case cases[] = {
      {"int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } return fib(15);", "I:610"},
      {"int i; int s; while (i < 100) { s = s + i % 7; i++; } return s;", "I:295"},
      {"int i; int s; for (i = 0; i < 10; i++) { if (i % 2) continue; s += i; } return s;", "I:20"},
      {"int i; while (1) { i++; if (i == 4) break; } return i;", "I:4"},
      {"int f(int a) { if (a > 0) { return 1; } else if (a < 0) { return -1; } else { return 0; } } "
       "return f(5) * 100 + f(-5) * 10 + f(0);", "I:90"},
      {"int f(int a) { if (a) { a = 2; } else a = 3; return a; } return f(1) * 10 + f(0);", "I:23"},
      {"int f() { { { return 4; } } } return f();", "I:4"},
      {"int f() { 5 } int g() { int x = 2; x * 3 } return f() + g();", "I:11"},
      {"float h(float x) { float y = x; while (y < 10.0) { y = y * 2.0; } return y; } return h(1.5);", "F:12"},
      {"string s(int n) { string r; int i; for (i = 0; i < n; i++) { r += \"ab\"; } return r; } return s(3);",
       "S:ababab"},
      {"int f() { int i; int s; for (;;) { i++; if (i > 5) break; s += hostSum(i, 1); } return s; } return f();",
       "I:20"},
      {"int k() { while (hv < 13) { hv = hv + 1; } return hv; } return k();", "I:13"},
      {"int f(int a) { int r = (a + 1) * 2; return r; } return f(2);", "I:6"},
      {"int f(int a) { return (a + 1) * (a - 1); } return f(3);", "I:8"},
      {"int f(int a) { if (a && 1) return 1; return 2; } return f(1) * 10 + f(0);", "I:12"},
      {"int f() { exit 3; } return f() + 1;", "I:4"},
      {"void f() { int i; while (i < 3) { i++; tick(); } } f(); return 1;", "I:1"},
      {"int f(int a) { a += 2.9; return a; } return f(1);", "I:3"},
      {"int x = 5; int y; y = x++ + x; return y * 10 + x;", "I:106"},
  };
  for (const Case& c : cases) EXPECT_EQ(Same(c.program), c.expected) << c.program;
}

// A local hides a global of its name for the rest of the call only; names that no scope
// holds reach the host.
TEST(ScriptCompiledTest, ShadowingAndScopes) {
  EXPECT_EQ(Same("int x = 1; int f(int x) { x = x + 10; return x; } int r = f(5); return r * 100 + x;"), "I:1501");
  EXPECT_EQ(Same("int x = 1; int f() { x = x + 1; int x = 7; x = x + 1; return x; } int r = f(); return r * 10 + x;"),
            "I:82");
  EXPECT_EQ(Same("int f() { hv = hv * 2; return hv; } return f();"), "I:20");
  EXPECT_EQ(Same("int g(int n) { int a = n; if (n > 0) return a + g(n - 1); return a; } return g(4);"), "I:10");
  // Each call has its own frame: the caller's local is invisible to the callee.
  EXPECT_EQ(Bare(Same("int g() { return q; } int f() { int q = 3; return g(); } return f();")),
            "E:Unknown variable 'q'");
  EXPECT_EQ(Bare(Same("int f() { int i; while (i < 2) { int j = i; i++; } return i; } return f();")),
            "E:Variable 'j' already defined");
}

TEST(ScriptCompiledTest, RecursionDepthThroughCompiledBodies) {
  const char* depth = "int d(int n) { while (n > 0) { return 1 + d(n - 1); } return 0; } return d(";
  EXPECT_EQ(Same(std::string(depth) + "255);"), "I:255");
  EXPECT_EQ(Bare(Same(std::string(depth) + "256);")), "E:Stack overflow: more than 256 function iterations");
  // The frames of the failed run are gone: the next run recurses as deep again.
  EXPECT_EQ(Same("int e(int n) { if (n == 0) { return 0; } return 1 + e(n - 1); } int a = e(200); return a + e(200);"),
            "I:400");
}

// Calls of Int functions from Int pieces pass plain integers; every argument, result and
// error that is not a plain Int must come out as the general call gives it.
TEST(ScriptCompiledTest, IntFunctionCallsBothWays) {
  const char* cases[] = {
      "int z() { return 7; } return z() * 2 + z();",
      "int f(int a, int b) { return a * 10 + b; } return f(f(1, 2), f(3, 4)) + 1;",
      "int f(int a) { return a + 1; } return f(2.9) + f(hostSum(1, 2));",
      "int f(int a, int b, int c) { return a * 100 + b * 10 + c; } return f(1, 2.7, 3) + 1;",
      "int f(int a) { return a; } return f(\"12\") + 1;",
      "int f(int a) { return a + 0.75; } return f(1) + f(2);",
      "int f(int a) { return \"9\"; } return f(1) + 1;",
      "int f(int a) { a = 3; } return f(1) + 1;",
      "int f(int a) { exit a * 2; } return f(4) + 1;",
      "int f(int a, int a) { return a; } return f(1, 2) + 1;",
      "int f(int a) { return a; } return f(1, 2) + 1;",
      "int f(int a) { return 10 / a; } return f(2) + f(0);",
      "int f(int a) { return a; } return f(1 / 0) + 1;",
      "float f(int a) { return a / 2.0; } return f(3) + 1;",
      "int g; int f(int a) { g = g + a; return g; } return f(1) + f(2) * 10 + g * 100;",
      "int d(int n) { if (n == 0) return 0; return 1 + d(n - 1); } return d(255) + d(10);",
      "int d(int n) { if (n == 0) return 0; return 1 + d(n - 1); } return d(256);",
  };
  for (const char* program : cases) Same(program);
  EXPECT_EQ(Same("int f(int a) { return a + 0.75; } return f(1) + f(2);"), "I:3");
  EXPECT_EQ(Same("int f(int a, int b, int c) { return a * 100 + b * 10 + c; } return f(1, 2.7, 3) + 1;"), "I:124");
  EXPECT_EQ(Bare(Same("int f(int a) { a = 3; } return f(1) + 1;")), "E:Invalid return type for function 'f'");
}

// Int functions whose bodies run on plain integers (Int statements on their parameters,
// literals and calls of such functions), beside functions that cannot and calls between the
// two: the same values, errors, frames and host calls both ways.
TEST(ScriptCompiledTest, CompiledIntBodiesBothWays) {
  struct Case {
    const char* program;
    const char* expected;  // the value, or an error's bare message
  };
  const Case cases[] = {
      // Recursion, direct and mutual, overloads by argument count.
      {"int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } return fib(20);", "I:6765"},
      {"int ev(int n) { if (n == 0) return 1; return od(n - 1); } int od(int n) { if (n == 0) return 0; "
       "return ev(n - 1); } return ev(10) * 10 + od(7);", "I:11"},
      {"int f(int a) { return a * 2; } int f(int a, int b) { return f(a) + f(b) * 100; } int f() { return 9; } "
       "return f(1, 2) + f() * 1000 + f(f(1), f());", "I:11206"},
      {"int g(int a, int b, int c, int d, int e, int h, int i, int j) { return a - b + c * d - e + h * i - j; } "
       "return g(1, 2, 3, 4, 5, 6, 7, 8) + g(g(1, 1, 1, 1, 1, 1, 1, 1), 0, 0, 0, 0, 0, 0, 0);", "I:40"},
      // Parameters hide globals of their names; the globals keep their values.
      {"int n = 100; int f(int n) { n = n + 1; return n; } int r = f(5); return r * 1000 + n;", "I:6100"},
      {"int n = 3; int f(int n) { if (n) return n + f(n - 1); return 0; } return f(n) * 100 + n;", "I:603"},
      // Parameters written: operators see each operand as it was read.
      {"int f(int a) { a = a + 1; return a++ + a; } return f(1);", "I:4"},
      {"int f(int a) { return a + (a = 5) + a; } return f(1);", "I:11"},
      {"int f(int a, int b) { a += b *= 2; b -= a; return a * 100 + b; } return f(3, 4);", "I:1097"},
      {"int f(int a) { --a; a--; ++a; return (a++) * 10 + (++a) + (a /= 2) * 100; } return f(7);", "I:468"},
      {"int f(int a) { a %= 4; a |= 8; a &= 13; a ^= 3; a *= -1; return a; } return f(7);", "I:-10"},
      {"int f(int a) { return f2(a++, a++, a) * 10 + a; } int f2(int x, int y, int z) { return x + y + z; } "
       "return f(1);", "I:63"},
      // Operators, wrap-around and pieces in parentheses.
      {"int f(int a, int b) { return (-a + !b + ~a) * 1000 + (a < b) * 100 + (a >= b) * 10 + (a != b); } "
       "return f(3, 0);", "I:-5989"},
      {"int f(int a) { return a + 1; } return f(2147483647);", "I:-2147483648"},
      {"int f(int a, int b) { return a / b * 100 + a % b; } return f(-7, 2) + f(-2147483647 - 1, -1);", "I:-301"},
      {"int f(int a) { return ((a + 1) * (a - 1)) % ((a & 6) | 1); } return f(6);", "I:0"},
      // Conditions, blocks and a body's value without "return".
      {"int s(int a) { if (a > 0) { return 1; } else if (a < 0) { return -1; } else { return 0; } } "
       "return s(5) * 100 + s(-5) * 10 + s(0);", "I:90"},
      {"int f(int a) { if (a) { a = a * 3; { a = a + 1; } } else a = 7; a } return f(2) * 10 + f(0);", "I:77"},
      {"int f(int a) { ; if (a > 1) { a - 1 } return a; } return f(5);", "I:5"},
      {"int f(int a) { if (a) return 1; } return f(1) + f(0);", "E:Invalid return type for function 'f'"},
      {"int f(int a) { a = a + 1; } return f(1);", "E:Invalid return type for function 'f'"},
      {"int f(int a) { if (a) { return a; } } return f(0);", "E:Invalid return type for function 'f'"},
      // Arguments, values and calls that are no plain Int: the general call.
      {"int f(int a) { return a * 2; } return f(2.75) + f(hostSum(1, 2));", "I:10"},
      {"int f(int a) { return a * 2; } return f(\"4\");", "I:0"},
      {"int f(int a) { return a; } float g(float x) { return x / 2; } return g(f(3));", "F:1.5"},
      {"int f(int a) { return a + hv; } return f(1);", "I:11"},
      {"int f(int a) { return hostSum(a, 1) * sq(a); } int sq(int a) { return a * a; } return f(3);", "I:36"},
      {"int sq(int a) { return a * a; } int f(int a) { return hostSum(sq(a), 1); } return f(3);", "I:10"},
      {"int f(int a) { return g(a) + 1; } return f(1);", "E:String Operator '+' can only operate on 'String'"},
      {"int f(int a) { return a; } return f(1, 2);", "S:host:f"},
      {"int f(int a) { return a; } return f();", "S:host:f"},
      // A function declared after a caller was laid out: the caller is laid out again.
      {"int f(int a) { if (a > 0) return g(a); return 0; } int x = f(0) + f(0); int g(int a) { return a * 10; } "
       "return x + f(2);", "I:20"},
      // A function that calls one that cannot run on plain integers, and is called by it.
      {"int a(int n) { if (n > 0) return b(n - 1) + 1; return hv; } int b(int n) { if (n == 0) return 0; "
       "return a(n - 1) * 2; } return b(5) + a(3);", "I:89"},
      // Here b is laid out inside a's layout, calling a, which then turns out to have none.
      {"int a(int n) { if (n > 0) return b(n - 1) + 1; return hv; } int b(int n) { if (n == 0) return 0; "
       "return a(n - 1) * 2; } return a(3) + b(5) * 100 + a(4) * 10000;", "I:438603"},
      {"int h(int n) { int x = n; return g(x); } int g(int n) { if (n == 0) return 0; return h(n - 1) + 1; } "
       "return g(30);", "I:30"},
      // Locals, loops, "break" and "continue".
      {"int sum(int n) { int s = 0; int i; for (i = 1; i <= n; i++) s += i; return s; } return sum(100) + sum(0);",
       "I:5050"},
      {"int f(int n) { int c; while (1) { n--; if (n < 0) break; if (n % 3) continue; c++; } return c * 100 + n; } "
       "return f(10);", "I:399"},
      {"int f(int n) { int i; for (;;) { if (i >= n) { break; } i += 2; } return i; } return f(7) * 10 + f(0);",
       "I:80"},
      {"int f(int n) { int s; int i; int j; for (i = 0; i < n; i++) { for (j = 0; j < i; j++) { if (j == 2) continue; "
       "s += j; } } return s; } return f(6);", "I:14"},
      {"int f(int n) { int s; int i; int j; for (i = 0; i < n; i++) for (j = 0; j < i; j++) s++; return s; } "
       "return f(6);", "I:0"},
      {"int f(int n) { int i; while (i < 100) { if (i * i > n) return i; i++; } return -1; } return f(50) + f(-1);",
       "I:8"},
      {"int f(int n) { int i = n; while (i) { i--; } for (; i < 3; ) i++; return i; } return f(4);", "I:3"},
      {"int f(int n) { int y; while (1) { { break; } y = 2; } return y; } return f(1);", "E:Invalid return type for function 'f'"},
      {"int f(int n) { int y; while (n) { if (n) { { break; } } y = 2; } return y; } return f(1);", "E:Invalid return type for function 'f'"},
      {"int f(int n) { break; return n; } return f(1);", "E:Invalid return type for function 'f'"},
      {"int x = 5; int f(int n) { int x = n * 2; x++; return x; } return f(3) * 10 + x;", "I:75"},
      {"int x = 5; int f() { int x = x + 1; return x; } return f() + f() * 10;", "I:11"},
      {"int f(int n) { int a = n, b = 2; return a + b; } return f(1);", "I:3"},
      {"int f(int n) { if (n) return 1; int x = 5; return x; } return f(0) + f(1);", "I:6"},
      {"int f(int n) { if (n) { int x = 2; return x; } return 0; } return f(1) + f(0);", "I:2"},
      {"int f(int n) { while (n < 2) { int x = n; n++; } return n; } return f(0);",
       "E:Variable 'x' already defined"},
      {"int f(int n) { int n = 2; return n; } return f(1);", "E:Variable 'n' already defined"},
      {"int f(int n) { float x = 1.5; return n + x; } return f(1);", "I:2"},
      {"int f(int n) { int a; int b = a + n; if (b > 3) return b; return f(b + 1) * 2; } return f(1);", "I:32"},
      // "&&" and "||": what stands before each decides or not; the last piece gives its value.
      {"int f(int a, int b) { if (a > 0 && b > 0 || a == b) return 1; return 0; } "
       "return f(1, 1) * 100 + f(1, 0) * 10 + f(0, 0);", "I:100"},
      {"int f(int a) { return (a && 5) * 10 + (a || 7) + (0 || a); } return f(3) * 1000 + f(0);", "I:54007"},
      {"int f(int a) { if (a == 0 || 10 / a > 2) return 1; return 2; } return f(0) + f(3) * 10 + f(5) * 100;",
       "I:211"},
      {"int f(int n) { int i; while (i < n && i * i < 50) i++; return i; } return f(100) + f(3) * 100;", "I:308"},
      {"int g(int x) { return x + 1; } int f(int a) { return g(a > 1 && a < 5); } return f(3) * 10 + f(7);", "I:21"},
      {"int f(int a) { return a < 0 || a > 9; } return f(-1) * 100 + f(5) * 10 + f(10);", "I:101"},
      {"int f(int a) { int b; if (a++ > 1 && (b = a) > 2) return a * 10 + b; return a; } return f(1) * 100 + f(3);",
       "I:244"},
      {"int f(int a) { int i; for (i = 0; i < 10 && (a || i < 3); i++) { } return i; } return f(0) * 100 + f(1);",
       "I:310"},
      {"int f(int a) { if (a || 1 / a) return 1; return 2; } return f(0);", "E:Integer division by zero"},
      // Int globals, read where they are read and written where they are written; names
      // that are no Int global (now) leave the body to the general call.
      {"int calls; int fib(int n) { calls++; if (n < 2) return n; return fib(n - 1) + fib(n - 2); } "
       "int r = fib(10); return r * 1000 + calls;", "I:55177"},
      {"int g = 1; int w(int v) { g = v; return 0; } int f(int a) { return g + w(a) + g; } return f(5) * 10 + g;",
       "I:65"},
      {"int g = 2; int f(int a) { g *= a; g += g; g -= 1; g /= 3; g %= 5; g |= 8; g &= 14; g ^= 1; return ++g + g--; } "
       "return f(7) * 100 + g;", "I:2714"},
      {"int x = 3; int f(int x) { return x; } int h() { int y = x; int x = 9; return y * 10 + x; } "
       "return f(1) + h() * 10 + x * 1000;", "I:3391"},
      {"int f(int a) { return a + hv; } int x = f(1); int hv = 7; return x * 100 + f(1);", "I:1108"},
      {"float gf = 1.5; int f(int a) { return a + gf; } return f(1) * 10 + f(2);", "I:23"},
      {"int ga[3]; int f(int a) { return a + ga; } return f(1);", "I:1"},
      {"string gs = \"7\"; int f(int a) { gs = a; return a; } return f(1);", "E:Operator '=' type mismatch"},
      {"int z; int f(int a) { return a / z; } return f(1);", "E:Integer division by zero"},
      {"int k; int f(int a) { int i; for (i = 0; i < a; i++) k += i; return k; } return f(5) * 100 + f(3) + k;",
       "I:1026"},
      // Errors inside called functions, and the frame limit.
      {"int f(int a) { return 10 / a; } int g(int a) { return f(a - 1) + 1; } return g(3) + g(1);",
       "E:Integer division by zero"},
      {"int f(int a) { return a % (a - a); } return f(3);", "E:Modulo by zero"},
      {"int f(int a) { a /= a - 1; return a; } return f(1);", "E:Integer division by zero"},
      {"int f(int n) { return f(n + 1); } return f(0);", "E:Stack overflow: more than 256 function iterations"},
      {"int d(int n) { if (n == 0) return 0; return 1 + d(n - 1); } return d(255);", "I:255"},
      {"int d(int n) { if (n == 0) return 0; return 1 + d(n - 1); } return d(256);",
       "E:Stack overflow: more than 256 function iterations"},
      {"int d(int n) { if (n == 0) return 0; return 1 + d(n - 1); } int e(int n) { return d(n) + d(n - 5); } "
       "return e(250) + hostSum(d(255), 1);", "I:751"},
  };
  for (const Case& c : cases) EXPECT_EQ(Bare(Same(c.program)), c.expected) << c.program;
  // The position of an error inside a compiled body, and of the frame limit.
  EXPECT_EQ(Same("int f(int a) {\r\n  if (a > 1)\r\n    return f(a - 1) + 1;\r\n  return 6 / (a - 1);\r\n}\r\n"
                 "return f(3);"),
            "E:file:'test.scr', line: 4: Integer division by zero\n\n    return f(a - 1) + 1;\n"
            "  return 6 / (a - 1);\n}");
  EXPECT_EQ(Same("int f(int a)\r\n{\r\n  return f(a + 1) + 1;\r\n}\r\nreturn f(0);"),
            "E:file:'test.scr', line: 2: Stack overflow: more than 256 function iterations\n\nint f(int a)\n{\n"
            "  return f(a + 1) + 1;");
}

// Calls made deep inside nested blocks: the nesting bound ends the recursion where the
// general call ends it, and a compiled body runs only where no call of it could reach it.
TEST(ScriptCompiledTest, CompiledIntBodiesNearTheNestingBound) {
  auto program = [](int blocks) {
    return "int f(int n) { if (n == 0) return 0; return f(n - 1) + 1; } int x; " + std::string(blocks, '{') +
           " x = f(200); " + std::string(blocks, '}') + " return x;";
  };
  EXPECT_EQ(Same(program(100)), "I:200");
  // Here the stack bound may come first, which depends on the build: the same both ways.
  Same(program(2500));
  EXPECT_EQ(Bare(Same(program(2700))), "E:Too many nested blocks (>3000)");
  EXPECT_EQ(Bare(Same(program(2990))), "E:Too many nested blocks (>3000)");
}

// A host that replaces the globals between two calls: the second call finds the new ones.
TEST(ScriptCompiledTest, CompiledIntBodiesAfterTheHostReplacesGlobals) {
  for (bool compiling : {true, false}) {
    TestReader reader;
    reader.SetThreaded(false);
    reader.SetCompiling(compiling);
    reader.SetCallbacks([](ScriptArgument& out, const char*, int) -> ScriptArgument& { return out; },
                        [&reader](ScriptArgument& out, const char*, ScriptArgument*, int) -> ScriptArgument& {
                          reader.GetGlobals().Clear();
                          // Others first, so that the new g does not take the old one's place.
                          reader.GetGlobals().AddVariable("a", kScriptInt, 0)->value.intValue = 1;
                          reader.GetGlobals().AddVariable("b", kScriptInt, 0)->value.intValue = 1;
                          reader.GetGlobals().AddVariable("g", kScriptInt, 0)->value.intValue = 40;
                          reader.GetGlobals().AddVariable("x", kScriptInt, 0)->value.intValue = 4;
                          out.SetInt(0);
                          return out;
                        },
                        [](const char*, int, const ScriptArgument&) { return 0; });
    ASSERT_TRUE(reader.LoadInline("int g = 1; int f(int a) { return a + g; } int x = f(1) + f(1); swap(); "
                                  "return x * 100 + f(1);"));
    try {
      EXPECT_EQ(Describe(reader.Run()), "I:441") << compiling;
    } catch (const ErrorMsg& e) {
      ADD_FAILURE() << e.message;
    }
  }
}

// A loop inside a compiled body ends at a stop request from another thread.
TEST(ScriptCompiledTest, CompiledIntBodiesStop) {
  TestReader reader;
  TestHost host;
  host.Install(reader);
  ASSERT_TRUE(reader.LoadInline("int f(int n) { while (n >= 0) { n = n + 1; if (n > 1000) n = 0; } return n; } "
                                "return f(0) + f(1);"));
  std::thread stopper([&reader]() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    reader.RequestStop();
  });
  EXPECT_EQ(Describe(reader.Run()), "V");
  stopper.join();
  EXPECT_TRUE(reader.IsFinished());
}

// Loops whose every piece runs on Int globals in place, deep inside blocks and stopped
// from another thread.
TEST(ScriptCompiledTest, DirectLoopsDeepAndStopped) {
  auto program = [](int blocks, const char* loop) {
    return "int x; int k; " + std::string(blocks, '{') + loop + std::string(blocks, '}') + " return x * 10 + k;";
  };
  for (int blocks : {0, 1, 500}) {
    SCOPED_TRACE(blocks);
    EXPECT_EQ(Same(program(blocks, " while (x < 3) { x++; if (x == 2) k = 5; } ")), "I:35");
    EXPECT_EQ(Same(program(blocks, " for (x = 0; x < 3; x++) { k += x; } ")), "I:33");
    EXPECT_EQ(Same(program(blocks, " while (x > 3) { x++; } ")), "I:0");
    EXPECT_EQ(Bare(Same(program(blocks, " while (x < 3) { if (x) k++; x++; } else k = 1; "))), "E:Misplaced 'else'");
  }
  for (const char* loop : {"int i; while (i >= 0) { i = i + 1; if (i > 1000) i = 0; } return i;",
                           "int i; int j; for (i = 0; i >= 0; i++) { if (i > 1000 && j < 5) i = 0; } return i;"}) {
    TestReader reader;
    TestHost host;
    host.Install(reader);
    reader.SetThreaded(false);
    ASSERT_TRUE(reader.LoadInline(loop));
    std::thread stopper([&reader]() {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      reader.RequestStop();
    });
    EXPECT_EQ(Describe(reader.Run()), "V") << loop;
    stopper.join();
  }
}

// A reader that runs another program: its functions of the same names are laid out anew.
TEST(ScriptCompiledTest, CompiledIntBodiesOfAnotherProgram) {
  TestReader reader;
  TestHost host;
  host.Install(reader);
  reader.SetThreaded(false);
  ASSERT_TRUE(reader.LoadInline("int f(int n) { if (n < 1) return 0; return n + f(n - 1); } return f(10);"));
  EXPECT_EQ(Describe(reader.Run()), "I:55");
  ASSERT_TRUE(reader.LoadInline("int f(int n) { if (n < 1) return 1; return n * f(n - 1); } return f(5) + f(1);"));
  EXPECT_EQ(Describe(reader.Run()), "I:121");
  ASSERT_TRUE(reader.LoadInline("int f(int n) { return n + hv; } return f(5);"));
  host.variables["hv"].SetInt(3);
  EXPECT_EQ(Describe(reader.Run()), "I:8");
}

// In yield mode "return" inside a compiled body hands its value over, and the body goes on
// behind it with its parameters as it left them, or as the host set them meanwhile.
TEST(ScriptCompiledTest, CompiledIntBodiesYield) {
  auto run = [](bool compiling, bool setParameter) {
    TestReader reader;
    TestHost host;
    host.Install(reader);
    reader.SetCompiling(compiling);
    EXPECT_TRUE(reader.LoadInline(
        "int f(int n) { n += 1; if (n > 2) return n; return f(n) + n * 1000; } int g(int n) { return f(n) + 1; } "
        "int a = g(0) + g(0); EnableYield(); return g(0);"));
    std::vector<std::string> seen;
    seen.push_back(Describe(reader.Run()));
    if (setParameter) {
      ScriptArgument seven;
      seven.SetInt(7);
      reader.SetVariable("n", -1, seven);
    }
    for (int i = 0; i < 2; ++i) seen.push_back(Describe(reader.Run()));
    EXPECT_TRUE(reader.IsFinished());
    EXPECT_TRUE(reader.dialogs.empty());
    return seen;
  };
  // f(2) hands over 3 (one yield per EnableYield), then goes on as f(3) + 3000, or with n
  // set to 7 as f(7) + 7000.
  EXPECT_EQ(run(true, false), (std::vector<std::string>{"I:3", "I:6005", "V"}));
  EXPECT_EQ(run(false, false), run(true, false));
  EXPECT_EQ(run(true, true), (std::vector<std::string>{"I:3", "I:10009", "V"}));
  EXPECT_EQ(run(false, true), run(true, true));
  // A body that names a global runs the general way in yield mode, with the same result.
  auto runGlobal = [](bool compiling) {
    TestReader reader;
    TestHost host;
    host.Install(reader);
    reader.SetCompiling(compiling);
    EXPECT_TRUE(reader.LoadInline("int g; int f(int n) { g++; if (n > 1) return n; return f(n + 1) + 10; } "
                                  "int a = f(0) + f(0); EnableYield(); return f(0) * 100 + g;"));
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) seen.push_back(Describe(reader.Run()));
    return seen;
  };
  EXPECT_EQ(runGlobal(true), (std::vector<std::string>{"I:2", "I:3310", "V"}));
  EXPECT_EQ(runGlobal(false), runGlobal(true));
}

// Errors inside compiled statements name the line of the token where the executor stands.
TEST(ScriptCompiledTest, ErrorLinesAfterCompilation) {
  const std::string program =
      "int f(int n) {\r\n"
      "  int a = 1;\r\n"
      "  while (a < 3) {\r\n"
      "    a++;\r\n"
      "    if (a == 3) return a / (n - n);\r\n"
      "  }\r\n"
      "  return 0;\r\n"
      "}\r\n"
      "return f(1);";
  EXPECT_EQ(Same(program),
            "E:file:'test.scr', line: 5: Integer division by zero\n\n    a++;\n"
            "    if (a == 3) return a / (n - n);\n  }");
  EXPECT_EQ(Same("int i;\r\nwhile (i < 3) {\r\n  i++;\r\n  if (i == 2) fail();\r\n}\r\n"),
            "E:file:'test.scr', line: 4: host failure\n\n  i++;\n  if (i == 2) fail();\n}");
  EXPECT_EQ(Bare(Same("int i;\r\nfor (i = 0; i < 3; i++) {\r\n  if (\"a\") i = 1;\r\n}")),
            "E:Invalid parameters for 'if' keyword");
  EXPECT_EQ(Same("int f() {\r\n  int s;\r\n  s = 1 % 0;\r\n  return s;\r\n}\r\nreturn f();"),
            "E:file:'test.scr', line: 3: Modulo by zero\n\n  int s;\n  s = 1 % 0;\n  return s;");
  EXPECT_EQ(Same("int f() {\r\n  int s = 1;\r\n  while (s < 4) s = s + \"x\";\r\n  return s;\r\n}\r\nreturn f();"),
            "E:file:'test.scr', line: 3: String Operator '+' can only operate on 'String'\n\n  int s = 1;\n"
            "  while (s < 4) s = s + \"x\";\n  return s;");
  EXPECT_EQ(Bare(Same("int f() { while (1) { break 2; } } return f();")), "E:Invalid break statement");
  EXPECT_EQ(Bare(Same("int f() { int a; if (a) { } else { } else { } } return f();")), "E:Misplaced 'else'");
}

// Where the executor's skip after a break ends inside the loop body, it goes on from there;
// compiled statements hand the rest to it.
TEST(ScriptCompiledTest, SkipsThatEndEarly) {
  EXPECT_EQ(Bare(Same("int y; while (1) { { break; } y = 2; } return y;")), "E:Encountered invalid '}'");
  EXPECT_EQ(Same("int y; void f() { while (1) { { break; } y = 2; } y = 3; } f(); return y;"), "I:2");
  EXPECT_EQ(Same("int y; void f() { if (1) { { y = 1; } } else { y = 5; } y = y + 1; } f(); return y;"), "I:2");
  // Here the skip of the loop ends at the if body's '}', and the loop's own '}' then ends
  // the function's body without a value.
  EXPECT_EQ(Bare(Same("int y; int f() { for (;;) { if (1) { { break; } y = 4; } } return y + 1; } return f();")),
            "E:Invalid return type for function 'f'");
}

// Expressions with parenthesised pieces, indexed names, "&&" and "||" and string appends,
// evaluated on their tokens and through compiled statements: the same values, errors (with
// file, line and the lines around), host calls and host variables.
TEST(ScriptCompiledTest, ExpressionPiecesBothWays) {
  struct Case {
    const char* program;  // behind four lines of declarations
    const char* expected;  // the value, or an error's bare message
  };
  const Case cases[] = {
      {"i = (1 + 2) * 3; return i;", "I:9"},
      {"i = ((i + 7) % 4 - (2 * (3 - 1))) * -(2); return i;", "I:2"},
      {"i = -(3 - 5) + !(0) + ~(1); return i;", "I:1"},
      {"f = (f + 1) * (2 / 4.0); return f;", "F:1.25"},
      {"i = 1; i = (i++) + (++i) * 10; return i;", "I:31"},
      {"a[1] = 5; a[2] = a[1] * 2; a[a[1] - 2]++; return a[3] * 100 + a[2];", "I:110"},
      {"a[i++] = 4; a[i++] += 3; return a[0] * 10 + a[1] + i * 1000;", "I:2043"},
      {"a[0] = 2; a[a[a[0] - 2] + 1] = 3; --a[3]; return a[3] * 10 + a[a[0]];", "I:20"},
      {"float fa[2]; fa[1] = 3; fa[0] -= 1; return fa[1] + fa[0] + 0.5;", "F:2.5"},
      {"s[1] = 65; return s;", "S:aAc"},
      {"s[1] = \"XY\"; return s;", "S:aXYc"},
      {"return s[2] + s[0];", "S:ca"},
      {"s += \"de\"; s += s; return s;", "S:abcdeabcde"},
      {"return s += \"z\";", "S:abcz"},
      {"s += \"\"; s += \"d\"; i = strlen(s += \"e\"); return s + string(i);", "S:abcde5"},
      {"string h = hostName(); h += \"!\"; return h + strtrim(s, 1, 2);", "S:host:hostName!bc"},
      {"return hostSum(2, 3) + hostSum(i, 1) * 10;", "I:15"},
      {"for (i = 0; i < 20; i++) s = s; s += s; for (i = 0; i < 20; i++) s += \"x\"; return strlen(s);", "I:26"},
      {"string t[2]; t[1] += \"x\"; t[1] += \"y\"; return t[1] + t[0];", "S:xy"},
      {"int g() { string q; q += \"ab\"; q += \"c\"; return strlen(q); } return g();", "I:3"},
      {"hv = (hv + 1) * 2; return hv;", "I:22"},
      {"hv[1] = 3; return hv[2] + 1;", "I:11"},
      {"return (2 > 1 && 3) + (0 || 0) * 10 + (0 && hostSum(1)) + (1 || hostSum(2));", "I:4"},
      {"return hostSum(1 && 2, 0 || 3, 0 && 5, 4);", "I:9"},
      {"a[0 || 2] = 9; return a[2];", "I:9"},
      {"if (i < 1 && a[0] == 0 || hostSum(1)) i = 7; return i;", "I:7"},
      {"for (i = 0; i < 10 && a[0] == 0; i++) a[0] = i == 4; return i;", "I:5"},
      {"while (i < 3 || hostSum(0)) i++; return i;", "I:3"},
      {"i = 1 && 0 || 5; return i;", "I:1"},
      {"int g() { 0 || 4 } int h() { 1 || 4 } return g() * 10 + h();", "I:41"},
      {"int g() { int x; x = 1 && 0; x = 5; return x; } return g();", "I:5"},
      {"float g = 0.5; i = hostSum(2) + g; return i;", "I:2"},
      {"i = (1, 2); return i;", "I:2"},
      // Large arrays declared again on the second run start from their type's zero.
      {"int big[70000]; big[69999] += 5; big[3] = big[3] + 1; return big[69999] * 10 + big[3];", "I:51"},
      {"float fb[70000]; string sb[70000]; fb[2] += 0.5; sb[1] += \"q\"; return sb[1] + string(fb[2]);", "S:q0.5"},
      // A deciding "&&" in a block skips to the block's end: the body's value is its 0.
      {"int g() { int x; x = 0 && 1; x = 5; return x; } return g();", "I:0"},
      // Errors.
      {"a[4] = 1;", "E:Index 4 out of range for variable 'a'"},
      {"return a[4];", "E:Index 4 out of range for variable 'a'"},
      {"i = a[-1];", "E:Index must be positive integer"},
      {"i = a[1.5];", "E:Index must be positive integer"},
      {"i = a[(s)];", "E:Index must be positive integer"},
      {"i = s[3];", "E:Invalid string position 3 in variable 's'"},
      {"i = i[0];", "E:Variable 'i' is none array"},
      {"i = (s + 1);", "E:String Operator '+' can only operate on 'String'"},
      {"i = ();", "E:Operator '=' not applicable on 'Void'"},
      {"i = 5 (3);", "E:Invalid statement. Missing ';' ?"},
      {"(i) = 3;", "E:Invalid L-value for '='"},
      {"i = (1 / (i - i));", "E:Integer division by zero"},
      {"return (\"a\" && 1);", "E:Invalid parameters for logical operator '&&'"},
      {"return (1.5 || \"a\") + (s || 1);", "E:Invalid parameters for logical operator '||'"},
      {"s += 5;", "E:Operator '+=' type mismatch"},
      {"i += \"x\";", "E:Operator '+=' type mismatch"},
      {"string b = \"x\";\r\nwhile (1) b += b;", "E:String too long (more than 4194304 bytes)"},
      {"string b = \"x\";\r\nfor (i = 0; i < 22; i++) b += b; b += \"xy\";", "E:String too long (more than 4194304 bytes)"},
      {"hv += \"x\";", "E:Operator '+=' type mismatch"},
      {"i = a[1;", "E:Encountered invalid ';'"},
  };
  const std::string declarations = "int a[4];\r\nint i;\r\nstring s = \"abc\";\r\nfloat f = 1.5;\r\n";
  for (const Case& c : cases) {
    const std::string program = declarations + c.program + "\r\nreturn -1;";
    EXPECT_EQ(Bare(Same(program)), c.expected) << c.program;
  }
}

// Int pieces in parentheses, conditions and "&&" / "||" chains, where an operand that is no
// Int (a Float, a String, a host variable) or an error hands the piece to the general
// evaluation halfway: the same values and errors both ways, with every Int operation.
TEST(ScriptCompiledTest, IntPiecesBothWays) {
  struct Case {
    const char* program;  // behind four lines of declarations
    const char* expected;  // the value, or an error's bare message
  };
  const Case cases[] = {
      {"i = (f + 1) * 2; return i;", "I:5"},
      {"i = (hv - 4) % (hv / 3); return i;", "I:0"},
      {"i = 7; i = (i -= 2) * (i *= 3); return i;", "I:75"},
      {"i = 9; i /= 2; i %= 3; i &= 7; i |= 8; i ^= 3; return i;", "I:10"},
      {"i = 5; i = -i + !i + ~i + (i >= 5) + (i <= 4) + (i > 4) * 10 + (i != 5) * 100 + (i == 5) * 1000 + (i < 6); "
       "return i;", "I:1001"},
      {"i = 6; return (i & 3) * 100 + (i | 1) * 10 + (i ^ 5) + (++i) * 1000 + (--i) * 10000;", "I:67273"},
      {"a[1] = 2; i = (a[1] + 3) * (s == \"abc\"); return i;", "I:5"},
      {"while ((i + 1) * 2 < 9) i++; return i;", "I:4"},
      {"if ((i - i) || (f - 1.5)) i = 3; else i = 4; return i;", "I:4"},
      {"if ((i + 1) && (f - 0.5) && (a[0] + 2)) i = 5; return i;", "I:5"},
      {"for (i = 0; (i + f) < 4; i += 1) a[i % 4] += i; return a[0] * 100 + a[1] * 10 + a[2];", "I:12"},
      {"while (i < (hv)) i += 3; return i;", "I:12"},
      {"if ((i)) i = 1; else i = (2); return i;", "I:2"},
      {"i = 2147483647; i = (i + 1) / -1; return i;", "I:-2147483648"},
      {"i = -2147483647 - 1; i %= -1; return i;", "I:0"},
      {"i = 3; while (i -= 1) a[i] = (i * (i + (1))); return a[1] * 10 + a[2];", "I:26"},
      {"i = ((((i + 1) + 1) + 1) + 1) * (((2))); return i;", "I:8"},
      {"i = (1 + (2 && 0)) * 10 + (0 || (3 - 3)); return i;", "I:10"},
      {"return (i + 1) + (s);", "E:String Operator '+' can only operate on 'String'"},
      {"i = (1 + 2.5); return i;", "I:3"},
      {";; i = 1;; while (i < 3) { ; i++; ; } ; return i;", "I:3"},
      // A name the host held until the script declared it: the same piece reads the new global.
      {"while (a[0] < 2) { i = hv + i; if (a[0] == 0) int hv = 100; a[0]++; } return i;", "I:110"},
      {"while (a[0] < 3) { i = i * 2 + hv % 7; if (a[0] == 1) string hv = \"x\"; a[0]++; } return i;",
       "E:Operator '%' not applicable on 'String'"},
      // Errors.
      {"if (i < 1 && (s)) i = 2; return i;", "E:Invalid parameters for 'if' keyword"},
      {"if ((s) && i < 1) i = 2; return i;", "E:Invalid parameters for logical operator '&&'"},
      {"while ((s)) i++;", "E:Invalid parameters for 'while' keyword"},
      {"i = 3 + (2 % (i - i));", "E:Modulo by zero"},
      {"i = 1; i /= (i - 1);", "E:Integer division by zero"},
      {"i %= 0;", "E:Modulo by zero"},
      {"i = (4 / i) + 1;", "E:Integer division by zero"},
      {"for (i = 0; (i - 2); i++) a[(i - 1)] = 1;", "E:Index must be positive integer"},
      {"i = (i + nothing);", "E:Unknown variable 'nothing'"},
  };
  const std::string declarations = "int a[4];\r\nint i;\r\nstring s = \"abc\";\r\nfloat f = 1.5;\r\n";
  for (const Case& c : cases) {
    const std::string program = declarations + c.program + "\r\nreturn -1;";
    EXPECT_EQ(Bare(Same(program)), c.expected) << c.program;
  }
  // An error inside a parenthesised piece of a condition names its own line.
  EXPECT_EQ(Same("int i;\r\nwhile ((i + 1) < 3) {\r\n  i++;\r\n  if ((i * 2) == 4) i = (i / (i - 2));\r\n}\r\n"),
            "E:file:'test.scr', line: 4: Integer division by zero\n\n  i++;\n"
            "  if ((i * 2) == 4) i = (i / (i - 2));\n}");
}

// Pieces of one operation on names and literals, with operands of every type, inside and
// outside functions: the quick form for Int variables and the general one for the rest
// must agree, with the same wrap-around and errors.
TEST(ScriptCompiledTest, SingleOperationsBothWays) {
  struct Case {
    const char* program;   // behind the declarations
    const char* expected;  // the value, or an error's bare message
  };
  const Case cases[] = {
      {"i = 2147483647; i++; return i;", "I:-2147483648"},
      {"i = -2147483647 - 1; i--; return i;", "I:2147483647"},
      {"i = 2147483647; return i + 1;", "I:-2147483648"},
      {"i = 65536; return i * i;", "I:0"},
      {"i = 4; return (i++) * 10 + i;", "I:45"},
      {"i = 4; return (++i) * 10 + (--i) + (i--) * 100;", "I:454"},
      {"i = 7; j = 2; return (i / j) * 1000 + (i % j) * 100 + (i - j) * 10 + (i < j) + (j < i);", "I:3151"},
      {"i = -7; return i / 2;", "I:-3"},
      {"i = -7; return i % 2;", "I:-1"},
      {"i = -2147483647 - 1; return i / -1;", "I:-2147483648"},
      {"i = 12; return (i & 10) * 100 + (i | 3) + (i ^ 5) * 1000;", "I:9815"},
      {"i = 3; return (i == 3) * 1000 + (i != 3) * 100 + (i >= 3) * 10 + (i <= 2);", "I:1010"},
      {"f++; return f;", "E:Operator '++' not applicable on 'Float'"},
      {"i = 2; return f * i;", "F:3"},
      {"return s + s;", "S:abcabc"},
      {"s++; return s;", "E:Operator '++' not applicable on 'String'"},
      {"return i - hv;", "I:-10"},
      {"hv++; return hv;", "I:11"},
      {"a[2] = 5; a[2]++; return a[2] + a[2];", "I:12"},
      {"return i + nothing;", "E:Unknown variable 'nothing'"},
      {"int g(int n, int m) { n++; return n * m + (n - m); } return g(3, 5) + g(-1, 2);", "I:17"},
      {"int g(float n) { n = n + 1; return n * 2; } return g(1);", "I:4"},
      {"return i / i;", "E:Integer division by zero"},
      {"return 5 % i;", "E:Modulo by zero"},
      {"int g(int n) { return n % 0; } return g(1);", "E:Modulo by zero"},
  };
  const std::string declarations = "int a[4];\r\nint i;\r\nint j;\r\nstring s = \"abc\";\r\nfloat f = 1.5;\r\n";
  for (const Case& c : cases) {
    const std::string program = declarations + c.program + "\r\nreturn -1;";
    EXPECT_EQ(Bare(Same(program)), c.expected) << c.program;
  }
  // A division by zero names the line of its statement.
  EXPECT_EQ(Same("int i;\r\nint j = 3;\r\nwhile (i < 3) {\r\n  i++;\r\n  j = j / (i - 2);\r\n  j = i / 0;\r\n}\r\n"),
            "E:file:'test.scr', line: 6: Integer division by zero\n\n  j = j / (i - 2);\n  j = i / 0;\n}");
}

// Statements of Int globals and literals run again and again, so that later rounds take
// the form that reads the variables in place: a variable written by one operator and read
// again by a later one of the same statement, chained and compound assignments, an error
// in a later round, and names that are not plain Int globals.
TEST(ScriptCompiledTest, RepeatedIntStatementsBothWays) {
  struct Case {
    const char* program;   // behind the declarations
    const char* expected;  // the value, or an error's bare message
  };
  const Case cases[] = {
      {"while (j < 3) { k = k * 10 + j + 1; j++; } return k;", "I:123"},
      {"while (j < 4) { i += j * 2 - i % 3; j++; } return i;", "I:9"},
      {"while (j < 3) { k = -j + !j + ~j; j++; } return k;", "I:-5"},
      {"while (j < 3) { i = j = j + 1; } return i * 10 + j;", "I:33"},
      {"while (j < 3) { k = i++ + i * 10 + i; j++; } return k * 100 + i;", "I:2403"},
      {"while (j < 5) { k = j++ * 10 + j; } return k;", "I:44"},
      {"while (j < 3) { k = --j + j + 10; j += 3; } return k * 100 + j;", "I:1304"},
      {"while (j < 3) { k = (j = j + 2) + j; j--; } return k * 100 + j;", "I:803"},
      {"while (j < 3) { i = k += j *= 2; j = j / 2 + 1; } return i * 100 + k * 10 + j;", "I:663"},
      {"i = 2; while (j < 3) { i--; k = k + 10 / i; j++; } return k;", "E:Integer division by zero"},
      {"i = 5; while (j < 3) { k = k + i % (j - 2); j++; } return k;", "E:Modulo by zero"},
      {"while (j < 3) { k = k + hv * 2; hv++; j++; } return k * 100 + hv;", "I:6613"},
      {"while (j < 3) { k = k + nothing + 1; j++; } return k;", "E:Unknown variable 'nothing'"},
      {"while (j < 3) { k = k + hv; if (j == 0) int hv = 1; j++; } return k;", "I:12"},
      // Elements of arrays, indexed by a global or a literal.
      {"while (j < 4) { a[j] = j * 3 + 1; j++; } j = 0; while (j < 4) { k = k * 10 + a[j] % 7; j++; } return k;",
       "I:1403"},
      {"while (j < 3) { a[1] += j + 1; a[2] = a[1] * a[1]; j++; } return a[1] * 100 + a[2];", "I:636"},
      {"while (j < 3) { k = a[0]++ + a[0]; j++; } return k * 10 + a[0];", "I:43"},
      {"while (j < 3) { a[j] = j++ * 2 + a[j]; } return a[0] * 100 + a[1] * 10 + a[2];", "I:24"},
      {"while (j < 3) { k = a[j] + (a[j + 1] = j); j++; } return k * 100 + a[3];", "I:302"},
      {"while (j < 6) { k = k + a[j]; a[j] = j; j++; } return k;", "E:Index 4 out of range for variable 'a'"},
      {"j = 1; while (j > -2) { k = k + a[j]; j--; } return k;", "E:Index must be positive integer"},
      {"while (j < 3) { g[j] = 0.75 + j; k = k + g[j] * 2; j++; } return k;", "I:9"},
      {"while (j < 3) { k = k + s[j]; j++; } return k;", "E:String Operator '+' can only operate on 'String'"},
      {"a[3] = 2; while (j < 3) { k = k + 10 / a[3]; a[3]--; j++; } return k;", "E:Integer division by zero"},
      // Pieces in parentheses, read where they stand.
      {"while (j < 5) { k = (k + j % 3 * 7) % 11; j++; } return k;", "I:6"},
      {"while (j < 9) { k = (k * 3 + ((j % 7) * (j % 5 + 1) - (j / 3 % 5))) % 1009; j++; } return k;", "I:37"},
      {"while (j < 3) { k = (j) * 2 + ((i)) - -(j + 1); i++; j++; } return k;", "I:9"},
      {"while (j < 3) { k = k * 10 + j + (j++); } return k;", "I:24"},
      {"while (j < 3) { k = k * 10 + (j++) + j; } return k;", "I:135"},
      {"while (j < 3) { k = k * 10 + (i = j * 2) + i; j++; } return k * 100 + i;", "I:4804"},
      {"while (j < 3) { k = k * 10 + ((i += 2) - (i -= 1)) + i; j++; } return k * 100 + i;", "I:23403"},
      {"while (j < 3) { k = (i = 7) + (j += 1) * i; } return k * 100 + i + j;", "I:2810"},
      {"a[1] = 5; a[2] = 7; while (j < 3) { k = k * 10 + a[j] + (j++); } return k;", "I:69"},
      {"a[1] = 5; a[2] = 7; while (j < 3) { k = k * 10 + (j++) + a[j]; } return k;", "I:582"},
      {"while (j < 3) { a[j] = (a[j] + j) * 2; k = (a[j] + 1) * 10 + k; j++; } return k;", "I:90"},
      {"while (j < 3) { k = k + (hv * 2 + 1); hv++; j++; } return k * 100 + hv;", "I:6913"},
      {"while (j < 3) { k = (k + 1) * (nothing + 1); j++; } return k;", "E:Unknown variable 'nothing'"},
      {"i = 2; while (j < 3) { k = (k +\r\n 10 / (i - j)) *\r\n 2; j++; } return k;", "E:Integer division by zero"},
      {"i = 2; while (j < 3) { k = (k * 2 + (j -\r\n 1) % (i - j)) +\r\n 1; j++; } return k;", "E:Modulo by zero"},
      {"i = 5; while (j < 3) { k = (i /= j - 2) +\r\n 1; j++; } return k;", "E:Integer division by zero"},
      {"i = 5; while (j < 3) { k = (i %= 2 - j) +\r\n 1; j++; } return k;", "E:Modulo by zero"},
      // Chains of "&&" and "||": what stands before each decides or not, left to right.
      {"for (j = 0; j < 40; j++) { if (j % 3 == 0 && j % 5 != 0 || j % 7 == 1) k++; } return k;", "I:12"},
      {"while (j < 7) { if (j < 1 || j >= 5 && j <= 5) k = k * 10 + j + 1; "
       "if (j > 4 || j <= 3 && j != 2 || j == 9 && j == 9) i = i * 10 + j; j++; } return k * 1000000 + i;", "I:16001356"},
      {"while (j < 30 && k < 100 || j < 3) { k = k + j; j++; } return k * 100 + j;", "I:10515"},
      {"while (j < 6) { if (j && j - 1 && (j - 2) * 0 || j - 5) k = k * 10 + j; j++; } return k;", "I:234"},
      {"while (j < 5) { if ((i = j * 2) > 2 && i < 8) k = k * 10 + i; j++; } return k * 100 + i;", "I:4608"},
      {"while (j < 5) { if (j++ % 2 == 0 || (k += j) > 5) i = i * 10 + j; } return i * 1000 + k;", "I:1345006"},
      {"while (j < 4) { k = k * 10 + (j - 2 || j) + (j && 7) * 2; j++; } return k;", "I:2675"},
      {"while (j < 5) { if (hv > 11 || j == 1) k = k * 10 + j; hv++; j++; } return k * 100 + hv;", "I:123415"},
      {"while (j < 5) { if (j > 1 && nothing) k++; j++; } return k;", "E:Unknown variable 'nothing'"},
      {"while (j < 5) { if (j > 0 &&\r\n 10 / (j - 2) > 1 ||\r\n j) k++; j++; } return k;", "E:Integer division by zero"},
      {"while (j < 5) { if (j == 3 ||\r\n j % (j - 4) ||\r\n 0) k++; j++; } return k;", "E:Modulo by zero"},
  };
  const std::string declarations =
      "int i;\r\nint j;\r\nint k;\r\nint a[4];\r\nfloat g[3];\r\nstring s = \"abc\";\r\n";
  for (const Case& c : cases) {
    const std::string program = declarations + c.program + "\r\nreturn -1;";
    EXPECT_EQ(Bare(Same(program)), c.expected) << c.program;
  }
}

// Calls of built-ins and host functions from Int pieces: the arguments as the host gets
// them (plain Ints, elements, pieces, Strings alone), the conversions of the built-ins, and
// values that the statements of a body drop.
TEST(ScriptCompiledTest, CallArgumentsAndConversionsBothWays) {
  struct Case {
    const char* program;   // behind the declarations
    const char* expected;  // the value, or an error's bare message
  };
  const Case cases[] = {
      {"a[1] = 4; return hostDescribe(i, 1, j + 2, a[1], f, s, (i), i < 1 && j == 0, t[1]);",
       "S:I0,I1,I2,I4,F1.500000,Sabc,I0,I1,S,"},
      {"while (j < 3) { k = k * 10 + hostSum(j, 1, j * 2) + hostSum(); j++; } return k;", "I:147"},
      {"while (j < 3) { k = k + strlen(hostDescribe(j, s)); j++; } return k;", "I:24"},
      {"return hostSum(hv, hv + 1) * 100 + strlen(s) + strlen(strtrim(s, 1, 2)) * 10 + strlen(t[1]);", "I:2123"},
      {"return hostDescribe(tick(), i);", "S:V,I0,"},
      {"return int(\"123\") + int(\"-45\") + int(\"+7\") + int(\" 8\") + int(\"12abc\") + int(\"\") + int(\"-\") + "
       "int(\"0009\") + int(\"-0\");", "I:114"},
      {"return int(\"123456789\") - int(\"-987654321\");", "I:1111111110"},
      {"return int(\"1234567890\");", "I:1234567890"},
      {"return int(\"99999999999\");", "I:-2147483648"},
      {"return int(\"-2147483648\") + int(\"1e3\") + int(\"2.9\");", "I:-2147482646"},
      {"return string(0) + string(-7) + string(2147483647) + string(-2147483647 - 1) + string(i + 10);",
       "S:0-72147483647-214748364810"},
      {"while (j < 12) { k = k + int(string(j % 10)); j++; } return k;", "I:46"},
      {"return strlen(i);", "E:Invalid parameters for function 'strlen'"},
      {"return int(tick());", "E:Can not convert 'Void' to 'Int'"},
      {"return string(tick());", "E:Can not convert 'Void' to 'String'"},
      // Bodies whose statements' values are dropped: their value is the tail's, or none.
      {"int g() { int x; x = 5; x + 1 } return g();", "I:6"},
      {"int g() { int x; x = 5; } return g();", "E:Invalid return type for function 'g'"},
      {"int g(int n) { while (n < 3) n++; } return g(0);", "E:Invalid return type for function 'g'"},
      {"int g(int n) { if (n) n = 7; } return g(1);", "E:Invalid return type for function 'g'"},
      {"int g(int n) { n = n * 2; n } return g(4) + g(5);", "I:18"},
  };
  const std::string declarations =
      "int i;\r\nint j;\r\nint k;\r\nint a[4];\r\nfloat f = 1.5;\r\nstring s = \"abc\";\r\nstring t[2];\r\n";
  for (const Case& c : cases) {
    const std::string program = declarations + c.program + "\r\nreturn -1;";
    EXPECT_EQ(Bare(Same(program)), c.expected) << c.program;
  }
  // A stop asked for by a host call in one argument: the next argument is not read.
  for (bool compiling : {true, false}) {
    TestReader reader;
    TestHost host;
    host.stopAfterTicks = 1;
    host.variables["hv"].SetInt(10);
    host.Install(reader);
    reader.SetThreaded(false);
    reader.SetCompiling(compiling);
    ASSERT_TRUE(reader.LoadInline("int j; while (j < 5) { j = j + hostSum(tick(), hv = 5, j); } return j;"));
    EXPECT_EQ(Describe(reader.Run()), "V");
    EXPECT_EQ(host.calls, std::vector<std::string>{"tick/0"}) << compiling;
  }
}

TEST(ScriptCompiledTest, StopsAndYields) {
  for (bool compiling : {true, false}) {
    TestReader reader;
    TestHost host;
    host.stopAfterTicks = 25;
    host.Install(reader);
    reader.SetThreaded(false);
    reader.SetCompiling(compiling);
    ASSERT_TRUE(reader.LoadInline("int f(int n) { while (1) { n = n + 1; tick(); } return n; } return f(0);"));
    EXPECT_EQ(Describe(reader.Run()), "V");
    EXPECT_EQ(host.ticks, 25);
  }
  for (bool compiling : {true, false}) {
    TestReader reader;
    TestHost host;
    host.Install(reader);
    reader.SetCompiling(compiling);
    // In yield mode "return" hands its value over and the body goes on behind it.
    ASSERT_TRUE(reader.LoadInline(
        "void f() { int i; while (i < 3) { i++; EnableYield(); return i; } } f(); EnableYield(); return 7;"));
    EXPECT_EQ(Describe(reader.Run()), "I:1");
    EXPECT_EQ(Describe(reader.Run()), "I:2");
    EXPECT_EQ(Describe(reader.Run()), "I:3");
    EXPECT_EQ(Describe(reader.Run()), "I:7");
    EXPECT_EQ(Describe(reader.Run()), "V");
    EXPECT_TRUE(reader.IsFinished());
    EXPECT_TRUE(reader.dialogs.empty());
  }
}

}  // namespace
