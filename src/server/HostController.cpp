#include "server/HostController.hpp"

namespace server {

HostController::HostController() : fsm(model::kindOf<Init>(), *this) {}

void HostController::onConnected() {}
void HostController::think(double time) { fsm.think(time); }
void HostController::recievePing(const std::string&) {}
void HostController::recieveVote(const std::string&) {}
void HostController::recieveVoteOK() {}
void HostController::makeHost() {}
void HostController::makePeer() {}
void HostController::elect() {}
void HostController::waitForElection() {}
void HostController::disconnect() {}
bool HostController::get_isHost() const { return fsm.inState({model::kindOf<Host>()}); }

void Peer::enter(HostController&) {}
void Peer::think(double, HostController&) {}
void Peer::sendState(HostController&) {}
void Peer::syncMyShared(HostController&) {}
void Host::enter(HostController&) {}
void Host::think(double, HostController&) {}
void Host::sendPing(HostController&) {}
void Host::sendState(HostController&) {}
void Host::syncAllShared(HostController&) {}
void Electing::enter(HostController&) {}
void Electing::vote(HostController&, const std::string&) {}
void Awaiting::think(double, HostController&) {}

}  // namespace server
