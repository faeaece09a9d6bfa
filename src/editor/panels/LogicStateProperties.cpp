/*
 * Describes the Number, Switch and Toggle panels as static tables that bind widgets to the block's
 * fields and accessors. Each form() builds its table at the first call, and create() passes it
 * with the node to make(). The reading and writing itself is left to FormPanel, so a change in
 * behaviour here is a change to a row's options.
 */
#include "editor/panels/LogicStateProperties.hpp"

#include "logic/logic/FlipFlop.hpp"
#include "logic/logic/Switch.hpp"
#include "logic/logic/Value.hpp"
#include "widgets/components/Rounding.hpp"

namespace ui::nodeproperties {

using forms::Write;
using logic::logic::FlipFlop;
using logic::logic::Switch;
using logic::logic::Value;

// The value a step stores is rounded because sums of doubles drift: 0.1 added three times gives
// 0.30000000000000004, while the stepper shows 0.3. The label and start value go through setters,
// but roundMode is bound to the plain member, so choosing a mode does not by itself round the
// start value.
const forms::Table& ValueProperties::form() {
  static const forms::Table table =
      forms::Form<Value>("Number")
          .caption("Label:")
          .text("tagText", 116, 32, Write::both).accessors(&logic::Node::get_tag, &logic::Node::set_tag)
          .commitOnAnyChange()
          .caption("Current value:")
          // The commit stores the start value through the block's setter, which applies a rounding mode
          // chosen meanwhile.
          .stepper("stepper", 116, 32, Value::DECIMAL_PRECISION, Write::both)
          .accessors(&Value::get_startVal, &Value::set_startVal)
          .commitOnAnyChange()
          // While open, steps store what the stepper shows; the commit stores its own value.
          .atOnceValue([](double v) { return com::corvix::components::roundToDecimals(v, Value::DECIMAL_PRECISION); })
          .choice("roundMode", 190, 32, "No Rounding",
                  {{"No Rounding", "", Value::ROUND_NONE},
                   {"Round to nearest integer", "", Value::ROUND_NEAREST},
                   {"Round up", "", Value::ROUND_UP},
                   {"Round down", "", Value::ROUND_DOWN}})
          .member(&Value::roundMode)
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> ValueProperties::create(const logic::NodePtr& node) {
  return make<ValueProperties>(node, form());
}

// Radio options carry integer codes, so the position is written as 1 or 0. The type row gets
// invalidateLinks beside the getter and setter, so that a change of kind also reaches the links
// made under the old kind.
const forms::Table& SwitchProperties::form() {
  static const forms::Table table =
      forms::Form<Switch>("Switch")
          .radio({{"on", "on", 1}, {"off", "off", 0}})
          .accessors(&Switch::get_on, &Switch::set_on)
          .caption("Type:")
          .choice("type", 190, 32, "Number", forms::valueKinds())
          .kind(&Switch::get_dataType, &Switch::invalidateLinks, &Switch::set_dataType)
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> SwitchProperties::create(const logic::NodePtr& node) {
  return make<SwitchProperties>(node, form());
}

// The labels count from 1 but initialState counts from 0: "Start at 2" stores 1.
const forms::Table& FlipFlopProperties::form() {
  // One handler for the three widgets: any click writes both settings.
  static const forms::Table table = forms::Form<FlipFlop>("Toggle")
                                        .check("loop", "loop")
                                        .member(&FlipFlop::loop)
                                        .radio({{"Start at 1", "radio1", 0}, {"Start at 2", "radio2", 1}})
                                        .member(&FlipFlop::initialState)
                                        .together()
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> FlipFlopProperties::create(const logic::NodePtr& node) {
  return make<FlipFlopProperties>(node, form());
}

}  // namespace ui::nodeproperties
