/*
 * Declares an event that signals a mode switch without saying which mode is now active; a listener
 * has to find that out elsewhere.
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

namespace events {

// The run mode has been switched.
class ModeChangedEvent : public platform::events::Event {
 public:
  static constexpr const char* MODE_CHANGED = "modeChanged";

  explicit ModeChangedEvent();

  std::shared_ptr<platform::events::Event> clone() const override;
};

}  // namespace events
