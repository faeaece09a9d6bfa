// One entity-state message of 1,000 moving shared crates, host to peer over the page, in one process: the host's
// sendState collects the rows and encodes them, the page takes the Base64 text, and the peer links decode it
// and apply it to the crates (this client follows the host, so the rows are taken). The crates move between
// messages, outside the timing. "bytes" is the envelope before Base64 (the format's bound is 24 a row plus the
// header: at most 24,100). BM_StateColumnsMsgpack packs and unpacks the same five columns with msgpack-c
// (`scripts/deps.sh bench`) for comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../fuzz/HeadlessGame.hpp"
#include "CrateField.hpp"
#include "base/zbits/Serializer.hpp"
#include "core/Entity.hpp"
#include "core/IPhysics.hpp"
#include "game/Level.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/system/Hash.hpp"
#include "server/HostController.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "server/PeerMsg.hpp"
#include "server/SerialClasses.hpp"
#include "support/PageText.hpp"
#include "util/NetworkRegistry.hpp"

#ifdef MOBRA_HAVE_MSGPACK
#include <msgpack.hpp>
#endif

namespace {

constexpr int kCrates = 1000;

// As the program does at start-up, before any serializer is made.
const bool serialClassesRegistered = (server::registerSerialClasses(), true);
constexpr std::int32_t kLevel = 300;

std::string gameRecord() {
  return R"({"game": {"id": 42, "name": "Bench", "gridSize": 32, "width": 64, "height": 64, "gravityY": 0,
  "zembrix_version": 2, "entity_classes": [{"id": 2, "name": "Crate", "collides": true, "solid": true,
  "moves": true, "collider": "rectangle", "layer": 1, "persistence": "none", "replication_policy": 1}],
  "levels": [{"id": 300, "name": "Crates", "ordinal": 1}]}})";
}

// A 40 × 25 field of crates, one cell apart, all far enough out for five-byte coordinates: with their turned
// pictures every row takes the format's worst case of 24 bytes.
std::string crateRecords() { return bench::crateRecords(kCrates, 40); }

// The page: keeps the last text broadcast, URL-decoded as the page hands it to the receiver.
struct LoopbackPage : platform::app::PageBridge::Host {
  platform::Dynamic call(const std::string& name, const platform::app::PageBridge::Args& args) override {
    if (name != "rtcXirsys.broadcastP2P" || args.empty()) return {};
    const std::string& sent = args[0].asText();
    text = pagetext::urlDecode(sent);
    return {};
  }
  void addCallback(const std::string&, platform::app::PageBridge::Callback) override {}
  std::string text;
};

struct Fixture {
  Fixture() {
    game.package.install();
    util::Config().load();  // the answer's name holds the services address
    game.package.write(fuzz::HeadlessGame::answerFile("entity", kLevel, "for_level"), crateRecords());
    game.package.install();
  }
  fuzz::HeadlessGame game{gameRecord()};
};

// Runs `body` with a session in the loaded crate level: a peer that follows host "h", a host state of its own to
// collect with, and the page.
template <class Body>
void inSession(benchmark::State& state, Body body) {
  static fuzz::QuietTrace quiet;
  static Fixture fixture;
  fixture.game.run(15, [](game::World& world) { world.play(); }, [&](game::World& world) {
    auto page = std::make_shared<LoopbackPage>();
    platform::app::PageBridge::install(page);
    auto mpc = std::make_shared<server::MultiplayerController>();
    world.multiplayer = mpc;
    mpc->peerController = std::make_shared<server::PeerController>(server::RtcConnectionInfo{});
    mpc->fsm.send(server::MPStateEvents::CONNECT);
    mpc->fsm.send(server::MPStateEvents::CONNECTED);
    const auto links = mpc->peerController;  // connecting may have made the links anew
    const auto& registry = util::NetworkRegistry::get_instance();
    if (!links || registry->sharedEntities.size() != kCrates) {
      state.SkipWithError(("the crate level did not load: " + std::to_string(registry->sharedEntities.size())).c_str());
    } else {
      mpc->levelPeers = {"h"};
      links->p2pPeers = {"h"};
      links->hostController->onConnected();
      links->hostController->recievePing("h");
      body(*links, *page, registry->sharedEntities);
    }
    mpc->disconnect();
    world.multiplayer = nullptr;
    quiet.drop();
  });
}

// Every crate one pixel right on even messages and back on odd ones, turned past 127 degrees.
void move(const std::vector<std::weak_ptr<core::Entity>>& crates, std::int64_t n) {
  const double dx = n % 2 == 0 ? 1 : -1;
  for (const auto& weak : crates)
    if (const auto e = weak.lock(); e && e->physics) {
      const auto pos = e->physics->get_pos();
      e->physics->moveTo(pos.x + dx, pos.y);
      e->physics->set_rot(200 + dx);
      e->physics->setAngularVelocity(0.5);
    }
}

void BM_StateHostToPeer(benchmark::State& state) {
  inSession(state, [&](server::PeerController& links, LoopbackPage& page,
                       const std::vector<std::weak_ptr<core::Entity>>& crates) {
    server::Host host;  // the host's collecting half, while this client's election stays a peer
    auto& hc = *links.hostController;
    std::int64_t n = 0;
    std::size_t bytes = 0;
    // The first state after the level's start only starts the peer's clock (a long gap); the rest apply.
    host.sendState(hc);
    links.onPeerMsg(page.text, "h");
    for (auto _ : state) {
      state.PauseTiming();
      move(crates, n++);
      game::World::frame += 2;  // one state every other frame: each is applied
      state.ResumeTiming();
      host.sendState(hc);
      links.onPeerMsg(page.text, "h");
      state.PauseTiming();
      if (const auto envelope = platform::system::base64Decode(page.text)) bytes = envelope->size();
      state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    const auto& applied = game::World::get_instance()->multiplayer->lastPeerFrame;
    if (const auto it = applied.find("h"); it == applied.end() || it->second != game::World::frame)
      state.SkipWithError("the peer did not apply the last state");
    if (bytes > 24100) state.SkipWithError("a state message is over 24,100 bytes");
  });
}
BENCHMARK(BM_StateHostToPeer)->Unit(benchmark::kMillisecond);

// The rows of one collected state through the binary serializer alone, encoded and decoded: the counterpart of
// the msgpack run below.
void BM_StateColumnsZbits(benchmark::State& state) {
  inSession(state, [&](server::PeerController&, LoopbackPage&,
                       const std::vector<std::weak_ptr<core::Entity>>& crates) {
    move(crates, 0);
    auto rows = std::make_shared<server::PeerMsgState>();
    for (const auto& weak : crates)
      if (const auto e = weak.lock()) rows->appendState(*e);
    zbits::Serializer serializer;
    std::size_t bytes = 0;
    for (auto _ : state) {
      const auto encoded = serializer.serialize(rows);
      bytes = encoded.size();
      const auto out = serializer.unserialize<server::PeerMsgState>(encoded);
      benchmark::DoNotOptimize(out.get());
      if (!out || out->eid != rows->eid || out->r != rows->r) state.SkipWithError("round trip differs");
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["rows"] = static_cast<double>(rows->eid.size());
  });
}
BENCHMARK(BM_StateColumnsZbits)->Unit(benchmark::kMillisecond);

#ifdef MOBRA_HAVE_MSGPACK
// The same five columns of one collected state, packed as five arrays after the frame, then unpacked.
void BM_StateColumnsMsgpack(benchmark::State& state) {
  inSession(state, [&](server::PeerController&, LoopbackPage&,
                       const std::vector<std::weak_ptr<core::Entity>>& crates) {
    move(crates, 0);
    server::PeerMsgState rows;
    for (const auto& weak : crates)
      if (const auto e = weak.lock()) rows.appendState(*e);
    std::size_t bytes = 0;
    for (auto _ : state) {
      msgpack::sbuffer buffer;
      msgpack::packer<msgpack::sbuffer> pk(buffer);
      pk.pack_array(6);
      pk.pack(rows.f);
      for (const auto* column : {&rows.eid, &rows.x, &rows.y}) {
        pk.pack_array(static_cast<std::uint32_t>(column->size()));
        for (const std::int32_t v : *column) pk.pack(v);
      }
      pk.pack_array(static_cast<std::uint32_t>(rows.av.size()));
      for (const double v : rows.av) pk.pack(static_cast<float>(v));
      pk.pack_array(static_cast<std::uint32_t>(rows.r.size()));
      for (const std::int32_t v : rows.r) pk.pack(v);
      bytes = buffer.size();

      server::PeerMsgState out;
      const msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
      const msgpack::object_array& top = handle.get().via.array;
      out.f = top.ptr[0].as<std::int32_t>();
      auto ints = [&](std::vector<std::int32_t>& to, const msgpack::object& o) {
        to.reserve(o.via.array.size);
        for (std::uint32_t i = 0; i < o.via.array.size; ++i) to.push_back(o.via.array.ptr[i].as<std::int32_t>());
      };
      ints(out.eid, top.ptr[1]);
      ints(out.x, top.ptr[2]);
      ints(out.y, top.ptr[3]);
      for (std::uint32_t i = 0; i < top.ptr[4].via.array.size; ++i)
        out.av.push_back(top.ptr[4].via.array.ptr[i].as<float>());
      ints(out.r, top.ptr[5]);
      benchmark::DoNotOptimize(out.eid.data());
      if (out.eid != rows.eid || out.r != rows.r) state.SkipWithError("msgpack round trip differs");
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["rows"] = static_cast<double>(rows.eid.size());
  });
}
BENCHMARK(BM_StateColumnsMsgpack)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
