#pragma once
// The scripted hub over sockets: the signalling channel and the peer links of SignalHub for client processes
// on 127.0.0.1 (each one a socket page, SocketPage.hpp). Stepped, it makes each client run its frames when told,
// one client after another, and relays what a client's frame sent before the next client steps, so a run is
// the same every time; free-running, it only relays (windowed clients keep their own time).
// Single-threaded; every wait is bounded.
#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/HubWire.hpp"
#include "support/SignalHub.hpp"

namespace hubtest {

class SocketHub {
 public:
  // Listens on 127.0.0.1 at `port` (0: any free port).
  explicit SocketHub(int port = 0) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t len = sizeof addr;
    const int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      if (listener_ >= 0) ::close(listener_);
      throw std::runtime_error("the hub cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
  }
  ~SocketHub() {
    for (auto& c : clients_) quit(*c);
    ::close(listener_);
  }
  SocketHub(const SocketHub&) = delete;
  SocketHub& operator=(const SocketHub&) = delete;

  int port() const { return port_; }
  SignalHub& hub() { return hub_; }
  std::size_t size() const { return clients_.size(); }

  // Waits until `count` clients are connected in all; false on time-out.
  bool accept(std::size_t count, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (clients_.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      auto client = std::make_unique<Client>();
      client->socket = LineSocket(fd);
      Client* raw = client.get();
      client->key = hub_.attach([raw](const std::string& callback, Args args) {
        raw->socket.send(wireMessage({{"cb", platform::Dynamic(callback)}, {"args", wireList(args)}}));
      });
      clients_.push_back(std::move(client));
    }
    return true;
  }

  // Stepped: `frames` rounds in which every live client, in connection order, runs one frame. False when a
  // client did not answer in time (it is dropped from the hub as a quit client would be).
  bool step(int frames, int timeoutMs = 10000) {
    bool allAnswered = true;
    for (int f = 0; f < frames; ++f)
      for (auto& c : clients_) {
        if (!c->socket.open()) continue;
        c->socket.send(wireMessage({{"step", platform::Dynamic(1)}}));
        if (!until(*c, "done", timeoutMs)) allAnswered = false;
      }
    return allAnswered;
  }

  // What the client reports of itself (the launcher's status object); none when it does not answer.
  std::optional<platform::Dynamic> status(std::size_t client, int timeoutMs = 10000) {
    Client& c = *clients_.at(client);
    c.socket.send(wireMessage({{"ask", platform::Dynamic("status")}}));
    if (!until(c, "status", timeoutMs)) return std::nullopt;
    return c.last;
  }

  // Holds or releases a key in that client (a key name the launcher knows: "Left", "Right", "Up", "Space"…).
  void key(std::size_t client, const std::string& name, bool down) {
    clients_.at(client)->socket.send(
        wireMessage({{"key", platform::Dynamic(name)}, {"down", platform::Dynamic(down)}}));
  }

  // Tells the client to end; the hub treats it as gone at once (its links close, it leaves the channel).
  void quit(std::size_t client) { quit(*clients_.at(client)); }
  bool live(std::size_t client) const { return clients_.at(client)->socket.open(); }

  // Free-running: relays whatever arrives for `ms` milliseconds.
  void serve(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      std::vector<pollfd> fds;
      for (auto& c : clients_)
        if (c->socket.open()) fds.push_back({c->socket.fd(), POLLIN, 0});
      if (fds.empty()) return;
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      for (auto& c : clients_)
        if (c->socket.open()) drain(*c);
    }
  }

 private:
  struct Client {
    LineSocket socket;
    int key = 0;
    platform::Dynamic last;  // the last answer of the awaited kind
  };

  // Handles the client's lines until one carries `field`; the page calls it makes meanwhile are relayed at once.
  bool until(Client& c, const char* field, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (c.socket.open()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      const auto line = c.socket.receive(static_cast<int>(left.count()));
      if (!line) continue;
      if (!line->field(field).isNull()) {
        c.last = line->field(field);
        return true;
      }
      handle(c, *line);
    }
    quit(c);
    return false;
  }
  void drain(Client& c) {
    while (const auto line = c.socket.receive(0)) handle(c, *line);
    if (!c.socket.open()) hub_.detach(c.key);
  }
  void handle(Client& c, const platform::Dynamic& line) {
    const platform::Dynamic call = line.field("call");
    if (call.isNull()) return;
    Args args;
    if (const platform::Dynamic list = line.field("args"); list.isList())
      args = static_cast<const std::vector<platform::Dynamic>&>(*list.listPtr());
    hub_.call(c.key, call.toText(), args);
  }
  void quit(Client& c) {
    if (c.socket.open()) c.socket.send(wireMessage({{"quit", platform::Dynamic(0)}}));
    c.socket.close();
    hub_.detach(c.key);
  }

  SignalHub hub_;
  int listener_ = -1;
  int port_ = 0;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace hubtest
