/*
 * Builds a sprite editor event from a type and two integers, with both flags false, and exposes
 * the integers by name.
 */
#include "base/events/SpriteEditorEvent.hpp"

#include "platform/dynamic/Reflect.hpp"

namespace events {

// The meaning of the two values depends on the type; a sender that has none leaves them at 0.
SpriteEditorEvent::SpriteEditorEvent(std::string type, std::int32_t value1, std::int32_t value2)
    : Event(std::move(type), false, false), value1(value1), value2(value2) {}

const platform::dynamic::PropertyTable<SpriteEditorEvent>& SpriteEditorEvent::properties() {
  static const auto table = [] {
    platform::dynamic::PropertyTable<SpriteEditorEvent> t;
    t.member("value1", &SpriteEditorEvent::value1);
    t.member("value2", &SpriteEditorEvent::value2);
    return t;
  }();
  return table;
}

}  // namespace events
