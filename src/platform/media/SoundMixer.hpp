#pragma once
#include <functional>

#include "platform/media/SoundTransform.hpp"

namespace platform::media {

// The mixer behind every playback. The audio device opens on the first load or play: 44.1 kHz
// stereo, 1024-sample buffers, MAX_CHANNELS playbacks at once (Sound::play returns none beyond).
// When no sound device opens, playbacks run on SDL's silent driver, so they still end and report it.
class SoundMixer {
 public:
  static constexpr int MAX_CHANNELS = 32;

  // Stops every playback; none of them sends "soundComplete".
  static void stopAll();
  // The volume for everything, multiplied into each playback's own (pan is not used here).
  static SoundTransform get_soundTransform();
  static void set_soundTransform(const SoundTransform& transform);

  // Delivers on this thread what happened since the last call: load results ("complete", "ioError",
  // music futures) and "soundComplete" of finished playbacks. The application calls it every frame.
  static void pump();
  // Runs fn on the next pump, in order with the sound events.
  static void deliverLater(std::function<void()> fn);

  // Opens the device if needed; false when not even the silent driver could be opened.
  static bool isAudioAvailable();
  // Playbacks that hold a mixing channel right now.
  static int activeChannelCount();
};

}  // namespace platform::media
