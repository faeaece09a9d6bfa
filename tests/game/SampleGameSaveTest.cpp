// The shipped game keeps the player's best walk in the game's local store: the first run reads a key never saved
// as 0, walking counts frames, S keeps the count when it beats the best, and a second start of the program (fresh
// world and statics, the same user folder) reads the first run's best back and keeps it against a shorter walk.
#include <gtest/gtest.h>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/SampleGameSupport.hpp"
#include "logic/logic/Storage.hpp"

namespace {

using namespace shelltest;

class SampleGameSave : public SampleGameShell {
 protected:
  // Starts the game and runs until its first level is loaded and the player has thought once.
  std::shared_ptr<core::Entity> startGame() {
    const auto level = launchSampleGame();
    if (!level || !logicFrames(2)) return nullptr;
    for (const auto& entity : level->entities)
      if (entity->entityClass->get_name() == "Player") return entity;
    return nullptr;
  }
  static platform::Dynamic walked(const core::Entity& player) {
    if (!player.customProps) return {};
    const auto it = player.customProps->find("walked:Number");
    return it == player.customProps->end() ? platform::Dynamic() : it->second;
  }
  static platform::Dynamic stored() {
    return platform::storage::SharedObject::getLocal(logic::logic::Storage::storeName())->get_data().field("best");
  }
  // Holds a key down for some logic frames, then lets it go.
  bool press(SDL_Keycode code, SDL_Scancode scan, int frames) {
    key(code, scan, true);
    bool ran = logicFrames(frames);
    key(code, scan, false);
    return ran && logicFrames(2);
  }
};

TEST_F(SampleGameSave, TheBestWalkSavedWithSIsReadBackByTheNextRun) {
  auto player = startGame();
  ASSERT_TRUE(player);
  // Never saved: the start-up read gives 0 (cached, not written).
  ASSERT_TRUE(logic::logic::Storage::cache.count("best"));
  EXPECT_EQ(logic::logic::Storage::cache["best"], platform::Dynamic(0.0));
  EXPECT_TRUE(stored().isNull());

  ASSERT_TRUE(press(SDLK_RIGHT, SDL_SCANCODE_RIGHT, 20));
  const double best = walked(*player).toNumber();
  EXPECT_GE(best, 15);
  EXPECT_LE(best, 25);
  EXPECT_TRUE(stored().isNull());  // walking alone saves nothing
  ASSERT_TRUE(press(SDLK_s, SDL_SCANCODE_S, 1));
  EXPECT_EQ(stored(), platform::Dynamic(best));
  player.reset();

  // The program starts again on the same user folder: the walk counts from 0, the best is the first run's.
  restartStatics();
  app_.reset();
  EXPECT_TRUE(logic::logic::Storage::cache.empty());
  player = startGame();
  ASSERT_TRUE(player);
  EXPECT_EQ(logic::logic::Storage::cache["best"], platform::Dynamic(best));
  ASSERT_TRUE(press(SDLK_RIGHT, SDL_SCANCODE_RIGHT, 5));
  const double shorter = walked(*player).toNumber();
  EXPECT_LT(shorter, best);
  ASSERT_TRUE(press(SDLK_s, SDL_SCANCODE_S, 1));
  EXPECT_EQ(stored(), platform::Dynamic(best));  // a shorter walk is no new best
  ASSERT_TRUE(press(SDLK_RIGHT, SDL_SCANCODE_RIGHT, 30));
  const double longer = walked(*player).toNumber();
  EXPECT_GT(longer, best);
  ASSERT_TRUE(press(SDLK_s, SDL_SCANCODE_S, 1));
  EXPECT_EQ(stored(), platform::Dynamic(longer));
}

}  // namespace
