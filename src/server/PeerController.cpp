/*
 * Keeps this client's peer links in step with the signalling channel and carries the game's
 * messages over them. connect() opens the channel, whose events name the other clients; one side
 * of each pair dials through the page, and the page's callbacks report links, failed dials and
 * losses. A link counts only once it stands in p2pPeers, which takes named peers up to the player
 * limit. Messages leave as serialized base64 text and come back the reverse way to peerMsgHandler,
 * or wait in pendingMessages while none is installed. think() has to run every frame, because
 * redials are timed by its frame count.
 */
#include "server/PeerController.hpp"

#include <algorithm>

#include "base/Limits.hpp"
#include "base/events/RtcEvent.hpp"
#include "core/Entity.hpp"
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

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

PeerController::PeerController(RtcConnectionInfo info)
    : hostController(std::make_shared<HostController>()), rtcConnectionInfo(std::move(info)) {
  if (!PageBridge::available()) return;
  // Not shared yet: the callbacks find this object through its own token, and keep it alive while they run.
  using Texts = std::vector<std::string>;
  // Wraps a member that takes one peer id. The count given with each name below is the number of
  // texts its callback reads, so a callback that reads more needs a higher count.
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

  // The relay servers are handed to the page here, in the constructor, so they are set before
  // connect() can lead to a first dial.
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
  // Before connect() there is no signal server; the static string gives the returned reference
  // something that outlives the call.
  static const std::string none;
  return signalServer ? signalServer->localUser() : none;
}

void PeerController::connect() {
  // The member is set before the socket opens, so a handler that runs during the call already
  // finds the server through localUser(). The weak token makes events that come after this
  // object's end do nothing.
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
    // Only the first list sets the rank: the number of distinct other clients in the channel at
    // that time. A list of a, b, b and this client gives 2. Later lists still add peers but leave
    // the rank alone. Setting it also ends the early period in which takesPart accepts peers
    // without a link.
    if (!joinRank) {
      std::unordered_set<std::string> earlier;
      for (const std::string& peer : event.users)
        if (peer != localUser()) earlier.insert(peer);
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
  // Acts once per named peer, so a client that shows up both in a JOIN and in a PEERS list is not
  // dialled twice. With local id "b7", peer "a9" is dialled and peer "c1" is waited for; the other
  // side compares the same two ids the other way round, so just one of them dials.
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
  // The set answers whether a peer is known, the vector keeps the order of arrival. Both must
  // change together, here and in removePeer.
  if (!named_.insert(peer).second) return false;
  signalPeers.push_back(peer);
  TRACE("added peer to signal peers list:" + peer);
  dumpPeers();
  return true;
}

void PeerController::connectPeer(const std::string& peer) {
  if (PageBridge::available()) {
    // A redial is traced when it starts and when it settles, not on every try.
    if (!redials_.contains(peer)) TRACE("rtcXirsys.connectPeer:" + peer);
    PageBridge::call("rtcXirsys.connectPeer", peer);
  }
  // Changes nothing for a peer already listed, as it is when dialOrWait or redialDue calls.
  addSignalPeer(peer);
}

void PeerController::redialDue() {
  while (!redialQueue_.empty() && redialQueue_.begin()->first <= frame_) {
    const std::string peer = std::move(redialQueue_.begin()->second);
    redialQueue_.erase(redialQueue_.begin());
    const auto it = redials_.find(peer);
    // A queue entry is not taken out when its peer leaves or links; it finds no waiting record
    // here and is skipped.
    if (it == redials_.end() || !it->second.waiting) continue;
    // Cleared before the dial, so that a failure reported during the call counts as a new one;
    // with the flag still set onPeerConnectFailed would ignore it and the redials would stop. A
    // new entry is due at least one frame later, so this loop cannot take it again.
    it->second.waiting = false;
    if (named(peer) && !contains(p2pPeers, peer)) connectPeer(peer);
  }
}

// Whether messages from the peer are taken. A linked peer's are; until the first PEERS list has
// set joinRank, so are those of a peer not yet refused, which lets early messages through before
// their link is reported.
bool PeerController::takesPart(const std::string& peer) const {
  if (contains(p2pPeers, peer)) return true;
  return !joinRank && !refused_.contains(peer);
}

// The game's own maximum holds only when it is above zero and below the session limit; otherwise
// the session limit does. A game value of 0 therefore means the session limit, not a game without
// players.
std::size_t PeerController::playerLimit() {
  const std::int64_t game = game::World::get_instance()->get_maxPlayers();
  const std::int64_t most = core::limits::SESSION_PLAYERS.max;
  return static_cast<std::size_t>(game > 0 && game < most ? game : most);
}

void PeerController::refuseOnce(const std::string& peer, const std::string& why) {
  // The set does two jobs: it keeps the trace to one line per peer, whatever the later reasons,
  // and takesPart reads it. Its size is capped, after which further peers are neither added nor
  // traced.
  if (refused_.size() >= MAX_REFUSED_TRACED || !refused_.insert(peer).second) return;
  TRACE(why + peer);
}

void PeerController::removePeer(const model::SignalEvent& event) {
  const std::string peer = event.fromUsername;
  TRACE("removePeer:" + peer + " signal peers:" + std::to_string(signalPeers.size()) +
        " p2p peers:" + std::to_string(p2pPeers.size()));
  // The redial record and the name go before the disconnect is announced, so a queued redial finds
  // nothing to do and a late failure report is given up.
  redials_.erase(peer);
  // A peer found in named_ is also in signalPeers, so the search cannot come back empty and the
  // erase is valid.
  if (named_.erase(peer))
    signalPeers.erase(std::find(signalPeers.begin(), signalPeers.end(), peer));
  else
    TRACE("ERROR: leaving user not found in SIGNAL peer list:" + peer);
  onPeerDisconnect(peer);
}

void PeerController::onPeerConnect(const std::string& peer) {
  if (contains(p2pPeers, peer)) {
    TRACE("peer already exists in p2p list:" + peer);
    return;
  }
  if (!named(peer)) {
    refuseOnce(peer, "ERROR - a link from a peer the channel never named, refused:");
    return;
  }
  // The 1 is this client. With a limit of 4, two links give 3, and a third is taken; three links
  // give 4, and the next is refused.
  if (p2pPeers.size() + 1 >= playerLimit()) {
    refuseOnce(peer, "ERROR - the game takes " + std::to_string(playerLimit()) + " players, a link refused:");
    return;
  }
  if (const auto it = redials_.find(peer); it != redials_.end()) {
    if (it->second.failures > 1)
      TRACE("linked to " + peer + " after " + std::to_string(it->second.failures) + " failed dials");
    redials_.erase(it);
  }
  // The list is complete and sorted before anyone is told, so listeners see the new peer in it, in
  // an order that does not depend on which link came up first. "complete" goes out first, then the
  // host controller is told, then P2P_CONNECT is dispatched.
  p2pPeers.push_back(peer);
  sortPeers(p2pPeers);
  TRACE("onPeerConnect:" + peer + " p2p peers:" + std::to_string(p2pPeers.size()) +
        " signal peers:" + std::to_string(signalPeers.size()));
  dumpPeers();
  onConnected();
  hostController->onConnected();
  dispatchEvent(std::make_shared<events::RtcEvent>(events::RtcEvent::P2P_CONNECT, peer));
}

// Drops the link only: the peer stays named, so while it is in the channel a new link from it can
// be taken. P2P_DISCONNECT is dispatched even if the peer had no link, as when removePeer calls
// for one that never connected.
void PeerController::onPeerDisconnect(const std::string& peer) {
  if (const auto it = std::find(p2pPeers.begin(), p2pPeers.end(), peer); it != p2pPeers.end())
    p2pPeers.erase(it);
  else
    TRACE("ERROR: leaving user not found in P2P peer list:" + peer);
  dispatchEvent(std::make_shared<events::RtcEvent>(events::RtcEvent::P2P_DISCONNECT, peer));
  dumpPeers();
}

void PeerController::onPeerConnectFailed(const std::string& peer) {
  if (!named(peer)) {
    refuseOnce(peer, "Warning: user failed to P2P connect, but they left - so give up:");
    return;
  }
  Redial& redial = redials_[peer];
  if (redial.waiting) return;  // a second report of one dial
  ++redial.failures;
  // The waiting side only counts and traces the first failure; the count still serves the line
  // that onPeerConnect writes once the link comes up.
  if (!(peer < localUser())) {
    if (redial.failures > 1) return;
    TRACE("P2P FAILED:" + peer);
    TRACE("wait for them to call me back...");
    dumpPeers();
    return;
  }
  // The dialling side redials, after one frame, then twice as long each time: a peer that cannot be reached
  // costs a few dials a second at most, and its first failure and the longest wait are each traced once.
  const std::uint32_t shift = std::min<std::uint32_t>(redial.failures - 1, 31);
  // Failures 1, 2, 3 and 4 wait 1, 2, 4 and 8 frames, up to MAX_REDIAL_FRAMES. The cap of 31 on
  // the shift keeps it within the 64-bit value however long the failures go on.
  const std::uint64_t delay = std::min<std::uint64_t>(std::uint64_t{1} << shift, MAX_REDIAL_FRAMES);
  if (redial.failures == 1) {
    TRACE("P2P FAILED:" + peer);
    TRACE("my job to reconnect...");
    // The branch below sees a shift of at least 1, since the first failure ends here, so its shift
    // - 1 does not wrap. It compares with the wait before this one to trace only the step that
    // reaches the maximum.
    dumpPeers();
  } else if (delay == MAX_REDIAL_FRAMES && (std::uint64_t{1} << (shift - 1)) < MAX_REDIAL_FRAMES) {
    TRACE("P2P FAILED again:" + peer + ", redialled every " + std::to_string(MAX_REDIAL_FRAMES) + " frames from now");
  }
  redial.waiting = true;
  redialQueue_.emplace(frame_ + delay, peer);
}

void PeerController::sortPeers(std::vector<std::string>& peers) { std::stable_sort(peers.begin(), peers.end()); }

void PeerController::dumpPeers() {
  // The counts: a channel of thousands would make every line as long as the list.
  TRACE("signal peers:" + std::to_string(signalPeers.size()) + " p2p peers:" + std::to_string(p2pPeers.size()));
  util::NetworkDebugDraw::get_instance()->setPeers("sig: " + std::to_string(signalPeers.size()) +
                                                   " p2p:" + std::to_string(p2pPeers.size()));
}

void PeerController::think(double time) {
  // Counted before the redials are looked at, so a delay of 1 set after this step is due in the
  // next one.
  ++frame_;
  redialDue();
  hostController->think(time);
  ioTime += time;
  // The counts cover a little more than 1.0 of time and are shown undivided: steps of 0.25 report
  // on the fifth, at 1.25, because 1.0 itself is not past the bound. The excess is dropped, not
  // carried over.
  if (ioTime > 1.0) {
    ioTime = 0;
    util::NetworkDebugDraw::get_instance()->setIo(inBytes, outBytes);
    inBytes = 0;
    outBytes = 0;
  }
}

void PeerController::onConnected() {
  TRACE("A peer has connected, continue...");
  // Sent for each link taken, not just the first, so a listener that wants one signal has to stop
  // listening or ignore the rest.
  dispatchEvent(std::make_shared<platform::events::Event>("complete"));
}

void PeerController::disconnect() {
  hostController->disconnect();
  if (PageBridge::available()) PageBridge::call("rtcXirsys.disconnect");
}

// Without a peer the message goes to all links. One that cannot be encoded is traced and dropped,
// and the caller gets no result to check.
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
    // Counts the serialized bytes once per link, before base64: 100 bytes to three peers add 300.
    // onPeerMsg counts the length of the received text instead.
    outBytes += size * static_cast<std::int64_t>(p2pPeers.size());
  } else {
    PageBridge::call("rtcXirsys.sendP2P", text, *peer, reliable);
    outBytes += size;
  }
}

void PeerController::sendFullGameState(const std::string& peer) {
  TRACE("sendFullGameState to:" + peer);
  // Run-time spawns go first and reliably, ahead of the node sync and the state flags below. One
  // that fails to encode is skipped so that the rest still go.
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
  // The host answers for all nodes and the shared entities, another client only for its own nodes.
  // Setting netStateDirty sends nothing here; it only marks the entity's state as due.
  if (hostController->get_isHost()) {
    registry->syncAllNodes(peer);
    for (const auto& weak : registry->sharedEntities)
      if (const auto entity = weak.lock()) entity->netStateDirty = true;
  } else {
    registry->syncMyNodes();
  }
  // Done by host and client alike, because a pawn's state comes from its owner.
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
  // Checked before decoding, so a refused peer's text costs no decoding, though its length is
  // already in inBytes.
  if (!takesPart(peer)) {
    refuseOnce(peer, "ERROR - messages from a peer without a link are dropped, from:");
    return;
  }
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
  // The level is compared only while one is loaded; before that, messages of any level pass, and
  // may be queued below.
  if (game::World::get_instance()->get_level() && msg->levelId != game::World::currentLevelId) {
    TRACE("Ignore messages from level:" + std::to_string(msg->levelId));
    return;
  }
  if (!peerMsgHandler) {
    TRACE("ERROR! got message before handler installed:" + std::to_string(msg->msgType));
    // At the limit the oldest message makes room, so the queue keeps the latest ones in order of
    // arrival.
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
  // Each escape adds two characters, so the extra eighth has room for one escape in every 16
  // characters. A text with more of them just grows the string.
  text.reserve(base64.size() + base64.size() / 8);
  // Escapes the three base64 characters that have a meaning of their own in URL-encoded text:
  // "ab+/" becomes "ab%2B%2F".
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
