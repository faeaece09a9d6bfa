#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/display/Shape.hpp"
#include "platform/display/Tile.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/geom/ScaleRotation.hpp"

using namespace platform::geom;

namespace {
void expectPoint(const Point& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}
}  // namespace

TEST(GeomPoint, ArithmeticAndHelpers) {
  Point a(3, 4);
  EXPECT_DOUBLE_EQ(a.get_length(), 5);
  EXPECT_DOUBLE_EQ(Point::distance(a, Point(0, 0)), 5);
  expectPoint(a.add(Point(1, 1)), 4, 5);
  expectPoint(a.subtract(Point(1, 1)), 2, 3);
  // interpolate: f = 1 is the first point, f = 0 the second.
  expectPoint(Point::interpolate(Point(10, 0), Point(0, 10), 1), 10, 0);
  expectPoint(Point::interpolate(Point(10, 0), Point(0, 10), 0.25), 2.5, 7.5);
  expectPoint(Point::polar(2, M_PI / 2), 0, 2);

  Point n(3, 4);
  n.normalize(10);
  expectPoint(n, 6, 8);
  Point zero;
  zero.normalize(1);  // stays zero, no NaN
  expectPoint(zero, 0, 0);
}

TEST(GeomRectangle, UnionIntersectionAndContainment) {
  Rectangle a(0, 0, 10, 10), b(5, 5, 10, 10), empty;
  EXPECT_EQ(a.union_(b), Rectangle(0, 0, 15, 15));
  EXPECT_EQ(a.union_(empty), a);
  EXPECT_EQ(empty.union_(b), b);
  EXPECT_EQ(a.intersection(b), Rectangle(5, 5, 5, 5));
  EXPECT_TRUE(a.intersects(b));
  // Touching edges share no area.
  EXPECT_FALSE(a.intersects(Rectangle(10, 0, 5, 5)));
  EXPECT_EQ(a.intersection(Rectangle(20, 20, 1, 1)), Rectangle());

  // Left/top inside, right/bottom outside.
  EXPECT_TRUE(a.contains(0, 0));
  EXPECT_FALSE(a.contains(10, 5));
  EXPECT_FALSE(a.contains(5, 10));
  EXPECT_TRUE(a.containsRect(Rectangle(0, 0, 10, 10)));
  EXPECT_FALSE(a.containsRect(Rectangle(1, 1, 10, 1)));
  EXPECT_FALSE(empty.containsRect(empty));

  Rectangle c(10, 10, 4, 6);
  c.inflate(1, 2);
  EXPECT_EQ(c, Rectangle(9, 8, 6, 10));
  EXPECT_DOUBLE_EQ(c.get_right(), 15);
  EXPECT_DOUBLE_EQ(c.get_bottom(), 18);
  EXPECT_TRUE(Rectangle(0, 0, 0, 5).isEmpty());
  EXPECT_TRUE(Rectangle(0, 0, -1, 5).isEmpty());
}

TEST(GeomMatrix, ConcatAppliesThisFirst) {
  Matrix translate(1, 0, 0, 1, 10, 0);
  Matrix scale(2, 0, 0, 2, 0, 0);
  Matrix ts = translate;
  ts.concat(scale);  // translate, then scale the result
  expectPoint(ts.transformPoint(Point(1, 1)), 22, 2);
  Matrix st = scale;
  st.concat(translate);  // scale, then translate
  expectPoint(st.transformPoint(Point(1, 1)), 12, 2);

  // translate()/scale()/rotate() append in the same order.
  Matrix m;
  m.translate(10, 0);
  m.scale(2, 2);
  EXPECT_EQ(m, ts);
  Matrix r;
  r.rotate(M_PI / 2);
  expectPoint(r.transformPoint(Point(1, 0)), 0, 1);
  expectPoint(m.deltaTransformPoint(Point(1, 1)), 2, 2);
}

TEST(GeomMatrix, InvertAndBoxes) {
  Matrix m;
  m.createBox(2, 3, M_PI / 6, 5, -7);
  Matrix inv = m.inverted();
  expectPoint(inv.transformPoint(m.transformPoint(Point(4, 9))), 4, 9);
  Matrix both = m;
  both.concat(inv);
  EXPECT_NEAR(both.a, 1, 1e-12);
  EXPECT_NEAR(both.b, 0, 1e-12);
  EXPECT_NEAR(both.tx, 0, 1e-12);

  // A singular matrix does not divide by zero.
  Matrix singular(0, 0, 0, 0, 3, 4);
  singular.invert();
  EXPECT_EQ(singular, Matrix(0, 0, 0, 0, -3, -4));

  // The gradient box maps the unit gradient square (±819.2) onto the box.
  Matrix g;
  g.createGradientBox(200, 100, 0, 10, 20);
  expectPoint(g.transformPoint(Point(-819.2, -819.2)), 10, 20);
  expectPoint(g.transformPoint(Point(819.2, 819.2)), 210, 120);

  // A turned gradient box still spans the box: the scales follow the stage axes after the turn.
  Matrix turned;
  turned.createGradientBox(10, 100, M_PI / 2, 0, 0);
  expectPoint(turned.transformPoint(Point(-819.2, 0)), 5, 0);
  expectPoint(turned.transformPoint(Point(819.2, 0)), 5, 100);

  Matrix rot;
  rot.createBox(1, 1, M_PI / 2);
  Rectangle r = rot.transformRect(Rectangle(0, 0, 10, 20));
  EXPECT_NEAR(r.x, -20, 1e-9);
  EXPECT_NEAR(r.width, 20, 1e-9);
  EXPECT_NEAR(r.height, 10, 1e-9);
}

TEST(GeomColorTransform, ColorAndConcat) {
  ColorTransform ct(0.5, 0.5, 0.5, 0.8, 1, 2, 3, 4);
  ct.set_color(0x123456);
  EXPECT_EQ(ct.get_color(), 0x123456u);
  EXPECT_EQ(ct.redMultiplier, 0);
  EXPECT_EQ(ct.blueOffset, 0x56);
  EXPECT_EQ(ct.alphaMultiplier, 0.8);  // alpha untouched
  EXPECT_EQ(ct.alphaOffset, 4);
  EXPECT_EQ(ct.apply(0xFFFFFFFF) & 0xFFFFFF, 0x123456u);

  // Concatenation equals applying the argument first, then the receiver.
  ColorTransform outer(0.5, 1, 1, 1, 10, 0, 0, 0), inner(2, 1, 1, 1, 20, 0, 0, 0);
  ColorTransform combined = outer;
  combined.concat(inner);
  std::uint32_t c = 0xFF400000;
  EXPECT_EQ(combined.apply(c), outer.apply(inner.apply(c)));
  EXPECT_EQ((combined.apply(c) >> 16) & 0xFF, (0x40u * 2 + 20) / 2 + 10);

  // Results clamp to a byte.
  EXPECT_EQ(ColorTransform(4, 1, 1, 1, 0, -300, 0, 0).apply(0xFF80FF00), 0xFFFF0000u);
  EXPECT_TRUE(ColorTransform().isIdentity());
}

// Scale and rotation to a matrix and back, as display objects and tiles both do it. Right angles
// are exact; a mirror stays on the axis it was on; both scales negative is a half turn.
TEST(GeomScaleRotation, RoundTripTable) {
  struct Case {
    double scaleX, scaleY, rotation;
    Matrix matrix;                  // linear part expected (tx, ty unused)
    ScaleRotation back;             // read back with the case's scaleX as the previous one
  };
  const double h = std::sqrt(0.5);
  const Case cases[] = {
      {2, 3, 0, {2, 0, 0, 3, 0, 0}, {2, 3, 0}},
      {1, 1, 90, {0, 1, -1, 0, 0, 0}, {1, 1, 90}},
      {1, 1, 180, {-1, 0, 0, -1, 0, 0}, {1, 1, 180}},
      {1, 1, -180, {-1, 0, 0, -1, 0, 0}, {1, 1, 180}},
      {1, 1, -90, {0, -1, 1, 0, 0, 0}, {1, 1, -90}},
      {1, 1, 270, {0, -1, 1, 0, 0, 0}, {1, 1, -90}},
      {1, 1, 45, {h, h, -h, h, 0, 0}, {1, 1, 45}},
      {1, 1, 750, {std::cos(M_PI / 6), 0.5, -0.5, std::cos(M_PI / 6), 0, 0}, {1, 1, 30}},
      {-1, 1, 0, {-1, 0, 0, 1, 0, 0}, {-1, 1, 0}},
      {1, -1, 0, {1, 0, 0, -1, 0, 0}, {1, -1, 0}},
      {-2, 1, 90, {0, -2, -1, 0, 0, 0}, {-2, 1, 90}},
      {1, -1, 180, {-1, 0, 0, 1, 0, 0}, {1, -1, 180}},
      {-1, -1, 0, {-1, 0, 0, -1, 0, 0}, {1, 1, 180}},
      {2, 2, std::nan(""), {2, 0, 0, 2, 0, 0}, {2, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scaleX << ", " << c.scaleY << ", " << c.rotation);
    Matrix m;
    setScaleRotation(m, c.scaleX, c.scaleY, c.rotation);
    EXPECT_NEAR(m.a, c.matrix.a, 1e-12);
    EXPECT_NEAR(m.b, c.matrix.b, 1e-12);
    EXPECT_NEAR(m.c, c.matrix.c, 1e-12);
    EXPECT_NEAR(m.d, c.matrix.d, 1e-12);
    if (std::isfinite(c.rotation) && std::fmod(c.rotation, 90) == 0) {
      // Exact: turned objects stay on whole pixels.
      EXPECT_EQ(m.a, c.matrix.a);
      EXPECT_EQ(m.b, c.matrix.b);
    }
    const ScaleRotation back = scaleRotationOf(m, c.scaleX);
    EXPECT_NEAR(back.scaleX, c.back.scaleX, 1e-12);
    EXPECT_NEAR(back.scaleY, c.back.scaleY, 1e-12);
    EXPECT_NEAR(back.rotation, c.back.rotation, 1e-9);

    // A display object and a tile given the same parts show the same matrix and read the same back.
    auto shape = std::make_shared<platform::display::Shape>();
    shape->set_scaleX(c.scaleX);
    shape->set_scaleY(c.scaleY);
    shape->set_rotation(c.rotation);
    platform::display::Tile tile(0, 0, 0, c.scaleX, c.scaleY, c.rotation);
    EXPECT_EQ(shape->get_matrix(), tile.get_matrix());
    tile.set_matrix(m);
    shape->set_matrix(m);
    EXPECT_NEAR(tile.get_rotation(), c.back.rotation, 1e-9);
    EXPECT_NEAR(shape->get_rotation(), c.back.rotation, 1e-9);
    EXPECT_EQ(tile.get_scaleX(), shape->get_scaleX());
    EXPECT_EQ(tile.get_scaleY(), shape->get_scaleY());
  }
}
