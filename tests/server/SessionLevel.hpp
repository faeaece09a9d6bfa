#pragma once
// A playing level with a connected session in the world: a player class (pawns) and a crate class (shared
// objects), both networked, and helpers to hear peers and read what this client keeps for them.
#include <memory>
#include <string>
#include <vector>

#include "support/TestSession.hpp"

#include "server/HostController.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "util/NetworkRegistry.hpp"
#include "../logic/triggers/TriggerLevel.hpp"

namespace session_level {

using server::PeerMsg;
using server::PeerMsgEvent;
using server::PeerMsgSpawn;

class SessionLevel : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    player = makeClass(5, "Player", true);
    player->set_replicationPolicy(server::ReplicationPolicy::Pawn);
    player->networkEnabled = true;
    crate = makeClass(6, "Crate", true);
    crate->set_replicationPolicy(server::ReplicationPolicy::Shared);
    crate->networkEnabled = true;
    session = std::make_unique<sessiontest::TestSession>();
    mpc = session->mpc;
  }
  void TearDown() override {
    session.reset();
    TriggerLevel::TearDown();
  }

  // The level's pawn placements reach the session, and the level has loaded.
  void loadPawnSpecs(const std::vector<std::int32_t>& ids) {
    for (const auto id : ids) mpc->addPawnSpec({player, 64, 96, id, level->id, "P" + std::to_string(id)});
    mpc->onLevelLoaded();
  }

  PeerMsg spawnMsg(const PeerMsgSpawn& spawn) {
    return session->envelope(PeerMsg::SPAWN, std::make_shared<PeerMsgSpawn>(spawn));
  }

  // The local entity this client keeps for the peer's entity id, or null.
  std::shared_ptr<core::Entity> copyOf(const std::string& peer, std::int32_t theirs) const {
    const auto map = mpc->netIdMap.find(peer);
    if (map == mpc->netIdMap.end() || !map->second.contains(theirs)) return nullptr;
    return util::NetworkRegistry::get_instance()->entityById(map->second.at(theirs));
  }
  // The local ids kept for the peer, ordered by the peer's ids.
  std::vector<std::int32_t> localIdsOf(const std::string& peer) const {
    std::vector<std::int32_t> out;
    if (const auto map = mpc->netIdMap.find(peer); map != mpc->netIdMap.end())
      for (const auto& entry : map->second) out.push_back(entry.second);
    return out;
  }

  // The EVENT messages sent, as "code:value" with the receiving peer ("*" for all).
  std::vector<std::string> eventsSent() {
    std::vector<std::string> out;
    for (const auto& s : session->sent(PeerMsg::EVENT)) {
      const auto event = session->payloadAs<PeerMsgEvent>(s);
      out.push_back(std::to_string(event->event) + ":" + std::to_string(event->value) + (s.peer ? "@" + *s.peer : "@*"));
    }
    return out;
  }
  std::vector<std::shared_ptr<PeerMsgSpawn>> spawnsSent() {
    std::vector<std::shared_ptr<PeerMsgSpawn>> out;
    for (const auto& s : session->sent(PeerMsg::SPAWN)) out.push_back(session->payloadAs<PeerMsgSpawn>(s));
    return out;
  }

  std::shared_ptr<core::EntityClass> player, crate;
  std::unique_ptr<sessiontest::TestSession> session;
  std::shared_ptr<server::MultiplayerController> mpc;
};

}  // namespace session_level
