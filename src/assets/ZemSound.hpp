#pragma once
// One sound of the game: its data, the state of that data and the channels it plays on. Keep it in a
// std::shared_ptr (std::make_shared): its events carry the sound itself.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "platform/media/SoundTransform.hpp"

namespace platform::media {
class Sound;
class SoundChannel;
}  // namespace platform::media
namespace platform::net {
class IOErrorEvent;
}

namespace assets {

enum class SoundState : std::int32_t { Loading = 0, Ready = 1, Playing = 2, Stopped = 3, Failed = 4 };

const char* soundStateName(SoundState state);

class ZemSound : public platform::events::EventDispatcher {
 public:
  // Looping is a long loop count, not an endless one.
  static constexpr int LOOP_COUNT = 999999;
  // Sent when the data finally could not be loaded, so that a caller waiting for "SoundLoaded" is not
  // left waiting for ever; its target is this sound.
  static constexpr const char* SOUND_FAILED = "SoundFailed";

  ZemSound();
  ~ZemSound() override;

  // Loads the data from the URL over the network; "SoundLoaded" or "SoundFailed" follows.
  void load(const std::string& url);
  // Starts a channel (refused while loading or after failure). The record holds "callback", a function
  // of two arguments, called with its "entity" and "node" when this playback ends by itself.
  void play(bool loop, const std::optional<platform::media::SoundTransform>& transform, bool unused,
            const platform::Dynamic& record);
  // Stops every channel when playing.
  void stop();
  // The volume of every channel playing now (1 = full).
  void updatePlayingVolume(double volume);

  // Completion of the data load; without an event when the library finished a music load.
  void onLoad(platform::events::Event& event);
  void onLoad();
  void onError(platform::net::IOErrorEvent& event);
  // The data could not be had: Failed, and waiters are told.
  void loadFailed();
  void removeListeners();

  std::string toString() const { return "[ZemSound]"; }

  std::shared_ptr<platform::media::Sound> sound;
  std::optional<SoundState> state;
  // The channels started by play since the last stop that have not ended yet, in start order.
  std::vector<std::shared_ptr<platform::media::SoundChannel>> channels;

 private:
  struct Completion {
    std::weak_ptr<platform::media::SoundChannel> channel;
    platform::events::Listener listener;
  };
  void playbackEnded(platform::events::Event& event, const platform::Dynamic& record);
  platform::events::Listener loadListener();
  platform::events::Listener errorListener();

  // The "soundComplete" listener of each channel in `channels`, to detach it again.
  std::vector<Completion> completions_;
};

}  // namespace assets
