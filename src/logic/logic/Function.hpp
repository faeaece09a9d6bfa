#pragma once
// The Function block: one mathematical function of the signal's number, sent on as a whole number. It works
// in hundredths: the trigonometric functions take degrees and give the value times 100, the arc functions
// take a value times 100 and give hundredths of a radian.
#include <string>
#include <vector>

#include "logic/Node.hpp"

namespace logic::logic {

class Function : public Node {
 public:
  static const std::string FUNCTION_SIN;
  static const std::string FUNCTION_ASIN;
  static const std::string FUNCTION_COS;
  static const std::string FUNCTION_ACOS;
  static const std::string FUNCTION_TAN;
  static const std::string FUNCTION_ATAN;
  static const std::string FUNCTION_ABS;
  static const std::vector<std::string> modes;  // the valid modes, "Sine" first

  // Built through the class registry ("logic.logic.Function"); it keeps no per-entity state.
  Function(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  const std::string& get_mode() const { return _mode; }
  // A text outside `modes` is traced and refused. Does not refresh the status.
  std::string set_mode(const std::string& mode);
  void updateStatus();

  // The result of `mode` for the number x; 0 for a mode outside `modes`.
  static std::int32_t apply(const std::string& mode, double x);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;

  std::string _mode;
};

}  // namespace logic::logic
