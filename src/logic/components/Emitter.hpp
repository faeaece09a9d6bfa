#pragma once
// The Emitter block: each entity that signals it gets a particle emitter of its own, made on its first
// signal with the block's settings of that moment; "emit" launches one particle along the entity's facing
// (or the world's x axis) turned by the emitter's angle, "angle" sets that angle.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/Vector2D.hpp"
#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace core {
class ParticleEmitter;
}

namespace logic::components {

class Emitter : public Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.components.Emitter"), which also enters it in the reset
  // registry and, through create(), in emitterNodes.
  Emitter(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  // Builds the block and enters it in emitterNodes, which needs the block shared.
  static std::shared_ptr<Emitter> create(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void syncState() override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
  // Lets the entity's emitter finish its live particles, then forgets it.
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  double get_force() const { return force; }
  // A force that is not a finite number is traced and refused: it would reach the physics layer.
  double set_force(double value);

  // Every Emitter block alive; a level unload resets them all (resetAllNodes).
  static std::vector<std::weak_ptr<Emitter>> emitterNodes;
  static void resetAllNodes(bool flag);

  std::int32_t entityClassId = 0;
  std::int32_t maxAge = 10;
  double force = 2.0;
  std::int32_t angle = 0;
  bool rotate = false;
  bool independent = false;
  EntityStates<std::shared_ptr<core::ParticleEmitter>> emitters;
  math::Vector2D fwdVec{0, 0};

 private:
  void showClassName();
};

}  // namespace logic::components
