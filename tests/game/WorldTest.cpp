// Loading a game into the world, its levels and the frame limiter.
#include <gtest/gtest.h>

#include "assets/Image.hpp"
#include "base/zscript/Budget.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "model/User.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "widgets/AssetLoader.hpp"

namespace {

using namespace shelltest;
using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;

// Fixture for tests that load a game record into the shared world and step application frames
// until its level is built. loadGame() installs the record as a packaged answer, hooks the
// COMPLETE event and starts the load; the tests then wait on `completes` with runUntil(). The
// world is a shared instance, so a test that loads twice calls loadById() again itself: a second
// loadGame() would add a second listener and count each completion twice.
class WorldTest : public ShellTest {
 protected:
  // A started application, the world and its grid, with a package answering the fetch of game 42.
  std::shared_ptr<game::World> loadGame(Package& pkg, const std::string& record) {
    auto world = startWorld(pkg, [&](Package& p) { p.addAnswer("game", 42, "fetch", record); });
    // The listener goes on before the load starts, so a completion cannot slip past the counter.
    // It captures the fixture, whose counter must outlive the load.
    world->addEventListener(Event::COMPLETE, Listener([this](Event&) { ++completes; }));
    game::World::loadById(42);
    return world;
  }
  int completes = 0;
};

TEST_F(WorldTest, GameRecordSetsTheViewAndSettings) {
  auto world = game::World::get_instance();
  // The record gives its size in grid cells while the world keeps pixels: 16 cells of 32 make a
  // view 512 wide, and 9 cells make it 288 high. toJSON() writes these pixel sizes back.
  world->unmarshallProperties(*platform::dynamic::Json::parse(
      R"({"gridSize":32,"id":7,"name":"Cave","width":16,"height":9,"user_id":9,"max_players":2,"private_game":1})"));
  EXPECT_EQ(RunState::cellSize, 32);
  EXPECT_EQ(RunState::halfCellSize, 16);
  EXPECT_EQ(world->get_viewWidth(), 512);
  EXPECT_EQ(world->get_viewHeight(), 288);
  EXPECT_EQ(world->id, 7);
  EXPECT_EQ(world->authorId, 9);
  EXPECT_EQ(world->get_name(), "Cave");
  EXPECT_EQ(world->get_maxPlayers(), 2);
  EXPECT_TRUE(world->privateGame);
  EXPECT_EQ(world->toJSON(), "{\"gridSize\":32,\"viewHeight\":288,\"viewWidth\":512}");

  // Zero, a negative number and a missing version all end as 2, while a stored 1 is kept. The
  // parsed text is attached to the check to tell which case failed.
  for (const auto& [text, want] : {std::pair{"{\"zembrix_version\":0}", 2}, std::pair{"{\"zembrix_version\":-3}", 2},
                                   std::pair{"{}", 2}, std::pair{"{\"zembrix_version\":1}", 1}}) {
    world->unmarshallProperties(*platform::dynamic::Json::parse(text));
    EXPECT_EQ(world->zembrixVersion, want) << text;
  }
}

TEST_F(WorldTest, LevelsLoadInOrdinalOrderAndCompleteOnAFrame) {
  Package pkg;
  TraceCapture cap;
  // The levels are listed as ordinals 3, 1, 2, so the A and C checked below at indexes 0 and 2 can
  // come only from sorting. The empty class list lets the load go straight on to the first level.
  const std::string record =
      R"({"game":{"id":42,"name":"Three","gridSize":32,"width":10,"height":10,"user_id":1,"entity_classes":[],)"
      R"("levels":[{"id":3,"name":"C","ordinal":3},{"id":1,"name":"A","ordinal":1},{"id":2,"name":"B","ordinal":2}]}})";
  auto world = loadGame(pkg, record);
  EXPECT_TRUE(cap.contains("No world loaded, nothing to unload."));
  EXPECT_TRUE(cap.contains("game data loaded:Three"));
  EXPECT_TRUE(cap.contains("world was empty, that was easy..."));
  ASSERT_EQ(world->levels.size(), 3u);
  EXPECT_EQ(world->levels[0]->get_name(), "A");
  EXPECT_EQ(world->levels[2]->get_name(), "C");
  EXPECT_EQ(game::World::currentLevelId, 1);
  EXPECT_EQ(world->get_level(), world->levels[0]);
  // Without entity classes the world still counts as empty here, and it stays paused while the
  // first level is chosen but not yet built.
  EXPECT_TRUE(world->empty);
  EXPECT_TRUE(world->paused);
  EXPECT_EQ(completes, 0);  // the level builds its content on a logic frame

  ASSERT_TRUE(runUntil([&] { return completes > 0; }));
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(world->initialLevelLoaded);
  EXPECT_TRUE(world->get_level()->get_loaded());
  EXPECT_EQ(world->getChildAt(0), world->get_level());  // below the cover
}

TEST_F(WorldTest, FailedFetchLeavesTheWorldEmpty) {
  Package pkg;
  TraceCapture cap;
  auto world = loadGame(pkg, R"({"errors":["not found"]})");
  // A few frames give a completion the chance to turn up, so the zero count below means more than
  // that nothing has run yet.
  app_->runFrames(5);
  EXPECT_TRUE(cap.contains("Error: FAILED TO LOAD GAME DATA"));
  EXPECT_FALSE(world->get_level());
  EXPECT_EQ(completes, 0);
}

TEST_F(WorldTest, GameWithoutLevelsGetsAPlaceholderLevel) {
  Package pkg;
  auto world = loadGame(pkg, R"({"game":{"id":42,"name":"Bare","gridSize":32,"width":4,"height":4}})");
  // The packaged answer is handled inside loadById(), so a level is already present before a frame
  // has run. With no levels in the record it is the placeholder.
  ASSERT_TRUE(world->get_level());
  EXPECT_EQ(world->get_level()->get_name(), "data missing");
  ASSERT_TRUE(runUntil([&] { return completes > 0; }));

  // Loaded again, the stand-in of the first load goes: one level on screen.
  game::World::loadById(42);
  // The listener from loadGame() is still attached, so the second load raises the same counter
  // from 1 to 2.
  ASSERT_TRUE(runUntil([&] { return completes > 1; }));
  int levelsShown = 0;
  // The world has other children besides levels, such as its cover, so the children are picked out
  // by type instead of taking the child count.
  for (int i = 0; i < world->get_numChildren(); ++i)
    levelsShown += std::dynamic_pointer_cast<game::Level>(world->getChildAt(i)) != nullptr;
  EXPECT_EQ(levelsShown, 1);
}

TEST_F(WorldTest, LogicRunsAtHalfTheStageRate) {
  Package pkg;
  loadGame(pkg, gameRecord(42, 1));
  ASSERT_TRUE(runUntil([&] { return completes > 0; }));
  // The counter is read after the level is complete, and the check uses the difference, so the
  // frames spent on loading do not matter. Sixty stage frames must advance it by 60 / 2 = 30.
  const std::int32_t before = game::World::frame;
  app_->runFrames(60);  // one second at 60 frames per second
  EXPECT_EQ(game::World::frame - before, 30);
}

TEST_F(WorldTest, EachLogicFrameGivesTheScriptsTheirBudgetAgain) {
  Package pkg;
  loadGame(pkg, gameRecord(42, 1));
  ASSERT_TRUE(runUntil([&] { return completes > 0; }));
  // Using up the whole allowance at once, and asserting that it is gone, makes sure that the later
  // unspent state comes from the logic frame and not from a budget that was never used.
  zscript::FrameBudget::spend(zscript::FrameBudget::kSteps);
  ASSERT_TRUE(zscript::FrameBudget::spent());
  const std::int32_t before = game::World::frame;
  ASSERT_TRUE(runUntil([&] { return game::World::frame > before; }));
  EXPECT_FALSE(zscript::FrameBudget::spent());
}

TEST_F(WorldTest, SelfReferringValuesAreReclaimedBetweenFrames) {
  Package pkg;
  loadGame(pkg, gameRecord(42, 1));
  ASSERT_TRUE(runUntil([&] { return completes > 0; }));
  const std::size_t before = platform::dynamic::liveContainers();
  {
    // The list holds a reference to itself, so dropping the local handle at the end of the scope
    // does not free it. The count stays one higher until a cycle collection runs.
    auto list = Dynamic::makeList();
    list->push_back(Dynamic(list));  // a script's list that holds itself
  }
  EXPECT_EQ(platform::dynamic::liveContainers(), before + 1);
  // Logic runs on every second stage frame, so twice the constant in stage frames gives that
  // constant in logic frames.
  app_->runFrames(2 * game::World::kCycleCollectionFrames);
  // At most the earlier count, not exactly it: the same collection may also reclaim cycles that
  // existed before the list was made.
  EXPECT_LE(platform::dynamic::liveContainers(), before);
}

TEST_F(WorldTest, ACollectionAskedForRunsAtTheNextLogicFrame) {
  Package pkg;
  loadGame(pkg, gameRecord(42, 1));
  ASSERT_TRUE(runUntil([&] { return completes > 0; }));
  app_->runFrames(4);
  const std::size_t before = platform::dynamic::liveContainers();
  {
    auto list = Dynamic::makeList();
    list->push_back(Dynamic(list));
  }
  platform::dynamic::requestCollection();  // as a script stopped at a limit does
  const std::int32_t frame = game::World::frame;
  // The wait ends as soon as the logic frame number moves, so the cycle has to be gone after the
  // request without waiting out the regular collection interval.
  ASSERT_TRUE(runUntil([&] { return game::World::frame > frame; }));
  EXPECT_LE(platform::dynamic::liveContainers(), before);
}

TEST_F(WorldTest, EntityClassesAreFiledLinkedAndLoadedBeforeTheFirstLevel) {
  Package pkg;
  TraceCapture cap;
  pkg.addConfig("http://127.0.0.1:9/api");  // the answers are named by the configured address
  // The child comes before its parent; the child's behaviour reply is null.
  for (int id : {0, 1, 2, 3, 4}) {
    // Each class gets its own packaged picture, including id 0 for the class without an id. The
    // path is built from author 7 and game 42 and must agree with the record below.
    platform::display::BitmapData picture(4, 4, true, 0xFF00FF00);
    const auto bytes = picture.encode(platform::geom::Rectangle(0, 0, 4, 4));
    pkg.add(util::AssetLoader::packagedId(model::User::assetPath(7, 42) + "img_asset_" + std::to_string(id) + ".png"),
            std::string(bytes.begin(), bytes.end()));
  }
  pkg.addAnswer("behavior", 2, "for_entity_class", "null");
  const std::string record =
      R"({"game":{"id":42,"name":"Classes","gridSize":32,"width":30,"height":20,"user_id":7,"entity_classes":[)"
      R"({"id":2,"name":"Child","parent":1,"behaviors_count":1},{"id":1,"name":"Parent","persistence":"global"},)"
      R"({"id":3,"name":"Sky","bg":true,"parent":1},{"id":4,"name":"Hud","ui":true},{"name":"Nameless"}],)"
      R"("levels":[{"id":11,"name":"Start","ordinal":1}]}})";
  auto world = loadGame(pkg, record);

  EXPECT_EQ(core::Entity::legacyOffsetX, -5);  // 10 - floor(30 / 2 + 0.5)
  EXPECT_EQ(core::Entity::legacyOffsetY, -5);  // 5 - floor(20 / 2 + 0.5)
  // All five classes are waited for, even the one without an id, which the library refuses to
  // file.
  ASSERT_EQ(world->loading.size(), 5u);
  EXPECT_TRUE(cap.contains("refusing to insert library element with zero id:"));
  const auto& library = *world->library;
  auto parent = library.byId(1), child = library.byId(2), sky = library.byId(3), hud = library.byId(4);
  ASSERT_TRUE(parent && child && sky && hud);
  EXPECT_EQ(library.bgObjects.count(3), 1u);
  EXPECT_EQ(library.uiObjects.count(4), 1u);
  // The child was listed first, when its parent was not yet known, so the links have to be
  // resolved without relying on list order. Filing Sky as a background object does not cost it its
  // parent either.
  EXPECT_EQ(child->parent, parent);
  EXPECT_EQ(sky->parent, parent);
  EXPECT_NE(child->get_image()->get_bitmapData(), parent->get_image()->get_bitmapData());
  // Persistence is not inherited: the child names none and gets "none", although its parent is
  // "global".
  EXPECT_EQ(child->persistence, "none");
  EXPECT_EQ(parent->persistence, "global");

  // Every class completed (the null reply too), then the first level was asked for, once.
  EXPECT_EQ(world->loadCount, 0u);
  EXPECT_TRUE(cap.contains("load complete:[EntityClass] Child id:2 layer:0 ---- remaining:"));
  EXPECT_TRUE(cap.contains("Error: loaded null behavior"));
  EXPECT_TRUE(cap.contains("WORLD LOAD COMPLETE, load level..."));
  // This trace belongs to the path for a game without classes. Seeing it here would mean that the
  // level was also requested before the classes were done.
  EXPECT_FALSE(cap.contains("world was empty"));
  EXPECT_FALSE(world->empty);
  EXPECT_EQ(world->get_level(), world->levels.front());
  ASSERT_TRUE(runUntil([&] { return completes > 0; }));

  // Clearing the capture first ties the cleanup trace below to unload() and not to the load.
  cap.clear();
  world->unload();
  EXPECT_TRUE(world->library->objects.empty() && world->library->bgObjects.empty() &&
              world->library->uiObjects.empty());
  EXPECT_TRUE(cap.contains("cleanup class:Child"));
  EXPECT_TRUE(world->loading.empty());
}

TEST_F(WorldTest, LevelRecordAndText) {
  // The colour arrives as hexadecimal text and the ordinal as a fraction: 2.7 is cut to 2, not
  // rounded to 3. A record without a colour gives 0, checked further down.
  auto level = game::Level::create(
      *platform::dynamic::Json::parse(R"({"id":12,"name":"Start","bg_color":"0xFFFFFF","ordinal":2.7})"));
  EXPECT_EQ(level->bgColor, 0xFFFFFF);
  EXPECT_EQ(level->ordinal, 2);
  EXPECT_EQ(level->toString(), "[Level 'Start' id:12]");
  EXPECT_EQ(game::Level::create(*platform::dynamic::Json::parse(R"({"name":"x"})"))->bgColor, 0);

  TraceCapture cap;
  level->unload();  // never loaded: only traced
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"unloading level:[Level 'Start' id:12] is loaded:false"}));
}

}  // namespace
