/*
 * Lays colours out as clickable swatches and passes the clicked colour on. The factory stores the
 * callback, then builds the cells, each with a listener that leads to clickHandler. Cell sizes
 * come from Swatch's static WIDTH and HEIGHT, which the palette panel also sets, so the layout
 * follows their values at build time.
 */
#include "editor/sprite/Palette.hpp"

#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "editor/sprite/Swatch.hpp"
#include "platform/events/MouseEvent.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::imageeditor {

using com::corvix::components::HBox;

std::shared_ptr<Palette> Palette::create(const std::vector<std::int32_t>& colors, int width, Callback callback) {
  auto palette = std::make_shared<Palette>();
  palette->callback = std::move(callback);
  palette->build(colors, width);
  return palette;
}

void Palette::build(const std::vector<std::int32_t>& colors, int width) {
  constexpr int rows = 1;
  contents = com::corvix::components::Panel::create();
  contents->set_shadow(false);
  contents->set_width(width);
  // One row high, whatever follows: later rows lie below the background.
  contents->set_height(Swatch::HEIGHT * rows + (rows + 1) * SPACING);
  auto column = com::corvix::components::VBox::create(contents, SPACING, SPACING);
  column->set_spacing(SPACING);
  auto row = HBox::create(column);
  row->set_spacing(SPACING);
  double w = 0;
  for (const std::int32_t color : colors) {
    // The cell is counted before it is placed. With cells 36 wide and a width of 132 the sums run
    // 36, 72, 108, 144, so the fourth cell opens a new row and the sum restarts at 36.
    w += SPACING + Swatch::WIDTH;
    if (w > width) {
      row = HBox::create(column);
      row->set_spacing(SPACING);
      w = SPACING + Swatch::WIDTH;
    }
    auto swatch = Swatch::create(color);
    swatch->addEventListener(platform::events::MouseEvent::CLICK, platform::events::Listener::method(this, &Palette::clickHandler));
    row->addChild(swatch);
  }
  addChild(contents);
}

void Palette::clickHandler(platform::events::MouseEvent& event) {
  const auto swatch = event.targetAs<Swatch>();
  if (!swatch) return;
  const std::int32_t color = swatch->get_color();
  // Stored before the callback runs, so a callback that reads lastColor already finds the new
  // colour.
  ColorChooserEnhanced::lastColor = static_cast<std::uint32_t>(color);
  if (callback) callback(color);
}

}  // namespace ui::imageeditor
