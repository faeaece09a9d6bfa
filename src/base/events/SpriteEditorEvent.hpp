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

// Selection, clipboard and frame changes inside the sprite editor.
class SpriteEditorEvent : public platform::events::Event {
 public:
  static constexpr const char* TOOL_CHANGE = "toolChange";
  static constexpr const char* FRAME_CHANGE = "frameChange";
  static constexpr const char* SELECT = "select";
  static constexpr const char* DESELECT = "deselect";
  static constexpr const char* CLIPBOARD = "clipboard";

  explicit SpriteEditorEvent(std::string type, std::int32_t value1 = 0, std::int32_t value2 = 0);

  // The plain fields by name.
  static const platform::dynamic::PropertyTable<SpriteEditorEvent>& properties();

  std::int32_t value1 = 0;
  std::int32_t value2 = 0;
};

}  // namespace events
