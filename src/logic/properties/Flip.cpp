/*
 * Mirrors an entity's image and gives the entity half a turn, then brings the attachments that
 * rotate with it into line. evaluate() settles the entity first, through rotatePhysics(), because
 * the attachments are then set to the angle it ended at. An entity without an image is traced and
 * left as it is, attachments included, and the signal still goes on.
 */
#include "logic/properties/Flip.hpp"

#include <numbers>

#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "platform/physics/Body.hpp"
#include "platform/system/Trace.hpp"

namespace logic::properties {

REGISTER_NODE("logic.properties.Flip", Flip)

namespace {
NodeSetup flipSetup() {
  return NodeSetup{.name = "Flip", .iconName = "flip.png", .inputCount = 3, .outputCount = 3,
                   .inputNames = {"flip", "back", "toggle"}, .outputNames = {"out", "out", "out"},
                   .passIndices = {true, true, true}};
}
}  // namespace

Flip::Flip(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, flipSetup()) {
  set_active(true);
  serializable(record, {"vertical", "globalAxis"});
  if (entityClass) entityClass->makeDynamic();
}

const NodePropertyTable& Flip::properties() const {
  static const NodePropertyTable table = PropertyTable<Flip>(Node::baseProperties())
                                             .flag("vertical", &Flip::vertical)
                                             .flag("globalAxis", &Flip::globalAxis);
  return table;
}

void Flip::rotatePhysics(core::Entity& entity) const {
  const double a = entity.get_rot();
  // The new angle is set outright, not added: from 30 degrees the entity goes to 210, or to 150
  // with globalAxis.
  entity.rotate(globalAxis ? 180 - a : a + 180, false, false);
  const auto& cls = entity.entityClass;
  if (!cls || cls->collider != core::EntityClass::COLLIDER_CAPSULE) return;
  // The body turned half round; its capsule shapes turn back so the capsule keeps its place in the world.
  const auto nape = std::dynamic_pointer_cast<core::NapePhysics>(entity.physics);
  if (nape && !nape->destroyed && nape->body) nape->body->rotateShapes(std::numbers::pi);
}

void Flip::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                    const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  const auto image = entity ? entity->get_image() : nullptr;
  if (!image) {
    TRACE("unable to flip invalid entioy:" + (entity ? entity->toString() : std::string("null")));
  } else {
    image->verticalFlip = vertical;
    // "flip" acts only on an image not yet reversed and "back" only on a reversed one, so
    // repeating either gives no second half turn; the remaining input turns the entity on every
    // signal.
    if (index == 0 ? !image->reversed : index == 1 ? image->reversed : true) {
      image->flip(!image->reversed);
      rotatePhysics(*entity);
    }
    // A copy: turning a rider must not disturb the walk over the list.
    const auto riders = entity->attachments;
    for (const auto& rider : riders) {
      if (!rider || rider->get_cleaned() || !rider->rotateWithAttacher) continue;
      rider->rotate(entity->get_rot(), false, false);
      const auto riderImage = rider->get_image();
      if (!riderImage) continue;
      riderImage->verticalFlip = vertical;
      // "flip" and "back" give the attachment a fixed state even when the entity itself had
      // nothing to change. "toggle" starts from the attachment's own state, so one mirrored
      // opposite to its entity stays opposite.
      if (index == 0 || index == 1)
        riderImage->flip(index == 0);
      else if (index == 2)
        riderImage->flip(!riderImage->reversed);
      else
        TRACE("invalid flip index");
    }
  }
  evaluateOutputs(entity, index, num, str, list);
}

}  // namespace logic::properties
