/*
 * Builds the sound-selected event from a name and a URL, copies it through cloneEvent, and exposes
 * both strings by name.
 */
#include "base/events/SoundSelectEvent.hpp"

#include "platform/dynamic/Reflect.hpp"

namespace events {

// Name comes first here, although the URL is declared first in the class; both are strings, so
// swapped arguments would compile unnoticed.
SoundSelectEvent::SoundSelectEvent(std::string soundName, std::string soundURL)
    : Event(SOUND_SELECTED, false, false), soundURL(std::move(soundURL)), soundName(std::move(soundName)) {}

std::shared_ptr<platform::events::Event> SoundSelectEvent::clone() const { return platform::events::cloneEvent(*this); }

const platform::dynamic::PropertyTable<SoundSelectEvent>& SoundSelectEvent::properties() {
  static const auto table = [] {
    platform::dynamic::PropertyTable<SoundSelectEvent> t;
    t.member("soundURL", &SoundSelectEvent::soundURL);
    t.member("soundName", &SoundSelectEvent::soundName);
    return t;
  }();
  return table;
}

}  // namespace events
