/*
 * Declares the settings forms of the mouse and controller trigger blocks as static tables that tie
 * widgets to block members or accessors. Each create passes a block and its class's table to make,
 * so the table is shared by the panels of that class and must hold nothing about one block. The
 * controller form carries extra state between two rows: whether the "repeat" box can be used
 * depends on the chosen input. checkRepeat settles that from the block itself, once after the
 * panel is populated and again after the input row has written.
 */
#include "editor/panels/MouseProperties.hpp"

#include <string>
#include <vector>

#include "logic/triggers/Controller.hpp"
#include "logic/triggers/MouseClick.hpp"
#include "logic/triggers/MouseMove.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/CheckBox.hpp"

namespace ui::nodeproperties {

using forms::Write;
using logic::triggers::Controller;
using logic::triggers::MouseClick;
using logic::triggers::MouseMove;

namespace mouse_properties {

// The controller's inputs in id order, so that a list position is the input id: the axes, the buttons, then
// "Connected". "Disconnected" is not offered.
std::vector<forms::Option> controllerInputs() {
  std::vector<forms::Option> items;
  for (std::int32_t id = 0; id < Controller::AXIS_COUNT; ++id) items.push_back({Controller::axisNames.at(id), "", id});
  // The button names are looked up by the input id itself, not by an offset from AXIS_COUNT, so
  // the first button is btnNames.at(AXIS_COUNT).
  for (std::int32_t id = Controller::AXIS_COUNT; id < Controller::AXIS_COUNT + Controller::BTN_COUNT; ++id)
    items.push_back({Controller::btnNames.at(id), "", id});
  items.push_back({Controller::CONNECTED, "", Controller::CONNECTED_ID});
  return items;
}

// The range is half open: AXIS_COUNT is the first button and CONNECTED_ID is already outside. The
// axes and the unset id -1 lie below it, so they give false.
bool isButton(std::int32_t id) { return id >= Controller::AXIS_COUNT && id < Controller::CONNECTED_ID; }

}  // namespace mouse_properties

const forms::Table& MouseClickProperties::form() {
  // The check boxes wait for the commit; a click on either radio button, the selected one too, runs it.
  static const forms::Table table =
      forms::Form<MouseClick>("MouseClick")
          .radio({{"leftClick", "leftClick", 0}, {"rightClick", "rightClick", 1}})
          .member(&MouseClick::rightClick).write(Write::atCommit).commits()
          .check("global", "capture clicks anywhere", 168, 32).member(&MouseClick::global).write(Write::atCommit)
          .check("skipAlpha", "ignore transparent pixels", 168, 32).member(&MouseClick::skipAlpha).write(Write::atCommit)
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> MouseClickProperties::create(const logic::NodePtr& node) {
  return make<MouseClickProperties>(node, form());
}

const forms::Table& MouseMoveProperties::form() {
  // The option values 0 and 1 stand for gameCoords false and true. The trace runs after the row
  // has written, so it reports the new setting.
  static const forms::Table table =
      forms::Form<MouseMove>("MouseMove")
          .radio({{"Use screen coordinates", "screenCoords", 0}, {"Use game coordinates", "gameCoords", 1}})
          .member(&MouseMove::gameCoords).write(Write::both)
          .afterRowWrite([](forms::FormPanel&, MouseMove& m) {
            TRACE(std::string("update MouseMove setting:") + (m.gameCoords ? "game coords" : "screen coords"));
          })
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> MouseMoveProperties::create(const logic::NodePtr& node) {
  return make<MouseMoveProperties>(node, form());
}

const forms::Table& ControllerProperties::form() {
  static const forms::Table table =
      forms::Form<Controller>("Controller")
          .caption("Controller:")
          .stepper("controllerId", 0).bounds(1, std::nullopt, forms::BoundsOrder::afterValue)
          .accessors(&Controller::get_controllerId, &Controller::set_controllerId)
          .caption("Output:")
          .choice("buttonPicker", 200, 32, "Controller Button", mouse_properties::controllerInputs())
          .accessors(&Controller::get_buttonId, &Controller::set_buttonId)
          .onChoose([](const Controller&, std::int32_t index) {
            TRACE(">>> Button Selected Index [" + std::to_string(index) + "]");
          })
          // A new block listens to no input yet, and "Disconnected" is not offered: both show the prompt.
          .onUnknown([](const Controller& c, std::int32_t id) {
            if (id == -1 || id == Controller::DISCONNECTED_ID) return;
            // Reached only for an id that is neither unset nor "Disconnected" and still has no
            // list entry. It is only traced; the block's id is left as it is.
            TRACE("ERROR: " + c.toString() + " has the input id " + std::to_string(id) +
                  ", none of the list; the list shows \"Controller Button\"");
          })
          .afterRowWrite([](forms::FormPanel& panel, Controller&) { static_cast<ControllerProperties&>(panel).checkRepeat(); })
          .check("repeat", "Repeating").member(&Controller::repeat)
          .table();
  return table;
}

std::shared_ptr<PropertyLayout> ControllerProperties::create(const logic::NodePtr& node) {
  return make<ControllerProperties>(node, form());
}

// The base call comes first because checkRepeat looks the "repeat" box up among the panel's
// widgets.
void ControllerProperties::populate() {
  FormPanel::populate();
  checkRepeat();
}

// Reads the input id from the block and not from the picker, so after a choice it must run once
// the row has written; earlier it would judge the previous input.
void ControllerProperties::checkRepeat() {
  const auto box = widgetAs<com::corvix::components::CheckBox>("repeat");
  const auto block = std::dynamic_pointer_cast<Controller>(node.lock());
  // The panel holds its block weakly, so the block may be gone by now. A missing box or a block of
  // another type also ends the call with nothing changed.
  if (!box || !block) return;
  const bool button = mouse_properties::isButton(block->get_buttonId());
  box->set_enabled(button);
  if (!button) box->set_selected(false);
}

}  // namespace ui::nodeproperties
