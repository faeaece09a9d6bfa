/*
 * Answers each incoming signal with two outgoing ones, the id as a number and then the name as
 * text, both read from the static fields of model::User at that moment.
 */
#include "logic/gameflow/UserInfo.hpp"

#include "model/User.hpp"

REGISTER_NODE("logic.gameflow.UserInfo", logic::gameflow::UserInfo);

namespace logic::gameflow {

UserInfo::UserInfo(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "User Info", .iconName = "user_pilot.png", .inputCount = 1, .outputCount = 2,
                     .inputNames = {"get"}, .outputNames = {"id", "name"}, .passIndices = {true},
                     .inputTypes = {2}, .outputTypes = {2, 1}}) {
  helpLinkOverride = "UserInfo";
}

void UserInfo::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // The incoming number, text and list are dropped: each output carries just its own kind of value
  // and leaves the others empty.
  evaluateOutputs(entity, 0, static_cast<double>(model::User::id), std::nullopt, nullptr);
  evaluateOutputs(entity, 1, std::nullopt, model::User::username, nullptr);
}

}  // namespace logic::gameflow
