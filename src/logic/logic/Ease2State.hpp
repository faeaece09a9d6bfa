#pragma once
// One entity's ease in the Ease block: its own copy of the block's duration and values, where it started,
// its direction and whether it is paused or running.
#include "platform/dynamic/Reflect.hpp"

namespace logic::logic {

struct Ease2State {
  Ease2State(double startTime, double from, double to, double duration)
      : duration(duration), startTime(startTime), from(from), to(to) {}

  double duration;   // seconds
  double startTime;  // frame time at which the ease (re)started
  double from;
  double to;
  bool reflect = false;   // running from `to` back to `from`
  double pauseTime = 0;   // frame time of the pause; 0: not paused
  bool active = false;    // running

  static const platform::dynamic::PropertyTable<Ease2State>& properties();
};

}  // namespace logic::logic
