// One client of a multiplayer session, for the tests across processes: the program's real start-up on a
// packaged game, then a socket page to the session hub on 127.0.0.1 (tests/support/SocketHub.hpp), a session
// controller in the world, and connect. The game runs from a run folder of links to its files, with the web
// answer of the session's connection information added (relays and signalling of the hub; no real service).
//
//   session-launcher --hub PORT [--game DIR] [--run DIR] [--window] [--seconds N]
//
// Headless (the default), the client runs a frame only when the hub says so; with --window it runs in real
// time (under the caller's display) and takes the hub's orders between frames. It ends on the hub's "quit",
// when the hub goes away, or after N seconds (default 120). Exit codes: 0 done, 2 usage, 3 start-up failed.
#include <SDL.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "app/Main.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/shell/Editor.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "logic/logic/Global.hpp"
#include "model/FSM.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/HostController.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "server/RESTClient.hpp"
#include "server/SignalServer.hpp"
#include "support/RtcReply.hpp"
#include "support/SocketPage.hpp"
#include "util/NetworkRegistry.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Dynamic;

int usage() {
  std::cerr << "usage: session-launcher --hub PORT [--game DIR] [--run DIR] [--window] [--seconds N]\n";
  return 2;
}

// Links to every file of the game, and a manifest of the run's own that the session's answer joins later.
void makeRunFolder(const fs::path& game, const fs::path& run) {
  if (!fs::exists(game / "manifest/default.json") || !fs::is_directory(game / "assets"))
    throw std::runtime_error("no packaged game in " + game.string());
  if (fs::exists(run) && !fs::is_empty(run) && !fs::is_symlink(run / "assets/config"))
    throw std::runtime_error(run.string() + " is not a run folder; not replacing it");
  fs::remove_all(run);
  fs::create_directories(run / "manifest");
  fs::create_directories(run / "assets");
  fs::copy_file(game / "manifest/default.json", run / "manifest/default.json");
  for (const auto& entry : fs::directory_iterator(game / "assets"))
    fs::create_symlink(fs::absolute(entry.path()), run / "assets" / entry.path().filename());
}

// The web answer of the session's connection information, under the name the web client looks for, listed in
// the run's manifest; the library is read again so that the request finds it.
void addConnectionAnswer(const fs::path& run) {
  auto client = std::make_shared<server::RESTClient>("rtc", RunState::gameId);
  client->params = Dynamic();  // as invoke sets them: no parameters
  const std::string url = client->URL("combined");
  client->cleanup();
  const std::string file = server::RESTClient::answerFileName(url);
  std::ofstream(run / file) << rtctest::rtcReply(1) << "\n";
  const fs::path manifest = run / "manifest/default.json";
  std::ifstream in(manifest);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = platform::dynamic::Json::parse(text);
  if (!parsed || !parsed->field("assets").isList()) throw std::runtime_error("the run's manifest is unreadable");
  parsed->field("assets").push(Dynamic::record(
      {{"id", Dynamic(file)}, {"path", Dynamic(file)}, {"type", Dynamic("TEXT")}}));
  std::ofstream(manifest) << platform::dynamic::Json::stringify(*parsed) << "\n";
  platform::assets::Assets::init(run.string());
  if (!platform::assets::Assets::getText(file))
    throw std::runtime_error("the session's connection answer " + file + " is not in the run's library");
}

// What the hub may ask of this client: who it is in the session and where its entities are.
Dynamic status() {
  const auto world = game::World::get_instance();
  const auto& mpc = world->multiplayer;
  const auto& links = mpc ? mpc->peerController : nullptr;
  auto entities = Dynamic::list();
  if (const auto level = world->get_level()) {
    for (const auto& entity : level->entities) {
      if (!entity || !entity->entityClass) continue;
      const auto at = entity->get_origin();
      entities.push(Dynamic::record({{"id", Dynamic(entity->get_id())},
                                     {"class", Dynamic(entity->entityClass->get_name())},
                                     {"x", Dynamic(at.x)},
                                     {"y", Dynamic(at.y)},
                                     {"mine", Dynamic(entity->isMine)}}));
    }
  }
  // Each peer's entity ids and the local entities standing for them.
  std::vector<Dynamic::Field> netIds;
  if (mpc)
    for (const auto& [peer, ids] : mpc->netIdMap) {
      auto pairs = Dynamic::list();
      for (const auto& [remote, local] : ids) pairs.push(Dynamic::list({Dynamic(remote), Dynamic(local)}));
      netIds.emplace_back(peer, pairs);
    }
  // Every Shared block's value per entity id, by block uuid.
  std::vector<Dynamic::Field> shared;
  for (const auto& [uuid, record] : util::NetworkRegistry::get_instance()->nodes) {
    auto pairs = Dynamic::list();
    for (const auto& [entity, value] : record.values) pairs.push(Dynamic::list({Dynamic(entity), Dynamic(value)}));
    shared.emplace_back(uuid, pairs);
  }
  // The game's Global values, by tag.
  std::vector<Dynamic::Field> globals;
  for (const auto& [tag, entry] : logic::logic::Global::globals)
    if (!entry.value.isNull()) globals.emplace_back(tag, entry.value);
  return Dynamic::record(
      {{"netIds", Dynamic::record(std::move(netIds))},
       {"shared", Dynamic::record(std::move(shared))},
       {"globals", Dynamic::record(std::move(globals))},
       {"peer", Dynamic(links && links->signalServer ? links->signalServer->localUser() : std::string())},
       {"connected", Dynamic(mpc && mpc->fsm.inState({model::kindOf<server::Connected>()}))},
       {"host", Dynamic(links && links->hostController && links->hostController->get_isHost())},
       {"level", Dynamic(game::World::currentLevelId)},
       {"frame", Dynamic(game::World::frame)},
       {"entities", entities}});
}

void pressKey(platform::app::Application& app, const std::string& name, bool down) {
  static const std::map<std::string, SDL_Keycode> keys = {
      {"Left", SDLK_LEFT}, {"Right", SDLK_RIGHT}, {"Up", SDLK_UP}, {"Down", SDLK_DOWN}, {"Space", SDLK_SPACE}, {"F", SDLK_f}};
  const auto it = keys.find(name);
  if (it == keys.end()) return;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = it->second;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(it->second);
  app.handleEvent(e);
}

// One order of the hub; false when the client should end.
bool obey(platform::app::Application& app, hubtest::SocketPage& page, const Dynamic& order, bool stepped) {
  if (!order.field("quit").isNull()) return false;
  if (!order.field("step").isNull()) {
    if (stepped) app.stepFrame();
    page.reply(hubtest::wireMessage({{"done", Dynamic(game::World::frame)}}));
  } else if (!order.field("key").isNull()) {
    pressKey(app, order.field("key").toText(), order.field("down").asBool());
  } else if (!order.field("ask").isNull()) {
    page.reply(hubtest::wireMessage({{"status", status()}}));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  bool window = false;
  double seconds = 120;
  fs::path game = platform::assets::Assets::executableDir();
  fs::path run;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool more = i + 1 < argc;
    if (arg == "--hub" && more) {
      port = platform::system::num::parseIntOr0(argv[++i]);
    } else if (arg == "--game" && more) {
      game = argv[++i];
    } else if (arg == "--run" && more) {
      run = argv[++i];
    } else if (arg == "--window") {
      window = true;
    } else if (arg == "--seconds" && more) {
      seconds = platform::system::num::parseFloat(argv[++i]);
    } else {
      return usage();
    }
  }
  if (port <= 0 || !(seconds > 0)) return usage();
  if (run.empty()) run = fs::temp_directory_path() / ("session-run-" + std::to_string(::getpid()));
  try {
    makeRunFolder(game, run);
    Editor::install();
    platform::app::Application app(window ? platform::app::ApplicationConfig{}
                                          : platform::app::Application::headlessConfig());
    platform::assets::Assets::init(run.string());
    Main::launch(app.stage());
    // The session object is in the world from the start, so the level loads tell it of the level's pawns; it
    // connects once start-up has run on its own until the first level is in, with the page installed only
    // then, so that start-up stays the packaged game's (play-only, answers from the package).
    const auto world = game::World::get_instance();
    auto mpc = std::make_shared<server::MultiplayerController>();
    world->multiplayer = mpc;
    const auto started = std::chrono::steady_clock::now();
    const auto late = [&] { return std::chrono::steady_clock::now() - started > std::chrono::duration<double>(seconds); };
    const auto levelIn = [&] { return world->get_level() && world->get_level()->get_loaded(); };
    std::shared_ptr<hubtest::SocketPage> page;
    const auto begin = [&] {
      addConnectionAnswer(run);
      auto socket = hubtest::LineSocket::connectTo(port);
      if (!socket.open()) throw std::runtime_error("no hub on 127.0.0.1:" + std::to_string(port));
      page = std::make_shared<hubtest::SocketPage>(std::move(socket));
      platform::app::PageBridge::install(page);
      mpc->connect();
      std::cout << "session-launcher: connecting through the hub on port " << port << std::endl;
    };

    int code = 0;
    if (!window) {
      while (!levelIn() && !late()) app.stepFrame();
      if (!levelIn()) throw std::runtime_error("no level after start-up");
      begin();
      // Stepped: the hub drives every frame; silence for long means it is gone.
      for (;;) {
        const auto order = page->nextOrder(30000);
        if (!order || !obey(app, *page, *order, true)) break;
      }
    } else {
      // Real time: the session begins in the frame that finds the level in; the hub's orders are taken
      // between frames.
      std::function<void()> pump = [&] {
        if (!page && levelIn()) begin();
        if (page) {
          while (const auto order = page->nextOrder(0))
            if (!obey(app, *page, *order, false)) app.exit(0);
          if (!page->connected()) app.exit(0);
        }
        if (late()) app.exit(page ? 0 : 3);
        platform::app::TimerQueue::instance().callLater(pump);
      };
      pump();
      code = app.run();
    }
    world->multiplayer = nullptr;
    mpc->cleanup();
    std::error_code ignored;
    fs::remove_all(run, ignored);
    return code;
  } catch (const std::exception& e) {
    std::cerr << "session-launcher: " << e.what() << "\n";
  }
  return 3;
}
