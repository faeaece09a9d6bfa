// The right column's palette cells: their size and rows by the number of colours and the height budget, and a
// click handing a cell's colour on.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "editor/sprite/PalettePanel.hpp"
#include "editor/sprite/Swatch.hpp"
#include "platform/events/MouseEvent.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/VBox.hpp"

namespace palette_panel_test {

using ui::imageeditor::Swatch;
using ui::imageeditor::v2::PalettePanel;

// Multiplying by 0x010101 puts i into red, green and blue alike, so the colours are distinct greys
// up to 256 of them. Beyond that the product spills over from one channel into the next.
std::vector<std::uint32_t> greys(std::size_t n) {
  std::vector<std::uint32_t> colors;
  for (std::size_t i = 0; i < n; ++i) colors.push_back(0xFF000000u | std::uint32_t(i * 0x010101));
  return colors;
}

// Up to 8 colours go in rows of two with cells of 58, more go in rows of three with cells of 36.
// The cell height is budget / rows - 6, cut to a whole number and kept between 1 and the cell
// width: 48 colours make 16 rows, and 310 / 16 - 6 = 13.375 gives 13.
TEST(PalettePanelTest, CellsShareTheBudgetAndNeverLoseTheirLastPixelRow) {
  struct Case {
    std::size_t colors;
    std::int32_t budget;
    double cellW;
    std::uint32_t cellH;
    std::vector<int> perRow;  // cells of each row
    double height;
  };
  const std::vector<int> threes16(16, 3);
  std::vector<int> rows45(44, 3);
  rows45.push_back(1);
  std::vector<int> rows52(51, 3);
  rows52.push_back(1);
  // The height is rows x cell height plus a gap of 6 above, between and below the rows: 4 x 58 + 5
  // x 6 = 262. No colours still give one empty row, 58 + 12 = 70. With cells held at one pixel the
  // panel outgrows its budget: 45 + 46 x 6 = 321.
  const Case cases[] = {
      {0, 310, 58, 58, {0}, 70},
      {8, 310, 58, 58, {2, 2, 2, 2}, 262},
      {9, 310, 36, 36, {3, 3, 3}, 132},
      {48, 310, 36, 13, threes16, 310},
      // 310 / 45 − 6 is under 1, 310 / 52 − 6 under 0: both keep a pixel.
      {133, 310, 36, 1, rows45, 45 + 46 * 6},
      {154, 310, 36, 1, rows52, 52 + 53 * 6},
  };
  for (const auto& c : cases) {
    auto panel = PalettePanel::create(nullptr, 10, 52, c.budget, nullptr);
    panel->populate(greys(c.colors));
    // The cell size is static, shared by all swatches, so it has to be read before another panel
    // is filled.
    EXPECT_EQ(Swatch::WIDTH, c.cellW) << c.colors;
    EXPECT_EQ(Swatch::HEIGHT, c.cellH) << c.colors;
    EXPECT_EQ(panel->get_width(), 132) << c.colors;
    EXPECT_EQ(panel->get_height(), c.height) << c.colors;
    ASSERT_TRUE(panel->rows);
    EXPECT_EQ(panel->rows->get_x(), 6);
    EXPECT_EQ(panel->rows->get_y(), 6);
    std::vector<int> perRow;
    for (int i = 0; i < panel->rows->get_numChildren(); ++i)
      perRow.push_back(std::static_pointer_cast<com::corvix::components::HBox>(panel->rows->getChildAt(i))->get_numChildren());
    EXPECT_EQ(perRow, c.perRow) << c.colors;
  }
}

TEST(PalettePanelTest, AClickedCellBecomesTheChoosersColourBeforeTheCallback) {
  std::vector<std::uint32_t> heard;
  // The check inside the callback proves the order: lastColor must already hold the colour when
  // the callback runs.
  auto panel = PalettePanel::create(nullptr, 0, 0, 310, [&](std::uint32_t color) {
    EXPECT_EQ(ui::ColorChooserEnhanced::lastColor, color);
    heard.push_back(color);
  });
  panel->populate({0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu});
  // Filled again: the earlier cells are gone, the new ones answer.
  panel->populate({0xFF112233u, 0xFF00FF00u});
  ASSERT_EQ(panel->rows->get_numChildren(), 1);
  // The new rows must be the last child, which puts them in front of the panel's other content.
  EXPECT_EQ(panel->content->getChildIndex(panel->rows), panel->content->get_numChildren() - 1);
  int rowsInPanel = 0;
  for (int i = 0; i < panel->content->get_numChildren(); ++i)
    rowsInPanel += std::dynamic_pointer_cast<com::corvix::components::VBox>(panel->content->getChildAt(i)) ? 1 : 0;
  EXPECT_EQ(rowsInPanel, 1) << "the earlier rows left the panel";
  const auto row = std::static_pointer_cast<com::corvix::components::HBox>(panel->rows->getChildAt(0));
  const auto cell = std::static_pointer_cast<Swatch>(row->getChildAt(0));
  EXPECT_EQ(static_cast<std::uint32_t>(cell->get_color()), 0xFF112233u);
  cell->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  // Exactly one entry, so a single click is reported once and the first filling left no second
  // report behind.
  EXPECT_EQ(heard, std::vector<std::uint32_t>{0xFF112233u});
}

}  // namespace palette_panel_test
