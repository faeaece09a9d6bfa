/*
 * Covers Vector2D: arithmetic that changes the vector in place, normalizing and rotating, repair
 * of NaN, and copying from sources that may be absent. The mutating calls return the vector
 * itself, so they chain. Comparison is exact, which is why some results are checked with equals()
 * and others with a tolerance. A null or empty source leaves the vector as it was.
 */
#include "base/math/Vector2D.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/dynamic/Reflect.hpp"
#include "platform/physics/Vec2.hpp"
#include "platform/system/Trace.hpp"

namespace vector_test {

using math::Vector2D;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Vector2D, ArithmeticChangesInPlaceAndChains) {
  Vector2D v(1, 2);
  // Step by step: (4, 6), (5, 7), (4, 6), (8, 12), (2, 3). The address check below shows that the
  // chain works on v itself and not on copies.
  Vector2D& r = v.add(Vector2D(3, 4)).addXY(1, 1).subtract(Vector2D(1, 1)).scale(2).scalarDivide(4);
  EXPECT_EQ(&r, &v);
  EXPECT_EQ(v.x, 2);
  EXPECT_EQ(v.y, 3);

  Vector2D out;
  // Unlike scale(), this writes to the second argument and returns that one, leaving v alone.
  EXPECT_EQ(&v.scaleInto(10, out), &out);
  EXPECT_EQ(out.x, 20);
  EXPECT_EQ(v.x, 2);  // unchanged
  EXPECT_EQ(v.dot(Vector2D(2, 1)), 7);

  Vector2D z(1, 1);
  z.scalarDivide(0);  // no guard: infinities
  EXPECT_TRUE(std::isinf(z.x));
}

TEST(Vector2D, NormalizeFlipEqualsRotate) {
  Vector2D zero;
  // A zero vector has no direction; it stays zero instead of becoming NaN through 0/0.
  zero.normalize();
  EXPECT_TRUE(zero.equals(Vector2D(0, 0)));
  Vector2D v(3, 4);
  EXPECT_EQ(v.get_mag(), 5);
  v.normalize();
  EXPECT_DOUBLE_EQ(v.x, 0.6);
  EXPECT_DOUBLE_EQ(v.y, 0.8);

  Vector2D f(0, 2);
  f.flip();
  // Negating 0 gives -0.0, which has its sign bit set yet compares equal to 0, so equals() still
  // holds.
  EXPECT_TRUE(std::signbit(f.x));
  EXPECT_TRUE(f.equals(Vector2D(0, -2)));
  EXPECT_FALSE(Vector2D(0.1 + 0.2, 0).equals(Vector2D(0.3, 0)));  // no tolerance

  Vector2D r(1, 0);
  r.rotate(M_PI / 2);
  // M_PI / 2 is not exactly a quarter turn in doubles, so its cosine is about 6.1e-17 and x does
  // not become exactly 0.
  EXPECT_NEAR(r.x, 6.1e-17, 1e-18);
  EXPECT_EQ(r.y, 1);
  EXPECT_DOUBLE_EQ(Vector2D(0, -1).get_angle(), -M_PI / 2);
  Vector2D d;
  d.fromRadians(M_PI);
  EXPECT_DOUBLE_EQ(d.x, -1);
}

TEST(Vector2D, ValidateRepairsNaN) {
  platform::system::TraceCapture cap;
  Vector2D bad(kNaN, kNaN);
  EXPECT_FALSE(bad.validate());
  // x is checked before y, with one message for each bad component, and each is replaced by 0. The
  // return value tells that a repair was made.
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"Error: Invalid vector found. 'x' is NaN",
                                                      "Error: Invalid vector found. 'y' is NaN"}));
  EXPECT_TRUE(bad.equals(Vector2D(0, 0)));
  cap.clear();
  // Only NaN counts as invalid: infinity passes, stays in place and traces nothing.
  Vector2D inf(kInf, 1);
  EXPECT_TRUE(inf.validate());
  EXPECT_TRUE(cap.records().empty());
  EXPECT_EQ(inf.x, kInf);
}

TEST(Vector2D, MissingArguments) {
  platform::system::TraceCapture cap;
  Vector2D v(1, 2);
  v.copy(std::shared_ptr<const Vector2D>());
  EXPECT_TRUE(cap.contains("ERROR - copy null vector"));
  EXPECT_TRUE(v.equals(Vector2D(1, 2)));
  v.fromPoint(std::nullopt);
  EXPECT_TRUE(v.equals(Vector2D(1, 2)));
  v.fromPoint(platform::geom::Point(5, 6));
  EXPECT_TRUE(v.equals(Vector2D(5, 6)));
  v.copy(std::make_shared<Vector2D>(7, 8));
  EXPECT_TRUE(v.equals(Vector2D(7, 8)));
  v.initFromNape(platform::physics::Vec2(9, 10));
  EXPECT_TRUE(v.equals(Vector2D(9, 10)));

  Vector2D o;
  EXPECT_EQ(o.distanceTo(Vector2D(3, 4)), 5);
  // The second argument is subtracted from the distance: 5 - 2 = 3. The result is not clamped, so
  // 10 gives -5.
  EXPECT_EQ(o.distanceTo(Vector2D(3, 4), 2), 3);
  EXPECT_EQ(o.distanceTo(Vector2D(3, 4), 10), -5);
  // A null target yields 0, which a caller cannot tell from standing exactly on the target.
  EXPECT_EQ(o.distanceTo(std::shared_ptr<const Vector2D>()), 0);
  EXPECT_EQ(o.distanceToPair(3, 4), 5);
}

TEST(Vector2D, TextConstantsAndNames) {
  EXPECT_EQ(Vector2D(1.5, -2).toString(), "[1.5, -2]");
  // Compared exactly. The constant agrees with pi / 180 to seven decimals, so putting a computed
  // quotient in its place would fail here.
  EXPECT_EQ(Vector2D::PI_OVER_180, 0.01745327778);
  EXPECT_TRUE(Vector2D::ORIGIN->equals(Vector2D(0, 0)));

  Vector2D v(3, 4);
  const auto& props = Vector2D::properties();
  // mag has no stored value of its own: it is worked out from x and y when read by name. Writing x
  // by name changes the member directly.
  EXPECT_EQ(props.get(v, "mag").asFloat(), 5);
  EXPECT_TRUE(props.set(v, "x", platform::Dynamic(7)));
  EXPECT_EQ(v.x, 7);
  EXPECT_FALSE(props.writable("angle"));
}

}  // namespace vector_test
