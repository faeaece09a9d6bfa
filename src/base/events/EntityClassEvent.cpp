/*
 * Builds a payload-free event whose type string is supplied by the caller and tells which change
 * took place.
 */
#include "base/events/EntityClassEvent.hpp"

namespace events {

EntityClassEvent::EntityClassEvent(std::string type, bool bubbles, bool cancelable)
    : Event(std::move(type), bubbles, cancelable) {}

std::shared_ptr<platform::events::Event> EntityClassEvent::clone() const { return platform::events::cloneEvent(*this); }

}  // namespace events
