// A session of a playing level on the loopback page, with a signalling hub that lies: it names peers nobody can
// reach, reports links to peers it never named, and lets a linked peer flood the host with spawn requests. The
// frames keep coming, the dials back off, every refusal is traced once, and the trace stays bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SessionLevel.hpp"
#include "base/Limits.hpp"
#include "model/User.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Clock.hpp"
#include "server/HostController.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "server/SignalServer.hpp"
#include "support/LoopbackPage.hpp"

namespace hostile_peers {

using platform::Dynamic;
using platform::app::PageBridge;
using server::PeerMsg;

// Generous: a mended run takes a fraction of it; a faulty one is stopped here rather than filling the disk.
constexpr auto kWallCap = std::chrono::seconds(90);

// The level's pawn and shared classes of SessionLevel, its recording page traded for the loopback page.
class HostilePeers : public session_level::SessionLevel {
 protected:
  void SetUp() override {
    SessionLevel::SetUp();
    session.reset();
    model::User::id = 5;  // peer id u5_...: peers u1_... are this client's to dial
    platform::system::Clock::setManual(true);
    page = pagetest::LoopbackPage::install(hub);
    mpc = std::make_shared<server::MultiplayerController>();
    world->multiplayer = mpc;
    mpc->peerController = std::make_shared<server::PeerController>(server::RtcConnectionInfo{});
    mpc->fsm.send(server::MPStateEvents::CONNECT);
    mpc->fsm.send(server::MPStateEvents::CONNECTED);
    links = mpc->peerController;
    links->connect();
    me = links->signalServer->localUser();
    mpc->addPawnSpec({player, 64, 96, 7, level->id, "P7"});
    mpc->onLevelLoaded();
    frame();  // the channel's answer
  }
  void TearDown() override {
    world->multiplayer = nullptr;
    platform::system::Clock::setManual(false);
    model::User::resetStatics();
    SessionLevel::TearDown();
  }

  // One frame of the running program: the page's answers, the level's step and the session's.
  void frame() {
    platform::system::Clock::advance(1000.0 / 60);
    platform::app::TimerQueue::instance().runDue();
    frames(1);
    mpc->think();
  }
  // Bytes of trace so far, counted as they come.
  std::size_t traceBytes() {
    const auto& records = trace.records();
    for (; counted_ < records.size(); ++counted_) bytes_ += records[counted_].text().size() + 1;
    return bytes_;
  }
  void hostileSignal(const Dynamic& message) {
    PageBridge::post("onWebsocketMsg", {Dynamic(platform::dynamic::Json::stringify(message))});
  }
  std::string peerId(int i) const { return "u1_" + std::to_string(100000 + i); }
  // Copies of other clients' pawns in the level.
  std::size_t pawnCopies() const {
    std::size_t n = 0;
    for (const auto& e : level->entities) n += e->entityClass == player && !e->isMine;
    return n;
  }
  std::size_t crates() const {
    std::size_t n = 0;
    for (const auto& e : level->entities) n += e->entityClass == crate;
    return n;
  }
  void becomeHost() {
    auto& hc = *links->hostController;
    if (hc.fsm.inState({model::kindOf<server::Peer>()})) hc.fsm.send(server::StateEvents::ELECT);
    if (!hc.get_isHost()) hc.fsm.send(server::StateEvents::HOST);
  }

  std::shared_ptr<hubtest::SignalHub> hub = std::make_shared<hubtest::SignalHub>();
  std::shared_ptr<pagetest::LoopbackPage> page;
  std::shared_ptr<server::PeerController> links;
  std::string me;

 private:
  std::size_t counted_ = 0, bytes_ = 0;
};

// Peers the channel names that no dial reaches are redialled with a growing wait: over ten seconds each is
// dialled a dozen times at most, not every frame, and the trace grows with the peers, not with the frames.
TEST_F(HostilePeers, UnreachablePeersAreRedialledWithAGrowingWaitAndABoundedTrace) {
  for (const int count : {1, 5000}) {
    SCOPED_TRACE(std::to_string(count) + " unreachable peers");
    auto users = Dynamic::list();
    for (int i = 0; i < count; ++i) users.push(Dynamic::record({{"uuid", Dynamic(peerId(i) + "_" + std::to_string(count))}}));
    const std::size_t traceBefore = traceBytes();
    const int dialsBefore = page->count("rtcXirsys.connectPeer");
    hostileSignal(Dynamic::record({{"type", Dynamic("peers")}, {"peers", users}}));
    const std::size_t traceBound = static_cast<std::size_t>(count) * 1024 + 64 * 1024;
    constexpr int kFrames = 600;  // ten seconds
    const auto start = std::chrono::steady_clock::now();
    int ran = 0;
    for (; ran < kFrames; ++ran) {
      frame();
      if (traceBytes() - traceBefore > traceBound || std::chrono::steady_clock::now() - start > kWallCap) break;
    }
    ASSERT_EQ(ran, kFrames) << "stopped with " << traceBytes() - traceBefore << " bytes of trace";
    const int dials = page->count("rtcXirsys.connectPeer") - dialsBefore;
    // Doubling from one frame to 240: 1 + 2 + ... + 128 covers 255 frames in 9 dials, then one each 240.
    EXPECT_GE(dials, count * 8) << "the redial is kept";
    EXPECT_LE(dials, count * 12);
    EXPECT_LE(traceBytes() - traceBefore, traceBound);
    EXPECT_TRUE(links->p2pPeers.empty());
    EXPECT_EQ(links->redialsWaiting(), static_cast<std::size_t>(count));
    // A peer that leaves the channel is dialled no more.
    hostileSignal(Dynamic::record({{"type", Dynamic("leave")}, {"from", Dynamic(peerId(0) + "_" + std::to_string(count))}}));
    frame();
    for (int i = 0; i < 300; ++i) frame();
    EXPECT_LE(page->count("rtcXirsys.connectPeer") - dialsBefore - dials, 2 * (count - 1));
    // The rest leave too, for the next case.
    for (int i = 1; i < count; ++i)
      hostileSignal(Dynamic::record({{"type", Dynamic("leave")}, {"from", Dynamic(peerId(i) + "_" + std::to_string(count))}}));
    frame();
  }
}

// Links the hub reports for peers it never named, or beyond the game's player count, are refused with one trace
// each, and nothing those peers send makes pawn copies.
TEST_F(HostilePeers, LinksOfPeersTheChannelNeverNamedOrBeyondThePlayerCountAreRefused) {
  const struct {
    const char* name;
    int maxPlayers;
    int named;    // peers the channel names (real clients of the hub, which link)
    int unnamed;  // links the hub reports for peers it never named
    std::size_t linked;
  } cases[] = {
      {"500 unnamed, one player", 1, 0, 500, 0},
      {"3 named, one player", 1, 3, 0, 0},
      {"5 named and 50 unnamed, three players", 3, 5, 50, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world->set_maxPlayers(c.maxPlayers);
    std::vector<std::unique_ptr<pagetest::ScriptedPeer>> peers;
    std::vector<std::string> ids;
    trace.clear();
    for (int i = 0; i < c.named; ++i) {
      ids.push_back(std::string("u1_n") + std::to_string(i) + "_" + c.name);
      peers.push_back(std::make_unique<pagetest::ScriptedPeer>(hub, ids.back()));
      peers.back()->join();
    }
    for (int i = 0; i < c.unnamed; ++i) {
      ids.push_back(std::string("u1_x") + std::to_string(i) + "_" + c.name);
      PageBridge::post("onPeerConnect", {Dynamic(ids.back())});
    }
    frame();
    // Every one of them, linked or not, says it is in the level, twice, and spawns a pawn.
    pagetest::ScriptedPeer writer(hub, "writer");
    for (int round = 0; round < 2; ++round) {
      for (const std::string& id : ids) {
        PeerMsg inLevel = writer.envelope(PeerMsg::EVENT, std::make_shared<server::PeerMsgEvent>(server::PeerMsgEvent::IN_LVL, level->id));
        inLevel.levelId = game::World::currentLevelId;
        PageBridge::post("onPeerMsg", {Dynamic(platform::system::base64Encode(writer.serializer.serialize(std::make_shared<PeerMsg>(inLevel)))), Dynamic(id)});
        PeerMsg spawn = writer.envelope(PeerMsg::SPAWN, std::make_shared<server::PeerMsgSpawn>(player->get_id(), -9, true, 64, 96));
        spawn.levelId = game::World::currentLevelId;
        PageBridge::post("onPeerMsg", {Dynamic(platform::system::base64Encode(writer.serializer.serialize(std::make_shared<PeerMsg>(spawn)))), Dynamic(id)});
      }
      frame();
    }
    EXPECT_EQ(links->p2pPeers.size(), c.linked);
    EXPECT_LE(mpc->levelPeers.size(), c.linked);
    // Each linked peer has its placed pawn and its run-time one copied, no one else.
    EXPECT_EQ(pawnCopies(), 2 * c.linked);
    const std::size_t refused = ids.size() - c.linked;
    EXPECT_EQ(traced("refused:") + traced("dropped, from:"), refused);
    // One line for each refused peer, however often it tried.
    for (const std::string& id : ids) {
      if (std::find(links->p2pPeers.begin(), links->p2pPeers.end(), id) != links->p2pPeers.end()) continue;
      std::size_t lines = 0;
      for (const auto& m : trace.messages())
        lines += m.find(id) != std::string::npos && (m.find("refused") != std::string::npos || m.find("dropped") != std::string::npos);
      EXPECT_EQ(lines, 1u) << id;
    }
    // Gone again, for the next case.
    for (auto& p : peers) p->leave();
    frame();
    for (const std::string& id : ids) mpc->removeLevelPeer(id), mpc->despawnPawns(id);
  }
}

// Ten thousand spawn requests a second from one linked peer, to this client as a plain peer and as the host:
// the frames keep coming, the crates made stay within the peer's spawns a second, and the refusals take a line
// or two a second.
TEST_F(HostilePeers, ASpawnFloodIsBoundedPerPeerAndSecond) {
  pagetest::ScriptedPeer flooder(hub, "u1_flood");
  flooder.join();
  for (int i = 0; i < 10 && links->p2pPeers.empty(); ++i) frame();
  ASSERT_EQ(links->p2pPeers, std::vector<std::string>{"u1_flood"});
  auto request = flooder.envelope(PeerMsg::SPAWN_REQ, std::make_shared<server::PeerMsgSpawnReq>(crate->get_id(), 100, 50, 0));
  request.levelId = game::World::currentLevelId;
  const std::string text = flooder.text(request);
  for (const bool host : {false, true}) {
    SCOPED_TRACE(host ? "host" : "peer");
    if (host) becomeHost();
    ASSERT_EQ(mpc->isHost(), host);
    const std::size_t cratesBefore = crates();
    trace.clear();
    constexpr int kSeconds = 10;
    constexpr int kPerFrame = 10000 / 60 + 1;
    const auto start = std::chrono::steady_clock::now();
    int ran = 0;
    for (; ran < kSeconds * 60 && std::chrono::steady_clock::now() - start < kWallCap; ++ran) {
      for (int i = 0; i < kPerFrame; ++i) flooder.sendText(text, me);
      if (!host) flooder.send(flooder.envelope(PeerMsg::HOST_PING), me, false);  // the flooder hosts
      frame();
      if (crates() - cratesBefore > static_cast<std::size_t>(core::limits::PEER_ENTITIES.max) ||
          trace.records().size() > 10000)
        break;
    }
    EXPECT_EQ(ran, kSeconds * 60);
    const std::size_t made = crates() - cratesBefore;
    EXPECT_EQ(made > 0, host);
    EXPECT_LE(made, static_cast<std::size_t>(core::limits::PEER_SPAWNS_PER_SECOND.max * (kSeconds + 1)));
    EXPECT_LE(made, static_cast<std::size_t>(core::limits::PEER_ENTITIES.max));
    // One refusal and one count a second.
    EXPECT_LE(traced("spawn refused") + traced("ignore spawn requests") + traced("refused in the last second"),
              static_cast<std::size_t>(2 * (kSeconds + 1)));
  }
}

// A line of a megabyte is cut, marked, and still one line.
TEST(TraceLines, ALongLineIsCutAndMarked) {
  platform::system::TraceCapture trace;
  TRACE("signal:" + std::string(1 << 20, 'x'));
  ASSERT_EQ(trace.records().size(), 1u);
  const std::string& m = trace.records()[0].message;
  EXPECT_LE(m.size(), platform::system::kMaxTraceMessage);
  EXPECT_NE(m.find("... (cut, 1048583 bytes)"), std::string::npos) << m.substr(m.size() - 60);
}

}  // namespace hostile_peers
