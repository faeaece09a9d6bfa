/*
 * Builds the settings panels of four trigger blocks from tables that bind rows to the block's
 * accessors or fields. A form() call returns a table held in a function-local static, and create()
 * passes it to make together with the node. The timer needs extra care: its repeat box and its
 * count stepper are two views of one stored count, and the helpers below keep them in step. The
 * panel for Once chooses between two tables by the persistence of the node's class.
 */
#include "editor/panels/TimingProperties.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "core/EntityClass.hpp"
#include "logic/triggers/InView.hpp"
#include "logic/triggers/Once.hpp"
#include "logic/triggers/Shake.hpp"
#include "logic/triggers/Timer.hpp"
#include "widgets/components/CheckBox.hpp"

namespace ui::nodeproperties {

using forms::BoundsOrder;
using forms::Write;

// The blocks' names stay in this file's namespace: another panel's file in the same batch may mean another Timer.
namespace timing_properties {

using logic::triggers::InView;
using logic::triggers::Once;
using logic::triggers::Shake;
using logic::triggers::Timer;

// A count of 0 repeats without end: the box shows it, and the count stepper keeps its least count.
bool forever(const Timer& timer) { return timer.get_count() == 0; }
// Turns the endless count into one the stepper's lower bound of 1 allows: a stored 0 is shown as
// 1, a stored 5 as 5.
std::int32_t shownCount(const Timer& timer) { return forever(timer) ? 1 : timer.get_count(); }

// Ticked, the box repeats without end; cleared, the count the stepper shows stands again.
void setForever(Timer& timer, bool ticked) {
  // Clearing the box writes nothing here, since this function cannot see the stepper; countAgain
  // follows and stores the count.
  if (ticked) timer.set_count(0);
}
// Runs after the box's row is written. With the box clear, it writes the stepper's row, which
// replaces the stored 0. A timer opened at 0 shows 1, so clearing its box stores 1.
void countAgain(forms::FormPanel& panel, Timer&) {
  const auto box = panel.widgetAs<com::corvix::components::CheckBox>("infinite");
  if (box && !box->get_selected()) panel.writeNow("count");
}

// A block without a class counts as not persisting; with one, any persistence value other than
// PERSIST_NONE counts.
bool persists(const logic::Node& block) {
  const auto cls = block.get_entityClass();
  return cls && cls->persistence != std::optional<std::string>(core::EntityClass::PERSIST_NONE);
}

}  // namespace timing_properties

const forms::Table& TimerProperties::form() {
  using namespace timing_properties;
  // Built at the first call and shared by later panels, so its functions take the timer as an
  // argument and must not hold on to one. The row names "infinite" and "count" are also looked up
  // by countAgain and shownBy, so rename them together.
  static const forms::Table table =
      forms::Form<timing_properties::Timer>("Timer")
          .caption("Delay (1/10th of a second):", 145, 18)
          .stepper("delay", 1)
          .bounds(0, std::nullopt, BoundsOrder::afterValue)
          .accessors(&timing_properties::Timer::get_delay, &timing_properties::Timer::set_delay)
          .check("infinite", "Repeat Forever")
          .accessors(&forever, &setForever)
          .afterRowWrite(&countAgain)
          .stepper("count", 1)
          .beside(forms::Lead{"Repeat:", 48, 32, 6, "hBox", "label2"})
          .bounds(1, std::nullopt, BoundsOrder::afterValue)
          .accessors(&shownCount, &timing_properties::Timer::set_count)
          .shownBy("infinite", [](double ticked) { return ticked == 0; })
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> TimerProperties::create(const logic::NodePtr& node) {
  auto panel = make<TimerProperties>(node, form());
  // The height is set only when make returned a panel; a null result is passed on to the caller.
  if (panel) panel->h = HEIGHT;
  return panel;
}

const forms::Table& OnceProperties::form() {
  static const forms::Table table = forms::Form<timing_properties::Once>("Once")
                                        .check("resetOnLevelStart", "Reset on level start", 150, 32)
                                        .member(&timing_properties::Once::resetOnLevelStart)
                                        .write(Write::atCommit)
                                        .table();
  return table;
}

const forms::Table& OnceProperties::bareForm() {
  // With no rows, this panel leaves resetOnLevelStart as it is.
  static const forms::Table table = forms::Form<timing_properties::Once>("Once").table();
  return table;
}

std::shared_ptr<PropertyLayout> OnceProperties::create(const logic::NodePtr& node) {
  // Only an entity that outlives its level can be reset at a level's start.
  const bool box = node && timing_properties::persists(*node);
  // A null node takes the bare table too, as persists needs a block to look at.
  return make<OnceProperties>(node, box ? form() : bareForm());
}

const forms::Table& InViewProperties::form() {
  static const forms::Table table = forms::Form<timing_properties::InView>("InView")
                                        .caption("view buffer pixels:")
                                        .stepper("stepper", 1)
                                        .bounds(0, std::nullopt)
                                        .member(&timing_properties::InView::buffer)
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> InViewProperties::create(const logic::NodePtr& node) {
  return make<InViewProperties>(node, form());
}

const forms::Table& ShakeProperties::form() {
  static const forms::Table table = forms::Form<timing_properties::Shake>("Shake").table();
  return table;
}

std::shared_ptr<PropertyLayout> ShakeProperties::create(const logic::NodePtr& node) {
  return make<ShakeProperties>(node, form());
}

}  // namespace ui::nodeproperties
