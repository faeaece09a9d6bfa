/*
 * Builds the inheritance event with its fixed type and moves the caller's shared pointer to the
 * entity class into it.
 */
#include "base/events/InheritanceEvent.hpp"

namespace events {

InheritanceEvent::InheritanceEvent(std::shared_ptr<core::EntityClass> entityClass, bool bubbles, bool cancelable)
    : Event(UPDATE, bubbles, cancelable), entityClass(std::move(entityClass)) {}

std::shared_ptr<platform::events::Event> InheritanceEvent::clone() const { return platform::events::cloneEvent(*this); }

}  // namespace events
