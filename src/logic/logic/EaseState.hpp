#pragma once
// One entity's ease in the first version of the Ease block: frames elapsed and the two end values, each
// UNSET (-999) until given.
#include <cstdint>

#include "platform/dynamic/Reflect.hpp"

namespace logic::logic {

struct EaseState {
  EaseState(std::int32_t time, std::int32_t to, std::int32_t from) : time(time), to(to), from(from) {}

  double time;  // frames
  double to;
  double from;
  bool active = false;

  static const platform::dynamic::PropertyTable<EaseState>& properties();
};

}  // namespace logic::logic
