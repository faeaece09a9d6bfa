/*
 * Sets or adds to an entity's angle and sends on the angle that rotate() returns, not the number
 * received. evaluate() first makes a static body kinematic, since the turn that follows would
 * otherwise have no effect on it. The text and list of the incoming signal are not passed on.
 */
#include "logic/properties/Rotation.hpp"

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "platform/physics/Body.hpp"
#include "platform/system/Trace.hpp"

namespace logic::properties {

REGISTER_NODE("logic.properties.Rotation", Rotation)

namespace {
NodeSetup rotationSetup() {
  return NodeSetup{.name = "Rotation", .iconName = "rotation.png", .inputCount = 2, .outputCount = 2,
                   .inputNames = {"set", "add"}, .outputNames = {"out", "out"}, .passIndices = {true, true}};
}
}  // namespace

Rotation::Rotation(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, rotationSetup()) {
  set_active(true);
  if (entityClass) {
    entityClass->makeDynamic();
    entityClass->disjoin = true;  // a turned body cannot be part of the merged static colliders
  }
  serializable(record, {"fpv"});
}

const NodePropertyTable& Rotation::properties() const {
  static const NodePropertyTable table = PropertyTable<Rotation>(Node::baseProperties()).flag("fpv", &Rotation::fpv);
  return table;
}

void Rotation::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // Without an entity, or with an index other than 0 and 1, nothing is sent; this path skips
  // evaluateOutputs(), so it ends the profile itself.
  if (!entity || (index != 0 && index != 1)) {
    if (!entity) TRACE("ERROR - unable to rotate invalid entity in node:" + toString());
    endProfile();
    return;
  }
  // A static body ignores rotation; once kinematic it turns and stays so.
  const auto nape = std::dynamic_pointer_cast<core::NapePhysics>(entity->physics);
  if (nape && !nape->destroyed && nape->body && nape->body->isStatic()) {
    TRACE("Make static body kinematic so it can rotate");
    nape->body->set_type(platform::physics::BodyType::KINEMATIC);
  }
  const double v = fpv ? numberOf(num) : intOf(num);
  // The second argument chooses adding over setting: an entity at 30 degrees that receives 15 ends
  // at 15 through "set" and at 45 through "add".
  const double angle = entity->rotate(v, index == 1, true);
  evaluateOutputs(entity, index, angle, std::nullopt, nullptr);
}

}  // namespace logic::properties
