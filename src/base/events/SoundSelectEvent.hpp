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

// The sound picker has chosen a sound.
class SoundSelectEvent : public platform::events::Event {
 public:
  static constexpr const char* SOUND_SELECTED = "SoundSelected";

  SoundSelectEvent(std::string soundName, std::string soundURL);

  std::shared_ptr<platform::events::Event> clone() const override;

  // The plain fields by name.
  static const platform::dynamic::PropertyTable<SoundSelectEvent>& properties();

  std::string soundURL;
  std::string soundName;
};

}  // namespace events
