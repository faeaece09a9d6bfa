// State that outlives a world: the shipped game loaded and unloaded many times in one process keeps its class
// names and leaves no timer or registry entry behind; an image that fails twice schedules its alert, and the
// unload takes the alert along.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/TagRegistry.hpp"
#include "core/EntityClass.hpp"
#include "game/Library.hpp"
#include "game/SampleGameSupport.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/system/Clock.hpp"
#include "support/TestServer.hpp"
#include "widgets/AssetLoader.hpp"

namespace hostile_game_state_test {

using namespace shelltest;

// Reduces a loaded game to two comparable values, its class names and the sizes of process-wide
// registries, and checks them across unloads. The reload test takes the names from the first load
// and the sizes after the first unload, then holds each later round to both. Order matters there:
// names are read while the world is loaded, sizes after it is unloaded. The alert test lets a
// local server refuse an image, then follows the resulting timer through the unload under a manual
// clock.
class HostileGameState : public SampleGameShell {
 protected:
  // Sorted, so the comparison depends on neither map order nor which of the three maps holds a
  // class. Duplicates stay in, so a doubled name shows up as well as a lost one.
  static std::vector<std::string> classNames(const game::World& world) {
    std::vector<std::string> names;
    for (const auto* classes : {&world.library->objects, &world.library->bgObjects, &world.library->uiObjects})
      for (const auto& [id, cls] : *classes) names.push_back(cls->get_name());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Everything a loaded game registers that its unload must give back.
  struct Leftovers {
    std::size_t timers, classNames, animationSets, alerts;
    // Defaulted, so a count added to the struct joins the comparison by itself; leftovers() must
    // then fill it in declaration order.
    bool operator==(const Leftovers&) const = default;
  };
  static Leftovers leftovers() {
    const auto& registry = *util::TagRegistry::get_instance();
    return {platform::app::TimerQueue::instance().size(), registry.eClasses.size(), registry.animations.size(),
            util::AssetLoader::pendingAlerts()};
  }
};

TEST_F(HostileGameState, AThousandReloadsKeepEveryClassNameAndLeaveNothingBehind) {
  const auto first = launchSampleGame();
  ASSERT_TRUE(first);
  auto world = game::World::get_instance();
  const std::int32_t gameId = world->id;
  const std::vector<std::string> names = classNames(*world);
  ASSERT_GE(names.size(), 5u);
  // Equal sizes mean that no two classes share one registry entry.
  EXPECT_EQ(util::TagRegistry::get_instance()->eClasses.size(), names.size());

  world->unload();
  // The baseline for timers is whatever remains after one full load and unload, so it need not be
  // zero; the other counts must be.
  const Leftovers unloaded = leftovers();
  EXPECT_EQ(unloaded.classNames, 0u);
  EXPECT_EQ(unloaded.animationSets, 0u);
  EXPECT_EQ(unloaded.alerts, 0u);

  for (int round = 1; round <= 1000; ++round) {
    // Scoped to the round, so captured messages do not pile up over a thousand loads.
    platform::system::TraceCapture quiet;
    game::World::loadById(gameId);
    ASSERT_TRUE(runUntil([&] { return world->get_level() && world->get_level()->get_loaded(); }, 300))
        << "round " << round;
    ASSERT_EQ(classNames(*world), names) << "round " << round;
    world->unload();
    ASSERT_EQ(leftovers(), unloaded) << "round " << round << ": " << leftovers().timers << " timers, "
                                     << leftovers().classNames << " names";
  }
}

TEST_F(HostileGameState, AGameArtAlertDoesNotOutliveItsWorld) {
  nettest::TestServer server;
  server.route("/gone.png", [](const nettest::Request&) { return nettest::Response{404, "gone", {}}; });
  Package pkg;
  auto world = startWorld(pkg, [](Package& p) { p.addAnswer("game", 42, "fetch", gameRecord(42, 1)); });
  game::World::loadById(42);
  // Stopped before the timers are counted, so real time spent waiting for the server cannot make
  // one due.
  platform::system::Clock::setManual(true);
  const std::size_t timers = platform::app::TimerQueue::instance().size();

  // A tag that failed before gets no retry: its failure schedules the alert.
  util::AssetLoader::failures["art"] = true;
  auto loader = std::make_shared<util::AssetLoader>(server.url(""));
  loader->enqueue("/gone.png", "art");
  loader->load();
  ASSERT_TRUE(nettest::pumpUntil([] { return util::AssetLoader::pendingAlerts() == 1; }));
  EXPECT_EQ(platform::app::TimerQueue::instance().size(), timers + 1);

  world->unload();
  EXPECT_EQ(util::AssetLoader::pendingAlerts(), 0u);
  EXPECT_EQ(platform::app::TimerQueue::instance().size(), timers);
  platform::system::TraceCapture trace;
  // Counts alone would not prove silence: time moves on and a frame runs, so that a surviving
  // alert could speak.
  platform::system::Clock::advance(6000);
  app_->stepFrame();
  EXPECT_FALSE(trace.contains("Game art did not load correctly"));
}

}  // namespace hostile_game_state_test
