/*
 * Builds six property panels from static tables: each form() describes a panel's rows once,
 * create() hands the node and that table to make, and populate() adjusts widgets after the base
 * class has run. Rows carry values between widget and block through a member pointer or a pair of
 * accessors, so three of the panels need no further code. The ray panel does more: it keeps an
 * indicator on the Grid in step with its block and must clear it on both ways out, commit and
 * cleanup. Its block is reached through a weak node pointer, so it is locked and cast again at
 * each use.
 */
#include "editor/panels/ComponentProperties.hpp"

#include <string>

#include "editor/level/Grid.hpp"
#include "editor/pickers/Pickers.hpp"
#include "game/World.hpp"
#include "logic/components/Calendar.hpp"
#include "logic/components/Clock.hpp"
#include "logic/components/FullScreen.hpp"
#include "logic/components/Impulse.hpp"
#include "logic/components/PointAt.hpp"
#include "logic/components/RayCast.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::NumericStepper;
using forms::Write;
using logic::components::Calendar;
using logic::components::Clock;
using logic::components::FullScreen;
using logic::components::Impulse;
using logic::components::PointAt;
using logic::components::RayCast;

namespace component_properties {

// The ray's class picker: physical classes only (a ray meets bodies), "Any Type" first.
forms::CustomRow rayClassPicker() {
  // The row ends up in a table shared by every Ray Cast panel, so its functions capture nothing
  // and take the panel they serve as an argument.
  forms::CustomRow row;
  row.create = [](forms::FormPanel& panel, com::corvix::components::VBox& column) -> std::shared_ptr<com::corvix::components::Component> {
    const auto parent = std::static_pointer_cast<platform::display::DisplayObjectContainer>(column.shared_from_this());
    // A node that is gone or is no RayCast gives null here; the picker is then built with class id
    // 0.
    const auto block = std::dynamic_pointer_cast<RayCast>(panel.node.lock());
    std::shared_ptr<ComboBox> picker;
    // Both branches return a ComboBox, which the static casts in describe, commit and cleanup rely
    // on.
    if (game::World::get_instance()) {
      picker = util::Pickers::buildEntityClassPicker(parent, -1, block ? block->targetClassId : 0, util::Pickers::ANY_TYPE,
                                                     false, true);
    } else {
      TRACE("no world to list the ray's classes from; the picker offers \"Any Type\" only");
      picker = ComboBox::create(parent, 0, 0, util::Pickers::ANY_TYPE);
    }
    picker->setSize(180, 32);
    return picker;
  };
  row.describe = [](const com::corvix::components::Component& widget) {
    // An empty choice is traced as "none", and a long class name is cut to 64.
    const auto chosen = static_cast<const ComboBox&>(widget).get_selectedItem();
    return chosen.isNull() ? std::string("none") : platform::system::traceClip(chosen.toText(), 64);
  };
  row.commit = [](forms::FormPanel& panel, com::corvix::components::Component& widget) {
    auto& picker = static_cast<ComboBox&>(widget);
    const auto block = std::dynamic_pointer_cast<RayCast>(panel.node.lock());
    // With nothing selected the block keeps the class it had.
    if (block && !picker.get_selectedItem().isNull()) block->targetClassId = util::Pickers::extractSelectedClassId(picker);
    // The list is removed even when the block could not be written; cleanup does the same for a
    // panel that closes without a commit.
    picker.removeList();
  };
  row.cleanup = [](forms::FormPanel&, com::corvix::components::Component& widget) {
    static_cast<ComboBox&>(widget).removeList();
  };
  return row;
}

}  // namespace component_properties

// The check box shows the opposite of the stored flag: skipRot true appears unticked, and ticking
// it writes skipRot = false at commit. Both accessors negate, so a value that is read and written
// back unchanged stays the same.
const forms::Table& PointAtProperties::form() {
  static const forms::Table table = forms::Form<PointAt>("PointAt")
                                        .check("rotSprite", "Rotate sprite", 150, 32)
                                        .accessors([](const PointAt& b) { return !b.skipRot; },
                                                   [](PointAt& b, bool turn) { b.skipRot = !turn; })
                                        .write(Write::atCommit)
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> PointAtProperties::create(const logic::NodePtr& node) {
  return make<PointAtProperties>(node, form());
}

void PointAtProperties::populate() {
  FormPanel::populate();
  // The box gets a fixed position, while the column moves 10 down from wherever the base class put
  // it, so a y of 30 becomes 40. Both need the widgets that FormPanel::populate has made.
  if (const auto box = widget("rotSprite")) box->set_y(10);
  if (vBox) vBox->set_y(vBox->get_y() + 10);
}

// The table names the block type and has no rows, so there is no setting here to write back.
const forms::Table& ImpulseProperties::form() {
  static const forms::Table table = forms::Form<Impulse>("Impulse").table();
  return table;
}

std::shared_ptr<PropertyLayout> ImpulseProperties::create(const logic::NodePtr& node) {
  return make<ImpulseProperties>(node, form());
}

// Inverted like the rotation box: fs false shows as ticked, and ticking writes fs = false at
// commit.
const forms::Table& ClockProperties::form() {
  static const forms::Table table = forms::Form<Clock>("Clock")
                                        .check("roundStamp", "Round timestamp to seconds", 210, 32)
                                        .accessors([](const Clock& b) { return !b.fs; },
                                                   [](Clock& b, bool whole) { b.fs = !whole; })
                                        .write(Write::atCommit)
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> ClockProperties::create(const logic::NodePtr& node) {
  return make<ClockProperties>(node, form());
}

void ClockProperties::populate() {
  FormPanel::populate();
  // The label gets the same 210 width as its row, so the long caption has the whole row to itself.
  if (const auto box = widgetAs<CheckBox>("roundStamp"))
    if (const auto& label = box->get_labelWidget()) label->setSize(210, 18);
}

const forms::Table& CalendarProperties::form() {
  static const forms::Table table = forms::Form<Calendar>("Calendar").table();
  return table;
}

std::shared_ptr<PropertyLayout> CalendarProperties::create(const logic::NodePtr& node) {
  return make<CalendarProperties>(node, form());
}

// Each button pairs a caption and a widget name with the SM_ORD constant that is stored in smIdx.
// The constants link button and mode, so the order of the buttons can change without changing what
// a saved block means.
const forms::Table& FullScreenProperties::form() {
  static const forms::Table table = forms::Form<FullScreen>("FullScreen")
                                        .radio({{"Letterbox", "letterbox", FullScreen::SM_ORD_LETTERBOX},
                                                {"Expand", "expand", FullScreen::SM_ORD_EXPAND},
                                                {"Stretch", "stretch", FullScreen::SM_ORD_STRETCH},
                                                {"Zoom", "zoom", FullScreen::SM_ORD_ZOOM},
                                                {"None", "none", FullScreen::SM_ORD_NONE}})
                                        .member(&FullScreen::smIdx)
                                        .noneKeeps()
                                        .table();
  return table;
}

std::shared_ptr<PropertyLayout> FullScreenProperties::create(const logic::NodePtr& node) {
  return make<FullScreenProperties>(node, form());
}

// The angle is limited to 0 to 360 and the length to 8 to 10000. These rows ask for no commit-time
// write, so edits reach the block while the panel is open, and the redraw takes its numbers from
// the block and not from the widgets.
const forms::Table& RayCastProperties::form() {
  // One handler for angle, length and early out: any change writes all three and draws the ray again.
  static const forms::Table table =
      forms::Form<RayCast>("RayCast")
          .custom("entityClassPicker", component_properties::rayClassPicker())
          .stepper("direction", 0).bounds(0, 360, forms::BoundsOrder::beforeValue).member(&RayCast::direction)
          .lead("ray angle", 60, 32, 8)
          .stepper("length", 0).bounds(8, 10000, forms::BoundsOrder::beforeValue).member(&RayCast::length)
          .lead("ray length", 60, 32, 8)
          .check("earlyOut", "Stop at first object", 180).member(&RayCast::earlyOut)
          .together()
          .afterWrite([](RayCast& b) { Grid::rayCastIndicator(b.length, b.direction); })
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> RayCastProperties::create(const logic::NodePtr& node) {
  auto panel = make<RayCastProperties>(node, form());
  // The height is set only on a panel that was really made; make's result is passed on even when
  // it is null.
  if (panel) panel->h = HEIGHT;
  return panel;
}

void RayCastProperties::populate() {
  FormPanel::populate();
  if (vBox) vBox->set_spacing(SPACING);
  // The table's redraw runs after a write, so without this call the ray would stay unseen until
  // the first edit.
  updateRay();
  fadeBG = true;
}

void RayCastProperties::updateRay() {
  const auto block = std::dynamic_pointer_cast<RayCast>(node.lock());
  // A block that is gone or already cleaned draws nothing, and the indicator is left as it was.
  if (block && !block->get_cleaned()) Grid::rayCastIndicator(block->length, block->direction);
}

// The base commit runs first, then the widget values are copied over it, and the ray is hidden
// last so that no redraw during the writes can leave it on the grid.
void RayCastProperties::commit() {
  FormPanel::commit();
  // The steppers' values stand, also one pulled into their range that no change has written yet.
  const auto block = std::dynamic_pointer_cast<RayCast>(node.lock());
  // A stored length of 4, for example, shows as 8 because of the lower bound; no change event
  // wrote that 8, so it is copied here. The check on get_cleaned keeps a deleted block from being
  // written.
  if (block && !block->get_cleaned()) {
    if (const auto check = widgetAs<CheckBox>("earlyOut")) block->earlyOut = check->get_selected();
    if (const auto stepper = widgetAs<NumericStepper>("direction"))
      block->direction = platform::system::num::toInt(stepper->get_value());
    if (const auto stepper = widgetAs<NumericStepper>("length"))
      block->length = platform::system::num::toInt(stepper->get_value());
  }
  // This stands outside the block check: the ray must go even if the block no longer exists.
  Grid::rayCastIndicator(0, 0);
}

void RayCastProperties::cleanup() {
  // The indicator is reached through Grid and not through a widget of this panel, so it is cleared
  // explicitly before the base class tears the panel down.
  Grid::rayCastIndicator(0, 0);
  FormPanel::cleanup();
}

}  // namespace ui::nodeproperties
