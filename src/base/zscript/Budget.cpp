/*
 * Counts the steps and bytes that script runs spend and ends a run by throwing once a limit is
 * passed. Budget::begin folds the run's limit, the frame's remaining share and the next clock
 * reading into a single number, so counting a step costs one comparison. When that number is
 * passed, checkpoint finds out which limit it was and either throws or sets the next one. The
 * frame's share is state common to the runs of a frame, and checkpoint does not add steps to it:
 * they must be reported through FrameBudget::spend after a run.
 */
#include "base/zscript/Budget.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <string>
#include <unordered_set>

#include "base/zscript/InterpCore.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Resets.hpp"

namespace zscript {

namespace {
constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max();
// No clock reading is greater than infinity, so the lateness test needs no special case outside
// frames.
constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

struct FrameShare {
  std::int64_t spent = 0;
  double deadline = kNoDeadline;
  // Kept apart from `spent`, so that running out of time marks the frame as spent even with steps
  // left over.
  bool timeUp = false;
};
FrameShare frameShare;
FrameShare lastFrame;
const platform::system::ResetRegistration resetOfFrameBudget{"zscript::FrameBudget", [] {
  frameShare = FrameShare();
  lastFrame = FrameShare();
}};

// Rounds down: 1,572,864 bytes are shown as 1 MiB.
std::string mebibytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// A limit reached: what the run made may hold cycles that nothing will visit again, so a collection is due.
[[noreturn]] void reached(std::string text) {
  platform::dynamic::requestCollection();
  throw LimitError(Error::custom(std::move(text)));
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The frame's share

void FrameBudget::begin() {
  frameShare.spent = 0;
  frameShare.timeUp = false;
  frameShare.deadline = platform::system::Clock::now() + kMilliseconds;
}

void FrameBudget::end() {
  // Copied before the reset, or the lastFrame queries would see an empty share.
  lastFrame = frameShare;
  frameShare = FrameShare();
}

std::int64_t FrameBudget::lastFrameSteps() { return lastFrame.spent; }
bool FrameBudget::lastFrameSpent() { return lastFrame.timeUp || lastFrame.spent >= kSteps; }

bool FrameBudget::spent() { return frameShare.timeUp || frameShare.spent >= kSteps; }
std::int64_t FrameBudget::stepsLeft() { return std::max<std::int64_t>(0, kSteps - frameShare.spent); }
std::int64_t FrameBudget::stepsSpent() { return frameShare.spent; }
double FrameBudget::deadline() { return frameShare.deadline; }

void FrameBudget::spend(std::int64_t steps) {
  // Clamping first keeps the sum from overflowing and the total from falling. With 1,999,000
  // spent, a further 5,000 gives 2,000,000, not more.
  frameShare.spent = std::min(kSteps, frameShare.spent + std::clamp<std::int64_t>(steps, 0, kSteps));
}

// ---------------------------------------------------------------------------------------------------------------
// One run

void Budget::begin() {
  // sinceMeasure_ is not reset here, so many small runs together still bring on a measurement of
  // the globals.
  steps_ = 0;
  runBytes_ = 0;
  ++runs_;
  frameSteps_ = limits_.frameShare ? FrameBudget::stepsLeft() : kUnbounded;
  limit_ = nextLimit();
}

std::int64_t Budget::nextLimit() const {
  std::int64_t limit = std::min(limits_.maxSteps, frameSteps_);
  // The first stop comes at step 16,385, when 16,384 is passed; if nothing is spent, the limit
  // then moves to 16,385 + 16,384 = 32,769.
  if (limits_.frameShare) limit = std::min(limit, steps_ + FrameBudget::kCheckpointSteps);
  return limit;
}

void Budget::checkpoint() {
  // Tested first, so a run that passes its own limit and the frame's together is reported as its
  // own.
  if (steps_ > limits_.maxSteps) stepLimit();
  if (limits_.frameShare) {
    const bool late = platform::system::Clock::now() > FrameBudget::deadline();
    if (steps_ > frameSteps_ || late) {
      // Recorded before the throw, so FrameBudget::spent holds for the rest of the frame.
      frameShare.timeUp = frameShare.timeUp || late;
      reached("Frame budget spent: the scripts of one frame may take " + std::to_string(FrameBudget::kSteps) +
              " steps or " + std::to_string(static_cast<int>(FrameBudget::kMilliseconds)) + " ms");
    }
  }
  limit_ = nextLimit();
}

void Budget::work(std::size_t units) {
  // Past any limit already: no need to add more than that, and no overflow.
  steps_ += static_cast<std::int64_t>(std::min<std::size_t>(units, std::size_t{1} << 40));
  if (steps_ > limit_) checkpoint();
}

void Budget::bytes(std::size_t count) {
  count = std::min<std::size_t>(count, std::size_t{1} << 40);
  runBytes_ += count;
  if (runBytes_ > limits_.maxRunBytes)
    reached("Memory limit reached: a run may make " + mebibytes(limits_.maxRunBytes) + " of values");
  // Measured only once a quarter of the limit was made since the last time, so a script that makes and drops
  // values every frame pays for a walk over what it keeps only now and then.
  sinceMeasure_ += count;
  if (sinceMeasure_ < limits_.maxHeldBytes / 4 + 1) return;
  // Reset before measuring, so after a throw the next measurement again waits for a quarter of the
  // limit.
  sinceMeasure_ = 0;
  if (measureHeld() > limits_.maxHeldBytes) {
    platform::dynamic::requestCollection();
    throw HeldLimitError(Error::custom("Memory limit reached: the globals may hold " +
                                       mebibytes(limits_.maxHeldBytes)));
  }
}

void Budget::stepLimit() const {
  reached("Step limit reached: more than " + std::to_string(limits_.maxSteps) +
          " loop rounds and calls in one run");
}

std::size_t Budget::measureHeld() const {
  using platform::Dynamic;
  const std::size_t cap = limits_.maxHeldBytes;
  std::size_t total = 0;
  // An explicit stack instead of recursion, so deeply nested values cannot exhaust the call stack.
  std::vector<const Dynamic*> pending;
  std::unordered_set<const void*> seen;
  std::deque<std::vector<Dynamic>> copies;  // a map's keys and values, kept while they are walked
  for (const GlobalEntry& global : globals_)
    if (global.present) pending.push_back(&global.value);
  // The walk may stop early, so a result above the cap means "too much" and is not the exact size.
  while (!pending.empty() && total <= cap) {
    const Dynamic& value = *pending.back();
    pending.pop_back();
    total += sizeof(Dynamic);
    if (const std::string* text = value.textPtr()) {
      total += text->capacity();
      continue;
    }
    const void* node = value.identity();
    // Stops cycles and repeated visits to shared nodes.
    if (!node || !seen.insert(node).second) continue;
    switch (value.kind()) {
      case Dynamic::Kind::List: {
        const auto& items = *value.listPtr();
        // Adds just the unused slots; the used ones are counted as they are popped. Size 3 and
        // capacity 4 give one here and three later.
        total += (items.capacity() - items.size()) * sizeof(Dynamic);
        for (const Dynamic& item : items) pending.push_back(&item);
        break;
      }
      case Dynamic::Kind::Object:
        for (const auto& [name, field] : value.asObject()->entries()) {
          total += name.capacity();
          pending.push_back(&field);
        }
        break;
      case Dynamic::Kind::Map: {
        const auto map = value.asMap();
        // The first pointer must survive the second emplace_back, which a deque guarantees and a
        // vector would not.
        for (auto* part : {&copies.emplace_back(map->keys()), &copies.emplace_back(map->values())})
          for (const Dynamic& item : *part) pending.push_back(&item);
        break;
      }
      case Dynamic::Kind::Function: pending.push_back(&value.functionPtr()->captured()); break;
      case Dynamic::Kind::Enum:
        for (const Dynamic& arg : value.asEnum()->args()) pending.push_back(&arg);
        break;
      default: break;
    }
  }
  return total;
}

}  // namespace zscript
