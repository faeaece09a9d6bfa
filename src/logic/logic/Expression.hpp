#pragma once
// The Expression block: computes a number from an expression text over up to six parameters A to F. A signal
// on a parameter input stores its number for the entity; "eval" (always the last input) runs the expression
// with the entity's values and sends the result on "out". The text is parsed once, when it is set, and passed
// through the binary form and back, so every evaluation runs the decoded tree. One interpreter serves every
// entity: a name the expression assigns keeps its value from one evaluation to the next.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace zscript {
struct Expr;
class Interp;
}  // namespace zscript

namespace logic::logic {

class Expression : public ::logic::Node {
 public:
  static constexpr std::int32_t DEFAULT_PARAMS = 2;
  static constexpr std::int32_t MAX_PARAMS = 6;
  using Values = std::array<double, MAX_PARAMS>;

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.logic.Expression"), which also enters it in the reset registry.
  // A saved "inputCount" other than 2 to 7 (one to six parameters and "eval") is refused, traced.
  Expression(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  ~Expression() override;

  const std::optional<std::string>& get_expression() const { return expr; }
  // Parses the text; a text that does not parse keeps the previous program and sets errorMessage.
  std::optional<std::string> set_expression(const std::optional<std::string>& text);
  std::int32_t get_params() const { return _params; }
  // Adds or removes parameter inputs before "eval"; a count outside 1 to 6 is refused, traced.
  std::int32_t set_params(std::int32_t count);
  // Labels the inputs A, B, ... and the last "eval", and renumbers them.
  void fixNames();

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void faceDrawn() override;
  platform::Dynamic data(platform::Dynamic record = {}) override;
  void onDespawn(const EntityPtr& entity) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  // The start values of A to F.
  Values defaults{};
  std::shared_ptr<const zscript::Expr> program;
  // 1: results are cut to whole numbers; any other version keeps fractions.
  std::int32_t version = 1;
  // Each entity's parameter values, from its first signal on; entities held weakly.
  EntityStates<Values> states;

 private:
  void labelInputs();
  // The result of the program for these values; failures set errorMessage and give 0.
  double run(const Values& values);
  // Whether this logic frame's script budget is spent; the first skip is traced.
  bool frameSpent();
  // The globals the script made, dropped after they grew past the interpreter's memory limit.
  void releaseScriptGlobals();

  std::int32_t _params = DEFAULT_PARAMS;
  std::optional<std::string> expr;
  std::unique_ptr<zscript::Interp> interp;
  platform::Dynamic mathHost;
  platform::Dynamic stdHost;
  // The globals bound before each run, by number: Math, Std, then A, a, B, b, ... F, f.
  std::array<int, 2 + 2 * MAX_PARAMS> bound_{};
  // The globals the interpreter starts with and those bound: what a release of the script's globals keeps.
  std::size_t keptGlobals_ = 0;
  // Set once a skipped evaluation was traced, until the next reset: one trace, not one per entity and frame.
  bool skipTraced_ = false;
};

}  // namespace logic::logic
