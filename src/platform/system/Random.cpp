/*
 * Produces random numbers from one generator shared by the whole process behind a mutex. The state
 * is built and seeded from the random device on first use; seed replaces it, and the registered
 * reset does so with fresh entropy. Each random call advances the state by one step, so a given
 * seed and call order repeat the same numbers.
 */
#include "platform/system/Random.hpp"

#include "platform/system/Resets.hpp"

#include <cmath>
#include <mutex>
#include <random>

namespace platform::system {

namespace {
// xoshiro256** seeded through splitmix64: fast, well distributed and identical on every build.
struct Generator {
  std::uint64_t s[4];

  void seed(std::uint64_t value) {
    // The four inputs differ and the mixing is one-to-one, so the words cannot all be zero, a
    // state that next would never leave.
    for (auto& word : s) {
      value += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = value;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      word = z ^ (z >> 31);
    }
  }

  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  std::uint64_t next() {
    const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
  }
};

std::uint64_t freshSeed() {
  std::random_device rd;
  return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
}

struct RandomState {
  std::mutex mutex;
  Generator gen;
  RandomState() { gen.seed(freshSeed()); }
};

RandomState& randomState() {
  static RandomState s;
  return s;
}

// Unseeded again, as at start.
const ResetRegistration resetOfRandom{
    "platform::system::Random", [] { Random::seed(freshSeed()); }, Resets::Layer::Platform};
}  // namespace

void Random::seed(std::uint64_t value) {
  auto& st = randomState();
  std::lock_guard<std::mutex> lock(st.mutex);
  st.gen.seed(value);
}

double Random::random() {
  auto& st = randomState();
  std::uint64_t bits;
  {
    std::lock_guard<std::mutex> lock(st.mutex);
    bits = st.gen.next();
  }
  return static_cast<double>(bits >> 11) * 0x1.0p-53;  // 53 random bits: never reaches 1
}

int Random::randomInt(int max) {
  if (max <= 0) return 0;
  // The product stays below max even after rounding, so with max 6 the result is 0..5.
  return static_cast<int>(std::floor(random() * max));
}

}  // namespace platform::system
