#include "server/PeerController.hpp"

#include <algorithm>

#include "core/Entity.hpp"
#include "events/RtcEvent.hpp"
#include "game/World.hpp"
#include "model/SignalEvent.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "server/HostController.hpp"
#include "server/SignalServer.hpp"
#include "util/NetworkDebugDraw.hpp"
#include "util/NetworkRegistry.hpp"

namespace server {

using platform::Dynamic;
using platform::app::PageBridge;

namespace {

std::string joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
  return out;
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

PeerController::PeerController(RtcConnectionInfo info)
    : hostController(std::make_shared<HostController>()), rtcConnectionInfo(std::move(info)) {
  if (!PageBridge::available()) return;
  // Not shared yet: the callbacks find this object through its own token, and keep it alive while they run.
  using Texts = std::vector<std::string>;
  const auto callback = [this](void (PeerController::*fn)(const std::string&)) {
    return [this, fn](const Texts& a) {
      const auto keep = weak_from_this().lock();
      (this->*fn)(a[0]);
    };
  };
  addPageCallback("onPeerMsg", 2, alive_, [this](const Texts& a) {
    const auto keep = weak_from_this().lock();
    onPeerMsg(a[0], a[1]);
  });
  addPageCallback("onPeerConnect", 1, alive_, callback(&PeerController::onPeerConnect));
  addPageCallback("onPeerConnectFailed", 1, alive_, callback(&PeerController::onPeerConnectFailed));
  addPageCallback("onPeerDisconnect", 1, alive_, callback(&PeerController::onPeerDisconnect));

  const Dynamic servers = Dynamic::list();
  for (const ICEServerInfo& server : rtcConnectionInfo.iceServers) {
    const Dynamic urls = Dynamic::list();
    for (const auto& url : server.urls) urls.push(Dynamic(url));
    const Dynamic entry = Dynamic::object();
    entry.setField("urls", urls);
    entry.setField("username", Dynamic(server.username));
    entry.setField("credential", Dynamic(server.credential));
    servers.push(entry);
  }
  PageBridge::call("rtcXirsys.setICE", servers);
}
PeerController::~PeerController() = default;

const std::string& PeerController::localUser() const {
  static const std::string none;
  return signalServer ? signalServer->localUser() : none;
}

void PeerController::connect() {
  signalServer = std::make_shared<SignalServer>();
  signalServer->connectWebsocket(rtcConnectionInfo.signalHost, rtcConnectionInfo.signalToken,
                                 [this, alive = std::weak_ptr<const int>(alive_)](const model::SignalEvent& e) {
                                   if (!alive.expired()) signalEventHandler(e);
                                 });
}

void PeerController::signalEventHandler(const model::SignalEvent& event) {
  const std::string& type = event.type();
  TRACE("signalEventHandler:" + type);
  if (type == model::SignalEvent::JOIN) {
    const std::string& peer = event.fromUsername;
    TRACE("peer joined:" + peer);
    dialOrWait(peer, "Connect to joining peer:" + peer, "wait for joining peer to connect");
  } else if (type == model::SignalEvent::LEAVE) {
    TRACE("peer left:" + event.fromUsername);
    removePeer(event);
  } else if (type == model::SignalEvent::MESSAGE) {
    TRACE("Ingore signal message");
  } else if (type == model::SignalEvent::PEERS) {
    if (!joinRank) {
      std::vector<std::string> earlier;
      for (const std::string& peer : event.users)
        if (peer != localUser() && !contains(earlier, peer)) earlier.push_back(peer);
      joinRank = earlier.size();
      TRACE("join rank:" + std::to_string(*joinRank));
    }
    for (const std::string& peer : event.users) {
      if (peer == localUser()) continue;
      TRACE("peer:" + peer);
      dialOrWait(peer, "Connect to peer:" + peer, "Wait for peer connect:" + peer);
    }
  } else {
    TRACE("ERROR: unexpected event type on signal connect:" + type);
  }
}

void PeerController::dialOrWait(const std::string& peer, const std::string& dialTrace, const std::string& waitTrace) {
  if (!addSignalPeer(peer)) return;
  // Of two clients the greater id dials, comparing bytes.
  if (peer < localUser()) {
    TRACE(dialTrace);
    connectPeer(peer);
  } else {
    TRACE(waitTrace);
  }
}

bool PeerController::addSignalPeer(const std::string& peer) {
  if (contains(signalPeers, peer)) return false;
  signalPeers.push_back(peer);
  TRACE("added peer to signal peers list:" + peer);
  dumpPeers();
  return true;
}

void PeerController::connectPeer(const std::string& peer) {
  if (PageBridge::available()) {
    TRACE("rtcXirsys.connectPeer:" + peer);
    PageBridge::call("rtcXirsys.connectPeer", peer);
  }
  addSignalPeer(peer);
}

void PeerController::removePeer(const model::SignalEvent& event) {
  const std::string peer = event.fromUsername;
  TRACE("removePeer:" + peer + " signal peers:" + std::to_string(signalPeers.size()) +
        " p2p peers:" + std::to_string(p2pPeers.size()));
  if (const auto it = std::find(signalPeers.begin(), signalPeers.end(), peer); it != signalPeers.end())
    signalPeers.erase(it);
  else
    TRACE("ERROR: leaving user not found in SIGNAL peer list:" + peer);
  onPeerDisconnect(peer);
}

void PeerController::onPeerConnect(const std::string& peer) {
  if (contains(p2pPeers, peer)) {
    TRACE("peer already exists in p2p list:" + peer);
    return;
  }
  p2pPeers.push_back(peer);
  sortPeers(p2pPeers);
  TRACE("onPeerConnect:" + peer + " p2p peers:" + std::to_string(p2pPeers.size()) +
        " signal peers:" + std::to_string(signalPeers.size()));
  dumpPeers();
  onConnected();
  hostController->onConnected();
  dispatchEvent(std::make_shared<events::RtcEvent>(events::RtcEvent::P2P_CONNECT, peer));
}

void PeerController::onPeerDisconnect(const std::string& peer) {
  if (const auto it = std::find(p2pPeers.begin(), p2pPeers.end(), peer); it != p2pPeers.end())
    p2pPeers.erase(it);
  else
    TRACE("ERROR: leaving user not found in P2P peer list:" + peer);
  dispatchEvent(std::make_shared<events::RtcEvent>(events::RtcEvent::P2P_DISCONNECT, peer));
  dumpPeers();
}

void PeerController::onPeerConnectFailed(const std::string& peer) {
  if (contains(signalPeers, peer)) {
    TRACE("P2P FAILED:" + peer);
    // The dialling side redials; the page reports the outcome later, on the main loop.
    if (peer < localUser()) {
      TRACE("my job to reconnect...");
      connectPeer(peer);
    } else {
      TRACE("wait for them to call me back...");
    }
  } else {
    TRACE("Warning: user failed to P2P connect, but they left - so give up:" + peer);
  }
  dumpPeers();
}

void PeerController::sortPeers(std::vector<std::string>& peers) { std::stable_sort(peers.begin(), peers.end()); }

void PeerController::dumpPeers() {
  TRACE("signal peers:[" + joined(signalPeers) + "] p2p peers:[" + joined(p2pPeers) + "]");
  util::NetworkDebugDraw::get_instance()->setPeers("sig: " + std::to_string(signalPeers.size()) +
                                                   " p2p:" + std::to_string(p2pPeers.size()));
}

void PeerController::think(double time) {
  hostController->think(time);
  ioTime += time;
  if (ioTime > 1.0) {
    ioTime = 0;
    util::NetworkDebugDraw::get_instance()->setIo(inBytes, outBytes);
    inBytes = 0;
    outBytes = 0;
  }
}

void PeerController::onConnected() {
  TRACE("A peer has connected, continue...");
  dispatchEvent(std::make_shared<platform::events::Event>("complete"));
}

void PeerController::disconnect() {
  hostController->disconnect();
  if (PageBridge::available()) PageBridge::call("rtcXirsys.disconnect");
}

void PeerController::sendPeerMsg(const PeerMsg& msg, bool reliable, const std::optional<std::string>& peer) {
  platform::system::Bytes bytes;
  try {
    bytes = serializer.serialize(std::make_shared<PeerMsg>(msg));
  } catch (const zbits::Error& e) {
    TRACE(std::string("ERROR - cannot encode a peer message: ") + e.what());
    return;
  }
  sendSerializedPeerMsg(bytes, reliable, peer);
}

void PeerController::sendSerializedPeerMsg(const platform::system::Bytes& bytes, bool reliable,
                                           const std::optional<std::string>& peer) {
  if (!PageBridge::available()) return;
  const std::string text = encodeText(bytes);
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (!peer) {
    PageBridge::call("rtcXirsys.broadcastP2P", text, reliable);
    outBytes += size * static_cast<std::int64_t>(p2pPeers.size());
  } else {
    PageBridge::call("rtcXirsys.sendP2P", text, *peer, reliable);
    outBytes += size;
  }
}

void PeerController::sendFullGameState(const std::string& peer) {
  TRACE("sendFullGameState to:" + peer);
  for (const auto& spawn : dynamicSpawnList) {
    if (!spawn) continue;
    TRACE("full state spawn:" + std::to_string(spawn->getCLID()));
    PeerMsg msg(PeerMsg::SPAWN);
    try {
      msg.data = serializer.serialize(spawn);
    } catch (const zbits::Error& e) {
      TRACE(std::string("ERROR - cannot encode a spawn of the full state: ") + e.what());
      continue;
    }
    sendPeerMsg(msg, true, peer);
  }
  const auto& registry = util::NetworkRegistry::get_instance();
  if (hostController->get_isHost()) {
    registry->syncAllNodes(peer);
    for (const auto& weak : registry->sharedEntities)
      if (const auto entity = weak.lock()) entity->netStateDirty = true;
  } else {
    registry->syncMyNodes();
  }
  for (const auto& weak : registry->pawnEntities) {
    TRACE("-- pawn --");
    const auto entity = weak.lock();
    if (entity && entity->isMine) {
      TRACE("my pawn, state sent:" + std::to_string(entity->get_id()));
      entity->netStateDirty = true;
    }
  }
}

void PeerController::onPeerMsg(const std::string& text, const std::string& peer) {
  inBytes += static_cast<std::int64_t>(text.size());
  const auto bytes = platform::system::base64Decode(text);
  if (!bytes) return;  // the decoder has traced it
  std::shared_ptr<PeerMsg> msg;
  try {
    msg = serializer.unserialize<PeerMsg>(*bytes);
  } catch (const std::exception& e) {
    TRACE("ERROR - peer message from " + peer + " is no envelope, dropped: " + e.what());
    return;
  }
  if (!msg) {
    TRACE("ERROR - peer message from " + peer + " is no envelope, dropped");
    return;
  }
  if (game::World::get_instance()->get_level() && msg->levelId != game::World::currentLevelId) {
    TRACE("Ignore messages from level:" + std::to_string(msg->levelId));
    return;
  }
  if (!peerMsgHandler) {
    TRACE("ERROR! got message before handler installed:" + std::to_string(msg->msgType));
    if (pendingMessages.size() >= MAX_PENDING_MESSAGES) {
      TRACE("ERROR - too many messages before the handler, the oldest dropped, from:" + pendingMessages.front().peer);
      pendingMessages.pop_front();
    }
    pendingMessages.push_back({std::move(*msg), peer});
    return;
  }
  const Handler handler = peerMsgHandler;  // the handler may clear itself
  handler(*msg, peer);
}

std::string PeerController::encodeText(const platform::system::Bytes& bytes) {
  const std::string base64 = platform::system::base64Encode(bytes);
  std::string text;
  text.reserve(base64.size() + base64.size() / 8);
  for (const char c : base64) {
    switch (c) {
      case '+': text += "%2B"; break;
      case '/': text += "%2F"; break;
      case '=': text += "%3D"; break;
      default: text += c;
    }
  }
  return text;
}

}  // namespace server
