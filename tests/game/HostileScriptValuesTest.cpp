// Scripts that build hostile values, run through the real start-up by an Expression block that the packaged
// game's player evaluates on every logic frame: values nested a million deep end with a trace and are dropped
// without a crash, and cycle garbage made every frame is reclaimed between frames, so memory stays level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/SampleGameSupport.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"
#include "support/GameCopy.hpp"

namespace hostile_script_values_test {

using namespace shelltest;
using platform::Dynamic;
using platform::dynamic::Json;
namespace fs = std::filesystem;

double residentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

class HostileScriptValues : public SampleGameShell {
 protected:
  void TearDown() override {
    SampleGameShell::TearDown();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Launches a copy of the packaged game whose player runs `script` on every logic frame; its first level.
  std::shared_ptr<game::Level> launchWithScript(const std::string& script) {
    dir_ = fs::temp_directory_path() / ("hostile-script-" + std::to_string(::getpid()));
    gamecopy::copyPackagedGame(dir_);
    const fs::path file = gamecopy::answerHolding(dir_, "\"id\": 7302");  // the player's behaviour
    auto answer = Json::parse(gamecopy::readFile(file));
    if (file.empty() || !answer) return nullptr;
    const Dynamic behavior = answer->field("data").field("behavior");
    behavior.field("nodes").push(*Json::parse(
        R"({"behaviorType":"logic.triggers.Always","name":"Always","id":"5a3c0c1e00b1a1f0","inputCount":0,)"
        R"("outputCount":1,"x":0,"y":600,"group":""})"));
    Dynamic expression = *Json::parse(
        R"({"behaviorType":"logic.logic.Expression","name":"Expression","id":"5a3c0c1e00b1a1f1","inputCount":3,)"
        R"("outputCount":1,"x":180,"y":600,"group":"","version":2})");
    expression.setField("expression", script);
    behavior.field("nodes").push(expression);
    behavior.field("links").push(*Json::parse(R"({"input_id":"5a3c0c1e00b1a1f1i2","output_id":"5a3c0c1e00b1a1f0o0"})"));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << Json::stringify(*answer);
    return launchGame(dir_.string());
  }

  fs::path dir_;
};

TEST_F(HostileScriptValues, AValueNestedAMillionDeepEndsWithATraceAndIsDropped) {
  platform::system::TraceCapture traces;
  ASSERT_TRUE(launchWithScript("var a = []; while (true) a = [a]"));
  ASSERT_TRUE(logicFrames(2));
  EXPECT_TRUE(traces.contains("limit reached")) << "the run is cut off by a limit and says so";
  // Each evaluation's value is dropped by the next, and the last with the level.
  game::World::get_instance()->unloadLevel();
  EXPECT_LT(platform::dynamic::liveContainers(), 100000u);
}

// A run cut off by a limit asks for a collection: its cycles go at the end of the frame, though far fewer than
// would make a pass due.
TEST_F(HostileScriptValues, CyclesLeftByARunCutOffGoAtTheEndOfTheFrame) {
  platform::system::TraceCapture traces;
  ASSERT_TRUE(launchWithScript("for (i in 0...1000) { var a = []; a.push(a); } while (true) {}"));
  ASSERT_TRUE(logicFrames(1));
  const std::size_t before = platform::dynamic::liveContainers();
  ASSERT_TRUE(logicFrames(3));
  EXPECT_TRUE(traces.contains("limit reached"));
  EXPECT_LT(platform::dynamic::liveContainers(), before + 1000);
}

// A thousand frames each leaving 2,000 lists that hold themselves would keep some 300 MB without a collection,
// and about 90 MB between collections every 300 frames.
TEST_F(HostileScriptValues, CyclesMadeEveryFrameKeepMemoryLevel) {
  platform::system::TraceCapture traces;
  ASSERT_TRUE(launchWithScript("for (i in 0...2000) { var a = []; a.push(a); } 0"));
  ASSERT_TRUE(logicFrames(20));
  const double before = residentMB();
  const std::size_t liveBefore = platform::dynamic::liveContainers();
  std::size_t mostLive = 0;
  for (int frame = 0; frame < 1000; ++frame) {
    ASSERT_TRUE(logicFrames(1));
    mostLive = std::max(mostLive, platform::dynamic::liveContainers());
    traces.clear();
  }
  EXPECT_LT(mostLive, liveBefore + 4 * platform::dynamic::kCollectionGrowth);
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer holds freed memory back in its quarantine: the figures say nothing about the program.
  GTEST_SKIP() << "memory figures are meaningless under AddressSanitizer";
#endif
  EXPECT_LT(residentMB() - before, 40.0);
}

}  // namespace hostile_script_values_test
