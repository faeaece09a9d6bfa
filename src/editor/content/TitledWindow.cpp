/*
 * Adds a heading and an OK button to a popup; buildTitled() must follow construction, since it
 * calls shared_from_this().
 */
#include "editor/content/TitledWindow.hpp"

#include "widgets/BitmapLabel.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

TitledWindow::TitledWindow(double width, double height, const std::string& title)
    : PopUp(width, height, title), heading_(title) {}

void TitledWindow::buildTitled() {
  auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  auto label = BitmapLabel::create(self, 16, 8, heading_);
  label->set_color(static_cast<std::uint32_t>(com::corvix::components::Style::BUTTON_HL));
  // The button ends 16 from the right edge, matching the heading's left inset, and 28 above the
  // bottom.
  addButton("OK", get_width() - 76, get_height() - 60, 60, 32, &TitledWindow::onOk);
}

void TitledWindow::onOk() { close(); }

}  // namespace ui
