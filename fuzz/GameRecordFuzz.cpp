// Packaged web-API answers on their way to the game: the answer file read and parsed by the web client, then
// the game record built into the world (levels, entity classes, settings) and a few frames run, headless.
// Input: the game's answer, then after a NUL byte the answer to the sound library's list request (every
// request the world sends is answered from the package, so nothing goes to the network).
#include <memory>

#include "FuzzSupport.hpp"
#include "app/Builder.hpp"
#include "app/Grid.hpp"
#include "game/World.hpp"
#include "logic/Node.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"
#include "server/RESTClient.hpp"
#include "util/Config.hpp"

namespace {
constexpr std::int32_t kGameId = 42;

struct Headless {
  fuzz::Package package;
  std::string answer, soundAnswer;  // the answer files' ids, named by the client's own URL builder
  // Never destroyed: at exit the tween and sound statics it stops may already be gone.
  platform::app::Application* app = nullptr;

  Headless() {
    package.write(util::Config::CONFIG_ASSET,
                  "<config>\n<servicesURL>http://127.0.0.1:9/api</servicesURL>\n<platform>desktop</platform>\n"
                  "</config>\n");
    package.install();
    util::Config().load();
    answer = answerFile("game", kGameId, "fetch");
    soundAnswer = answerFile("asset_sound", 0, "list");
    package.write(answer, "{}");
    package.write(soundAnswer, "[]");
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
  const auto [game, sounds] = fuzz::split(fuzz::text(data, size));
  headless.package.write(headless.answer, game);
  headless.package.write(headless.soundAnswer, sounds);

  auto world = game::World::get_instance();
  Grid::create(world, 32);
  headless.app->stage()->addChild(world);
  game::World::loadById(kGameId);
  for (int i = 0; i < 6; ++i) headless.app->stepFrame();

  world->unload();
  headless.app->stage()->removeChild(world);
  game::World::resetInstance();
  Grid::resetStatics();
  logic::Node::cleanupAll();
  platform::dynamic::collectCycles();
  quiet.drop();
  return 0;
}
