/*
 * Resizes an entity by writing its current scale as a percentage of its initial scale. evaluate()
 * changes only the numbers and marks the image, leaving the rebuilding to later work on the
 * entity. The received percentage is sent on even when it was refused or changed nothing.
 */
#include "logic/properties/Scale.hpp"

#include <cmath>

#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::properties {

REGISTER_NODE("logic.properties.Scale", Scale)

Scale::Scale(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Size", .iconName = "transform_scale.png", .inputCount = 3, .outputCount = 3,
                     .inputNames = {"%", "x", "y"}, .outputNames = {"out", "out", "out"},
                     .passIndices = {true, true, true}}) {
  set_active(true);
  if (entityClass) {
    entityClass->makeDynamic();
    entityClass->disjoin = true;  // a resized body cannot stay merged into the static colliders
  }
  helpLinkOverride = "Size";
}

void Scale::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                     const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  const double n = numberOf(num);
  const double f = n / 100;
  if (!std::isfinite(f)) {
    TRACE("ERROR - Size takes finite percentages, not " + platform::system::num::numberToString(n));
  } else if (entity && !entity->get_cleaned()) {
    auto& current = entity->currentScale;
    const auto& initial = entity->initialScale;
    bool changed = false;
    // "%" only looks at x: when x is already there, y is left as it is.
    if ((index == 0 || index == 1) && initial.x * f != current.x) {
      // The factor applies to the initial scale, so repeated signals do not add up: with an
      // initial scale of 0.5, the number 150 gives 0.75 however often it arrives.
      current.x = initial.x * f;
      if (index == 0) current.y = initial.y * f;
      changed = true;
    } else if (index == 2 && initial.y * f != current.y) {
      current.y = initial.y * f;
      changed = true;
    }
    // The mark is set only after a real change, so a block fed the same number continuously does
    // not ask for the body to be rebuilt each time.
    if (changed && entity->get_image()) entity->get_image()->physicsDirty = true;
  }
  evaluateOutputs(entity, index, n, str, list);
}

}  // namespace logic::properties
