/*
 * Builds the version-check event with its fixed type and result flag, copies it through
 * cloneEvent, and exposes the flag by name.
 */
#include "base/events/VersionCheckEvent.hpp"

#include "platform/dynamic/Reflect.hpp"

namespace events {

VersionCheckEvent::VersionCheckEvent(bool needsUpdate, bool bubbles, bool cancelable)
    : Event(VERSION_CHECK_COMPLETE, bubbles, cancelable), needsUpdate(needsUpdate) {}

std::shared_ptr<platform::events::Event> VersionCheckEvent::clone() const { return platform::events::cloneEvent(*this); }

const platform::dynamic::PropertyTable<VersionCheckEvent>& VersionCheckEvent::properties() {
  // Function-local static: initialised once, even when several threads make the first call
  // together.
  static const auto table = [] {
    platform::dynamic::PropertyTable<VersionCheckEvent> t;
    t.member("needsUpdate", &VersionCheckEvent::needsUpdate);
    return t;
  }();
  return table;
}

}  // namespace events
