// Game files written to be large: the sample game with its first level replaced by many entities of one
// class loads them all through the real start-up and then keeps running. How fast it loads is the load
// benchmark's business; here only a generous frame cap stands between the test and a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/GameCopy.hpp"
#include "game/SampleGameSupport.hpp"

namespace shelltest {
namespace {

constexpr std::int32_t kMeadow = 90211;  // the first level
constexpr std::int32_t kGround = 3103;   // static, solid, with a picture

class HostileGameScale : public SampleGameShell {
 protected:
  void TearDown() override {
    SampleGameShell::TearDown();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The packaged game copied beside the test, its first level's entity list replaced by `count` grounds laid
  // out 500 to a row below the level's floor; returns the copy's folder.
  std::string bigLevelGame(int count) {
    dir_ = fs::temp_directory_path() / ("big-level-" + std::to_string(::getpid()));
    gamecopy::copyPackagedGame(dir_);
    const fs::path answer = gamecopy::answerHolding(dir_, "\"level_id\": " + std::to_string(kMeadow));
    EXPECT_FALSE(answer.empty()) << "no entity list for the first level";
    std::ofstream out(answer, std::ios::binary);
    out << "[";
    for (int i = 0; i < count; ++i)
      out << (i ? "," : "") << "{\"entity\":{\"id\":" << kFirstId + i << ",\"entity_class_id\":" << kGround
          << ",\"level_id\":" << kMeadow << ",\"grid_pos_x\":" << i % 500 << ",\"grid_pos_y\":" << 9 + i / 500
          << ",\"name\":\"G\",\"scale_x\":1,\"scale_y\":1}}";
    out << "]";
    return dir_.string();
  }

  static constexpr std::int32_t kFirstId = 1000000;
  fs::path dir_;
};

TEST_F(HostileGameScale, ALevelOfTwentyThousandEntitiesLoadsThemAllAndRuns) {
  constexpr int kCount = 20000;
  const std::string dir = bigLevelGame(kCount);
  platform::system::TraceCapture traces;
  auto& app = startApp();
  ASSERT_TRUE(platform::assets::Assets::init(dir));
  Main::launch(app.stage());
  auto world = game::World::get_instance();
  // 200 records a logic frame: 100 logic frames, with room to spare.
  ASSERT_TRUE(runUntil(
      [&] { return RunState::startupComplete && world->get_level() && world->get_level()->get_loaded(); }, 2000));
  const auto level = world->get_level();
  EXPECT_EQ(level->id, kMeadow);
  ASSERT_EQ(level->entities.size(), static_cast<std::size_t>(kCount));
  std::set<std::int32_t> ids;
  for (const auto& entity : level->entities) {
    ids.insert(entity->get_id());
    EXPECT_EQ(level->entities.get(entity->key), entity);
  }
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(*ids.begin(), kFirstId);
  EXPECT_EQ(*ids.rbegin(), kFirstId + kCount - 1);
  EXPECT_FALSE(traces.contains("ERROR")) << "first: " << [&] {
    for (const auto& m : traces.messages())
      if (m.find("ERROR") != std::string::npos) return m;
    return std::string();
  }();
  // Loaded, it plays on.
  EXPECT_TRUE(logicFrames(10));
}

}  // namespace
}  // namespace shelltest
