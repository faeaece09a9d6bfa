/*
 * Gives each signalling entity a particle emitter of its own and launches particles through it. A
 * signal passes the base step and the entity and angle checks, then finds or makes the entity's
 * entry in the emitters table; input 0 launches and fires the output, input 1 only stores an
 * angle. Blocks built by create() are also listed in a static table of weak pointers, through
 * which resetAllNodes reaches them. Resetting drops the table entries, so the next signal builds
 * an emitter from the block's current settings.
 */
#include "logic/components/Emitter.hpp"

#include <cmath>
#include <string>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/ParticleEmitter.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace logic::components {

// Weak entries do not keep a block alive; expired ones stay in the list until resetAllNodes prunes
// them.
std::vector<std::weak_ptr<Emitter>> Emitter::emitterNodes;

namespace {

// Degrees to radians: an angle of 90 becomes about 1.5708.
constexpr double kEmitterDegToRad = 0.01745329;

REGISTER_NODE("logic.components.Emitter", Emitter)

const platform::system::ResetRegistration emitterNodesReset{"logic::components::Emitter",
                                                            [] { Emitter::emitterNodes.clear(); }};

// Gives null when there is no world or no library yet, so callers must test the result.
std::shared_ptr<core::EntityClass> emitterClassOf(std::int32_t id) {
  const auto& world = game::World::_instance;
  return world && world->library ? world->library->byId(id) : nullptr;
}

// A launch component that is not a number would send the particle nowhere: it becomes 0, traced.
void emitterRepair(double& component, const char* axis) {
  if (!std::isnan(component)) return;
  TRACE(std::string("Error: Invalid vector found. '") + axis + "' is NaN");
  component = 0;
}

}  // namespace

Emitter::Emitter(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Emitter", .iconName = "emitter.png", .inputCount = 2, .outputCount = 1,
                     .inputNames = {"emit", "angle"}, .outputNames = {"out"}, .passIndices = {true, false}}) {
  serializable(record, {"entityClassId", "maxAge", "force", "rotate", "angle", "independent"});
  // The status is touched only when the class resolves; showClassName would otherwise blank it.
  if (emitterClassOf(entityClassId)) showClassName();
}

std::shared_ptr<Emitter> Emitter::create(const EntityClassPtr& entityClass, const platform::Dynamic& record) {
  auto block = std::make_shared<Emitter>(entityClass, record);
  emitterNodes.push_back(block);
  return block;
}

const NodePropertyTable& Emitter::properties() const {
  // "force" goes through its setter, so a write through this table gets the same finite check as a
  // direct set_force call.
  static const NodePropertyTable table = PropertyTable<Emitter>(Node::baseProperties())
                                             .member("entityClassId", &Emitter::entityClassId)
                                             .member("maxAge", &Emitter::maxAge)
                                             .accessor("force", &Emitter::get_force, &Emitter::set_force)
                                             .flag("rotate", &Emitter::rotate)
                                             .member("angle", &Emitter::angle)
                                             .flag("independent", &Emitter::independent)
                                             .table();
  return table;
}

double Emitter::set_force(double value) {
  if (!std::isfinite(value)) {
    TRACE("ERROR: emitter force must be a finite number, got " + platform::system::num::numberToString(value) +
          "; kept " + platform::system::num::numberToString(force));
    return force;
  }
  return force = value;
}

void Emitter::showClassName() {
  const auto cls = emitterClassOf(entityClassId);
  set_status(cls ? cls->get_name() : std::string());
}

void Emitter::syncState() { showClassName(); }

void Emitter::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                       const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  emitterRepair(fwdVec.x, "x");
  emitterRepair(fwdVec.y, "y");
  // From here each early return calls endProfile itself, because it skips the call made on the
  // launch path.
  if (!entity || entity->get_cleaned()) {
    TRACE("ERROR: emitter signal without a live entity at " + toString() + "; skipped");
    endProfile();
    return;
  }
  if (index == 1 && num && !std::isfinite(*num)) {
    TRACE("ERROR: emitter angle must be a finite number, got " + platform::system::num::numberToString(*num) +
          "; skipped");
    endProfile();
    return;
  }
  // A first signal on either input inserts an empty entry, which the block below fills.
  auto& emitter = emitters[entity];
  if (!emitter) {
    // Settings are copied once. If maxAge goes from 10 to 20 later, this emitter keeps 10 until a
    // reset drops it.
    emitter = core::ParticleEmitter::create(entityClassId);
    emitter->maxAge = maxAge;
    emitter->emitForce = force;
    emitter->rotate = rotate;
    emitter->emitAngle = angle;
  }
  if (index == 1) {
    // Replaces the angle for this entity alone: 30 followed by 45 gives 45, and the block's own
    // angle stays as it was.
    emitter->emitAngle = intOf(num);
    endProfile();
    return;
  }
  // A copy is turned, so the entity's own facing does not change.
  fwdVec = independent ? math::Vector2D(1, 0) : entity->forward;
  if (emitter->emitAngle != 0) fwdVec.rotate(emitter->emitAngle * kEmitterDegToRad);
  // Closed before emitting: the new particle's "spawned" listeners run blocks of their own.
  endProfile();
  emitter->emit(entity, fwdVec, independent, numberOf(num));
  evaluateOutputs(entity, 0, num, str, list);
}

// Living owners go through resetEntity one by one; whatever remains belongs to expired entities
// and is finished directly before the table is cleared.
void Emitter::reset(bool flag) {
  // Copy first: resetEntity erases from the table.
  std::vector<EntityPtr> owners;
  for (const auto& [weak, emitter] : emitters)
    if (auto e = weak.lock()) owners.push_back(std::move(e));
  for (const auto& e : owners) resetEntity(e);
  // Entries of entities that are gone go too, their emitters told to finish.
  for (const auto& [weak, emitter] : emitters)
    if (emitter) emitter->cleanupOnExpire();
  emitters.clear();
  Node::reset(flag);
}

void Emitter::resetEntity(const EntityPtr& entity) {
  const auto it = emitters.find(entity);
  if (it == emitters.end()) return;
  if (it->second) {
    TRACE("CLEAN UP EMITTER:" + it->second->toString());
    it->second->cleanupOnExpire();
  }
  emitters.erase(it);
}

void Emitter::resetAllNodes(bool flag) {
  // Pruning comes first, so the copy below holds few dead entries; locking each one again skips
  // blocks dropped during the loop.
  std::erase_if(emitterNodes, [](const std::weak_ptr<Emitter>& w) { return w.expired(); });
  const auto nodes = emitterNodes;  // a reset may build or drop blocks
  for (const auto& weak : nodes)
    if (auto node = weak.lock()) node->reset(flag);
}

}  // namespace logic::components
