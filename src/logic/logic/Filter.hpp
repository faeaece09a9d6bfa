#pragma once
// The Filter: a signal on "in" is compared with the entity's comparison value (the block's gateVal until a
// "value" signal sets one for the entity) and leaves unchanged on "pass" or "fail".
#include <array>
#include <string>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::logic {

class Filter : public Node {
 public:
  static constexpr const char* FILTER_LESS_THAN = "less than";
  static constexpr const char* FILTER_GREATER_THAN = "greater than";
  static constexpr const char* FILTER_EQUAL_TO = "equal to";
  static constexpr const char* FILTER_NOT_EQUAL_TO = "not equal to";
  static constexpr const char* FILTER_LESS_THAN_OR_EQUAL_TO = "less than or equal to";
  static constexpr const char* FILTER_GREATER_THAN_OR_EQUAL_TO = "greater than or equal to";
  static const std::array<std::string, 6> modes;

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.logic.Filter"), which also enters it in the reset registry. It
  // reads "gateVal" and "mode" itself; a missing or unreadable one is traced and keeps its default.
  Filter(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  const std::string& get_mode() const { return _mode; }
  // A text outside `modes` is traced and refused.
  std::string set_mode(const std::string& mode);
  void updateStatus(double value);

  // Index 0 "in" is compared and sent on; any other index stores the entity's comparison value.
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onDespawn(const EntityPtr& entity) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  platform::Dynamic data(platform::Dynamic record = {}) override;
  const NodePropertyTable& properties() const override;

  double gateVal = 0;
  // The number of the entity's last "value" signal as it came: missing compares as 0, NaN stays NaN.
  EntityStates<SignalNum> states;

 private:
  std::string _mode = FILTER_GREATER_THAN;
};

}  // namespace logic::logic
