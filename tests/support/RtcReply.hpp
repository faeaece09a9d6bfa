#pragma once
// The web API's "rtc" "combined" reply as the local test server gives it: made-up relay servers and
// signalling values, nothing that reaches a real service.
#include <string>

namespace rtctest {

inline std::string relayUrl(int i) { return "turn:relay" + std::to_string(i) + ".test.invalid:3478"; }
inline std::string relayUser(int i) { return "user-" + std::to_string(i); }
inline std::string relayCredential(int i) { return "secret-" + std::to_string(i); }
inline const char* signalToken() { return "signal-token-test"; }
inline const char* signalHost() { return "signal.test.invalid"; }

// A reply with `relays` relay servers; `status` is "turn_hosts"' "s" (empty: none).
inline std::string rtcReply(int relays, const std::string& status = "ok") {
  std::string servers;
  for (int i = 0; i < relays; ++i) {
    if (i) servers += ",";
    servers += R"({"url":")" + relayUrl(i) + R"(","username":")" + relayUser(i) + R"(","credential":")" +
               relayCredential(i) + R"("})";
  }
  const std::string s = status.empty() ? std::string() : R"("s":")" + status + R"(",)";
  return R"({"turn_hosts":{)" + s + R"("v":{"iceServers":[)" + servers + R"(]}},"signal_token":")" + signalToken() +
         R"(","signal_host":")" + signalHost() + R"("})";
}

// A reply whose status says the service could not hand out relays; `why` is its "v".
inline std::string rtcErrorReply(const std::string& why) {
  return R"({"turn_hosts":{"s":"error","v":")" + why + R"("}})";
}

// The request path of the reply for a game, below the services base URL.
inline std::string rtcPath(int gameId) { return "/rtc/combined/" + std::to_string(gameId); }

}  // namespace rtctest
