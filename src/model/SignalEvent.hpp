#pragma once
// One message of the signalling channel, as the host page hands it over: its type, its sender and, for a
// "peers" message, the peer ids of the clients in the channel.
#include <string>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"

namespace model {

class SignalEvent {
 public:
  static constexpr const char* PEERS = "peers";
  static constexpr const char* JOIN = "join";
  static constexpr const char* LEAVE = "leave";
  static constexpr const char* MESSAGE = "message";

  // From the parsed message; every value read is taken as text (a missing one as empty). An unknown type is
  // traced and kept.
  explicit SignalEvent(const platform::Dynamic& message);

  const std::string& type() const { return type_; }
  std::string fromUsername;
  std::string toUsername;  // no message fills it
  std::vector<std::string> users;

  void parsePeers(const platform::Dynamic& message);
  void parseConnect(const platform::Dynamic& message);
  void parseDisconnect(const platform::Dynamic& message);
  void parseMessage(const platform::Dynamic& message);

 private:
  std::string type_;
};

}  // namespace model
