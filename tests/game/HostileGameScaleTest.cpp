// Game files written to be large: the sample game with its first level replaced by many entities of one
// class loads them all through the real start-up and then keeps running. How fast it loads is the load
// benchmark's business; here only a generous frame cap stands between the test and a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "base/zscript/Budget.hpp"
#include "game/SampleGameSupport.hpp"
#include "support/GameCopy.hpp"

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

  // The packaged game copied beside the test, its first level's entity list replaced by `count` entities of the
  // class (grounds unless said) laid out 500 to a row below the level's floor; returns the copy's folder.
  std::string bigLevelGame(int count, std::int32_t classId = kGround) {
    dir_ = fs::temp_directory_path() / ("big-level-" + std::to_string(::getpid()));
    gamecopy::copyPackagedGame(dir_);
    const fs::path answer = gamecopy::answerHolding(dir_, "\"level_id\": " + std::to_string(kMeadow));
    EXPECT_FALSE(answer.empty()) << "no entity list for the first level";
    std::ofstream out(answer, std::ios::binary);
    out << "[";
    for (int i = 0; i < count; ++i)
      out << (i ? "," : "") << "{\"entity\":{\"id\":" << kFirstId + i << ",\"entity_class_id\":" << classId
          << ",\"level_id\":" << kMeadow << ",\"grid_pos_x\":" << i % 500 << ",\"grid_pos_y\":" << 9 + i / 500
          << ",\"name\":\"G\",\"scale_x\":1,\"scale_y\":1}}";
    out << "]";
    return dir_.string();
  }

  static constexpr std::int32_t kFirstId = 1000000;
  fs::path dir_;
};

// The critter's graph replaced by one that runs the script on every logic frame for every critter.
void critterScript(const fs::path& dir, const std::string& script) {
  const fs::path answer = gamecopy::answerHolding(dir, "\"id\": 7301");
  ASSERT_FALSE(answer.empty()) << "no graph for the critter";
  const std::string always = "5a3c0c1e00b1a0f1", expression = "5a3c0c1e00b1a0f2";
  std::ofstream out(answer, std::ios::binary);
  out << R"({"id": 7301, "version": 1, "data": {"behavior": {"v": "2", "nodes": [)"
      << R"({"inputCount": 0, "outputCount": 1, "name": "Always", "behaviorType": "logic.triggers.Always", "x": 0,)"
      << R"("y": 0, "group": "", "id": ")" << always << R"(", "notes": null, "n_o": 0},)"
      << R"({"inputCount": 3, "outputCount": 1, "name": "Expression", "behaviorType": "logic.logic.Expression",)"
      << R"("x": 180, "y": 0, "group": "", "id": ")" << expression << R"(", "notes": null, "n_o": 0, "params": 2,)"
      << R"("version": 1, "expression": ")" << script << R"("}],)"
      << R"("links": [{"input_id": ")" << expression << R"(i2", "output_id": ")" << always << R"(o0"}]}}})";
}

TEST_F(HostileGameScale, AThousandEndlessScriptsShareEachLogicFramesBudget) {
  constexpr std::int32_t kCritter = 3101;
  const std::string dir = bigLevelGame(1000, kCritter);
  critterScript(dir, "var i = 0; while (true) i++");
  platform::system::TraceCapture traces;
  const auto level = launchGame(dir, 2000);
  ASSERT_TRUE(level);
  ASSERT_EQ(level->entities.size(), 1000u);
  // Every logic frame the scripts spend their share and no more; the frames come at the usual rate.
  const std::int32_t first = game::World::frame;
  std::int32_t seen = first;
  std::size_t busyFrames = 0;
  for (int i = 0; i < 60; ++i) {
    app_->runFrames(1);
    if (game::World::frame == seen) continue;
    seen = game::World::frame;
    EXPECT_LE(zscript::FrameBudget::lastFrameSteps(), zscript::FrameBudget::kSteps);
    busyFrames += zscript::FrameBudget::lastFrameSpent();
  }
  EXPECT_EQ(seen - first, 30);
  EXPECT_EQ(busyFrames, 30u);
  std::size_t skips = 0;
  for (const auto& m : traces.messages()) skips += m.find("skips its evaluations") != std::string::npos;
  EXPECT_EQ(skips, 1u);
}

TEST_F(HostileGameScale, ALevelOfTwentyThousandEntitiesLoadsThemAllAndRuns) {
  constexpr int kCount = 20000;
  const std::string dir = bigLevelGame(kCount);
  platform::system::TraceCapture traces;
  // 200 records a logic frame: 100 logic frames, with room to spare.
  const auto level = launchGame(dir, 2000);
  ASSERT_TRUE(level);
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
