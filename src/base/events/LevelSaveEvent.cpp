/*
 * Builds the level-saved event around a level; the failure type declared beside it is not
 * reachable through this constructor.
 */
#include "base/events/LevelSaveEvent.hpp"

namespace events {

LevelSaveEvent::LevelSaveEvent(std::shared_ptr<game::Level> level, bool bubbles, bool cancelable)
    : Event(LEVEL_SAVED, bubbles, cancelable), level(std::move(level)) {}

std::shared_ptr<platform::events::Event> LevelSaveEvent::clone() const { return platform::events::cloneEvent(*this); }

}  // namespace events
