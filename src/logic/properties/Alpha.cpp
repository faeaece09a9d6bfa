#include "logic/properties/Alpha.hpp"

#include <algorithm>

#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"

namespace logic::properties {

REGISTER_NODE("logic.properties.Alpha", Alpha)

Alpha::Alpha(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Alpha", .iconName = "alpha.png", .inputNames = {"%"}, .outputNames = {"out"},
                     .passIndices = {true}}) {
  set_active(true);
  if (entityClass) entityClass->makeDynamic();
  helpLinkOverride = "Alpha";
}

void Alpha::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                     const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  const SignalNum percent = clampedNumber(num, 0, 100);
  // The entity's pre-render copies the image's alpha onto its tile.
  if (entity && entity->get_image()) entity->get_image()->set_alpha(numberOf(percent) / 100);
  evaluateOutputs(entity, index, percent, str, list);
}

}  // namespace logic::properties
