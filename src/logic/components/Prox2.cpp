/*
 * Looks for target entities around the one that was signalled and sends out their positions. A
 * "dist" signal only stores a reach for its entity; a "check" signal runs checkProx, copies the
 * matches and hands them one by one to report. Outputs can lead back into this same block before
 * evaluate has finished, so matches being reported live in a slot per nesting level, while
 * targetObjects and bodyList are scratch space shared by all checks.
 */
#include "logic/components/Prox2.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "assets/Image.hpp"
#include "base/RunEditor.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/triggers/ProximityNape.hpp"
#include "platform/physics/Body.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "sim/CollisionMerger.hpp"
#include "sim/ISim.hpp"

namespace logic::components {

namespace num = platform::system::num;
using logic::triggers::ProximityNape;

namespace {

REGISTER_NODE("logic.components.Prox2", Prox2)

std::shared_ptr<sim::CollisionMerger> prox2Merger() {
  // Null when there is no world, level or simulator; callers then treat the target as not merged.
  const auto& world = game::World::_instance;
  const auto level = world ? world->get_level() : nullptr;
  return level && level->simulator ? level->simulator->get_collisionMerger() : nullptr;
}

}  // namespace

Prox2::Prox2(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Proximity", .iconName = "proximity.png", .inputCount = 2, .outputCount = 3,
                     .inputNames = {"dist", "check"}, .outputNames = {"x", "y", "miss"}}) {
  serializable(record, {"targetEntityId", "threshold", "targetClassId", "nearestOnly", "firstObject", "allObjects",
                        "contains", "shape"});
  // Comes after serializable, so that the status and the flag test below see the record's values.
  updateStatus();
  // With all three flags off and no entity target, checkProx would skip every candidate and each
  // check would end in "miss".
  if (!firstObject && !nearestOnly && !allObjects) {
    TRACE("Missing Prox state - default to firstObject");
    firstObject = true;
  }
}

std::int32_t Prox2::set_targetClassId(std::int32_t id) {
  _targetClassId = id;
  updateStatus();
  return id;
}

std::int32_t Prox2::set_targetEntityId(std::int32_t id) {
  _targetEntityId = id;
  // The list is shared by the whole merger class, not kept per block. Ids of 0 and below mean that
  // no single entity is targeted.
  if (id > 0) sim::CollisionMerger::blacklistedEntityIds.insert(id);
  updateStatus();
  return id;
}

void Prox2::updateStatus() {
  const auto& world = game::World::_instance;
  const auto cls = world && world->library ? world->library->byId(_targetClassId) : nullptr;
  set_status(cls ? cls->get_name() : std::string());
}

bool Prox2::validateTarget(const EntityPtr& target) const {
  if (!target) return false;
  if (target->physics) return true;
  const auto merger = prox2Merger();
  return merger && merger->isMerged(target);
}

// When several mode flags are set, firstObject wins over nearestOnly, and nearestOnly over
// allObjects.
std::int32_t Prox2::checkProx(const EntityPtr& entity, std::vector<std::weak_ptr<core::Entity>>& results,
                              std::int32_t dist) {
  std::int32_t count = 0;
  const math::Vector2D origin = entity->get_fastOrigin();
  if (!ProximityNape::queryBodies(shape, origin, dist, contains, bodyList)) return 0;
  // Overwrites entries in place and never shrinks the list, so entries past the returned count are
  // left from earlier queries and must not be read.
  const auto put = [&results](std::size_t at, const EntityPtr& candidate) {
    if (results.size() <= at)
      results.push_back(candidate);
    else
      results[at] = candidate;
  };
  double nearest = 2147483647.0;
  for (const auto& body : bodyList) {
    const auto candidate = body ? body->get_userData().get<core::Entity>("entity") : nullptr;
    // Skips bodies that carry no entity, and the asking entity itself, which its own query can
    // find.
    if (!candidate || !candidate->entityClass || candidate == entity) continue;
    if (!ProximityNape::isTarget(*candidate, _targetEntityId, _targetClassId)) continue;
    // "First" means first in the order of the query's list, not the closest. An entity target ends
    // the search too, whatever the mode, because one id can have only one match.
    if (firstObject || _targetEntityId > 0) {
      put(0, candidate);
      count = 1;
      break;
    }
    if (nearestOnly) {
      const math::Vector2D at = candidate->get_fastOrigin();
      const double d = std::hypot(at.x - origin.x, at.y - origin.y);
      // The strict comparison keeps the earlier of two equally near entities: distances 50, 30, 30
      // select the second body.
      if (nearest > d) {
        nearest = d;
        put(0, candidate);
        count = 1;
      }
    } else if (allObjects) {
      put(static_cast<std::size_t>(count++), candidate);
    }
  }
  bodyList.clear();  // keeps no body alive between checks
  return count;
}

// Returns true once at least one coordinate went out, which is what keeps evaluate from sending
// "miss".
bool Prox2::report(const EntityPtr& entity, const EntityPtr& target) {
  const auto merger = prox2Merger();
  if (merger && merger->isMerged(target) && target->entityClass) {
    // A merged static entity has no body: its picture's opaque area stands for it.
    const auto image = target->entityClass->get_image();
    const double bx = image ? image->bounds.x : 0;
    const double by = image ? image->bounds.y : 0;
    // Taken before "x" is sent, because the chain behind that output may move the target; y then
    // still belongs to the same position.
    const double y = target->displayPos.y + by;
    evaluateOutputs(entity, 0, num::toInt(target->displayPos.x + bx), std::nullopt, nullptr);
    evaluateOutputs(entity, 1, num::toInt(y), std::nullopt, nullptr);
    return true;
  }
  bool found = false;
  // The body can have vanished since the query, for instance through the outputs of an earlier
  // match, so it is tested again here.
  if (validateTarget(target) && target->physics) {
    found = true;
    evaluateOutputs(entity, 0, num::toInt(target->physics->get_pos().x), std::nullopt, nullptr);
  }
  // The chain started by "x" may have taken the target's body.
  if (validateTarget(target) && target->physics) {
    found = true;
    evaluateOutputs(entity, 1, num::toInt(target->physics->get_pos().y), std::nullopt, nullptr);
  }
  return found;
}

void Prox2::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                     const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity) {
    endProfile();
    TRACE("ERROR - proximity signal without an entity at " + toString() + "; skipped");
    return;
  }
  // "dist" produces no output; it only changes later checks of the same entity.
  if (index == 0) {
    endProfile();
    if (num && !std::isfinite(*num)) {
      TRACE("ERROR - refusing proximity distance:" + num::numberToString(*num));
      return;
    }
    // A number below 1 is raised to 1, so -5 stores 1, while an absent number stores 0.
    thresholds[entity] = num ? num::toInt(std::max(1.0, *num)) : 0;
    joinNodeRefs(entity);  // a spawned entity's reach goes with it
    return;
  }
  const auto set = thresholds.find(entity);
  // A stored reach replaces the block's threshold even when it is 0; the minimum of 1 here applies
  // to the threshold alone.
  const std::int32_t dist = set != thresholds.end() ? set->second : std::max(1, threshold);
  const std::int32_t count = checkProx(entity, targetObjects, dist);

  // Reported from a copy of this check's matches: a nested check overwrites targetObjects.
  if (reports_.size() <= reportDepth_) reports_.emplace_back();
  // This reference must survive nested checks that append further slots. A deque keeps references
  // to its elements valid on emplace_back, which a vector would not.
  auto& matches = reports_[reportDepth_];
  matches.clear();
  // Locking holds the targets alive until all are reported. One that has already gone becomes null
  // and is skipped below.
  for (std::int32_t i = 0; i < count; ++i) matches.push_back(targetObjects[static_cast<std::size_t>(i)].lock());
  // Raised before the first output fires, so a nested check takes the next slot instead of
  // clearing this one.
  ++reportDepth_;
  bool found = false;
  for (const auto& target : matches)
    if (target && report(entity, target)) found = true;
  --reportDepth_;
  matches.clear();  // keeps no match alive between checks
  // Also sent when matches were found but none of them could be reported.
  if (!found) evaluateOutputs(entity, 2, num, std::nullopt, nullptr);
}

void Prox2::cleanup(const platform::Dynamic& nodeList, const platform::Dynamic& linkList) {
  Node::cleanup(nodeList, linkList);
  EditHooks::editor().setProximitySize(0);
}

void Prox2::reset(bool flag) {
  (void)flag;
  // Every entity falls back to the block's threshold until its next "dist".
  thresholds.clear();
}

void Prox2::resetEntity(const EntityPtr& entity) {
  if (entity) thresholds.erase(entity);
}

const NodePropertyTable& Prox2::properties() const {
  // The two ids go through their setters, so assigning them by name also refreshes the status and,
  // for an entity target, the merger's list.
  static const NodePropertyTable table =
      PropertyTable<Prox2>(Node::baseProperties())
          .accessor("targetEntityId", &Prox2::get_targetEntityId, &Prox2::set_targetEntityId)
          .member("threshold", &Prox2::threshold)
          .accessor("targetClassId", &Prox2::get_targetClassId, &Prox2::set_targetClassId)
          .flag("nearestOnly", &Prox2::nearestOnly)
          .flag("firstObject", &Prox2::firstObject)
          .flag("allObjects", &Prox2::allObjects)
          .flag("contains", &Prox2::contains)
          .member("shape", &Prox2::shape);
  return table;
}

}  // namespace logic::components
