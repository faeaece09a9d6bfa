// The sprite editor's pixel algorithms, by pixel tables: '#' the colour drawn, '.' transparent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/sprite/PixelOps.hpp"
#include "platform/display/BitmapData.hpp"

namespace {

namespace ops = ui::imageeditor::v2::pixelops;
using platform::display::BitmapData;
using PixelRows = std::vector<std::string>;

constexpr std::uint32_t kPixelInk = 0xFF112233;

std::shared_ptr<BitmapData> pixelBlank(int w, int h) { return std::make_shared<BitmapData>(w, h, true, 0); }

PixelRows pixelRows(const BitmapData& b, int fromX = 0, int toX = -1) {
  if (toX < 0) toX = b.get_width() - 1;
  PixelRows rows;
  for (int y = 0; y < b.get_height(); ++y) {
    std::string row;
    for (int x = fromX; x <= toX; ++x) {
      const std::uint32_t p = b.getPixel32(x, y);
      row += p == kPixelInk ? '#' : p == 0 ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(PixelOpsTest, MergeCompositesLikeThePicturesOwnCopy) {
  // Opaque, half transparent and empty pixels side by side, merged at offsets that cut every edge: the same
  // result as the picture's source-over copy of the whole buffer.
  auto buffer = pixelBlank(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const std::uint32_t kinds[] = {0, kPixelInk, 0x80FF0000, 0x40FFFFFF, 0xFF00FF00};
      buffer->setPixel32(x, y, kinds[(x * 3 + y) % 5]);
    }
  for (auto [dx, dy] : std::vector<std::pair<int, int>>{{0, 0}, {2, 1}, {-3, -2}, {6, 4}, {7, 0}, {-2000000000, 0}}) {
    auto merged = pixelBlank(7, 5);
    auto expected = pixelBlank(7, 5);
    for (auto* b : {&merged, &expected}) (*b)->fillRect({0, 0, 4, 5}, 0xFF0000FF);
    ops::merge(*merged, buffer, dx, dy);
    expected->copyPixels(buffer, expected->get_rect(), {double(dx), double(dy)}, nullptr, {}, true);
    EXPECT_EQ(merged->pixels(), expected->pixels()) << dx << "," << dy;
  }
  // A wide buffer, empty but for pixels on both sides of where it is skipped in stretches.
  auto wide = pixelBlank(150, 2);
  for (int x : {0, 63, 64, 65, 127, 128, 149}) wide->setPixel32(x, x % 2, x % 3 ? kPixelInk : 0x80FF0000);
  for (int dx : {0, 1, -1, 70}) {
    auto merged = pixelBlank(150, 2);
    auto expected = pixelBlank(150, 2);
    ops::merge(*merged, wide, dx, 0);
    expected->copyPixels(wide, expected->get_rect(), {double(dx), 0}, nullptr, {}, true);
    EXPECT_EQ(merged->pixels(), expected->pixels()) << "wide, " << dx;
  }
}

TEST(PixelOpsTest, PaintSquaresByBrushSizeAndSnap) {
  struct Case {
    int size;
    bool snap;
    int x, y;
    int from, to;  // the square's first and last column (and row); from > to: nothing
  };
  const Case cases[] = {
      {1, true, 5, 5, 5, 5},     {1, false, 5, 5, 5, 5},    {2, false, 5, 5, 4, 5}, {2, true, 5, 5, 4, 5},
      {3, false, 5, 5, 4, 6},    {3, true, 5, 5, 3, 5},     {4, false, 5, 5, 3, 6}, {4, true, 5, 5, 4, 7},
      {4, true, -1, -1, 1, 0},  // the snapped square is -4 … -1: off the picture
      {0, true, 5, 5, 5, 5},    // below 1: one pixel
  };
  for (const auto& c : cases) {
    auto b = pixelBlank(10, 10);
    platform::geom::Rectangle scratch;
    ops::paint(*b, c.x, c.y, kPixelInk, c.size, c.snap, scratch);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const bool inside = x >= c.from && x <= c.to && y >= c.from && y <= c.to;
        ASSERT_EQ(b->getPixel32(x, y), inside ? kPixelInk : 0u)
            << "size " << c.size << " snap " << c.snap << " at " << c.x << "," << c.y << ": pixel " << x << "," << y;
      }
  }
}

TEST(PixelOpsTest, BresenhamVisitsEachColumnOfTheLongAxisOnce) {
  using Pixels = std::vector<std::pair<int, int>>;
  struct Case {
    int x0, y0, x1, y1;
    Pixels visited;
  };
  const Case cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},  // walked from the left end
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},          // steep: stepped along y
      {2, 2, 2, 2, {{2, 2}}},
      {0, 0, 3, -3, {{0, 0}, {1, -1}, {2, -2}, {3, -3}}},
  };
  for (const auto& c : cases) {
    Pixels visited;
    ops::bresenham(c.x0, c.y0, c.x1, c.y1, [&](int x, int y) { visited.emplace_back(x, y); });
    EXPECT_EQ(visited, c.visited) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
  }
}

TEST(PixelOpsTest, StrokeMapFindsKeepsOrderAndReadsTextKeys) {
  ops::StrokeMap map;
  // Enough pixels, with negative ones, to grow the table several times.
  std::vector<std::pair<int, int>> added;
  for (int i = 0; i < 3000; ++i) added.emplace_back(i % 97 - 48, i / 97 - 15);
  for (auto [x, y] : added) {
    auto* r = map.add(x, y);
    ASSERT_NE(r, nullptr);
    r->c = std::uint32_t(x * 1000 + y);
  }
  EXPECT_EQ(map.add(added[5].first, added[5].second), nullptr);  // held already
  for (std::size_t i = 0; i < added.size(); i += 3) ASSERT_TRUE(map.erase(added[i].first, added[i].second));
  EXPECT_FALSE(map.erase(added[0].first, added[0].second));
  EXPECT_EQ(map.size(), 2000u);
  for (std::size_t i = 0; i < added.size(); ++i) {
    const auto* r = map.find(added[i].first, added[i].second);
    if (i % 3 == 0) {
      EXPECT_EQ(r, nullptr);
    } else {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->c, std::uint32_t(added[i].first * 1000 + added[i].second));
    }
  }
  // Erased and painted anew: last in the order.
  map.add(added[0].first, added[0].second);
  for (int i = 0; i < 2000; ++i) map.add(1000 + i, 0);  // more growth after erasing
  const auto pixels = map.pixels();
  ASSERT_EQ(pixels.size(), 4001u);
  EXPECT_EQ(pixels[0].x, added[1].first);
  EXPECT_EQ(pixels[1999].x, added[2999].first);
  EXPECT_EQ(std::make_pair(pixels[2000].x, pixels[2000].y), added[0]);
  EXPECT_EQ(pixels[4000].x, 2999);

  EXPECT_EQ(ops::StrokeMap::toKey(3, 5), "3,5");
  EXPECT_EQ(ops::StrokeMap::toKey(-1, 0), "-1,0");
  EXPECT_EQ(map.count("-47,-15"), 1u);
  EXPECT_EQ(map.count("-45,-15"), 0u);  // erased
  for (const char* bad : {"", "1", "1,", ",1", "a,b", "1,2,3", "1;2", "99999999999,0"})
    EXPECT_EQ(map.count(bad), 0u) << bad;
}

TEST(PixelOpsTest, StrokePaintsEachPixelOnceAndKeepsItsFirstColour) {
  auto b = pixelBlank(6, 6);
  b->setPixel32(2, 0, 0xFF0000FF);
  ops::StrokeMap path;
  platform::geom::Rectangle scratch;
  EXPECT_TRUE(ops::strokeSegment(*b, path, 0, 0, 4, 0, kPixelInk, 1, true, scratch));
  EXPECT_FALSE(ops::strokeSegment(*b, path, 4, 0, 4, 0, kPixelInk, 1, true, scratch));  // a click on a held pixel
  // Back over the same row in another colour: nothing painted, the first colour before stays recorded.
  EXPECT_TRUE(ops::strokeSegment(*b, path, 4, 0, 0, 0, 0xFF00FF00, 1, true, scratch));
  EXPECT_EQ(pixelRows(*b)[0], "#####.");
  ASSERT_NE(path.find(2, 0), nullptr);
  EXPECT_EQ(path.find(2, 0)->p, 0xFF0000FFu);
  EXPECT_EQ(path.size(), 5u);
}

TEST(PixelOpsTest, CornerPassRemovesStaircaseCornersAtTheBrushDistance) {
  // Size 2 steps of two pixels: (0,0) → (2,0) → (2,2) leaves (2,0) a corner at distance 2.
  auto b = pixelBlank(8, 8);
  b->fillRect(b->get_rect(), 0xFF808080);
  ops::StrokeMap path;
  platform::geom::Rectangle scratch;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {2, 0}, {2, 2}}) {
    auto* r = path.add(x, y);
    *r = {kPixelInk, 0xFF808080, 2, x, y};
    ops::paint(*b, x, y, kPixelInk, 2, false, scratch);
  }
  ops::cornerPass(*b, path, false, scratch);
  EXPECT_EQ(path.size(), 2u);
  EXPECT_FALSE(path.contains(2, 0));
  // The whole square of the corner is back to grey, the ends' squares stay.
  EXPECT_EQ(b->getPixel32(1, 0), 0xFF808080u);
  EXPECT_EQ(b->getPixel32(2, 0), 0xFF808080u);
  EXPECT_EQ(b->getPixel32(0, 0), kPixelInk);
  EXPECT_EQ(b->getPixel32(2, 2), kPixelInk);
}

TEST(PixelOpsTest, RectangleOutlinesAndFills) {
  struct Case {
    int x0, y0, x1, y1;
    bool fill;
    PixelRows rows;
  };
  const Case cases[] = {
      {2, 2, 2, 5, false, {"......", "......", "..#...", "..#...", "..#...", "..#..."}},
      {4, 3, 1, 1, false, {"......", ".####.", ".#..#.", ".####.", "......", "......"}},
      {1, 1, 4, 4, true, {"......", ".####.", ".####.", ".####.", ".####.", "......"}},
      // The middle of a 2 × 2 box is on the outline: the fill adds nothing.
      {0, 0, 1, 1, true, {"##....", "##....", "......", "......", "......", "......"}},
  };
  for (const auto& c : cases) {
    auto b = pixelBlank(6, 6);
    platform::geom::Rectangle scratch;
    ops::rectangle(*b, c.x0, c.y0, c.x1, c.y1, kPixelInk, 1, c.fill, true, scratch);
    EXPECT_EQ(pixelRows(*b), c.rows) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
  }
}

TEST(PixelOpsTest, ThinEllipsesTouchEveryEdgeOfTheirBox) {
  struct Case {
    int x0, y0, x1, y1, w, h;
    PixelRows rows;
  };
  const Case cases[] = {
      {0, 0, 4, 2, 5, 3, {".###.", "#...#", ".###."}},
      {0, 0, 3, 3, 4, 4, {".##.", "#..#", "#..#", ".##."}},
      {0, 0, 0, 4, 1, 5, {"#", "#", ".", "#", "#"}},
  };
  for (const auto& c : cases) {
    auto b = pixelBlank(c.w, c.h);
    platform::geom::Rectangle scratch;
    EXPECT_FALSE(ops::ellipse(*b, c.x0, c.y0, c.x1, c.y1, kPixelInk, 1, false, true, scratch));
    EXPECT_EQ(pixelRows(*b), c.rows) << c.x1 << " x " << c.y1;
  }
}

TEST(PixelOpsTest, EllipseReachingPastTheLeftEdgeKeepsItsShape) {
  // A box from x -2 to 1 and the same box moved to 18 … 21: the columns they show must match. With a
  // remainder of -1 for the negative odd sum the first box's left half lands two columns off.
  for (int size : {1, 2}) {
    auto shifted = pixelBlank(2, 8);
    auto whole = pixelBlank(22, 8);
    platform::geom::Rectangle scratch;
    ops::ellipse(*shifted, -2, 0, 1, 7, kPixelInk, size, false, false, scratch);
    ops::ellipse(*whole, 18, 0, 21, 7, kPixelInk, size, false, false, scratch);
    EXPECT_EQ(pixelRows(*shifted), pixelRows(*whole, 20, 21)) << "size " << size;
  }
}

TEST(PixelOpsTest, EllipseFillsAndThickOutlines) {
  platform::geom::Rectangle scratch;
  {
    auto b = pixelBlank(9, 9);
    EXPECT_TRUE(ops::ellipse(*b, 0, 0, 8, 8, kPixelInk, 1, true, true, scratch));
    EXPECT_EQ(b->getPixel32(4, 4), kPixelInk);
    EXPECT_EQ(b->getPixel32(0, 0), 0u);  // the flood stayed inside
  }
  {
    // Too narrow to fill: the flood would leak out of the outline.
    auto b = pixelBlank(9, 9);
    EXPECT_FALSE(ops::ellipse(*b, 0, 0, 1, 5, kPixelInk, 1, true, true, scratch));
    EXPECT_EQ(b->getPixel32(4, 4), 0u);
  }
  {
    // Thick: a ring, reaching the box's top edge, hollow in the middle.
    auto b = pixelBlank(21, 21);
    ops::ellipse(*b, 0, 0, 20, 20, kPixelInk, 2, false, false, scratch);
    EXPECT_EQ(b->getPixel32(10, 0), kPixelInk);
    EXPECT_EQ(b->getPixel32(10, 10), 0u);
    ops::ellipse(*b, 0, 0, 20, 20, kPixelInk, 2, true, false, scratch);
    EXPECT_EQ(b->getPixel32(10, 10), kPixelInk);
  }
  {
    // Thick and small: filled whole.
    auto b = pixelBlank(5, 5);
    ops::ellipse(*b, 0, 0, 4, 4, kPixelInk, 2, false, false, scratch);
    EXPECT_EQ(b->getPixel32(2, 2), kPixelInk);
  }
  {
    auto b = pixelBlank(8, 8);
    ops::ellipse(*b, 3, 0, 3, 6, kPixelInk, 2, true, false, scratch);  // thick, no width
    EXPECT_EQ(pixelRows(*b), PixelRows(8, "........"));
  }
}

TEST(PixelOpsTest, HugeShapesCostNoMoreThanThePicture) {
  // Boxes two billion pixels wide around a small picture: walked only where they can reach it.
  platform::geom::Rectangle scratch;
  auto b = pixelBlank(16, 16);
  const int far = 2000000000;
  ops::rectangle(*b, -far, -far, far, far, kPixelInk, 1, false, true, scratch);
  EXPECT_EQ(pixelRows(*b), PixelRows(16, "................"));
  ops::rectangle(*b, -far, 3, far, 3, kPixelInk, 4, false, true, scratch);
  EXPECT_EQ(b->getPixel32(8, 3), kPixelInk);
  ops::ellipse(*b, -far, -far, far, far, kPixelInk, 1, false, true, scratch);
  ops::ellipse(*b, -far, -far, far, far, kPixelInk, 8, true, true, scratch);
  ops::ellipse(*b, -far, 0, far, 15, kPixelInk, 8, false, true, scratch);
  EXPECT_FALSE(ops::withinReach(0, 0, far, 0, 16, 16));
  EXPECT_TRUE(ops::withinReach(-ops::kReach, 0, 16 + ops::kReach, 16, 16, 16));
}

}  // namespace
