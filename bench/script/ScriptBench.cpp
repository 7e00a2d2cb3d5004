// The same programs in the script language and in Lua 5.4: recursive fib(25), a loop of a
// million arithmetic steps, a string built from 10,000 pieces, and 100,000 calls of a host
// function. Each program is loaded once; every iteration runs it from its start. Then single
// statements of 25,000 to 200,000 terms in the script language alone, with their growth.
#include <benchmark/benchmark.h>

#include <cstdio>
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
  const char* name;
  const char* script;
  const char* lua;
  long long expected;
};

const Program kPrograms[] = {
    {"Fib25", "int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } return fib(25);",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(25)", 75025},
    {"Loop1M", "int i; int s; while (i < 1000000) { s = s + i % 7; i++; } return s;",
     "local i, s = 0, 0 while i < 1000000 do s = s + i % 7; i = i + 1 end return s", 2999997},
    {"String10k", "string s; int i; while (i < 10000) { s += \"x\"; i++; } return strlen(s);",
     "local s, i = '', 0 while i < 10000 do s = s .. 'x'; i = i + 1 end return #s", 10000},
    {"HostCalls100k", "int i; int s; while (i < 100000) { s = s + hostAdd(i, 1); i++; } return s;",
     "local i, s = 0, 0 while i < 100000 do s = s + hostAdd(i, 1); i = i + 1 end return s", 705082704},
};

void RunScript(benchmark::State& state, const Program& p) {
  ScriptReader reader;
  reader.SetThreaded(false);
  reader.SetCallbacks([](ScriptArgument& out, const char*, int) -> ScriptArgument& { return out; },
                      [](ScriptArgument& out, const char* name, ScriptArgument* args, int count) -> ScriptArgument& {
                        if (count == 2 && name[0] == 'h') out.SetInt(args[0].intValue + args[1].intValue);
                        return out;
                      },
                      [](const char*, int, const ScriptArgument&) { return 0; });
  if (!reader.LoadInline(p.script)) state.SkipWithError("load failed");
  for (auto _ : state) {
    reader.Reset();
    ScriptArgument r = reader.Run();
    if (r.intValue != static_cast<int>(p.expected)) state.SkipWithError("wrong result");
    benchmark::DoNotOptimize(r.intValue);
  }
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
  reader.SetThreaded(false);
  reader.SetCallbacks([](ScriptArgument& out, const char*, int) -> ScriptArgument& { return out; },
                      [](ScriptArgument& out, const char*, ScriptArgument*, int) -> ScriptArgument& { return out; },
                      [](const char*, int, const ScriptArgument&) { return 0; });
  if (!reader.LoadInline(program.c_str())) state.SkipWithError("load failed");
  for (auto _ : state) {
    reader.Reset();
    ScriptArgument r = reader.Run();
    if (reader.HasError()) state.SkipWithError("run failed");
    benchmark::DoNotOptimize(r.type);
  }
  state.SetComplexityN(terms);
}

int LuaHostAdd(lua_State* L) {
  lua_Integer a = luaL_checkinteger(L, 1), b = luaL_checkinteger(L, 2);
  lua_pushinteger(L, a + b);
  return 1;
}

void RunLua(benchmark::State& state, const Program& p) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "hostAdd", LuaHostAdd);
  if (luaL_loadstring(L, p.lua) != LUA_OK) state.SkipWithError("load failed");
  for (auto _ : state) {
    lua_pushvalue(L, -1);
    lua_call(L, 0, 1);
    long long r = lua_tointeger(L, -1);
    lua_pop(L, 1);
    // The script language's Int wraps at 32 bits.
    if (static_cast<int>(r) != static_cast<int>(p.expected)) state.SkipWithError("wrong result");
    benchmark::DoNotOptimize(r);
  }
  lua_close(L);
}

// Prints, after the usual table, each program's time in the script language divided by
// its time in Lua.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.iterations > 0) times[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nTime ratio script / Lua (target: at most 3):\n");
    for (const Program& p : kPrograms) {
      auto s = times.find(std::string("Script/") + p.name), l = times.find(std::string("Lua/") + p.name);
      if (s != times.end() && l != times.end() && l->second > 0)
        std::printf("  %-14s %6.2f\n", p.name, s->second / l->second);
    }
  }

 private:
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  for (const Program& p : kPrograms) {
    benchmark::RegisterBenchmark((std::string("Script/") + p.name).c_str(), RunScript, p)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Lua/") + p.name).c_str(), RunLua, p)->Unit(benchmark::kMillisecond);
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
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
