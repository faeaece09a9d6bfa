#pragma once
// What value operations cost the code that asked for them. A script run installs a meter for its thread, so the
// work done inside one host call (a sort, a join, a copy of a million items) and the bytes a script makes count
// against that run's limits, not as one step. Outside a metered run nothing is counted.
#include <cstddef>

namespace platform::dynamic {

class Meter {
 public:
  virtual ~Meter() = default;
  // Items or bytes an operation touches; may throw to stop the run.
  virtual void work(std::size_t units) = 0;
  // Bytes of new values made (texts, list and map slots); may throw to stop the run.
  virtual void bytes(std::size_t count) = 0;
};

namespace detail {
inline thread_local Meter* currentMeter = nullptr;
}

inline Meter* currentMeter() { return detail::currentMeter; }
inline void chargeWork(std::size_t units) {
  if (Meter* m = detail::currentMeter) m->work(units);
}
inline void chargeBytes(std::size_t count) {
  if (Meter* m = detail::currentMeter) m->bytes(count);
}
// Work over text: reading or writing this many bytes costs about what one loop round does.
inline constexpr std::size_t kTextBytesPerUnit = 16;
inline void chargeText(std::size_t bytes) { chargeWork(bytes / kTextBytesPerUnit); }

// Installs a meter for the scope's life; the one before comes back after it.
class MeterScope {
 public:
  explicit MeterScope(Meter* meter) : previous_(detail::currentMeter) { detail::currentMeter = meter; }
  ~MeterScope() { detail::currentMeter = previous_; }
  MeterScope(const MeterScope&) = delete;
  MeterScope& operator=(const MeterScope&) = delete;

 private:
  Meter* previous_;
};

}  // namespace platform::dynamic
