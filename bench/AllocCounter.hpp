// Counts heap allocations made through the global operator new, for benchmarks that must not allocate.
#pragma once
#include <atomic>
#include <cstdint>

#include <benchmark/benchmark.h>

namespace bench {

// Incremented by the replaced global operator new / new[] (AllocCounter.cpp).
extern std::atomic<std::uint64_t> allocCount;

inline std::uint64_t allocations() { return allocCount.load(std::memory_order_relaxed); }

// Counts the allocations made while the benchmark loop runs; report() sets "allocs_per_iter".
class AllocScope {
 public:
  AllocScope() : start_(allocCount.load(std::memory_order_relaxed)) {}
  void report(benchmark::State& state) const {
    auto n = allocCount.load(std::memory_order_relaxed) - start_;
    state.counters["allocs_per_iter"] =
        benchmark::Counter(double(n), benchmark::Counter::kAvgIterations);
  }

 private:
  std::uint64_t start_;
};

}  // namespace bench
