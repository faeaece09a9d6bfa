// The session hub as a program of its own: the scripted signalling channel and peer links on 127.0.0.1 for
// clients that keep their own time (session-launcher --window). It relays until the time is up or every
// client that came has gone, and prints its port first so that a script can start the clients.
//
//   session-hub [--port P] [--seconds N] [--clients N]
//
// With --clients it waits (at most 60 s) for that many before relaying, and says "hub: N clients" then.
#include <iostream>
#include <string>

#include "platform/system/Num.hpp"
#include "support/SocketHub.hpp"

int main(int argc, char** argv) {
  int port = 0;
  int clients = 0;
  double seconds = 60;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool more = i + 1 < argc;
    if (arg == "--port" && more) {
      port = platform::system::num::parseIntOr0(argv[++i]);
    } else if (arg == "--seconds" && more) {
      seconds = platform::system::num::parseFloat(argv[++i]);
    } else if (arg == "--clients" && more) {
      clients = platform::system::num::parseIntOr0(argv[++i]);
    } else {
      std::cerr << "usage: session-hub [--port P] [--seconds N] [--clients N]\n";
      return 2;
    }
  }
  try {
    hubtest::SocketHub hub(port);
    std::cout << "hub port: " << hub.port() << std::endl;
    if (clients > 0) {
      if (!hub.accept(static_cast<std::size_t>(clients), 60000)) {
        std::cerr << "hub: only " << hub.size() << " of " << clients << " clients came\n";
        return 1;
      }
      std::cout << "hub: " << clients << " clients" << std::endl;
    }
    hub.serve(static_cast<int>(seconds * 1000));
    std::cout << "hub: relayed " << hub.hub().relayed << " peer texts" << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "session-hub: " << e.what() << "\n";
    return 1;
  }
}
