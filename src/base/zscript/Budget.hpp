#pragma once
// What one run of a script may spend. Loop rounds and calls are steps; work done for the script inside host
// methods (items sorted, copied, searched) arrives through the meter and counts as steps too, so a million-item
// sort is no cheaper than a million-round loop. Bytes of the values a run makes arrive the same way: a run may
// make InterpLimits::maxRunBytes, and now and then, once enough has been made, what the globals hold is
// measured against maxHeldBytes. Installed as the thread's meter while a run is under way.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/zscript/Interp.hpp"
#include "platform/dynamic/Meter.hpp"

namespace zscript {

struct GlobalEntry;

// The share of a logic frame that the scripts of all blocks spend together: steps, and time read from the clock
// only every kCheckpointSteps steps. A run with InterpLimits::frameShare stops when either is spent, and its
// host skips further runs until the next frame begins.
class FrameBudget {
 public:
  static constexpr std::int64_t kSteps = 2'000'000;
  static constexpr double kMilliseconds = 10;
  static constexpr std::int64_t kCheckpointSteps = 1 << 14;

  // A logic frame begins: the whole share is there again. Outside frames (tests, tools) the share is kSteps
  // with no deadline.
  static void begin();
  // The frame's scripts are done: runs between frames (loading, tools) get the whole share with no deadline,
  // rather than what the last frame left.
  static void end();
  // What the last frame that ended spent (diagnostics, tests).
  static std::int64_t lastFrameSteps();
  static bool lastFrameSpent();
  static bool spent();
  static std::int64_t stepsLeft();
  static std::int64_t stepsSpent();
  static double deadline();  // on the platform clock, in milliseconds
  // What a run that shared the frame took (a run stopped by the clock spends the rest of the frame itself).
  static void spend(std::int64_t steps);
};

class Budget final : public platform::dynamic::Meter {
 public:
  Budget(const InterpLimits& limits, const std::vector<GlobalEntry>& globals)
      : limits_(limits), globals_(globals) {}

  // A run starts: counting begins again.
  void begin();
  [[gnu::always_inline]] void step() {
    if (++steps_ > limit_) checkpoint();
  }
  std::int64_t used() const { return steps_; }
  std::size_t bytesMade() const { return runBytes_; }
  // Runs begun so far: what tells one run from the next (trace caps).
  std::uint64_t runs() const { return runs_; }

  void work(std::size_t units) override;
  void bytes(std::size_t count) override;
  [[noreturn]] void stepLimit() const;
  // What the globals hold, counting texts, list and object slots once per shared node; the walk stops once
  // past maxHeldBytes, so it costs no more than that much holding.
  std::size_t measureHeld() const;

 private:
  // The limit the step counter reached: the run's, the frame's share, or only the next clock reading.
  void checkpoint();
  std::int64_t nextLimit() const;

  const InterpLimits& limits_;
  const std::vector<GlobalEntry>& globals_;
  std::int64_t steps_ = 0;
  std::int64_t limit_ = 0;
  std::int64_t frameSteps_ = INT64_MAX;  // the frame's share left when the run began
  std::size_t runBytes_ = 0;
  std::size_t sinceMeasure_ = 0;
  std::uint64_t runs_ = 0;
};

}  // namespace zscript
