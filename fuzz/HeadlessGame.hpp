#pragma once
// Shared by the fuzz targets that run a whole game headless from packaged answers: the package with its
// configuration, the answer files named by the client's own URL builder, and one world run per input.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.hpp"
#include "KeptWorld.hpp"
#include "app/Builder.hpp"
#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "game/World.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Resets.hpp"
#include "server/RESTClient.hpp"

namespace fuzz {

class HeadlessGame {
 public:
  static constexpr std::int32_t kGameId = 42;

  // The packaged game record answers the game fetch (replaced per input when empty); the sound list is empty.
  explicit HeadlessGame(std::string_view gameRecord = "{}") {
    // A scheme the platform refuses: a request the package does not answer fails on this thread, so no
    // transfer outlives its input.
    package.write(util::Config::CONFIG_ASSET,
                  "<config>\n<servicesURL>ftp://127.0.0.1:9/api</servicesURL>\n<platform>desktop</platform>\n"
                  "</config>\n");
    package.install();
    util::Config().load();
    gameAnswer = answerFile("game", kGameId, "fetch");
    soundAnswer = answerFile("asset_sound", 0, "list");
    package.write(gameAnswer, gameRecord);
    package.write(soundAnswer, "[]");
    platform::system::Resets::runAll();
  }

  static std::string answerFile(const std::string& controller, std::int32_t id, const std::string& action) {
    server::RESTClient client(controller, id);
    client.params = platform::Dynamic();  // as the game's own requests send it
    return server::RESTClient::answerFileName(client.URL(action));
  }

  // Loads the game (`loaded` runs right after the load call), steps `frames` frames, runs `then` with the
  // world; then everything goes but the world itself, every static included, so that no input sees what an
  // earlier one left and each gives back what it took (the fuzzer checks every input for leaks). The world
  // with its windows is built once: that took most of an input's time, and no input changes it.
  void run(int frames, const std::function<void(game::World&)>& loaded = {},
           const std::function<void(game::World&)>& then = {}) {
    {
      const auto world = start();
      if (loaded) loaded(*world);
      step(frames);
      if (then) then(*world);
    }
    stop();
  }

  // The first half of run: the application, the world on its stage, the game fetched from the package.
  std::shared_ptr<game::World> start() {
    package.install();
    util::Config().load();
    Builder::bundled = true;
    app = std::make_unique<platform::app::Application>(platform::app::Application::headlessConfig());
    auto world = keptWorld();
    RunState::cellSize = RunState::GRID_SIZE;
    app->stage()->addChild(world);
    game::World::loadById(kGameId);
    return world;
  }

  // The second half: the game unloaded, the application gone and every static reset.
  void stop() {
    if (const auto world = game::World::_instance) {
      world->unload();
      app->stage()->removeChild(world);
    }
    app.reset();
    platform::system::Resets::runAll();
    platform::dynamic::collectCycles();
  }

  void step(int frames) {
    for (int i = 0; i < frames; ++i) app->stepFrame();
  }

  Package package;
  std::string gameAnswer, soundAnswer;
  // Made for each run.
  std::unique_ptr<platform::app::Application> app;
};

}  // namespace fuzz
