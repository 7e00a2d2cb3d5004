// The pooled heap against the C runtime heap on objects the size of world elements, items
// and damage records, made and dropped in random order around a steady working set.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/LeaAllocator.h"

namespace {

struct SystemBase {
  virtual ~SystemBase() = default;
};
struct PooledBase : rkLeaAllocator {
  virtual ~PooledBase() = default;
};

template <class Base, size_t Size>
struct Object : Base {
  unsigned char data[Size];
  Object() { data[0] = 1; }
};

// Sizes of damage records, items, effect objects, scene objects and creatures.
template <class Base>
Base* Make(unsigned kind) {
  switch (kind) {
    case 0: return new Object<Base, 56>;
    case 1: return new Object<Base, 120>;
    case 2: return new Object<Base, 232>;
    case 3: return new Object<Base, 472>;
    case 4: return new Object<Base, 1016>;
    default: return new Object<Base, 2040>;
  }
}

struct Script {
  std::vector<uint32_t> slots;
  std::vector<uint8_t> kinds;
  explicit Script(size_t n, size_t live) {
    std::mt19937 random(12345);
    slots.resize(n);
    kinds.resize(n);
    for (size_t i = 0; i < n; ++i) {
      slots[i] = uint32_t(random() % live);
      uint32_t r = random() % 100;
      // Mostly small objects, a few big ones.
      kinds[i] = r < 30 ? 0 : r < 55 ? 1 : r < 75 ? 2 : r < 90 ? 3 : r < 97 ? 4 : 5;
    }
  }
};

// Replaces random members of a working set of live objects.
template <class Base>
void Churn(benchmark::State& state) {
  const size_t live = size_t(state.range(0));
  const Script script(1 << 16, live);
  std::vector<Base*> set(live);
  for (size_t i = 0; i < live; ++i) set[i] = Make<Base>(script.kinds[i % script.kinds.size()]);
  size_t step = 0;
  for (auto _ : state) {
    size_t i = step++ & (script.slots.size() - 1);
    Base*& slot = set[script.slots[i]];
    delete slot;
    slot = Make<Base>(script.kinds[i]);
    benchmark::DoNotOptimize(slot);
  }
  for (Base* b : set) delete b;
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// A burst of objects made and all dropped again, as a level section loads and unloads.
// A burst above the heap's 2 MiB trim threshold (10000 objects, about 3.5 MiB) hands the
// segments beyond it back to the system each time and pays page faults for them on the next
// burst; the C runtime heap keeps its memory.
template <class Base>
void Burst(benchmark::State& state) {
  const size_t count = size_t(state.range(0));
  const Script script(count, 1);
  std::vector<Base*> set(count);
  for (auto _ : state) {
    for (size_t i = 0; i < count; ++i) set[i] = Make<Base>(script.kinds[i]);
    benchmark::ClobberMemory();
    for (size_t i = count; i-- > 0;) delete set[i];
  }
  state.SetItemsProcessed(int64_t(state.iterations() * count));
}

void BM_ChurnSystem(benchmark::State& state) { Churn<SystemBase>(state); }
void BM_ChurnPooled(benchmark::State& state) { Churn<PooledBase>(state); }
void BM_BurstSystem(benchmark::State& state) { Burst<SystemBase>(state); }
void BM_BurstPooled(benchmark::State& state) { Burst<PooledBase>(state); }

}  // namespace

BENCHMARK(BM_ChurnSystem)->Arg(1000)->Arg(20000)->Arg(200000);
BENCHMARK(BM_ChurnPooled)->Arg(1000)->Arg(20000)->Arg(200000);
BENCHMARK(BM_BurstSystem)->Arg(4000)->Arg(10000);
BENCHMARK(BM_BurstPooled)->Arg(4000)->Arg(10000);

BENCHMARK_MAIN();
