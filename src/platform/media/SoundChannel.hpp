#pragma once
#include <cstdint>
#include <memory>

#include "platform/events/EventDispatcher.hpp"
#include "platform/media/SoundTransform.hpp"

namespace platform::media {

namespace detail {
class AudioEngine;
struct Playback;
}  // namespace detail

// One playback of a sound, made by Sound::play. It sends "soundComplete" on the main loop when the
// playback ends by itself (never after stop()), and stays usable after the end: position and
// transform keep their last values, stop() does nothing.
class SoundChannel : public events::EventDispatcher {
 public:
  // startTime and segment in milliseconds; plays is how many times the segment from startTime to the
  // end is played in a row.
  SoundChannel(double startTime, double segment, std::int64_t plays, const SoundTransform& transform);

  void stop();
  // Milliseconds into the sound, from the program clock; it starts again at the start time on each loop.
  double get_position() const;
  SoundTransform get_soundTransform() const { return transform_; }
  void set_soundTransform(const SoundTransform& transform);
  bool isPlaying() const { return !finished_; }

 private:
  friend class detail::AudioEngine;
  double positionAt(double now) const;
  void markStarted(double now) { startedAt_ = now; }
  void markFinished(bool natural);

  std::weak_ptr<detail::Playback> playback_;
  SoundTransform transform_;
  double startTime_;
  double segment_;
  std::int64_t plays_;
  double startedAt_ = 0;
  bool finished_ = false;
  double finalPosition_ = 0;
};

}  // namespace platform::media
