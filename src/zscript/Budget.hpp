#pragma once
// What one run of a script may spend. Loop rounds and calls are steps; work done for the script inside host
// methods (items sorted, copied, searched) arrives through the meter and counts as steps too, so a million-item
// sort is no cheaper than a million-round loop. Installed as the thread's meter while a run is under way.
#include <cstddef>
#include <cstdint>

#include "platform/dynamic/Meter.hpp"
#include "zscript/Interp.hpp"

namespace zscript {

class Budget final : public platform::dynamic::Meter {
 public:
  explicit Budget(const InterpLimits& limits) : limits_(limits) {}

  // An outermost run starts: counting begins again.
  void begin() { steps_ = 0; }
  [[gnu::always_inline]] void step() {
    if (++steps_ > limits_.maxSteps) stepLimit();
  }
  std::int64_t used() const { return steps_; }

  void work(std::size_t units) override;
  void bytes(std::size_t count) override;
  [[noreturn]] void stepLimit() const;

 private:
  const InterpLimits& limits_;
  std::int64_t steps_ = 0;
};

}  // namespace zscript
