#pragma once
// The screen shown while a game's entity classes load: a level with the splash background, the splash
// logo fading in, and a progress bar along the bottom of the view. It holds no entities and is loaded at
// once. Made with the edit flag it is the editor of the game's splash settings (LoadingScreenEdit.cpp):
// drag the logo, click it to draw it, click the bar or the background to colour them, reset; every
// change is stored at once through the web API.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/Level.hpp"
#include "platform/geom/Point.hpp"

namespace math {
class Vector2D;
}
namespace platform::display {
class Bitmap;
class BitmapData;
}  // namespace platform::display
namespace platform::events {
class MouseEvent;
}
namespace ui {
class ColorChoosePopup;
class ColorPickEvent;
class ConfirmWindow;
class IconButton;
}  // namespace ui
namespace ui::imageeditor::v2 {
class SpriteEdit;
}
namespace util {
class AssetLoader;
}

namespace game {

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
  std::int32_t loadMax = 0;
  bool get_isDefault() const { return isDefault_; }
  // Whether the splash settings are the defaults; the reset button is enabled exactly when they are not.
  bool set_isDefault(bool flag);

  std::shared_ptr<util::AssetLoader> loader;
  std::shared_ptr<platform::display::Sprite> splashHolder;
  std::shared_ptr<platform::display::BitmapData> splashData;
  std::shared_ptr<platform::display::Bitmap> splashImage;
  bool imgLoaded = false;
  std::shared_ptr<math::Vector2D> manualPos;  // the logo's saved top-left corner, view pixels
  std::shared_ptr<platform::display::Sprite> loadingBar;
  bool edit = false;
  std::shared_ptr<ui::IconButton> resetBtn;
  std::shared_ptr<ui::ColorChoosePopup> colorPop;
  std::shared_ptr<ui::ConfirmWindow> confirmPop;
  std::shared_ptr<ui::imageeditor::v2::SpriteEdit> drawingWindow;
  std::uint32_t barColor = DEFAULT_BAR_COLOR;
  bool hasSplash = false;
  platform::geom::Point startingPoint;
  std::shared_ptr<server::RESTClient> stateRestClient;
  std::shared_ptr<server::RESTClient> imageRestClient;
  bool worldLoadingComplete = false;

  void load() override;
  void unload() override;
  void buildBG() override;
  void imgLoadHandler(platform::events::Event& event);
  void showSplashImage();
  void positionSplash();
  void buildLoadingBar();
  void drawBar();

  // --- splash editing ---
  void addClickHanders();
  void removeClickHandlers();
  void onSplashDown(platform::events::MouseEvent& event);
  void onSplashUp(platform::events::MouseEvent& event);
  void onSplashClick(platform::events::MouseEvent& event);
  void onDrawWindowClosed(platform::events::Event& event);
  void onBarClick(platform::events::MouseEvent& event);
  void onBgClick(platform::events::MouseEvent& event);
  // Closes an open colour pop-up; whether there was one.
  bool closeColorPop();
  void onColorPopCancel(platform::events::Event& event);
  void onPickBarColor(ui::ColorPickEvent& event);
  void onPickBackgroundColor(ui::ColorPickEvent& event);
  void onResetClick(platform::events::Event& event);
  void onConfirmClick(platform::events::Event& event);
  void onDefaultImageLoad(platform::events::Event& event);
  // Stores the settings (or the reset); a change made while one is pending is sent once it is answered.
  void saveState(bool reset = false);
  // Uploads the image as PNG; an image given while one is pending is sent once it is answered.
  void saveSplashImage(const std::shared_ptr<platform::display::BitmapData>& bitmap);
  void onRestOK(platform::events::Event& event);
  void onRestFail(platform::events::Event& event);
  // Drops both requests' listeners and what waits to be sent.
  void cleanRestHandlers();

  // The logo's centred position for its displayed size.
  platform::geom::Point centredSplash() const;

 private:
  // What a settings save still has to send once the pending one is answered.
  enum class Queued { None, Settings, Reset, ResetThenSettings };

  void createResetButton();
  // Puts the splash image request on `loader` and starts it, answering to `handler`.
  void loadLogo(const std::string& url, bool stamp, void (LoadingScreen::*handler)(platform::events::Event&));
  // The loader's splash picture (traced when missing), then the loader is released.
  std::shared_ptr<platform::display::BitmapData> takeLoadedSplash(void (LoadingScreen::*handler)(platform::events::Event&));
  std::shared_ptr<ui::ColorChoosePopup> openColorPop(const std::string& title, std::uint32_t color,
                                                     void (LoadingScreen::*onPick)(ui::ColorPickEvent&));
  // Applies a picked colour to `current`; false when it is the colour shown already.
  bool takeColor(ui::ColorPickEvent& event, std::uint32_t current, std::uint32_t& stored,
                 std::optional<std::int32_t>& setting);
  void focusStage();
  // Detaches the answered client and frees its slot; then sends what waited for that slot.
  void releaseClient(platform::events::Event& event);
  static void detach(server::RESTClient& client, LoadingScreen* owner);

  std::int32_t loadCount_ = 0;
  bool isDefault_ = true;
  Queued queuedState_ = Queued::None;
  std::shared_ptr<platform::display::BitmapData> queuedImage_;
};

}  // namespace game
