#include "server/MultiplayerController.hpp"

namespace server {

void Disconnected::enter(MultiplayerController&) {}
void Connecting::enter(MultiplayerController& owner) { mpc = &owner; }
void Connecting::exit(MultiplayerController&) { abort = true; }
void Connecting::loadConnectionInfo() {}
void Connecting::onConnectionInfo(platform::events::Event&) {}
void Connecting::handleConnectionComplete(platform::events::Event&) {}
void Connected::enter(MultiplayerController& owner) { mpc = &owner; }
void Connected::exit(MultiplayerController&) {}
void Connected::handleP2pConnect(platform::events::Event&) {}
void Connected::handleP2pDisconnect(platform::events::Event&) {}

}  // namespace server
