/*
 * Assembles an error box with one button and puts it on the overlay. The widget is first made at
 * 0, 0 and moved to the centre only after it has its size and children. Pressing the button leads
 * straight to removal from the parent, with no event sent.
 */
#include "widgets/ConnectionAlert.hpp"

#include "base/RunState.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using namespace com::corvix::components;

std::shared_ptr<ConnectionAlert> ConnectionAlert::create(const std::string& message) {
  if (!RunState::overlay) TRACE("connection alert without an overlay: " + message);
  auto alert = makeWidget<ConnectionAlert>(RunState::overlay, 0, 0);
  alert->build(message);
  return alert;
}

ConnectionAlert::ConnectionAlert() : HUDWindow("", DEFAULT_COLOR) { set_name("connectionAlert"); }

// Runs after construction, since shared_from_this() needs an existing shared owner.
void ConnectionAlert::build(const std::string& text) {
  set_width(WIDTH);
  set_height(HEIGHT);
  auto self = std::static_pointer_cast<DisplayObjectContainer>(shared_from_this());
  box = VBox::create(self);
  box->set_spacing(20);
  title = Label::create(box, 0, 0, TITLE);
  title->set_scaleX(2);
  title->set_scaleY(2);
  auto lines = VBox::create(box);
  lines->set_spacing(0);
  message = Label::create(lines, 0, 0, text);
  message->setSize(400, 32);
  hint = Label::create(lines, 0, 0, HINT);
  hint->setSize(400, 32);
  okButton = CustomButton::create(box, 0, 10, "OK", platform::events::Listener::method(this, &ConnectionAlert::onCancel),
                                  160, 32);
  box->move(16, 16);
  // Centred once: a later resize leaves it where it is.
  set_x(RunState::WIDTH / 2.0 - get_width() / 2);
  // Half the alert's own height is subtracted, so the size must be set before this point.
  set_y(RunState::HEIGHT / 2.0 - get_height() / 2);
  okButton->set_x(90);
}

void ConnectionAlert::onCancel() { close(); }

// The temporary shared pointer passed to removeChild() keeps the alert alive for that call, even
// if the parent held the last reference. Without a parent nothing happens.
void ConnectionAlert::close() {
  if (auto parent = get_parent())
    parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
}

}  // namespace ui
