#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/TestServer.hpp"

#include "platform/events/EventDispatcher.hpp"
#include "platform/net/HTTPStatusEvent.hpp"
#include "platform/net/IOErrorEvent.hpp"
#include "platform/net/Network.hpp"
#include "platform/net/ProgressEvent.hpp"
#include "platform/net/SecurityErrorEvent.hpp"

namespace nettest {

// Pumps the transfer events until `done` holds; false when it does not within the time.
inline bool pumpUntil(const std::function<bool()>& done, int maxMs = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  for (;;) {
    platform::net::pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    platform::net::waitForEvents(20);
  }
}

// Shows that the transfers to `server` so far have nothing more to deliver, without waiting on the
// clock: once the server has seen every connection end, each transfer that finished has queued its
// result, so the answer to one more request, queued after them, comes from pump() after theirs.
inline bool drain(TestServer& server) {
  if (!server.waitUntilIdle()) return false;
  server.route("/drained", [](const Request&) { return Response{200, "", {}, false}; });
  bool answered = false;
  platform::net::fetchBytes(server.url("/drained"),
                            [&](std::optional<platform::system::Bytes>, const std::string&) { answered = true; });
  return pumpUntil([&] { return answered; });
}

// Everything a dispatcher says about a transfer, in order.
struct EventLog {
  std::vector<std::string> types;
  std::string errorText;
  int status = -1;
  double loaded = -1;
  double total = -1;

  void attach(platform::events::EventDispatcher& target) {
    // Aliases, not a using-directive: the game's own `events` namespace may be in the same unity batch.
    namespace events = platform::events;
    namespace net = platform::net;
    for (const char* type :
         {"open", "progress", "httpStatus", "init", "complete", "ioError", "securityError", "unload"}) {
      target.addEventListener(type, platform::events::Listener([this](platform::events::Event& e) {
                                types.push_back(e.get_type());
                                if (auto* s = dynamic_cast<net::HTTPStatusEvent*>(&e)) status = s->get_status();
                                if (auto* p = dynamic_cast<net::ProgressEvent*>(&e)) {
                                  loaded = p->get_bytesLoaded();
                                  total = p->get_bytesTotal();
                                }
                                if (auto* t = dynamic_cast<platform::events::TextEvent*>(&e)) errorText = t->get_text();
                              }));
    }
  }

  bool finished() const { return count("complete") + count("ioError") + count("securityError") > 0; }
  int count(const std::string& type) const {
    int n = 0;
    for (const auto& t : types) n += t == type;
    return n;
  }
  // The types without "progress" (how many come depends on the network's pace).
  std::vector<std::string> milestones() const {
    std::vector<std::string> out;
    for (const auto& t : types)
      if (t != "progress") out.push_back(t);
    return out;
  }
};

// Restores the transfer settings a test changed.
struct SettingsGuard {
  platform::net::TransferSettings saved = platform::net::transferSettings();
  ~SettingsGuard() { platform::net::setTransferSettings(saved); }
};

}  // namespace nettest
