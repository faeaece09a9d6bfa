// The area a picture records as changed since a version: each writing operation widens it by what it
// touched, cut to the picture; a consumer older than the record gets the whole picture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/BitmapData.hpp"
#include "platform/display/ColorMatrixFilter.hpp"
#include "platform/geom/Matrix.hpp"

namespace bitmap_changes_test {

using platform::display::BitmapData;
using platform::display::BitmapDataPtr;
using platform::display::ColorMatrixFilter;
using platform::geom::ColorTransform;
using platform::geom::Matrix;
using platform::geom::Point;
using platform::geom::Rectangle;
namespace channel = platform::display::BitmapDataChannel;

// Areas are compared as text so that a failure shows both rectangles. The casts cut off any
// fraction, so the comparison is between whole numbers only.
std::string text(const Rectangle& r) {
  return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " + std::to_string(int(r.width)) +
         ", " + std::to_string(int(r.height)) + ")";
}

// One operation and the area it must leave in the record. An empty `expected` also demands that
// the version stays as it was.
struct ChangeCase {
  const char* name;
  std::function<void(const BitmapDataPtr&)> change;  // on a 16 × 16 picture, clear but for a column at x = 5
  Rectangle expected;
};

TEST(BitmapDataChanges, EachOperationRecordsWhatItTouchedCutToThePicture) {
  // The lambdas below hold this by reference, so it has to outlive the loop that runs them.
  auto small = std::make_shared<BitmapData>(4, 4, true, 0xFF112233);
  // The areas follow from cutting, to the source as well as to the target. fillRect({-5, -5, 8,
  // 9}) spans x -5 to 3 and y -5 to 4, which leaves (0, 0, 3, 4). The threshold rectangle {2, 2,
  // 3, 3} reaches past the 4 × 4 source, so just 2 × 2 is touched. scroll(2, 0) leaves columns 0
  // and 1 alone. mutablePixels() without an area counts as the whole picture, even though a single
  // pixel is written.
  const std::vector<ChangeCase> cases = {
      {"nothing written", [](const BitmapDataPtr&) {}, {}},
      {"a read", [](const BitmapDataPtr& bd) { (void)bd->getPixel32(3, 3); }, {}},
      {"setPixel32", [](const BitmapDataPtr& bd) { bd->setPixel32(3, 4, 0xFF00FF00); }, {3, 4, 1, 1}},
      {"setPixel32 outside", [](const BitmapDataPtr& bd) { bd->setPixel32(-1, 2, 0xFF00FF00); }, {}},
      {"setPixel at the last corner", [](const BitmapDataPtr& bd) { bd->setPixel(15, 15, 0x123456); },
       {15, 15, 1, 1}},
      {"two pixels",
       [](const BitmapDataPtr& bd) {
         // The record is one rectangle round both pixels: x 1 to 5 and y 1 to 7 give 5 × 7,
         // untouched pixels included.
         bd->setPixel32(1, 1, 0xFF00FF00);
         bd->setPixel32(5, 7, 0xFF00FF00);
       },
       {1, 1, 5, 7}},
      {"fillRect over the top left", [](const BitmapDataPtr& bd) { bd->fillRect({-5, -5, 8, 9}, 0xFFFF0000); },
       {0, 0, 3, 4}},
      {"fillRect past the right, fractional",
       [](const BitmapDataPtr& bd) { bd->fillRect({10.5, 2, 20, 1}, 0xFFFF0000); }, {10, 2, 6, 1}},
      {"fillRect wholly outside", [](const BitmapDataPtr& bd) { bd->fillRect({20, 20, 4, 4}, 0xFFFF0000); }, {}},
      {"copyPixels over the top right",
       [&](const BitmapDataPtr& bd) { bd->copyPixels(small, {0, 0, 4, 4}, Point(14, -2)); }, {14, 0, 2, 2}},
      {"copyPixels merged",
       [&](const BitmapDataPtr& bd) { bd->copyPixels(small, {1, 1, 2, 2}, Point(6, 6), nullptr, {}, true); },
       {6, 6, 2, 2}},
      {"draw a picture",
       [&](const BitmapDataPtr& bd) {
         Matrix m;
         m.translate(3, 3);
         bd->draw(small, m);
       },
       {3, 3, 4, 4}},
      {"floodFill left of the column", [](const BitmapDataPtr& bd) { bd->floodFill(0, 0, 0xFF0000FF); },
       {0, 0, 5, 16}},
      {"scroll right", [](const BitmapDataPtr& bd) { bd->scroll(2, 0); }, {2, 0, 14, 16}},
      {"scroll up and left", [](const BitmapDataPtr& bd) { bd->scroll(-3, -1); }, {0, 0, 13, 15}},
      {"colorTransform", [](const BitmapDataPtr& bd) { bd->colorTransform({4, 4, 100, 2}, ColorTransform()); },
       {4, 4, 12, 2}},
      {"threshold",
       [&](const BitmapDataPtr& bd) { bd->threshold(small, {2, 2, 3, 3}, Point(0, 0), "==", 0, 0xFFFFFFFF); },
       {0, 0, 2, 2}},
      {"copyChannel at the last corner",
       [&](const BitmapDataPtr& bd) { bd->copyChannel(small, {0, 0, 2, 2}, Point(15, 15), channel::RED, channel::ALPHA); },
       {15, 15, 1, 1}},
      {"applyFilter with a colour matrix",
       [&](const BitmapDataPtr& bd) {
         bd->applyFilter(small, {0, 0, 4, 4}, Point(1, 1), std::make_shared<ColorMatrixFilter>());
       },
       {1, 1, 4, 4}},
      {"mutablePixels", [](const BitmapDataPtr& bd) { bd->mutablePixels()[0] = 1; }, {0, 0, 16, 16}},
      {"mutablePixels naming an area",
       [](const BitmapDataPtr& bd) { bd->mutablePixels({2, 3, 4, 5})[3 * 16 + 2] = 0xFF000000; }, {2, 3, 4, 5}},
      {"markChanged", [](const BitmapDataPtr& bd) { bd->markChanged(); }, {0, 0, 16, 16}},
      {"markChanged of an area past the bottom left", [](const BitmapDataPtr& bd) { bd->markChanged({-2, 14, 5, 5}); },
       {0, 14, 3, 2}},
  };
  for (const auto& c : cases) {
    auto bd = std::make_shared<BitmapData>(16, 16, true, 0);
    // The column stops the flood fill, which therefore covers x 0 to 4, five columns wide.
    bd->fillRect({5, 0, 1, 16}, 0xFF808080);
    // Settling puts the base of the record after the column. Without it the column's area would be
    // joined to the area of every case that writes.
    bd->settleChanges();
    const auto before = bd->get_version();
    c.change(bd);
    EXPECT_EQ(text(bd->changedSince(before)), text(c.expected)) << c.name;
    // The version must move exactly when something was touched, since a consumer may compare
    // versions alone to see whether it is up to date.
    EXPECT_EQ(bd->get_version() != before, !c.expected.isEmpty()) << c.name;
  }
}

TEST(BitmapDataChanges, TheRecordReachesBackToItsBaseOnly) {
  BitmapData bd(32, 32, true, 0);
  const auto made = bd.get_version();
  bd.setPixel32(1, 1, 0xFFFFFFFF);
  // Never settled: the record goes back to the start.
  EXPECT_EQ(text(bd.changedSince(made)), text({1, 1, 1, 1}));

  // This empties the record and moves its base to the present version, so `made` is now older than
  // anything the record can answer for.
  bd.settleChanges();
  const auto settled = bd.get_version();
  EXPECT_TRUE(bd.changedSince(settled).isEmpty());
  bd.setPixel32(10, 20, 0xFFFFFFFF);
  const auto middle = bd.get_version();
  // Joined with the pixel at (10, 20), this spans x 2 to 11 and y 4 to 21, hence (2, 4, 9, 17).
  bd.fillRect({2, 4, 2, 2}, 0xFFFFFFFF);
  // Changes since the base add up; a consumer between them gets all of them (more than it needs, never less).
  EXPECT_EQ(text(bd.changedSince(settled)), text({2, 4, 9, 17}));
  // A consumer at `middle` already has the pixel at (10, 20) but is given it again, because the
  // record keeps one joined area and not a history.
  EXPECT_EQ(text(bd.changedSince(middle)), text({2, 4, 9, 17}));
  // Older than the base, or a version the picture never had: the whole picture.
  EXPECT_EQ(text(bd.changedSince(made)), text(bd.get_rect()));
  EXPECT_EQ(text(bd.changedSince(bd.get_version() + 5)), text(bd.get_rect()));
  // The present version gives an empty area even though the record has not been settled since the
  // last writes.
  EXPECT_TRUE(bd.changedSince(bd.get_version()).isEmpty());
}

TEST(BitmapDataChanges, ACloneCopiesThePixelsAndStartsItsOwnRecord) {
  BitmapData bd(40, 30, false, 0xFF102030);
  // The last pixel differs from the fill, so a copy that merely repeated the fill or missed the
  // end would not compare equal.
  bd.setPixel32(39, 29, 0xFFABCDEF);
  auto copy = bd.clone();
  ASSERT_EQ(copy->get_width(), 40);
  ASSERT_EQ(copy->get_height(), 30);
  EXPECT_FALSE(copy->get_transparent());
  EXPECT_EQ(copy->pixels(), bd.pixels());
  EXPECT_TRUE(copy->changedSince(copy->get_version()).isEmpty());
}

}  // namespace bitmap_changes_test
