#include "server/PeerController.hpp"

#include "model/SignalEvent.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Trace.hpp"
#include "server/HostController.hpp"
#include "server/SignalServer.hpp"

namespace server {

PeerController::PeerController(RtcConnectionInfo info)
    : hostController(std::make_shared<HostController>()), rtcConnectionInfo(std::move(info)) {}
PeerController::~PeerController() = default;

void PeerController::connect() {}
void PeerController::think(double time) { hostController->think(time); }
void PeerController::disconnect() {}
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
  using platform::app::PageBridge;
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
void PeerController::sendFullGameState(const std::string&) {}
void PeerController::onPeerMsg(const std::string&, const std::string&) {}
void PeerController::onPeerConnect(const std::string&) {}
void PeerController::onPeerConnectFailed(const std::string&) {}
void PeerController::onPeerDisconnect(const std::string&) {}
void PeerController::signalEventHandler(const model::SignalEvent&) {}
void PeerController::sortPeers(std::vector<std::string>&) {}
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
void PeerController::connectPeer(const std::string&) {}
bool PeerController::addSignalPeer(const std::string&) { return false; }
void PeerController::removePeer(const model::SignalEvent&) {}
void PeerController::onConnected() {}
void PeerController::dumpPeers() {}

}  // namespace server
