#pragma once
// The replication registry: networked entities by id, with their replication policy, the local pointer to
// send, the peers' pointers and the last click each peer reported. Without a session it only records.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "math/Vector2D.hpp"
#include "zbits/Serializer.hpp"

namespace core {
class Entity;
}

namespace util {

class NetMouseInfo;

class NetworkRegistry {
 public:
  static constexpr std::int32_t POLICY_NONE = 0;
  static constexpr std::int32_t POLICY_SHARED = 1;
  static constexpr std::int32_t POLICY_PAWN = 2;

  // Made on first use, so that its serializer never comes before the classes are registered.
  static const std::shared_ptr<NetworkRegistry>& get_instance();
  static void reset();

  // Encodes and decodes the replicated values of this peer.
  zbits::Serializer serializer;

  void registerEntity(const std::shared_ptr<core::Entity>& entity);
  void unregisterEntity(const std::shared_ptr<core::Entity>& entity);
  // Mark a registered entity; an unregistered one is left alone.
  void setShared(const std::shared_ptr<core::Entity>& entity);
  void setPawn(const std::shared_ptr<core::Entity>& entity);

  struct Entry {
    std::weak_ptr<core::Entity> entity;
    std::int32_t policy = POLICY_NONE;
  };
  std::map<std::int32_t, Entry> entities;  // by entity id

  // --- pointer and clicks ---
  struct NetClick {
    std::int32_t entityId = 0;
    bool global = false;
    std::int32_t event = 0;  // the clicking block's output index
  };
  // The local pointer position (whole numbers) for the session to send.
  void setNetMouseOut(std::int32_t x, std::int32_t y);
  // A peer reported its pointer: a known peer's shown position stays and eases towards the new target.
  void setNetMouseIn(const std::string& peer, std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy);
  // One easing step of the peer's pointer, then the record; null for an unknown peer.
  std::shared_ptr<NetMouseInfo> getNetMouseIn(const std::string& peer);
  bool isPeerNetMouseInDirty(const std::string& peer) const;
  bool isNetMouseInDirty() const;
  // A peer's click: replaces that peer's unconsumed one and counts one more for the click blocks.
  void setNetClickIn(const std::string& peer, std::int32_t event, bool global, std::int32_t entityId);

  bool replicateMouseMove = false;
  math::Vector2D netMouseOut;
  bool netMouseOutDirty = false;
  std::map<std::string, std::shared_ptr<NetMouseInfo>> netMouseIn;
  std::map<std::string, NetClick> netMouseClicks;
};

}  // namespace util
