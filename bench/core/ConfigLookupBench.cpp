// Key lookups in configuration files of growing size: the reader's indexed lookup against the
// same lookup made line by line. The indexed times stay flat from 1,000 to 100,000 keys; the
// line-by-line times grow with the file.
#include <benchmark/benchmark.h>

#include <string>

#include "core/ConfigFileReader.h"

namespace {

// keys lines "key<i>=<i>" in entries of 10 keys each, every entry with a sub-entry of 2 keys.
std::string ConfigText(int keys) {
  std::string text = "; generated\n";
  for (int i = 0; i < keys; ++i) {
    if (i % 10 == 0) text += "#entry" + std::to_string(i / 10) + "\ndesc=\"e" + std::to_string(i / 10) + "\"\n";
    if (i % 10 == 8) text += "##sub\n";
    text += "Key" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  }
  return text;
}

void Load(ConfigFileReader& reader, int keys) {
  const std::string text = ConfigText(keys);
  reader.LoadFromMemory(int(text.size()), text.data());
}

// The key of the last line, whole text.
void BM_IndexedLookupLastKey(benchmark::State& state) {
  ConfigFileReader reader;
  Load(reader, int(state.range(0)));
  const std::string key = "key" + std::to_string(state.range(0) - 1);
  for (auto _ : state) {
    int value = 0;
    benchmark::DoNotOptimize(reader.GetInt(key.c_str(), value));
    benchmark::DoNotOptimize(value);
  }
}

// A key that no line holds, whole text.
void BM_IndexedLookupMissingKey(benchmark::State& state) {
  ConfigFileReader reader;
  Load(reader, int(state.range(0)));
  for (auto _ : state) {
    int value = 0;
    benchmark::DoNotOptimize(reader.GetInt("missing", value));
  }
}

// A key of an entry's parent, asked for in its sub-entry near the end of the file.
void BM_IndexedLookupInheritedKey(benchmark::State& state) {
  ConfigFileReader reader;
  Load(reader, int(state.range(0)));
  const int entry = reader.GetEntryCount() - 1;
  const std::string key = "key" + std::to_string(state.range(0) - 10);
  for (auto _ : state) {
    int value = 0;
    benchmark::DoNotOptimize(reader.GetInt(key.c_str(), value, entry));
  }
}

// The last key found by testing every line with the line rule, as lookups did before the index.
void BM_LineByLineLookupLastKey(benchmark::State& state) {
  ConfigFileReader reader;
  Load(reader, int(state.range(0)));
  const std::string key = "key" + std::to_string(state.range(0) - 1);
  for (auto _ : state) {
    int found = -1;
    for (int line = 0; line < reader.GetLineCount() && found < 0; ++line)
      if (reader.FindKeyOnLine(line, key.c_str()) >= 0) found = line;
    benchmark::DoNotOptimize(found);
  }
}

// Loading (lines, entries, index) grows with the file once; shown for scale.
void BM_LoadWithIndex(benchmark::State& state) {
  const std::string text = ConfigText(int(state.range(0)));
  for (auto _ : state) {
    ConfigFileReader reader;
    benchmark::DoNotOptimize(reader.LoadFromMemory(int(text.size()), text.data()));
  }
}

}  // namespace

BENCHMARK(BM_IndexedLookupLastKey)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(BM_IndexedLookupMissingKey)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(BM_IndexedLookupInheritedKey)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(BM_LineByLineLookupLastKey)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(BM_LoadWithIndex)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
