/*
 * Gives access by name to the four fields of a frame-counted ease, through a single table that is
 * built on first use and then reused.
 */
#include "logic/logic/EaseState.hpp"

namespace logic::logic {

const platform::dynamic::PropertyTable<EaseState>& EaseState::properties() {
  static const auto table = platform::dynamic::PropertyTable<EaseState>()
                                .member("time", &EaseState::time)
                                .member("to", &EaseState::to)
                                .member("from", &EaseState::from)
                                .member("active", &EaseState::active);
  return table;
}

}  // namespace logic::logic
