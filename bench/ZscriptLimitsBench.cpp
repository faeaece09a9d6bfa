// Hostile scripts against the interpreter's default limits: how long each runs before it is stopped. They
// report only; nothing fails on time. Each run is one iteration: today some take seconds.
// "limit_error" is 1 when the run ended in the limit error, "steps" what the run was charged.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/Main.hpp"
#include "base/RunState.hpp"
#include "base/zscript/Interp.hpp"
#include "base/zscript/Parser.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/logic/Expression.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/app/Application.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/storage/SharedObject.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "support/GameCopy.hpp"

namespace fs = std::filesystem;
using platform::Dynamic;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs the tree once under the interpreter's default limits, timing it alone.
void timeUntilStopped(benchmark::State& state, zscript::Interp& interp, const zscript::ExprPtr& tree) {
  bool stopped = false;
  const auto start = Clock::now();
  try {
    benchmark::DoNotOptimize(interp.execute(tree));
  } catch (const zscript::LimitError&) {
    stopped = true;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  state.SetIterationTime(secondsSince(start));
  state.counters["limit_error"] = stopped;
  state.counters["steps"] = double(interp.stepsUsed());
}

// Appending to a text forever: each round used to copy the whole text.
void BM_ZscriptHostile_TextAppend(benchmark::State& state) {
  zscript::Parser parser;
  const zscript::ExprPtr tree = parser.parseString("var s = ''; while (true) s += 'x'");
  for (auto _ : state) {
    zscript::Interp interp;
    timeUntilStopped(state, interp, tree);
  }
}
BENCHMARK(BM_ZscriptHostile_TextAppend)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Sorting a million items with a script comparator. The host fills the list (untimed), so the budget meets the
// sort alone: a script filling it would spend the default step budget on the filling.
void BM_ZscriptHostile_SortMillion(benchmark::State& state) {
  constexpr std::int64_t kItems = 1'000'000;
  zscript::Parser parser;
  const zscript::ExprPtr tree = parser.parseString("a.sort(function(x, y) return x - y); a.length");
  for (auto _ : state) {
    Dynamic::List items;
    items.reserve(kItems);
    for (std::int64_t i = 0; i < kItems; ++i) items.emplace_back(static_cast<std::int32_t>(i * 7919 % 1'000'003));
    zscript::Interp interp;
    interp.variables().set("a", Dynamic::list(std::move(items)));
    timeUntilStopped(state, interp, tree);
  }
}
BENCHMARK(BM_ZscriptHostile_SortMillion)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// One logic frame of the sample game whose first level holds 1,000 coins, the coin's graph an Always trigger
// feeding an Expression block: loaded with a harmless text, then every coin runs an endless loop.
constexpr std::int32_t kMeadow = 90211;  // the first level
constexpr std::int32_t kCoin = 3108;
constexpr int kCoins = 1000;

class EndlessLoopGame {
 public:
  EndlessLoopGame() : dir_(fs::temp_directory_path() / ("zscript-limits-bench-" + std::to_string(::getpid()))) {
    gamecopy::copyPackagedGame(dir_);
    std::ofstream level(gamecopy::answerHolding(dir_, "\"level_id\": " + std::to_string(kMeadow)), std::ios::binary);
    level << "[";
    for (int i = 0; i < kCoins; ++i)
      level << (i ? "," : "") << "{\"entity\":{\"id\":" << 1000000 + i << ",\"entity_class_id\":" << kCoin
            << ",\"level_id\":" << kMeadow << ",\"grid_pos_x\":" << i % 50 << ",\"grid_pos_y\":" << i / 50
            << ",\"name\":\"C\",\"scale_x\":1,\"scale_y\":1}}";
    level << "]";
    std::ofstream graph(gamecopy::answerHolding(dir_, "\"id\": 7303"), std::ios::binary);
    graph << R"({"id":7303,"version":1,"data":{"behavior":{"v":"2","nodes":[)"
          << R"({"inputCount":0,"outputCount":1,"name":"Always","behaviorType":"logic.triggers.Always","x":0,"y":0,)"
          << R"("group":"","id":"5a3c0c1e00b1a301","notes":null,"n_o":0},)"
          << R"({"inputCount":2,"outputCount":1,"name":"Expression","behaviorType":"logic.logic.Expression",)"
          << R"("x":180,"y":0,"group":"","id":"5a3c0c1e00b1a302","notes":null,"n_o":0,"expression":"A",)"
          << R"("params":1,"version":2}],)"
          << R"("links":[{"input_id":"5a3c0c1e00b1a302i1","output_id":"5a3c0c1e00b1a301o0"}]}}})";
  }
  ~EndlessLoopGame() { fs::remove_all(dir_); }
  std::string dir() const { return dir_.string(); }

 private:
  fs::path dir_;
};

// Steps frames until the world has run `count` more logic frames (or a generous cap has passed).
bool logicFrames(platform::app::Application& app, int count) {
  const std::int32_t until = game::World::frame + count;
  for (int frame = 0; frame < count * 8 && game::World::frame < until; ++frame) app.stepFrame();
  return game::World::frame >= until;
}

void BM_ZscriptHostile_EndlessLoopFrame(benchmark::State& state) {
  std::optional<EndlessLoopGame> package;
  try {
    package.emplace();
  } catch (const std::exception& e) {  // the packaged game is copied beside the program by the full build
    state.SkipWithError(e.what());
    return;
  }
  const fs::path store = fs::temp_directory_path() / ("zscript-limits-bench-store-" + std::to_string(::getpid()));
  for (auto _ : state) {
    platform::system::TraceCapture quiet;
    platform::storage::SharedObject::setStorageRoot(store.string());
    platform::app::Application app(platform::app::Application::headlessConfig());
    platform::assets::Assets::init(package->dir());
    Main::launch(app.stage());
    auto loaded = [] {
      auto world = game::World::_instance;
      return RunState::startupComplete && world && world->get_level() && world->get_level()->get_loaded();
    };
    for (int frame = 0; frame < 2000 && !loaded(); ++frame) app.stepFrame();
    std::shared_ptr<logic::logic::Expression> block;
    if (loaded())
      if (const auto coin = game::World::_instance->library->byId(kCoin))
        for (const auto& node : coin->behaviors()->nodes)
          if (auto found = std::dynamic_pointer_cast<logic::logic::Expression>(node)) block = found;
    if (!block || !logicFrames(app, 2)) {
      state.SkipWithError("the game did not load its coins");
      break;
    }
    block->set_expression("var i = 0; while (true) i++");
    quiet.clear();
    const auto start = Clock::now();
    const bool ran = logicFrames(app, 1);
    state.SetIterationTime(secondsSince(start));
    const auto cut = std::count_if(quiet.records().begin(), quiet.records().end(),
                                   [](const auto& r) { return r.message.find("ERROR:Unknown error:") == 0; });
    state.counters["runs_cut"] = double(cut);
    state.counters["entities"] = double(game::World::_instance->get_level()->entities.size());
    if (!ran) state.SkipWithError("no logic frame ran");
    platform::system::Resets::runAll();
  }
  fs::remove_all(store);
}
BENCHMARK(BM_ZscriptHostile_EndlessLoopFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
