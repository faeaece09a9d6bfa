#include "server/MultiplayerController.hpp"

namespace server {

void MultiplayerController::notifyInLevel(std::int32_t, const std::optional<std::string>&) {}
void MultiplayerController::leaveLevel(std::int32_t) {}
void MultiplayerController::handleInLevelEvent(const std::string&, std::int32_t) {}
bool MultiplayerController::addLevelPeer(const std::string&) { return false; }
bool MultiplayerController::removeLevelPeer(const std::string&) { return false; }
void MultiplayerController::addPawnSpec(const PawnSpec&) {}
void MultiplayerController::onLevelLoaded() {}
void MultiplayerController::resetLevelData() {}
void MultiplayerController::onBecomeHost() {}
void MultiplayerController::spawnPawns(const std::string&) {}
void MultiplayerController::spawnPawn(const std::string&, const std::shared_ptr<core::EntityClass>&, std::int32_t,
                                      std::int32_t, std::int32_t, std::int32_t) {}
void MultiplayerController::despawnPawns(const std::string&) {}
void MultiplayerController::cleanupNetworking(const std::shared_ptr<core::Entity>&) {}

}  // namespace server
