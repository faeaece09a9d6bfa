/*
 * Drives a SignalServer channel through a test page and checks the ids it makes, its connect and
 * send calls, and how message text turns into events. Where a test needs the page, it installs the
 * bridge first and then calls connected(), because connecting is what registers the page
 * callbacks. Text invoked on those callbacks comes back through the handler into the fixture's
 * event log, while errors are read from a trace capture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "model/SignalEvent.hpp"
#include "model/User.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/system/Trace.hpp"
#include "server/SignalServer.hpp"
#include "support/TestPageBridge.hpp"
#include "util/NetworkDebugDraw.hpp"
#include "widgets/components/Label.hpp"

namespace signalling {

using platform::Dynamic;
using platform::system::TraceCapture;
using server::SignalServer;

class SignalServerTest : public ::testing::Test {
 protected:
  // The user id is static and localUser() reads it, so a value left by one test would change the
  // ids in the next.
  void TearDown() override { model::User::resetStatics(); }

  // A channel whose handler logs "type:from:users".
  std::shared_ptr<SignalServer> connected() {
    auto channel = std::make_shared<SignalServer>();
    channel->connectWebsocket("host", "token", [this](const model::SignalEvent& e) {
      std::string users;
      for (const auto& u : e.users) users += (users.empty() ? "" : ",") + u;
      // Empty parts keep their colons: a join from u4_D without users logs "join:u4_D:", and a
      // peers message without a sender starts "peers::".
      events.push_back(e.type() + ":" + e.fromUsername + ":" + users);
    });
    return channel;
  }

  std::vector<std::string> events;
};

TEST_F(SignalServerTest, ThePeerIdCarriesTheUserIdWhenThereIsOne) {
  const struct {
    std::int32_t userId;
    const char* prefix;
    // Prefix plus 16 hex digits: 1 + 16 = 17, and "u42_" gives 4 + 16 = 20. A negative id counts
    // as none, like 0.
    std::size_t length;
  } cases[] = {{0, "u", 17}, {-3, "u", 17}, {42, "u42_", 20}};
  for (const auto& c : cases) {
    model::User::id = c.userId;
    const std::string id = SignalServer().localUser();
    EXPECT_EQ(id.size(), c.length) << id;
    EXPECT_EQ(id.rfind(c.prefix, 0), 0u) << id;
    // The prefix "u" would also match "u42_", but the underscore left in the rest then fails the
    // hex check.
    const std::string uuid = id.substr(std::string(c.prefix).size());
    EXPECT_TRUE(std::all_of(uuid.begin(), uuid.end(), [](unsigned char ch) { return std::isxdigit(ch) != 0; }))
        << id;
  }
  model::User::id = 0;
  EXPECT_NE(SignalServer().localUser(), SignalServer().localUser());
}

TEST_F(SignalServerTest, JoiningAsksThePageOnlyWhenThereIsOne) {
  connected();  // no page: only the handler is kept
  auto page = pagetest::TestPageBridge::install();
  RunState::gameId = 12;
  const auto channel = connected();
  EXPECT_TRUE(page->callbacks.count("shardInfo"));
  EXPECT_TRUE(page->callbacks.count("onWebsocketMsg"));
  // The exact list also shows that the earlier connect without a page was not sent later.
  ASSERT_EQ(page->callNames(), std::vector<std::string>{"rtcPubNub.signalConnect"});
  EXPECT_EQ(page->calls[0].args.at(0).asInt(), 12);
  EXPECT_EQ(page->calls[0].args.at(2).asText(), channel->localUser());
  const auto& overlay = util::NetworkDebugDraw::get_instance();
  EXPECT_EQ(overlay->uid->get_text(), "UID: " + channel->localUser());
  EXPECT_EQ(overlay->signal->get_text(), "Signal: connect");
  ASSERT_TRUE(page->invoke("shardInfo", {Dynamic("shard-3")}));
  EXPECT_EQ(overlay->channel->get_text(), "Channel: shard-3");

  channel->sendWebsocketMsg(Dynamic::record({{"type", "message"}}));
  ASSERT_EQ(page->calls.size(), 2u);
  EXPECT_EQ(page->calls[1].name, SignalServer::SEND_SIGNAL);
  EXPECT_EQ(page->calls[1].args.at(0).field("type").asText(), "message");
}

TEST_F(SignalServerTest, EachMessageBecomesOneEventAndBadTextIsDroppedWithOneTrace) {
  auto page = pagetest::TestPageBridge::install();
  const auto channel = connected();
  // A failed ASSERT leaves only this lambda, not the test that called it.
  const auto deliver = [&](const std::string& text) { ASSERT_TRUE(page->invoke("onWebsocketMsg", {Dynamic(text)})); };
  deliver(R"({"type":"peers","peers":[{"uuid":"u1_A"},{"uuid":"u2_B"},{"uuid":"u3_C"}]})");
  deliver(R"({"type":"join","from":"u4_D","extra":1})");
  deliver(R"({"type":"hello","from":"u4_D"})");
  EXPECT_EQ(events, (std::vector<std::string>{"peers::u1_A,u2_B,u3_C", "join:u4_D:", "hello:u4_D:"}));

  const struct {
    const char* text;
    // Whether an event still arrives: peers that are not an array cost one error, yet the message
    // is handled.
    bool handled;
  } bad[] = {{"{", false}, {"", false}, {"[1,2]", false}, {R"({"type":"peers","peers":{"uuid":"u1"}})", true}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    events.clear();
    TraceCapture trace;
    deliver(c.text);
    const auto messages = trace.messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("ERROR") != std::string::npos; }),
              1);
    EXPECT_EQ(events.size(), c.handled ? 1u : 0u);
  }
}

TEST_F(SignalServerTest, AMessageBeforeTheHandlerIsLost) {
  auto page = pagetest::TestPageBridge::install();
  SignalServer channel;
  TraceCapture trace;
  // The text is well formed, so the trace comes from the missing handler and not from parsing.
  channel.onWebsocketMsg(R"({"type":"join","from":"u1"})");
  EXPECT_TRUE(trace.contains("ERROR! No SignalEvent handler available for new event!"));
}

}  // namespace signalling
