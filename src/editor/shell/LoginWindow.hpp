#pragma once
// A small movable window with a user-name field, a masked password field and a "Log In" button: a bare form,
// whose button does nothing and which sends nothing. The editor signs users in on its sign-in screen and the
// running game through its own window (ui::hud::LoginWindow).
#include <memory>

#include "widgets/components/WindowComponent.hpp"

namespace com::corvix::components {
class InputText;
class PushButton;
}  // namespace com::corvix::components

namespace ui {

class LoginWindow : public com::corvix::components::WindowComponent {
 public:
  static constexpr int SIZE = 200;
  static constexpr double FIELD_WIDTH = 160;
  static constexpr double FIELD_HEIGHT = 20;

  static std::shared_ptr<LoginWindow> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             int xpos, int ypos);
  LoginWindow();  // use create()

  // The form in the window's body; once, by create.
  void populate();

  std::shared_ptr<com::corvix::components::InputText> user;
  std::shared_ptr<com::corvix::components::InputText> pass;
  std::shared_ptr<com::corvix::components::PushButton> submit;
};

}  // namespace ui
