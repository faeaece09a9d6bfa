// Loading a big level through the real start-up: the sample game with its first level's entities replaced by
// N grounds of one class laid out in rows, loaded headless with frames stepped as fast as they run (the
// 200-records-per-frame batching stays, the frame pacing does not). Reports entities loaded per second; the
// rate at 20,000 and at 200,000 shows whether loading stays linear; the same for the level switch that
// unloads it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/Main.hpp"
#include "base/RunState.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/app/Application.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Stage.hpp"
#include "platform/storage/SharedObject.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "support/GameCopy.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kMeadow = 90211;  // the sample game's first level
constexpr std::int32_t kGround = 3103;   // a static solid class with a picture

// The packaged sample game copied to a temporary folder, with one answer file (the one holding `marker`)
// rewritten by `write`.
class EditedPackage {
 public:
  EditedPackage(const std::string& tag, const std::string& marker, const std::function<void(std::ostream&)>& write)
      : dir_(fs::temp_directory_path() / ("load-bench-" + std::to_string(::getpid()) + "-" + tag)) {
    gamecopy::copyPackagedGame(dir_);
    std::ofstream out(gamecopy::answerHolding(dir_, marker), std::ios::binary);
    write(out);
  }
  ~EditedPackage() { fs::remove_all(dir_); }
  std::string dir() const { return dir_.string(); }

 private:
  fs::path dir_;
};

// The first level holding `count` grounds, 500 to a row.
EditedPackage bigLevel(int count) {
  return EditedPackage("level-" + std::to_string(count), "\"level_id\": " + std::to_string(kMeadow),
                       [count](std::ostream& out) {
                         out << "[";
                         for (int i = 0; i < count; ++i)
                           out << (i ? "," : "") << "{\"entity\":{\"id\":" << 1000000 + i
                               << ",\"entity_class_id\":" << kGround << ",\"level_id\":" << kMeadow
                               << ",\"grid_pos_x\":" << i % 500 << ",\"grid_pos_y\":" << 9 + i / 500
                               << ",\"name\":\"G\",\"scale_x\":1,\"scale_y\":1}}";
                         out << "]";
                       });
}

// The player's behaviour graph replaced by `count` number blocks, each feeding the next.
EditedPackage bigGraph(int count) {
  return EditedPackage("graph-" + std::to_string(count), "\"id\": 7302", [count](std::ostream& out) {
    auto id = [](int i) {
      char text[17];
      std::snprintf(text, sizeof text, "%016x", 0x5a3c0000 + i);
      return std::string(text);
    };
    out << "{\"id\":7302,\"version\":1,\"data\":{\"behavior\":{\"v\":\"2\",\"nodes\":[";
    for (int i = 0; i < count; ++i)
      out << (i ? "," : "") << "{\"inputCount\":3,\"outputCount\":1,\"name\":\"Number\","
          << "\"behaviorType\":\"logic.logic.Value\",\"x\":" << (i % 100) * 180 << ",\"y\":" << (i / 100) * 80
          << ",\"group\":\"\",\"id\":\"" << id(i) << "\",\"notes\":null,\"n_o\":0,\"startVal\":" << i << "}";
    out << "],\"links\":[";
    for (int i = 1; i < count; ++i)
      out << (i > 1 ? "," : "") << "{\"input_id\":\"" << id(i) << "i1\",\"output_id\":\"" << id(i - 1) << "o0\"}";
    out << "]}}}";
  });
}

// Starts the game on the package and steps frames until the first level is loaded; the level's entities.
// The seconds taken leave out the tear-down; `then` runs on the loaded game before it.
std::size_t loadOnce(const EditedPackage& pkg, const fs::path& store, double& seconds,
                     const std::function<void()>& then = {}) {
  const auto start = std::chrono::steady_clock::now();
  // LOAD_BENCH_TRACE=1 prints the trace as the program would (it costs a write per line).
  platform::system::TraceCapture quiet(std::getenv("LOAD_BENCH_TRACE") != nullptr);
  platform::storage::SharedObject::setStorageRoot(store.string());
  platform::app::Application app(platform::app::Application::headlessConfig());
  platform::assets::Assets::init(pkg.dir());
  Main::launch(app.stage());
  auto loaded = [] {
    auto world = game::World::_instance;
    return RunState::startupComplete && world && world->get_level() && world->get_level()->get_loaded();
  };
  for (int frame = 0; frame < 20000 && !loaded(); ++frame) app.stepFrame();
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::size_t entities = loaded() ? game::World::_instance->get_level()->entities.size() : 0;
  if (entities > 0 && then) then();
  return entities;
}

// Loads the package once per iteration, timing the load alone; reports `units` a second under `label` and
// returns the entities of the last load's level.
std::size_t timeLoads(benchmark::State& state, const EditedPackage& pkg, const char* label, double units) {
  const fs::path store = fs::temp_directory_path() / ("load-bench-store-" + std::to_string(::getpid()));
  std::size_t loaded = 0;
  for (auto _ : state) {
    double seconds = 0;
    loaded = loadOnce(pkg, store, seconds);
    state.SetIterationTime(seconds);
    platform::system::Resets::runAll();
  }
  fs::remove_all(store);
  state.counters[label] = benchmark::Counter(units * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  return loaded;
}

void BM_Load_LevelOfOneClass(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::size_t loaded = timeLoads(state, bigLevel(count), "entities/s", count);
  if (loaded < static_cast<std::size_t>(count)) state.SkipWithError("the level did not load every entity");
}
BENCHMARK(BM_Load_LevelOfOneClass)->Arg(5000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A level switch away from the loaded big level: the time of the switch, which unloads it (its frames' batches
// run back to back here).
void BM_Unload_LevelOfOneClass(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto pkg = bigLevel(count);
  const fs::path store = fs::temp_directory_path() / ("load-bench-store-" + std::to_string(::getpid()));
  for (auto _ : state) {
    double seconds = 0;
    double switchSeconds = 0;
    const auto switchLevel = [&] {
      const auto world = game::World::_instance;
      const auto start = std::chrono::steady_clock::now();
      world->set_level(world->levels.at(1));
      world->finishSwitch();
      switchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    if (loadOnce(pkg, store, seconds, switchLevel) < static_cast<std::size_t>(count)) {
      state.SkipWithError("the level did not load every entity");
      break;
    }
    state.SetIterationTime(switchSeconds);
    platform::system::Resets::runAll();
  }
  fs::remove_all(store);
  state.counters["entities/s"] = benchmark::Counter(count * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Unload_LevelOfOneClass)->Arg(5000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Start-up to the first level loaded (its first frame) with a graph of `count` blocks on the player's class.
void BM_Load_GraphOfBlocks(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  if (timeLoads(state, bigGraph(count), "blocks/s", count) == 0) state.SkipWithError("the level did not load");
}
BENCHMARK(BM_Load_GraphOfBlocks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
