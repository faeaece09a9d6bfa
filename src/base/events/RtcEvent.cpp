/*
 * Builds a peer event from a type and a peer id, copies it through cloneEvent, and lists the id in
 * a property table.
 */
#include "base/events/RtcEvent.hpp"

#include "platform/dynamic/Reflect.hpp"

namespace events {

RtcEvent::RtcEvent(std::string type, std::string peer, bool bubbles, bool cancelable)
    : Event(std::move(type), bubbles, cancelable), peer(std::move(peer)) {}

std::shared_ptr<platform::events::Event> RtcEvent::clone() const { return platform::events::cloneEvent(*this); }

const platform::dynamic::PropertyTable<RtcEvent>& RtcEvent::properties() {
  // The lambda fills the table once, during the first call; later calls return the same object.
  static const auto table = [] {
    platform::dynamic::PropertyTable<RtcEvent> t;
    t.member("peer", &RtcEvent::peer);
    return t;
  }();
  return table;
}

}  // namespace events
