#pragma once
// The direct links between this client and the others of a session. The links live in the host page; this side
// decides whom to dial (the greater peer id dials), tells the page to dial, send and close, keeps the known and
// linked peers, turns envelopes into page text and back, queues what arrives before the controller listens, and
// sends a peer that joins the level the state it needs. Page callbacks arrive on the main loop.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/zbits/Serializer.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "platform/system/Bytes.hpp"
#include "server/PeerMsg.hpp"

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
  // A failed dial is tried again after one frame, then after twice as many each time, up to this many frames.
  static constexpr std::uint32_t MAX_REDIAL_FRAMES = 240;
  // Refused peers remembered so that each refusal is traced once; past this the rest go untraced.
  static constexpr std::size_t MAX_REFUSED_TRACED = 65536;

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

  // Whether the peer may take part here: linked, or, before the channel has answered, never refused. Once the
  // channel has named its peers, only linked peers are heard.
  bool takesPart(const std::string& peer) const;
  // Players the session takes, this client among them: the game's `max_players`, within the session limit.
  static std::size_t playerLimit();
  // Dials that wait for their frame.
  std::size_t redialsWaiting() const { return redialQueue_.size(); }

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
  bool named(const std::string& peer) const { return named_.contains(peer); }
  // Traces `why` with the peer the first time it is refused, and never again.
  void refuseOnce(const std::string& peer, const std::string& why);
  // Dials whose frame has come, to peers still named and not linked.
  void redialDue();
  // The signalling channel's peer id; empty before connect.
  const std::string& localUser() const;

  // The ids of signalPeers, for look-ups in a channel of thousands.
  std::unordered_set<std::string> named_;
  // Per peer of a failed link: failures in a row, and whether the page was told of its first dial.
  struct Redial {
    std::uint32_t failures = 0;
    bool waiting = false;
  };
  std::unordered_map<std::string, Redial> redials_;
  std::multimap<std::uint64_t, std::string> redialQueue_;
  std::unordered_set<std::string> refused_;
  std::uint64_t frame_ = 0;

  // Held only here: the page callbacks go quiet with this object.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace server
