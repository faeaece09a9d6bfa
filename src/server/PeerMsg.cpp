#include "server/PeerMsg.hpp"

#include "game/World.hpp"

namespace server {

PeerMsg::PeerMsg(std::int32_t msgType) : msgType(msgType), levelId(game::World::currentLevelId) {}

}  // namespace server
