#pragma once
#include <cstdint>

namespace platform::system {

// The one process-wide source of random numbers. Seeded from entropy at start; tests seed it for repeatable runs.
class Random {
 public:
  static void seed(std::uint64_t value);
  static double random();        // uniform in [0, 1)
  static int randomInt(int max);  // uniform in [0, max); 0 when max <= 0
};

}  // namespace platform::system
