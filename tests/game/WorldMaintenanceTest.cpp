// Requests that keep a loaded game in step with the server: level delete, version check and reloads.
#include <gtest/gtest.h>

#include "base/events/ReloadDataEvent.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "core/EntityClass.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"

namespace {

using namespace shelltest;
using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;

// The extra levels start with a comma because they continue the list in which gameRecord has
// already put level 11, so the ordinals run 1, 2, 3.
const std::string kThreeLevels =
    gameRecord(42, 1, R"(,{"id":12,"name":"Mid","ordinal":2},{"id":13,"name":"End","ordinal":3})");

class WorldMaintenanceTest : public ShellTest {
 protected:
  // Game 42 with levels 11, 12, 13 (ordinals 1, 2, 3) loaded; `answers` are added before the package is used.
  std::shared_ptr<game::World> load(Package& pkg, const std::function<void(Package&)>& answers = {}) {
    // The fetch answer and the test's own answers go into the package before loadById asks for
    // them.
    auto world = startWorld(pkg, [&](Package& p) {
      p.addAnswer("game", 42, "fetch", kThreeLevels);
      if (answers) answers(p);
    });
    // The packaged answer is delivered inside this call: tests index world->levels as soon as load
    // returns, without running a frame.
    game::World::loadById(42);
    return world;
  }
  // Ordinals in list order, so that one comparison checks the numbering, the order and the length.
  static std::vector<std::int32_t> ordinals(const game::World& world) {
    std::vector<std::int32_t> out;
    for (const auto& level : world.levels) out.push_back(level->ordinal);
    return out;
  }
};

TEST_F(WorldMaintenanceTest, RemovingALevelClosesTheOrdinalGap) {
  Package pkg;
  auto world = load(pkg);
  auto mid = world->levels[1];
  TraceCapture cap;
  // Taking out ordinal 2 must move End from 3 to 2; a plain erase would leave 1, 3.
  world->deleteFromLevelsList(mid);
  EXPECT_EQ(ordinals(*world), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(world->levels[1]->get_name(), "End");

  // The local pointer keeps the level alive after its removal, so it can be passed again. The
  // lookup yields -1, which is traced, and the list stays as it is.
  world->deleteFromLevelsList(mid);  // no longer listed
  EXPECT_TRUE(cap.contains("Can't find level to delete:-1"));
  EXPECT_EQ(world->levels.size(), 2u);
}

TEST_F(WorldMaintenanceTest, DeleteRemovesOnSuccessOnlyAndFreesItsClient) {
  Package pkg;
  // Level 13's delete has no packaged answer: its failure is sent to the client below.
  auto world = load(pkg, [](Package& p) { p.addAnswer("level", 12, "delete", "{}"); });
  int calls = 0;
  // With an answer in the package the delete completes within the call, so the callback count can
  // be checked at once.
  world->deleteLevel(world->levels[1], [&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ordinals(*world), (std::vector<std::int32_t>{1, 2}));
  EXPECT_FALSE(game::World::delClient);

  TraceCapture cap;
  auto last = world->levels[1];
  world->deleteLevel(last, [&] { ++calls; });
  // An unanswered delete stays in the static slot, which gives the test a client to send the
  // failure through. The failure must empty the slot but neither run the callback nor touch the
  // list.
  ASSERT_TRUE(game::World::delClient);
  game::World::delClient->dispatchEvent(std::make_shared<server::RESTClientEvent>(server::RESTClientEvent::FAILURE));
  EXPECT_TRUE(cap.contains("Error: failed to delete level:"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(world->levels.size(), 2u);
  EXPECT_FALSE(game::World::delClient);
}

TEST_F(WorldMaintenanceTest, VersionCheckReportsAStaleGameOnlyForANewerNumber) {
  // Against a loaded version of 7, an equal 7 and an older 6 are not stale, while 8.9 is. An error
  // object or a bare string counts as not stale, yet still has to produce the completion event.
  for (const auto& [reply, want] : {std::pair{"7", false}, std::pair{"8.9", true}, std::pair{"6", false},
                                    std::pair{R"({"errors":["IO Error"]})", false}, std::pair{"\"IO Error\"", false}}) {
    Package pkg;
    auto world = load(pkg, [&](Package& p) { p.addAnswer("game", 42, "version", reply); });
    world->gameVersion = 7;
    int answers = 0;
    // Starts as the opposite of the expected result, so a listener that never runs cannot pass by
    // chance.
    bool stale = !want;
    world->addEventListener(events::VersionCheckEvent::VERSION_CHECK_COMPLETE, Listener([&](Event& e) {
                              ++answers;
                              stale = static_cast<events::VersionCheckEvent&>(e).needsUpdate;
                            }));
    world->checkVersion();
    ASSERT_TRUE(runUntil([&] { return answers > 0; })) << reply;
    EXPECT_EQ(stale, want) << reply;
    // The check only reports: even after a reply of 8.9 the world keeps its own number.
    EXPECT_EQ(world->gameVersion, 7);
    EXPECT_FALSE(world->versionRestClient);
    // Each pass starts a new world and application, so the singleton and the old application are
    // dropped first.
    game::World::resetInstance();
    app_.reset();
  }
}

TEST_F(WorldMaintenanceTest, PropertiesReloadAppliesTheRecordOrTracesTheFailure) {
  Package pkg;
  auto world = load(pkg, [](Package& p) {
    p.addAnswer("game", 42, "properties", R"({"game":{"id":42,"name":"Renamed","gridSize":32,"width":10,"height":5,"version":9}})");
  });
  int done = 0;
  world->addEventListener(events::ReloadDataEvent::GAME_RELOAD_COMPLETE, Listener([&](Event&) { ++done; }));
  TraceCapture cap;
  world->reloadProperties();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(world->get_name(), "Renamed");
  EXPECT_EQ(world->gameVersion, 9);
  // The view width is derived from the record: 10 cells of 32 pixels make 320.
  EXPECT_EQ(world->get_viewWidth(), 320);
  EXPECT_FALSE(game::World::restClient);

  Package failing;
  failing.addConfig("http://127.0.0.1:9/api");
  failing.addAnswer("game", 42, "properties", R"({"errors":["down"]})");
  failing.use();
  // Lines traced by the successful reload would otherwise trip the check below that no success is
  // reported.
  cap.clear();
  world->reloadProperties();
  // The completion event also follows a failed reload, so it tells listeners that the reload has
  // ended, not that it worked. The name from the earlier reload must survive.
  ASSERT_TRUE(runUntil([&] { return done == 2; }));
  EXPECT_TRUE(cap.contains("Error: game props reload failed"));
  EXPECT_FALSE(cap.contains("Game props reloaded"));
  EXPECT_EQ(world->get_name(), "Renamed");
}

TEST_F(WorldMaintenanceTest, LevelReloadUpdatesAndDropsEveryMissingLevel) {
  Package pkg;
  // Levels 11 (current) and 12 are gone, 13 is renamed, 14 is new.
  auto world = load(pkg, [](Package& p) {
    p.addAnswer("level", 42, "reload",
                R"([{"level":{"id":13,"name":"Finale","ordinal":1,"bg_color":255}},)"
                R"({"level":{"id":14,"name":"Fresh","ordinal":2,"bg_color":0}}])");
  });
  // The current level is 11, one of those about to vanish, so the reload also has to choose
  // another current level.
  ASSERT_EQ(world->get_level(), world->levels.front());
  int done = 0;
  world->addEventListener(events::ReloadDataEvent::LEVEL_RELOAD_COMPLETE, Listener([&](Event&) { ++done; }));
  TraceCapture cap;
  world->reloadLevelProperties();
  ASSERT_EQ(done, 1);
  // Levels 11 and 12 are neighbours in the list, so a loop that skips an element after erasing one
  // would leave 12 behind. Level 14 is not added, which leaves only 13.
  ASSERT_EQ(world->levels.size(), 1u);
  const auto& left = world->levels.front();
  EXPECT_EQ(left->id, 13);
  EXPECT_EQ(left->get_name(), "Finale");
  EXPECT_EQ(left->bgColor, 255);
  EXPECT_EQ(world->get_level(), left);
  EXPECT_TRUE(cap.contains("Unsupported for now!"));
  EXPECT_TRUE(cap.contains("The level we're editing got deleted! We have to switch"));
  EXPECT_TRUE(cap.contains("Game levels reloaded"));
  EXPECT_FALSE(game::World::restClient);
}

TEST_F(WorldMaintenanceTest, AReplyFreesTheClientThatAnsweredNotALaterOne) {
  Package pkg;
  auto world = load(pkg);  // nothing answers the reload from the package: it stays in flight
  world->reloadLevelProperties();
  // Held here because the next reload overwrites the shared slot while this request is still under
  // way.
  auto reload = game::World::restClient;
  ASSERT_TRUE(reload);
  world->reloadProperties();  // takes the slot; its failure arrives later
  auto later = game::World::restClient;
  ASSERT_NE(later, reload);
  TraceCapture cap;
  server::RESTClientEvent failure(server::RESTClientEvent::FAILURE);
  reload->dispatchEvent(std::make_shared<server::RESTClientEvent>(failure));
  EXPECT_TRUE(cap.contains("Error: level reload failed"));
  // A handler that simply emptied the slot would drop the newer request's client.
  EXPECT_EQ(game::World::restClient, later);
  later->cleanup();
}

TEST_F(WorldMaintenanceTest, ANewLoadIsNotCountedDownByTheClassesOfTheOneItReplaces) {
  // Each game has one class whose behaviours are never answered, so both loads stay under way.
  const auto gameWithPendingClass = [](int gameId, int classId) {
    return R"({"game":{"id":)" + std::to_string(gameId) +
           R"(,"name":"G","gridSize":32,"width":4,"height":4,"entity_classes":[{"id":)" + std::to_string(classId) +
           R"(,"name":"Slow","behaviors_count":1}],"levels":[{"id":11,"name":"A","ordinal":1}]}})";
  };
  Package pkg;
  auto world = startWorld(pkg, [&](Package& p) {
    p.addAnswer("game", 42, "fetch", gameWithPendingClass(42, 5));
    p.addAnswer("game", 43, "fetch", gameWithPendingClass(43, 6));
  });
  game::World::loadById(42);
  ASSERT_EQ(world->loadCount, 1u);
  // Kept before the second load replaces the list, so that the old class can still announce its
  // completion.
  const auto oldClass = world->loading.front();

  game::World::loadById(43);
  ASSERT_EQ(world->loadCount, 1u);
  // If the replaced load's listener still counted, the first of these events would take the new
  // load from 1 to 0 and finish it too early.
  for (int i = 0; i < 2; ++i) oldClass->dispatchEvent(std::make_shared<Event>(Event::COMPLETE));
  EXPECT_EQ(world->loadCount, 1u);

  // The new load's own class does count: the total reaches 0 and the first level becomes current
  // within the same call.
  world->loading.front()->dispatchEvent(std::make_shared<Event>(Event::COMPLETE));
  EXPECT_EQ(world->loadCount, 0u);
  EXPECT_EQ(world->get_level(), world->levels.front());
}

}  // namespace
