/*
 * Works out a playback's position from the program clock, while the audio engine owns the playback
 * itself behind a weak pointer. When that pointer has expired, stop() ends the channel itself.
 * markFinished freezes the position and works once.
 */
#include "platform/media/SoundChannel.hpp"

#include <cmath>

#include "platform/media/AudioEngine.hpp"
#include "platform/system/Clock.hpp"

namespace platform::media {

SoundChannel::SoundChannel(double startTime, double segment, std::int64_t plays, const SoundTransform& transform)
    : transform_(transform), startTime_(startTime), segment_(segment), plays_(plays) {}

void SoundChannel::stop() {
  if (finished_) return;
  if (auto playback = playback_.lock())
    detail::AudioEngine::instance().stop(playback);
  else
    markFinished(false);
}

double SoundChannel::get_position() const { return finished_ ? finalPosition_ : positionAt(system::Clock::now()); }

double SoundChannel::positionAt(double now) const {
  const double elapsed = now - startedAt_;
  if (!(elapsed > 0) || !(segment_ > 0)) return startTime_;
  // With segment_ 2000 and plays_ 3, elapsed 5000 gives startTime_ + 1000. From 6000 on, the end
  // is reported instead of wrapping back to the start.
  if (elapsed >= segment_ * static_cast<double>(plays_)) return startTime_ + segment_;
  return startTime_ + std::fmod(elapsed, segment_);
}

void SoundChannel::markFinished(bool natural) {
  if (finished_) return;
  finalPosition_ = natural ? startTime_ + segment_ : positionAt(system::Clock::now());
  finished_ = true;
  playback_.reset();
}

void SoundChannel::set_soundTransform(const SoundTransform& transform) {
  transform_ = transform;
  if (finished_) return;
  detail::AudioEngine::instance().applyTransform(playback_.lock(), transform);
}

}  // namespace platform::media
