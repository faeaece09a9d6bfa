#pragma once
// The signalling channel through the host page: makes this client's peer id, asks the page to join the game's
// channel and hands each signalling message the page delivers to its handler as a SignalEvent.
#include <functional>
#include <string>

#include "platform/dynamic/Dynamic.hpp"

namespace model {
class SignalEvent;
}

namespace server {

class SignalServer {
 public:
  using Handler = std::function<void(const model::SignalEvent&)>;

  // Makes the peer id ("u", the signed-in user's id and "_" when there is one, then a fresh UUID).
  SignalServer();

  const std::string& localUser() const { return _localUser; }

  void connectWebsocket(const std::string& host, const std::string& token, Handler handler);
  // Page callbacks.
  void shardInfo(const std::string& text);
  void onWebsocketMsg(const std::string& text);
  void sendWebsocketMsg(const platform::Dynamic& message);

  Handler eventHandler;

 private:
  std::string _localUser;
};

}  // namespace server
