// The road of one key press in the shipped game: Right held on the platform's keyboard reaches the player's
// Keyboard block through the router, fires into its Velocity block every logic frame, and the player walks
// right at one velocity unit (27.3 px/s) until the key is released, when friction brings it to rest.
#include <SDL.h>
#include <gtest/gtest.h>

#include "game/SampleGameSupport.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "game/Level.hpp"
#include "platform/physics/Body.hpp"

namespace {

using namespace shelltest;

class SampleGameInput : public SampleGameShell {
 protected:
  void key(bool down) { SampleGameShell::key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, down); }
  double playerX() const {
    auto nape = std::dynamic_pointer_cast<core::NapePhysics>(player->physics);
    return nape && nape->body ? nape->body->get_position().x : NAN;
  }

  std::shared_ptr<core::Entity> player;
};

TEST_F(SampleGameInput, HoldingRightWalksThePlayerAtOneVelocityUnit) {
  const auto level = launchSampleGame();
  ASSERT_TRUE(level);
  for (const auto& entity : level->entities)
    if (entity->entityClass->get_name() == "Player") player = entity;
  ASSERT_TRUE(player);

  // Let it land, then see that it stands still.
  ASSERT_TRUE(logicFrames(60));
  const double rest = playerX();
  ASSERT_TRUE(logicFrames(10));
  EXPECT_NEAR(playerX(), rest, 0.5);

  // Held for a second: 27.3 px to the right (friction with the floor takes a little within each step).
  key(true);
  ASSERT_TRUE(logicFrames(5));
  const double start = playerX();
  ASSERT_TRUE(logicFrames(30));
  const double held = playerX() - start;
  EXPECT_NEAR(held, core::NapePhysics::FORCE_SCALE, core::NapePhysics::FORCE_SCALE * 0.15);

  // Released: nothing sets the velocity any more; the player never speeds up and comes to rest.
  key(false);
  ASSERT_TRUE(logicFrames(15));
  const double afterRelease = playerX();
  EXPECT_LT(afterRelease - (start + held), held / 2);
  ASSERT_TRUE(logicFrames(15));
  EXPECT_NEAR(playerX(), afterRelease, 0.5);
}

}  // namespace
