/*
 * Draws a whole number for "new" and keeps separate bounds for entities that were sent some. The
 * first bound signal copies the block's pair into states and changes one side; later draws for
 * that entity use the copy until a despawn or reset drops it. The status text shows the bounds and
 * follows signals and resets only in live mode.
 */
#include "logic/logic/Random.hpp"

#include <cmath>
#include <string>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "logic/LiveMode.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Trace.hpp"

namespace logic::logic {

REGISTER_NODE("logic.logic.Random", Random)

Random::Random(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Random", .iconName = "dice.png", .inputCount = 3, .outputCount = 1,
                     .inputNames = {"new", "min", "max"}, .outputNames = {"out"}, .passIndices = {true, false, false}}) {
  serializable(record, {"min", "max"});
  syncState();
}

std::int32_t Random::generate(std::int32_t lo, std::int32_t hi) {
  // In doubles: hi - lo may not fit an Int.
  const double span = static_cast<double>(hi) - static_cast<double>(lo);
  // For 1 to 3 the span is 2: r = 0.2 gives floor(1.9) = 1, 0.25 gives 2 and 0.75 gives 3, so 2
  // covers half the range of r and each bound a quarter.
  return platform::system::num::toInt(std::floor(lo + span * platform::system::Random::random() + 0.5));
}

void Random::showBounds(std::int32_t lo, std::int32_t hi) {
  set_status(std::to_string(lo) + "-" + std::to_string(hi));
}

void Random::syncState() { showBounds(min, max); }

void Random::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                      const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // The end iterator stands for both cases, no entity and no bounds of its own.
  auto it = entity ? states.find(entity) : states.end();
  if (index == 1 || index == 2) {
    endProfile();
    if (!entity) {
      TRACE("ERROR: random bound without an entity at " + toString() + "; skipped");
      return;
    }
    if (it == states.end()) {
      // Both bounds are copied, so with a block at 0 to 10 a "max" of 20 leaves 0 to 20. Later
      // changes to the block's own bounds do not reach this entity while the copy exists.
      it = states.emplace(entity, RandomBounds{min, max}).first;
      // A spawned entity tells the block when it goes, so its bounds go with it.
      joinNodeRefs(entity);
    }
    const std::int32_t bound = intOf(num);
    (index == 1 ? it->second.min : it->second.max) = bound;
    if (RunState::live) index == 1 ? showBounds(bound, max) : showBounds(min, bound);
    return;
  }
  // A draw needs no entity; without one the block's bounds apply.
  std::int32_t lo = min;
  std::int32_t hi = max;
  if (it != states.end()) {
    lo = it->second.min;
    hi = it->second.max;
    TRACE("dynamic min:" + std::to_string(lo) + " max:" + std::to_string(hi));
  }
  evaluateOutputs(entity, 0, static_cast<double>(generate(lo, hi)), std::nullopt, nullptr);
}

void Random::onDespawn(const EntityPtr& entity) {
  if (entity) states.erase(entity);
}

void Random::reset(bool) {
  states.clear();
  if (RunState::live) syncState();
}

void Random::resetEntity(const EntityPtr& entity) {
  onDespawn(entity);
  // The status is shared by all entities, so resetting one that is not being watched leaves it
  // alone.
  if (RunState::live && LiveMode::watching(entity)) syncState();
}

const RandomBounds* Random::boundsOf(const EntityPtr& entity) const {
  const auto it = entity ? states.find(entity) : states.end();
  return it == states.end() ? nullptr : &it->second;
}

const NodePropertyTable& Random::properties() const {
  // Plain members: a write through the table does not refresh the status, which is left to
  // syncState.
  static const NodePropertyTable table =
      PropertyTable<Random>(Node::baseProperties()).member("min", &Random::min).member("max", &Random::max);
  return table;
}

}  // namespace logic::logic
