/*
 * Asks for a decision with a message and two buttons and reports the choice as a CONFIRM or CANCEL
 * event. Contents are built in create(), not in the constructor, because build() calls
 * shared_from_this(), which needs an owning pointer to exist. Either button sends its event first
 * and closes the window afterwards.
 */
#include "widgets/ConfirmWindow.hpp"

#include "platform/text/TextField.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using namespace com::corvix::components;
using platform::events::Listener;

std::shared_ptr<ConfirmWindow> ConfirmWindow::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                     double xpos, double ypos, const std::string& message,
                                                     const std::string& confirmLabel) {
  auto window = makeWidget<ConfirmWindow>(parent, xpos, ypos, message, confirmLabel);
  window->build();
  window->isOpen = true;
  return window;
}

ConfirmWindow::ConfirmWindow(std::string message, std::string confirmLabel)
    : PopUp(100, 100), message_(std::move(message)), confirmLabel_(std::move(confirmLabel)) {}

void ConfirmWindow::build() {
  auto self = std::static_pointer_cast<DisplayObjectContainer>(shared_from_this());
  auto box = VBox::create(self, 0, 10);
  label = Label::create(box, 8, 8, message_);
  if (const auto& field = label->get_textField())
    field->set_textColor(static_cast<std::uint32_t>(Style::HIGHLIGHT1) & 0xFFFFFF);
  auto row = HBox::create(box);
  confirmButton = PushButton::create(row, 0, 0, confirmLabel_, Listener::method(this, &ConfirmWindow::confirm));
  cancelButton = PushButton::create(row, 0, 0, "Cancel", Listener::method(this, &ConfirmWindow::onCancel));
  label->setSize(200, 22);
  confirmButton->setSize(100, 32);
  cancelButton->setSize(100, 32);
  row->move(8, 8);
  set_height(100);
  // Two buttons of 100 and the 16 make 216, plus the row's spacing.
  set_width(confirmButton->get_width() + cancelButton->get_width() + 16 + row->get_spacing());
}

void ConfirmWindow::confirm() {
  // A listener or close() may drop the last outside reference, so this one keeps the window alive
  // until the method returns.
  auto keep = shared_from_this();
  dispatchEvent(std::make_shared<platform::events::Event>(CONFIRM));
  close();
}

void ConfirmWindow::onCancel() {
  auto keep = shared_from_this();
  dispatchEvent(std::make_shared<platform::events::Event>(CANCEL));
  close();
}

void ConfirmWindow::close(platform::events::Event*) {
  auto parent = get_parent();
  if (!parent || !isOpen) return;
  // Cleared before the removal, so a second close() does nothing, for instance when a listener has
  // already closed the window.
  isOpen = false;
  parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
}

}  // namespace ui
