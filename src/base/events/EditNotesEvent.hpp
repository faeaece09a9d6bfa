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

// A block's notes are to be edited (the type is spelt "editNodes").
class EditNotesEvent : public platform::events::Event {
 public:
  static constexpr const char* EDIT_NOTES = "editNodes";

  explicit EditNotesEvent(bool bubbles = false, bool cancelable = false);

  std::shared_ptr<platform::events::Event> clone() const override;
};

}  // namespace events
