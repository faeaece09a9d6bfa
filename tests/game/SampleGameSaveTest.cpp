// The shipped game keeps the frames its player has walked in the game's local store: the first run reads a
// key never saved as 0, walking counts, S saves the count, and a second start of the program (fresh world and
// statics, the same user folder) reads it back and counts on from there.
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
    return platform::storage::SharedObject::getLocal(logic::logic::Storage::storeName())->get_data().field("walked");
  }
};

TEST_F(SampleGameSave, TheWalkedCountSavedWithSIsReadBackByTheNextRun) {
  auto player = startGame();
  ASSERT_TRUE(player);
  // Never saved: the start-up read gives 0 (cached, not written), and the count starts there.
  ASSERT_TRUE(logic::logic::Storage::cache.count("walked"));
  EXPECT_EQ(logic::logic::Storage::cache["walked"], platform::Dynamic(0.0));
  EXPECT_TRUE(stored().isNull());
  EXPECT_EQ(walked(*player), platform::Dynamic(0.0));

  key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
  ASSERT_TRUE(logicFrames(20));
  key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);
  ASSERT_TRUE(logicFrames(2));
  const double count = walked(*player).toNumber();
  EXPECT_GE(count, 15);
  EXPECT_LE(count, 25);
  EXPECT_TRUE(stored().isNull());  // walking alone saves nothing
  key(SDLK_s, SDL_SCANCODE_S, true);
  ASSERT_TRUE(logicFrames(2));
  key(SDLK_s, SDL_SCANCODE_S, false);
  EXPECT_EQ(stored(), platform::Dynamic(count));
  player.reset();

  // The program starts again on the same user folder.
  restartStatics();
  app_.reset();
  EXPECT_TRUE(logic::logic::Storage::cache.empty());
  player = startGame();
  ASSERT_TRUE(player);
  EXPECT_EQ(walked(*player), platform::Dynamic(count));
  key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
  ASSERT_TRUE(logicFrames(5));
  key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);
  EXPECT_GT(walked(*player).toNumber(), count);
}

}  // namespace
