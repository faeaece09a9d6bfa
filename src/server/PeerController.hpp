#pragma once
// The direct links between this client and the others of a session. The links live in the host page; this side
// decides whom to dial (the greater peer id dials), tells the page to dial, send and close, keeps the known and
// linked peers, turns envelopes into page text and back, queues what arrives before the controller listens, and
// sends a peer that joins the level the state it needs. Page callbacks arrive on the main loop.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/events/EventDispatcher.hpp"
#include "platform/system/Bytes.hpp"
#include "server/PeerMsg.hpp"
#include "zbits/Serializer.hpp"

namespace model {
class SignalEvent;
}

namespace server {

class HostController;
class SignalServer;

// One relay server of the page's links. The credentials arrive in the web reply and go to the page unchanged.
struct ICEServerInfo {
  std::vector<std::string> urls;
  std::string username;
  std::string credential;
};

// What the web API tells a client about the session's signalling and relays.
struct RtcConnectionInfo {
  std::string signalToken;
  std::string signalHost;
  std::vector<ICEServerInfo> iceServers;
};

class PeerController : public platform::events::EventDispatcher {
 public:
  // Messages that arrived before the controller listened; past this the oldest are dropped, traced.
  static constexpr std::size_t MAX_PENDING_MESSAGES = 256;

  using Handler = std::function<void(const PeerMsg& msg, const std::string& peer)>;
  struct Pending {
    PeerMsg msg;
    std::string peer;
  };

  explicit PeerController(RtcConnectionInfo info);
  ~PeerController() override;

  // Opens the signalling channel.
  void connect();
  void think(double time);
  void disconnect();

  void sendPeerMsg(const PeerMsg& msg, bool reliable, const std::optional<std::string>& peer = std::nullopt);
  void sendSerializedPeerMsg(const platform::system::Bytes& bytes, bool reliable,
                             const std::optional<std::string>& peer = std::nullopt);
  void sendFullGameState(const std::string& peer);

  // Page callbacks.
  void onPeerMsg(const std::string& text, const std::string& peer);
  void onPeerConnect(const std::string& peer);
  void onPeerConnectFailed(const std::string& peer);
  void onPeerDisconnect(const std::string& peer);

  void signalEventHandler(const model::SignalEvent& event);

  // Ascending by bytes, stable.
  static void sortPeers(std::vector<std::string>& peers);
  // The page text of envelope bytes: Base64, then "+", "/" and "=" percent-escaped.
  static std::string encodeText(const platform::system::Bytes& bytes);

  Handler peerMsgHandler;
  std::shared_ptr<HostController> hostController;
  std::vector<std::string> p2pPeers;
  std::vector<std::string> signalPeers;
  // How many peers the channel named when this client joined it: its place in the session's join order, which
  // gives its pawns a start cell of their own. None before the channel answered.
  std::optional<std::size_t> joinRank;
  std::shared_ptr<SignalServer> signalServer;
  RtcConnectionInfo rtcConnectionInfo;
  zbits::Serializer serializer;
  std::vector<std::shared_ptr<PeerMsgSpawn>> dynamicSpawnList;
  std::deque<Pending> pendingMessages;
  std::int64_t inBytes = 0;
  std::int64_t outBytes = 0;
  double ioTime = 0;

 private:
  void connectPeer(const std::string& peer);
  bool addSignalPeer(const std::string& peer);
  // A peer newly known from signalling is dialled when its id is below ours, else awaited.
  void dialOrWait(const std::string& peer, const std::string& dialTrace, const std::string& waitTrace);
  void removePeer(const model::SignalEvent& event);
  void onConnected();
  void dumpPeers();
  // The signalling channel's peer id; empty before connect.
  const std::string& localUser() const;

  // Held only here: the page callbacks go quiet with this object.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace server
