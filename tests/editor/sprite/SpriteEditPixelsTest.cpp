// The window's quarter turn and mirrors as pixel tables: where each pixel of a small picture lands.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/sprite/SpriteEditPixels.hpp"
#include "platform/display/BitmapData.hpp"

namespace sprite_edit_pixels_test {

using platform::display::BitmapData;
namespace px = ui::imageeditor::v2::spriteeditpixels;

// Rows of the picture, each pixel its own value (1 … n), opaque.
std::shared_ptr<BitmapData> picture(const std::vector<std::vector<std::uint32_t>>& rows) {
  // The width comes from the first row alone, so a table needs at least one row, and rows of equal
  // length to fill the picture exactly.
  auto out = std::make_shared<BitmapData>(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), true, 0);
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      out->setPixel32(static_cast<int>(x), static_cast<int>(y), 0xFF000000u | rows[y][x]);
  return out;
}

// Alpha is masked off, so the 0xFF000001 that picture() writes reads back as 1 and the tables can
// be compared directly.
std::vector<std::vector<std::uint32_t>> rowsOf(const BitmapData& data) {
  std::vector<std::vector<std::uint32_t>> rows(static_cast<std::size_t>(data.get_height()));
  for (int y = 0; y < data.get_height(); ++y)
    for (int x = 0; x < data.get_width(); ++x) rows[static_cast<std::size_t>(y)].push_back(data.getPixel32(x, y) & 0xFFFFFF);
  return rows;
}

TEST(SpriteEditPixelsTest, AQuarterTurnIsClockwiseAndFourGiveThePictureBack) {
  const auto source = picture({{1, 2, 3}, {4, 5, 6}});
  BitmapData turned(2, 3, true, 0);
  ASSERT_TRUE(px::quarterTurn(*source, turned));
  // In a source of height h, pixel (x, y) lands at (h - 1 - y, x): 4 at (0, 1) goes to (0, 0), and
  // 1 at (0, 0) goes to (1, 0).
  EXPECT_EQ(rowsOf(turned), (std::vector<std::vector<std::uint32_t>>{{4, 1}, {5, 2}, {6, 3}}));
  BitmapData wrong(3, 2, true, 0);
  EXPECT_FALSE(px::quarterTurn(*source, wrong)) << "a destination of the unturned size";
  // A refused turn leaves the destination as it was, still filled with 0.
  EXPECT_EQ(wrong.getPixel32(0, 0), 0u);

  const auto square = picture({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  BitmapData a(3, 3, true, 0), b(3, 3, true, 0);
  px::quarterTurn(*square, a);
  EXPECT_EQ(rowsOf(a), (std::vector<std::vector<std::uint32_t>>{{7, 4, 1}, {8, 5, 2}, {9, 6, 3}}));
  // One turn is already in a; these calls put two in b, three in a and four in b, so source and
  // destination are never the same picture.
  px::quarterTurn(a, b);
  px::quarterTurn(b, a);
  px::quarterTurn(a, b);
  EXPECT_EQ(rowsOf(b), rowsOf(*square));
}

TEST(SpriteEditPixelsTest, MirrorsSwapColumnsOrRows) {
  const auto source = picture({{1, 2, 3}, {4, 5, 6}});
  BitmapData out(3, 2, true, 0);
  ASSERT_TRUE(px::mirror(*source, out, true));
  EXPECT_EQ(rowsOf(out), (std::vector<std::vector<std::uint32_t>>{{3, 2, 1}, {6, 5, 4}}));
  ASSERT_TRUE(px::mirror(*source, out, false));
  // The destination still holds the mirrored columns, so this also shows that a second call
  // overwrites the earlier pixels.
  EXPECT_EQ(rowsOf(out), (std::vector<std::vector<std::uint32_t>>{{4, 5, 6}, {1, 2, 3}}));
  BitmapData wrong(2, 3, true, 0);
  EXPECT_FALSE(px::mirror(*source, wrong, true));
}

}  // namespace sprite_edit_pixels_test
