/*
 * Declares an event that holds the changed entity class by shared pointer, keeping it alive as
 * long as the event.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/events/Event.hpp"

namespace platform::dynamic {
template <class T>
class PropertyTable;
}
namespace core {
class EntityClass;
}

namespace events {

// An entity class's inheritance changed.
class InheritanceEvent : public platform::events::Event {
 public:
  // A general word for a type string, so tell this event from others by its class as well as its
  // type.
  static constexpr const char* UPDATE = "Update";

  explicit InheritanceEvent(std::shared_ptr<core::EntityClass> entityClass, bool bubbles = false, bool cancelable = false);

  std::shared_ptr<platform::events::Event> clone() const override;

  std::shared_ptr<core::EntityClass> entityClass;
};

}  // namespace events
