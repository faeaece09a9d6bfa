/*
 * Static front for the single AudioEngine instance: each call is passed straight on and no state
 * is kept here. Volume, playbacks and queued functions therefore live in the engine, and even a
 * plain query such as activeChannelCount() reaches for its instance.
 */
#include "platform/media/SoundMixer.hpp"

#include "platform/media/AudioEngine.hpp"

namespace platform::media {

void SoundMixer::stopAll() { detail::AudioEngine::instance().stopAll(); }

SoundTransform SoundMixer::get_soundTransform() { return detail::AudioEngine::instance().globalTransform(); }

void SoundMixer::set_soundTransform(const SoundTransform& transform) {
  detail::AudioEngine::instance().setGlobalTransform(transform);
}

void SoundMixer::pump() { detail::AudioEngine::instance().pump(); }

void SoundMixer::deliverLater(std::function<void()> fn) { detail::AudioEngine::instance().post(std::move(fn)); }

bool SoundMixer::isAudioAvailable() { return detail::AudioEngine::instance().open(); }

int SoundMixer::activeChannelCount() { return detail::AudioEngine::instance().activeCount(); }

}  // namespace platform::media
