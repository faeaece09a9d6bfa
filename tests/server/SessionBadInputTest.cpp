// Hostile page text reaching a connected session: every bad message is dropped with one error trace and the
// session goes on taking good ones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/World.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "server/PeerMsg.hpp"
#include "support/TestSession.hpp"

namespace session_bad_input {

using platform::Dynamic;
using platform::system::Bytes;
using server::PeerMsg;

std::size_t errorsIn(const platform::system::TraceCapture& trace) {
  std::size_t n = 0;
  for (const auto& m : trace.messages())
    n += m.starts_with("ERROR") || m.starts_with("Error") || m.starts_with("Warning");
  return n;
}

std::string joined(const platform::system::TraceCapture& trace) {
  std::string all;
  for (const auto& m : trace.messages()) all += m + "\n";
  return all;
}

TEST(SessionBadInput, EachBadMessageIsDroppedWithOneTraceAndTheSessionGoesOn) {
  sessiontest::TestSession session;
  session.links->connect();  // the signalling channel, for the signalling cases
  // The peer the messages come from: named by the channel and linked, as only such a peer is heard.
  ASSERT_TRUE(session.page->invoke("onWebsocketMsg", {Dynamic(R"({"type":"peers","peers":[{"uuid":"u1"}]})")}));
  ASSERT_TRUE(session.page->invoke("onPeerConnect", {Dynamic("u1")}));
  game::World::frame = 100;  // far from the last state: a state is taken in at once

  zbits::Serializer writer;
  const auto envelopeText = [&](std::int32_t type, const Bytes& data) {
    PeerMsg msg(type);
    msg.data = data;
    return platform::system::base64Encode(writer.serialize(std::make_shared<PeerMsg>(msg)));
  };
  const auto stateBytes = [&](double av) {
    auto state = std::make_shared<server::PeerMsgState>();
    state->eid = {5};
    state->x = {10};
    state->y = {20};
    state->av = {av};
    state->r = {0};
    return writer.serialize(state);
  };
  Bytes shortState = stateBytes(0);
  shortState.resize(shortState.size() - 2);
  // An empty state whose first list claims 0x7FFFFFFF entries: the five list prefixes end the bytes.
  auto empty = std::make_shared<server::PeerMsgState>();
  empty->f = 0;
  Bytes hugeList = writer.serialize(empty);
  const std::size_t firstList = hugeList.size() - 5;
  hugeList.erase(hugeList.begin() + static_cast<std::ptrdiff_t>(firstList));
  const std::uint8_t huge[] = {0x80, 0xFF, 0xFF, 0xFF, 0x7F};
  hugeList.insert(hugeList.begin() + static_cast<std::ptrdiff_t>(firstList), std::begin(huge), std::end(huge));
  const Bytes click = writer.serialize(std::make_shared<server::PeerMsgMouseClick>(1, true, 0));

  const struct {
    const char* name;
    const char* callback;
    std::string text;
  } cases[] = {
      {"short data", "onPeerMsg", envelopeText(PeerMsg::ENTITY_STATE, shortState)},
      {"wrong class id", "onPeerMsg", envelopeText(PeerMsg::KEYBOARD, click)},
      {"list length 0x7FFFFFFF", "onPeerMsg", envelopeText(PeerMsg::ENTITY_STATE, hugeList)},
      {"NaN av", "onPeerMsg", envelopeText(PeerMsg::ENTITY_STATE, stateBytes(std::numeric_limits<double>::quiet_NaN()))},
      {"text %%%", "onPeerMsg", "%%%"},
      {"signalling {", "onWebsocketMsg", "{"},
      {"peers without an array", "onWebsocketMsg", R"({"type":"peers","from":"u1","peers":5})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::system::TraceCapture trace;
    const std::vector<Dynamic> args = std::string(c.callback) == "onPeerMsg"
                                          ? std::vector<Dynamic>{Dynamic(c.text), Dynamic("u1")}
                                          : std::vector<Dynamic>{Dynamic(c.text)};
    ASSERT_TRUE(session.page->invoke(c.callback, args));
    EXPECT_EQ(errorsIn(trace), 1u) << joined(trace);
  }

  // Still connected, and a good message is handed on (to the key routing, which has no block for it here).
  EXPECT_TRUE(session.mpc->fsm.inState({model::kindOf<server::Connected>()}));
  platform::system::TraceCapture trace;
  const Bytes key = writer.serialize(std::make_shared<server::PeerMsgKeypress>(39, 0, true));
  session.page->invoke("onPeerMsg", {Dynamic(envelopeText(PeerMsg::KEYBOARD, key)), Dynamic("u1")});
  EXPECT_TRUE(trace.contains("got unhandled remote key event:39")) << joined(trace);
}

}  // namespace session_bad_input
