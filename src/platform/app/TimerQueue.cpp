/*
 * Holds the running timers, the delayed calls and the next-frame calls, and runs them from runDue.
 * Timers and delayed calls draw their order numbers from one counter, so entries due at the same
 * time run in the order they were started. Because handlers may change the queue while it runs,
 * runDue works on lists taken beforehand and checks each entry again just before running it.
 */
#include "platform/app/TimerQueue.hpp"

#include <algorithm>
#include <cmath>

#include "platform/app/Timer.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Resets.hpp"

namespace platform::app {

namespace {
// Frame times are sums of fractions (1000 / 60): a call due at 100 ms must not miss the frame that
// the sum puts at 99.99999999999997 ms.
constexpr double kDueSlack = 1e-6;
}  // namespace

TimerQueue& TimerQueue::instance() {
  // Never destroyed, so statics that die at exit can still reach it.
  static TimerQueue& queue = *new TimerQueue();
  return queue;
}

namespace {
const system::ResetRegistration resetOfTimerQueue{"platform::app::TimerQueue", [] { TimerQueue::instance().reset(); },
                                                  system::Resets::Layer::Platform};
}  // namespace

std::uint32_t TimerQueue::setTimeout(std::function<void()> fn, double ms) {
  if (!std::isfinite(ms) || ms < 0) ms = 0;
  std::uint32_t id = ++lastId_;
  if (id == 0) id = ++lastId_;  // wrapped: 0 stays "no id"
  timeouts_[id] = Timeout{std::move(fn), system::Clock::now() + ms, nextOrder()};
  return id;
}

void TimerQueue::clearTimeout(std::uint32_t id) { timeouts_.erase(id); }

void TimerQueue::callLater(std::function<void()> fn) { later_.push_back(std::move(fn)); }

void TimerQueue::add(const std::shared_ptr<Timer>& timer) {
  if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) timers_.push_back(timer);
}

void TimerQueue::remove(const Timer* timer) {
  std::erase_if(timers_, [timer](const std::shared_ptr<Timer>& t) { return t.get() == timer; });
}

void TimerQueue::runDue() {
  // Takes the list away first: a call that queues another one adds to the emptied `later_`, not to
  // the list being walked.
  auto later = std::move(later_);
  later_.clear();
  for (auto& fn : later)
    if (fn) fn();

  // Read once, so the whole pass compares with the same time however long the handlers take.
  const double now = system::Clock::now();
  // A snapshot of one due entry. Either `timer` is set, or it is null and `timeoutId` names the
  // delayed call.
  struct Due {
    double due;
    std::uint64_t order;
    std::shared_ptr<Timer> timer;
    std::uint64_t generation;
    std::uint32_t timeoutId;
  };
  std::vector<Due> due;
  for (const auto& t : timers_)
    if (t->due_ <= now + kDueSlack) due.push_back({t->due_, t->order_, t, t->generation_, 0});
  for (const auto& [id, timeout] : timeouts_)
    if (timeout.due <= now + kDueSlack) due.push_back({timeout.due, timeout.order, nullptr, 0, id});
  std::sort(due.begin(), due.end(),
            [](const Due& a, const Due& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });

  for (auto& d : due) {
    if (d.timer) {
      // Skip a timer that an earlier handler stopped or restarted.
      if (d.timer->running_ && d.timer->generation_ == d.generation) d.timer->tick(now);
      continue;
    }
    auto it = timeouts_.find(d.timeoutId);
    if (it == timeouts_.end()) continue;  // cleared by an earlier call
    // Taken out and erased before it runs, so the function may set or clear delayed calls, its own
    // id included, without destroying itself.
    auto fn = std::move(it->second.fn);
    timeouts_.erase(it);
    if (fn) fn();
  }
}

void TimerQueue::reset() {
  auto timers = std::move(timers_);
  timers_.clear();
  for (auto& t : timers) {
    t->running_ = false;
    // Makes entries that a runDue in progress has already collected stale, so a reset from inside
    // a handler also cancels the rest of that frame's ticks.
    ++t->generation_;
  }
  timeouts_.clear();
  later_.clear();
}

bool TimerQueue::empty() const { return timers_.empty() && timeouts_.empty() && later_.empty(); }

std::size_t TimerQueue::size() const { return timers_.size() + timeouts_.size() + later_.size(); }

std::uint32_t setTimeout(std::function<void()> fn, double ms) {
  return TimerQueue::instance().setTimeout(std::move(fn), ms);
}

void clearTimeout(std::uint32_t id) { TimerQueue::instance().clearTimeout(id); }

}  // namespace platform::app
