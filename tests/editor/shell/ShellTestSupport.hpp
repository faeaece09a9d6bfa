#pragma once
// Shared by the start-up, run-mode and world tests: a headless application, a user store of its own, and
// small packaged games written on the fly. The test runner resets every static after each test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Builder.hpp"
#include "app/EditorPort.hpp"
#include "app/Main.hpp"
#include "base/Config.hpp"
#include "core/Perms.hpp"
#include "game/LoadingScreen.hpp"
#include "game/World.hpp"
#include "input/ControllerHandler.hpp"
#include "input/KeyHandler.hpp"
#include "logic/Node.hpp"
#include "logic/gameflow/Achievement.hpp"
#include "logic/gameflow/Leaderboard.hpp"
#include "logic/logic/CloudStorage.hpp"
#include "model/User.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/Mouse.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/storage/SharedObject.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "util/Profiler.hpp"
#include "widgets/components/Style.hpp"

namespace shelltest {

namespace fs = std::filesystem;

// A packaged game in a temporary folder: files by id, and the manifest that lists them.
class Package {
 public:
  Package() {
    dir_ = fs::temp_directory_path() / ("shell-pkg-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    fs::create_directories(dir_);
  }
  ~Package() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  void add(const std::string& id, const std::string& content) {
    files_[id] = content;
    const fs::path path = dir_ / id;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    writeManifest();
  }
  void addConfig(const std::string& servicesURL, const std::string& extra = {}) {
    add("assets/config/config.txt",
        "<config>\n<servicesURL>" + servicesURL + "</servicesURL>\n<platform>desktop</platform>\n" + extra +
            "</config>\n");
  }
  // The answer file of a request, named by the client's own URL builder with this package's configuration.
  std::string addAnswer(const std::string& controller, std::int32_t id, const std::string& action,
                        const std::string& json, const platform::Dynamic& params = {}) {
    platform::assets::Assets::init(dir_.string());
    util::Config config;
    config.load();
    server::RESTClient client(controller, id);
    client.params = params;
    const std::string name = server::RESTClient::answerFileName(client.URL(action));
    util::Config::reset();
    add(name, json);
    if (controller == "game" && action == "fetch") answerLevelsWithNoEntities(json);
    return name;
  }
  // A game's levels ask for their entities as they load: each level of the record (and the placeholder level
  // of a game without levels) gets an empty answer, which a test may replace with addAnswer.
  void answerLevelsWithNoEntities(const std::string& gameJson) {
    std::vector<std::int32_t> ids{0};
    if (auto parsed = platform::dynamic::Json::parse(gameJson)) {
      const platform::Dynamic levels = parsed->field("game").field("levels");
      for (std::size_t i = 0; i < levels.length(); ++i) ids.push_back(levels.at(i).field("id").toInt());
    }
    for (const std::int32_t level : ids) addAnswer("entity", level, "for_level", "[]");
  }
  // Makes this package the asset library.
  void use() const { platform::assets::Assets::init(dir_.string()); }
  std::string dir() const { return dir_.string(); }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  void writeManifest() {
    std::string body = "{\"assets\":[";
    bool first = true;
    for (const auto& [id, content] : files_) {
      body += std::string(first ? "" : ",") + "{\"id\":" + platform::dynamic::Json::quote(id) +
              ",\"path\":" + platform::dynamic::Json::quote(id) + ",\"type\":\"" +
              (id.ends_with(".png") ? "IMAGE" : "TEXT") + "\"}";
      first = false;
    }
    body += "]}";
    fs::create_directories(dir_ / "manifest");
    std::ofstream(dir_ / "manifest" / "default.json", std::ios::binary) << body;
  }
  fs::path dir_;
  std::map<std::string, std::string> files_;
};

// A small game record: one level, no entity classes, a 30 x 20 cell view (960 x 640 at cell size 32).
inline std::string gameRecord(std::int32_t id, std::int32_t authorId, const std::string& extraLevels = {}) {
  return "{\"game\":{\"id\":" + std::to_string(id) +
         ",\"name\":\"Shell Test\",\"gridSize\":32,\"width\":30,\"height\":20,\"gravityX\":0,\"gravityY\":10,"
         "\"user_id\":" +
         std::to_string(authorId) +
         ",\"zembrix_version\":2,\"entity_classes\":[],\"levels\":[{\"id\":11,\"name\":\"Start\",\"ordinal\":1,"
         "\"bg_color\":\"0xFFFFFF\",\"game_id\":" +
         std::to_string(id) + "}" + extraLevels + "]}}";
}

// The shell on a clean slate with a headless application of the given window size; the user's local store
// goes to a temporary folder.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storeDir_ = fs::temp_directory_path() / ("shell-store-" + std::to_string(::getpid()));
    platform::storage::SharedObject::setStorageRoot(storeDir_.string());
  }
  void TearDown() override {
    app_.reset();
    platform::storage::SharedObject::finishWrites();  // the store's saves land before its folder goes
    std::error_code ec;
    fs::remove_all(storeDir_, ec);
  }

  // As if the program started again: every static back to its start value; this test's store stays.
  void restartStatics() {
    platform::system::Resets::runAll();
    platform::storage::SharedObject::setStorageRoot(storeDir_.string());
  }

  platform::app::Application& startApp(int width = 1280, int height = 720, double dpi = 72) {
    auto config = platform::app::Application::headlessConfig();
    config.width = width;
    config.height = height;
    config.screenDPI = dpi;
    app_ = std::make_unique<platform::app::Application>(config);
    return *app_;
  }

  // A started application with the world on its stage and 32-pixel cells (and the editor's grid, as start-up
  // makes them), nothing loaded yet; the package answers what `answers` adds, with its services at an address
  // nothing listens on.
  std::shared_ptr<game::World> startWorld(Package& pkg, const std::function<void(Package&)>& answers) {
    pkg.addConfig("http://127.0.0.1:9/api");
    answers(pkg);
    pkg.use();
    util::Config config;
    config.load();
    startApp();
    auto world = game::World::get_instance();
    RunState::cellSize = RunState::GRID_SIZE;
    EditorPort::get().createGrid(world, RunState::GRID_SIZE);
    app_->stage()->addChild(world);
    return world;
  }
  // The fixture game, started and run until its first mode switch; the controller, or null on failure.
  std::shared_ptr<Builder> startFixtureGame(int width = 1280, int height = 720) {
    auto& app = startApp(width, height);
    platform::assets::Assets::init(std::string(MOBRA_FIXTURES "/app"));
    Main::launch(app.stage());
    if (!runUntil([] { return Builder::startupComplete; })) return nullptr;
    return Builder::instance;
  }

  // Runs frames until the condition holds (at most `limit` frames); false when it never did.
  bool runUntil(const std::function<bool()>& done, int limit = 120) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      app_->stepFrame();
    }
    return done();
  }

  std::unique_ptr<platform::app::Application> app_;
  fs::path storeDir_;
};

inline int indexOf(const std::vector<std::string>& list, const std::string& item, int from = 0) {
  for (int i = from; i < static_cast<int>(list.size()); ++i)
    if (list[static_cast<std::size_t>(i)] == item) return i;
  return -1;
}

}  // namespace shelltest
