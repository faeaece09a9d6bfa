#pragma once
// The page of a client process whose signalling and peer links are the socket hub's (SocketHub.hpp): page
// calls go to the hub as they are made, and the hub's callbacks reach the program on the main loop
// (PageBridge::post). The hub's other orders (step, key, status, quit) go to whoever runs the client's loop.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/app/PageBridge.hpp"
#include "support/HubWire.hpp"

namespace hubtest {

class SocketPage : public platform::app::PageBridge::Host {
 public:
  explicit SocketPage(LineSocket socket) : socket_(std::move(socket)) {}

  platform::Dynamic call(const std::string& name, const platform::app::PageBridge::Args& args) override {
    socket_.send(wireMessage({{"call", platform::Dynamic(name)}, {"args", wireList(args)}}));
    return platform::Dynamic();
  }
  // The bridge keeps the program's callbacks; the hub needs no list of them.
  void addCallback(const std::string&, platform::app::PageBridge::Callback) override {}

  // The next order of the hub, page callbacks posted on the way; none on time-out or when the hub is gone.
  std::optional<platform::Dynamic> nextOrder(int timeoutMs) {
    while (const auto line = socket_.receive(timeoutMs)) {
      const platform::Dynamic cb = line->field("cb");
      if (cb.isNull()) return line;
      platform::app::PageBridge::Args args;
      if (const platform::Dynamic list = line->field("args"); list.isList())
        args = static_cast<const std::vector<platform::Dynamic>&>(*list.listPtr());
      platform::app::PageBridge::post(cb.toText(), std::move(args));
    }
    return std::nullopt;
  }

  bool connected() const { return socket_.open(); }
  void reply(const platform::Dynamic& message) { socket_.send(message); }

 private:
  LineSocket socket_;
};

}  // namespace hubtest
