/*
 * Carries signalling messages between the web page and one event handler. The constructor makes
 * the local user id; connectWebsocket then stores the handler, registers the message callback and
 * asks the page to connect under that id. Text from the page is parsed and reaches the handler as
 * a SignalEvent, while sendWebsocketMsg passes messages the other way. Along the way the network
 * debug display is told the user id, channel and latest state.
 */
#include "server/SignalServer.hpp"

#include "base/RunState.hpp"
#include "base/UUID.hpp"
#include "game/World.hpp"
#include "model/SignalEvent.hpp"
#include "model/User.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"
#include "util/NetworkDebugDraw.hpp"

namespace server {

using platform::app::PageBridge;

// Wraps fn so that it runs only while alive has not expired, which matters because callers capture
// a raw this. Too few arguments or a non-text one drops the call; arguments beyond arity are
// ignored.
void addPageCallback(const std::string& name, std::size_t arity, std::weak_ptr<const void> alive,
                     std::function<void(const std::vector<std::string>& args)> fn) {
  PageBridge::addCallback(name, [name, arity, alive = std::move(alive), fn = std::move(fn)](const PageBridge::Args& args) {
    if (alive.expired()) return platform::Dynamic();
    std::vector<std::string> texts;
    texts.reserve(arity);
    for (std::size_t i = 0; i < arity; ++i) {
      if (i >= args.size() || !args[i].isText()) {
        TRACE("ERROR - page callback " + name + " needs " + std::to_string(arity) + " texts; call ignored");
        return platform::Dynamic();
      }
      texts.push_back(args[i].asText());
    }
    fn(texts);
    return platform::Dynamic();
  });
}

SignalServer::SignalServer() {
  // Without a positive account id the name is "u" plus a UUID; with id 42 it is "u42_" plus a
  // UUID, so two sessions of one user still differ.
  if (model::User::id < 1) {
    _localUser = "u" + util::UUID::uuid();
    TRACE("generating new user id:" + _localUser);
  } else {
    _localUser = "u" + std::to_string(model::User::id) + "_" + util::UUID::uuid();
    TRACE("user id:" + _localUser);
  }
  // Registered whether or not there is a page: without one the registration does nothing.
  addPageCallback("shardInfo", 1, alive_, [this](const std::vector<std::string>& a) { shardInfo(a[0]); });
  util::NetworkDebugDraw::get_instance()->setUID(_localUser);
}

// The handler is stored even without a page, but then nothing is registered or connected.
void SignalServer::connectWebsocket(const std::string&, const std::string&, Handler handler) {
  eventHandler = std::move(handler);
  if (!PageBridge::available()) return;
  TRACE("connecting to the signalling channel");
  addPageCallback("onWebsocketMsg", 1, alive_, [this](const std::vector<std::string>& a) { onWebsocketMsg(a[0]); });
  // The page is given the game, the player count and the peer id; the host and token stay here.
  PageBridge::call("rtcPubNub.signalConnect", RunState::gameId, game::World::get_instance()->get_maxPlayers(),
                   _localUser);
  util::NetworkDebugDraw::get_instance()->setSignalState("connect");
}

void SignalServer::shardInfo(const std::string& text) { util::NetworkDebugDraw::get_instance()->setChannel(text); }

// Text that is not a JSON object, or that arrives without a handler, is traced and dropped, and
// the debug state stays as it was.
void SignalServer::onWebsocketMsg(const std::string& text) {
  using platform::dynamic::Json;
  std::string error;
  const auto message = Json::parse(text, &error);
  if (!message || !message->isObject()) {
    TRACE("ERROR - signalling message is no JSON object (" + (message ? std::string("not an object") : error) +
          "), dropped");
    return;
  }
  TRACE("onWebsocketMsg:" + Json::stringify(*message));
  if (!eventHandler) {
    TRACE("ERROR! No SignalEvent handler available for new event!");
    return;
  }
  const Handler handler = eventHandler;  // the handler may replace itself
  handler(model::SignalEvent(*message));
  util::NetworkDebugDraw::get_instance()->setSignalState("receive");
}

// Does nothing without a page, and the message is not queued.
void SignalServer::sendWebsocketMsg(const platform::Dynamic& message) {
  if (!PageBridge::available()) return;
  TRACE("sendWebsocketMsg");
  PageBridge::call(SEND_SIGNAL, message);
  util::NetworkDebugDraw::get_instance()->setSignalState("send");
}

}  // namespace server
