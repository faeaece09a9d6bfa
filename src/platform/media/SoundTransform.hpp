#pragma once

namespace platform::media {

// Loudness and balance of a playback. Volume 1 is the sound as recorded; values above 1 are kept
// as given but play at full loudness (the mixer cannot amplify). Pan runs from -1 (left only) through
// 0 (both) to 1 (right only).
struct SoundTransform {
  double volume = 1;
  double pan = 0;

  SoundTransform() = default;
  explicit SoundTransform(double volume_, double pan_ = 0) : volume(volume_), pan(pan_) {}

  bool operator==(const SoundTransform&) const = default;
};

}  // namespace platform::media
