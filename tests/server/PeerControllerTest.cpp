#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/events/RtcEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "server/PeerController.hpp"
#include "server/SignalServer.hpp"
#include "support/EntitySupport.hpp"
#include "support/TestPageBridge.hpp"
#include "support/TestSession.hpp"
#include "util/NetworkDebugDraw.hpp"
#include "util/NetworkRegistry.hpp"
#include "widgets/components/Label.hpp"

namespace peer_links {

using platform::Dynamic;
using platform::system::TraceCapture;
using server::PeerController;
using server::PeerMsg;

int countOf(const TraceCapture& trace, const std::string& fragment) {
  const auto messages = trace.messages();
  return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
    return m.find(fragment) != std::string::npos;
  }));
}

// Peer links of a client signed in as user 5 (peer id u5_...), over a recording page, with the signalling
// channel open; the events they dispatch are logged as "type:peer".
class PeerControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model::User::id = 5;
    links = std::make_shared<PeerController>(server::RtcConnectionInfo{});
    links->connect();
    for (const char* type : {"complete", events::RtcEvent::P2P_CONNECT, events::RtcEvent::P2P_DISCONNECT}) {
      links->addEventListener(type, platform::events::Listener([this](platform::events::Event& e) {
                                const auto* rtc = dynamic_cast<events::RtcEvent*>(&e);
                                log.push_back(e.get_type() + (rtc ? ":" + rtc->peer : std::string()));
                              }));
    }
    page->calls.clear();
  }
  void TearDown() override { model::User::resetStatics(); }

  void signal(const std::string& json) { ASSERT_TRUE(page->invoke("onWebsocketMsg", {Dynamic(json)})); }
  // The peers dialled through the page, in order.
  std::vector<std::string> dialled() const {
    std::vector<std::string> out;
    for (const auto& c : page->calls)
      if (c.name == "rtcXirsys.connectPeer") out.push_back(c.args.at(0).asText());
    return out;
  }
  // The page text of an envelope, as the page hands it over.
  std::string text(std::int32_t type, std::int32_t levelId = 0) {
    PeerMsg msg(type);
    msg.levelId = levelId;
    return platform::system::base64Encode(writer.serialize(std::make_shared<PeerMsg>(msg)));
  }

  std::shared_ptr<pagetest::TestPageBridge> page = pagetest::TestPageBridge::install();
  std::shared_ptr<PeerController> links;
  std::vector<std::string> log;
  zbits::Serializer writer;
};

// The greater id dials, comparing bytes: u5_... dials u12_... although 12 is the larger number.
TEST_F(PeerControllerTest, TheGreaterIdDialsAndEachPeerIsKnownOnce) {
  const std::string me = links->signalServer->localUser();
  ASSERT_EQ(me.substr(0, 3), "u5_");
  signal(R"({"type":"join","from":"u12_AAAA"})");
  signal(R"({"type":"join","from":"u9_BBBB"})");
  signal(R"({"type":"join","from":"u12_AAAA"})");  // again: nothing
  EXPECT_EQ(dialled(), std::vector<std::string>{"u12_AAAA"});
  EXPECT_EQ(links->joinRank, std::nullopt);  // joins name later peers only

  page->calls.clear();
  signal(R"({"type":"peers","peers":[{"uuid":"u1_CCCC"},{"uuid":")" + me + R"("},{"uuid":"u7_DDDD"},{"uuid":"u1_CCCC"}]})");
  EXPECT_EQ(dialled(), std::vector<std::string>{"u1_CCCC"});
  // The peers the channel named on joining, each once and without us: this client's place in the join order.
  EXPECT_EQ(links->joinRank, std::optional<std::size_t>(2));
  // A join carrying our own id is kept and waited for, as the page sent it.
  signal(R"({"type":"join","from":")" + me + R"("})");
  EXPECT_EQ(dialled(), std::vector<std::string>{"u1_CCCC"});
  EXPECT_EQ(links->signalPeers, (std::vector<std::string>{"u12_AAAA", "u9_BBBB", "u1_CCCC", "u7_DDDD", me}));
  EXPECT_EQ(util::NetworkDebugDraw::get_instance()->peers->get_text(), "Peers: sig: 5 p2p:0");

  TraceCapture trace;
  signal(R"({"type":"message","from":"u1_CCCC"})");
  signal(R"({"type":"hello","from":"u1_CCCC"})");
  EXPECT_EQ(countOf(trace, "Ingore signal message"), 1);
  EXPECT_EQ(countOf(trace, "ERROR: unexpected event type on signal connect:hello"), 1);
  EXPECT_EQ(links->signalPeers.size(), 5u);
  signal(R"({"type":"peers","peers":[]})");  // named again: the place stays
  EXPECT_EQ(links->joinRank, std::optional<std::size_t>(2));
}

TEST_F(PeerControllerTest, LinksStaySortedAndEachCompletesOnce) {
  for (const char* peer : {"u9_A", "u1_B", "u5_C"}) signal(std::string(R"({"type":"join","from":")") + peer + "\"}");
  for (const char* peer : {"u9_A", "u1_B", "u5_C", "u5_C"}) ASSERT_TRUE(page->invoke("onPeerConnect", {Dynamic(peer)}));
  EXPECT_EQ(links->p2pPeers, (std::vector<std::string>{"u1_B", "u5_C", "u9_A"}));
  EXPECT_EQ(log, (std::vector<std::string>{"complete", "p2pConnect:u9_A", "complete", "p2pConnect:u1_B", "complete",
                                           "p2pConnect:u5_C"}));

  // A closed link leaves the known peers alone; a "leave" removes the peer from both, even one never seen.
  signal(R"({"type":"join","from":"u1_B"})");
  log.clear();
  TraceCapture trace;
  page->invoke("onPeerDisconnect", {Dynamic("u9_A")});
  signal(R"({"type":"leave","from":"u1_B"})");
  signal(R"({"type":"leave","from":"u0_Z"})");
  EXPECT_EQ(links->p2pPeers, std::vector<std::string>{"u5_C"});
  EXPECT_EQ(links->signalPeers, (std::vector<std::string>{"u9_A", "u5_C"}));
  EXPECT_EQ(log, (std::vector<std::string>{"p2pDisconnect:u9_A", "p2pDisconnect:u1_B", "p2pDisconnect:u0_Z"}));
  EXPECT_EQ(countOf(trace, "ERROR: leaving user not found in SIGNAL peer list:u0_Z"), 1);
  EXPECT_EQ(countOf(trace, "ERROR: leaving user not found in P2P peer list:u0_Z"), 1);
}

// The dialling side redials a failed link one frame later, then after twice as many frames each time, for as long
// as the peer is in the channel; the first failure is traced, not every one.
TEST_F(PeerControllerTest, AFailedLinkIsRedialledByTheDiallingSideOnlyWithAGrowingWait) {
  signal(R"({"type":"join","from":"u1_A"})");
  signal(R"({"type":"join","from":"u7_B"})");
  page->calls.clear();
  TraceCapture trace;
  for (const char* peer : {"u1_A", "u7_B", "u1_A", "u0_gone"})
    ASSERT_TRUE(page->invoke("onPeerConnectFailed", {Dynamic(peer)}));
  EXPECT_TRUE(dialled().empty()) << "never from inside the page's report";
  EXPECT_EQ(countOf(trace, "wait for them to call me back..."), 1);
  EXPECT_EQ(countOf(trace, "so give up:u0_gone"), 1);
  EXPECT_EQ(links->signalPeers, (std::vector<std::string>{"u1_A", "u7_B"}));

  // Each failure reported in the frame after its dial: the waits are 1, 2, 4, 8 ... frames.
  std::vector<int> dialFrames;
  for (int frame = 1; frame <= 40; ++frame) {
    page->calls.clear();
    links->think(1.0 / 60);
    if (!dialled().empty()) {
      EXPECT_EQ(dialled(), std::vector<std::string>{"u1_A"});
      dialFrames.push_back(frame);
      ASSERT_TRUE(page->invoke("onPeerConnectFailed", {Dynamic("u1_A")}));
    }
  }
  EXPECT_EQ(dialFrames, (std::vector<int>{1, 3, 7, 15, 31}));
  EXPECT_EQ(countOf(trace, "P2P FAILED:u1_A"), 1);
  EXPECT_EQ(countOf(trace, "rtcXirsys.connectPeer:"), 0);

  // A link that opens ends the redial; a peer that left is dialled no more.
  ASSERT_TRUE(page->invoke("onPeerConnect", {Dynamic("u1_A")}));
  signal(R"({"type":"join","from":"u2_C"})");
  ASSERT_TRUE(page->invoke("onPeerConnectFailed", {Dynamic("u2_C")}));
  signal(R"({"type":"leave","from":"u2_C"})");
  page->calls.clear();
  for (int frame = 0; frame < 600; ++frame) links->think(1.0 / 60);
  EXPECT_TRUE(dialled().empty());
  EXPECT_EQ(links->redialsWaiting(), 0u);
}

TEST_F(PeerControllerTest, TrafficIsCountedAndReportedAfterMoreThanASecond) {
  for (const char* peer : {"u1", "u2", "u3"}) {
    signal(std::string(R"({"type":"join","from":")") + peer + "\"}");
    links->onPeerConnect(peer);
  }
  const platform::system::Bytes thirty(30, 0x41);
  links->sendSerializedPeerMsg(thirty, false);
  EXPECT_EQ(links->outBytes, 90);
  links->sendSerializedPeerMsg(thirty, true, "u2");
  EXPECT_EQ(links->outBytes, 120);
  links->onPeerMsg(std::string(40, 'A'), "u2");  // counted, though no envelope
  EXPECT_EQ(links->inBytes, 40);

  // Frames of 0.3 s: reported and cleared on the fourth (1.2 s), and again on the eighth.
  std::vector<int> clearedAt;
  const auto& overlay = util::NetworkDebugDraw::get_instance();
  for (int frame = 1; frame <= 8; ++frame) {
    links->outBytes += 1;
    links->think(0.3);
    if (links->outBytes == 0) clearedAt.push_back(frame);
    if (frame == 4) {
      EXPECT_EQ(overlay->io->get_text(), "I/O: 0.32Kb in, 0.992Kb out");  // 40 and 124 bytes
    }
  }
  EXPECT_EQ(clearedAt, (std::vector<int>{4, 8}));
  EXPECT_EQ(overlay->io->get_text(), "I/O: 0Kb in, 0.032Kb out");
  EXPECT_EQ(links->inBytes, 0);
  EXPECT_EQ(links->ioTime, 0);
}

// Bad page text is dropped with one trace and the links go on.
TEST_F(PeerControllerTest, TextThatIsNoEnvelopeIsDroppedWithOneTrace) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"no Base64", "%%%"},
      {"Base64 cut short", "QUJDR"},
      {"bytes that are no envelope", platform::system::base64Encode(std::string("\x07\x01\x02", 3))},
      {"an envelope cut short", text(PeerMsg::EVENT).substr(0, 4)},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TraceCapture trace;
    ASSERT_TRUE(page->invoke("onPeerMsg", {Dynamic(c.text), Dynamic("u1")}));
    EXPECT_EQ(trace.messages().size(), 1u);
    EXPECT_TRUE(links->pendingMessages.empty());
  }
  page->invoke("onPeerMsg", {Dynamic(text(PeerMsg::EVENT)), Dynamic("u1")});
  EXPECT_EQ(links->pendingMessages.size(), 1u);

  // Callbacks with missing or non-text arguments are traced and ignored.
  using Args = pagetest::TestPageBridge::Args;
  const std::pair<const char*, Args> calls[] = {
      {"onPeerMsg", {}}, {"onPeerMsg", {Dynamic("x")}}, {"onPeerMsg", {Dynamic(3), Dynamic("u1")}},
      {"onPeerConnect", {}}, {"onPeerConnect", {Dynamic(3)}}, {"onPeerDisconnect", {Dynamic()}},
  };
  for (const auto& [name, args] : calls) {
    TraceCapture trace;
    page->invoke(name, args);
    EXPECT_EQ(trace.messages().size(), 1u) << name << " " << args.size();
    EXPECT_EQ(countOf(trace, "ERROR - page callback"), 1) << name;
  }
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(links->p2pPeers.empty());
}

TEST_F(PeerControllerTest, EarlyMessagesWaitUpToTheCapAndOthersLevelsAreIgnored) {
  // Without a level every message is taken.
  links->onPeerMsg(text(PeerMsg::EVENT, 299), "u1");
  ASSERT_EQ(links->pendingMessages.size(), 1u);
  links->pendingMessages.clear();

  game::World::get_instance()->set_level(game::Level::create());
  game::World::currentLevelId = 300;
  TraceCapture trace;
  links->onPeerMsg(text(PeerMsg::EVENT, 299), "u1");
  EXPECT_EQ(countOf(trace, "Ignore messages from level:299"), 1);
  EXPECT_TRUE(links->pendingMessages.empty());

  for (std::size_t i = 0; i <= PeerController::MAX_PENDING_MESSAGES; ++i)
    links->onPeerMsg(text(PeerMsg::EVENT, 300), "u" + std::to_string(i));
  EXPECT_EQ(links->pendingMessages.size(), PeerController::MAX_PENDING_MESSAGES);
  EXPECT_EQ(links->pendingMessages.front().peer, "u1");  // the oldest went
  EXPECT_EQ(links->pendingMessages.back().peer, "u" + std::to_string(PeerController::MAX_PENDING_MESSAGES));
  EXPECT_EQ(countOf(trace, "the oldest dropped"), 1);

  // With a handler the message is handed straight on.
  std::vector<std::string> handled;
  links->peerMsgHandler = [&](const PeerMsg& msg, const std::string& peer) {
    handled.push_back(peer + ":" + std::to_string(msg.msgType));
  };
  links->onPeerMsg(text(PeerMsg::EVENT, 300), "u2");
  EXPECT_EQ(handled, std::vector<std::string>{"u2:10"});
}

TEST_F(PeerControllerTest, ANewPeerGetsTheSpawnsAndOnlyOurOwnPawnsAreMarked) {
  links->dynamicSpawnList.push_back(std::make_shared<server::PeerMsgSpawn>(4, 17, true, 10, 20));
  const auto cls = core::EntityClass::create(1);
  const auto mine = testsupport::entityOf(cls, 1);
  const auto theirs = testsupport::entityOf(cls, 2);
  mine->isMine = true;
  auto& registry = util::NetworkRegistry::get_instance();
  registry->pawnEntities = {mine, theirs};
  links->sendFullGameState("u2");
  ASSERT_EQ(page->count("rtcXirsys.sendP2P"), 1);
  const auto call = *std::find_if(page->calls.begin(), page->calls.end(),
                                  [](const auto& c) { return c.name == "rtcXirsys.sendP2P"; });
  EXPECT_EQ(call.args.at(1).asText(), "u2");
  EXPECT_TRUE(call.args.at(2).asBool());
  const auto bytes = platform::system::base64Decode(pagetext::urlDecode(call.args.at(0).asText()));
  ASSERT_TRUE(bytes);
  const auto msg = writer.unserialize<PeerMsg>(*bytes);
  ASSERT_TRUE(msg && msg->data);
  EXPECT_EQ(msg->msgType, PeerMsg::SPAWN);
  const auto spawn = writer.unserialize<server::PeerMsgSpawn>(*msg->data);
  EXPECT_EQ(spawn->entityId, 17);
  EXPECT_TRUE(mine->netStateDirty);
  EXPECT_FALSE(theirs->netStateDirty);
}

// A page that calls back after the links are gone reaches nothing.
TEST_F(PeerControllerTest, CallbacksOutlivingTheLinksDoNothing) {
  links.reset();
  TraceCapture trace;
  EXPECT_TRUE(page->invoke("onPeerConnect", {Dynamic("u1")}));
  EXPECT_TRUE(page->invoke("onPeerMsg", {Dynamic(text(PeerMsg::EVENT)), Dynamic("u1")}));
  EXPECT_TRUE(page->invoke("onWebsocketMsg", {Dynamic(R"({"type":"join","from":"u1"})")}));
  EXPECT_TRUE(trace.messages().empty());
  EXPECT_TRUE(log.empty());
}

TEST_F(PeerControllerTest, DisconnectClosesTheLinksThroughThePage) {
  links->disconnect();
  EXPECT_EQ(page->callNames(), std::vector<std::string>{"rtcXirsys.disconnect"});
}

}  // namespace peer_links
