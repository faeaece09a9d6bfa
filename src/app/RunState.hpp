#pragma once
// The run state that nearly every package reads: run mode, packaged or online, logical stage size, pixel
// density, scale mode, logic rate. The controller (Builder) sets it; any package may read it without
// depending on the controller. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ScaleMode.hpp"
#include "platform/system/Resets.hpp"

class Grid;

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
  inline static std::shared_ptr<Grid> grid;
  inline static double screenDensity = 1.0;
  inline static bool isChrome = false;
  inline static std::function<void(const std::string&)> pasteCallback;
  inline static bool startupComplete = false;
  inline static ScaleMode scaleMode = ScaleMode::None;

  static bool isEditing() { return mode == BUILD_MODE; }
  static bool get_editing() { return isEditing(); }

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
    grid = nullptr;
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

  static void reset() {
    drawBackground = resizeCanvas = nullptr;
    toggleFullscreen = nullptr;
  }
};

inline const platform::system::ResetRegistration resetOfRunState{"RunState", [] {
                                                                    RunState::reset();
                                                                    RunHooks::reset();
                                                                  }};
