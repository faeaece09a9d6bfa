#pragma once
// The Collision trigger: fires "hit" for an entity of its class that began touching another entity (any
// entity, one of a target class or its subclasses, or one target entity), optionally only on chosen sides of
// the entity and at most once per number of frames. Listeners in the level's physics space only record each new
// contact on the entity; the per-frame trigger turns the records into signals.
#include <cstdint>
#include <memory>
#include <vector>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace platform::physics {
class CbType;
class InteractionCallback;
class InteractionListener;
class Space;
}  // namespace platform::physics

namespace logic::triggers {

class Collision : public Node {
 public:
  // Sides of the block's own entity on which the other entity lies.
  static constexpr std::int32_t TOP = 1;
  static constexpr std::int32_t BOTTOM = 2;
  static constexpr std::int32_t LEFT = 4;
  static constexpr std::int32_t RIGHT = 8;
  static constexpr std::int32_t ALL = 15;

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.triggers.Collision"), which also enters it in the reset registry.
  Collision(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  std::int32_t get_targetClassId() const { return _targetClassId; }
  std::int32_t set_targetClassId(std::int32_t value);
  std::int32_t get_targetEntityId() const { return _targetEntityId; }
  std::int32_t set_targetEntityId(std::int32_t value);
  std::int32_t get_collisionFilter() const { return _collisionFilter; }
  std::int32_t set_collisionFilter(std::int32_t value) { return _collisionFilter = value; }

  bool get_active() const override { return true; }
  void validate() override;
  void syncState() override;
  // Level load and mode switch: the class learns what this block watches and the listeners are rebuilt in the
  // current level's space; with the to-editor flag only the status and the delay records are refreshed.
  void reset(bool flag) override;
  // Records a contact that began on the first body's entity.
  void onCollide(platform::physics::InteractionCallback& callback);
  void trigger(const EntityPtr& entity, double now) override;
  // index: the other entity's id; num: its contact class.
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onDespawn(const EntityPtr& entity) override;
  // Also takes the block's listeners out of the space: a removed block hears nothing more.
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  // The collisions a trigger reacts to are kept on the entity; only the delay records are per entity.
  void resetEntity(const EntityPtr& entity) override { (void)entity; }
  const NodePropertyTable& properties() const override;

  void addCollisionTargetRecursive(const std::shared_ptr<core::EntityClass>& cls);
  void addListenersForChildren(const std::shared_ptr<core::EntityClass>& own,
                               const std::shared_ptr<core::EntityClass>& target);

  bool collideWithEntity = false;
  std::int32_t delay = 0;
  // Per entity, the logic frame of its last pass through the delay gate.
  EntityStates<std::int32_t> states;
  std::vector<std::shared_ptr<platform::physics::InteractionListener>> collisionListeners;
  std::int32_t ordinal = 0;  // contact class of the last recorded contact: 1/3 vertical, 2/4 horizontal

 private:
  void addListener(const std::shared_ptr<platform::physics::Space>& space,
                   const std::shared_ptr<platform::physics::CbType>& first,
                   const std::shared_ptr<platform::physics::CbType>& second);
  void removeListeners();

  std::int32_t _targetClassId = 0;
  std::int32_t _targetEntityId = 0;
  std::int32_t _collisionFilter = ALL;
  bool cleaning_ = false;
};

}  // namespace logic::triggers
