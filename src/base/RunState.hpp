#pragma once
// The run state that nearly every package reads: run mode, packaged or online, logical stage size, pixel
// density, scale mode, logic rate, the game's cell size and the layer being edited. The controller (Builder)
// and the world set it; any package may read it without depending on the controller or the editor. Main
// thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Controller.hpp"
#include "base/ScaleMode.hpp"
#include "platform/system/Resets.hpp"

namespace platform::display {
class Sprite;
}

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
    scaleMode = ScaleMode::None;
  }
};

inline const platform::system::ResetRegistration resetOfRunState{"RunState", [] {
                                                                    RunState::reset();
                                                                    RunHooks::reset();
                                                                  }};
