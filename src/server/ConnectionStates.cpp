/*
 * Carries the multiplayer controller through its peer connection: Connecting fetches the
 * connection information, builds the peer links from it and waits for their "complete" event. That
 * event moves the state machine on to Connected, which routes peer messages and peer arrivals to
 * the controller, while Disconnected closes the links. The states share the controller's
 * peerController, and a fetch that fails ends in the controller's disconnect. The debug label is
 * updated along the way.
 */
#include <algorithm>

#include "base/RunState.hpp"
#include "base/events/RtcEvent.hpp"
#include "game/World.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "util/NetworkDebugDraw.hpp"

namespace server {

using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;

namespace {

// Requests for connection information in flight. A client lives until its reply, also when the state that
// asked has been left: the reply then only reports that the connection was aborted.
std::vector<std::shared_ptr<RESTClient>>& fetches() {
  // Built on first use, so it does not depend on the order in which static objects of different
  // files are initialised.
  static std::vector<std::shared_ptr<RESTClient>> clients;
  return clients;
}
// Each client is cleaned up while the list still owns it; clearing first would leave nothing to
// call.
const platform::system::ResetRegistration resetOfFetches{"server::Connecting fetches", [] {
                                                           for (const auto& client : fetches()) client->cleanup();
                                                           fetches().clear();
                                                         }};

void setRtcState(const std::string& text) { util::NetworkDebugDraw::get_instance()->setRtcState(text); }

// Null reads as empty text, so a missing field needs no check of its own at the callers.
std::string textOf(const Dynamic& value) { return value.isNull() ? std::string() : value.toText(); }

}  // namespace

// Without peer links there is nothing to close, and the early return also leaves the label alone,
// so an error text set by a failed fetch stays readable.
void Disconnected::enter(MultiplayerController& owner) {
  if (!owner.peerController) return;
  TRACE("******** RTC DISCONNECT ********");
  owner.peerController->disconnect();
  setRtcState("disconnected");
}

// Clears what an earlier pass may have left: a set abort flag would make onConnectionInfo ignore
// the new reply, and old relays would count towards MAX_ICE.
void Connecting::enter(MultiplayerController& owner) {
  mpc = &owner;
  abort = false;
  rtcConnectionInfo = RtcConnectionInfo();
  loadConnectionInfo();
}

void Connecting::exit(MultiplayerController&) { abort = true; }

void Connecting::loadConnectionInfo() {
  TRACE("loading RTC connection info...");
  auto client = std::make_shared<RESTClient>("rtc", RunState::gameId);
  // The listener is stored in the client, so a strong capture would make the client own itself and
  // never be freed.
  const std::weak_ptr<RESTClient> weakClient = client;
  const std::weak_ptr<Connecting> weakSelf = weak_from_this();
  const Listener listener([weakSelf, weakClient](Event& event) {
    if (const auto done = weakClient.lock()) std::erase(fetches(), done);
    if (const auto self = weakSelf.lock())
      self->onConnectionInfo(event);
    else
      TRACE("connection aborted.");  // the state that asked is gone
  });
  client->addEventListener(RESTClientEvent::SUCCESS, listener);
  client->addEventListener(RESTClientEvent::FAILURE, listener);
  // Must come before invoke: an answer that arrives inside it runs the listener, which erases the
  // client from this list. Added afterwards, the finished client would stay listed until a reset.
  fetches().push_back(client);
  // Set before asking: a packaged answer arrives inside invoke and sets its own label.
  setRtcState("loadConnectionInfo");
  client->invoke("combined");
}

void Connecting::onConnectionInfo(Event& event) {
  if (abort) {
    TRACE("connection aborted.");
    return;
  }
  // An event of another type yields a null reply, which ends in the failure branch below.
  const auto* result = dynamic_cast<RESTClientEvent*>(&event);
  const Dynamic reply = result ? result->response : Dynamic();
  const Dynamic turnHosts = reply.field("turn_hosts");
  // Only the status "error" counts as bad; a turn_hosts without "s" compares as empty text and
  // passes, leaving the relay list check to decide.
  const bool good = !turnHosts.isNull() && textOf(turnHosts.field("s")) != "error";
  const Dynamic relays = turnHosts.field("v").field("iceServers");
  if (good && relays.isList()) {
    TRACE("RTC connection info received");
    rtcConnectionInfo.signalToken = textOf(reply.field("signal_token"));
    rtcConnectionInfo.signalHost = textOf(reply.field("signal_host"));
    // Relays beyond the first MAX_ICE are ignored.
    for (std::size_t i = 0; i < relays.length() && rtcConnectionInfo.iceServers.size() < MAX_ICE; ++i) {
      const Dynamic relay = relays.at(i);
      rtcConnectionInfo.iceServers.push_back(
          {{textOf(relay.field("url"))}, textOf(relay.field("username")), textOf(relay.field("credential"))});
    }
    auto links = std::make_shared<PeerController>(rtcConnectionInfo);
    mpc->peerController = links;
    links->connect();
    links->addEventListener("complete", Listener::method(this, &Connecting::handleConnectionComplete));
    return;
  }
  TRACE("ERROR - unable to fetch RTC connection info, abort");
  if (good) {
    // The service always sends its relay list with a good status; without one there is nothing to dial through.
    TRACE("ERROR - RTC connection info without a relay list");
    setRtcState("error: info missing");
  } else if (!turnHosts.isNull()) {
    // With a bad status "v" holds the reason instead of the relays: {"s":"error","v":"busy"} shows
    // as "error:busy".
    const std::string why = textOf(turnHosts.field("v"));
    TRACE("ERROR - " + why);
    setRtcState("error:" + why);
  } else {
    setRtcState("error: info missing");
  }
  mpc->disconnect();
}

void Connecting::handleConnectionComplete(Event& event) {
  MultiplayerController* owner = mpc;  // the transition below discards this state
  // Taken off before the transition, because the listener is bound to this state and must not
  // outlast it.
  if (owner->peerController)
    owner->peerController->removeEventListener("complete", Listener::method(this, &Connecting::handleConnectionComplete));
  owner->fsm.send(MPStateEvents::CONNECTED);
  // Sent after the transition, so the controller's listeners find it already connected. It is a
  // clone because the links are still dispatching the original.
  owner->dispatchEvent(event.clone());
}

// Attaches the handlers first, then replays the messages that queued up before there was a
// handler, oldest first, and only then announces the current level.
void Connected::enter(MultiplayerController& owner) {
  TRACE("******** RTC CONNECTION COMPLETE ********");
  setRtcState("connected");
  mpc = &owner;
  const auto& links = owner.peerController;
  if (!links) {
    TRACE("ERROR - connected without peer links");
    return;
  }
  links->addEventListener(events::RtcEvent::P2P_CONNECT, Listener::method(this, &Connected::handleP2pConnect));
  links->addEventListener(events::RtcEvent::P2P_DISCONNECT, Listener::method(this, &Connected::handleP2pDisconnect));
  // The links may outlive the controller: the handler holds it weakly.
  const std::weak_ptr<platform::events::EventDispatcher> weakOwner = owner.weak_from_this();
  links->peerMsgHandler = [weakOwner](const PeerMsg& msg, const std::string& peer) {
    // The locked pointer keeps the controller alive during the call; the cast holds because
    // weakOwner was taken from a MultiplayerController.
    if (const auto alive = weakOwner.lock()) static_cast<MultiplayerController&>(*alive).recieve(msg, peer);
  };
  const std::shared_ptr<PeerController> keep = links;  // a replayed message may replace the controller's links
  while (!keep->pendingMessages.empty()) {
    // Moved out and popped before it is handled, so the loop stays valid if handling the message
    // changes the queue.
    PeerController::Pending entry = std::move(keep->pendingMessages.front());
    keep->pendingMessages.pop_front();
    TRACE("******** found pending message from:" + entry.peer);
    owner.recieve(entry.msg, entry.peer);
  }
  owner.notifyInLevel(game::World::currentLevelId);
}

// Undoes what enter attached. The listeners are matched by object and method, so both pairs must
// stay the same as in enter.
void Connected::exit(MultiplayerController& owner) {
  const auto& links = owner.peerController;
  if (!links) return;
  links->removeEventListener(events::RtcEvent::P2P_CONNECT, Listener::method(this, &Connected::handleP2pConnect));
  links->removeEventListener(events::RtcEvent::P2P_DISCONNECT, Listener::method(this, &Connected::handleP2pDisconnect));
  links->peerMsgHandler = nullptr;
}

void Connected::handleP2pConnect(Event& event) {
  const auto* rtc = dynamic_cast<events::RtcEvent*>(&event);
  if (!rtc) return;
  TRACE("New peer connected:" + rtc->peer);
  // Tells only the newcomer, which was not yet there for the announcement made in enter.
  mpc->notifyInLevel(game::World::currentLevelId, rtc->peer);
}

void Connected::handleP2pDisconnect(Event& event) {
  const auto* rtc = dynamic_cast<events::RtcEvent*>(&event);
  if (!rtc) return;
  TRACE("Peer disconnected:" + rtc->peer);
  // Pawns are despawned only if removeLevelPeer reports true for this peer.
  if (mpc->removeLevelPeer(rtc->peer)) mpc->despawnPawns(rtc->peer);
}

}  // namespace server
