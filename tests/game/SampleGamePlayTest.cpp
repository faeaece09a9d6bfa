// The shipped game played through by keys, as a player would: walk right from the start, jump and land, pick up
// both coins (each counted and chimed from the player), follow the camera along Meadow hopping over what stands in
// the way, take the door at its far end to Cavern and walk into its exit, whose alert's button ends the run with
// code 0. All the while in Cavern its fountain's sparks, flying at over 2,000 px/s, stay inside its walls.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "core/Particle.hpp"
#include "core/ParticleEmitter.hpp"
#include "game/Level.hpp"
#include "game/SampleGameSupport.hpp"
#include "logic/logic/Global.hpp"
#include "platform/media/SoundMixer.hpp"
#include "platform/physics/Body.hpp"
#include "render/TileRenderSurface.hpp"

namespace sample_game_play_test {

using namespace shelltest;
using EntityPtr = std::shared_ptr<core::Entity>;

class SampleGamePlay : public SampleGameShell {
 protected:
  static EntityPtr ofClass(const game::Level& level, const std::string& name) {
    for (const auto& entity : level.entities)
      if (entity->entityClass->get_name() == name) return entity;
    return nullptr;
  }
  static platform::physics::Vec2 where(const EntityPtr& entity) {
    auto nape = std::dynamic_pointer_cast<core::NapePhysics>(entity->physics);
    return nape && nape->body ? nape->body->get_position() : platform::physics::Vec2{NAN, NAN};
  }
  static double scrollX(const game::Level& level) {
    const auto surface = std::dynamic_pointer_cast<render::TileRenderSurface>(level.renderSurface);
    return surface ? surface->scroll.x : NAN;
  }
  static double coinsCounted() {
    const auto it = logic::logic::Global::globals.find("coins:Number");
    return it == logic::logic::Global::globals.end() || !it->second.value.isNumber() ? 0 : it->second.value.toNumber();
  }
  void right(bool down) { key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, down); }
  void up(bool down) { key(SDLK_UP, SDL_SCANCODE_UP, down); }

  // The sparks in flight, each frame: how many, the fastest, and any whose centre is outside Cavern's walls (one
  // cell thick all round a level of 16 × 9 cells of 32 px), which a spark would only reach through a wall.
  struct Sparks {
    int seen = 0, outside = 0;
    double fastest = 0;
  } sparks;
  void watchSparks(const game::Level& level) {
    constexpr double kSlack = 4;  // half a spark: its centre may sink that far into a wall as it lands
    for (const auto& emitter : core::ParticleEmitter::emittersOf(level))
      for (const auto& particle : emitter->liveParticles()) {
        const auto nape = particle->entity ? std::dynamic_pointer_cast<core::NapePhysics>(particle->entity->physics)
                                           : nullptr;
        if (!nape || !nape->body || !nape->body->get_space()) continue;
        const auto at = nape->body->get_position();
        ++sparks.seen;
        sparks.fastest = std::max(sparks.fastest, nape->body->get_velocity().get_length());
        if (at.x < 32 - kSlack || at.x > 15 * 32 + kSlack || at.y < 32 - kSlack || at.y > 8 * 32 + kSlack) {
          ++sparks.outside;
          ADD_FAILURE() << "a spark at " << at.x << ", " << at.y << " left Cavern's walls";
        }
      }
  }
};

TEST_F(SampleGamePlay, WalkJumpCollectTheCoinsTakeTheDoorAndLeave) {
  const auto meadow = launchSampleGame();
  ASSERT_TRUE(meadow);
  const auto world = game::World::get_instance();
  const auto player = ofClass(*meadow, "Player");
  ASSERT_TRUE(player);
  const auto coins = allOf(*meadow, "Coin");
  ASSERT_EQ(coins.size(), 2u);
  ASSERT_TRUE(logicFrames(60));  // landed
  const auto rest = where(player);
  EXPECT_EQ(scrollX(*meadow), 0);

  // Up lifts the player off the floor; it comes back down to where it stood.
  up(true);
  ASSERT_TRUE(logicFrames(3));
  up(false);
  double top = rest.y;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(logicFrames(1));
    top = std::min(top, where(player).y);
  }
  EXPECT_LT(top, rest.y - 16) << "the jump did not lift the player half a cell";
  ASSERT_TRUE(logicFrames(60));
  EXPECT_NEAR(where(player).y, rest.y, 1.0) << "the player did not land";

  // Right held: it walks right over both coins, which go as it touches them, counted and chimed.
  right(true);
  bool chimed = false;
  ASSERT_TRUE(runUntil(
      [&] {
        chimed |= platform::media::SoundMixer::activeChannelCount() > 0;
        return gone(*meadow, coins[0]) && gone(*meadow, coins[1]);
      },
      2000));
  EXPECT_GT(where(player).x, rest.x + 5 * 32);
  EXPECT_EQ(coinsCounted(), 2);
  EXPECT_TRUE(chimed || !platform::media::SoundMixer::isAudioAvailable()) << "no coin chime played";

  // Past the middle of the screen the camera follows; hopping over what stands in the way, the player reaches the
  // door at the far end, which takes the game to Cavern.
  // The view keeps to each level's own walls: it goes as far as Meadow's last column (32 cells, two screens of
  // 16) and, in Cavern, one screen wide, not at all.
  ASSERT_TRUE(walkRightHopping([&] { return scrollX(*meadow) < 0; }, 300));
  EXPECT_EQ(world->get_level(), meadow);
  double farthest = 0;
  ASSERT_TRUE(walkRightHopping(
      [&] {
        if (world->get_level() == meadow) farthest = std::min(farthest, scrollX(*meadow));
        return world->get_level() && world->get_level()->get_name() == "Cavern";
      },
      900));
  EXPECT_EQ(farthest, -(32 - 16) * 32);
  const auto cavern = world->get_level();
  ASSERT_TRUE(runUntil([&] { return cavern->get_loaded(); }, 300));

  // In Cavern, the key still held walks the new player into the exit, whose alert's button ends the run.
  right(false);
  right(true);
  std::shared_ptr<ui::hud::HUDWindow> alert;
  double cavernFarthest = 0;
  ASSERT_TRUE(runUntil(
      [&] {
        cavernFarthest = std::min(cavernFarthest, scrollX(*cavern));
        watchSparks(*cavern);
        return (alert = shownAlert(*cavern)) != nullptr;
      },
      1000));
  // On past the exit, against the crates and the wall: still no further.
  for (int i = 0; i < 180; ++i) {
    ASSERT_TRUE(logicFrames(1));
    cavernFarthest = std::min(cavernFarthest, scrollX(*cavern));
    watchSparks(*cavern);
  }
  EXPECT_EQ(cavernFarthest, 0) << "the view scrolled past Cavern's right wall";
  EXPECT_GT(sparks.seen, 1000);
  EXPECT_GT(sparks.fastest, 2000);
  EXPECT_EQ(sparks.outside, 0);
  // The sparks knock the crates about, never out through a wall (a crate is no bullet: hurled hard, it would be).
  for (const auto& held : allOf(*cavern, "Crate")) {
    const auto at = where(held.lock());
    EXPECT_TRUE(at.x > 32 && at.x < 15 * 32 && at.y > 32 && at.y < 8 * 32) << "a crate at " << at.x << ", " << at.y;
  }
  right(false);
  ASSERT_TRUE(logicFrames(2));  // drawn, as a player sees it before clicking
  EXPECT_FALSE(app_->exitRequested());
  clickButtonOf(alert);
  ASSERT_TRUE(runUntil([&] { return app_->exitRequested(); }, 60));
  EXPECT_EQ(app_->exitCode(), 0);
}

// Up lifts the player only from the ground: pressed again in the air it adds nothing, so the second jump of a
// double press peaks where a single one does; back on the ground it jumps again.
TEST_F(SampleGamePlay, JumpsOnlyFromTheGround) {
  const auto meadow = launchSampleGame();
  ASSERT_TRUE(meadow);
  const auto player = ofClass(*meadow, "Player");
  ASSERT_TRUE(player);
  ASSERT_TRUE(logicFrames(60));  // landed
  const double rest = where(player).y;

  // The peak of a jump, pressing Up again `again` frames after the first press (0: never); then it lands.
  const auto jump = [&](int again) {
    double top = rest;
    for (int i = 0; i < 60; ++i) {
      if (i == 0 || (again && i == again)) up(true);
      if (i == 2 || (again && i == again + 2)) up(false);
      if (!logicFrames(1)) return double(NAN);
      top = std::min(top, where(player).y);
    }
    return top;
  };
  const double single = jump(0);
  EXPECT_LT(single, rest - 16);
  EXPECT_NEAR(where(player).y, rest, 1.0) << "the player did not land";
  for (const int again : {4, 8}) {
    SCOPED_TRACE(again);
    EXPECT_NEAR(jump(again), single, 2.0) << "a press in the air lifted the player again";
    EXPECT_NEAR(where(player).y, rest, 1.0) << "the player did not land";
  }
}

}  // namespace sample_game_play_test
