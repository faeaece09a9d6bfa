/*
 * Carries the picked game's id from a GameButton to the page, which dispatches a clone onward. The
 * event name is taken from MenuScreen, so both names stay one and the same string.
 */
#pragma once
// A published game was picked in the games browser.
#include <cstdint>
#include <memory>

#include "app/EditorPort.hpp"
#include "platform/events/Event.hpp"

namespace ui::playgames {

class LoadGameEvent : public platform::events::Event {
 public:
  static constexpr const char* LOAD_GAME = MenuScreen::LOAD_GAME;

  explicit LoadGameEvent(std::int32_t gameId, bool bubbles = false, bool cancelable = false)
      : Event(LOAD_GAME, bubbles, cancelable), gameId(gameId) {}
  std::shared_ptr<platform::events::Event> clone() const override { return platform::events::cloneEvent(*this); }

  std::int32_t gameId;
};

}  // namespace ui::playgames
