#pragma once
// The notification banner of the game world: a short line with a lock icon on a yellow HUD window in the
// bottom-right corner, hidden while its message is empty, explained by a tool tip. Its body's face shows
// only while it flashes, which also plays the alert sound.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "widgets/HUDWindow.hpp"

namespace com::corvix::components {
class Label;
}
namespace platform::net {
class Loader;
}

namespace ui {

class Growl : public hud::HUDWindow {
 public:
  static constexpr const char* NO_PERM_ALERT = "/effects/alert/alert.ogg.mp3";
  static constexpr const char* TIP = "Don't worry, this game just has public updates disabled";
  static constexpr const char* LOCK_ICON = "/assets/icons/lock.png";
  static constexpr double WIDTH = 120;
  static constexpr double HEIGHT = 50;
  static constexpr std::int32_t COLOR = 0xF8E71C;

  static std::shared_ptr<Growl> create();
  Growl();  // use create()

  std::shared_ptr<com::corvix::components::Label> label;
  // The lock icon, loaded from the configured asset base.
  std::shared_ptr<platform::net::Loader> icon;
  // Plays a sound URL through the game's sound preview; the world sets it when it makes the banner.
  std::function<void(const std::string&)> previewSound;

  // Shows the banner with the text; an empty text hides it.
  std::string set_msg(const std::string& value);
  // Draws attention: the alert sound, and the face flashes, then hides again.
  void flash();
  void hideBg();

  // The body's face, which flashes.
  std::shared_ptr<platform::display::DisplayObject> body() const;

 private:
  void build();
  void loadIcon();
};

}  // namespace ui
