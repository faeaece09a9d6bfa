/*
 * Describes each small logic block's panel as a table of rows that ties its controls to a field or
 * accessor pair of the block. A panel's create passes its form() table and the node to make, and
 * the rows then carry values between controls and block. The tables also set when a control's
 * value is written and which call brings the block's status or state up to date afterwards. They
 * are shared by the panels of one kind, so nothing belonging to a single node may be kept in them.
 */
#include "editor/panels/GateProperties.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "logic/logic/Filter.hpp"
#include "logic/logic/Function.hpp"
#include "logic/logic/Gate.hpp"
#include "logic/logic/Random.hpp"
#include "logic/logic/Repeater.hpp"
#include "logic/logic/Router.hpp"
#include "platform/system/Trace.hpp"

namespace ui::nodeproperties {

using forms::Write;
using logic::logic::Filter;
using logic::logic::Function;
using logic::logic::Gate;
using logic::logic::GateType;
using logic::logic::Random;
using logic::logic::Repeater;
using logic::logic::Router;

namespace gate_properties {

// Shared by the Filter and Function tables, so B must offer toString() and get_mode(). The code
// parameter stays unnamed because the message reports the block's own mode text, clipped with a
// limit of 200 so that a long saved value cannot flood the trace.
template <class B>
void traceUnknownMode(const B& block, std::int32_t) {
  TRACE("ERROR: " + block.toString() + " has the mode \"" + platform::system::traceClip(block.get_mode(), 200) +
        "\", none of its list; the list shows \"Only Allow\" with nothing chosen");
}

}  // namespace gate_properties

// Each button carries the number of its GateType, and the accessors cast between that number and
// the enum. Pressing "NAND" passes int32(GateType::NAND) to the setter, which turns it back into
// GateType::NAND. A further gate type needs an entry here, or no button stands for it.
const forms::Table& GateProperties::form() {
  // Built at the first call and alive until the program ends, which is what makes returning a
  // reference to it valid.
  static const forms::Table table =
      forms::Form<Gate>("LogicGate")
          .toggles({{"AND", "and", std::int32_t(GateType::AND)},
                    {"OR", "or", std::int32_t(GateType::OR)},
                    {"NAND", "nand", std::int32_t(GateType::NAND)},
                    {"NOR", "nor", std::int32_t(GateType::NOR)},
                    {"XOR", "xor", std::int32_t(GateType::XOR)},
                    {"XNOR", "xnor", std::int32_t(GateType::XNOR)}},
                   150, 40, 20)
          .accessors([](const Gate& g) { return static_cast<std::int32_t>(g.get_gateType()); },
                     [](Gate& g, std::int32_t code) { g.set_gateType(static_cast<GateType>(code)); })
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> GateProperties::create(const logic::NodePtr& node) {
  auto panel = make<GateProperties>(node, form());
  // The height belongs to the panel object, not to the shared table, so it is set after make. A
  // null panel is handed on to the caller unchanged.
  if (panel) panel->h = HEIGHT;
  return panel;
}

// Two controls feed one block: the comparison goes through get_mode and set_mode as text, the
// value straight into gateVal. updateStatus takes the value as an argument, so the hook reads it
// back from the block.
const forms::Table& FilterProperties::form() {
  // The comparison waits for the commit, which every change of the value runs as well.
  static const forms::Table table =
      forms::Form<Filter>("Filter")
          .choice("mode", 160, 30, "Only Allow", forms::named(Filter::modes))
          // A named mode: the item of the block's mode is chosen, the chosen item's text is stored.
          .accessors(&Filter::get_mode, &Filter::set_mode)
          .write(Write::atCommit)
          .onUnknown(&gate_properties::traceUnknownMode<Filter>)
          .stepper("stepper", 0, 0, 4).member(&Filter::gateVal).commits()
          .afterWrite([](Filter& f) { f.updateStatus(f.gateVal); })
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> FilterProperties::create(const logic::NodePtr& node) {
  return make<FilterProperties>(node, form());
}

// The radio codes are Router's own mode constants and land in the mode field as they are. The
// count goes through set_routes instead of a bare field, since changing it must also change the
// outputs. Its limits, 2 to MAX_ROUTES, are applied ahead of the block's value.
const forms::Table& RouterProperties::form() {
  static const forms::Table table =
      forms::Form<Router>("Router")
          .radio({{"Select specific route", "none", Router::MODE_NONE},
                  {"Always increment route", "auto", Router::MODE_AUTO},
                  {"Randomize next route", "rand", Router::MODE_RAND}})
          .member(&Router::mode).write(Write::both).noneKeeps()
          .caption("Available Routes:")
          // The outputs follow each step at once: those beyond the count go with their links.
          .stepper("stepper", 116, 32, 1).bounds(2, Router::MAX_ROUTES, forms::BoundsOrder::beforeValue)
          .accessors(&Router::get_routes, &Router::set_routes)
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> RouterProperties::create(const logic::NodePtr& node) {
  return make<RouterProperties>(node, form());
}

// The stepper is bound directly to repeatCount, with no hook after a write: code that caches the
// count elsewhere would not be told of a change from here.
const forms::Table& RepeaterProperties::form() {
  static const forms::Table table = forms::Form<Repeater>("Repeater")
                                        .caption("Repeat count")
                                        .stepper("stepper", 0, 0, 1, Write::both).member(&Repeater::repeatCount)
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> RepeaterProperties::create(const logic::NodePtr& node) {
  return make<RepeaterProperties>(node, form());
}

// Both bounds are plain fields, so storing them runs no code of the block; syncState is the call
// in this table that lets it catch up.
const forms::Table& RandomProperties::form() {
  // The bounds are not compared: a lower bound above the upper one is stored as entered.
  static const forms::Table table = forms::Form<Random>("Random")
                                        .caption("Min value:")
                                        .stepper("stepperMin", 0, 0, 1).member(&Random::min)
                                        .caption("Max value:")
                                        .stepper("stepperMax", 0, 0, 1).member(&Random::max)
                                        .afterWrite([](Random& r) { r.syncState(); })
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> RandomProperties::create(const logic::NodePtr& node) {
  return make<RandomProperties>(node, form());
}

// Unlike Filter's table this one has no value row that triggers a commit, so a newly chosen mode
// stays in the list until the panel is committed. updateStatus needs no argument here.
const forms::Table& FunctionProperties::form() {
  static const forms::Table table =
      forms::Form<Function>("logic-math-function")
          .choice("mode", 0, 0, "Only Allow", forms::named(Function::modes))
          // A named mode: the item of the block's mode is chosen, the chosen item's text is stored.
          .accessors(&Function::get_mode, &Function::set_mode)
          .write(Write::atCommit)
          .onUnknown(&gate_properties::traceUnknownMode<Function>)
          .afterWrite([](Function& f) { f.updateStatus(); })
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> FunctionProperties::create(const logic::NodePtr& node) {
  return make<FunctionProperties>(node, form());
}

}  // namespace ui::nodeproperties
