#include "ui/ToolTip.hpp"

#include "platform/display/Sprite.hpp"
#include "platform/system/Resets.hpp"

namespace ui {

namespace {

std::shared_ptr<platform::display::Sprite>& tipSlot() {
  static std::shared_ptr<platform::display::Sprite> tip;
  return tip;
}

// A fresh sprite next time: the old one may still sit in a dead overlay.
const platform::system::ResetRegistration resetOfToolTip{"ui::ToolTip", [] { tipSlot() = nullptr; }};

}  // namespace

const std::shared_ptr<platform::display::Sprite>& ToolTip::get_tip() {
  auto& tip = tipSlot();
  if (!tip) {
    tip = std::make_shared<platform::display::Sprite>();
    tip->set_name("tooltip");
    tip->set_mouseEnabled(false);
    tip->set_mouseChildren(false);
  }
  return tip;
}

}  // namespace ui
