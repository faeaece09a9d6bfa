#pragma once
// The Ease block: moves a number from a start to an end value over a time in seconds, along an easing curve,
// separately for every entity of its class. "start" and "reverse" begin an ease; while any ease runs the block
// steps itself every logic frame, sending the current value on "out", and on the frame the time is up it
// sends the exact end value on "out" and then on "done".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"
#include "logic/logic/Ease2State.hpp"
#include "logic/logic/Easing.hpp"

namespace logic::logic {

class Ease2 : public Node {
 public:
  static constexpr double MIN_DURATION = 0.001;
  static constexpr std::int32_t EASE_IN = 0;
  static constexpr std::int32_t EASE_OUT = 1;
  static constexpr std::int32_t EASE_IN_OUT = 2;
  static const std::vector<std::string> easingTypes;  // the curve names the settings offer

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.logic.Ease2"), which also enters it in the reset registry. A new
  // block already eases with its default curve.
  Ease2(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  const std::string& get_easeFunc() const { return easeFunc; }
  std::string set_easeFunc(const std::string& value);
  std::int32_t get_easeType() const { return easeType; }
  std::int32_t set_easeType(std::int32_t value);
  double get_duration() const { return duration; }
  // A duration not above MIN_DURATION (or NaN) is traced and raised to it: at 0 the first frame would divide
  // 0 by 0, and below 0 the ease would never end.
  double set_duration(double value);
  // Picks `easingFunction` from `easeFunc` and `easeType`; an unknown name or variant keeps the previous one.
  void selectEaseFunc();

  void trigger(const EntityPtr& entity, double now) override;
  // 0 "time", 1 "from", 2 "to" change the entity's ease; 3 "start", 4 "reverse", 5 "pause" (again: resume);
  // -1 the frame step.
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // The block runs while any entity's ease runs.
  void checkForActivity();
  void onDespawn(const EntityPtr& entity) override;
  void resetEntity(const EntityPtr& entity) override;
  void reset(bool flag) override;
  const NodePropertyTable& properties() const override;

  // The entity's state; null when it has none.
  const Ease2State* stateOf(const EntityPtr& entity) const;

  EntityStates<Ease2State> states;
  double duration = 1;
  double from = 0;
  double to = 100;
  std::string easeFunc = "Quadratic";
  std::int32_t easeType = EASE_IN;
  bool smartRot = false;
  easing::Function easingFunction = nullptr;
};

}  // namespace logic::logic
