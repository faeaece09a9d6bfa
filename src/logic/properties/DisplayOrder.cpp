#include "logic/properties/DisplayOrder.hpp"

#include <cmath>

#include "core/Entity.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/system/Num.hpp"
#include "render/IRenderSurface.hpp"

namespace logic::properties {

REGISTER_NODE("logic.properties.DisplayOrder", DisplayOrder)

DisplayOrder::DisplayOrder(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Display Order", .iconName = "layer_stack_arrange.png", .inputNames = {"order"},
                     .outputNames = {"out"}, .passIndices = {true}}) {
  set_active(true);
  helpLinkOverride = "DisplayOrder";
}

void DisplayOrder::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                            const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  const SignalNum order = clampedNumber(num, 1, MAX_DISPLAY_LAYER);
  if (entity) {
    // Rounded half up; a missing number lands in the lowest group.
    const auto rounded = platform::system::num::toInt(std::floor(order.value_or(1) + 0.5));
    const auto level = game::World::_instance ? game::World::_instance->get_level() : nullptr;
    if (level && level->renderSurface) level->renderSurface->swapRenderLayer(entity, rounded);
    entity->displayOrderDirty = true;
  }
  evaluateOutputs(entity, index, order, str, list);
}

}  // namespace logic::properties
