#pragma once
// The screen shown while a game's entity classes load: a level with the splash background, the splash
// logo fading in, and a progress bar along the bottom of the view. It holds no entities and is loaded at
// once. Made with the edit flag it shows the logo at once and the bar from the start, and the editor (when
// one is installed) edits the game's splash settings on it through a LoadingScreenEditing it makes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/Level.hpp"
#include "platform/events/Listener.hpp"
#include "platform/geom/Point.hpp"

namespace math {
class Vector2D;
}
namespace platform::display {
class Bitmap;
class BitmapData;
}  // namespace platform::display
namespace util {
class AssetLoader;
}

namespace game {

// The editing of a loading screen's splash settings, which the editor makes for a screen made with the edit
// flag (ILevelEditor::editLoadingScreen); the screen tells it what happens to it.
class LoadingScreenEditing {
 public:
  virtual ~LoadingScreenEditing() = default;
  // The screen has loaded.
  virtual void onLoad() = 0;
  // The logo and the progress bar are in place.
  virtual void onBarBuilt() = 0;
  // The screen has laid its background out again.
  virtual void onLayout() = 0;
  // The screen is unloading: the editing lets go of it.
  virtual void onUnload() = 0;
};

class LoadingScreen : public Level {
 public:
  static constexpr std::int32_t SNAP_DIST = 24;
  static constexpr std::int32_t BAR_HEIGHT = 12;
  static constexpr std::uint32_t DEFAULT_BAR_COLOR = 0xFF47AFF8;
  static constexpr std::uint32_t DEFAULT_BG_COLOR = 0xFF000000;
  static constexpr std::int32_t DRAG_DELTA = 4;
  static constexpr const char* DEFAULT_LOGO = "default_logo.png";
  static constexpr const char* LOGO_FOLDER = "/assets/logos/";
  static constexpr const char* RESET_ICON = "/assets/icons/arrow-u-up-left.png";
  // True while an editing loading screen is loaded: mode switches are ignored then.
  static bool isEditing;

  // Made, with the splash image already asked for.
  static std::shared_ptr<LoadingScreen> create(bool edit = false);
  LoadingScreen() = default;  // use create()
  ~LoadingScreen() override;

  std::int32_t get_loadCount() const { return loadCount_; }
  // Stores the count of classes still loading and grows the bar.
  std::int32_t set_loadCount(std::int32_t count);
  // The share (0 to 1) of the next class's load done so far, added to the bar until the count changes.
  void set_partLoaded(double share);
  std::int32_t loadMax = 0;

  std::shared_ptr<util::AssetLoader> loader;
  std::shared_ptr<platform::display::Sprite> splashHolder;
  std::shared_ptr<platform::display::BitmapData> splashData;
  std::shared_ptr<platform::display::Bitmap> splashImage;
  bool imgLoaded = false;
  std::shared_ptr<math::Vector2D> manualPos;  // the logo's saved top-left corner, view pixels
  std::shared_ptr<platform::display::Sprite> loadingBar;
  bool edit = false;
  std::shared_ptr<LoadingScreenEditing> editing;  // the editor's, on a screen made with the edit flag
  std::uint32_t barColor = DEFAULT_BAR_COLOR;
  bool hasSplash = false;
  bool worldLoadingComplete = false;

  void load() override;
  // Shown over the current level while its entities build (not the current level itself): the same screen,
  // without the editing grid's part; showProgress fills its bar with the share built.
  void loadOver();
  void showProgress(std::size_t built, std::size_t total);
  void unload() override;
  void buildBG() override;
  void imgLoadHandler(platform::events::Event& event);
  void showSplashImage();
  void positionSplash();
  void buildLoadingBar();
  void drawBar();

  // The logo's centred position for its displayed size.
  platform::geom::Point centredSplash() const;
  // Puts the splash image request on a new `loader` (an earlier one is dropped with its listener) and starts
  // it; `handler` hears it complete.
  void loadLogo(const std::string& url, bool stamp, const platform::events::Listener& handler);
  // The loader's splash picture (traced when missing), then the loader is released with its listener.
  std::shared_ptr<platform::display::BitmapData> takeLoadedSplash();

 private:
  void showLayers();
  void drawShare();  // the bar at the share loaded
  std::int32_t loadCount_ = 0;
  double partLoaded_ = 0;
  platform::events::Listener logoListener_;  // hears the current loader complete
};

}  // namespace game
