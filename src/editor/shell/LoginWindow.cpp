/*
 * Makes the window first and fills it second: the labels, fields and button go into one column
 * inside the window's own content, which exists only once the window does.
 */
#include "editor/shell/LoginWindow.hpp"

#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using namespace com::corvix::components;

std::shared_ptr<LoginWindow> LoginWindow::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                 int xpos, int ypos) {
  auto window = makeWidget<LoginWindow>(parent, xpos, ypos);
  window->populate();
  window->set_width(SIZE);
  window->set_height(SIZE);
  return window;
}

LoginWindow::LoginWindow() : WindowComponent(std::string("Configuration"), 10, 10) {}

void LoginWindow::populate() {
  // Every child is created at 0, 0 because the column places them: the order of the calls below is
  // the order on screen, each label directly above its field.
  const auto box = VBox::create(get_content(), 0, 0);
  Label::create(box, 0, 0, "Username");
  user = InputText::create(box, 0, 0, "");
  user->setSize(FIELD_WIDTH, FIELD_HEIGHT);
  Label::create(box, 0, 0, "Password");
  pass = InputText::create(box, 0, 0, "");
  pass->setSize(FIELD_WIDTH, FIELD_HEIGHT);
  pass->set_password(true);
  submit = PushButton::create(box, 0, 0, "Log In");
}

}  // namespace ui
