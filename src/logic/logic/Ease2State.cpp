/*
 * Makes the fields of an entity's ease reachable by name through one table, built at the first
 * call and shared by all states.
 */
#include "logic/logic/Ease2State.hpp"

namespace logic::logic {

const platform::dynamic::PropertyTable<Ease2State>& Ease2State::properties() {
  // Lists all seven fields; a new one is reachable by name only once it is added here.
  static const auto table = platform::dynamic::PropertyTable<Ease2State>()
                                .member("duration", &Ease2State::duration)
                                .member("startTime", &Ease2State::startTime)
                                .member("from", &Ease2State::from)
                                .member("to", &Ease2State::to)
                                .member("reflect", &Ease2State::reflect)
                                .member("pauseTime", &Ease2State::pauseTime)
                                .member("active", &Ease2State::active);
  return table;
}

}  // namespace logic::logic
