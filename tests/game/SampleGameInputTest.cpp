// The road of one key press in the shipped game: Right held on the platform's keyboard reaches the player's
// Keyboard block through the router, fires into its Velocity block every logic frame, and the player walks
// right at one velocity unit (27.3 px/s) until the key is released, when friction brings it to rest.
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/ShellTestSupport.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "game/Level.hpp"
#include "platform/physics/Body.hpp"

namespace {

using namespace shelltest;

class SampleGameInput : public ShellTest {
 protected:
  void key(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLK_RIGHT;
    e.key.keysym.scancode = SDL_SCANCODE_RIGHT;
    app->handleEvent(e);
  }
  bool logicFrames(int count) {
    const std::int32_t until = game::World::frame + count;
    return runUntil([&] { return game::World::frame >= until; }, count * 8);
  }
  double playerX() const {
    auto nape = std::dynamic_pointer_cast<core::NapePhysics>(player->physics);
    return nape && nape->body ? nape->body->get_position().x : NAN;
  }

  platform::app::Application* app = nullptr;
  std::shared_ptr<core::Entity> player;
};

TEST_F(SampleGameInput, HoldingRightWalksThePlayerAtOneVelocityUnit) {
  app = &startApp();
  ASSERT_TRUE(platform::assets::Assets::init(std::string(MOBRA_BUILD_DIR)));
  Main::launch(app->stage());
  ASSERT_TRUE(runUntil([] { return Builder::startupComplete; }));
  auto world = game::World::get_instance();
  ASSERT_TRUE(runUntil([&] { return world->get_level() && world->get_level()->get_loaded(); }, 300));
  for (const auto& entity : world->get_level()->entities)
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
