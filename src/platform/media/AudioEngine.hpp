#pragma once
// The mixer behind Sound, SoundChannel and SoundMixer (not for use elsewhere).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/SoundTransform.hpp"

struct Mix_Chunk;

namespace platform::media {
class SoundChannel;
}

namespace platform::media::detail {

// Decoded samples in the device's format.
struct SoundData {
  Mix_Chunk* chunk = nullptr;
  std::uint32_t frames = 0;
  double lengthMs = 0;

  SoundData() = default;
  SoundData(const SoundData&) = delete;
  SoundData& operator=(const SoundData&) = delete;
  ~SoundData();
};

struct Playback;

class AudioEngine {
 public:
  static AudioEngine& instance();

  // Opens the device on first use; false when no device, not even the silent one, opens.
  bool open();
  bool isOpen() const { return opened_; }

  std::shared_ptr<SoundData> decode(const std::uint8_t* bytes, std::size_t size, std::string& error);
  std::shared_ptr<SoundChannel> start(const std::shared_ptr<SoundData>& data, double startTime, int loops,
                                      const SoundTransform& transform);
  void stop(const std::shared_ptr<Playback>& playback);
  void applyTransform(const std::shared_ptr<Playback>& playback, const SoundTransform& transform);
  void stopAll();
  // Back to the start state for the next test: nothing playing or queued, the default transform. The
  // device stays open.
  void reset();

  const SoundTransform& globalTransform() const { return global_; }
  void setGlobalTransform(const SoundTransform& transform);

  // Runs fn on the next pump, on the main thread.
  void post(std::function<void()> fn);
  void pump();
  // Playbacks holding a mixing channel (finished ones are taken off first).
  int activeCount();

  // Called on the audio thread (or inside a halt) when a mixing channel stops.
  void channelFinished(Mix_Chunk* chunk);

 private:
  AudioEngine() = default;
  bool tryOpen(std::string& error);
  void drain();
  void finish(const std::shared_ptr<Playback>& playback, bool natural);
  void applyPan(int channel, double pan);
  std::uint8_t volumeByte(const SoundTransform& transform) const;

  bool tried_ = false;
  bool opened_ = false;
  int frequency_ = 44100;
  int channels_ = 2;
  int frameBytes_ = 4;
  bool panWarned_ = false;
  SoundTransform global_;

  std::mutex finishedMutex_;             // guards finished_, shared with the audio thread
  std::vector<Mix_Chunk*> finished_;     // chunks of stopped mixing channels, in order

  // Main thread only.
  std::map<Mix_Chunk*, std::shared_ptr<Playback>> live_;
  std::vector<std::function<void()>> calls_;
  std::vector<std::shared_ptr<SoundChannel>> completions_;
};

}  // namespace platform::media::detail
