// Packaged answers to a level's entity request on their way into the level: the answer file parsed by the web
// client, its placement records built into entities a batch a frame (foreground, background and a global
// interface class), a few frames run, then a second level built from the second answer, which meets the
// first level's global entity again. Input: the first level's answer, then after a NUL byte the second's.
#include <memory>

#include "FuzzSupport.hpp"
#include "app/Builder.hpp"
#include "app/Grid.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/Node.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"
#include "server/RESTClient.hpp"
#include "util/Config.hpp"

namespace {
constexpr std::int32_t kGameId = 42;

constexpr const char* kGame = R"({"game": {"id": 42, "name": "Fuzz", "gridSize": 32, "width": 16, "height": 9,
  "gravityY": 10, "zembrix_version": 2,
  "entity_classes": [
    {"id": 1, "name": "Box", "collides": true, "solid": true, "moves": true, "gravity": true,
     "collider": "rectangle", "layer": 1, "cols": 1, "rows": 1, "persistence": "none"},
    {"id": 2, "name": "Floor", "collides": true, "solid": true, "moves": false, "collider": "rectangle",
     "layer": 1, "cols": 2, "rows": 1, "persistence": "none"},
    {"id": 3, "name": "Hill", "bg": true, "layer": 0, "cols": 3, "rows": 2, "persistence": "none"},
    {"id": 4, "name": "Heart", "ui": true, "layer": 1, "persistence": "global"},
    {"id": 5, "name": "Keeper", "collider": "circle", "moves": true, "layer": 2, "persistence": "local"}],
  "levels": [{"id": 7, "name": "One", "ordinal": 1}, {"id": 8, "name": "Two", "ordinal": 2}]}})";

struct Headless {
  fuzz::Package package;
  std::string first, second;  // the two levels' answer files, named by the client's own URL builder
  // Never destroyed: at exit the tween and sound statics it stops may already be gone.
  platform::app::Application* app = nullptr;

  Headless() {
    package.write(util::Config::CONFIG_ASSET,
                  "<config>\n<servicesURL>http://127.0.0.1:9/api</servicesURL>\n<platform>desktop</platform>\n"
                  "</config>\n");
    package.install();
    util::Config().load();
    package.write(answerFile("game", kGameId, "fetch"), kGame);
    package.write(answerFile("asset_sound", 0, "list"), "[]");
    first = answerFile("entity", 7, "for_level");
    second = answerFile("entity", 8, "for_level");
    package.write(first, "[]");
    package.write(second, "[]");
    package.install();
    Builder::bundled = true;
    app = new platform::app::Application(platform::app::Application::headlessConfig());
  }

  static std::string answerFile(const std::string& controller, std::int32_t id, const std::string& action) {
    server::RESTClient client(controller, id);
    client.params = platform::Dynamic();  // as the game's own requests send it
    return server::RESTClient::answerFileName(client.URL(action));
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  static Headless headless;
  const auto [one, two] = fuzz::split(fuzz::text(data, size));
  headless.package.write(headless.first, one);
  headless.package.write(headless.second, two);

  auto world = game::World::get_instance();
  Grid::create(world, 32);
  headless.app->stage()->addChild(world);
  game::World::loadById(kGameId);
  world->play();
  for (int i = 0; i < 8; ++i) headless.app->stepFrame();
  if (world->get_level() && world->levels.size() == 2) {
    world->get_level()->nextLevel = world->levels[1];
    for (int i = 0; i < 8; ++i) headless.app->stepFrame();
  }

  world->unload();
  headless.app->stage()->removeChild(world);
  game::World::resetInstance();
  Grid::resetStatics();
  logic::Node::cleanupAll();
  platform::dynamic::collectCycles();
  quiet.drop();
  return 0;
}
