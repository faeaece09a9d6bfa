// The shipped game made big through the real start-up: a first level with tens of thousands of extra grounds.
// The frames keep coming while it builds, the loading screen shows how far it is built, the whole process stays
// under 600 MB, once loaded the game plays, and a switch to the next level lets it go the same way, over frames
// under the loading screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/GameCopy.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "game/Library.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/physics/Body.hpp"
#include "game/LoadingScreen.hpp"
#include "game/SampleGameSupport.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Trace.hpp"

namespace large_level_load_test {

using namespace shelltest;
namespace fs = std::filesystem;

constexpr std::int32_t kMeadow = 90211;
constexpr std::int32_t kGround = 3103;
// The whole process at its peak, as a player's program with a level this big must stay under it.
constexpr long kMaxPeakKb = 600 * 1024;

long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return 0;
}

// Forgets the process's peak so far (that of earlier tests); false where the system does not let it.
bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// Meadow as shipped, then `count` grounds in the 32 columns below its floor, out of the player's way.
void addGrounds(const fs::path& dir, int count) {
  const fs::path file = gamecopy::answerHolding(dir, "\"level_id\": " + std::to_string(kMeadow));
  ASSERT_FALSE(file.empty());
  std::string text = gamecopy::readFile(file);
  const auto end = text.rfind(']');
  ASSERT_NE(end, std::string::npos);
  std::string more;
  more.reserve(static_cast<std::size_t>(count) * 150);
  for (int i = 0; i < count; ++i)
    more += ",{\"entity\":{\"id\":" + std::to_string(2000000 + i) + ",\"entity_class_id\":" + std::to_string(kGround) +
            ",\"level_id\":" + std::to_string(kMeadow) + ",\"grid_pos_x\":" + std::to_string(i % 32) +
            ",\"grid_pos_y\":" + std::to_string(9 + i / 32) + ",\"name\":\"G\",\"scale_x\":1,\"scale_y\":1}}";
  text.insert(end, more);
  std::ofstream(file, std::ios::binary) << text;
}

// The player's behaviour graph replaced by `count` number blocks, each feeding the next, then the records
// given (each with a leading comma).
void bigGraph(const fs::path& dir, int count, const std::string& moreNodes = "", const std::string& moreLinks = "") {
  const fs::path file = gamecopy::answerHolding(dir, "\"id\": 7302");
  ASSERT_FALSE(file.empty());
  const auto id = [](int i) {
    char text[17];
    std::snprintf(text, sizeof text, "%016x", 0x5a3c0000 + i);
    return std::string(text);
  };
  std::string text = "{\"id\":7302,\"version\":1,\"data\":{\"behavior\":{\"v\":\"2\",\"nodes\":[";
  for (int i = 0; i < count; ++i)
    text += std::string(i ? "," : "") + "{\"inputCount\":3,\"outputCount\":1,\"name\":\"Number\"," +
            "\"behaviorType\":\"logic.logic.Value\",\"x\":" + std::to_string((i % 100) * 180) +
            ",\"y\":" + std::to_string((i / 100) * 80) + ",\"group\":\"\",\"id\":\"" + id(i) +
            "\",\"notes\":null,\"n_o\":0,\"startVal\":" + std::to_string(i) + "}";
  text += moreNodes + "],\"links\":[";
  for (int i = 1; i < count; ++i)
    text += std::string(i > 1 ? "," : "") + "{\"input_id\":\"" + id(i) + "i1\",\"output_id\":\"" + id(i - 1) + "o0\"}";
  text += moreLinks + "]}}}";
  gamecopy::writeFile(file, text);
}

// The first line that differs, rather than two traces of thousands of lines.
void expectSameTrace(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "line " << i;
}

struct Case {
  const char* name;
  std::function<void(const fs::path&)> edit;
  std::size_t entities;  // Meadow's foreground once loaded
};

class LargeLevelLoad : public GameCopyShell {
 protected:
  LargeLevelLoad() : GameCopyShell("large-level-") {}
};

TEST_F(LargeLevelLoad, FramesKeepComingTheLoadingScreenShowsProgressAndTheLevelPlays) {
  constexpr std::size_t kMeadowEntities = 55;  // its foreground
  const std::vector<Case> cases{
      {"50,000 more entities", [](const fs::path& dir) { addGrounds(dir, 50000); }, kMeadowEntities + 50000},
      {"200,000 more entities", [](const fs::path& dir) { addGrounds(dir, 200000); }, kMeadowEntities + 200000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restartStatics();
    gamecopy::copyPackagedGame(dir_);
    c.edit(dir_);
    [[maybe_unused]] const bool peakReset = resetPeak();
    long peak = statusKb("VmRSS:");
    platform::system::TraceCapture quiet;

    // Frames are never held up by a load done at once: each frame under the loading screen builds at most a
    // batch (timed frames belong to the load benchmark).
    std::size_t built = 0;
    std::size_t biggestStep = 0;
    int coveredFrames = 0;
    bool coveredBeforeAnswer = false;
    std::vector<double> progress;  // the loading screen's bar after each frame it showed
    auto& app = startApp();
    ASSERT_TRUE(platform::assets::Assets::init(dir_.string()));
    Main::launch(app.stage());
    auto world = game::World::get_instance();
    app.stage()->addEventListener(platform::events::Event::ENTER_FRAME,
                                  platform::events::Listener::Fn([&](platform::events::Event&) {
                                    const auto& cover = world->get_loadCover();
                                    const auto level = world->get_level();
                                    const std::size_t now = level ? level->entities.size() : 0;
                                    // The answer is read in one piece: the loading screen is up a frame before.
                                    if (cover && level && level->get_name() == "Meadow" && level->loading)
                                      coveredBeforeAnswer = true;
                                    if (cover) {
                                      ++coveredFrames;
                                      biggestStep = std::max(biggestStep, now - std::min(now, built));
                                    }
                                    built = now;
                                    peak = std::max(peak, statusKb("VmRSS:"));
                                    if (cover && cover->loadingBar && cover->loadingBar->get_visible() &&
                                        (progress.empty() || progress.back() != cover->loadingBar->get_scaleX()))
                                      progress.push_back(cover->loadingBar->get_scaleX());
                                  }));
    const auto loaded = [&] {
      const auto level = world->get_level();
      return Builder::startupComplete && level && level->get_loaded() && level->get_name() == "Meadow";
    };
    ASSERT_TRUE(runUntil(loaded, 20000));
    app.stepFrame();
    const auto level = world->get_level();

    EXPECT_LE(biggestStep, static_cast<std::size_t>(game::Level::MAX_ENTITIES_PER_FRAME)) << "built in one frame";
    EXPECT_GE(coveredFrames, static_cast<int>(c.entities / game::Level::MAX_ENTITIES_PER_FRAME) - 2);
#if !defined(__SANITIZE_ADDRESS__)  // its quarantine holds freed memory back: the figure says nothing then
    // Between frames too, where the system keeps the peak for us.
    if (peakReset) peak = std::max(peak, statusKb("VmHWM:"));
    EXPECT_LT(peak, kMaxPeakKb) << "kB at the peak";
#endif
    EXPECT_EQ(level->entities.size(), c.entities);
    EXPECT_FALSE(world->get_loadCover()) << "the loading screen stays over the loaded level";
    EXPECT_GE(progress.size(), 3u) << "the loading screen's bar did not advance";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(coveredBeforeAnswer) << "no frame showed the loading screen before the answer was read";
    if (!progress.empty()) {
      EXPECT_LT(progress.back(), 1.0);
    }

    // The game plays: the player stands in Meadow and Right walks it.
    const auto players = allOf(*level, "Player");
    ASSERT_EQ(players.size(), 1u);
    const auto player = players.front().lock();
    ASSERT_TRUE(player);
    const auto body = [&] {
      const auto nape = std::dynamic_pointer_cast<core::NapePhysics>(player->physics);
      return nape ? nape->body : nullptr;
    };
    ASSERT_TRUE(body());
    const std::int32_t ran = game::World::frame;
    const double x = body()->get_position().x;
    key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
    EXPECT_TRUE(logicFrames(30));
    key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);
    EXPECT_GE(game::World::frame, ran + 30);
    // A second of walking is some 27 pixels.
    EXPECT_GT(body()->get_position().x, x + 15) << "the player did not walk";

    // A switch to the next level, as its block asks for one, lets the big level go over frames under the
    // loading screen, its bar filling with the share gone, and then the next one plays.
    ASSERT_GE(world->levels.size(), 2u);
    const auto next = world->levels.at(1);
    std::size_t left = level->entities.size();
    std::size_t biggestTeardown = 0;
    int teardownFrames = 0;
    progress.clear();
    app.stage()->addEventListener(platform::events::Event::ENTER_FRAME,
                                  platform::events::Listener::Fn([&](platform::events::Event&) {
                                    const std::size_t now = level->entities.size();
                                    biggestTeardown = std::max(biggestTeardown, left - std::min(left, now));
                                    if (now < left) ++teardownFrames;
                                    left = now;
                                    const auto& cover = world->get_loadCover();
                                    if (world->get_switchPending() && cover && cover->loadingBar &&
                                        cover->loadingBar->get_visible() &&
                                        (progress.empty() || progress.back() != cover->loadingBar->get_scaleX()))
                                      progress.push_back(cover->loadingBar->get_scaleX());
                                  }));
    level->nextLevel = next;
    ASSERT_TRUE(runUntil([&] { return world->get_level() == next && next->get_loaded(); }, 2000));
    EXPECT_LE(biggestTeardown, static_cast<std::size_t>(game::Level::MAX_ENTITIES_UNLOADED_PER_FRAME))
        << "torn down in one frame";
    EXPECT_GE(teardownFrames, static_cast<int>(c.entities / game::Level::MAX_ENTITIES_UNLOADED_PER_FRAME) - 1);
    EXPECT_GE(progress.size(), 3u) << "the loading screen's bar did not advance over the switch";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FALSE(world->get_loadCover()) << "the loading screen stays over the next level";
    EXPECT_FALSE(level->get_loaded());
    EXPECT_TRUE(level->entities.empty());
    EXPECT_TRUE(level->smartObjects.empty());
    EXPECT_FALSE(next->entities.empty());
    EXPECT_TRUE(logicFrames(10)) << "the next level does not play";
    app_.reset();
  }
}

// The switch spread over frames ends where one done at once (the same switch finished in its own frame) does:
// the same trace in the same order, and the next level with the same entities in the same order.
TEST_F(LargeLevelLoad, ASwitchOverFramesEndsAsOneDoneAtOnce) {
  struct Run {
    std::vector<std::string> trace;
    std::vector<std::string> next;  // the next level's entities once loaded
    int teardownFrames = 0;
  };
  const auto run = [&](bool atOnce) {
    Run result;
    restartStatics();
    gamecopy::copyPackagedGame(dir_);
    addGrounds(dir_, 3 * game::Level::MAX_ENTITIES_UNLOADED_PER_FRAME);
    platform::system::TraceCapture capture;
    const auto level = launchGame(dir_.string(), 20000);
    auto world = game::World::get_instance();
    if (!level || world->levels.size() < 2) {
      ADD_FAILURE() << "the big level did not load";
      return result;
    }
    const auto next = world->levels.at(1);
    capture.clear();
    world->set_level(next);
    if (atOnce) world->finishSwitch();
    while (world->get_switchPending() && result.teardownFrames < 100) {
      ++result.teardownFrames;
      logicFrames(1);
    }
    EXPECT_TRUE(runUntil([&] { return world->get_level() == next && next->get_loaded(); }, 2000));
    result.trace = capture.messages();
    for (const auto& entity : next->entities) result.next.push_back(entity->toString());
    app_.reset();
    return result;
  };
  const Run atOnce = run(true);
  const Run overFrames = run(false);
  EXPECT_EQ(atOnce.teardownFrames, 0);
  EXPECT_GE(overFrames.teardownFrames, 2);
  EXPECT_FALSE(overFrames.next.empty());
  EXPECT_EQ(overFrames.next, atOnce.next);
  expectSameTrace(overFrames.trace, atOnce.trace);
}

// A behaviour graph of 100,000 blocks is built over frames once a frame has shown the loading screen, a
// batch a frame with the bar advancing; then the game starts with the whole graph and plays.
TEST_F(LargeLevelLoad, ABigGraphIsBuiltUnderTheLoadingScreen) {
  constexpr int kBlocks = 100000;
  gamecopy::copyPackagedGame(dir_);
  bigGraph(dir_, kBlocks);
  platform::system::TraceCapture quiet;
  auto& app = startApp();
  ASSERT_TRUE(platform::assets::Assets::init(dir_.string()));
  Main::launch(app.stage());
  auto world = game::World::get_instance();
  const auto player = [&] { return world->library ? world->library->byId(3105) : nullptr; };
  const auto blocks = [&] {
    const auto cls = player();
    return cls && cls->behaviorComponent ? cls->behaviorComponent->nodes.size() : 0;
  };
  bool shownBeforeBuild = false;
  std::size_t built = 0;
  std::size_t biggestBatch = 0;
  int buildFrames = 0;
  std::vector<double> progress;  // the bar on each frame the graph was building
  app.stage()->addEventListener(platform::events::Event::ENTER_FRAME,
                                platform::events::Listener::Fn([&](platform::events::Event&) {
                                  const auto screen = std::dynamic_pointer_cast<game::LoadingScreen>(world->get_level());
                                  const std::size_t now = blocks();
                                  if (screen && screen->loadingBar && now == 0) shownBeforeBuild = true;
                                  if (now > built) ++buildFrames;
                                  biggestBatch = std::max(biggestBatch, now - std::min(now, built));
                                  built = now;
                                  const auto cls = player();
                                  if (screen && screen->loadingBar && cls && cls->behaviorBuildProgress().second > 0)
                                    progress.push_back(screen->loadingBar->get_scaleX());
                                }));
  ASSERT_TRUE(runUntil([&] {
    const auto level = world->get_level();
    return Builder::startupComplete && level && level->get_loaded() && level->get_name() == "Meadow";
  }, 2000));
  EXPECT_TRUE(shownBeforeBuild) << "the graph was built before a frame showed the loading screen";
  EXPECT_EQ(blocks(), static_cast<std::size_t>(kBlocks));
  EXPECT_EQ(player()->behaviorComponent->links.size(), static_cast<std::size_t>(kBlocks - 1));
  EXPECT_LE(biggestBatch, game::World::GRAPH_RECORDS_PER_FRAME) << "blocks built in one frame";
  EXPECT_GE(buildFrames, static_cast<int>(kBlocks / game::World::GRAPH_RECORDS_PER_FRAME));
  ASSERT_GE(progress.size(), 10u) << "the loading screen's bar did not show the build";
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LT(progress.front(), progress.back()) << "the bar did not advance";
  const auto bar = std::dynamic_pointer_cast<game::LoadingScreen>(world->get_level());
  EXPECT_FALSE(bar) << "the loading screen stays";
  EXPECT_TRUE(logicFrames(10)) << "the game does not play";
  app_.reset();
}

// A graph built over frames ends as the same build done in one frame: the same trace in the same order, and
// the same blocks, links and triggers in the same order.
TEST_F(LargeLevelLoad, AGraphBuiltOverFramesEndsAsOneBuiltAtOnce) {
  struct Run {
    std::vector<std::string> trace, blocks, links, triggers;
    int buildFrames = 0;
  };
  const auto run = [&](bool atOnce) {
    Run result;
    restartStatics();
    gamecopy::copyPackagedGame(dir_);
    // Big enough to go over frames, with a record of no type and links to missing ports traced on the way.
    bigGraph(dir_, 10000, ",{\"name\":\"typeless\"}",
             ",{\"input_id\":\"nowhere\",\"output_id\":\"000000005a3c0000o0\"},"
             "{\"input_id\":\"000000005a3c0000i2\",\"output_id\":\"nowhere\"}");
    platform::system::TraceCapture capture;
    auto& app = startApp();
    if (!platform::assets::Assets::init(dir_.string())) {
      ADD_FAILURE() << "no game";
      return result;
    }
    Main::launch(app.stage());
    auto world = game::World::get_instance();
    const auto player = [&] { return world->library ? world->library->byId(3105) : nullptr; };
    app.stage()->addEventListener(platform::events::Event::ENTER_FRAME,
                                  platform::events::Listener::Fn([&](platform::events::Event&) {
                                    const auto cls = player();
                                    if (!cls || cls->behaviorBuildProgress().second == 0) return;
                                    ++result.buildFrames;
                                    if (atOnce) cls->continueBehaviorBuild(SIZE_MAX);
                                  }));
    EXPECT_TRUE(runUntil([&] {
      const auto level = world->get_level();
      return Builder::startupComplete && level && level->get_loaded() && level->get_name() == "Meadow";
    }, 2000));
    result.trace = capture.messages();
    if (const auto cls = player(); cls && cls->behaviorComponent) {
      for (const auto& node : cls->behaviorComponent->nodes) result.blocks.push_back(node->data().toText());
      for (const auto& link : cls->behaviorComponent->links) result.links.push_back(link->data().toText());
      for (const auto& node : cls->triggers) result.triggers.push_back(node->get_id());
    }
    app_.reset();
    return result;
  };
  const Run atOnce = run(true);
  const Run overFrames = run(false);
  EXPECT_EQ(atOnce.buildFrames, 1);
  EXPECT_GE(overFrames.buildFrames, 10);
  EXPECT_EQ(overFrames.blocks.size(), 10000u);
  EXPECT_TRUE(overFrames.blocks == atOnce.blocks) << "the blocks differ";
  EXPECT_TRUE(overFrames.links == atOnce.links) << "the links differ";
  EXPECT_EQ(overFrames.triggers, atOnce.triggers);
  expectSameTrace(overFrames.trace, atOnce.trace);
}

}  // namespace large_level_load_test
