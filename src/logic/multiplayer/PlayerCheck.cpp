/*
 * Sends each signal on unchanged to one of two outputs, chosen afresh from the entity's flags with
 * no state kept, while validate just sets or clears a message and does not affect the routing.
 */
#include "logic/multiplayer/PlayerCheck.hpp"

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "util/NetworkRegistry.hpp"

namespace logic::multiplayer {

REGISTER_NODE("logic.multiplayer.PlayerCheck", PlayerCheck)

PlayerCheck::PlayerCheck(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Player Check", .iconName = "sitemap_image.png", .inputCount = 1, .outputCount = 2,
                     .inputNames = {"in"}, .outputNames = {"local", "remote"}, .passIndices = {true, true}}) {}

void PlayerCheck::validate() {
  // A block without a class is marked too; a fitting class clears a message left from before.
  const auto cls = get_entityClass();
  if (cls && cls->get_replicationPolicy() == util::NetworkRegistry::POLICY_PAWN)
    errorMessage = std::nullopt;
  else
    errorMessage = "This block only works with multiplayer: Player objects";
}

void PlayerCheck::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                           const SignalList& list) {
  TRACE("PlayerCheck evaluate:" + (entity ? entity->toString() : std::string("null")));
  Node::evaluate(entity, index, num, str, list);
  // All three must hold for output 0. A missing entity, or one that is mine but no pawn, goes to
  // output 1, so "remote" does not prove that another player is behind it.
  const bool local = entity && entity->get_isPawn() && entity->isMine;
  TRACE(std::string(local ? "local" : "remote") + " player:" +
        platform::system::num::numberToString(numberOf(num)));
  evaluateOutputs(entity, local ? 0 : 1, num, str, list);
}

}  // namespace logic::multiplayer
