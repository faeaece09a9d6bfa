#pragma once
// A scripted stand-in for what a host page reaches outside the program: the game's signalling channel and the
// peer-to-peer links between its clients. Clients attach with a way to reach them (the page's callbacks) and
// make page calls through it; the hub answers as the page's services would:
// - "rtcPubNub.signalConnect" (game, players, peer id) enters the channel: the joiner gets "peers" (everyone
//   already there, in join order), every other member a "join" from it;
// - "rtcXirsys.connectPeer" (peer) opens a link and reports "onPeerConnect" at both ends, or, when scripted so
//   or the peer is not in the channel, "onPeerConnectFailed" to the dialler;
// - "rtcXirsys.sendP2P" (text, peer, reliable) and "rtcXirsys.broadcastP2P" (text, reliable) hand each linked
//   receiver "onPeerMsg" with the URL-decoded text and the sender's id;
// - "rtcXirsys.disconnect", or detaching, closes the client's links ("onPeerDisconnect" at the other ends) and
//   leaves the channel ("leave" to the others).
// Other page functions are recorded and ignored. Transport-free: the in-process loopback page and the socket
// hub both drive it. Single-threaded.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Json.hpp"
#include "support/PageText.hpp"

namespace hubtest {

using Args = std::vector<platform::Dynamic>;

using pagetext::urlDecode;

class SignalHub {
 public:
  // How the hub reaches one client: a page callback name and its arguments.
  using Deliver = std::function<void(const std::string& callback, Args args)>;

  // A client that may call the page's services; it is in the channel only after "signalConnect".
  int attach(Deliver deliver) {
    clients_[++lastClient_] = Client{std::move(deliver), {}};
    return lastClient_;
  }
  // The client is gone (its process ended, its page closed): as a disconnect.
  void detach(int client) {
    leave(client);
    clients_.erase(client);
  }

  // A page function called by `client`.
  void call(int client, const std::string& name, const Args& args) {
    const auto it = clients_.find(client);
    if (it == clients_.end()) return;
    const std::string from = it->second.id;
    const auto text = [&](std::size_t i) { return i < args.size() ? args[i].toText() : std::string(); };
    if (name == "rtcPubNub.signalConnect") {
      join(client, text(2));
    } else if (name == "rtcXirsys.connectPeer") {
      dial(client, text(0));
    } else if (name == "rtcXirsys.sendP2P") {
      relay(from, text(1), text(0));
    } else if (name == "rtcXirsys.broadcastP2P") {
      for (const std::string& to : members_)
        if (linked(from, to)) relay(from, to, text(0));
    } else if (name == "rtcXirsys.disconnect") {
      leave(client);
    } else {
      ++ignoredCalls;
    }
  }

  // Scripting: the next `times` dials between a and b (either way) fail.
  void failDials(const std::string& a, const std::string& b, int times = 1) { failures_[pair(a, b)] += times; }
  // Scripting: cut a link as a lost connection would ("onPeerDisconnect" at both ends).
  void cut(const std::string& a, const std::string& b) {
    if (!links_.erase(pair(a, b))) return;
    deliverTo(a, "onPeerDisconnect", {platform::Dynamic(b)});
    deliverTo(b, "onPeerDisconnect", {platform::Dynamic(a)});
  }

  bool linked(const std::string& a, const std::string& b) const { return links_.count(pair(a, b)) > 0; }
  // The peer ids in the channel, in join order.
  const std::vector<std::string>& members() const { return members_; }
  std::optional<std::string> idOf(int client) const {
    const auto it = clients_.find(client);
    if (it == clients_.end() || it->second.id.empty()) return std::nullopt;
    return it->second.id;
  }

  int relayed = 0;        // peer texts handed to a receiver
  int droppedTexts = 0;   // sent to a peer without a link
  int ignoredCalls = 0;   // page functions the hub does not serve

 private:
  struct Client {
    Deliver deliver;
    std::string id;  // empty until it enters the channel
  };

  static std::pair<std::string, std::string> pair(const std::string& a, const std::string& b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
  }

  Client* byId(const std::string& id) {
    for (auto& [key, c] : clients_)
      if (!id.empty() && c.id == id) return &c;
    return nullptr;
  }
  void deliverTo(const std::string& id, const std::string& callback, Args args) {
    if (Client* c = byId(id)) c->deliver(callback, std::move(args));
  }
  static platform::Dynamic signal(const std::string& type, const std::string& from) {
    return platform::Dynamic(platform::dynamic::Json::stringify(
        platform::Dynamic::record({{"type", platform::Dynamic(type)}, {"from", platform::Dynamic(from)}})));
  }

  void join(int client, const std::string& id) {
    Client& c = clients_.at(client);
    if (!c.id.empty() || id.empty() || byId(id)) return;  // once per client; ids are unique in a channel
    c.id = id;
    auto peers = platform::Dynamic::list();
    for (const std::string& m : members_) peers.push(platform::Dynamic::record({{"uuid", platform::Dynamic(m)}}));
    members_.push_back(id);
    c.deliver("shardInfo", {platform::Dynamic("loopback")});
    c.deliver("onWebsocketMsg", {platform::Dynamic(platform::dynamic::Json::stringify(
                                    platform::Dynamic::record({{"type", platform::Dynamic("peers")}, {"peers", peers}})))});
    for (const std::string& m : members_)
      if (m != id) deliverTo(m, "onWebsocketMsg", {signal("join", id)});
  }

  void dial(int client, const std::string& to) {
    const std::string from = clients_.at(client).id;
    const auto key = pair(from, to);
    auto failure = failures_.find(key);
    const bool present = !from.empty() && from != to && byId(to) != nullptr;
    if (!present || (failure != failures_.end() && failure->second > 0)) {
      if (present) --failure->second;
      clients_.at(client).deliver("onPeerConnectFailed", {platform::Dynamic(to)});
      return;
    }
    links_.insert(key);
    clients_.at(client).deliver("onPeerConnect", {platform::Dynamic(to)});
    deliverTo(to, "onPeerConnect", {platform::Dynamic(from)});
  }

  void relay(const std::string& from, const std::string& to, const std::string& text) {
    if (from.empty() || !linked(from, to)) {
      ++droppedTexts;
      return;
    }
    ++relayed;
    deliverTo(to, "onPeerMsg", {platform::Dynamic(urlDecode(text)), platform::Dynamic(from)});
  }

  void leave(int client) {
    const auto it = clients_.find(client);
    if (it == clients_.end() || it->second.id.empty()) return;
    const std::string id = it->second.id;
    for (const std::string& m : members_) {
      if (m == id) continue;
      if (links_.erase(pair(id, m))) deliverTo(m, "onPeerDisconnect", {platform::Dynamic(id)});
      deliverTo(m, "onWebsocketMsg", {signal("leave", id)});
    }
    members_.erase(std::remove(members_.begin(), members_.end(), id), members_.end());
    it->second.id.clear();
  }

  std::map<int, Client> clients_;
  int lastClient_ = 0;
  std::vector<std::string> members_;
  std::set<std::pair<std::string, std::string>> links_;
  std::map<std::pair<std::string, std::string>, int> failures_;
};

}  // namespace hubtest
