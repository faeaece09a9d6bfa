#pragma once
// Counts heap allocations made through the global operator new, so benchmarks can report them
// per iteration next to the time.
#include <cstdint>

namespace bench {

// Allocations (operator new and new[], all threads) since the program started.
std::uint64_t allocations();

}  // namespace bench
