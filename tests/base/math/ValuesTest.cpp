/*
 * Pins the edge behaviour of the small numeric helpers: Size, Bounds, Fast and GridUtils. Much of
 * it concerns inputs where a rewrite could easily differ, such as NaN, negative zero, the least
 * integer, halves and zero divisors. The grid functions trace a message and return a fallback for
 * a zero divisor instead of dividing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/math/Bounds.hpp"
#include "base/math/Fast.hpp"
#include "base/math/GridUtils.hpp"
#include "base/math/Size.hpp"
#include "platform/dynamic/Reflect.hpp"
#include "platform/system/Trace.hpp"

namespace {

using math::Fast;
using math::GridUtils;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// x and w name one value, y and h the other, so a write through either name, or by property name,
// is visible through its twin.
TEST(Size, AliasesAndText) {
  math::Size s;
  EXPECT_EQ(s.set_x(5), 5);
  EXPECT_EQ(s.get_w(), 5);
  EXPECT_TRUE(s.equals(5, 0));
  s.set_h(3);
  EXPECT_EQ(s.get_y(), 3);
  EXPECT_EQ(math::Size().toString(), "[Size] w:0 h:0");
  EXPECT_TRUE(math::Size::properties().set(s, "y", platform::Dynamic(9)));
  EXPECT_EQ(s.get_h(), 9);
}

TEST(Bounds, ScaleAboutTheCentre) {
  math::Bounds b(0, 0, 10, 10);
  // The centre (5, 5) stays fixed and the half-width 5 doubles to 10, giving -5 to 15. Zero
  // collapses the box onto its centre, and a negative factor swaps the edges without reordering
  // them.
  b.scale(2);
  EXPECT_EQ(b.toString(), "[Bounds] left:-5 top:-5 right:15 bottom:15");
  math::Bounds c(0, 0, 10, 10);
  c.scale(0);
  EXPECT_EQ(c.toString(), "[Bounds] left:5 top:5 right:5 bottom:5");
  math::Bounds inverted(0, 0, 10, 10);
  inverted.scale(-1);
  EXPECT_EQ(inverted.get_left(), 10);
  EXPECT_EQ(inverted.get_right(), 0);

  // Boxes of different size both equal (0, 0): these right and bottom edges do not affect the
  // comparison.
  EXPECT_TRUE(math::Bounds(0, 0, 10, 10).equals(0, 0));
  EXPECT_TRUE(math::Bounds(0, 0, 3, 7).equals(0, 0));
  EXPECT_EQ(math::Bounds().toString(), "[Bounds] left:0 top:0 right:0 bottom:0");
  math::Bounds u;
  u.update(1, 2, 3, 4);
  EXPECT_EQ(math::Bounds::properties().get(u, "bottom").asFloat(), 4);
}

TEST(Fast, Helpers) {
  // Cuts towards zero, so -1.5 gives -1 where std::floor would give -2.
  EXPECT_EQ(Fast::fastFloor(-1.5), -1);
  EXPECT_EQ(Fast::fastFloor(1.9), 1);
  EXPECT_EQ(Fast::fastFloor(4294967296.0 + 7), 7);  // low 32 bits beyond the range
  EXPECT_EQ(Fast::sign(-0.0), 0);
  EXPECT_EQ(Fast::sign(kNaN), 0);
  EXPECT_EQ(Fast::sign(-3), -1);
  // The tolerance is inclusive: a difference of exactly 0.5 passes. With NaN the comparison is
  // false, whatever the tolerance.
  EXPECT_TRUE(Fast::similar(1, 1.5, 0.5));
  EXPECT_FALSE(Fast::similar(kNaN, 1, 10));
  // The order of the arguments matters with NaN: the comparison fails and the second argument is
  // returned. std::fmax would give 1 both times.
  EXPECT_TRUE(std::isnan(Fast::max_Float(1, kNaN)));
  EXPECT_EQ(Fast::max_Float(kNaN, 1), 1);
  // The least 32-bit integer has no positive counterpart, so the result stays negative.
  EXPECT_EQ(Fast::fastAbs(Fast::INT_MIN_VALUE), Fast::INT_MIN_VALUE);
  EXPECT_EQ(Fast::fastAbs(-7), 7);
  EXPECT_EQ(Fast::max_Int(3, -4), 3);
  EXPECT_EQ(Fast::min_Int(3, -4), -4);
  EXPECT_EQ(Fast::toDegrees(Fast::PI), 180);
  EXPECT_EQ(Fast::toRadians(180), Fast::PI);
  EXPECT_EQ(Fast::FLOAT_MIN, -1.79769313486231e+308);
}

TEST(GridUtils, CalcGrid) {
  struct Case {
    int n, x, y;
  };
  // The results fit columns as the square root rounded up and then as many rows as needed: 5 gives
  // 3 columns and 2 rows. A negative count gives an empty grid.
  for (const Case c : {Case{0, 0, 0}, Case{2, 2, 1}, Case{5, 3, 2}, Case{7, 3, 3}, Case{16, 4, 4}, Case{-4, 0, 0}}) {
    auto p = GridUtils::calcGrid(c.n);
    EXPECT_EQ(p.x, c.x) << c.n;
    EXPECT_EQ(p.y, c.y) << c.n;
  }
  for (int n = 0; n < 200; ++n) {
    auto p = GridUtils::calcGrid(n);
    EXPECT_GE(p.x * p.y, n);
  }
}

TEST(GridUtils, GridPosAndSnap) {
  EXPECT_EQ(GridUtils::gridPos(5, 3), platform::geom::Point(2, 1));
  // Remainder and quotient cut towards zero, so -1 lands in column -1 of row 0. The next case has
  // a quotient beyond int and expects it to wrap.
  EXPECT_EQ(GridUtils::gridPos(-1, 3), platform::geom::Point(-1, 0));
  EXPECT_EQ(GridUtils::gridPos(Fast::INT_MIN_VALUE, -1), platform::geom::Point(0, Fast::INT_MIN_VALUE));
  struct Case {
    int value, step, expected;
  };
  // Halves round upwards, also below zero: 48/32 = 1.5 gives 64, while -16/32 = -0.5 gives 0 and
  // -17 falls to -32.
  for (const Case c : {Case{16, 32, 32}, Case{15, 32, 0}, Case{48, 32, 64}, Case{-16, 32, 0}, Case{-17, 32, -32}})
    EXPECT_EQ(GridUtils::snapTo(c.value, c.step), c.expected) << c.value << "/" << c.step;
}

TEST(GridUtils, ZeroDivisorIsRefused) {
  platform::system::TraceCapture cap;
  EXPECT_EQ(GridUtils::gridPos(5, 0), platform::geom::Point(0, 0));
  EXPECT_TRUE(cap.contains("gridPos needs at least one column"));
  // Without a step the value comes back unsnapped, whereas gridPos falls back to the origin.
  EXPECT_EQ(GridUtils::snapTo(17, 0), 17);
  EXPECT_TRUE(cap.contains("snapTo needs a non-zero step"));
}

}  // namespace
