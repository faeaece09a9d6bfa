/*
 * Describes the two easing panels as tables whose rows all write at commit, so the blocks keep
 * their old values while the user edits. Each form() builds its table on first use and shares it
 * between panels, create() joins it to a node, and populate() corrects label sizes and positions
 * once the base class has made the widgets. Limits on the values sit partly in the widgets and
 * partly in the accessors that store them.
 */
#include "editor/panels/EaseProperties.hpp"

#include <string>

#include "logic/logic/Ease.hpp"
#include "logic/logic/Ease2.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Label.hpp"

namespace ui::nodeproperties {

using forms::BoundsOrder;
using forms::Write;
using logic::logic::Ease;
using logic::logic::Ease2;

// The choices come from Ease::easingTypes, so a curve added to that list appears here without a
// change to the panel. The slider runs from 2 to 100, which keeps a length of 0 or 1 from being
// picked.
const forms::Table& EaseProperties::form() {
  static const forms::Table table = forms::Form<Ease>("Ease")
                                        .choice("picker", 160, 32, "Easing Function", forms::named(Ease::easingTypes))
                                        .member(&Ease::easing)
                                        .write(Write::atCommit)
                                        // Frames: the block takes the slider's whole part.
                                        .slider("duration", "duration", 180, 32, 2, 100, Write::atCommit)
                                        .member(&Ease::duration)
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> EaseProperties::create(const logic::NodePtr& node) {
  return make<EaseProperties>(node, form());
}

void EaseProperties::populate() {
  FormPanel::populate();
  // The lookup is by the row's name in the table; if the two names drift apart, the labels
  // silently keep their default layout.
  if (const auto slider = widgetAs<com::corvix::components::HUISlider>("duration")) {
    slider->get_captionLabel()->setSize(50, 32);
    slider->get_captionLabel()->set_y(8);
    slider->get_valueLabel()->set_y(8);
  }
}

// The in/out variant is stored by the Ease2 constants, not by its position in the list. A stored
// type that matches none of the three is reported through the trace.
const forms::Table& Ease2Properties::form() {
  // The duration setter, not the stepper, enforces the shortest time: a value at or below
  // MIN_DURATION is stored as MIN_DURATION, and so is NaN, because its comparison is false. The
  // start and end values have no bounds, so they may be negative or run downwards.
  static const forms::Table table =
      forms::Form<Ease2>("Ease")
          .choice("easeFunc", 185, 32, "Ease Function", forms::named(Ease2::easingTypes))
          .accessors(&Ease2::get_easeFunc, &Ease2::set_easeFunc)
          .write(Write::atCommit)
          .choice("easeType", 185, 32, "Ease In",
                  {{"Ease In", "", Ease2::EASE_IN}, {"Ease Out", "", Ease2::EASE_OUT}, {"Ease In Out", "", Ease2::EASE_IN_OUT}})
          .accessors(&Ease2::get_easeType, &Ease2::set_easeType)
          .write(Write::atCommit)
          .onUnknown([](const Ease2&, std::int32_t type) { TRACE("ERROR: unknown ease type:" + std::to_string(type)); })
          // The stepper goes down to 0; the block never eases for less than its shortest time.
          .stepper("duration", 116, 32, 4, Write::atCommit)
          .lead("seconds:", 65, 32, 9)
          .bounds(0, std::nullopt, BoundsOrder::afterValue)
          .accessors(&Ease2::get_duration,
                     [](Ease2& ease, double seconds) { ease.duration = seconds > Ease2::MIN_DURATION ? seconds : Ease2::MIN_DURATION; })
          .stepper("startVal", 116, 32, 4, Write::atCommit)
          .lead("from:", 65, 32, 9)
          .member(&Ease2::from)
          .stepper("endVal", 116, 32, 4, Write::atCommit)
          .lead("to:", 65, 32, 9)
          .member(&Ease2::to)
          .check("smartRot", "smart rotation", 110, 32)
          .member(&Ease2::smartRot)
          .write(Write::atCommit)
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> Ease2Properties::create(const logic::NodePtr& node) {
  return make<Ease2Properties>(node, form());
}

void Ease2Properties::populate() {
  FormPanel::populate();
  // The label is set a little narrower than the 110 of its row.
  if (const auto check = widgetAs<com::corvix::components::CheckBox>("smartRot")) check->get_labelWidget()->setSize(100, 32);
}

}  // namespace ui::nodeproperties
