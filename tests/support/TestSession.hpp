#pragma once
// A multiplayer session for tests: a controller held by the world, with peer links, brought to the connected
// state over a recording page. What the controller sends is read back from the page calls, decoded as the
// receiving side would.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/zbits/Serializer.hpp"
#include "game/World.hpp"
#include "platform/system/Hash.hpp"
#include "server/HostController.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "support/PageText.hpp"
#include "support/TestPageBridge.hpp"

namespace sessiontest {

struct Sent {
  server::PeerMsg msg{0};
  bool reliable = false;
  std::optional<std::string> peer;  // none: broadcast
};

class TestSession {
 public:
  // inWorld: the world holds the controller (released again by the destructor).
  explicit TestSession(bool inWorld = true, server::RtcConnectionInfo info = {}) : page(pagetest::TestPageBridge::install()) {
    mpc = std::make_shared<server::MultiplayerController>();
    if (inWorld) game::World::get_instance()->multiplayer = mpc;
    mpc->peerController = std::make_shared<server::PeerController>(std::move(info));
    mpc->fsm.send(server::MPStateEvents::CONNECT);
    mpc->fsm.send(server::MPStateEvents::CONNECTED);
    links = mpc->peerController;
    page->calls.clear();
  }
  ~TestSession() {
    auto world = game::World::get_instance();
    if (world->multiplayer == mpc) world->multiplayer = nullptr;
  }
  TestSession(const TestSession&) = delete;
  TestSession& operator=(const TestSession&) = delete;

  // Every message handed to the page so far, in order.
  std::vector<Sent> sent() {
    std::vector<Sent> out;
    for (const auto& call : page->calls) {
      const bool broadcast = call.name == "rtcXirsys.broadcastP2P";
      if (!broadcast && call.name != "rtcXirsys.sendP2P") continue;
      Sent s;
      const auto bytes = platform::system::base64Decode(pagetext::urlDecode(call.args.at(0).asText()));
      if (!bytes) continue;
      s.msg = *reader.unserialize<server::PeerMsg>(*bytes);
      if (broadcast) {
        s.reliable = call.args.at(1).asBool();
      } else {
        s.peer = call.args.at(1).asText();
        s.reliable = call.args.at(2).asBool();
      }
      out.push_back(std::move(s));
    }
    return out;
  }
  // The sent messages of one type.
  std::vector<Sent> sent(std::int32_t msgType) {
    std::vector<Sent> out;
    for (auto& s : sent())
      if (s.msg.msgType == msgType) out.push_back(std::move(s));
    return out;
  }
  void clearSent() { page->calls.clear(); }
  // An envelope of that type carrying the payload, as a peer would send it.
  server::PeerMsg envelope(std::int32_t msgType, const std::shared_ptr<server::PeerMsgPayload>& payload = nullptr) {
    server::PeerMsg msg(msgType);
    if (payload) msg.data = reader.serialize(payload);
    return msg;
  }
  std::shared_ptr<server::PeerMsgPayload> payloadOf(const Sent& s) { return mpc->readPayload(s.msg); }
  template <class T>
  std::shared_ptr<T> payloadAs(const Sent& s) {
    return std::dynamic_pointer_cast<T>(payloadOf(s));
  }

  // Makes this client the level's host, or a plain peer, by driving its election machine.
  void setHost(bool host) {
    auto& hc = *links->hostController;
    if (hc.get_isHost() == host) return;
    if (!host) {
      hc.fsm.send(server::StateEvents::PEER);
      return;
    }
    if (hc.fsm.inState({model::kindOf<server::Peer>()})) hc.fsm.send(server::StateEvents::ELECT);
    if (!hc.get_isHost()) hc.fsm.send(server::StateEvents::HOST);
  }

  std::shared_ptr<pagetest::TestPageBridge> page;
  std::shared_ptr<server::MultiplayerController> mpc;
  std::shared_ptr<server::PeerController> links;
  zbits::Serializer reader;
};

}  // namespace sessiontest
