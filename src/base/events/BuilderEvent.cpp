/*
 * Builds an event whose type and payload both come from the sender, copies it through cloneEvent,
 * and publishes the payload by name in a property table.
 */
#include "base/events/BuilderEvent.hpp"

#include "platform/dynamic/Reflect.hpp"

namespace events {

BuilderEvent::BuilderEvent(std::string type, platform::Dynamic data, bool bubbles, bool cancelable)
    : Event(std::move(type), bubbles, cancelable), data(std::move(data)) {}

std::shared_ptr<platform::events::Event> BuilderEvent::clone() const { return platform::events::cloneEvent(*this); }

const platform::dynamic::PropertyTable<BuilderEvent>& BuilderEvent::properties() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const auto table = [] {
    platform::dynamic::PropertyTable<BuilderEvent> t;
    t.member("data", &BuilderEvent::data);
    return t;
  }();
  return table;
}

}  // namespace events
