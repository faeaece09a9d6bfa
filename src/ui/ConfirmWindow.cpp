/*
 * Shows a message above a confirm and a cancel button. Either button dispatches its own event
 * first and then closes the window, so listeners are told before the window takes itself off its
 * parent. close() acts only on a window that is marked open and has a parent, which is why
 * create() sets isOpen.
 */
#include "ui/ConfirmWindow.hpp"

#include "com/corvix/components/Label.hpp"
#include "ui/Constants.hpp"

namespace ui {

namespace {
constexpr double kButtonW = 100;
constexpr double kButtonH = 32;
}  // namespace

std::shared_ptr<ConfirmWindow> ConfirmWindow::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                     double xpos, double ypos, const std::string& message,
                                                     const std::string& confirmLabel) {
  auto window = com::corvix::components::makeWidget<ConfirmWindow>(parent, xpos, ypos, message, confirmLabel);
  window->isOpen = true;
  return window;
}

// The width fits both buttons, a margin of 8 on each side and a gap of 8: 200 + 16 + 8 = 224.
ConfirmWindow::ConfirmWindow(std::string message, std::string confirmLabel)
    : PopUp(2 * kButtonW + 16 + 8, 100 + Constants::HEADER_H), message_(std::move(message)), confirmLabel_(std::move(confirmLabel)) {}

void ConfirmWindow::addChildren() {
  PopUp::addChildren();
  com::corvix::components::Label::create(std::static_pointer_cast<DisplayObjectContainer>(shared_from_this()), 8, 18,
                                         message_);
  addButton(confirmLabel_, 8, 50, kButtonW, kButtonH, &ConfirmWindow::confirm);
  addButton("Cancel", 8 + kButtonW + 8, 50, kButtonW, kButtonH, &ConfirmWindow::onCancel);
}

void ConfirmWindow::confirm() {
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
  // Cleared before the removal, so a close() called again while the child is being removed returns
  // at the check above.
  isOpen = false;
  parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
}

}  // namespace ui
