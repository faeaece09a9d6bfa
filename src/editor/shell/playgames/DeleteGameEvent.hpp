#pragma once
// A delete button of the user's own games was clicked.
#include <cstdint>
#include <memory>

#include "platform/events/Event.hpp"

namespace ui::playgames {

class DeleteGameEvent : public platform::events::Event {
 public:
  static constexpr const char* DELETE_GAME = "deleteGame";

  explicit DeleteGameEvent(std::int32_t gameId, bool bubbles = false, bool cancelable = false)
      : Event(DELETE_GAME, bubbles, cancelable), gameId(gameId) {}
  std::shared_ptr<platform::events::Event> clone() const override { return platform::events::cloneEvent(*this); }

  std::int32_t gameId;
};

}  // namespace ui::playgames
