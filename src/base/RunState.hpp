#pragma once
// The run state that nearly every package reads: run mode, packaged or online, logical stage size, pixel
// density, scale mode, logic rate, the game's cell size and the layer being edited. The controller (Builder)
// and the world set it; any package may read it without depending on the controller or the editor. Main
// thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/ScaleMode.hpp"
#include "platform/system/Resets.hpp"

namespace platform::display {
class DisplayObjectContainer;
class Sprite;
class Stage;
}  // namespace platform::display

struct RunState {
  static constexpr std::int32_t RENDER_FPS = 60;
  static constexpr std::int32_t ZEMBRIX_VERSION = 2;
  static constexpr std::int32_t CLIENT_VERSION = 2;
  static constexpr const char* CLIENT_PLATFORM = "windows";
  static constexpr std::int32_t GRID_SIZE = 32;
  static constexpr std::int32_t BUILD_MODE = 1;
  static constexpr std::int32_t PLAY_MODE = 2;
  static constexpr double START_FPS = 30.0;
  static constexpr std::int32_t START_WIDTH = 960;
  static constexpr std::int32_t START_HEIGHT = 640;
  // The level layers, as the editing layer counts them.
  static constexpr std::int32_t LAYER_BG = 0;
  static constexpr std::int32_t LAYER_FG = 1;
  static constexpr std::int32_t LAYER_UI = 2;

  inline static double FPS = START_FPS;  // logic frames per second
  inline static std::int32_t WIDTH = START_WIDTH;  // logical stage size
  inline static std::int32_t HEIGHT = START_HEIGHT;
  inline static std::optional<std::int32_t> splashBg;
  inline static std::optional<std::int32_t> splashBar;
  inline static bool splashLogo = false;
  inline static std::optional<std::int32_t> splashLogoX;
  inline static std::optional<std::int32_t> splashLogoY;
  inline static bool live = false;
  inline static std::int32_t mode = 0;
  inline static bool embedded = false;
  inline static bool playOnly = false;
  inline static bool bundled = true;
  inline static std::int32_t gameId = 0;
  // The game's cell size in pixels: 32 at start-up, then the game's own "gridSize".
  inline static std::int32_t cellSize = 0;
  // Half of it in whole pixels; only setCellSize changes it, so start-up's 32 leaves it at 0.
  inline static std::int32_t halfCellSize = 0;
  // The level layer being edited (LAYER_BG, LAYER_FG or LAYER_UI); the editor's grid changes it.
  inline static std::int32_t editingLayer = LAYER_FG;
  // The application's top layer (tool tips, pop-ups, debug overlays), made by Main.
  inline static std::shared_ptr<platform::display::Sprite> overlay;
  inline static double screenDensity = 1.0;
  inline static bool isChrome = false;
  // Null when the paste was taken, else the refusal the user sees.
  inline static std::function<std::optional<std::string>(const std::string&)> pasteCallback;
  inline static bool startupComplete = false;
  inline static ScaleMode scaleMode = ScaleMode::None;

  static bool isEditing() { return mode == BUILD_MODE; }
  static bool get_editing() { return isEditing(); }
  // The game's cell size and its half (truncated).
  static std::int32_t setCellSize(std::int32_t v) {
    cellSize = v;
    halfCellSize = v / 2;
    return v;
  }

  // Every field back to its start value.
  static void reset() {
    FPS = START_FPS;
    WIDTH = START_WIDTH;
    HEIGHT = START_HEIGHT;
    splashBg = splashBar = splashLogoX = splashLogoY = std::nullopt;
    splashLogo = live = embedded = playOnly = isChrome = startupComplete = false;
    mode = 0;
    bundled = true;
    gameId = 0;
    cellSize = halfCellSize = 0;
    editingLayer = LAYER_FG;
    overlay = nullptr;
    screenDensity = 1.0;
    pasteCallback = nullptr;
    scaleMode = ScaleMode::None;
  }
};

// What packages below the controller may ask of it, installed by the controller when it is built; empty
// (nothing happens) while there is none.
struct RunHooks {
  inline static std::function<void()> drawBackground;
  inline static std::function<void()> resizeCanvas;
  // Builder::toggleFullscreen (scale mode to apply in full screen or none; force on, off or none).
  inline static std::function<void(std::optional<ScaleMode>, std::optional<bool>)> toggleFullscreen;
  // Builder::showLoadFailure: the game cannot load; shows the file and the error on screen.
  inline static std::function<void(const std::string&, const std::string&)> loadFailed;
  // Gives the stage's keyboard focus to the game world (a closing pop-up hands the keys back to the game).
  inline static std::function<void(platform::display::Stage&)> focusWorld;

  static void reset() {
    drawBackground = resizeCanvas = nullptr;
    focusWorld = nullptr;
    toggleFullscreen = nullptr;
    loadFailed = nullptr;
  }
};

// What the run-time asks of the level editor, filled once by the editor when it is installed at start-up
// (app/Editor); empty (nothing happens) in a run without an editor. Like the class registry they are wiring,
// not state: the resets leave them alone, and what they reach (the grid) resets itself.
struct EditHooks {
  // The grid of the level editor: a level starts loading (true) or a loading screen shows (false).
  inline static std::function<void(bool)> editLevel;
  inline static std::function<void()> onLevelLoad;
  inline static std::function<void()> onLevelUnload;
  inline static std::function<void()> hideHint;
  inline static std::function<void()> hideTutorial;
  // Sets the editing layer, fading the others.
  inline static std::function<void(std::int32_t)> setEditingLayer;
  // The game's cell size has been set (RunState::setCellSize): the grid's cursor follows it.
  inline static std::function<void(std::int32_t)> cellSizeChanged;
  // The side of the proximity outline that the proximity blocks' settings show; 0 hides it.
  inline static std::function<void(std::int32_t)> setProximitySize;
  // The ray-cast block's ray (length, degrees) on the single selected entity; length 0 hides it.
  inline static std::function<void(std::int32_t, std::int32_t)> rayCastIndicator;
  // A HUD block was made.
  inline static std::function<void()> flashUILayer;
  // The editor's keys: whether its clipboard takes them now, then delete, copy, paste and cut.
  inline static std::function<bool()> clipboardReady;
  inline static std::function<void()> deleteSelected;
  inline static std::function<void()> copySelection;
  inline static std::function<void()> paste;
  inline static std::function<void()> cutSelection;
  // A pop-up leaves this parent: when it is the grid, the grid and its tool bar forget their open window.
  inline static std::function<void(platform::display::DisplayObjectContainer&)> popUpClosing;
  // A HUD element is pressed (true) or let go after a drag (false) in the editor: the grid hides its placement
  // cursor and ignores the press and its release, so the press never places or selects an entity.
  inline static std::function<void(bool)> hudDrag;

  // Every hook empty: a run without an editor.
  static void clear() {
    editLevel = nullptr;
    onLevelLoad = onLevelUnload = hideHint = hideTutorial = flashUILayer = nullptr;
    setEditingLayer = setProximitySize = cellSizeChanged = nullptr;
    rayCastIndicator = nullptr;
    clipboardReady = nullptr;
    deleteSelected = copySelection = paste = cutSelection = nullptr;
    popUpClosing = nullptr;
    hudDrag = nullptr;
  }
};

inline const platform::system::ResetRegistration resetOfRunState{"RunState", [] {
                                                                    RunState::reset();
                                                                    RunHooks::reset();
                                                                  }};
