#pragma once
// What the controller (Builder) asks of the in-application editor: its grid, toolbar and tutorial, the home
// menu's screens, and whether a mode switch must wait for an editor window. The editor installs its side at
// start-up (editor/shell/Editor); with none installed every call does nothing and the run is play-only:
// start-up still sets the cell size and plays the game, no grid, toolbar or home menu is made, and a switch
// into build mode stays in play. Like the class registry it is wiring, not state: the resets leave it alone.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Hooks.hpp"
#include "platform/display/Sprite.hpp"

namespace game {
class World;
}
namespace platform::events {
class Event;
}

// A screen of the home menu: the home screen, or the browser of published games.
class MenuScreen : public platform::display::Sprite {
 public:
  // The home screen's actions: a click dispatches the event of that name.
  static constexpr const char* PLAY = "play";
  static constexpr const char* MINE = "mine";
  static constexpr const char* MAKE = "make";
  // What the browser dispatches when a game is picked (EditorPort::pickedGame reads its id).
  static constexpr const char* LOAD_GAME = "loadGame";

  // Lays the screen out on the logical stage.
  virtual void updateLayout() {}
  // Starts the screen's own listeners.
  virtual void setup() {}
  // Stops them and releases what the screen holds.
  virtual void cleanup() {}
};

class EditorPort : public Hooks<EditorPort> {
 public:
  virtual ~EditorPort() = default;

  // --- start-up ---
  // Prepares what the editor builds once the controller is on the stage (the colour picker's gradients).
  virtual void onStage() {}
  // Makes the grid over the world with the given cell size.
  virtual void createGrid(const std::shared_ptr<game::World>& world, std::int32_t cellSize) { (void)world, (void)cellSize; }
  // The grid made at start-up, or none.
  virtual std::shared_ptr<platform::display::Sprite> grid() const { return nullptr; }
  // Starts the tutorial on the grid (an empty game opened for editing).
  virtual void showTutorial() {}

  // --- run modes ---
  // True while a window of the editor holds the mode (the behaviour window is open).
  virtual bool holdsMode() const { return false; }
  // True while the loading screen is being edited: mode switches are ignored then.
  virtual bool editingLoadingScreen() const { return false; }
  // Makes the toolbar on the grid made at start-up, once: the controller asks in a run that is not play-only.
  virtual void attachToolbar() {}
  // Whether an editor toolbar is attached; nothing in an exported game attaches one.
  virtual bool hasToolbar() const { return false; }
  // Shows the toolbar's editing parts (true) or hides them for play.
  virtual void toggleToolbar(bool editing) { (void)editing; }
  // The toolbar's mode-change requests reach `listener`.
  virtual void listenToToolbar(const char* type, const platform::events::Listener& listener) {
    (void)type, (void)listener;
  }
  // Enables (build mode) or disables the grid's editing.
  virtual void setGridEnabled(bool enabled) { (void)enabled; }
  // Sets the editing layer again, which re-applies the fading of the other layers.
  virtual void refreshEditingLayer() {}

  // --- layout ---
  // The toolbar lays itself out and the grid redraws (only with a toolbar).
  virtual void layoutToolbar() {}
  virtual void layoutTutorial() {}

  // --- home menu ---
  // None without an editor: the home menu and the browser come with it.
  virtual std::shared_ptr<MenuScreen> createHomeScreen() { return nullptr; }
  // The browser of published games, or of the user's own (mine).
  virtual std::shared_ptr<MenuScreen> createPlayScreen(bool mine) { return (void)mine, nullptr; }
  // The id of the game a LOAD_GAME event picked, or none for another event.
  virtual std::optional<std::int32_t> pickedGame(const platform::events::Event& event) const {
    return (void)event, std::nullopt;
  }

  // --- the host page ---
  // The page's paste goes to the level on screen: none when it was taken (or nothing took it), else the
  // refusal the user sees.
  virtual std::optional<std::string> paste(const std::string& text) { return (void)text, std::nullopt; }
};
