/*
 * Builds the panels of three proximity blocks from shared row templates, and keeps the distance
 * indicator on the level grid in step with them. The templates take the block's class and test at
 * compile time which members it has, so a block without a shape, once or contains member gets no
 * row for it; a small struct carries the remaining differences. Opening a panel fills the rows,
 * stores handles to the widgets and notes what the two pickers show. Commit compares the pickers
 * with those notes, and both commit and cleanup set the grid's indicator size back to 0.
 */
#include "editor/panels/ProximityProperties.hpp"

#include <cmath>
#include <string>
#include <type_traits>

#include "editor/level/Grid.hpp"
#include "editor/pickers/Pickers.hpp"
#include "logic/components/Prox2.hpp"
#include "logic/triggers/Proximity.hpp"
#include "logic/triggers/ProximityNape.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/RadioButton.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::Component;
using com::corvix::components::NumericStepper;
using com::corvix::components::RadioButton;
using logic::components::Prox2;
using logic::triggers::Proximity;
using logic::triggers::ProximityNape;
using platform::events::Event;
using platform::events::Listener;

namespace proximity_properties {

// How the three members differ beyond their rows.
struct Member {
  // Whether the block's own shape is passed to the grid when the panel opens; otherwise the grid
  // gets 0, the circle.
  bool hasShape = false;
  // Only the game layer's classes that move, collide or are solid.
  bool physicalOnly = false;
  // The entity is looked up among the block's (new) class only.
  bool entityOfClass = false;
};

// The indicator's size from the distance stepper.
std::int32_t indicatorSize(const NumericStepper& stepper) { return forms::detail::convert<std::int32_t>(stepper.get_value()); }

// Serves both the trace and the test for a changed pick, so a null selection reads "none" in both
// places and compares equal to itself.
std::string pickedText(const Component& widget) {
  const auto item = static_cast<const ComboBox&>(widget).get_selectedItem();
  return item.isNull() ? std::string("none") : item.toText();
}

// Gives null when the block is gone, is of another class or has been cleaned, so callers must test
// the result. The returned pointer keeps the block alive while the caller uses it.
template <class B>
std::shared_ptr<B> blockOf(const forms::FormPanel& panel) {
  auto block = std::dynamic_pointer_cast<B>(panel.node.lock());
  return block && !block->get_cleaned() ? block : nullptr;
}

// Rows 1 and 2: the class picker, then the entity picker beside it in the column. Both reach the block at commit,
// and only what they changed: a class picked again keeps the block's entity.
template <class B>
forms::CustomRow classPickerRow(Member member) {
  // The lambdas capture member by value because they run long after this function has returned.
  forms::CustomRow row;
  row.create = [member](forms::FormPanel& panel, com::corvix::components::VBox& column) -> std::shared_ptr<Component> {
    const auto block = blockOf<B>(panel);
    const auto parent = std::static_pointer_cast<platform::display::DisplayObjectContainer>(column.shared_from_this());
    // -1 stands in for the class id when there is no block to read.
    auto picker = util::Pickers::buildEntityClassPicker(parent, -1, block ? block->get_targetClassId() : -1,
                                                        util::Pickers::SELECT_TYPE, false, member.physicalOnly);
    if (picker) picker->setSize(200, 32);
    return picker;
  };
  row.describe = pickedText;
  // Writes both pickers, which is why the entity row has no commit of its own. The class has to go
  // first: the entity lookup below may use the class id the block holds by then.
  row.commit = [member](forms::FormPanel& panel, Component& widget) {
    auto& classes = static_cast<ComboBox&>(widget);
    const auto entities = panel.widgetAs<ComboBox>("entityPicker");
    // Closing the lists comes before the block test, so they close even when there is nothing left
    // to write to.
    classes.removeList();
    if (entities) entities->removeList();
    const auto block = blockOf<B>(panel);
    if (!block) return;
    // The cast is unchecked, so this row may only be used in a panel derived from ProximityPanel.
    const auto& opened = static_cast<const ProximityPanel&>(panel);
    const bool newClass = pickedText(classes) != opened.openedClass;
    // With both texts as they were at opening, the block's ids are left alone. If the class picker
    // opened on "none" and still shows "none", a stored class id of 7 stays 7.
    if (!newClass && (!entities || pickedText(*entities) == opened.openedEntity)) return;
    if (newClass && !classes.get_selectedItem().isNull()) {
      const std::int32_t classId = util::Pickers::extractSelectedClassId(classes);
      // Two different texts can still lead to the same id, and then neither the reset nor the
      // setter runs.
      if (classId != block->get_targetClassId()) {
        // Prox2 drops its entity before taking the new class; the entity picker's current item, if
        // there is one, is written further down.
        if constexpr (std::is_same_v<B, Prox2>) block->resetTargetEntityId();
        block->set_targetClassId(classId);
      }
    }
    // Also reached when just the class changed, so the entity now shown is stored if its id
    // differs from the block's.
    if (entities && !entities->get_selectedItem().isNull()) {
      // With entityOfClass set, the lookup gets the class id the block holds now, including one
      // stored a few lines above; the other members pass 0.
      const std::int32_t entityId =
          util::Pickers::extractSelectedEntityId(*entities, member.entityOfClass ? block->get_targetClassId() : 0);
      if (entityId != block->get_targetEntityId()) block->set_targetEntityId(entityId);
    }
  };
  // Closes the list when the panel goes without a commit.
  row.cleanup = [](forms::FormPanel&, Component& widget) { static_cast<ComboBox&>(widget).removeList(); };
  return row;
}

// This row must follow the class row in the form, because it finds the class picker by name and is
// built from it. Without that picker it makes no widget, and the code that uses the entity picker
// tests for null.
template <class B>
forms::CustomRow entityPickerRow() {
  forms::CustomRow row;
  row.create = [](forms::FormPanel& panel, com::corvix::components::VBox&) -> std::shared_ptr<Component> {
    const auto classes = panel.widgetAs<ComboBox>("entityClassPicker");
    const auto block = blockOf<B>(panel);
    if (!classes) return nullptr;
    auto picker = util::Pickers::buildEntityPicker(true, classes, block ? block->get_targetEntityId() : 0);
    if (picker) picker->setSize(200, 32);
    return picker;
  };
  row.describe = pickedText;
  row.cleanup = [](forms::FormPanel&, Component& widget) { static_cast<ComboBox&>(widget).removeList(); };
  return row;
}

// Row 3: "Distance:" and its stepper, 4 or more. A change only moves the indicator; the commit stores the distance.
template <class B>
forms::CustomRow distanceRow(Member member) {
  // The row's widget is the stepper and not the line around it, so the callbacks below can cast
  // straight to NumericStepper, and the panel finds the stepper under the row's name.
  forms::CustomRow row;
  row.create = [](forms::FormPanel&, com::corvix::components::VBox& column) -> std::shared_ptr<Component> {
    const auto line = com::corvix::components::HBox::create(
        std::static_pointer_cast<platform::display::DisplayObjectContainer>(column.shared_from_this()));
    com::corvix::components::Label::create(line, 0, 6, "Distance:")->setSize(60, 32);
    auto stepper = NumericStepper::create(line);
    // The minimum has to be in place before populate sets the value, or a threshold that is too
    // small would go unnoticed there.
    stepper->set_minimum(ProximityPanel::MIN_DISTANCE);
    return stepper;
  };
  row.populate = [member](forms::FormPanel& panel, Component& widget) {
    auto& stepper = static_cast<NumericStepper&>(widget);
    const auto block = blockOf<B>(panel);
    if (!block) return;
    stepper.set_value(block->threshold);
    // Reading the value back shows whether the stepper took it. A threshold of 2 lies under the
    // minimum of 4, so the two differ and the mismatch is traced.
    if (stepper.get_value() != block->threshold)
      TRACE("ERROR: " + block->toString() + ": threshold " + std::to_string(block->threshold) + " is below " +
            platform::system::num::numberToString(ProximityPanel::MIN_DISTANCE) + "; it opens at " +
            platform::system::num::numberToString(stepper.get_value()));
    // The older trigger has no shape of its own: its indicator is the circle it searches.
    if constexpr (requires(B b) { b.shape; })
      Grid::set_proximityShape(member.hasShape ? block->shape : 0);
    else
      Grid::set_proximityShape(0);
    Grid::set_proximitySize(indicatorSize(stepper));
    // The listener is added after the opening value is set, which is why the line above sizes the
    // indicator itself. It captures nothing and takes the stepper from the event.
    stepper.addEventListener(Event::CHANGE, Listener([](Event& e) {
                               if (const auto* changed = dynamic_cast<NumericStepper*>(e.get_target().get()))
                                 Grid::set_proximitySize(indicatorSize(*changed));
                             }));
  };
  row.describe = [](const Component& widget) {
    return platform::system::num::numberToString(static_cast<const NumericStepper&>(widget).get_value());
  };
  // Unlike the pickers, the distance is written even when untouched, so a threshold under the
  // minimum is replaced by the value the stepper opened with.
  row.commit = [](forms::FormPanel& panel, Component& widget) {
    if (const auto block = blockOf<B>(panel)) block->threshold = indicatorSize(static_cast<NumericStepper&>(widget));
  };
  return row;
}

// The output mode as one code for the radio group: 0 first, 1 closest, 2 all.
template <class B>
std::int32_t modeOf(const B& b) {
  // The flags are tested from the widest to the narrowest: a block with both allObjects and
  // nearestOnly set reads as 2. With no flag set the result is -1, which matches none of the radio
  // codes.
  return b.allObjects ? 2 : b.nearestOnly ? 1 : b.firstObject ? 0 : -1;
}
template <class B>
void setMode(B& b, std::int32_t code) {
  // The three flags are rewritten together, so at most one is true afterwards: code 1 gives false,
  // true, false, and a code outside 0 to 2 clears them all.
  b.firstObject = code == 0;
  b.nearestOnly = code == 1;
  b.allObjects = code == 2;
}

// The cast is unchecked, so a table with the once row must be shown by a ProximityPanel.
void followOnce(forms::FormPanel& panel) { static_cast<ProximityPanel&>(panel).enableDelay(); }

// Rows are added in the order of these calls. The class picker must stay ahead of the entity
// picker, which looks it up while being made.
template <class B>
forms::Table proximityForm(const char* help, Member member) {
  constexpr bool hasOnce = requires(B b) { b.once; };
  auto form = forms::Form<B>(help);
  form.custom("entityClassPicker", classPickerRow<B>(member))
      .custom("entityPicker", entityPickerRow<B>())
      .custom("threshold", distanceRow<B>(member));
  if constexpr (requires(B b) { b.shape; }) {
    // The codes 0 and 1 are stored in the block's shape and passed on to the grid, so picking
    // "Box" changes the indicator without waiting for commit.
    form.choice("shape", 100, 32, "Circle", {{"Circle", "", 0}, {"Box", "", 1}})
        .member(&B::shape)
        .beside(forms::Lead{"Shape:", 60, 32, 6, "", ""})
        .afterRowWrite([](forms::FormPanel&, B& b) { Grid::set_proximityShape(b.shape); });
  }
  form.radio({{"Output first object found", "firstObject", 0},
              {"Output closest object found", "closestObject", 1},
              {"Output all objects found", "allObjects", 2}})
      .accessors(&modeOf<B>, &setMode<B>)
      .noneKeeps();
  if constexpr (hasOnce) {
    form.check("once", "Only trigger once").member(&B::once).group("repeat").afterRowWrite(
        [](forms::FormPanel& panel, B&) { followOnce(panel); });
  }
  if constexpr (requires(B b) { b.contains; }) {
    form.check("containsObj", "Contains targets completely").member(&B::contains).group("repeat");
  }
  // Tested a second time so that the delay comes after "Contains targets completely" where a block
  // has both. The name "delayLabel" lets the panel find the caption and enable it along with the
  // stepper.
  if constexpr (hasOnce) {
    form.stepper("delay", 1)
        .bounds(0, std::nullopt)
        .member(&B::delay)
        .beside(forms::Lead{"Repeat Delay:", 80, 32, 8, "", "delayLabel"})
        .group("repeat");
  }
  return form.table();
}

// The height is set after make because building the panel computes one from its column; the fixed
// 250 then replaces it. A panel that could not be made is returned as null, untouched.
template <class P>
std::shared_ptr<PropertyLayout> proximityPanel(const logic::NodePtr& node, bool fade) {
  auto panel = forms::FormPanel::make<P>(node, P::form());
  if (!panel) return panel;
  panel->h = ProximityPanel::HEIGHT;
  panel->fadeBG = fade;
  return panel;
}

}  // namespace proximity_properties

// The base call must come first, since it makes the widgets that are looked up here by name. Some
// rows do not exist for every block, so their handles are tested before use. The opening texts are
// taken before the user can change a pick, and enableDelay runs last because it needs the handles.
void ProximityPanel::populate() {
  FormPanel::populate();
  entityClassPicker = widgetAs<ComboBox>("entityClassPicker");
  entityPicker = widgetAs<ComboBox>("entityPicker");
  threshold = widgetAs<NumericStepper>("threshold");
  shape = widgetAs<ComboBox>("shape");
  firstObject = widgetAs<RadioButton>("firstObject");
  closestObject = widgetAs<RadioButton>("closestObject");
  allObjects = widgetAs<RadioButton>("allObjects");
  once = widgetAs<CheckBox>("once");
  containsObj = widgetAs<CheckBox>("containsObj");
  delay = widgetAs<NumericStepper>("delay");
  delayLabel = widgetAs<com::corvix::components::Label>("delayLabel");
  openedClass = entityClassPicker ? proximity_properties::pickedText(*entityClassPicker) : std::string();
  openedEntity = entityPicker ? proximity_properties::pickedText(*entityPicker) : std::string();
  enableDelay();
}

// Without a once box the delay counts as enabled. The column is invalidated so that it is laid out
// again after the change.
void ProximityPanel::enableDelay() {
  const bool enabled = !once || !once->get_selected();
  if (delay) delay->set_enabled(enabled);
  if (delayLabel) delayLabel->set_enabled(enabled);
  if (vBox) vBox->invalidate();
}

// The rows are written first; size 0 then takes the indicator off the grid.
void ProximityPanel::commit() {
  FormPanel::commit();
  Grid::set_proximitySize(0);
}

void ProximityPanel::cleanup() {
  FormPanel::cleanup();
  // Deleting the block commits nothing: the indicator goes all the same.
  Grid::set_proximitySize(0);
}

const forms::Table& ProximityNapeProperties::form() {
  // The flags are hasShape, physicalOnly and entityOfClass, in that order: this trigger shows its
  // own shape and looks its entity up within the block's class.
  static const forms::Table table =
      proximity_properties::proximityForm<ProximityNape>("triggers-proximity", {true, false, true});
  return table;
}

std::shared_ptr<PropertyLayout> ProximityNapeProperties::create(const logic::NodePtr& node) {
  return proximity_properties::proximityPanel<ProximityNapeProperties>(node, true);
}

const forms::Table& ProximityProperties::form() {
  static const forms::Table table = proximity_properties::proximityForm<Proximity>("triggers-proximity", {false, false, false});
  return table;
}

std::shared_ptr<PropertyLayout> ProximityProperties::create(const logic::NodePtr& node) {
  // The older trigger is the one of the three that leaves the workbench undimmed.
  return proximity_properties::proximityPanel<ProximityProperties>(node, false);
}

const forms::Table& Prox2Properties::form() {
  // The class picker is limited to physical classes, and the entity lookup gets 0 in place of the
  // block's class id.
  static const forms::Table table = proximity_properties::proximityForm<Prox2>("Proximity", {true, true, false});
  return table;
}

std::shared_ptr<PropertyLayout> Prox2Properties::create(const logic::NodePtr& node) {
  return proximity_properties::proximityPanel<Prox2Properties>(node, true);
}

// The base call sets containsObj, so the label can be widened only after it. The HBox stays empty
// and ends the column.
void Prox2Properties::populate() {
  ProximityPanel::populate();
  if (containsObj && containsObj->get_labelWidget()) containsObj->get_labelWidget()->setSize(160, 32);
  com::corvix::components::HBox::create(vBox);
}

}  // namespace ui::nodeproperties
