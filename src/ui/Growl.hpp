#pragma once
// The notification banner of the game world: a short line on a yellow body in the bottom-right corner,
// hidden while its message is empty; its body shows only while it flashes.
#include <memory>
#include <string>

#include "platform/display/Sprite.hpp"

namespace platform::display {
class Shape;
}
namespace platform::text {
class TextField;
}

namespace ui {

class Growl : public platform::display::Sprite {
 public:
  static constexpr const char* NO_PERM_ALERT = "/effects/alert/alert.ogg.mp3";
  static constexpr double WIDTH = 120;
  static constexpr double HEIGHT = 50;
  static constexpr double TITLE_BAR_HEIGHT = 20;  // the body starts below the title bar
  static constexpr std::uint32_t COLOR = 0xF8E71C;

  static std::shared_ptr<Growl> create();
  Growl();  // use create()

  // The banner's own size, not the bounds of what is drawn.
  double get_width() const override { return WIDTH; }
  double get_height() const override { return HEIGHT; }

  std::shared_ptr<platform::text::TextField> label;
  // Shows the banner with the text; an empty text hides it.
  std::string set_msg(const std::string& value);
  // Draws attention: the body flashes, then hides again.
  void flash();
  void hideBg();

  const std::shared_ptr<platform::display::Shape>& body() const { return body_; }

 private:
  void build();
  std::shared_ptr<platform::display::Shape> body_;
};

}  // namespace ui
