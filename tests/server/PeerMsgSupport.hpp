#pragma once
// Peer messages with chosen uids, for tests that pin their bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/zbits/ZbitsSupport.hpp"
#include "server/PeerMsg.hpp"

namespace peermsgtest {

// The classes the program registers at start-up, by index, with their two-byte ids (0 for a final class).
struct RegisteredClass {
  const char* name;
  std::uint16_t id;
};
inline constexpr RegisteredClass kRegisteredClasses[] = {
    {"zbits.Schema", 0},
    {"server.PeerMsg", 0},
    {"server.PeerMsgPayload", 0x53AF},
    {"server.PeerMsgEvent", 0xE3AE},
    {"server.PeerMsgKeypress", 0x0046},
    {"server.PeerMsgMouseClick", 0x41B9},
    {"server.PeerMsgMouseMove", 0xC94C},
    {"server.PeerMsgSharedVal", 0xF0D6},
    {"server.PeerMsgSpawn", 0xDE86},
    {"server.PeerMsgSpawnReq", 0x8C1E},
    {"server.PeerMsgState", 0xE1A2},
};

// Whether the registry holds those classes at those indexes with those ids; what differs, as text.
inline std::string registeredClassesDiffer() {
  const auto& classes = zbits::Serializer::classes();
  const auto& ids = zbits::Serializer::classIds();
  std::string differs;
  for (std::size_t i = 0; i < std::size(kRegisteredClasses); ++i) {
    const auto& c = kRegisteredClasses[i];
    if (i >= classes.size() || i >= ids.size() || classes[i].name != c.name || ids[i] != c.id)
      differs += std::string(" ") + c.name + "@" + std::to_string(i);
  }
  return differs;
}

template <class T, class... Args>
std::shared_ptr<T> withUid(std::int32_t uid, Args&&... args) {
  auto o = std::make_shared<T>(std::forward<Args>(args)...);
  o->uid = uid;
  return o;
}

}  // namespace peermsgtest
