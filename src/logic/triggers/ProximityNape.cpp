/*
 * Finds targets near an entity by asking the physics space instead of keeping a target list.
 * trigger applies the hold-back rules, has queryBodies fill bodyList, filters the bodies with
 * isTarget and passes its choice to evaluate through targetObject. evaluate validates that target,
 * records the frame and sends the position. Because the outputs may run other blocks or this one
 * again, the shared targetObject and bodyList are read afresh after each firing.
 */
#include "logic/triggers/ProximityNape.hpp"

#include <cmath>
#include <string>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "sim/CollisionMerger.hpp"
#include "sim/NapeSim.hpp"

namespace logic::triggers {

namespace physics = platform::physics;

namespace {

REGISTER_NODE("logic.triggers.ProximityNape", ProximityNape)

std::shared_ptr<physics::Space> currentSpace() {
  // A missing world or level, or a simulator of another kind, ends in null, which queryBodies
  // reports as a failed query.
  const auto& world = game::World::_instance;
  const auto level = world ? world->get_level() : nullptr;
  const auto nape = level ? std::dynamic_pointer_cast<sim::NapeSim>(level->simulator) : nullptr;
  return nape ? nape->space : nullptr;
}

}  // namespace

ProximityNape::ProximityNape(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : ProximityBase(entityClass, record) {
  // Restoring happens here and not in the base constructor, because a virtual call made there
  // would not reach this class's set_targetEntityId, and the saved id would miss the collision
  // merger's list.
  restore(record, {"targetEntityId", "threshold", "once", "targetClassId", "nearestOnly", "delay", "firstObject",
                   "allObjects", "contains", "shape"});
}

std::int32_t ProximityNape::set_targetEntityId(std::int32_t value) {
  _targetEntityId = value;
  if (value > 0) sim::CollisionMerger::blacklistedEntityIds.insert(value);
  updateStatus();
  return value;
}

void ProximityNape::trigger(const EntityPtr& entity, double now) {
  (void)now;
  targetObject = nullptr;
  if (!entity) return;
  const auto record = triggered.find(entity);
  const bool has = record != triggered.end();
  // An entity that is done for good leaves before the profiler entry is opened; one that waits for
  // its delay is still measured.
  if (once && has) return;
  Measured measured(*this);
  if (heldBack(has, has ? record->second : 0)) return;

  const math::Vector2D origin = entity->get_fastOrigin();
  // The threshold is used directly as radius or half-side. No half cell is taken into account
  // here, unlike in the distance block.
  if (!queryBodies(shape, origin, threshold, contains, bodyList)) return;

  double nearest = 2147483647.0;
  // By index with the length read afresh: a chain started by a firing runs other blocks' queries.
  for (std::size_t i = 0; i < bodyList.size(); ++i) {
    const auto body = bodyList[i];
    // Only bodies that carry an entity in their user data can be targets; others are skipped.
    const auto target = body ? body->get_userData().get<core::Entity>("entity") : nullptr;
    if (!target || !target->entityClass) continue;
    if (!isTarget(*target, _targetEntityId, _targetClassId)) continue;
    // In these cases the first match in the query's order ends the search, whatever its distance.
    if (firstObject || _targetEntityId > 0) {
      targetObject = target;
      evaluate(entity, 0, 1.0, {}, nullptr);
      targetObject = nullptr;
      bodyList.clear();
      return;
    }
    if (nearestOnly) {
      const math::Vector2D at = target->get_fastOrigin();
      // The distance only ranks candidates. The query has already settled who is in range, so it
      // is not compared with the threshold.
      const double distance = std::hypot(at.x - origin.x, at.y - origin.y);
      if (nearest > distance) {
        nearest = distance;
        targetObject = target;
      }
    } else if (allObjects) {
      targetObject = target;
      evaluate(entity, 0, 1.0, {}, nullptr);
      targetObject = nullptr;
    }
  }
  if (nearestOnly && targetObject) evaluate(entity, 0, 1.0, {}, nullptr);
  targetObject = nullptr;
  bodyList.clear();  // keeps no body alive between frames
}

bool ProximityNape::queryBodies(std::int32_t shape, const math::Vector2D& origin, double reach, bool contains,
                                physics::BodyList& bodies) {
  bodies.clear();
  const auto space = currentSpace();
  if (!space) return false;
  try {
    if (shape == CIRCLE_PROXIMITY) {
      space->bodiesInCircle(physics::Vec2(origin.x, origin.y), reach, contains, nullptr, bodies);
    } else if (shape == BOX_PROXIMITY) {
      // For an origin of (100, 50) and a reach of 32, the box starts at (68, 18) and measures 64
      // by 64, which puts the origin at its centre.
      space->bodiesInAABB(physics::AABB(origin.x - reach, origin.y - reach, 2 * reach, 2 * reach), contains, true,
                          nullptr, bodies);
    } else {
      TRACE("ERROR - unknown proximity shape found:" + std::to_string(shape));
      return false;
    }
  } catch (const physics::PhysicsError& error) {
    // A negative reach or an origin the engine refuses: nothing is found.
    TRACE("ERROR - proximity query refused: " + std::string(error.what()));
    bodies.clear();
    return false;
  }
  return true;
}

bool ProximityNape::isTarget(const core::Entity& candidate, std::int32_t entityId, std::int32_t classId) {
  const auto& cls = candidate.entityClass;
  // Ids of 0 or less match nothing, so an unset target cannot pick up a candidate by accident.
  // Either match is enough when both ids are set.
  return (entityId > 0 && candidate.get_id() == entityId) ||
         (classId > 0 && cls && (cls->get_id() == classId || cls->inheritsFrom(classId)));
}

bool ProximityNape::validateTarget(const EntityPtr& entity) const {
  return targetObject && targetObject != entity && targetObject->physics;
}

void ProximityNape::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                             const SignalList& list) {
  // Validation comes before the record is written, so a rejected target, such as the entity itself
  // or one without physics, does not use up once or start the delay.
  if (!entity || !validateTarget(entity)) return;
  const auto target = targetObject;  // held while the outputs run
  Node::evaluate(entity, index, num, str, list);
  // Written before the outputs run, so with once or a delay set, a chain that triggers this block
  // again for the same entity is held back.
  entryFor(triggered, entity, *this, [] { return std::int32_t{0}; }) = game::World::frame;
  evaluateOutputs(entity, 0, platform::system::num::toInt(target->physics->get_pos().x), {}, nullptr);
  // The chain started by "x" may have removed the target or its physics.
  if (targetObject != target || !validateTarget(entity)) return;
  // The position is read again, so y reflects whatever the chain behind x did to the target. If
  // that chain triggered this block again, targetObject has changed or been cleared and y is not
  // sent.
  evaluateOutputs(entity, 1, platform::system::num::toInt(target->physics->get_pos().y), {}, nullptr);
}

void ProximityNape::reset(bool flag) {
  (void)flag;
  // Only the firing records need dropping; targets are queried anew in each trigger, so there is
  // no list to rebuild.
  triggered.clear();
}

void ProximityNape::resetEntity(const EntityPtr& entity) {
  if (entity) triggered.erase(entity);
}

void ProximityNape::onDespawn(const EntityPtr& entity) { resetEntity(entity); }

const NodePropertyTable& ProximityNape::properties() const {
  static const NodePropertyTable table = PropertyTable<ProximityNape>(sharedProperties())
                                             .member("contains", &ProximityNape::contains)
                                             .member("shape", &ProximityNape::shape);
  return table;
}

}  // namespace logic::triggers
