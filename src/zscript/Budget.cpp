/*
 * Charges bulk work against the run's step limit and throws LimitError when it does not fit.
 */
#include "zscript/Budget.hpp"

#include <string>

namespace zscript {

void Budget::work(std::size_t units) {
  // Comparing with the room left avoids overflowing the sum: at 90 of 100, 10 units fit and 11
  // throw.
  const auto room = static_cast<std::size_t>(limits_.maxSteps > steps_ ? limits_.maxSteps - steps_ : 0);
  if (units > room) {
    steps_ = limits_.maxSteps + 1;
    stepLimit();
  }
  steps_ += static_cast<std::int64_t>(units);
}

void Budget::bytes(std::size_t count) { (void)count; }

void Budget::stepLimit() const {
  throw LimitError(Error::custom("Step limit reached: more than " + std::to_string(limits_.maxSteps) +
                                 " loop rounds and calls in one run"));
}

}  // namespace zscript
