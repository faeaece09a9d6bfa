// What the cycle collector costs: a pass over live values that hold no cycle (its price when nothing is
// garbage), the registration every new list pays, against a bare shared vector, a pass over only the values
// made since the last one beside a full pass; and what ending values costs, small and deep.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"

using platform::Dynamic;

namespace {

// Game-record-like values: one object per entity with a small list inside.
std::vector<Dynamic> records(int count) {
  std::vector<Dynamic> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    out.push_back(Dynamic::record({{"id", i}, {"name", "entity"}, {"pos", Dynamic::list({i, i * 2})}}));
  return out;
}

void BM_CollectNothingCyclic(benchmark::State& state) {
  const auto live = records(static_cast<int>(state.range(0)));
  platform::dynamic::collectCycles();
  for (auto _ : state) benchmark::DoNotOptimize(platform::dynamic::collectCycles());
  state.counters["containers"] = static_cast<double>(platform::dynamic::liveContainers());
}
BENCHMARK(BM_CollectNothingCyclic)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_NewDynamicList(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Dynamic::list());
}
BENCHMARK(BM_NewDynamicList);

void BM_NewBareSharedVector(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::make_shared<std::vector<Dynamic>>());
}
BENCHMARK(BM_NewBareSharedVector);

}  // namespace

// Making and dropping the small values scripts make all the time: what their release costs.
void BM_SmallListMadeAndDropped(benchmark::State& state) {
  for (auto _ : state) {
    Dynamic list = Dynamic::list({1, 2.5, "x"});
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_SmallListMadeAndDropped);

void BM_RecordWithListMadeAndDropped(benchmark::State& state) {
  for (auto _ : state) {
    Dynamic record = Dynamic::record({{"id", 1}, {"pos", Dynamic::list({1, 2})}});
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_RecordWithListMadeAndDropped);

// A script's frame of garbage (1,000 lists holding themselves) collected beside 100,000 live records: by a
// pass over the new values only, and by a full pass.
template <std::size_t (*Pass)()>
void collectFrameGarbage(benchmark::State& state) {
  const auto live = records(100000);
  platform::dynamic::collectCycles();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 1000; ++i) {
      Dynamic self = Dynamic::list();
      self.push(self);
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(Pass());
  }
}
void BM_YoungPassBesideALargeHeap(benchmark::State& state) {
  collectFrameGarbage<platform::dynamic::collectYoungCycles>(state);
}
BENCHMARK(BM_YoungPassBesideALargeHeap)->Unit(benchmark::kMicrosecond);
void BM_FullPassBesideALargeHeap(benchmark::State& state) {
  collectFrameGarbage<platform::dynamic::collectCycles>(state);
}
BENCHMARK(BM_FullPassBesideALargeHeap)->Unit(benchmark::kMicrosecond);

// Dropping a list nested 100,000 deep: ended in a loop, not in nested destructor calls.
void BM_DeepListDropped(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Dynamic value = Dynamic::list();
    for (int i = 0; i < 100000; ++i) value = Dynamic::list({value});
    state.ResumeTiming();
    value = nullptr;
  }
}
BENCHMARK(BM_DeepListDropped)->Unit(benchmark::kMicrosecond);
