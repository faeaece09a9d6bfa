#include "platform/system/Clock.hpp"

#include "platform/system/Resets.hpp"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

namespace platform::system {

namespace {
using steady = std::chrono::steady_clock;

double systemWallTime() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

struct State {
  std::mutex mutex;
  steady::time_point start = steady::now();
  double wallAtStart = systemWallTime();
  bool manual = false;
  double manualNow = 0;  // ms since start while manual
};

State& state() {
  static State s;
  return s;
}

// Real time from 0 again, as at start: a test that advanced the manual clock by days must not leave the
// next one with readings so large that whole-millisecond sums lose their fractions.
const ResetRegistration resetOfClock{"platform::system::Clock",
                                     [] {
                                       auto& s = state();
                                       std::lock_guard<std::mutex> lock(s.mutex);
                                       s.manual = false;
                                       s.manualNow = 0;
                                       s.start = steady::now();
                                       s.wallAtStart = systemWallTime();
                                     },
                                     Resets::Layer::Platform};

double realNow(State& s) {
  return std::chrono::duration<double, std::milli>(steady::now() - s.start).count();
}
}  // namespace

double Clock::now() {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.manual ? s.manualNow : realNow(s);
}

int Clock::getTimer() { return static_cast<int>(std::floor(now())); }

double Clock::stamp() { return now() / 1000.0; }

double Clock::wallTime() {
  const double since = now();
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.wallAtStart + since;
}

LocalTime Clock::localTime(double wallMs) {
  LocalTime out;
  const double seconds = std::floor(wallMs / 1000.0);
  // Beyond a few hundred million years no calendar conversion is meaningful (or defined).
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e16) return out;
  const auto t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (!localtime_r(&t, &parts)) return out;
  out.year = parts.tm_year + 1900;
  out.month = parts.tm_mon + 1;
  out.day = parts.tm_mday;
  out.weekday = parts.tm_wday + 1;
  out.hour = parts.tm_hour;
  out.minute = parts.tm_min;
  out.second = parts.tm_sec;
  return out;
}

void Clock::setWallTime(double wallMs) {
  const double since = now();
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.wallAtStart = wallMs - since;
}

void Clock::setManual(bool manual) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (manual == s.manual) return;
  if (manual) {
    // A whole reading, rounded up so the clock never runs backwards: sums of whole steps stay exact.
    s.manualNow = std::ceil(realNow(s));
  } else {
    // Resume real time from the manual reading, so the clock never runs backwards.
    s.start = steady::now() - std::chrono::duration_cast<steady::duration>(
                                  std::chrono::duration<double, std::milli>(s.manualNow));
  }
  s.manual = manual;
}

bool Clock::isManual() {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.manual;
}

void Clock::advance(double ms) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.manual && ms > 0) s.manualNow += ms;
}

}  // namespace platform::system
