// The session hub over sockets, met by raw clients on 127.0.0.1: page calls relayed as callbacks, frames stepped
// one client after another, and clients that send garbage or too much dropped without harm to the others.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/SocketHub.hpp"

namespace {

using platform::Dynamic;
using hubtest::LineSocket;
using hubtest::wireMessage;

Dynamic callLine(const std::string& name, std::vector<Dynamic> args) {
  return wireMessage({{"call", Dynamic(name)}, {"args", hubtest::wireList(args)}});
}

// The next callback a raw client gets, as "name arg arg"; empty on time-out.
std::string nextCallback(LineSocket& s) {
  const auto line = s.receive(5000);
  if (!line || line->field("cb").isNull()) return {};
  std::string out = line->field("cb").toText();
  const Dynamic args = line->field("args");
  for (std::size_t i = 0; i < args.length(); ++i) out += " " + args.at(i).toText();
  return out;
}

TEST(SocketHubTest, RelaysPageCallsStepsInTurnAndDropsMisbehavingClients) {
  hubtest::SocketHub hub;
  LineSocket a = LineSocket::connectTo(hub.port()), b = LineSocket::connectTo(hub.port());
  ASSERT_TRUE(hub.accept(2, 5000));

  // A answers its step after joining and dialling B's id; B's step comes only after A's frame is relayed.
  std::thread clients([&] {
    auto order = a.receive(5000);
    ASSERT_TRUE(order && !order->field("step").isNull());
    a.send(callLine("rtcPubNub.signalConnect", {Dynamic(1), Dynamic(2), Dynamic("u1")}));
    a.send(wireMessage({{"done", Dynamic(1)}}));
    EXPECT_EQ(nextCallback(a), "shardInfo loopback");
    EXPECT_EQ(nextCallback(a), R"(onWebsocketMsg {"peers":[],"type":"peers"})");

    order = b.receive(5000);
    ASSERT_TRUE(order && !order->field("step").isNull());
    b.send(callLine("rtcPubNub.signalConnect", {Dynamic(1), Dynamic(2), Dynamic("u2")}));
    b.send(callLine("rtcXirsys.connectPeer", {Dynamic("u1")}));
    b.send(callLine("rtcXirsys.sendP2P", {Dynamic("AAE%3D"), Dynamic("u1"), Dynamic(true)}));
    b.send(wireMessage({{"done", Dynamic(1)}}));
  });
  ASSERT_TRUE(hub.step(1));
  clients.join();
  EXPECT_EQ(nextCallback(a), R"(onWebsocketMsg {"from":"u2","type":"join"})");
  EXPECT_EQ(nextCallback(a), "onPeerConnect u2");
  EXPECT_EQ(nextCallback(a), "onPeerMsg AAE= u2");
  EXPECT_TRUE(hub.hub().linked("u1", "u2"));

  // Garbage is skipped; a line past the cap ends that client, which leaves the channel and closes its links.
  std::thread garbage([&] {
    const std::string noise = "not json\n[1,2]\n{\"call\":42}\n";
    ::send(b.fd(), noise.data(), noise.size(), MSG_NOSIGNAL);
    const std::string flood(LineSocket::MAX_LINE + 2, 'x');
    ::send(b.fd(), flood.data(), flood.size(), MSG_NOSIGNAL);
  });
  EXPECT_FALSE(hub.status(1, 5000));
  garbage.join();
  EXPECT_FALSE(hub.live(1));
  EXPECT_EQ(hub.hub().ignoredCalls, 1);
  EXPECT_EQ(hub.hub().members(), (std::vector<std::string>{"u1"}));
  EXPECT_EQ(nextCallback(a), "onPeerDisconnect u2");
  EXPECT_EQ(nextCallback(a), R"(onWebsocketMsg {"from":"u2","type":"leave"})");
}

}  // namespace
