/*
 * Gathers two separately arriving coordinates in a latch per entity and, when the latch is ready,
 * turns the entity towards that point. Each signal fills one half, and the one that completes the
 * pair does the geometry. Paths that stop before evaluateOutputs call endProfile themselves.
 */
#include "logic/components/PointAt.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "game/World.hpp"
#include "platform/physics/Body.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::components {

namespace num = platform::system::num;

REGISTER_NODE("logic.components.PointAt", logic::components::PointAt);

PointAt::PointAt(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "PointAt", .iconName = "hand_point.png", .inputCount = 2, .outputCount = 1,
                     .inputNames = {"x", "y"}, .outputNames = {"rot"}, .passIndices = {true, true}}) {
  serializable(record, {"skipRot"});
  // A turned body must stay a body of its own.
  if (entityClass) entityClass->disjoin = true;
}

void PointAt::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                       const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity) {
    endProfile();
    TRACE("ERROR - point at signal without an entity at " + toString() + "; skipped");
    return;
  }
  // Checked before the latch is touched, so a refused coordinate overwrites nothing.
  if (num && !std::isfinite(*num)) {
    endProfile();
    TRACE(std::string("ERROR - refusing point at ") + (index == 0 ? "x:" : "y:") + num::numberToString(*num));
    return;
  }
  auto it = states.find(entity);
  if (it == states.end()) {
    // Entries of expired entities are swept only when a new entity arrives, which saves a scan on
    // every signal.
    std::erase_if(states, [](const auto& entry) { return entry.first.expired(); });
    it = states.emplace(entity, FrameData{}).first;
  }
  FrameData& latch = it->second;
  latch.set_frame(game::World::frame);
  (index == 0 ? latch.x : latch.y) = num;
  if (!latch.get_ready()) {
    endProfile();
    return;
  }
  const auto nape = std::dynamic_pointer_cast<core::NapePhysics>(entity->physics);
  if (nape && nape->body && nape->body->isStatic()) {
    TRACE("Make static body kinematic so it can rotate to PointAt");
    nape->body->set_type(platform::physics::BodyType::KINEMATIC);
  }
  const math::Vector2D origin = entity->get_origin();
  // Level y grows downwards, so a point 10 right and 10 below the origin gives 45 degrees, and one
  // straight below gives 90.
  const double a = std::atan2(*latch.y - origin.y, *latch.x - origin.x);
  double target = num::toInt(a / std::numbers::pi * 180);
  const double current = entity->get_rot();
  const double diff = current - target;
  // Turn the short way round: from 170 towards -170 is 190, not back through 0.
  if (diff > 180 || diff < -180) target += current < 0 ? -360 : 360;
  // Subtracting the forward angle makes the forward side face the point: target 45 with forward at
  // 90 passes -45 to rotate.
  const double forward = entity->forwardRadians * 57.2958;
  if (!skipRot) entity->rotate(num::toInt(target - forward), false, true);
  // The reported angle is the one before that subtraction and can lie outside -180 to 180, as with
  // the 190 above.
  evaluateOutputs(entity, 0, target, std::nullopt, nullptr);
}

const NodePropertyTable& PointAt::properties() const {
  static const NodePropertyTable table =
      PropertyTable<PointAt>(Node::baseProperties()).flag("skipRot", &PointAt::skipRot);
  return table;
}

}  // namespace logic::components
