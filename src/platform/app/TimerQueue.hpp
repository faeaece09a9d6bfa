#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform::app {

class Timer;

// The timers, delayed calls and next-frame calls of the main loop, on the program clock. The
// application runs the queue once per frame; tests without an application may call runDue
// themselves after advancing the manual clock.
class TimerQueue {
 public:
  static TimerQueue& instance();

  // Calls fn once, in the first frame at least `ms` milliseconds from now; returns an id (never 0).
  std::uint32_t setTimeout(std::function<void()> fn, double ms);
  // Cancels a pending call; unknown or spent ids are ignored.
  void clearTimeout(std::uint32_t id);
  // Calls fn in the next frame.
  void callLater(std::function<void()> fn);

  // One frame's turn: first the next-frame calls queued before it, then every timer tick and delayed
  // call that is due, in order of due time (then of start). Anything queued meanwhile waits for the
  // next frame.
  void runDue();

  // Drops every pending call and stops every timer (tests, end of the application).
  void reset();

  bool empty() const;
  // Running timers, pending delayed calls and next-frame calls (a long run must not pile them up).
  std::size_t size() const;

 private:
  friend class Timer;
  void add(const std::shared_ptr<Timer>& timer);
  void remove(const Timer* timer);
  std::uint64_t nextOrder() { return ++order_; }

  struct Timeout {
    std::function<void()> fn;
    double due;
    std::uint64_t order;
  };

  std::vector<std::shared_ptr<Timer>> timers_;
  std::map<std::uint32_t, Timeout> timeouts_;
  std::vector<std::function<void()>> later_;
  std::uint32_t lastId_ = 0;
  std::uint64_t order_ = 0;
};

// The usual free-standing forms.
std::uint32_t setTimeout(std::function<void()> fn, double ms);
void clearTimeout(std::uint32_t id);

}  // namespace platform::app
