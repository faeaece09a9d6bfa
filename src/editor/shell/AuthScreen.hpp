#pragma once
// The editor's sign-in and registration screen: two small forms, one shown at a time, that post their fields to
// the web API. A good sign-in stores the user's id and session token and sends "login"; the home screen owns
// the screen and shows its menu then. The password goes to the service only: never to the settings store or a
// trace line.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/Sprite.hpp"

namespace com::corvix::components {
class InputText;
class Label;
class PushButton;
}  // namespace com::corvix::components
namespace edits {
class Request;
}
namespace platform::events {
class Event;
}
namespace server {
class RESTClientEvent;
}

class AuthScreen : public platform::display::Sprite {
 public:
  static constexpr const char* LOGIN = "login";
  // The message lines' colour.
  static constexpr std::uint32_t ERROR_COLOR = 0xCC745A;
  // The fields' size: the kit's input field has none of its own.
  static constexpr double FIELD_WIDTH = 160;
  static constexpr double FIELD_HEIGHT = 20;

  static std::shared_ptr<AuthScreen> create();
  AuthScreen() = default;  // use create()

  // Centres the screen on the target's box (its own scale counts); none leaves it where it is.
  void updateLayout(const std::shared_ptr<platform::display::DisplayObject>& target);

  // Empties a field that still shows its placeholder; with `masked`, masks it either way.
  static void blankText(com::corvix::components::InputText& field, const std::string& placeholder, bool masked = false);

  void showReg();
  void showLogin();
  // Posts the registration form; two passwords that differ send nothing.
  void register_();
  // Posts the sign-in form.
  void login();

  void loginOK(server::RESTClientEvent& event);
  void loginFail();
  void regOK();
  void regFail(server::RESTClientEvent& event);

  std::shared_ptr<com::corvix::components::InputText> loginEmail, loginPass;
  std::shared_ptr<com::corvix::components::PushButton> loginSubmit;
  std::shared_ptr<com::corvix::components::Label> loginError, switchToReg;
  std::shared_ptr<com::corvix::components::InputText> regUser, regEmail, regPass, regConfirm;
  std::shared_ptr<com::corvix::components::PushButton> regSubmit;
  std::shared_ptr<com::corvix::components::Label> regError, switchToLogin;
  std::shared_ptr<platform::display::Sprite> loginForm, regForm;
  // The request of the latest submit; none before the first.
  std::shared_ptr<edits::Request> client;

 private:
  void build();
  // Both forms drawn now, so that they measure as they will show.
  void drawForms();
};
