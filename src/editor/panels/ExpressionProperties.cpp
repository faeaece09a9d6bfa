#include "editor/panels/ExpressionProperties.hpp"

#include <optional>
#include <string>

#include "logic/logic/Expression.hpp"

namespace ui::nodeproperties {

using forms::Write;
using logic::logic::Expression;

namespace expression_properties {

// The start value of input k (0 for A) as a row of its own, beside its letter; the six write as one.
void addInputRow(forms::Form<Expression>& form, std::size_t k) {
  static const char* const letters[] = {"A:", "B:", "C:", "D:", "E:", "F:"};
  form.stepper("stepper" + std::to_string(k + 1), 0, 0, 4)
      .beside(letters[k])
      .accessors([k](const Expression& e) { return e.defaults.at(k); },
                 [k](Expression& e, double v) { e.defaults.at(k) = v; })
      .group("defaults");
  if (k > 0) form.shownBy("params", [k](double n) { return n >= double(k + 1); });
}

forms::Table expressionForm() {
  forms::Form<Expression> form("Expression");
  form.text("tagText", 116, 32, Write::atCommit).beside("Label:").accessors(&logic::Node::get_tag, &logic::Node::set_tag);
  form.stepper("params", 0, 0, 1)
      .beside("Inputs:")
      .bounds(1, Expression::MAX_PARAMS, forms::BoundsOrder::beforeValue)
      .accessors(&Expression::get_params, &Expression::set_params);
  for (std::size_t k = 0; k < Expression::MAX_PARAMS; ++k) addInputRow(form, k);
  // An emptied formula goes to the block as none: it drops its program and shows "empty".
  form.caption("f() expression:")
      .text("expr", 116, 32, Write::atCommit)
      .beside("out =")
      .accessors([](const Expression& e) { return e.get_expression().value_or(std::string()); },
                 [](Expression& e, const std::string& text) {
                   e.set_expression(text.empty() ? std::nullopt : std::optional<std::string>(text));
                 });
  return form.table();
}

}  // namespace expression_properties

const forms::Table& ExpressionProperties::form() {
  static const forms::Table table = expression_properties::expressionForm();
  return table;
}

std::shared_ptr<PropertyLayout> ExpressionProperties::create(const logic::NodePtr& node) {
  auto panel = make<ExpressionProperties>(node, form());
  if (panel) panel->h = HEIGHT;
  return panel;
}

}  // namespace ui::nodeproperties
