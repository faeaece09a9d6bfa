/*
 * Finds targets near an entity by measuring distances and reports their physics position. The
 * shared base restores settings, keeps the mode valid and decides when an entity is held back. The
 * distance block gathers its targets from the level on the first trigger that is not held back
 * after a reset, then keeps the list current through spawn and despawn events of the matching
 * classes. trigger chooses a target and leaves it in targetObject, from which evaluate takes it,
 * records the frame and sends the outputs.
 */
#include "logic/triggers/Proximity.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/RunEditor.hpp"
#include "base/RunState.hpp"
#include "base/events/DespawnEvent.hpp"
#include "base/events/SpawnEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "util/Profiler.hpp"

namespace logic::triggers {

namespace {

std::shared_ptr<core::EntityClass> knownClass(std::int32_t id) {
  // Gives null without a world or a library, so callers can use the result as a test for all
  // three.
  const auto& world = game::World::_instance;
  return world && world->library ? world->library->byId(id) : nullptr;
}

NodeSetup proximitySetup() {
  return NodeSetup{.name = "Proximity", .iconName = "proximity.png", .inputCount = 0, .outputCount = 2,
                   .outputNames = {"x", "y"}};
}

}  // namespace

// --- shared by both proximity blocks ---

ProximityBase::ProximityBase(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, proximitySetup()) {
  isTrigger = true;
}

void ProximityBase::restore(const platform::Dynamic& record, const std::vector<std::string>& keys) {
  // With entity 7 and class 3 saved, the class setter puts the entity target back to 0, and the
  // second assignment below makes it 7 again. Without it the block would watch the whole class.
  serializable(record, keys);
  // Keys go in saved order, where the class (which clears the entity) follows the entity.
  if (record.isObject() && record.hasField("targetEntityId"))
    set_targetEntityId(record.field("targetEntityId").toInt());
  updateStatus();
  // With all three modes off, the trigger loop would pass over every target in range without
  // firing, so one mode is forced on.
  if (!firstObject && !nearestOnly && !allObjects) {
    TRACE("Missing Prox state - default to firstObject");
    firstObject = true;
  }
}

std::int32_t ProximityBase::set_targetClassId(std::int32_t value) {
  _targetEntityId = 0;
  _targetClassId = value;
  updateStatus();
  return value;
}

std::int32_t ProximityBase::set_targetEntityId(std::int32_t value) {
  _targetEntityId = value;
  updateStatus();
  return value;
}

void ProximityBase::updateStatus() {
  // An unknown class leaves the previous status text in place.
  if (const auto cls = knownClass(_targetClassId)) set_status(cls->get_name());
}

bool ProximityBase::heldBack(bool has, std::int32_t stored) const {
  if (!has) return false;
  if (once) return true;
  // With a delay of 30 and a firing at frame 100, frame 129 is still held back (30 > 29) and frame
  // 130 is free (30 > 30 fails). A delay of 0 or less holds nothing back. The subtraction is done
  // in 64 bits so that it cannot overflow.
  return delay > 0 && delay > static_cast<std::int64_t>(game::World::frame) - stored;
}


void ProximityBase::cleanup(const platform::Dynamic& nodeList, const platform::Dynamic& linkList) {
  Node::cleanup(nodeList, linkList);
  EditHooks::editor().setProximitySize(0);
}

PropertyTable<ProximityBase> ProximityBase::sharedProperties() {
  // The two targets go through accessors because their setters have side effects; the other
  // settings are plain fields. The table is returned by value so that a derived block can add its
  // own entries.
  return PropertyTable<ProximityBase>(Node::baseProperties())
      .accessor("targetEntityId", &ProximityBase::get_targetEntityId, &ProximityBase::set_targetEntityId)
      .member("threshold", &ProximityBase::threshold)
      .member("once", &ProximityBase::once)
      .accessor("targetClassId", &ProximityBase::get_targetClassId, &ProximityBase::set_targetClassId)
      .member("nearestOnly", &ProximityBase::nearestOnly)
      .member("delay", &ProximityBase::delay)
      .member("firstObject", &ProximityBase::firstObject)
      .member("allObjects", &ProximityBase::allObjects);
}

// --- the distance block ---

REGISTER_NODE("logic.triggers.Proximity", Proximity)

Proximity::Proximity(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : ProximityBase(entityClass, record) {
  restore(record, {"targetEntityId", "threshold", "once", "targetClassId", "nearestOnly", "delay", "firstObject",
                   "allObjects"});
}

void Proximity::trigger(const EntityPtr& entity, double now) {
  (void)now;
  if (!entity) return;
  Measured measured(*this);
  targetObject = nullptr;
  const auto record = triggered.find(entity);
  if (heldBack(record != triggered.end(), record == triggered.end() ? 0 : record->second)) return;

  if (!targetsGathered) {
    const auto& world = game::World::_instance;
    if (const auto level = world ? world->get_level() : nullptr) {
      for (const auto& e : level->entities) {
        if (!e || !e->entityClass) continue;
        // An entity id above 0 overrules the class entirely; the class and its subclasses count
        // only when no entity is chosen.
        const bool wanted = _targetEntityId > 0 ? e->get_id() == _targetEntityId
                                                : e->entityClass->get_id() == _targetClassId ||
                                                      e->entityClass->inheritsFrom(_targetClassId);
        if (wanted) targetEntityList.push_back(e);
      }
    }
    targetsGathered = true;
  }

  double nearest = 999999.0;
  // Half a cell is taken off each distance between origins. With a cell size of 32 and a threshold
  // of 32, a target 47 away measures 31 and fires, while one 48 away measures 32 and does not.
  const double halfCell = RunState::cellSize / 2;
  const math::Vector2D origin = entity->get_fastOrigin();
  // By index, re-reading the length: a chain started by a firing may spawn or despawn targets.
  for (std::size_t i = 0; i < targetEntityList.size(); ++i) {
    const auto target = targetEntityList[i].lock();
    if (!target || target->get_cleaned()) continue;
    const math::Vector2D at = target->get_fastOrigin();
    const double distance = std::hypot(at.x - origin.x, at.y - origin.y) - halfCell;
    // Written as a negated comparison so that a NaN distance also skips the target.
    if (!(threshold > distance)) continue;
    // The first target in list order that is in range ends the search, even if a later one is
    // nearer. This mode is tested first and so wins over the other two.
    if (firstObject) {
      targetObject = target;
      evaluate(entity, 0, 1.0, {}, nullptr);
      targetObject = nullptr;
      return;
    }
    if (nearestOnly) {
      // The strict comparison keeps the earlier target when two are equally near. Firing waits
      // until the loop has seen the whole list.
      if (nearest > distance) {
        nearest = distance;
        targetObject = target;
      }
    } else if (allObjects) {
      // once and delay were checked before the loop, so a firing for one target does not hold back
      // the others in the same frame.
      targetObject = target;
      evaluate(entity, 0, 1.0, {}, nullptr);
    }
  }
  if (nearestOnly && targetObject) evaluate(entity, 0, 1.0, {}, nullptr);
  targetObject = nullptr;
}

void Proximity::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  const auto target = targetObject;  // held while the outputs run
  if (!entity || target == entity) return;
  // Recorded before the outputs run, so with once or a delay set, a chain that triggers this block
  // again for the same entity is held back.
  triggered[entity] = game::World::frame;
  joinNodeRefs(*entity);  // a spawned entity's record goes with it
  if (!target) {
    TRACE("Missing target object for proximity!");
    return;
  }
  if (!target->physics) {
    TRACE("Proximity target has no physics!");
    return;
  }
  Node::evaluate(entity, index, num, str, list);
  // The position is copied before the first send, so both outputs describe the same moment even if
  // the chain behind x moves the target.
  const math::Vector2D pos = target->physics->get_pos();
  evaluateOutputs(entity, 0, platform::system::num::toInt(pos.x), {}, nullptr);
  evaluateOutputs(entity, 1, platform::system::num::toInt(pos.y), {}, nullptr);
}

void Proximity::reset(bool flag) {
  (void)flag;
  targetEntityList.clear();
  triggered.clear();
  targetsGathered = false;
  // Old listeners go before new ones are added; otherwise repeated resets would pile up
  // subscriptions to the same class.
  unsubscribe();
  // A known class also proves that the world and its library exist, which the loop below relies
  // on. A single chosen entity needs no class events.
  if (!knownClass(_targetClassId) || _targetEntityId >= 1) return;
  const auto& world = game::World::_instance;
  for (const auto& cls : world->library->get_allFG()) {
    // Subclasses are subscribed to one by one, matching the class test used when targets are
    // gathered.
    if (!cls || (cls->get_id() != _targetClassId && !cls->inheritsFrom(_targetClassId))) continue;
    cls->addEventListener(events::SpawnEvent::SPAWNED, platform::events::Listener::method(this, &Proximity::spawnHandler));
    cls->addEventListener(events::DespawnEvent::DESPAWNED,
                          platform::events::Listener::method(this, &Proximity::despawnHandler));
    // Remembered weakly, so the subscription list does not keep a class alive.
    subscribed_.push_back(cls);
  }
}

void Proximity::unsubscribe() {
  // Removal has to name the same object and method pairs that reset registered. Classes that are
  // already gone are passed over.
  for (const auto& weak : subscribed_)
    if (const auto cls = weak.lock()) {
      cls->removeEventListener(events::SpawnEvent::SPAWNED,
                               platform::events::Listener::method(this, &Proximity::spawnHandler));
      cls->removeEventListener(events::DespawnEvent::DESPAWNED,
                               platform::events::Listener::method(this, &Proximity::despawnHandler));
    }
  subscribed_.clear();
}

void Proximity::resetEntity(const EntityPtr& entity) {
  if (entity) triggered.erase(entity);
}

void Proximity::onDespawn(const EntityPtr& entity) { resetEntity(entity); }

void Proximity::cleanup(const platform::Dynamic& nodeList, const platform::Dynamic& linkList) {
  ProximityBase::cleanup(nodeList, linkList);
  // Unsubscribing here keeps later spawns from refilling the list that is emptied next.
  unsubscribe();
  targetEntityList.clear();
  triggered.clear();
}

void Proximity::spawnHandler(events::SpawnEvent& event) {
  const auto& entity = event.entity;
  if (!entity) return;
  // A target gathered from the level already is not listed twice (it would fire twice).
  for (const auto& weak : targetEntityList)
    if (weak.lock() == entity) return;
  targetEntityList.push_back(entity);
}

void Proximity::despawnHandler(events::DespawnEvent& event) {
  const auto& entity = event.entity;
  std::erase_if(targetEntityList, [&](const std::weak_ptr<core::Entity>& weak) {
    const auto e = weak.lock();
    // Expired references are swept out along with the entity that is leaving.
    return !e || e == entity;
  });
}

const NodePropertyTable& Proximity::properties() const {
  static const NodePropertyTable table = sharedProperties();
  return table;
}

}  // namespace logic::triggers
