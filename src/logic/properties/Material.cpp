/*
 * Turns an incoming number into friction, bounce or density and writes it to the shapes of the
 * entity's body. evaluate() first lets ownMaterials() split off materials that other bodies also
 * use, and only then calls writeMaterial() on each shape; the other order would change those
 * bodies too. Without such a body nothing is written, and the signal passes on either way.
 */
#include "logic/properties/Material.hpp"

#include <algorithm>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Shape.hpp"
#include "platform/system/Trace.hpp"
#include "sim/BodyBuilder.hpp"

namespace logic::properties {

REGISTER_NODE("logic.properties.Material", Material)

namespace {
NodeSetup materialSetup() {
  return NodeSetup{.name = "Material", .iconName = "soil_layers.png", .inputCount = 3, .outputCount = 3,
                   .inputNames = {"friction", "bounce", "density"}, .outputNames = {"out", "out", "out"},
                   .passIndices = {true, true, true}};
}

void writeMaterial(platform::physics::Material& material, std::int32_t index, double n) {
  switch (index) {
    case 0:
      material.set_dynamicFriction(n / 100);
      material.set_staticFriction(n / 100 * 2);
      material.set_rollingFriction(n / 100 * 0.001);
      break;
    case 1:
      material.set_elasticity(n / 100 * sim::BodyBuilder::BOUNCE_FACTOR);
      break;
    case 2:
      // Density is n / 50 with a floor of 0.1, so 100 gives 2, while 5 and anything below it,
      // negative numbers included, give 0.1.
      material.set_density(std::max(n / 50, 0.1));
      break;
    default:
      break;
  }
}
// Materials shared with other bodies (the simulator's frictionless one) are copied for this body first: one
// entity's change must not reach every body that shares them.
void ownMaterials(const platform::physics::Body& body) {
  const auto& shapes = body.get_shapes();
  for (const auto& shape : shapes) {
    const auto material = shape->get_material();
    const auto usesIt = [&](const auto& s) { return s->get_material() == material; };
    // Uses within this body are compared with the material's total uses. With three shapes here on
    // a material used five times, 5 > 3 means that someone else holds it, so one copy is made and
    // given to all three, which go on sharing.
    const auto here = static_cast<std::size_t>(std::count_if(shapes.begin(), shapes.end(), usesIt));
    if (material->get_userCount() <= here) continue;
    const auto own = material->copy();
    for (const auto& s : shapes)
      if (usesIt(s)) s->set_material(own);
  }
}
}  // namespace

Material::Material(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, materialSetup()) {
  if (entityClass) entityClass->disjoin = true;  // merged static colliders share one material
  helpLinkOverride = "Material";
}

void Material::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  const auto nape = entity ? std::dynamic_pointer_cast<core::NapePhysics>(entity->physics) : nullptr;
  if (nape && nape->body) {
    const double n = numberOf(num);
    try {
      ownMaterials(*nape->body);
      // Shapes that share a material write it repeatedly, which does no harm because the values
      // are absolute.
      for (const auto& shape : nape->body->get_shapes()) writeMaterial(*shape->get_material(), index, n);
    } catch (const platform::physics::PhysicsError& error) {
      // A refused value (a negative friction) ends the walk; shapes already written keep their values.
      TRACE(std::string("ERROR - material not changed: ") + error.what());
    }
  }
  evaluateOutputs(entity, index, num, str, list);
}

}  // namespace logic::properties
