// The loopback page and the scripted hub that the session tests run on: the channel's "peers", "join" and
// "leave", links opened at both ends or failed as scripted, peer texts URL-decoded to linked receivers only,
// and every answer reaching the program on the main loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/events/RtcEvent.hpp"
#include "model/User.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/dynamic/Json.hpp"
#include "server/PeerController.hpp"
#include "server/PeerMsg.hpp"
#include "server/SignalServer.hpp"
#include "support/LoopbackPage.hpp"

namespace {

using platform::Dynamic;
using platform::app::PageBridge;

// The program's side as its callbacks see it: one log line per callback, "name arg arg".
struct ProgramLog {
  std::vector<std::string> lines;
  ProgramLog() {
    for (const char* name : {"shardInfo", "onWebsocketMsg", "onPeerMsg", "onPeerConnect", "onPeerConnectFailed",
                             "onPeerDisconnect"}) {
      PageBridge::addCallback(name, [this, name](const PageBridge::Args& args) {
        std::string line = name;
        for (const auto& a : args) line += " " + a.toText();
        lines.push_back(line);
        return Dynamic();
      });
    }
  }
  // What arrived in the last frame.
  std::vector<std::string> frame() {
    lines.clear();
    platform::app::TimerQueue::instance().runDue();
    return lines;
  }
};

struct LoopbackPageTest : ::testing::Test {
  std::shared_ptr<hubtest::SignalHub> hub = std::make_shared<hubtest::SignalHub>();
  std::shared_ptr<pagetest::LoopbackPage> page = pagetest::LoopbackPage::install(hub);
  ProgramLog program;

  void joinAs(const std::string& id) { PageBridge::call("rtcPubNub.signalConnect", 7, 2, id); }
};

TEST_F(LoopbackPageTest, TheChannelNamesPeersToAJoinerAndTheJoinerToTheOthers) {
  pagetest::ScriptedPeer a(hub, "u1");
  a.autoDial = false;
  a.join();
  EXPECT_EQ(a.signals, (std::vector<std::string>{"peers"}));

  joinAs("u5");
  EXPECT_TRUE(program.lines.empty()) << "answers wait for the main loop";
  EXPECT_EQ(program.frame(), (std::vector<std::string>{"shardInfo loopback",
                                                        R"(onWebsocketMsg {"peers":[{"uuid":"u1"}],"type":"peers"})"}));
  EXPECT_EQ(a.signals, (std::vector<std::string>{"peers", "join"}));
  EXPECT_EQ(page->peerId(), "u5");

  pagetest::ScriptedPeer b(hub, "u9");
  b.autoDial = false;
  b.join();
  EXPECT_EQ(program.frame(), (std::vector<std::string>{R"(onWebsocketMsg {"from":"u9","type":"join"})"}));
  EXPECT_EQ(hub->members(), (std::vector<std::string>{"u1", "u5", "u9"}));

  // A quitting peer closes its links and leaves the channel.
  b.dial("u5");
  program.frame();
  b.leave();
  EXPECT_EQ(program.frame(), (std::vector<std::string>{"onPeerDisconnect u9",
                                                        R"(onWebsocketMsg {"from":"u9","type":"leave"})"}));
  EXPECT_EQ(a.signals.back(), "leave");
  EXPECT_FALSE(hub->linked("u5", "u9"));
}

TEST_F(LoopbackPageTest, DialsOpenBothEndsOrFailAsScripted) {
  joinAs("u1");
  pagetest::ScriptedPeer peer(hub, "u5");  // the greater id dials
  hub->failDials("u5", "u1");
  peer.join();
  EXPECT_EQ(peer.failed, (std::vector<std::string>{"u1"}));
  EXPECT_FALSE(hub->linked("u1", "u5"));
  program.frame();

  peer.dial("u1");
  EXPECT_EQ(peer.connected, (std::vector<std::string>{"u1"}));
  EXPECT_EQ(program.frame(), (std::vector<std::string>{"onPeerConnect u5"}));

  // The program's own dial: to a member, and to nobody.
  PageBridge::call("rtcXirsys.connectPeer", "u5");
  PageBridge::call("rtcXirsys.connectPeer", "u404");
  EXPECT_EQ(program.frame(), (std::vector<std::string>{"onPeerConnect u5", "onPeerConnectFailed u404"}));

  // A cut link reports at both ends.
  hub->cut("u1", "u5");
  EXPECT_EQ(program.frame(), (std::vector<std::string>{"onPeerDisconnect u5"}));
  EXPECT_EQ(peer.disconnected, (std::vector<std::string>{"u1"}));
}

TEST_F(LoopbackPageTest, PeerTextsReachLinkedReceiversUrlDecoded) {
  joinAs("u1");
  pagetest::ScriptedPeer linkedPeer(hub, "u5");
  pagetest::ScriptedPeer unlinked(hub, "u7");
  unlinked.autoDial = false;
  linkedPeer.join();
  unlinked.join();
  program.frame();

  // The program's text goes out URL-encoded; the receiver decodes the envelope it carries.
  const server::PeerMsg msg = linkedPeer.envelope(server::PeerMsg::HOST_PING);
  PageBridge::call("rtcXirsys.broadcastP2P", linkedPeer.text(msg), false);
  ASSERT_EQ(linkedPeer.received.size(), 1u);
  EXPECT_EQ(linkedPeer.received[0].from, "u1");
  ASSERT_TRUE(linkedPeer.received[0].msg);
  EXPECT_EQ(linkedPeer.received[0].msg->msgType, server::PeerMsg::HOST_PING);
  EXPECT_TRUE(unlinked.received.empty());

  // To the program: the plain Base64 text, escapes undone; nothing crosses a missing link.
  linkedPeer.sendText("ab%2Bc%2Fd%3D%3D%zz%4", "u1");
  unlinked.sendText("x", "u1");
  EXPECT_EQ(program.frame(), (std::vector<std::string>{"onPeerMsg ab+c/d==%zz%4 u5"}));
  EXPECT_EQ(hub->droppedTexts, 1);

  // Functions the hub does not serve are kept by the page and ignored.
  PageBridge::call("setCursor", "hand");
  EXPECT_EQ(hub->ignoredCalls, 1);
  EXPECT_EQ(page->count("setCursor"), 1);
}

// The program's own peer links on the loopback page: a dial the page fails is redialled in a later frame, never
// from inside the failing call, after one frame and then twice as many each time, until the link opens; then
// envelopes cross in both directions.
TEST(LoopbackPageLinks, AFailedDialIsRedialledWithAGrowingWaitUntilTheLinkOpens) {
  struct SignedIn {
    SignedIn() { model::User::id = 5; }
    ~SignedIn() { model::User::resetStatics(); }
  } user;
  auto hub = std::make_shared<hubtest::SignalHub>();
  auto page = pagetest::LoopbackPage::install(hub);
  pagetest::ScriptedPeer peer(hub, "u1_A");  // the lower id: the program dials it
  peer.join();
  auto links = std::make_shared<server::PeerController>(server::RtcConnectionInfo{});
  int completed = 0;
  links->addEventListener("complete", platform::events::Listener([&](platform::events::Event&) { ++completed; }));
  links->connect();
  const std::string me = links->signalServer->localUser();
  hub->failDials(me, "u1_A", 3);

  auto& loop = platform::app::TimerQueue::instance();
  std::vector<int> dialsPerFrame;
  for (int frame = 0; frame < 10; ++frame) {
    const int before = page->count("rtcXirsys.connectPeer");
    loop.runDue();
    links->think(1.0 / 60);
    dialsPerFrame.push_back(page->count("rtcXirsys.connectPeer") - before);
  }
  // Frame 1 brings the channel's "peers" (the first dial); each failure arrives in the next frame and is
  // redialled 1, 2 and 4 frames later.
  EXPECT_EQ(dialsPerFrame, (std::vector<int>{1, 1, 0, 1, 0, 0, 0, 1, 0, 0}));
  EXPECT_TRUE(hub->linked(me, "u1_A"));
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(links->p2pPeers, (std::vector<std::string>{"u1_A"}));
  EXPECT_EQ(peer.connected, (std::vector<std::string>{me}));

  // Both ways: the program's broadcast reaches the peer, the peer's envelope waits in the links' queue (no
  // controller listens here).
  links->sendPeerMsg(server::PeerMsg(server::PeerMsg::HOST_PING), false);
  ASSERT_EQ(peer.of(server::PeerMsg::HOST_PING).size(), 1u);
  peer.send(peer.envelope(server::PeerMsg::ELECT_OK), me);
  loop.runDue();
  ASSERT_EQ(links->pendingMessages.size(), 1u);
  EXPECT_EQ(links->pendingMessages.front().peer, "u1_A");
  EXPECT_EQ(links->pendingMessages.front().msg.msgType, server::PeerMsg::ELECT_OK);
}

}  // namespace
