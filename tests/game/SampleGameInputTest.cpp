// The road of one key press in the shipped game: Right (or Left) held on the platform's keyboard reaches the
// player's Keyboard block through the router, fires its walking speed into its Velocity block every logic frame,
// and the player walks that way at 27.3 px/s per velocity unit until the key is released, when friction brings it
// to rest. A key tapped between two logic frames is still a press and a release.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "game/SampleGameSupport.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "game/Level.hpp"
#include "platform/display/Stage.hpp"
#include "logic/triggers/Keyboard.hpp"
#include "platform/physics/Body.hpp"
#include "platform/system/Clock.hpp"

namespace {

using namespace shelltest;

class SampleGameInput : public SampleGameShell {
 protected:
  double playerX() const { return where().x; }
  double playerY() const { return where().y; }
  platform::physics::Vec2 where() const {
    auto nape = std::dynamic_pointer_cast<core::NapePhysics>(player->physics);
    return nape && nape->body ? nape->body->get_position() : platform::physics::Vec2{NAN, NAN};
  }
  // Pressed and released 10 ms apart, both between two logic frames.
  void tap(SDL_Keycode sym, SDL_Scancode scancode) {
    key(sym, scancode, true);
    platform::system::Clock::advance(10);
    key(sym, scancode, false);
  }
  // The player's Keyboard block for a key.
  std::shared_ptr<logic::triggers::Keyboard> keyBlock(std::int32_t code) const {
    for (const auto& node : player->entityClass->triggers)
      if (auto block = std::dynamic_pointer_cast<logic::triggers::Keyboard>(node); block && block->get_keyCode() == code)
        return block;
    return nullptr;
  }

  std::shared_ptr<core::Entity> player;
};

// Walking: each arrow's Number block gives the speed in velocity units, and one unit is 27.3 px/s.
class SampleGameWalk : public SampleGameInput {
 protected:
  static constexpr double kWalkUnits = 3.5;  // the game's walking speed (tools/sample_game.py, WALK)
};

TEST_F(SampleGameWalk, EachArrowWalksThePlayerItsWayAtTheGamesSpeedPerVelocityUnit) {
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

  struct Walk {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    double direction;
  };
  for (const Walk walk : {Walk{SDLK_RIGHT, SDL_SCANCODE_RIGHT, 1}, Walk{SDLK_LEFT, SDL_SCANCODE_LEFT, -1}}) {
    SCOPED_TRACE(walk.direction > 0 ? "Right" : "Left");
    // Held for a second: the speed's worth of 27.3 px that way (friction with the floor takes a little within
    // each step).
    key(walk.sym, walk.scancode, true);
    ASSERT_TRUE(logicFrames(5));
    const double start = playerX();
    ASSERT_TRUE(logicFrames(30));
    const double held = (playerX() - start) * walk.direction;
    EXPECT_NEAR(held / kWalkUnits, core::NapePhysics::FORCE_SCALE, core::NapePhysics::FORCE_SCALE * 0.15);

    // Released: nothing sets the velocity any more; the player never speeds up and comes to rest.
    key(walk.sym, walk.scancode, false);
    ASSERT_TRUE(logicFrames(15));
    const double afterRelease = playerX();
    EXPECT_LT((afterRelease - (start + held * walk.direction)) * walk.direction, held / 2);
    ASSERT_TRUE(logicFrames(15));
    EXPECT_NEAR(playerX(), afterRelease, 0.5);
  }
}

}  // namespace

namespace {

// Only the last key event before a logic frame counts: a key pressed and released between two logic frames
// plays only its release, so the tap neither jumps the player nor lays the colour negative, and the block rests.
TEST_F(SampleGameInput, AKeyTappedBetweenTwoLogicFramesPlaysOnlyItsRelease) {
  const auto level = launchSampleGame();
  ASSERT_TRUE(level);
  for (const auto& entity : level->entities)
    if (entity->entityClass->get_name() == "Player") player = entity;
  ASSERT_TRUE(player);
  ASSERT_TRUE(logicFrames(60));  // landed
  const double rest = playerY();
  const auto up = keyBlock(38);
  ASSERT_TRUE(up);

  tap(SDLK_UP, SDL_SCANCODE_UP);
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(logicFrames(1));
    EXPECT_NEAR(playerY(), rest, 1.0);
  }
  EXPECT_FALSE(up->get_active()) << "the release was not played";

  tap(SDLK_i, SDL_SCANCODE_I);
  ASSERT_TRUE(logicFrames(2));
  EXPECT_TRUE(level->get_filters().empty());
}

}  // namespace

namespace {

// Escape leaves full screen (the window shows the game at 1x) and Escape again returns to it: the game covers
// the screen at the scale it had. The platform reports each new window size, as the real window does.
TEST_F(SampleGameInput, EscapeTwiceReturnsToFullScreenAtTheScaleTheGameHad) {
  using platform::display::StageDisplayState;
  ASSERT_TRUE(launchSampleGame());
  auto stage = app_->stage();
  const auto world = game::World::get_instance();
  ASSERT_EQ(stage->get_displayState(), StageDisplayState::FullScreenInteractive);
  const ScaleMode mode = Builder::scaleMode;
  const double scale = world->get_scaleX(), x = world->get_x(), y = world->get_y();
  ASSERT_NE(mode, ScaleMode::None);
  ASSERT_GT(scale, 1);

  const auto escape = [&](int width, int height) {
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false);
    stage->onResize(width, height);
    return logicFrames(2);
  };
  ASSERT_TRUE(escape(512, 288));
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::Normal);
  EXPECT_EQ(Builder::scaleMode, ScaleMode::None);
  EXPECT_EQ(world->get_scaleX(), 1);

  ASSERT_TRUE(escape(1280, 720));
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::FullScreenInteractive);
  EXPECT_EQ(Builder::scaleMode, mode);
  EXPECT_EQ(world->get_scaleX(), scale);
  EXPECT_EQ(world->get_scaleY(), scale);
  EXPECT_EQ(world->get_x(), x);
  EXPECT_EQ(world->get_y(), y);
}

}  // namespace
