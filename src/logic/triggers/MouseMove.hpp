#pragma once
// The Mouse Move trigger: sends the pointer position, "x" then "y" as whole numbers, in every logic frame in
// which the pointer moved or was pressed; on another peer's pawn, that peer's pointer while it settles.
#include "logic/Node.hpp"

namespace logic::triggers {

class MouseMove : public Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.triggers.MouseMove"), which also enters it in the reset registry.
  MouseMove(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // Asks the level to follow the pointer once per reset; true when there is a position to send.
  bool get_active() const override;
  void trigger(const EntityPtr& entity, double now) override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
  // Nothing is kept per entity.
  void resetEntity(const EntityPtr& entity) override { (void)entity; }
  const NodePropertyTable& properties() const override;

  mutable bool initialized = false;  // the level was asked to follow the pointer
  bool gameCoords = false;           // saved: less the view's scroll
};

}  // namespace logic::triggers
