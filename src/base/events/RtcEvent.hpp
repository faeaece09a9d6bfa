#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/events/Event.hpp"

namespace platform::dynamic {
template <class T>
class PropertyTable;
}

namespace events {

// A peer connection opened or closed, or a peer joined or left the current level.
class RtcEvent : public platform::events::Event {
 public:
  static constexpr const char* P2P_CONNECT = "p2pConnect";
  static constexpr const char* P2P_DISCONNECT = "p2pDisconnect";
  static constexpr const char* PEER_JOINED_LEVEL = "peerJoinedLevel";
  static constexpr const char* PEER_LEFT_LEVEL = "peerLeftLevel";

  RtcEvent(std::string type, std::string peer, bool bubbles = false, bool cancelable = false);

  std::shared_ptr<platform::events::Event> clone() const override;

  // The plain fields by name.
  static const platform::dynamic::PropertyTable<RtcEvent>& properties();

  // the peer's id
  std::string peer;
};

}  // namespace events
