/*
 * Drives peer messages through the controller of a TestSession in both directions. Going out,
 * broadcast must turn a payload into exact bytes and pass on the reliable flag, which is read back
 * from session.sent(). Coming in, recieve must either decode the data as its message type demands
 * or drop it, and traces are the evidence for which of the two happened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerMsgSupport.hpp"
#include "support/TestSession.hpp"

// Named, so that its using-declarations stay out of the other tests of a unity batch.
namespace controller_messages {

using namespace server;
using zbitstest::bytes;
using zbitstest::hex;
using peermsgtest::withUid;

TEST(MultiplayerControllerMessages, BroadcastHandsTheEncodedPayloadToThePage) {
  sessiontest::TestSession session;
  // In the expected bytes 00 46 is the class id that PeerMsgSupport.hpp lists for PeerMsgKeypress,
  // and 27 is 39 in hex. The uid is fixed because the text is compared whole.
  session.mpc->broadcast(PeerMsg(PeerMsg::KEYBOARD), true, withUid<PeerMsgKeypress>(1, 39, 0, true));
  session.mpc->broadcast(PeerMsg(PeerMsg::ELECT_OK), false);
  const auto sent = session.sent();
  // Asserted, not just expected, since the lines below index both entries.
  ASSERT_EQ(sent.size(), 2u);
  ASSERT_TRUE(sent[0].msg.data);
  EXPECT_EQ(hex(*sent[0].msg.data), "01 00 46 27 00 01");
  EXPECT_TRUE(sent[0].reliable);
  EXPECT_FALSE(sent[1].msg.data);
  EXPECT_FALSE(sent[1].reliable);
}

// Received envelopes are decoded as the payload their type names; what does not decode is dropped with one trace.
TEST(MultiplayerControllerMessages, ReceivedDataIsDecodedOrDropped) {
  constexpr const char* dropped = "ERROR - dropping an undecodable peer message";
  // The mouse click row reuses the keypress bytes: their id 0046 differs from the mouse click id
  // 41B9, so well-formed data still has to be dropped.
  const struct {
    const char* name;
    std::int32_t msgType;
    std::optional<std::string> data;
    bool dropped;
    const char* traced;  // null: nothing further to check
  } cases[] = {
      {"keypress handed on", PeerMsg::KEYBOARD, "01 00 46 27 00 01", false, "got unhandled remote key event:39"},
      {"election type without data", PeerMsg::ELECT_OK, std::nullopt, false, nullptr},
      {"payload ends early", PeerMsg::KEYBOARD, "01 00 46 27", true, nullptr},
      {"no data on a payload type", PeerMsg::KEYBOARD, std::nullopt, true, nullptr},
      {"a none payload", PeerMsg::KEYBOARD, "00", true, nullptr},
      {"a payload of another class than the type names", PeerMsg::MOUSE_CLICK, "01 00 46 27 00 01", true, nullptr},
      {"data on an election type", PeerMsg::HOST_PING, "01 00 46 27 00 01", true, nullptr},
  };
  sessiontest::TestSession session;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case keeps one case's traces out of the next one's count, while the
    // session is shared, so a drop must leave it usable.
    platform::system::TraceCapture trace;
    PeerMsg msg(c.msgType);
    if (c.data) msg.data = bytes(*c.data);
    session.mpc->recieve(msg, "peer-1");
    const auto messages = trace.messages();
    const auto drops = std::count_if(messages.begin(), messages.end(),
                                     [&](const std::string& m) { return m.find(dropped) != std::string::npos; });
    EXPECT_EQ(drops, c.dropped ? 1 : 0);
    if (c.dropped) {
      // Together with the count above, this makes the drop trace the sole output.
      EXPECT_EQ(messages.size(), 1u);  // and nothing else happened
    }
    if (c.traced) {
      EXPECT_TRUE(trace.contains(c.traced));
    }
  }
}

}  // namespace controller_messages
