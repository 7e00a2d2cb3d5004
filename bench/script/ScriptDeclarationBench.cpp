// A script that declares one function of 25,000 to 200,000 parameters and returns: the
// load and run cost per parameter, which stays flat when the declaration's check for two
// parameters of one name grows with the list's sort rather than with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "script/ScriptReader.h"

namespace {

std::string Declaration(int parameters) {
  std::string text = "int f(";
  for (int i = 0; i < parameters; ++i) text += (i ? ", int p" : "int p") + std::to_string(i);
  return text + ") { return 1; }\r\nreturn 2;";
}

void BM_DeclareLongFunction(benchmark::State& state) {
  const std::string program = Declaration(int(state.range(0)));
  for (auto _ : state) {
    ScriptReader reader;
    reader.SetThreaded(false);
    if (!reader.LoadInline(program.c_str(), "declare.scr")) {
      state.SkipWithError("the program did not load");
      return;
    }
    benchmark::DoNotOptimize(reader.Run());
  }
  state.SetComplexityN(state.range(0));
  state.counters["per_parameter"] =
      benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeclareLongFunction)->RangeMultiplier(2)->Range(25000, 200000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
