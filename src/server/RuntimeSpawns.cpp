#include "server/MultiplayerController.hpp"

namespace server {

void MultiplayerController::dynamicPawnSpawn(const std::shared_ptr<core::Entity>&, std::int32_t, std::int32_t,
                                             std::int32_t) {}
void MultiplayerController::requestSpawnFromHost(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void MultiplayerController::handleRemoteSpawnReq(const PeerMsgSpawnReq&, const std::string&) {}
void MultiplayerController::onSharedObjectSpawn(const std::shared_ptr<core::Entity>&, std::int32_t) {}
void MultiplayerController::handleRemoteSpawn(const PeerMsgSpawn&, const std::string&) {}
void MultiplayerController::onSharedObjectDespawn(std::int32_t) {}
void MultiplayerController::handleRemoteDespawn(const std::string&, std::int32_t) {}

}  // namespace server
