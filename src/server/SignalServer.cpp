#include "server/SignalServer.hpp"

#include "model/SignalEvent.hpp"

namespace server {

SignalServer::SignalServer() = default;
void SignalServer::connectWebsocket(const std::string&, const std::string&, Handler handler) {
  eventHandler = std::move(handler);
}
void SignalServer::shardInfo(const std::string&) {}
void SignalServer::onWebsocketMsg(const std::string&) {}
void SignalServer::sendWebsocketMsg(const platform::Dynamic&) {}

}  // namespace server
