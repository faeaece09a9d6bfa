// Loading a big level through the real start-up: the sample game with its first level's entities replaced by
// N grounds of one class laid out in rows, loaded headless with frames stepped as fast as they run (the
// 200-records-per-frame batching stays, the frame pacing does not). Reports entities loaded per second; the
// rate at 20,000 and at 200,000 shows whether loading stays linear.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/Main.hpp"
#include "app/RunState.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/app/Application.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Stage.hpp"
#include "platform/storage/SharedObject.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kMeadow = 90211;  // the sample game's first level
constexpr std::int32_t kGround = 3103;   // a static solid class with a picture

// The packaged sample game copied to a temporary folder, its first level holding `count` grounds.
class BigLevelPackage {
 public:
  explicit BigLevelPackage(int count)
      : dir_(fs::temp_directory_path() / ("load-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* part : {"manifest", "assets"})
      fs::copy(fs::path(MOBRA_BUILD_DIR) / part, dir_ / part, fs::copy_options::recursive);
    // The first level's answer file is the one that lists its entities.
    fs::path answer;
    for (const auto& file : fs::directory_iterator(dir_ / "assets")) {
      if (!file.is_regular_file() || file.path().extension() != ".json") continue;
      std::ifstream in(file.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text.find("\"level_id\": " + std::to_string(kMeadow)) != std::string::npos) answer = file.path();
    }
    std::ofstream out(answer, std::ios::binary);
    out << "[";
    constexpr int kColumns = 500;
    for (int i = 0; i < count; ++i)
      out << (i ? "," : "") << "{\"entity\":{\"id\":" << 1000000 + i << ",\"entity_class_id\":" << kGround
          << ",\"level_id\":" << kMeadow << ",\"grid_pos_x\":" << i % kColumns << ",\"grid_pos_y\":"
          << 9 + i / kColumns << ",\"name\":\"G\",\"scale_x\":1,\"scale_y\":1}}";
    out << "]";
  }
  ~BigLevelPackage() { fs::remove_all(dir_); }
  std::string dir() const { return dir_.string(); }

 private:
  fs::path dir_;
};

// Starts the game on the package and steps frames until the first level is loaded; the level's entities.
// The seconds taken leave out the tear-down.
std::size_t loadOnce(const BigLevelPackage& pkg, const fs::path& store, double& seconds) {
  const auto start = std::chrono::steady_clock::now();
  platform::system::TraceCapture quiet(getenv("LOAD_BENCH_TRACE") != nullptr);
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
  return loaded() ? game::World::_instance->get_level()->entities.size() : 0;
}

void BM_Load_LevelOfOneClass(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const BigLevelPackage pkg(count);
  const fs::path store = fs::temp_directory_path() / ("load-bench-store-" + std::to_string(::getpid()));
  std::size_t loaded = 0;
  for (auto _ : state) {
    double seconds = 0;
    loaded = loadOnce(pkg, store, seconds);
    state.SetIterationTime(seconds);
    platform::system::Resets::runAll();
  }
  fs::remove_all(store);
  state.counters["loaded"] = static_cast<double>(loaded);
  if (loaded < static_cast<std::size_t>(count)) state.SkipWithError("the level did not load every entity");
  state.counters["entities/s"] =
      benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Load_LevelOfOneClass)->Arg(5000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
