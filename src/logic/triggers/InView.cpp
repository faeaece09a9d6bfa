/*
 * Reports when an entity enters or leaves the level's view. trigger() compares isInView() with the
 * flag kept for that entity and calls evaluate() only when they differ; evaluate() turns the
 * number into one of two outputs. A reset or despawn removes the flag, after which the entity
 * counts as outside again.
 */
#include "logic/triggers/InView.hpp"

#include "core/Entity.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/system/Resets.hpp"

namespace logic::triggers {

bool InView::viewInUse = false;

namespace {

// The flag is static and outlives the blocks, so a registered reset has to put it back.
const platform::system::ResetRegistration resetOfInView{"logic::triggers::InView", [] { InView::viewInUse = false; }};

REGISTER_NODE("logic.triggers.InView", InView)

}  // namespace

InView::InView(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "In View", .iconName = "monitor_lightning.png", .inputCount = 0, .outputCount = 2,
                     .outputNames = {"in", "out"}}) {
  _active = true;
  isTrigger = true;
  serializable(record, {"buffer"});
  viewInUse = true;
}

void InView::trigger(const EntityPtr& entity, double now) {
  (void)now;
  const auto& world = game::World::_instance;
  const auto* level = world ? world->get_level().get() : nullptr;
  // Entities think only in a current level; without one there is no view to be in.
  if (!entity || !level) return;
  const bool inView = entity->isInView(level->viewBounds, buffer);
  // A new entry starts as false, so an entity first seen outside fires nothing and one first seen
  // inside fires "in".
  bool& reported = entryFor(entities, entity, *this, [] { return false; });
  if (reported == inView) return;
  // Stored before the signal goes out: `reported` refers into the map, and a signalled block may
  // remove the entry.
  reported = inView;
  evaluate(entity, -1, inView ? 1.0 : 0.0, std::nullopt, nullptr);
}

void InView::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                      const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  evaluateOutputs(entity, num && *num == 0 ? 1 : 0, 1.0, std::nullopt, nullptr);
}

void InView::reset(bool flag) {
  (void)flag;
  entities.clear();
}

void InView::resetEntity(const EntityPtr& entity) {
  if (entity) entities.erase(entity);
}

void InView::onDespawn(const EntityPtr& entity) { resetEntity(entity); }

const NodePropertyTable& InView::properties() const {
  static const NodePropertyTable table = PropertyTable<InView>(Node::baseProperties()).member("buffer", &InView::buffer);
  return table;
}

}  // namespace logic::triggers
