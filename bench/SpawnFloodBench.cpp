// Steps of a client that hosts a level of 100 falling crates, clean and while one linked peer sends it 10,000 spawn
// requests a second (167 a step), over ten seconds of play. The peer's spawns are bounded a second and in the
// entities it keeps, so what the flood adds is the decoding of its messages: a fraction of a millisecond a step,
// against the 16.7 ms of a step at 60 Hz, where the frame rate of a run stays. "crates" is the level's entity
// count at the end (the 100 placed and what the peer was let keep), "frames" the logic frames run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "../fuzz/HeadlessGame.hpp"
#include "CrateField.hpp"
#include "base/RunState.hpp"
#include "base/zbits/Serializer.hpp"
#include "game/Level.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/system/Hash.hpp"
#include "server/HostController.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "server/PeerMsg.hpp"
#include "server/SerialClasses.hpp"

namespace {

const bool serialClassesRegistered = (server::registerSerialClasses(), true);
constexpr std::int32_t kLevel = 300;
constexpr int kCrates = 100;
constexpr int kFrames = 600;

std::string gameRecord() {
  return R"({"game": {"id": 42, "name": "Flood", "gridSize": 32, "width": 64, "height": 64, "gravityY": 12,
  "zembrix_version": 2, "max_players": 2, "entity_classes": [{"id": 2, "name": "Crate", "collides": true,
  "solid": true, "moves": true, "gravity": true, "collider": "rectangle", "layer": 1, "persistence": "none",
  "replication_policy": 1}], "levels": [{"id": 300, "name": "Crates", "ordinal": 1}]}})";
}

// A page that takes every call and answers none.
struct QuietPage : platform::app::PageBridge::Host {
  platform::Dynamic call(const std::string&, const platform::app::PageBridge::Args&) override { return {}; }
  void addCallback(const std::string&, platform::app::PageBridge::Callback) override {}
};

void BM_HostFrameUnderSpawnFlood(benchmark::State& state) {
  const int perFrame = static_cast<int>(state.range(0)) / 60;
  static fuzz::QuietTrace quiet;
  static fuzz::HeadlessGame game{gameRecord()};
  static const bool written = [] {
    game.package.install();
    util::Config().load();
    game.package.write(fuzz::HeadlessGame::answerFile("entity", kLevel, "for_level"), bench::crateRecords(kCrates, 10));
    return true;
  }();
  (void)written;
  game.run(15, [](game::World& world) { world.play(); }, [&](game::World& world) {
    // Playing, as after the start-up's transition: the level steps its space and its entities.
    RunState::startupComplete = true;
    RunState::mode = RunState::PLAY_MODE;
    platform::app::PageBridge::install(std::make_shared<QuietPage>());
    auto mpc = std::make_shared<server::MultiplayerController>();
    world.multiplayer = mpc;
    mpc->peerController = std::make_shared<server::PeerController>(server::RtcConnectionInfo{});
    mpc->fsm.send(server::MPStateEvents::CONNECT);
    mpc->fsm.send(server::MPStateEvents::CONNECTED);
    const auto links = mpc->peerController;
    links->p2pPeers = {"u1"};
    auto& hc = *links->hostController;
    if (hc.fsm.inState({model::kindOf<server::Peer>()})) hc.fsm.send(server::StateEvents::ELECT);
    if (!hc.get_isHost()) hc.fsm.send(server::StateEvents::HOST);
    zbits::Serializer writer;
    server::PeerMsg request(server::PeerMsg::SPAWN_REQ);
    request.levelId = game::World::currentLevelId;
    request.data = writer.serialize(std::make_shared<server::PeerMsgSpawnReq>(2, 300, 50, 0));
    const std::string text = platform::system::base64Encode(writer.serialize(std::make_shared<server::PeerMsg>(request)));
    const auto level = game::World::currentLevel();
    if (!mpc->isHost() || !level) state.SkipWithError("no hosting session in the crate level");
    const std::int32_t firstFrame = game::World::frame;
    for (auto _ : state) {
      for (int i = 0; i < perFrame; ++i) links->onPeerMsg(text, "u1");
      game.step(1);
    }
    state.counters["frames"] = static_cast<double>(game::World::frame - firstFrame);
    state.counters["crates"] = level ? static_cast<double>(level->entities.size()) : 0;
    mpc->disconnect();
    world.multiplayer = nullptr;
    quiet.drop();
  });
}
BENCHMARK(BM_HostFrameUnderSpawnFlood)->Arg(0)->Arg(10000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace
