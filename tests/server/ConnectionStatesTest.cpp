/*
 * Exercises how the multiplayer controller moves between Connecting, Connected and Disconnected,
 * with a local HTTP server answering the RTC request and a recording bridge standing in for the
 * web page. connect() starts the fetch, and pumping delivers the reply, which either creates
 * peerController while the state stays Connecting or ends in Disconnected. Page callbacks such as
 * onPeerConnect then play the remote peers. Outcomes are judged by state, trace lines, the debug
 * label and the recorded page calls. Two tests send events straight to the state machine instead
 * of calling connect().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ServerTestSupport.hpp"
#include "game/World.hpp"
#include "net/NetTestSupport.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "support/RtcReply.hpp"
#include "support/TestPageBridge.hpp"
#include "support/TestServer.hpp"
#include "util/NetworkDebugDraw.hpp"
#include "widgets/components/Label.hpp"

namespace connection_states {

using platform::Dynamic;
using platform::system::TraceCapture;
using server::MultiplayerController;

std::string rtcLabel() { return util::NetworkDebugDraw::get_instance()->rtc->get_text(); }

// Counts messages, not occurrences: a message that holds the fragment twice still adds one.
int countOf(const TraceCapture& trace, const std::string& fragment) {
  const auto messages = trace.messages();
  return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
    return m.find(fragment) != std::string::npos;
  }));
}

class ConnectionStatesTest : public servertest::WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    RunState::gameId = 7;
    // status and body are read for each request, so a test can change them after SetUp as long as
    // it does so before connecting.
    http.route("/api" + rtctest::rtcPath(7),
                 [this](const nettest::Request&) { return nettest::Response{status, body, {}, false}; });
    configure(http.url("/api"));
    page = pagetest::TestPageBridge::install();
    mpc = std::make_shared<MultiplayerController>();
  }

  template <class S>
  bool in() const {
    return mpc->fsm.inState({model::kindOf<S>()});
  }
  // Connects and pumps until the reply has made the links or ended the attempt.
  void connectAndWait() {
    mpc->connect();
    // Both conditions are needed. A good reply sets peerController but stays in Connecting until a
    // link opens, while a failed one leaves Connecting without links. A peerController kept from
    // an earlier attempt would end the wait at once.
    ASSERT_TRUE(nettest::pumpUntil([&] { return mpc->peerController || !in<server::Connecting>(); }));
  }

  // Before the server, which answers from them on its own threads until it stops with the fixture.
  int status = 200;
  std::string body = rtctest::rtcReply(2);
  nettest::TestServer http;
  std::shared_ptr<pagetest::TestPageBridge> page;
  std::shared_ptr<MultiplayerController> mpc;
};

TEST_F(ConnectionStatesTest, AGoodReplyMakesLinksWithTheFirstSixRelaysAndTheFirstLinkConnects) {
  // Eight relays are offered so that the cut to six shows: relays 0 to 5 are expected below, 6 and
  // 7 are dropped.
  body = rtctest::rtcReply(8, "");  // no status counts as good
  mpc->connect();
  // Checked before any pumping, so the label has to be set by connect() itself and not by the
  // reply.
  EXPECT_EQ(rtcLabel(), "RTC: loadConnectionInfo");
  ASSERT_TRUE(nettest::pumpUntil([&] { return mpc->peerController || !in<server::Connecting>(); }));
  // The reply alone does not complete the connection; that takes the first open link.
  ASSERT_TRUE(in<server::Connecting>());
  ASSERT_TRUE(mpc->peerController);
  const auto requests = http.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");

  const auto& info = mpc->peerController->rtcConnectionInfo;
  EXPECT_EQ(info.signalToken, rtctest::signalToken());
  EXPECT_EQ(info.signalHost, rtctest::signalHost());
  ASSERT_EQ(info.iceServers.size(), 6u);
  const auto setICE = std::find_if(page->calls.begin(), page->calls.end(),
                                   [](const auto& c) { return c.name == "rtcXirsys.setICE"; });
  ASSERT_NE(setICE, page->calls.end());
  const Dynamic relays = setICE->args.at(0);
  ASSERT_EQ(relays.length(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(info.iceServers[i].urls, std::vector<std::string>{rtctest::relayUrl(i)});
    EXPECT_EQ(info.iceServers[i].username, rtctest::relayUser(i));
    const Dynamic relay = relays.at(i);
    EXPECT_EQ(relay.fields(), (std::vector<std::string>{"urls", "username", "credential"}));
    // urls is a list even when the relay has a single address.
    ASSERT_EQ(relay.field("urls").length(), 1u);
    EXPECT_EQ(relay.field("urls").at(0).asText(), rtctest::relayUrl(i));
    EXPECT_EQ(relay.field("credential").asText(), rtctest::relayCredential(i));
  }
  // The page joins the game's channel with the player count and the peer id; host and token stay here.
  const auto connect = std::find_if(page->calls.begin(), page->calls.end(),
                                    [](const auto& c) { return c.name == "rtcPubNub.signalConnect"; });
  ASSERT_NE(connect, page->calls.end());
  ASSERT_EQ(connect->args.size(), 3u);
  EXPECT_EQ(connect->args[0].asInt(), 7);
  EXPECT_EQ(connect->args[1].asInt(), game::World::get_instance()->get_maxPlayers());
  EXPECT_EQ(connect->args[2].asText().substr(0, 1), "u");

  // The first link completes the connection; the controller passes "complete" on once, after the change.
  std::vector<bool> connectedAtComplete;
  mpc->addEventListener("complete", platform::events::Listener([&](platform::events::Event&) {
                          connectedAtComplete.push_back(in<server::Connected>());
                        }));
  // Links are taken from the peers the channel names.
  for (const char* peer : {"u0_first", "u0_second"})
    ASSERT_TRUE(page->invoke("onWebsocketMsg", {Dynamic(std::string(R"({"type":"join","from":")") + peer + "\"}")}));
  ASSERT_TRUE(page->invoke("onPeerConnect", {Dynamic("u0_first")}));
  EXPECT_TRUE(in<server::Connected>());
  EXPECT_EQ(rtcLabel(), "RTC: connected");
  // Capturing starts after the first link, so the zero counts below speak for the second link
  // alone: it must not send the state machine another event.
  TraceCapture trace;
  page->invoke("onPeerConnect", {Dynamic("u0_second")});
  EXPECT_TRUE(in<server::Connected>());
  EXPECT_EQ(countOf(trace, "FSM>"), 0);
  EXPECT_EQ(countOf(trace, "invalid while in state"), 0);
  EXPECT_EQ(connectedAtComplete, std::vector<bool>{true});
}

// Every failed fetch says why, makes no links and ends in Disconnected.
TEST_F(ConnectionStatesTest, AFailedFetchEndsDisconnectedWithoutLinks) {
  // The first case fails with HTTP status 200, because the error is in the body; its reason also
  // reaches the label. The other three share the "info missing" label, whatever their trace says.
  const struct {
    const char* name;
    int status;
    std::string body;
    const char* why;  // the second trace, or null
    const char* label;
  } cases[] = {
      {"status error", 200, rtctest::rtcErrorReply("quota exceeded"), "ERROR - quota exceeded", "RTC: error:quota exceeded"},
      {"failure event", 500, R"({"error":"boom"})", nullptr, "RTC: error: info missing"},
      {"no turn_hosts", 200, R"({"signal_token":"t"})", nullptr, "RTC: error: info missing"},
      {"good status without relays", 200, R"({"turn_hosts":{"s":"ok"}})",
       "ERROR - RTC connection info without a relay list", "RTC: error: info missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    status = c.status;
    body = c.body;
    // A fresh controller starts each case without links or an old state. The page is shared
    // between cases, so its recorded calls are cleared as well.
    mpc = std::make_shared<MultiplayerController>();
    page->calls.clear();
    TraceCapture trace;
    connectAndWait();
    EXPECT_TRUE(in<server::Disconnected>());
    EXPECT_FALSE(mpc->peerController);
    EXPECT_EQ(countOf(trace, "ERROR - unable to fetch RTC connection info, abort"), 1);
    // The abort line itself contains "ERROR - ", so a case with a reason of its own counts 2 and
    // one without counts 1.
    EXPECT_EQ(countOf(trace, "ERROR - "), c.why ? 2 : 1);
    if (c.why) {
      EXPECT_EQ(countOf(trace, c.why), 1);
    }
    EXPECT_EQ(page->count("rtcXirsys.setICE"), 0);
    EXPECT_EQ(rtcLabel(), c.label);
  }
}

TEST_F(ConnectionStatesTest, LeavingDuringTheFetchOnlyTracesTheAbort) {
  TraceCapture trace;
  mpc->connect();
  // Leaves before the main loop is pumped, so the reply finds the controller already Disconnected
  // and must not create links.
  mpc->disconnect();
  EXPECT_TRUE(in<server::Disconnected>());
  ASSERT_TRUE(nettest::pumpUntil([&] { return trace.contains("connection aborted."); }));
  EXPECT_FALSE(mpc->peerController);
  EXPECT_EQ(page->count("rtcXirsys.setICE"), 0);
  EXPECT_EQ(page->count("rtcPubNub.signalConnect"), 0);

  // A new attempt asks again and is not disturbed by the old one.
  connectAndWait();
  EXPECT_TRUE(mpc->peerController);
  // One request from the abandoned attempt and one from the new one.
  EXPECT_EQ(http.count("/api" + rtctest::rtcPath(7)), 2);
}

// Peer messages that arrive before the connection completes are handed on in arrival order when it does; after
// the connection ends they wait again, and the links are closed.
// A page that notes how many trace lines came before each call, so that calls can be ordered among traces.
struct OrderedPage : pagetest::TestPageBridge {
  Dynamic call(const std::string& name, const Args& args) override {
    // Noted before the base class handles the call, so that tracesBefore[i] belongs to calls[i].
    // Without a trace attached the note is 0.
    tracesBefore.push_back(trace ? trace->records().size() : 0);
    return TestPageBridge::call(name, args);
  }
  // Not owned. It must be reset before the capture it points to goes out of scope.
  const TraceCapture* trace = nullptr;
  std::vector<std::size_t> tracesBefore;
};

TEST_F(ConnectionStatesTest, EarlyMessagesAreReplayedInOrderAndQueueAgainAfterTheEnd) {
  const auto ordered = std::make_shared<OrderedPage>();
  platform::app::PageBridge::install(ordered);
  page = ordered;
  // The links are made by hand with empty connection info, so this test needs no reply from the
  // server.
  mpc->peerController = std::make_shared<server::PeerController>(server::RtcConnectionInfo{});
  auto links = mpc->peerController;
  // The channel names the two peers whose links open later.
  links->connect();
  for (const char* peer : {"u3_a", "u1_b"})
    ASSERT_TRUE(page->invoke("onWebsocketMsg", {Dynamic(std::string(R"({"type":"join","from":")") + peer + "\"}")}));
  mpc->fsm.send(server::MPStateEvents::CONNECT);
  zbits::Serializer writer;
  // Builds a message in the form onPeerMsg takes here: a serialized PeerMsg as base64 text.
  // Without the second argument the message carries no data.
  const auto text = [&](std::int32_t type, std::optional<platform::system::Bytes> data = std::nullopt) {
    auto msg = std::make_shared<server::PeerMsg>(type);
    msg->data = std::move(data);
    return platform::system::base64Encode(writer.serialize(msg));
  };
  // Key presses 39 and 40.
  ASSERT_TRUE(page->invoke("onPeerMsg", {Dynamic(text(server::PeerMsg::KEYBOARD, platform::system::Bytes{1, 0, 0x46, 39, 0, 1})),
                                         Dynamic("u3_a")}));
  ASSERT_TRUE(page->invoke("onPeerMsg", {Dynamic(text(server::PeerMsg::KEYBOARD, platform::system::Bytes{1, 0, 0x46, 40, 0, 1})),
                                         Dynamic("u1_b")}));
  // The state is still Connecting, so both messages wait instead of being handled.
  ASSERT_EQ(links->pendingMessages.size(), 2u);

  TraceCapture trace;
  ordered->trace = &trace;
  page->calls.clear();
  // Cleared together with page->calls; clearing just one of them would break the pairing by index.
  ordered->tracesBefore.clear();
  mpc->fsm.send(server::MPStateEvents::CONNECTED);
  ASSERT_TRUE(in<server::Connected>());
  EXPECT_TRUE(links->pendingMessages.empty());
  // Both are handed to the controller in arrival order, before the level is announced to every peer.
  std::vector<std::string> order;
  const auto messages = trace.messages();
  std::size_t next = 0;
  // Merges calls and traces into one sequence. Before message i come the calls made when i traces
  // existed. The loop runs one step past the last message to collect calls made after it: with
  // five traces, a call noted as 5 is taken at i = 5, and the break then avoids reading a sixth
  // message.
  for (std::size_t i = 0; i <= messages.size(); ++i) {
    for (; next < page->calls.size() && ordered->tracesBefore[next] == i; ++next) order.push_back(page->calls[next].name);
    if (i == messages.size()) break;
    // Keeps the text from the fragment onward, so any prefix in front of it does not matter to the
    // comparison.
    for (const char* fragment : {"found pending message from:", "remote key event:"})
      if (const auto at = messages[i].find(fragment); at != std::string::npos) order.push_back(messages[i].substr(at));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"found pending message from:u3_a", "remote key event:39",
                                             "found pending message from:u1_b", "remote key event:40",
                                             "rtcXirsys.broadcastP2P"}));
  // The fixture also holds this page and outlives the local trace, so the pointer must not stay
  // behind for calls made during teardown.
  ordered->trace = nullptr;

  page->invoke("onPeerMsg", {Dynamic(text(server::PeerMsg::ELECT_OK)), Dynamic("u3_a")});
  // In Connected a message is handled at once and does not enter the queue.
  EXPECT_TRUE(links->pendingMessages.empty());
  // While connected, links coming and going are heard; afterwards no longer.
  page->invoke("onPeerConnect", {Dynamic("u3_a")});
  page->invoke("onPeerDisconnect", {Dynamic("u3_a")});
  EXPECT_EQ(countOf(trace, "New peer connected:u3_a"), 1);
  EXPECT_EQ(countOf(trace, "Peer disconnected:u3_a"), 1);

  mpc->disconnect();
  page->invoke("onPeerConnect", {Dynamic("u1_b")});
  // Still the one line from u3_a, so the link of u1_b, opened after disconnect(), was not
  // reported.
  EXPECT_EQ(countOf(trace, "New peer connected:"), 1);
  EXPECT_TRUE(in<server::Disconnected>());
  EXPECT_EQ(page->count("rtcXirsys.disconnect"), 1);
  EXPECT_EQ(mpc->peerController, links);  // kept
  page->invoke("onPeerMsg", {Dynamic(text(server::PeerMsg::ELECT_OK)), Dynamic("u3_a")});
  // The kept links object queues again once the state is no longer Connected.
  EXPECT_EQ(links->pendingMessages.size(), 1u);
}

TEST_F(ConnectionStatesTest, DisconnectedWithoutLinksOnlyChangesState) {
  TraceCapture trace;
  // Sent directly to the state machine, so peerController is never set and there are no links to
  // close on DISCONNECT.
  mpc->fsm.send(server::MPStateEvents::CONNECT);
  mpc->fsm.send(server::MPStateEvents::DISCONNECT);
  EXPECT_TRUE(in<server::Disconnected>());
  EXPECT_FALSE(trace.contains("DISCONNECT *"));
  EXPECT_EQ(page->count("rtcXirsys.disconnect"), 0);
}

}  // namespace connection_states
