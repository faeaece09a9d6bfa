#pragma once
// The window in which a player of a running game signs in (or registers) without leaving it: over a dimming
// overlay on the current level's interface layer, sized from the game view. A good sign-in stores the user's
// id, name and session token and sends "login"; Cancel sends "cancel". Openers make a new one each time.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/URLVariables.hpp"
#include "platform/system/Num.hpp"
#include "widgets/SimpleSprite.hpp"
#include "widgets/UITheme.hpp"

namespace com::corvix::components {
class NineSlice;
}
namespace platform::display {
class BitmapData;
class DisplayObject;
class Shape;
class Sprite;
}  // namespace platform::display
namespace platform::events {
class Event;
}
namespace platform::text {
class TextField;
}
namespace server {
class RESTClient;
}

namespace ui::hud {

class Button;

// The in-game windows' rounding: floor(x + 0.5), halves up also below zero; converted as every number of the
// system is, so a figure out of the 32-bit range cannot make the conversion undefined.
inline std::int32_t roundHalfUp(double x) { return platform::system::num::toInt(std::floor(x + 0.5)); }
// The current level's interface layer, where the in-game windows go; none without a level.
std::shared_ptr<platform::display::Sprite> interfaceLayer();

enum class WindowMode { LogIn = 0, Register = 1 };
enum class LoginIntent { SubmitScore = 0, CollectAchievement = 1 };

class LoginWindow : public ui::SimpleSprite {
 public:
  static constexpr int RADIUS = 8;
  static constexpr int MAX_WIDTH = 300;
  static constexpr const char* LOGIN = "login";
  static constexpr const char* CANCEL = "cancel";
  static constexpr int CLR_BG_ELEMENT = 0;
  static constexpr int CLR_TEXT_WIN = 2;
  static constexpr int CLR_HL = 3;
  static constexpr int CLR_BG_WIN = 4;

  LoginWindow(const UITheme::Palette& theme, LoginIntent intent, std::int32_t score,
              std::shared_ptr<platform::display::BitmapData> iconData);
  ~LoginWindow() override;

  const UITheme::Palette& set_theme(const UITheme::Palette& value);

  // Puts overlay and window on the level's interface layer (drawing on the first show and after the view
  // width changed), then centres.
  void show();
  // Off the layer; the game gets the keyboard back.
  void hide();
  void center();
  void draw();

  void toggleLoginClick(platform::events::Event& event);
  void cancelClick(platform::events::Event& event);
  void submitClicked(platform::events::Event& event);
  void onFocus(platform::events::Event& event);
  void onBlur(platform::events::Event& event);

  // Posts the sign-in form / the registration form; nothing is checked first, the service decides.
  void login();
  void register_();

  void loginOK(platform::events::Event& event);
  void loginFail(platform::events::Event& event);
  void regOK(platform::events::Event& event);
  void regFail(platform::events::Event& event);
  // Shows the failure in the title, in the highlight colour, until the next draw.
  void showError(const std::string& text);

  std::shared_ptr<com::corvix::components::NineSlice> _bgColorWindow;
  std::shared_ptr<com::corvix::components::NineSlice> _bgColorElement;
  bool _added = false;
  UITheme::Palette _theme{};
  std::int32_t _lastGameWidth = 0;
  std::shared_ptr<platform::display::Shape> overlay;
  LoginIntent intent = LoginIntent::SubmitScore;
  WindowMode mode = WindowMode::LogIn;
  std::int32_t windowW = 0;
  std::int32_t windowH = 0;
  std::shared_ptr<platform::text::TextField> unameInput;
  std::shared_ptr<platform::text::TextField> emailInput;
  std::shared_ptr<platform::text::TextField> passInput;
  std::shared_ptr<platform::text::TextField> header;
  std::shared_ptr<Button> submitBtn;
  std::shared_ptr<server::RESTClient> client;
  std::int32_t score = 0;
  std::shared_ptr<platform::display::BitmapData> iconData;

 private:
  void makeEditable(const std::shared_ptr<platform::text::TextField>& tf);
  void blankText(platform::text::TextField& tf);
  void unblankText(platform::text::TextField& tf);
  // A new client of `controller` whose results go to the two handlers; the form goes as a POST.
  void send(const std::string& controller, const std::string& action, void (LoginWindow::*ok)(platform::events::Event&),
            void (LoginWindow::*fail)(platform::events::Event&), platform::net::URLVariables form);
  void dropClientListeners();
  void addToLayer(const std::shared_ptr<platform::display::DisplayObject>& child);

  void (LoginWindow::*okHandler_)(platform::events::Event&) = nullptr;
  void (LoginWindow::*failHandler_)(platform::events::Event&) = nullptr;
};

}  // namespace ui::hud
