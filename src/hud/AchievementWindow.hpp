#pragma once
// The panel shown over a running game when the player earns an achievement: icon, name and description on a
// rounded panel in a HUD theme's colours, with the achievement chime; it fades in, stays DISPLAY_MILLIS and
// fades out. When nobody is signed in it carries a claim button that opens the log-in window and grants the
// achievement to the new user. One window serves all Achievement blocks of a game.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/media/SoundTransform.hpp"
#include "widgets/SimpleSprite.hpp"
#include "widgets/UITheme.hpp"

namespace assets {
class ZemSound;
}
namespace com::corvix::components {
class NineSlice;
}
namespace platform::app {
class Timer;
}
namespace platform::display {
class Bitmap;
class BitmapData;
class Shape;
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
namespace util {
class AssetLoader;
}

namespace ui::hud {

class Button;
class LoginWindow;

class AchievementWindow : public ui::SimpleSprite {
 public:
  static constexpr int RADIUS = 8;
  static constexpr int MAX_WIDTH = 279;
  static constexpr int CLR_TITLE = 1;
  static constexpr int CLR_TEXT = 2;
  static constexpr int CLR_BG = 5;
  static constexpr int CLR_HL = 3;
  static constexpr double FADE_IN_SECONDS = 0.6;
  static constexpr double FADE_OUT_SECONDS = 1.6;
  static constexpr int DISPLAY_MILLIS = 6000;
  static constexpr const char* SOUND_URL = "/assets/sound/achievement2.mp3";
  static constexpr const char* DEFAULT_NAME = "Example Name";
  static constexpr const char* DEFAULT_INFO = "Your achievement description text will go in this area.";

  explicit AchievementWindow(const UITheme::Palette& theme);
  ~AchievementWindow() override;

  const UITheme::Palette& set_theme(const UITheme::Palette& value);
  // The editor's preview of the achievement with this id.
  std::int32_t set_aid(std::int32_t value);
  bool get_isOpen() const { return _added; }

  // Shows a confirmed grant; refused with a warning while one is shown.
  void granted(const platform::Dynamic& data);
  void show();
  void hide();
  void draw();
  void layout();
  void loadIcon();
  void cancelTimer();
  void fadeOut();

  void iconLoaded(platform::events::Event& event);
  void grantAchievement(std::int32_t id);
  void grantHandler(platform::events::Event& event);
  void grantFail(platform::events::Event& event);
  void grantDone();
  void loginClick(platform::events::Event& event);
  void onLogin(platform::events::Event& event);
  void onCancel(platform::events::Event& event);
  void onMouseDown(platform::events::Event& event);

  bool needsRedraw = false;
  std::int32_t aid = 0;
  std::optional<double> xPos;
  std::optional<double> yPos;
  std::shared_ptr<com::corvix::components::NineSlice> _bgColor9s;
  bool _added = false;
  UITheme::Palette _theme{};
  std::shared_ptr<util::AssetLoader> iconLoader;
  double gameWidthOuter = 0.0;
  std::string titleText = DEFAULT_NAME;
  std::string infoText = DEFAULT_INFO;
  std::shared_ptr<platform::text::TextField> titleLabel;
  std::shared_ptr<platform::text::TextField> infoLabel;
  std::shared_ptr<server::RESTClient> grantClient;
  std::shared_ptr<LoginWindow> loginWindow;
  std::shared_ptr<Button> loginBtn;
  std::shared_ptr<platform::display::Shape> loginShadow;
  std::string iconURL;
  std::shared_ptr<platform::display::Bitmap> icon;
  std::shared_ptr<platform::display::BitmapData> iconData;
  std::int32_t pendingId = 0;
  std::shared_ptr<platform::app::Timer> timer;
  std::shared_ptr<assets::ZemSound> fSound;
  platform::media::SoundTransform sTrans{0.6};

 private:
  // Name, description and icon URL from a record.
  void takeRecord(const platform::Dynamic& record);
  void dropLoginWindow();
  void dropGrantClient();
  // Runs fn on this window `seconds` later, unless the window is gone by then.
  void later(double seconds, void (AchievementWindow::*fn)());
  void onTimer(platform::events::Event& event);
  void maybeFadeOutAfterClick();
};

}  // namespace ui::hud
