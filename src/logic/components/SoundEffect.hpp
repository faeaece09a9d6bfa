#pragma once
// The Sound Effect block: plays one sound for the entity that signals it, stops it and sets that entity's
// volume; each finished playback signals "done" in a later logic frame. The sound is picked by name (built
// in or uploaded), given by URL or, in old games, by a legacy tag: the order in which the saved keys are set
// decides which.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/SoundType.hpp"
#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"
#include "platform/events/Listener.hpp"
#include "platform/media/SoundTransform.hpp"

namespace assets {
class ZemSound;
}

namespace logic::components {

class SoundEffect : public Node {
 public:
  // What one entity played last and its own volume (1 = 100 %).
  struct State {
    std::shared_ptr<assets::ZemSound> fSound;
    double volume = 1;
  };

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.components.SoundEffect"), which also enters it in the reset
  // registry.
  SoundEffect(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  ~SoundEffect() override;

  void validate() override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onDespawn(const EntityPtr& entity) override;
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  // A playback of the entity ended: "done" follows in the next logic frame, unless the entity is gone.
  void onPlaybackComplete(const EntityPtr& entity);

  std::int32_t get_volume() const { return _volume; }
  std::int32_t set_volume(std::int32_t v);
  const std::optional<std::string>& get_url() const { return _url; }
  std::optional<std::string> set_url(const std::optional<std::string>& v);
  const std::optional<std::string>& get_sound() const { return _sound; }
  std::optional<std::string> set_sound(const std::optional<std::string>& v);
  const std::optional<std::string>& get_soundName() const { return _soundName; }
  std::optional<std::string> set_soundName(const std::optional<std::string>& v);
  const std::optional<std::string>& get_soundURL() const { return _soundURL; }
  std::optional<std::string> set_soundURL(const std::optional<std::string>& v);

  // The block's text form in its traces.
  std::string soundText() const;
  // Plays waiting for their sound to load.
  std::size_t waitingPlays() const { return waits_.size(); }

  assets::SoundType soundType = assets::SoundType::Unknown;
  bool loop = false;
  platform::media::SoundTransform transform{1, 0};
  EntityStates<State> states;

 private:
  // One play that waits for its sound's load to end either way.
  struct Wait {
    std::weak_ptr<assets::ZemSound> sound;
    platform::events::Listener loaded;
    platform::events::Listener failed;
  };

  void play(const EntityPtr& entity, const std::shared_ptr<assets::ZemSound>& sound, double volume);
  void waitForLoad(const EntityPtr& entity, const std::shared_ptr<assets::ZemSound>& sound, double volume);
  void endWait(const std::shared_ptr<Wait>& wait);
  void dropWaits();

  std::optional<std::string> _sound;
  std::optional<std::string> _soundName;
  std::optional<std::string> _soundURL;
  std::optional<std::string> _url;
  std::int32_t _volume = 100;
  std::vector<std::shared_ptr<Wait>> waits_;
};

}  // namespace logic::components
