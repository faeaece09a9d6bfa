#pragma once
// The editor's start menu: a row of three icon buttons, "New Game", "My Games" and "Play Games", shown once the
// stored session token checks out, and the sign-in screen in its place while it does not. The icons load and the
// token is checked side by side; either may come first, and the screen ends the same way. A click dispatches
// "make", "mine" or "play"; the controller acts on it.
#include <cstdint>
#include <array>
#include <memory>
#include <string>

#include "app/EditorPort.hpp"

namespace com::corvix::components {
class HBox;
}
namespace edits {
class Request;
}
namespace platform::events {
class Event;
}
namespace server {
class RESTClientEvent;
}
namespace ui {
class IconButton;
}
namespace util {
class AssetLoader;
}
class AuthScreen;

class HomeScreen : public MenuScreen {
 public:
  static constexpr const char* STATE_MENU = "menu";
  static constexpr const char* STATE_AUTH = "auth";
  // The icons' side on screen.
  static constexpr std::int32_t ICON_SIZE = 64;
  static constexpr double FADE_SECONDS = 2;
  static constexpr double AUTH_SCALE = 2;

  static std::shared_ptr<HomeScreen> create();
  HomeScreen();  // use create()

  // The loader's completion: the row of buttons, hidden until the menu shows.
  void addButtons();
  void showMenu();
  void showAuth();
  void updateLayout() override;

  void checkLogin();
  void checkLoginOK(server::RESTClientEvent& event);
  void checkLoginFailed();
  void loginOK();
  void cleanClient();

  std::shared_ptr<ui::IconButton> playBtn, newBtn, myBtn;
  std::shared_ptr<util::AssetLoader> loader;
  std::shared_ptr<edits::Request> checkLoginClient;
  std::shared_ptr<com::corvix::components::HBox> hBox;
  std::shared_ptr<AuthScreen> authScreen;
  std::string state = STATE_AUTH;

 private:
  // The sizes the screen was last laid out by: the row's and the sign-in form's.
  std::array<double, 4> laidOutBy_{};
  std::array<double, 4> sizes() const;
  void relayoutIfResized();
  void build();
  std::shared_ptr<ui::IconButton> addButton(const char* label, const char* tag, const char* event, const char* tip);
};
