#pragma once
// The signalling channel through the host page: makes this client's peer id, asks the page to join the game's
// channel and hands each signalling message the page delivers to its handler as a SignalEvent.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"

namespace model {
class SignalEvent;
}

namespace server {

// Registers `fn` as the page callback `name`, taking `arity` texts. A call with fewer arguments or one that is
// no text is traced and ignored; once `alive` has expired the callback does nothing, so a page that calls back
// late never reaches a destroyed receiver. Without a page nothing is registered.
void addPageCallback(const std::string& name, std::size_t arity, std::weak_ptr<const void> alive,
                     std::function<void(const std::vector<std::string>& args)> fn);

class SignalServer {
 public:
  using Handler = std::function<void(const model::SignalEvent&)>;
  // The page function that carries an outgoing signalling message.
  static constexpr const char* SEND_SIGNAL = "rtcPubNub.sendSignal";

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
  // Held only here: the page callbacks go quiet with this object.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace server
