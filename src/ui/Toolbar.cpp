#include "ui/Toolbar.hpp"

#include "app/RunState.hpp"
#include "com/corvix/components/Style.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/system/Resets.hpp"
#include "ui/IconButton.hpp"
#include "ui/PopUp.hpp"

namespace ui {

using com::corvix::components::Style;

bool Toolbar::closingAllPopups = false;

namespace {
const platform::system::ResetRegistration resetOfToolbar{"ui::Toolbar", [] { Toolbar::closingAllPopups = false; }};
}  // namespace

Toolbar::Toolbar() {
  blueXform.set_color(static_cast<std::uint32_t>(Style::HIGHLIGHT1));
  greenXform.set_color(static_cast<std::uint32_t>(Style::GREEN));
}

void Toolbar::toggleMode(bool editing) {
  editing_ = editing;
  set_visible(editing);
}

void Toolbar::updateLayout() {
  set_x(0);
  set_y(0);
  auto& g = get_graphics();
  g.clear();
  g.beginFill(static_cast<std::uint32_t>(Style::toolbarColor));
  g.drawRect(0, 0, RunState::WIDTH, 40);
  g.endFill();
  if (currentPop) currentPop->updateLayout();
}

bool Toolbar::activateButton(const std::shared_ptr<IconButton>& button) {
  if (button && button->get_tag() == 1) {
    activateButton(nullptr);
    return false;
  }
  closingAllPopups = true;
  // A pop-up on the grid clears currentPop and calls back here with none while it closes.
  if (const auto pop = currentPop) {
    pop->close();
    // A pop-up elsewhere than on the grid is not cleared by its close; it is closed all the same.
    if (currentPop == pop) currentPop = nullptr;
  }
  closingAllPopups = false;
  const platform::geom::ColorTransform normal =
      Style::ICON_COLOR_XFORM ? *Style::ICON_COLOR_XFORM : platform::geom::ColorTransform();
  for (const auto* slot : {&libraryBtn, &settingsBtn, &levelsBtn, &layersBtn, &okBtn}) {
    const auto& b = *slot;
    if (!b) continue;
    const bool active = b == button;
    if (b->icon) b->icon->set_colorTransform(active ? (b == okBtn ? greenXform : blueXform) : normal);
    b->set_selected(active);
    b->set_tag(active ? 1 : 0);
  }
  return true;
}

}  // namespace ui
