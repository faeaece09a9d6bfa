#pragma once
// The application controller: the first child of Main. It owns the background, the game world and the
// user object, drives start-up from its arrival on the stage to the running game, switches between building
// and playing, fits the world to the stage, and keeps in its statics the run state that the rest of the
// system reads. It reaches the editor (grid, toolbar, tutorial, home menu) only through the installed
// EditorPort; without one the run is play-only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/RunState.hpp"
#include "base/ScaleMode.hpp"
#include "base/math/Vector2D.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/geom/Rectangle.hpp"

namespace platform::display {
class Shape;
}
namespace platform::events {
class Event;
}
namespace platform::text {
class TextField;
}
namespace game {
class World;
}
namespace model {
class User;
}
namespace server {
class RESTClient;
}
namespace ui {
class KeyHandler;
}
namespace util {
class Config;
}

class MenuScreen;

class Builder : public platform::display::Sprite, public RunState {
 public:
  // The run state is inherited from RunState, so app/ reads it as Builder::mode, Builder::WIDTH …
  static constexpr std::int32_t EDITOR_VERSION = 3904;
  static constexpr double UPDATE_CHECK_DELAY_MS = 2000;
  static constexpr std::int32_t DEFAULT_VIEW_CELLS = 12;

  static std::shared_ptr<Builder> instance;

  // Constructs the controller (names it, traces the start-up banner, makes the user and applies its
  // skin). Arriving on a stage starts the rest of the chain.
  static std::shared_ptr<Builder> create();
  Builder();  // use create()
  ~Builder() override;

  // --- fields ---
  std::shared_ptr<ui::KeyHandler> keyhandler;
  std::shared_ptr<model::User> user;
  std::shared_ptr<game::World> world;
  std::shared_ptr<platform::display::Shape> background;
  std::shared_ptr<util::Config> config;
  std::shared_ptr<MenuScreen> homeScreen;
  std::shared_ptr<MenuScreen> playScreen;  // the browser of published games
  std::shared_ptr<platform::display::Sprite> editButton;
  std::shared_ptr<platform::display::Sprite> homeButton;
  std::shared_ptr<server::RESTClient> newGameClient;
  platform::geom::Matrix m;
  math::Vector2D worldReturnPos;
  bool releaseNotesShown = false;

  // --- start-up ---
  void onAddedToStage(platform::events::Event& event);
  void loadConfig();
  void onConfigLoaded(platform::events::Event& event);
  void loadGame(std::int32_t id);
  void onGameLoaded(platform::events::Event& event);
  void permissionLoadCallback();
  void teamsLoadedCallback();

  // --- run modes and home menu ---
  void toggleMode();
  void toggleModeLive();
  void toggleModeFull();
  void showEditor();
  void setVisible(bool visible);
  void showNativeMenu(bool show);
  void cleanupNativeMenu();
  void goHome();
  void setupGameScreen(bool mine);
  void showMyGames();
  void showPlayScreen();
  void gameSelected(platform::events::Event& event);
  void newGame();
  void newGameCreated(platform::events::Event& event);
  void newGameFailed(platform::events::Event& event);
  void cleanNewGameClient();
  void checkForEditorUpdate();
  void takeScreenshot();
  void handlePaste(const std::string& text);
  void debugMode();

  // --- scaling, resize and full screen ---
  void resizeHandler();
  void scaleWorld();
  void drawBg();
  void showBackground(bool visible);
  void resizeCanvas();
  static double get_mousePosX();
  static double get_mousePosY();
  // No mode: full screen keeps the scale mode, or brings back the one it was left with when nothing chose
  // another meanwhile. No force: toggles.
  void toggleFullscreen(std::optional<ScaleMode> mode = std::nullopt, std::optional<bool> force = std::nullopt);

  // Whether a host page's script bridge is installed (not on the desktop build, which has no page).
  static bool pageBridgeAvailable();

  // --- a game that cannot load ---
  // Adds the file and the error to a message over everything on the stage; the loop runs on, so the window
  // still answers closing.
  void showLoadFailure(const std::string& file, const std::string& error);
  std::shared_ptr<platform::text::TextField> loadFailureText;

 private:
  void build();
  void layoutLoadFailure(platform::events::Event& event);
  void onResizeEvent(platform::events::Event& event);
  void onPing();
  void onScreenShotKey();
  void fillBackground();

  // The background's last area and whether its tiles wait for it to be shown.
  platform::geom::Rectangle backgroundArea_;
  bool backgroundPending_ = false;

  // The menu screens' listeners, removed when the screen is dropped.
  platform::events::Subscriptions homeScreenListeners_, playScreenListeners_;
  // The scale mode full screen was left with; the window shows the game at 1x meanwhile.
  std::optional<ScaleMode> fullScreenScaleMode_;
};
