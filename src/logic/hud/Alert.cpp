/*
 * Runs a pop-up that answers one entity at a time. createComponent() builds a hidden window with
 * two labels and a button; the setters store a value first and touch the widgets only if they
 * exist, so settings may come before or after the build. A "show" records the entity and number
 * and reveals the window. The button and "hide" both end in close(), which hides it, sends the
 * recorded number on and clears the state. `open_` and `triggerEntity` belong together: the first
 * blocks further shows, the second says who gets the click.
 */
#include "logic/hud/Alert.hpp"

#include <algorithm>
#include <cmath>

#include "core/Entity.hpp"
#include "game/World.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/HUDButton.hpp"
#include "widgets/HUDWindow.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/VBox.hpp"

REGISTER_NODE("logic.hud.Alert", logic::hud::Alert)

namespace logic::hud {

using platform::Dynamic;
using platform::events::Listener;
using platform::events::MouseEvent;

namespace {

NodeSetup alertSetup() {
  return NodeSetup{.name = "Alert",
                   .iconName = "popup.png",
                   .inputCount = 2,
                   .outputCount = 1,
                   .inputNames = {"show", "hide"},
                   .outputNames = {"click"},
                   .passIndices = {true}};
}

// Cuts the fraction off toward zero, so that widths and offsets are whole numbers: 51.5 becomes
// 51.
double whole(double v) { return std::trunc(v); }

}  // namespace

Alert::Alert(const EntityClassPtr& entityClass, const Dynamic& record) : UINode(entityClass, record, alertSetup()) {
  serializable(record, {"header", "message", "buttonLabel", "bgColor", "btnColor", "textColor"});
}

const NodePropertyTable& Alert::properties() const {
  static const NodePropertyTable table =
      PropertyTable<Alert>(Node::baseProperties())
          .accessor("header", &Alert::get_header, &Alert::set_header)
          .accessor("message", &Alert::get_message, &Alert::set_message)
          .accessor("buttonLabel", &Alert::get_buttonLabel, &Alert::set_buttonLabel)
          .accessor("bgColor", &Alert::get_bgColor, &Alert::set_bgColor)
          .accessor("btnColor", &Alert::get_btnColor, &Alert::set_btnColor)
          .accessor("textColor", &Alert::get_textColor, &Alert::set_textColor)
          .table();
  return table;
}

std::shared_ptr<ui::hud::HUDWindow> Alert::window() const { return std::dynamic_pointer_cast<ui::hud::HUDWindow>(comp); }

// --- settings ---

std::optional<std::string> Alert::set_header(const std::optional<std::string>& value) {
  headerText = value;
  // The label is null until createComponent() has run, so a value restored by the constructor is
  // just stored and applied at the build. Once the label exists, a null value shows as empty text,
  // and the new width calls for another align().
  if (_header) {
    _header->set_text(value.value_or(""));
    align();
  }
  return value;
}

std::optional<std::string> Alert::set_message(const std::optional<std::string>& value) {
  messageText = value;
  if (_message) {
    _message->set_text(value.value_or(""));
    align();
  }
  return value;
}

std::optional<std::string> Alert::set_buttonLabel(const std::optional<std::string>& value) {
  okText = value;
  if (ok) {
    ok->set_label(value.value_or(""));
    // The button has to take the size of its new caption before align() reads its width.
    ok->adjustSize();
    align();
  }
  return value;
}

std::int32_t Alert::set_bgColor(std::int32_t value) {
  _bgColor = value;
  if (const auto shown = window()) shown->set_bgColor(value);
  return value;
}

std::int32_t Alert::set_btnColor(std::int32_t value) {
  _btnColor = value;
  if (ok) ok->set_color(value);
  return value;
}

std::int32_t Alert::set_textColor(std::int32_t value) {
  _textColor = value;
  applyTextColor();
  // The mask keeps the low 24 bits: 0xFFCCCCCC is handed on as 0xCCCCCC, while the stored setting
  // keeps all its bits.
  if (ok) ok->set_textColor(static_cast<std::uint32_t>(value) & 0xFFFFFF);
  return value;
}

// Colours both labels from the stored setting, for the setter and for a fresh build alike. It may
// run before the labels or their text fields exist, so each is tested first.
void Alert::applyTextColor() {
  const auto rgb = static_cast<std::uint32_t>(_textColor) & 0xFFFFFF;
  if (_header && _header->get_textField()) _header->get_textField()->set_textColor(rgb);
  if (_message && _message->get_textField()) _message->get_textField()->set_textColor(rgb);
}

// --- the pop-up ---

void Alert::createComponent() {
  using com::corvix::components::Label;
  const auto made = ui::hud::HUDWindow::create(nullptr, 0, 0, "Alert", _bgColor);
  made->set_visible(false);
  // Stored early because window(), and through it the align() at the end of the build, finds the
  // pop-up by way of `comp`.
  comp = made;
  center();
  made->set_y(made->get_y() - HEIGHT);
  made->setSize(200, HEIGHT);
  made->set_draggable(false);
  made->set_bgColor(_bgColor);

  const auto box = com::corvix::components::VBox::create(made->get_content());
  box->set_spacing(10);
  _header = Label::create(box, 0, 0, "Hello.");
  _header->set_scaleX(2);
  _header->set_scaleY(2);
  _header->set_autoSize(true);
  _message = Label::create(box, 0, 10, "Please click the button below.");
  _message->setSize(_message->get_width(), 32);
  _message->set_autoSize(true);
  ok = ui::hud::HUDButton::create(box, 0, 0, "Click Me.", Listener::method(this, &Alert::onOkClick));
  ok->set_color(_btnColor);
  ok->set_textColor(static_cast<std::uint32_t>(_textColor) & 0xFFFFFF);
  applyTextColor();
  // A null setting leaves the built-in placeholder text standing.
  if (headerText) _header->set_text(*headerText);
  if (messageText) _message->set_text(*messageText);
  if (okText) ok->set_label(*okText);

  UINode::createComponent();
  made->set_buttonMode(true);
  made->set_mouseEnabled(true);
  made->set_mouseChildren(true);
  align();
  // A pop-up that was open when the class took its components away comes back open: it still waits for
  // its button, and a hidden one would swallow every later "show".
  if (open_) made->set_visible(true);
}

void Alert::align() {
  _header->draw();
  _message->draw();
  ok->draw();
  // The title is shown at scale 2, so its width counts double: a title of 70, a message of 120 and
  // a button of 60 give 140. The world's view width less 80 caps this, and the window becomes 140
  // + 2 * 20 = 180 wide.
  double w = std::max({0.0, whole(_header->get_width() * 2), whole(_message->get_width()), whole(ok->get_width())});
  if (const auto world = game::World::_instance) w = std::min(w, static_cast<double>(world->get_viewWidth() - 80));
  if (const auto shown = window()) {
    shown->setSize(w + 2 * W_PAD, HEIGHT);
    const double c = whole(shown->get_width() / 2);
    const auto fieldWidth = [](const com::corvix::components::Label& label) {
      const auto& field = label.get_textField();
      return field ? field->get_width() : label.get_width();
    };
    // There is no division by 2 here because of the title's double scale: a field of 70 covers
    // 140, and half of that is 70 again. In a window 180 wide the middle is 90, so the title
    // starts at 20 and ends at 160.
    _header->set_x(c - whole(fieldWidth(*_header)));
    _message->set_x(c - whole(fieldWidth(*_message) / 2));
    ok->set_x(c - whole(ok->get_width() / 2));
  }
  // The window's size may just have changed, so it is centred again.
  center();
}

void Alert::onOkClick(platform::events::Event& event) { close(&event); }

void Alert::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                     const SignalList& list) {
  const auto shown = window();
  // Without a window the signal is dropped before the base evaluate, a "hide" included.
  if (!shown) return;
  // "show" waits while the pop-up waits for its button.
  if (open_ && index == 0) return;
  Node::evaluate(entity, index, num, str, list);
  triggerEntity = entity;
  triggerValue = numberOf(num);
  // This holds for "hide" as well: its entity and number replace those of the "show", so the
  // close() below finds an open pop-up and fires "click" for the entity that sent the "hide".
  open_ = entity != nullptr;
  if (index == 0) {
    shown->set_visible(true);
    center();
  } else if (index == 1) {
    close(nullptr);
  } else {
    TRACE("ERROR - unvalid index in Alert.eval()");
  }
}

void Alert::close(platform::events::Event* event) {
  // The window is hidden before the state is looked at, so it disappears even when no click can be
  // sent.
  UINode::close(event);
  if (const auto shown = window()) shown->set_visible(false);
  if (!open_) {
    TRACE("ERROR: Something happened to our entity!");
    return;
  }
  // The lock keeps the entity alive until the click has been sent. One that is still referenced
  // but already cleaned up counts as gone.
  const auto entity = triggerEntity.lock();
  if (!entity || entity->get_cleaned()) {
    TRACE("ERROR: the entity this alert answers is gone; no click");
  } else {
    evaluateOutputs(entity, 0, triggerValue, std::nullopt, nullptr);
  }
  // Cleared only after the click has gone out: a "show" that comes back while evaluateOutputs()
  // runs still finds the pop-up open and is ignored.
  triggerEntity.reset();
  open_ = false;
}

void Alert::reset(bool /*flag*/) {
  // Not the base's: the button takes presses in play too.
  if (const auto shown = window()) {
    shown->set_visible(false);
    shown->set_buttonMode(true);
    shown->set_mouseEnabled(true);
    shown->set_mouseChildren(true);
  }
  // The waiting entity is forgotten without a click, and the next "show" is accepted again.
  triggerEntity.reset();
  open_ = false;
}

}  // namespace logic::hud
