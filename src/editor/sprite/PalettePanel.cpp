/*
 * Shows a chosen palette as clickable colour cells and resizes itself to fit them. The factory
 * only stores the height budget and the callback; cells appear when populate runs, and each
 * further call replaces them. populate first writes the static cell size in Swatch, then wraps
 * rows with it, so the two steps must keep this order. Clicks reach clickHandler, which updates
 * the shared last colour before calling back.
 */
#include "editor/sprite/PalettePanel.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "editor/sprite/Swatch.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::imageeditor::v2 {

using com::corvix::components::HBox;
using com::corvix::components::VBox;
using ui::imageeditor::Swatch;

namespace {
// Exactly three small cells with their gaps: 3 × 36 + 4 × 6 = 132. Large cells add up to 64, 128,
// 192 in populate's running width, so the third one wraps.
constexpr double kPaletteWidth = 132;
constexpr std::size_t kPaletteFewColors = 8;
constexpr double kPaletteSmallCell = 36;
constexpr double kPaletteLargeCell = 58;
constexpr std::size_t kPalettePerRow = 3;

std::string paletteText(const std::vector<std::uint32_t>& colors) {
  std::string text = "[";
  for (std::size_t i = 0; i < colors.size(); ++i) {
    if (i) text += ",";
    // Printed as signed numbers: opaque white, 0xFFFFFFFF, comes out as -1.
    text += std::to_string(static_cast<std::int32_t>(colors[i]));
  }
  return text + "]";
}
}  // namespace

std::shared_ptr<PalettePanel> PalettePanel::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                   std::int32_t x, std::int32_t y, std::int32_t budget,
                                                   Callback callback) {
  auto panel = com::corvix::components::makeWidget<PalettePanel>(parent, x, y);
  panel->totalH = budget;
  panel->callback = std::move(callback);
  return panel;
}

PalettePanel::PalettePanel() : Panel(100, 100, nullptr, false) {}

void PalettePanel::populate(const std::vector<std::uint32_t>& colors) {
  TRACE("Palette Selected:" + paletteText(colors));
  if (colors.size() > kPaletteFewColors) {
    Swatch::WIDTH = kPaletteSmallCell;
    const double n = std::ceil(static_cast<double>(colors.size()) / kPalettePerRow);
    // Each row's share of the budget less one gap, capped at 36. With a budget of 200, 30 colours
    // make 10 rows of 20 - 6 = 14, while 9 colours make 3 rows whose share of 60 is cut to 36.
    const double fitted = std::trunc(std::min(kPaletteSmallCell, totalH / n - SPACING));
    // A long palette would get no height at all (or a negative one): every cell keeps one pixel row.
    Swatch::HEIGHT = static_cast<std::uint32_t>(std::max(1.0, fitted));
  } else {
    Swatch::WIDTH = kPaletteLargeCell;
    Swatch::HEIGHT = static_cast<std::uint32_t>(kPaletteLargeCell);
  }
  // Null on the first call. Later the old box is taken out of whichever container really holds it.
  if (rows) {
    rows->removeChildren();
    if (const auto holder = rows->get_parent()) holder->removeChild(rows);
  }
  // Starts at one, so an empty palette still gets the height of one row.
  std::int32_t lines = 1;
  // Must precede the loop, which wraps against get_width().
  set_width(kPaletteWidth);
  rows = VBox::create(nullptr, 0, 0);
  addChild(rows);
  auto row = HBox::create(rows, 0, 0);
  rows->set_spacing(SPACING);
  row->set_spacing(SPACING);
  rows->set_x(SPACING);
  rows->set_y(SPACING);
  const auto onClick = platform::events::Listener::method(this, &PalettePanel::clickHandler);
  double w = 0;
  for (const std::uint32_t color : colors) {
    w += SPACING + Swatch::WIDTH;
    if (w > get_width()) {
      row = HBox::create(rows, 0, 0);
      row->set_spacing(SPACING);
      w = SPACING + Swatch::WIDTH;
      ++lines;
    }
    auto cell = Swatch::create(static_cast<std::int32_t>(color));
    cell->addEventListener(platform::events::MouseEvent::CLICK, onClick);
    row->addChild(cell);
  }
  // One gap above each row and one below the last: three rows of 36 give 108 + 4 × 6 = 132.
  set_height(static_cast<double>(Swatch::HEIGHT) * lines + (lines + 1) * SPACING);
}

void PalettePanel::clickHandler(platform::events::MouseEvent& event) {
  // The listener sits on the cell itself, so the current target is the cell even when the click
  // landed on something inside it.
  const auto cell = event.currentTargetAs<Swatch>();
  if (!cell) return;
  const auto color = static_cast<std::uint32_t>(cell->get_color());
  ColorChooserEnhanced::lastColor = color;
  if (callback) callback(color);
}

}  // namespace ui::imageeditor::v2
