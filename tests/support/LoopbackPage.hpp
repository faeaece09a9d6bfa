#pragma once
// A session in one process: the program's page, wired to a scripted signalling hub, and scripted peers on the
// same hub. The world and the registry are process-wide, so one process holds one real client; the others are
// test objects that speak peer envelopes. The page records every call (as TestPageBridge) and hands the hub's
// answers to the program on the main loop (PageBridge::post): run them with TimerQueue::runDue or a frame step.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/zbits/Serializer.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Hash.hpp"
#include "server/PeerController.hpp"
#include "server/PeerMsg.hpp"
#include "support/SignalHub.hpp"
#include "support/TestPageBridge.hpp"

namespace pagetest {

class LoopbackPage : public TestPageBridge {
 public:
  explicit LoopbackPage(std::shared_ptr<hubtest::SignalHub> hub) : hub_(std::move(hub)) {
    client_ = hub_->attach([](const std::string& callback, hubtest::Args args) {
      platform::app::PageBridge::post(callback, std::move(args));
    });
  }
  ~LoopbackPage() override { hub_->detach(client_); }

  static std::shared_ptr<LoopbackPage> install(std::shared_ptr<hubtest::SignalHub> hub) {
    auto page = std::make_shared<LoopbackPage>(std::move(hub));
    platform::app::PageBridge::install(page);
    return page;
  }

  platform::Dynamic call(const std::string& name, const Args& args) override {
    platform::Dynamic result = TestPageBridge::call(name, args);
    hub_->call(client_, name, args);
    return result;
  }

  // The program's peer id once it entered the channel.
  std::optional<std::string> peerId() const { return hub_->idOf(client_); }

 private:
  std::shared_ptr<hubtest::SignalHub> hub_;
  int client_ = 0;
};

// A client of the hub played by the test: it joins the channel, dials the peers it must (the greater id
// dials), and keeps everything it receives, envelopes decoded.
class ScriptedPeer {
 public:
  struct Received {
    std::string from;
    std::optional<server::PeerMsg> msg;  // none: the text did not decode
  };

  ScriptedPeer(std::shared_ptr<hubtest::SignalHub> hub, std::string id) : hub_(std::move(hub)), id_(std::move(id)) {
    client_ = hub_->attach([this](const std::string& callback, hubtest::Args args) { onCallback(callback, args); });
  }
  ~ScriptedPeer() { hub_->detach(client_); }
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  const std::string& id() const { return id_; }

  void join() { call("rtcPubNub.signalConnect", {platform::Dynamic(1), platform::Dynamic(4), platform::Dynamic(id_)}); }
  void leave() { call("rtcXirsys.disconnect", {}); }
  void dial(const std::string& peer) { call("rtcXirsys.connectPeer", {platform::Dynamic(peer)}); }

  // Sends an envelope as the program's peer links would: serialized, Base64, URL-encoded.
  void send(const server::PeerMsg& msg, const std::string& to, bool reliable = true) {
    sendText(text(msg), to, reliable);
  }
  void broadcast(const server::PeerMsg& msg, bool reliable = true) {
    call("rtcXirsys.broadcastP2P", {platform::Dynamic(text(msg)), platform::Dynamic(reliable)});
  }
  // Any text, well-formed or not.
  void sendText(const std::string& text, const std::string& to, bool reliable = true) {
    call("rtcXirsys.sendP2P", {platform::Dynamic(text), platform::Dynamic(to), platform::Dynamic(reliable)});
  }
  // An envelope of `type` carrying the payload.
  server::PeerMsg envelope(std::int32_t type, const std::shared_ptr<server::PeerMsgPayload>& payload = nullptr) {
    server::PeerMsg msg(type);
    if (payload) msg.data = serializer.serialize(payload);
    return msg;
  }
  std::string text(const server::PeerMsg& msg) {
    return server::PeerController::encodeText(serializer.serialize(std::make_shared<server::PeerMsg>(msg)));
  }

  // Received envelopes of one type, in order.
  std::vector<server::PeerMsg> of(std::int32_t type) const {
    std::vector<server::PeerMsg> out;
    for (const Received& r : received)
      if (r.msg && r.msg->msgType == type) out.push_back(*r.msg);
    return out;
  }

  bool autoDial = true;  // dial every peer with a smaller id that the channel names
  std::vector<Received> received;
  std::vector<std::string> signals;  // the types of the signalling messages, in order
  std::vector<std::string> connected, failed, disconnected;
  zbits::Serializer serializer;

 private:
  void call(const std::string& name, const hubtest::Args& args) { hub_->call(client_, name, args); }

  void onCallback(const std::string& callback, const hubtest::Args& args) {
    const auto arg = [&](std::size_t i) { return i < args.size() ? args[i].toText() : std::string(); };
    if (callback == "onPeerMsg") {
      Received r{arg(1), std::nullopt};
      if (const auto bytes = platform::system::base64Decode(arg(0))) {
        try {
          r.msg = *serializer.unserialize<server::PeerMsg>(*bytes);
        } catch (const zbits::Error&) {
        }
      }
      received.push_back(std::move(r));
    } else if (callback == "onWebsocketMsg") {
      const auto message = platform::dynamic::Json::parse(arg(0));
      if (!message) return;
      const std::string type = message->field("type").toText();
      signals.push_back(type);
      std::vector<std::string> others;
      if (type == "peers" && message->field("peers").isList())
        for (const auto& p : *message->field("peers").listPtr()) others.push_back(p.field("uuid").toText());
      if (type == "join") others.push_back(message->field("from").toText());
      if (autoDial)
        for (const std::string& other : others)
          if (other < id_) dial(other);
    } else if (callback == "onPeerConnect") {
      connected.push_back(arg(0));
    } else if (callback == "onPeerConnectFailed") {
      failed.push_back(arg(0));
    } else if (callback == "onPeerDisconnect") {
      disconnected.push_back(arg(0));
    }
  }

  std::shared_ptr<hubtest::SignalHub> hub_;
  std::string id_;
  int client_ = 0;
};

}  // namespace pagetest
