/*
 * Declares an event that carries a sound by shared pointer, so whoever holds the event also keeps
 * the sound alive.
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
namespace assets {
// A forward declaration is enough, since a shared_ptr member may point to an incomplete type.
class ZemSound;
}

namespace events {

// A sound has finished loading.
class AudioEvent : public platform::events::Event {
 public:
  static constexpr const char* SOUND_LOADED = "SoundLoaded";

  explicit AudioEvent(std::shared_ptr<assets::ZemSound> fSound);

  std::shared_ptr<platform::events::Event> clone() const override;

  std::shared_ptr<assets::ZemSound> fSound;
};

}  // namespace events
