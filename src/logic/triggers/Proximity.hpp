#pragma once
// The distance Proximity trigger: in every logic frame it measures the distance from its entity to the target
// entities (the level's foreground entities of a target class and its subclasses, or one entity chosen by id)
// and, for targets nearer than a threshold, sends the target's physics position on "x" then "y". Which targets
// fire: the first found, the nearest, or all; `once` or a delay in frames holds back repeats per entity.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "logic/Node.hpp"

namespace events {
class DespawnEvent;
class SpawnEvent;
}  // namespace events

namespace logic::triggers {

// What the two proximity blocks share: targets, threshold, mode, once and delay, status and the clean-up.
class ProximityBase : public Node {
 public:
  std::int32_t get_targetClassId() const { return _targetClassId; }
  // Clears the entity target.
  std::int32_t set_targetClassId(std::int32_t value);
  std::int32_t get_targetEntityId() const { return _targetEntityId; }
  virtual std::int32_t set_targetEntityId(std::int32_t value);
  // The target class's name as the status, when the game knows the class.
  void updateStatus();
  bool get_active() const override { return true; }
  // Also hides the editing grid's proximity outline.
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;

  std::int32_t threshold = 32;
  bool once = true;
  bool nearestOnly = false;
  bool firstObject = true;
  bool allObjects = false;
  std::int32_t delay = 0;
  std::shared_ptr<core::Entity> targetObject;  // only between trigger and evaluate

 protected:
  // Closes the block's profiler entry on every way out.
  struct Measured {
    const Node& node;
    explicit Measured(const Node& n) : node(n) { node.startProfile(); }
    ~Measured() { node.endProfile(); }
  };
  ProximityBase(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  // Restores the saved keys (the entity target after the class, so it stays in force), then settles the mode.
  void restore(const platform::Dynamic& record, const std::vector<std::string>& keys);
  // Whether an entity that last fired at `stored` must wait this frame.
  bool heldBack(bool has, std::int32_t stored) const;
  static PropertyTable<ProximityBase> sharedProperties();

  std::int32_t _targetEntityId = 0;
  std::int32_t _targetClassId = 0;
};

class Proximity : public ProximityBase {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.triggers.Proximity"), which also enters it in the reset registry.
  Proximity(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void trigger(const EntityPtr& entity, double now) override;
  // Reports targetObject; the values passed in play no part.
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // Empties the records and the target list and subscribes to the target classes' spawns.
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  void onDespawn(const EntityPtr& entity) override;
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  void spawnHandler(events::SpawnEvent& event);
  void despawnHandler(events::DespawnEvent& event);
  const NodePropertyTable& properties() const override;

  bool targetsGathered = false;
  // Shared by every entity of the class; held weakly, so a target that dies drops out.
  std::vector<std::weak_ptr<core::Entity>> targetEntityList;
  // Per entity, the logic frame it last handled a target; held weakly.
  std::map<std::weak_ptr<core::Entity>, std::int32_t, std::owner_less<>> triggered;

 private:
  void unsubscribe();
  std::vector<std::weak_ptr<core::EntityClass>> subscribed_;
};

}  // namespace logic::triggers
