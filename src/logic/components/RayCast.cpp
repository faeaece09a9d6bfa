/*
 * Casts a ray from an entity through the level's simulator and reports the distance to what it
 * hit. "angle" and "length" signals store a ray for the entity without any output, and a "cast"
 * signal uses that ray or, if there is none, the block's own settings. The stored rays last until
 * reset, resetEntity or despawn removes them. The cast runs in the coordinates of the shifted
 * background layer, whereas the reported distance is measured between entity origins.
 */
#include "logic/components/RayCast.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include "base/RunEditor.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "sim/ISim.hpp"

namespace logic::components {

namespace num = platform::system::num;

REGISTER_NODE("logic.components.RayCast", RayCast)

RayCast::RayCast(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "RayCast", .iconName = "arrow_out.png", .inputCount = 3, .outputCount = 2,
                     .inputNames = {"angle", "length", "cast"}, .outputNames = {"hit", "miss"},
                     .passIndices = {false, false, true}}) {
  serializable(record, {"targetClassId", "direction", "length", "earlyOut"});
  // Bodies the ray must find stay bodies of their own.
  if (entityClass) entityClass->disjoin = true;
}

void RayCast::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                       const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity) {
    endProfile();
    TRACE("ERROR - ray cast signal without an entity at " + toString() + "; skipped");
    return;
  }
  const auto stored = entities.find(entity);
  // A copy, seeded from the block's settings for an entity without a ray of its own. Changing only
  // the angle to 90 on a default block therefore stores 90 together with length 32.
  RayCastState state = stored != entities.end() ? stored->second : RayCastState{direction, length};
  if (index == 0 || index == 1) {
    endProfile();
    // Refused before the state changes, so the entity keeps its previous ray.
    if (num && !std::isfinite(*num)) {
      TRACE(std::string("ERROR - refusing ray ") + (index == 0 ? "angle:" : "length:") + num::numberToString(*num));
      return;
    }
    (index == 0 ? state.direction : state.length) = num;
    // Only the first angle or length signal creates the entry and joins the entity; later ones
    // update it in place. From then on the block's settings no longer affect this entity.
    if (stored == entities.end()) {
      entities.emplace(entity, state);
      joinNodeRefs(entity);  // a spawned entity's ray goes with it
    } else {
      stored->second = state;
    }
    return;
  }
  cast(entity, state, num, str, list);
}

void RayCast::cast(const EntityPtr& entity, const RayCastState& state, const SignalNum& num, const SignalStr& str,
                   const SignalList& list) {
  // World, level and simulator can each be absent, and the ray needs all three.
  const auto& world = game::World::_instance;
  const auto level = world ? world->get_level() : nullptr;
  if (!level || !level->simulator) {
    endProfile();
    TRACE("ERROR - ray cast without a level to cast in; skipped");
    return;
  }
  const math::Vector2D origin = entity->get_fastOrigin();
  rayStart = origin;
  // The background layer moves off (0, 0) when the view expands; the ray moves with it.
  if (level->bgLayer) {
    rayStart.x += level->bgLayer->get_x();
    rayStart.y += level->bgLayer->get_y();
  }
  // Starts along +x and is turned by the angle: 0 points right and 90 points down the screen,
  // about (0, 1).
  math::Vector2D ray(1, 0);
  ray.rotate(numberOf(state.direction) * std::numbers::pi / 180);
  const double maxDistance = numberOf(state.length);
  // Tested after the layer offset is added, so a bad entity position and a bad layer position are
  // both caught before the simulator sees them.
  if (!std::isfinite(rayStart.x) || !std::isfinite(rayStart.y)) {
    endProfile();
    TRACE("ERROR - refusing ray from " + num::numberToString(rayStart.x) + "," + num::numberToString(rayStart.y));
    return;
  }
  const auto hit = level->simulator->raycast2(rayStart, ray, maxDistance, targetClassId, entity->get_id(), earlyOut);
  if (!hit) {
    // A miss forwards the incoming signal unchanged, while a hit replaces it with the distance. It
    // also leaves lastRaycast at the previous hit.
    evaluateOutputs(entity, 1, num, str, list);
    return;
  }
  const math::Vector2D at = hit->get_fastOrigin();
  // Measured from the unshifted origin, since the hit entity's origin has no layer offset either:
  // origins (0, 0) and (30, 40) give 50, wherever the ray touched the entity.
  const double d = std::hypot(at.x - origin.x, at.y - origin.y);
  // Set before the output fires, so blocks behind "hit" can already use the entity.
  entity->lastRaycast = hit;
  evaluateOutputs(entity, 0, d, std::nullopt, nullptr);
}

void RayCast::cleanup(const platform::Dynamic& nodeList, const platform::Dynamic& linkList) {
  Node::cleanup(nodeList, linkList);
  EditHooks::editor().rayCastIndicator(0, 0);
}

void RayCast::reset(bool flag) {
  (void)flag;
  // Later casts start from the block's settings again.
  entities.clear();
}

void RayCast::resetEntity(const EntityPtr& entity) {
  if (entity) entities.erase(entity);
}

const NodePropertyTable& RayCast::properties() const {
  static const NodePropertyTable table = PropertyTable<RayCast>(Node::baseProperties())
                                             .member("targetClassId", &RayCast::targetClassId)
                                             .member("direction", &RayCast::direction)
                                             .member("length", &RayCast::length)
                                             .flag("earlyOut", &RayCast::earlyOut);
  return table;
}

}  // namespace logic::components
