#pragma once
// The game of the fuzz targets whose input is what a running game receives after its start (a level's entity
// answers, peer messages): loaded once per process through the real start-up, as loading it took most of an
// input's time and no input changes its record. Each input restarts the game at its first level the way the
// RestartGame block does, so the level is built again from the answers the package holds by then, and ends
// with the level unloaded and what play leaves between frames dropped (kept entities, replies on their way,
// tweens, timers), so that no input sees what an earlier one left and each gives back what it took.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "HeadlessGame.hpp"
#include "base/UUID.hpp"
#include "core/Entity.hpp"
#include "game/Level.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Random.hpp"
#include "platform/tween/Tween.hpp"

namespace fuzz {

class KeptGame {
 public:
  // Frames the first load may take: the classes report over a few frames, then the first level loads.
  static constexpr int kLoadFrames = 60;

  // The configuration stays loaded from here on: answer files are named by the client's own URL builder.
  explicit KeptGame(std::string_view gameRecord) : headless(gameRecord), record_(gameRecord) {
    headless.package.install();
    util::Config().load();
  }

  // One input: the game restarted at its first level, played (unpaused, as the controller does in play mode)
  // until the level has loaded, for at most `frames` frames, `then` run with the world, the level unloaded.
  void play(int frames, const std::function<void(game::World&)>& then = {}) {
    auto& world = begin(frames);
    if (then) then(world);
    end();
  }

  // play() in two halves, for a target that keeps the level up over the inputs that leave it as loaded.
  game::World& begin(int frames) {
    auto& world = load();
    // Every input meets the same numbers: random draws, the frame count that paces cycle collection, the
    // default names and the ids of entities made in play.
    platform::system::Random::seed(kSeed);
    game::World::frame = 0;
    core::Entity::nameCount = nameCount_;
    util::UUID::id = transientId_;
    if (!world.levels.empty()) {
      game::Level::resetGlobals();
      world.set_level(world.levels.front());
    }
    world.play();
    stepUntilLoaded(frames);
    return world;
  }
  void end() { leave(*world_); }

  // Frames until the current level has loaded, at most `frames`. Later frames would do nothing more: the level
  // plays once the start-up is complete, which the controller declares and no fuzz target has.
  void stepUntilLoaded(int frames) {
    for (int i = 0; i < frames; ++i) {
      const auto& level = world_->get_level();
      if (level && level->get_loaded() && !level->nextLevel) return;
      headless.step(1);
    }
  }

  // Loads the game, its first level from the answer the package holds now; the first play() does it when no
  // fixture did. Call it once the level answers are written, so that every input finds the same game.
  game::World& load() {
    if (!world_) {
      world_ = headless.start();
      for (int i = 0; i < kLoadFrames && !world_->initialLevelLoaded; ++i) headless.step(1);
      leave(*world_);
      nameCount_ = core::Entity::nameCount;
      transientId_ = util::UUID::id;
      const platform::Dynamic records =
          platform::dynamic::Json::parse(record_).value_or(platform::Dynamic()).field("game").field("levels");
      for (const auto& level : world_->levels)
        for (std::size_t i = 0; i < records.length(); ++i)
          if (records.at(i).field("id").toInt() == level->id) levelRecords_.push_back(records.at(i));
      renewLevels(*world_);
    }
    return *world_;
  }

  HeadlessGame headless;

 private:
  static constexpr std::uint64_t kSeed = 1;

  // The levels as the game's load made them, from their records: a level keeps what its last load left (one
  // whose answer failed stays loading for good), which the next input must not meet.
  void renewLevels(game::World& world) {
    if (levelRecords_.size() != world.levels.size()) return;
    for (std::size_t i = 0; i < levelRecords_.size(); ++i) world.levels[i] = game::Level::create(levelRecords_[i]);
  }

  // Back to the game without a current level, as after its load before the first level was set. One frame
  // without a level delivers the replies still posted (a refused request fails on the next pump) and draws
  // the widgets still queued; what is left waiting in time then goes.
  void leave(game::World& world) {
    world.set_level(nullptr);
    // The level's unload leaves the persistent entities to the next level; they go here, and with them what
    // they hear of their classes, which the game keeps.
    for (const auto& [entity, word] : game::Level::globals)
      if (entity && !entity->get_cleaned()) entity->releaseClassListeners();
    game::Level::resetGlobals();
    headless.step(1);
    platform::tween::Tween::reset();
    platform::app::TimerQueue::instance().reset();
    // The levels are made anew here rather than when the next input begins: what this input's load left in them
    // is then freed by this input, so that its allocation balance is its own, not its own less the last input's
    // (an input that built more than the one before was run a second time and the heap searched for leaks).
    renewLevels(world);
    platform::dynamic::collectCycles();
  }

  std::string record_;
  std::shared_ptr<game::World> world_;
  std::vector<platform::Dynamic> levelRecords_;  // in the order of the world's levels
  std::int32_t nameCount_ = 1;
  std::int32_t transientId_ = -1;
};

}  // namespace fuzz
