/*
 * Turns physics contacts into signals in two stages. On reset the block puts listeners for its
 * target into the level's physics space; their callback works out the contact's axis and hands the
 * pair to the entity. Later, trigger reads the entity's collision records and passes matches to
 * evaluate, which checks the side and fires the output. The two target ids decide which listeners
 * and records count, and syncState keeps them consistent, so it runs after either changes and
 * before listeners are built.
 */
#include "logic/triggers/Collision.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/Callbacks.hpp"
#include "platform/physics/Listener.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Trace.hpp"
#include "sim/BodyBuilder.hpp"
#include "sim/CollisionListenerRegistry.hpp"
#include "sim/CollisionMerger.hpp"
#include "sim/NapeSim.hpp"
#include "util/Profiler.hpp"

namespace logic::triggers {

namespace physics = platform::physics;

namespace {

REGISTER_NODE("logic.triggers.Collision", Collision)

std::shared_ptr<core::EntityClass> classById(std::int32_t id) {
  const auto& world = game::World::_instance;
  return world && world->library ? world->library->byId(id) : nullptr;
}

// Null without a level or when its simulator is not a NapeSim; reset then adds no listeners but
// still registers its collision targets.
std::shared_ptr<physics::Space> levelSpace(const std::shared_ptr<game::Level>& level) {
  auto nape = level ? std::dynamic_pointer_cast<sim::NapeSim>(level->simulator) : nullptr;
  return nape ? nape->space : nullptr;
}

// The side test reads the contact's axis only: 2 and 4 are horizontal, anything else vertical.
bool horizontalContact(std::int32_t contactClass) { return contactClass == 2 || contactClass == 4; }

}  // namespace

Collision::Collision(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Collision", .iconName = "collide.png", .inputCount = 0, .outputCount = 1,
                     .outputNames = {"hit"}}) {
  isTrigger = true;
  serializable(record, {"targetClassId", "targetEntityId", "collisionFilter", "collideWithEntity", "delay"});
  // Recomputes collideWithEntity from the two ids, so a value loaded from the record does not
  // last.
  syncState();
}

std::int32_t Collision::set_targetClassId(std::int32_t value) {
  _targetClassId = value;
  syncState();
  return value;
}

// Needs the target class to be set first: with class 0, an id of 7 is put straight back to 0 by
// syncState, although 7 is still returned.
std::int32_t Collision::set_targetEntityId(std::int32_t value) {
  _targetEntityId = value;
  syncState();
  return value;
}

// Looks at the block's own class; the target's collision setting is not checked.
void Collision::validate() {
  const auto cls = get_entityClass();
  if (cls && cls->collides)
    errorMessage = std::nullopt;
  else
    errorMessage = "This object has disabled collisions, so Collision will not trigger";
}

// Brings the derived state in line with the two ids: a class id below 1 means any target and
// clears the entity id, and an entity target needs both ids to be at least 1. It also picks the
// status text, going from the class name to the entity's name where that can be found.
void Collision::syncState() {
  TRACE("syncState - class:" + std::to_string(_targetClassId) + " entity:" + std::to_string(_targetEntityId));
  // The target must keep a body of its own for its contacts to name it.
  if (_targetEntityId >= 1) sim::CollisionMerger::blacklistedEntityIds.insert(_targetEntityId);
  if (_targetClassId >= 1) {
    if (const auto cls = classById(_targetClassId)) set_status(cls->get_name());
  } else {
    _targetEntityId = 0;
    collideWithEntity = false;
    set_status(std::string("Any"));
  }
  collideWithEntity = _targetEntityId >= 1 && _targetClassId >= 1;
  if (!collideWithEntity) return;
  // Before the level is loaded the search is skipped and the class name stays as the status.
  if (const auto level = game::World::currentLevel(); level && level->get_loaded())
    for (const auto& e : level->entities)
      if (e && e->get_id() == _targetEntityId) {
        set_status(e->name);
        break;
      }
}

// Registers targets and rebuilds the listeners when flag is false and the block is not being
// cleaned up. With flag true the existing listeners stay, but the delay records are still cleared.
void Collision::reset(bool flag) {
  syncState();
  const auto own = get_entityClass();
  if (!flag && !cleaning_ && own) {
    if (collideWithEntity) {
      // The second argument tells an entity id (true) from a class id (false).
      own->addCollisionTarget(_targetEntityId, true);
    } else if (_targetClassId == 0) {
      own->addCollisionTarget(0, false);
    } else if (const auto target = classById(_targetClassId)) {
      addCollisionTargetRecursive(target->findRoot());
    } else {
      TRACE("ERROR!! unable to find entity class for collision target:'" + std::to_string(_targetClassId) + "'");
    }

    // Old listeners go before new ones are added, otherwise repeated resets would stack them up
    // and report one contact several times.
    removeListeners();
    const auto level = game::World::currentLevel();
    if (const auto space = levelSpace(level)) {
      std::shared_ptr<physics::CbType> targetType = sim::NapeSim::collisionAny;
      bool listen = true;
      if (collideWithEntity) {
        const auto& registry = sim::CollisionListenerRegistry::get_instance();
        // The registry shares one callback type per entity id, so a second block aiming at the
        // same entity reuses it and need not mark the bodies again.
        if (registry->isRegistered(_targetEntityId)) {
          targetType = registry->collisionTypeForEntityId(_targetEntityId);
        } else {
          targetType = registry->registerEntityId(_targetEntityId);
          // Bodies built later take the type through the pending mark.
          for (const auto& e : level->entities) {
            if (!e || e->get_id() != _targetEntityId) continue;
            const auto nape = std::dynamic_pointer_cast<core::NapePhysics>(e->physics);
            if (nape && nape->body) nape->body->get_cbTypes().add(targetType);
          }
        }
      } else if (_targetClassId >= 1) {
        if (const auto target = classById(_targetClassId)) {
          addListenersForChildren(own, target);
          // The helper has already added a listener for the block's own class, so the general one
          // below must not add it twice.
          listen = false;
        } else {
          TRACE("ERROR!! unable to find entity class for Nape collision:'" + std::to_string(_targetClassId) + "'");
        }
      }
      if (listen) addListener(space, own->collisionType, targetType);
    }
  }
  states.clear();
  Node::reset(flag);
}

void Collision::addCollisionTargetRecursive(const std::shared_ptr<core::EntityClass>& cls) {
  if (!cls) return;
  cls->addCollisionTarget(cls->get_id(), false);
  // A class may have no child list, and children that have expired are skipped. The recursion
  // relies on the class tree having no cycles.
  if (!cls->children) return;
  for (const auto& weak : *cls->children)
    if (const auto child = weak.lock()) addCollisionTargetRecursive(child);
}

// Spreads the listening side over the block's class and its descendants, while the target side
// stays one callback type. A class with two childless children gets three listeners.
void Collision::addListenersForChildren(const std::shared_ptr<core::EntityClass>& own,
                                        const std::shared_ptr<core::EntityClass>& target) {
  if (!own || !target) return;
  if (own->children)
    for (const auto& weak : *own->children)
      if (const auto child = weak.lock()) addListenersForChildren(child, target);
  addListener(levelSpace(game::World::currentLevel()), own->collisionType, target->collisionType);
}

// The block must already be owned by a shared_ptr: during construction weak_from_this is empty,
// and the handler would then do nothing.
void Collision::addListener(const std::shared_ptr<physics::Space>& space, const std::shared_ptr<physics::CbType>& first,
                            const std::shared_ptr<physics::CbType>& second) {
  if (!space || !first || !second) {
    TRACE("ERROR - cannot listen for collisions of " + toString() + ": no space or callback type");
    return;
  }
  // The space may outlive the block: the handler holds it weakly.
  std::weak_ptr<Node> weak = weak_from_this();
  // BEGIN reports the start of a touch, not its duration. ANY lets in sensor and fluid contacts as
  // well as solid ones, which is why onCollide has to ask for the arbiter's kind.
  auto listener = std::make_shared<physics::InteractionListener>(
      physics::CbEvent::BEGIN, physics::InteractionType::ANY, physics::OptionType(first), physics::OptionType(second),
      [weak](physics::InteractionCallback& callback) {
        if (auto self = std::static_pointer_cast<Collision>(weak.lock())) self->onCollide(callback);
      });
  space->get_listeners().add(listener);
  // Kept here as well as in the space, so that removeListeners can find it again.
  collisionListeners.push_back(std::move(listener));
}

void Collision::removeListeners() {
  // Each listener leaves whichever space holds it, the level it was made for may be gone already.
  for (const auto& listener : collisionListeners)
    if (const auto space = listener ? listener->get_space() : nullptr) space->get_listeners().remove(listener);
  collisionListeners.clear();
}

// Runs inside the physics callback and fires no output itself; that is left to trigger.
void Collision::onCollide(physics::InteractionCallback& callback) {
  const auto& body1 = callback.get_int1();
  const auto& body2 = callback.get_int2();
  const auto a = body1 ? body1->get_userData().get<core::Entity>("entity") : nullptr;
  const auto b = body2 ? body2->get_userData().get<core::Entity>("entity") : nullptr;
  if (!a || !b || !a->entityClass || !b->entityClass) {
    TRACE("Error - onCollide called on cleaned object, reject");
    return;
  }
  // The axis is worked out when at least one of the two classes has a filter below 21. Otherwise
  // collide receives the ordinal already stored.
  if (a->entityClass->collisionFilter < 21 || b->entityClass->collisionFilter < 21) {
    const auto& arbiters = callback.get_arbiters();
    // Without an arbiter there is no axis to read, so the contact is dropped before collide.
    if (arbiters.empty()) {
      TRACE("[WARNING] in collision callback: empty arbiter list!");
      return;
    }
    const auto& arbiter = arbiters.front();
    if (arbiter.isCollisionArbiter()) {
      // The larger component picks the axis, and a tie counts as horizontal. A normal of (-0.9,
      // 0.2) gives 4, and (0, 1) gives 3.
      const physics::Vec2 n = arbiter.get_normal();
      if (std::abs(n.x) >= std::abs(n.y))
        ordinal = n.x < 0 ? 4 : 2;
      else
        ordinal = n.y < 0 ? 1 : 3;
    } else if (arbiter.isSensorArbiter()) {
      // A sensor contact has no normal, so the line between the body positions stands in for it.
      // From (0, 0) to (10, 3) dx is larger and positive, giving 4; to (2, -6) dy is larger and
      // negative, giving 3.
      const physics::Vec2 p1 = body1->get_position();
      const physics::Vec2 p2 = body2->get_position();
      const double dx = p2.x - p1.x;
      const double dy = p2.y - p1.y;
      if (std::abs(dx) >= std::abs(dy))
        ordinal = dx > 0 ? 4 : 2;
      else
        ordinal = dy > 0 ? 1 : 3;
    } else {
      TRACE("[WARNING] fluid collisions unsupported");
    }
  }
  a->collide(b, ordinal);
}

// Passes the entity's recorded collisions to evaluate, with the other entity's id as the index and
// the contact's ordinal as the number. Without a stored ordinal it sends 0, which evaluate treats
// as vertical.
void Collision::trigger(const EntityPtr& entity, double now) {
  (void)now;
  if (!entity || !entity->hasCollisions) return;
  // With a delay of 10 and a stamp at frame 100, frame 109 is held back and frame 110 goes
  // through. The stamp is written before the target is matched, so a pass that fires nothing also
  // starts the wait.
  if (delay > 0) {
    const auto it = states.find(entity);
    const std::int64_t frame = game::World::frame;
    if (it != states.end() && frame - it->second < delay) return;
    // A spawned entity's record goes when it does.
    entryFor(states, entity, *this, [] { return std::int32_t{0}; }) = game::World::frame;
  }
  // Closes the profile on whichever path leaves the method. The switch is read once, so start and
  // end stay paired even if profiling is toggled during the chain.
  struct Measure {
    const Node& node;
    bool on = util::Profiler::enabled;
    explicit Measure(const Node& n) : node(n) {
      if (on) node.startProfile();
    }
    ~Measure() {
      if (on) node.endProfile();
    }
  } measure(*this);

  if (_targetClassId < 1 && _targetEntityId < 1) {
    // The chain may clear or change the records: walk by key, looking the next one up afresh.
    auto& records = entity->classCollisions;
    for (auto it = records.begin(); it != records.end();) {
      // Id and entity are copied first, because evaluate may remove the record they came from.
      const std::int32_t classId = it->first;
      const auto other = it->second;
      if (other) {
        const auto ord = entity->collisionOrdinals.find(other->get_id());
        evaluate(entity, other->get_id(), ord == entity->collisionOrdinals.end() ? 0 : ord->second, {}, nullptr);
      } else {
        TRACE("ERROR - null collision found in classCollisions!");
      }
      // Moves to the next greater id: after 3, a record 4 added by the chain is visited, but a new
      // 2 is not.
      it = records.upper_bound(classId);
    }
  } else if (collideWithEntity) {
    if (entity->collidedWith(_targetEntityId)) {
      const auto ord = entity->collisionOrdinals.find(_targetEntityId);
      evaluate(entity, _targetEntityId, ord == entity->collisionOrdinals.end() ? 0 : ord->second, {}, nullptr);
    }
  } else if (const auto other = entity->collidedWithClass(_targetClassId)) {
    const auto ord = entity->collisionOrdinals.find(other->get_id());
    evaluate(entity, other->get_id(), ord == entity->collisionOrdinals.end() ? 0 : ord->second, {}, nullptr);
  }
}

// The index must be the other entity's id, since it is the key into entityCollisions.
void Collision::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity) return;
  if (_collisionFilter < ALL) {
    const auto it = entity->entityCollisions.find(index);
    const auto other = it == entity->entityCollisions.end() ? nullptr : it->second;
    if (!other) {
      TRACE("Error: " + entity->toString() + "where is my collision?");
      return;
    }
    // The side comes from where the two entities are now, not where they were at the contact; the
    // contact number merely selects the axis.
    const auto mine = entity->get_fastOrigin();
    const auto theirs = other->get_fastOrigin();
    // A missing, infinite or NaN number becomes 0, since converting a non-finite double to an
    // integer is undefined.
    const std::int32_t contactClass = num && std::isfinite(*num) ? static_cast<std::int32_t>(*num) : 0;
    std::int32_t side;
    // With contact 4, mine at x 50 and theirs at x 80 give RIGHT. With contact 1, mine at y 90 and
    // theirs at y 40 give TOP. Equal positions fall to RIGHT or BOTTOM.
    if (horizontalContact(contactClass))
      side = mine.x > theirs.x ? LEFT : RIGHT;
    else
      side = mine.y > theirs.y ? TOP : BOTTOM;
    // The filter is a set of bits, so several sides can be let through together.
    if ((_collisionFilter & side) == 0) return;
  }
  evaluateOutputs(entity, 0, 1.0, {}, nullptr);
}

void Collision::onDespawn(const EntityPtr& entity) {
  if (entity) states.erase(entity);
}

void Collision::cleanup(const platform::Dynamic& nodeList, const platform::Dynamic& linkList) {
  // The base resets the block first; a block on its way out registers nothing anew.
  cleaning_ = true;
  Node::cleanup(nodeList, linkList);
  // Needed separately, because the reset above skips its own listener removal while cleaning_ is
  // set.
  removeListeners();
  states.clear();
}

// Built once and shared by the blocks of this kind. The two ids go through their setters so that
// syncState follows a change, while collideWithEntity and delay are bound directly to their
// fields.
const NodePropertyTable& Collision::properties() const {
  static const NodePropertyTable table = PropertyTable<Collision>(Node::baseProperties())
                                             .accessor("targetClassId", &Collision::get_targetClassId,
                                                       &Collision::set_targetClassId)
                                             .accessor("targetEntityId", &Collision::get_targetEntityId,
                                                       &Collision::set_targetEntityId)
                                             .accessor("collisionFilter", &Collision::get_collisionFilter,
                                                       &Collision::set_collisionFilter)
                                             .member("collideWithEntity", &Collision::collideWithEntity)
                                             .member("delay", &Collision::delay);
  return table;
}

}  // namespace logic::triggers
