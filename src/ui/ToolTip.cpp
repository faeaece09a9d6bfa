#include "ui/ToolTip.hpp"

#include "platform/display/Sprite.hpp"

namespace ui {

const std::shared_ptr<platform::display::Sprite>& ToolTip::get_tip() {
  static const std::shared_ptr<platform::display::Sprite> tip = [] {
    auto s = std::make_shared<platform::display::Sprite>();
    s->set_name("tooltip");
    s->set_mouseEnabled(false);
    s->set_mouseChildren(false);
    return s;
  }();
  return tip;
}

}  // namespace ui
