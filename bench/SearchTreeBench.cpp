// Name lookups as configuration and script code make them: SearchTree against a hash map and
// an ordered map with the same case-insensitive keys.
#include <benchmark/benchmark.h>

#include <cctype>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/SearchTree.h"
#include "core/String.h"

namespace {

// Returns n names in mixed case. The stems repeat after 12, but the index at the end keeps every
// name distinct, even with case ignored: i = 1 gives "Mana1" and i = 13 gives "Mana13".
std::vector<std::string> Names(int n) {
  static const char* stems[] = {"Health", "Mana", "speed", "Damage", "armor", "ReassessPrior", "recalcTime",
                                "fireResist", "Strength", "x", "levelName", "SoundVolume"};
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back(std::string(stems[i % 12]) + std::to_string(i));
  return names;
}

std::string Lower(const std::string& s) {
  std::string out(s);
  // The cast matters: tolower is undefined for a negative char other than EOF.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Orders keys without regard to case. The comparison must stay strict, as std::map takes two keys
// as equal when neither is less.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};

void BM_SearchTreeFind(benchmark::State& state) {
  const std::vector<std::string> names = Names(int(state.range(0)));
  SearchTree<int> tree;
  // Insert returns a pointer to the value's place, filled here with the name's index.
  for (size_t i = 0; i < names.size(); ++i) *tree.Insert(names[i].c_str()) = int(i);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tree.Find(names[i].c_str()));
    // Wraps by comparison, which keeps a division out of the timed loop; names must not be empty.
    if (++i == names.size()) i = 0;
  }
}

void BM_UnorderedMapFindLowered(benchmark::State& state) {
  const std::vector<std::string> names = Names(int(state.range(0)));
  std::unordered_map<std::string, int> map;
  for (size_t i = 0; i < names.size(); ++i) map[Lower(names[i])] = int(i);
  size_t i = 0;
  for (auto _ : state) {
    // Lowering happens inside the timed loop, so each lookup also pays for the copied string.
    // Stored keys went through the same Lower, or nothing would match.
    benchmark::DoNotOptimize(map.find(Lower(names[i])));
    if (++i == names.size()) i = 0;
  }
}

void BM_MapFindNoCase(benchmark::State& state) {
  const std::vector<std::string> names = Names(int(state.range(0)));
  std::map<std::string, int, NoCaseLess> map;
  for (size_t i = 0; i < names.size(); ++i) map[names[i]] = int(i);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(names[i]));
    if (++i == names.size()) i = 0;
  }
}

}  // namespace

// The argument is the number of names, the same for all three containers so that their times
// compare.
BENCHMARK(BM_SearchTreeFind)->Arg(50)->Arg(500);
BENCHMARK(BM_UnorderedMapFindLowered)->Arg(50)->Arg(500);
BENCHMARK(BM_MapFindNoCase)->Arg(50)->Arg(500);
BENCHMARK_MAIN();
