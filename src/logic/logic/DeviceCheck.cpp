/*
 * Passes each incoming signal on to the "desktop" output with its number, text and list unchanged,
 * after the base class has handled it; nothing here sends on "browser" or "mobile".
 */
#include "logic/logic/DeviceCheck.hpp"

REGISTER_NODE("logic.logic.DeviceCheck", logic::logic::DeviceCheck)

namespace logic::logic {

DeviceCheck::DeviceCheck(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "DeviceCheck", .iconName = "nokia_s60.png", .inputCount = 1, .outputCount = 3,
                     .inputNames = {"in"}, .outputNames = {"browser", "mobile", "desktop"}, .passIndices = {true}}) {
  helpLinkOverride = "DeviceCheck";
}

void DeviceCheck::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                           const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // DESKTOP is a position in outputNames, so reordering those names means changing it too.
  evaluateOutputs(entity, DESKTOP, num, str, list);
}

}  // namespace logic::logic
