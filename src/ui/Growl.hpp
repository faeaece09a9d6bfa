#pragma once
// The notification banner of the game world: a short line on a yellow HUD window in the bottom-right
// corner, hidden while its message is empty; its body's face shows only while it flashes.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/hud/HUDWindow.hpp"

namespace com::corvix::components {
class Label;
}

namespace ui {

class Growl : public hud::HUDWindow {
 public:
  static constexpr const char* NO_PERM_ALERT = "/effects/alert/alert.ogg.mp3";
  static constexpr double WIDTH = 120;
  static constexpr double HEIGHT = 50;
  static constexpr std::int32_t COLOR = 0xF8E71C;

  static std::shared_ptr<Growl> create();
  Growl();  // use create()

  std::shared_ptr<com::corvix::components::Label> label;
  // Shows the banner with the text; an empty text hides it.
  std::string set_msg(const std::string& value);
  // Draws attention: the face flashes, then hides again.
  void flash();
  void hideBg();

  // The body's face, which flashes.
  std::shared_ptr<platform::display::DisplayObject> body() const;
};

}  // namespace ui
