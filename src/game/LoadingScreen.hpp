#pragma once
// The screen shown while a game's entity classes load: a level with the splash background and a
// progress bar along the bottom of the view. It holds no entities and is loaded at once.
#include <cstdint>
#include <memory>

#include "game/Level.hpp"

namespace game {

class LoadingScreen : public Level {
 public:
  static constexpr std::int32_t SNAP_DIST = 24;
  static constexpr std::int32_t BAR_HEIGHT = 12;
  static constexpr std::uint32_t DEFAULT_BAR_COLOR = 0xFF47AFF8;
  static constexpr std::uint32_t DEFAULT_BG_COLOR = 0xFF000000;
  static constexpr std::int32_t DRAG_DELTA = 4;
  // True while an editing loading screen is loaded: mode switches are ignored then.
  static bool isEditing;

  static std::shared_ptr<LoadingScreen> create(bool edit = false);
  LoadingScreen() = default;  // use create()

  std::int32_t get_loadCount() const { return loadCount_; }
  // Stores the count of classes still loading and grows the bar.
  std::int32_t set_loadCount(std::int32_t count);
  std::int32_t loadMax = 0;
  bool edit = false;
  std::uint32_t barColor = DEFAULT_BAR_COLOR;
  bool hasSplash = false;
  bool worldLoadingComplete = false;
  std::shared_ptr<platform::display::Sprite> loadingBar;

  void load() override;
  void unload() override;
  void buildBG() override;
  void buildLoadingBar();
  void drawBar();

 private:
  std::int32_t loadCount_ = 0;
};

}  // namespace game
