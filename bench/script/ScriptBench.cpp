// The same programs in the script language and in Lua 5.4 (embedded here only): recursive
// calls, loops of plain, parenthesised and nested expressions, conditions joined by "&&" and
// "||", arrays filled and summed at 10k, 100k and 1M elements, strings built one character
// at a time from 50k to 400k characters, host calls and the string built-ins. Each program
// is loaded and run once; every timed iteration runs it again from its start. Then single statements of 25,000
// to 200,000 terms in the script language alone, with their growth.
//
// The two interpreters run in alternate rounds in one process: each round runs every case
// once in our interpreter and once in Lua, so that a noisy machine slows both alike.
// --benchmark_repetitions=N gives N rounds (default 1). The output ends with a table of each
// case's median time per operation in both and their ratio, and of its growth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "script/ScriptReader.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

struct Program {
  std::string name;
  std::string script;
  std::string lua;
  long long operations;  // loop steps or calls, for the time per operation
};

// Replaces every "$N" in text by the number.
std::string WithCount(std::string text, long long n) {
  const std::string count = std::to_string(n);
  for (size_t at = text.find("$N"); at != std::string::npos; at = text.find("$N", at + count.size()))
    text.replace(at, 2, count);
  return text;
}

std::vector<Program> MakePrograms() {
  std::vector<Program> p;
  // fib(25) makes 242,785 calls.
  p.push_back({"Fib25", "int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } return fib(25);",
               "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(25)",
               242785});
  p.push_back({"Loop1M", "int i; int s; while (i < 1000000) { s = s + i % 7; i++; } return s;",
               "local i, s = 0, 0 while i < 1000000 do s = s + i % 7; i = i + 1 end return s", 1000000});
  p.push_back({"ParenLoop1M", "int i; int s; while (i < 1000000) { s = (s + i % 13 * 7) % 1000003; i++; } return s;",
               "local i, s = 0, 0 while i < 1000000 do s = (s + i % 13 * 7) % 1000003; i = i + 1 end return s",
               1000000});
  p.push_back({"NestedLoop1M",
               "int i; int s; while (i < 1000000) { s = (s * 3 + ((i % 7) * (i % 11 + 1) - (i / 3 % 5))) % 1000003; "
               "i++; } return s;",
               "local i, s = 0, 0 while i < 1000000 do s = (s * 3 + ((i % 7) * (i % 11 + 1) - (i // 3 % 5))) % "
               "1000003; i = i + 1 end return s",
               1000000});
  p.push_back({"LogicFor1M",
               "int i; int s; for (i = 0; i < 1000000; i++) { if (i % 3 == 0 && i % 5 != 0 || i % 7 == 1) s++; } "
               "return s;",
               "local s = 0 for i = 0, 999999 do if i % 3 == 0 and (i % 5 ~= 0 or i % 7 == 1) then s = s + 1 end end "
               "return s",
               1000000});
  for (long long n : {10000LL, 100000LL, 1000000LL}) {
    p.push_back({WithCount("Array$N", n),
                 WithCount("int a[$N]; int i; int s; while (i < $N) { a[i] = i % 1000; i++; } i = 0; "
                           "while (i < $N) { s = s + a[i]; i++; } return s;",
                           n),
                 WithCount("local a, i, s = {}, 0, 0 while i < $N do a[i] = i % 1000; i = i + 1 end i = 0 "
                           "while i < $N do s = s + a[i]; i = i + 1 end return s",
                           n),
                 2 * n});
  }
  // Lua's strings are immutable: its linear way of building one is a table of pieces.
  for (long long n : {50000LL, 100000LL, 200000LL, 400000LL}) {
    p.push_back({WithCount("String$N", n),
                 WithCount("string s; int i; while (i < $N) { s += \"x\"; i++; } return strlen(s);", n),
                 WithCount("local t, i = {}, 0 while i < $N do i = i + 1; t[i] = 'x' end return #table.concat(t)", n),
                 n});
  }
  p.push_back({"HostCalls100k", "int i; int s; while (i < 100000) { s = s + hostAdd(i, 1); i++; } return s;",
               "local i, s = 0, 0 while i < 100000 do s = s + hostAdd(i, 1); i = i + 1 end return s", 100000});
  p.push_back({"Builtins100k",
               "string t; int i; int n; t = \"abcdef\"; while (i < 100000) { n = n + strlen(strtrim(t, 1, i % 4 + 1)) "
               "+ int(string(i % 10)); i++; } return n;",
               "local t, i, n = 'abcdef', 0, 0 while i < 100000 do n = n + #string.sub(t, 2, i % 4 + 2) + "
               "tonumber(tostring(i % 10)); i = i + 1 end return n",
               100000});
  return p;
}

void SetHost(ScriptReader& reader) {
  reader.SetThreaded(false);
  reader.SetCallbacks([](ScriptArgument& out, const char*, int) -> ScriptArgument& { return out; },
                      [](ScriptArgument& out, const char* name, ScriptArgument* args, int count) -> ScriptArgument& {
                        if (count == 2 && name[0] == 'h') out.SetInt(args[0].intValue + args[1].intValue);
                        return out;
                      },
                      [](const char*, int, const ScriptArgument&) { return 0; });
}

int LuaHostAdd(lua_State* L) {
  lua_Integer a = luaL_checkinteger(L, 1), b = luaL_checkinteger(L, 2);
  lua_pushinteger(L, a + b);
  return 1;
}

lua_State* NewLua(const Program& p) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "hostAdd", LuaHostAdd);
  if (luaL_loadstring(L, p.lua.c_str()) != LUA_OK) {
    lua_close(L);
    return nullptr;
  }
  return L;
}

// The script language's Int wraps at 32 bits.
int RunLuaOnce(lua_State* L) {
  lua_pushvalue(L, -1);
  lua_call(L, 0, 1);
  const long long r = lua_tointeger(L, -1);
  lua_pop(L, 1);
  return static_cast<int>(r);
}

// Both interpreters once: their results must agree before anything is timed.
bool Agree(const Program& p) {
  ScriptReader reader;
  SetHost(reader);
  if (!reader.LoadInline(p.script.c_str())) return false;
  const ScriptArgument ours = reader.Run();
  lua_State* L = NewLua(p);
  if (!L) return false;
  const int theirs = RunLuaOnce(L);
  lua_close(L);
  if (reader.HasError() || ours.type != kScriptInt || ours.intValue != theirs) {
    std::fprintf(stderr, "%s: script gives %d, Lua gives %d\n", p.name.c_str(), ours.intValue, theirs);
    return false;
  }
  return true;
}

void RunScript(benchmark::State& state, const Program* p) {
  ScriptReader reader;
  SetHost(reader);
  if (!reader.LoadInline(p->script.c_str())) state.SkipWithError("load failed");
  // One run before the timing, as in Lua: the first run compiles and takes fresh memory.
  reader.Run();
  for (auto _ : state) {
    reader.Reset();
    ScriptArgument r = reader.Run();
    if (reader.HasError()) state.SkipWithError("run failed");
    benchmark::DoNotOptimize(r.intValue);
  }
}

void RunLua(benchmark::State& state, const Program* p) {
  lua_State* L = NewLua(*p);
  if (!L) {
    state.SkipWithError("load failed");
    return;
  }
  RunLuaOnce(L);
  for (auto _ : state) benchmark::DoNotOptimize(RunLuaOnce(L));
  lua_close(L);
}

// One statement of state.range(0) terms joined by the operators in turn: its time grows
// linearly with the terms (the reported complexity is O(N)).
void RunLongExpression(benchmark::State& state, const char* term, std::vector<const char*> operators) {
  const int terms = static_cast<int>(state.range(0));
  std::string program = "string s; int x; x = 1; s = \"\";";
  program += term[0] == '"' ? " s = " : " x = ";
  for (int i = 0; i < terms; ++i) {
    if (i > 0) program += std::string(" ") + operators[static_cast<size_t>(i) % operators.size()] + " ";
    program += term;
  }
  program += ";";
  ScriptReader reader;
  SetHost(reader);
  if (!reader.LoadInline(program.c_str())) state.SkipWithError("load failed");
  for (auto _ : state) {
    reader.Reset();
    ScriptArgument r = reader.Run();
    if (reader.HasError()) state.SkipWithError("run failed");
    benchmark::DoNotOptimize(r.type);
  }
  state.SetComplexityN(terms);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// After the usual table: per case the median over the rounds of the CPU time per iteration,
// per operation in both interpreters, the ratio of ours to Lua's, and the same ratio of the
// wall-clock times (both run on the calling thread: on a busy machine the CPU time is the
// steadier). Rows of the same name are the rounds; aggregate rows (from repetitions inside
// one round) count by their median, under the name without the aggregate's suffix.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(const std::vector<Program>& programs) : programs(programs) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") {
          cpu[name].push_back(r.GetAdjustedCPUTime() * UnitToSeconds(r.time_unit));
          wall[name].push_back(r.GetAdjustedRealTime() * UnitToSeconds(r.time_unit));
        }
      } else if (r.iterations > 0) {
        cpu[name].push_back(r.cpu_accumulated_time / static_cast<double>(r.iterations));
        wall[name].push_back(r.real_accumulated_time / static_cast<double>(r.iterations));
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nMedian CPU time per operation, script and Lua, and their ratio (goal: at most 2):\n");
    std::printf("  %-16s %6s %12s %12s %7s %10s\n", "case", "rounds", "script ns/op", "Lua ns/op", "ratio", "wall ratio");
    for (const Program& p : programs) {
      const std::string script = "Script/" + p.name, lua = "Lua/" + p.name;
      const double s = Median(cpu[script]), l = Median(cpu[lua]);
      const double ws = Median(wall[script]), wl = Median(wall[lua]);
      if (s <= 0 || l <= 0 || wl <= 0) continue;
      const double ops = static_cast<double>(p.operations);
      std::printf("  %-16s %6zu %12.2f %12.2f %7.2f %10.2f\n", p.name.c_str(), cpu[script].size(), s * 1e9 / ops,
                  l * 1e9 / ops, s / l, ws / wl);
    }
  }

 private:
  static double UnitToSeconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return 1e-9;
      case benchmark::kMicrosecond:
        return 1e-6;
      case benchmark::kMillisecond:
        return 1e-3;
      default:
        return 1.0;
    }
  }
  const std::vector<Program>& programs;
  // By case: the time per iteration of each round, in seconds.
  std::map<std::string, std::vector<double>> cpu;
  std::map<std::string, std::vector<double>> wall;
};

// Takes "--benchmark_repetitions=N" out of the arguments: N becomes the number of rounds.
int TakeRounds(int& argc, char** argv) {
  int rounds = 1;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char* prefix = "--benchmark_repetitions=";
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
      rounds = std::max(1, std::atoi(argv[i] + std::strlen(prefix)));
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return rounds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = TakeRounds(argc, argv);
  static const std::vector<Program> programs = MakePrograms();
  for (const Program& p : programs)
    if (!Agree(p)) return 1;
  for (int round = 0; round < rounds; ++round) {
    for (const Program& p : programs) {
      benchmark::RegisterBenchmark(("Script/" + p.name).c_str(), RunScript, &p)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Lua/" + p.name).c_str(), RunLua, &p)->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("Script/LongSum", RunLongExpression, "x", std::vector<const char*>{"+", "-"})
      ->RangeMultiplier(2)
      ->Range(25000, 200000)
      ->Unit(benchmark::kMillisecond)
      ->Complexity(benchmark::oN);
  benchmark::RegisterBenchmark("Script/LongMixed", RunLongExpression, "x",
                               std::vector<const char*>{"+", "*", "<", "==", "&", "-", "|"})
      ->RangeMultiplier(2)
      ->Range(25000, 200000)
      ->Unit(benchmark::kMillisecond)
      ->Complexity(benchmark::oN);
  benchmark::RegisterBenchmark("Script/LongStringChain", RunLongExpression, "\"ab\"", std::vector<const char*>{"+"})
      ->RangeMultiplier(2)
      ->Range(25000, 200000)
      ->Unit(benchmark::kMillisecond)
      ->Complexity(benchmark::oN);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(programs);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
