#pragma once
// The replication registry of this process: networked entities by id with the lists of those the host sends
// (shared) and those their owner sends (pawns), the per-entity values of every Shared block with the network
// index of each block, the local pointer to send, the peers' pointers and the last click each peer reported.
// Without a session it only records. Entities are held weakly: the level owns them.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/math/Vector2D.hpp"
#include "base/zbits/Serializer.hpp"

namespace core {
class Entity;
}
namespace logic {
class Node;
}
namespace server {
class PeerMsgSharedVal;
}

namespace util {

class NetMouseInfo;

class NetworkRegistry {
 public:
  // The replication policies of an entity class (server::ReplicationPolicy holds the same numbers).
  static constexpr std::int32_t POLICY_NONE = 0;
  static constexpr std::int32_t POLICY_SHARED = 1;
  static constexpr std::int32_t POLICY_PAWN = 2;

  // Made on first use, so that its serializer never comes before the classes are registered.
  static const std::shared_ptr<NetworkRegistry>& get_instance();
  static void reset();
  // The registry if one was made; never makes one (for destructors that may run after a reset).
  static NetworkRegistry* existing();

  bool replicateMouseMove = false;
  math::Vector2D netMouseOut;
  bool netMouseOutDirty = false;
  std::map<std::string, std::shared_ptr<NetMouseInfo>> netMouseIn;
  struct NetClick {
    std::int32_t entityId = 0;
    bool global = false;
    std::int32_t event = 0;  // the clicking block's output index
  };
  std::map<std::string, NetClick> netMouseClicks;
  // Encodes the SHARED_VAL payloads this registry sends.
  zbits::Serializer serializer;

  // One Shared block: its index on the wire, whether it holds values, and its value per entity id.
  struct NodeRecord {
    std::int32_t index = 0;
    bool active = false;
    logic::Node* node = nullptr;  // cleared when the block goes away
    std::map<std::int32_t, std::int32_t> values;
  };
  std::map<std::string, NodeRecord> nodes;  // by block uuid
  std::vector<std::string> uuids;           // ascending

  std::map<std::int32_t, std::weak_ptr<core::Entity>> entities;  // by entity id
  std::vector<std::weak_ptr<core::Entity>> sharedEntities;
  std::vector<std::weak_ptr<core::Entity>> pawnEntities;

  // --- Shared blocks ---
  void registerNode(const std::string& uuid, logic::Node* node);
  // The block is going away: its record stays (indices must not move) but no longer names it.
  void forgetNode(const std::string& uuid, const logic::Node* node);
  void sortIds();
  std::int32_t idForNode(const std::string& uuid) const;
  std::optional<std::int32_t> getNodeValue(const std::string& uuid, std::int32_t entityId);
  void updateNodeValue(std::int32_t entityId, const std::string& uuid, std::int32_t value);
  void sendNodeValue(std::int32_t entityId, const std::string& uuid, std::int32_t value, bool send,
                     const std::optional<std::string>& peer = std::nullopt);
  void syncAllNodes(const std::optional<std::string>& peer = std::nullopt);
  void syncMyNodes();
  // `peer`, the sender, when known: a value for a pawn is taken only from the pawn's owner.
  void handleSharedValueUpdate(const server::PeerMsgSharedVal& payload, std::optional<std::int32_t> entityId,
                               const std::optional<std::string>& peer = std::nullopt);
  void deactivateNodes();

  // --- entities ---
  void registerEntity(const std::shared_ptr<core::Entity>& entity);
  void unregisterEntity(const std::shared_ptr<core::Entity>& entity);
  bool isRegistered(std::int32_t entityId) const;
  // The live entity registered under the id, else null.
  std::shared_ptr<core::Entity> entityById(std::int32_t entityId) const;
  void setShared(const std::shared_ptr<core::Entity>& entity);
  void setPawn(const std::shared_ptr<core::Entity>& entity);
  void clearSharing(const std::shared_ptr<core::Entity>& entity);

  // --- pointer and clicks ---
  void setNetMouseOut(std::int32_t x, std::int32_t y);
  void setNetMouseIn(const std::string& peer, std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy);
  // One easing step of the peer's pointer, then the record; null for an unknown peer.
  std::shared_ptr<NetMouseInfo> getNetMouseIn(const std::string& peer);
  bool isPeerNetMouseInDirty(const std::string& peer) const;
  bool isNetMouseInDirty() const;
  void setNetClickIn(const std::string& peer, std::int32_t event, bool global, std::int32_t entityId);

  void dumpEntities() const;
  void dumpTables() const;

 private:
  void syncNodes(const std::optional<std::string>& peer, bool mineOnly);
};

}  // namespace util
