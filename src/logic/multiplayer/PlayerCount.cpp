/*
 * Counts this client and its peers and sends the number on after a change. Calls to trigger first
 * retry initialize until there is a session with a peer controller. From then on peer events
 * recount into playerCount and raise _active, and a trigger sends the stored count through
 * evaluate, which lowers _active again. The number thus goes out from trigger, not from inside the
 * event.
 */
#include "logic/multiplayer/PlayerCount.hpp"

#include "base/events/RtcEvent.hpp"
#include "core/Entity.hpp"
#include "game/World.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"

namespace logic::multiplayer {

namespace num = platform::system::num;

REGISTER_NODE("logic.multiplayer.PlayerCount", PlayerCount)

namespace {
std::shared_ptr<server::MultiplayerController> session() {
  const auto& world = game::World::_instance;
  return world ? world->multiplayer : nullptr;
}
}  // namespace

PlayerCount::PlayerCount(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Player Count", .iconName = "users_3.png", .inputCount = 0, .outputCount = 1,
                     .outputNames = {"count"}}) {
  isTrigger = true;
  serializable(record, {"levelOnly"});
  // Raised from the start so that trigger can run and look for the session; no peer event could
  // raise it yet, as nothing is subscribed.
  _active = true;
}

const NodePropertyTable& PlayerCount::properties() const {
  static const NodePropertyTable table =
      PropertyTable<PlayerCount>(Node::baseProperties()).flag("levelOnly", &PlayerCount::levelOnly).table();
  return table;
}

void PlayerCount::trigger(const EntityPtr& entity, double now) {
  (void)now;
  if (!initialized) {
    // The call that subscribes sends nothing itself; the first count goes out at a later trigger.
    initialize();
    return;
  }
  evaluate(entity, 0, static_cast<double>(playerCount), std::nullopt, nullptr);
}

void PlayerCount::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                           const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  TRACE("PlayerCount:" + num::numberToString(numberOf(num)) + " " +
        (entity ? entity->toString() : std::string("null")));
  evaluateOutputs(entity, index, num, str, list);
  _active = false;
}

void PlayerCount::initialize() {
  if (initialized) return;
  TRACE("PlayerCount attempting initialize...");
  const auto mpc = session();
  // initialized stays false here, so the next trigger tries again.
  if (!mpc || !mpc->peerController) return;
  // Held weakly by the dispatchers: a block that goes stops listening with it.
  const auto listener = platform::events::Listener::method(this, &PlayerCount::onPeerEvent);
  if (!levelOnly) {
    mpc->peerController->addEventListener(events::RtcEvent::P2P_CONNECT, listener);
    mpc->peerController->addEventListener(events::RtcEvent::P2P_DISCONNECT, listener);
  } else {
    mpc->addEventListener(events::RtcEvent::PEER_JOINED_LEVEL, listener);
    mpc->addEventListener(events::RtcEvent::PEER_LEFT_LEVEL, listener);
  }
  initialized = true;
  // Peers that connected before the subscription raised no event here, so they are counted now.
  handlePeerUpdate();
  TRACE("PlayerCount initialized");
}

void PlayerCount::onPeerEvent(platform::events::Event&) { handlePeerUpdate(); }

void PlayerCount::handlePeerUpdate() {
  const auto mpc = session();
  std::size_t others = 0;
  if (mpc && levelOnly)
    others = mpc->levelPeers.size();
  else if (mpc && mpc->peerController)
    others = mpc->peerController->p2pPeers.size();
  // The 1 is this client: 3 peers give 4, and no session gives 1. Several changes before the next
  // trigger leave one number, the latest.
  playerCount = static_cast<std::int32_t>(others) + 1;
  TRACE("PlayerCount count:" + num::intToString(playerCount));
  _active = true;
}

}  // namespace logic::multiplayer
