/*
 * Builds the sound-loaded event with a fixed type and both flags false, and copies it through the
 * shared cloneEvent helper.
 */
#include "base/events/AudioEvent.hpp"

namespace events {

AudioEvent::AudioEvent(std::shared_ptr<assets::ZemSound> fSound)
    : Event(SOUND_LOADED, false, false), fSound(std::move(fSound)) {}

std::shared_ptr<platform::events::Event> AudioEvent::clone() const { return platform::events::cloneEvent(*this); }

}  // namespace events
