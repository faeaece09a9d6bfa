/*
 * Checks the geometry of display objects, the outlines recorded by Graphics, and the pixels and
 * sizes of bitmaps. Position, scale and rotation make up an object's matrix; bounds, sizes and
 * coordinate conversion carry local shapes through the matrices of the parents, and hit tests use
 * the same path in reverse. Graphics is also tested on its own, without a display object: drawing
 * calls add commands, from which bounds and hit tests are answered. Expected numbers are small
 * enough to work out by hand, and exact comparison is used wherever the arithmetic allows it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/GeomExpect.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Trace.hpp"

using namespace platform::display;
using platform::geom::Matrix;
using platform::geom::Point;
using platform::geom::Rectangle;

namespace {

using testsupport::expectRect;
// The drawing starts at the local origin and has no stroke, so the local bounds are exactly 0, 0,
// w, h.
std::shared_ptr<Sprite> box(double w, double h) {
  auto s = std::make_shared<Sprite>();
  s->get_graphics().beginFill(0xFF0000);
  s->get_graphics().drawRect(0, 0, w, h);
  s->get_graphics().endFill();
  return s;
}
}  // namespace

TEST(DisplayGeometry, TransformPropertiesAndMatrixAgree) {
  auto s = std::make_shared<Sprite>();
  s->set_x(10);
  s->set_y(20);
  s->set_scaleX(2);
  s->set_rotation(90);
  const Matrix& m = s->get_matrix();
  // Scaling comes before rotation: the x axis (2, 0) turns into (0, 2), giving a and b, and the y
  // axis (0, 1) into (-1, 0), giving c. The zero must be practically exact, as a plain cos(M_PI /
  // 2) of about 6e-17 would not pass here.
  EXPECT_DOUBLE_EQ(m.a, 0);
  EXPECT_DOUBLE_EQ(m.b, 2);
  EXPECT_DOUBLE_EQ(m.c, -1);
  EXPECT_DOUBLE_EQ(m.tx, 10);

  s->set_rotation(270);  // normalised
  EXPECT_DOUBLE_EQ(s->get_rotation(), -90);
  // Whole turns are taken off: -540 + 720 = 180. The half turn reads back as 180, not as -180.
  s->set_rotation(-540);
  EXPECT_DOUBLE_EQ(s->get_rotation(), 180);

  // Through the Transform view: writes land on the object, scale and rotation follow.
  Matrix n;  // scale, then rotate, then move: a display object's own order
  n.scale(3, 4);
  n.rotate(M_PI / 4);
  n.translate(5, 6);
  s->get_transform().set_matrix(n);
  EXPECT_NEAR(s->get_scaleX(), 3, 1e-9);
  EXPECT_NEAR(s->get_scaleY(), 4, 1e-9);
  EXPECT_NEAR(s->get_rotation(), 45, 1e-9);
  EXPECT_DOUBLE_EQ(s->get_x(), 5);

  // A mirrored object reads back its mirror on the same axis after a matrix round trip.
  auto f = std::make_shared<Sprite>();
  f->set_scaleX(-1);
  // The round trip drops the stored scales and works them out again from a = -1, d = 1. The same
  // matrix could also be read as a half turn with a mirrored y axis.
  f->set_matrix(f->get_matrix());
  EXPECT_DOUBLE_EQ(f->get_scaleX(), -1);
  EXPECT_DOUBLE_EQ(f->get_scaleY(), 1);

  s->set_alpha(3);
  EXPECT_DOUBLE_EQ(s->get_alpha(), 1);
  s->set_alpha(-1);
  EXPECT_DOUBLE_EQ(s->get_alpha(), 0);
}

TEST(DisplayGeometry, BoundsSizeAndCoordinateConversion) {
  auto stage = Stage::create(200, 200);
  auto outer = std::make_shared<Sprite>();
  outer->set_x(100);
  outer->set_scaleX(2);
  auto inner = box(10, 20);
  inner->set_x(5);
  inner->set_y(5);
  outer->addChild(inner);
  stage->addChild(outer);

  // In stage space the left edge is 100 + 2 * 5 = 110 and the width 2 * 10 = 20; y is not scaled,
  // so 5 and 20 stay.
  expectRect(inner->getBounds(stage), 110, 5, 20, 20);
  expectRect(inner->getBounds(outer), 5, 5, 10, 20);
  // Asking for a parent's bounds in its child's space runs the child's matrix backwards, which
  // brings the box back to 0, 0, 10, 20.
  expectRect(outer->getBounds(inner), 0, 0, 10, 20);
  expectRect(inner->getBounds(inner), 0, 0, 10, 20);
  expectRect(outer->getBounds(nullptr), 110, 5, 20, 20);
  // A width includes the object's own scale but not its parent's, so outer reports 20 and inner
  // 10.
  EXPECT_DOUBLE_EQ(outer->get_width(), 20);
  EXPECT_DOUBLE_EQ(inner->get_width(), 10);

  Point g = inner->localToGlobal(Point(1, 1));
  // 100 + 2 * (5 + 1) = 112 across, and 5 + 1 = 6 down.
  EXPECT_DOUBLE_EQ(g.x, 112);
  EXPECT_DOUBLE_EQ(g.y, 6);
  Point back = inner->globalToLocal(g);
  EXPECT_NEAR(back.x, 1, 1e-12);
  EXPECT_NEAR(back.y, 1, 1e-12);

  // Setting a size scales the object; an object with nothing drawn keeps its scale.
  inner->set_width(30);
  // 30 wanted over 10 drawn gives 3; below, 10 over 20 gives 0.5. With nothing drawn there is no
  // size to divide by, so the scale stays at 1.
  EXPECT_DOUBLE_EQ(inner->get_scaleX(), 3);
  inner->set_height(10);
  EXPECT_DOUBLE_EQ(inner->get_scaleY(), 0.5);
  auto empty = std::make_shared<Sprite>();
  empty->set_width(50);
  EXPECT_DOUBLE_EQ(empty->get_scaleX(), 1);
  EXPECT_DOUBLE_EQ(empty->get_width(), 0);

  // Rotation: bounds of the rotated box.
  auto r = box(10, 20);
  r->set_rotation(90);
  EXPECT_DOUBLE_EQ(r->get_width(), 20);
  EXPECT_DOUBLE_EQ(r->get_height(), 10);
}

TEST(DisplayGeometry, ScrollRectShiftsAndClips) {
  auto stage = Stage::create(200, 200);
  auto pane = std::make_shared<Sprite>();
  pane->set_x(50);
  pane->set_y(50);
  auto content = box(100, 300);
  pane->addChild(content);
  stage->addChild(pane);
  pane->set_scrollRect(Rectangle(0, 100, 40, 30));

  // The point (0, 100) of the content shows at the pane's origin; the pane is as big as its window.
  Point g = content->localToGlobal(Point(0, 100));
  // The content starts at the pane's 50 and is moved up by the window's 100, so its row 100 lands
  // on 50 + 100 - 100 = 50.
  EXPECT_DOUBLE_EQ(g.x, 50);
  EXPECT_DOUBLE_EQ(g.y, 50);
  EXPECT_DOUBLE_EQ(pane->get_width(), 40);
  EXPECT_DOUBLE_EQ(pane->get_height(), 30);
  expectRect(pane->getBounds(stage), 50, 50, 40, 30);

  // The pointer only finds the content inside the window.
  EXPECT_EQ(stage->hitTarget(60, 60), content);
  // On the stage the window covers x 50 to 90 and y 50 to 80. The content would reach y = 85 if it
  // were not clipped; instead the stage itself answers.
  EXPECT_EQ(stage->hitTarget(60, 85), stage);
  EXPECT_TRUE(content->hitTestPoint(60, 60, true));
  EXPECT_FALSE(content->hitTestPoint(60, 85, true));
}

TEST(DisplayGeometry, StrokesWidenBoundsButNotRect) {
  auto s = std::make_shared<Shape>();
  s->get_graphics().lineStyle(4, 0);
  s->get_graphics().beginFill(0xFFFFFF);
  s->get_graphics().drawRect(0, 0, 10, 10);
  // Half of the 4 pixel line lies outside the edge: 2 on each side, so 10 becomes 14.
  expectRect(s->getBounds(s), -2, -2, 14, 14);
  expectRect(s->getRect(s), 0, 0, 10, 10);
}

TEST(DisplayGeometry, HitTestPointAndObject) {
  auto stage = Stage::create(200, 200);
  auto circle = std::make_shared<Shape>();
  circle->get_graphics().beginFill(0);
  circle->get_graphics().drawCircle(50, 50, 10);
  stage->addChild(circle);
  // A corner of the bounds: inside by bounds, outside by shape.
  EXPECT_TRUE(circle->hitTestPoint(41, 41, false));
  // The point is 9 away from the centre on both axes, about 12.7 in a straight line, which is more
  // than the radius of 10.
  EXPECT_FALSE(circle->hitTestPoint(41, 41, true));
  EXPECT_TRUE(circle->hitTestPoint(50, 45, true));

  auto other = box(5, 5);
  other->set_x(58);
  other->set_y(58);
  stage->addChild(other);
  // Only the bounds are compared: the circle's end at 60 and the box starts at 58. Its nearest
  // corner is about 11.3 from the centre, so the shapes themselves do not touch. Moved to 61, the
  // bounds part as well.
  EXPECT_TRUE(circle->hitTestObject(other));
  other->set_x(61);
  EXPECT_FALSE(circle->hitTestObject(other));
}

TEST(DisplayGeometry, GraphicsBoundsAreExact) {
  struct Case {
    const char* name;
    void (*draw)(Graphics&);
    Rectangle bounds;
  };
  // At the middle of the curves the quadratic reaches 2 * 0.25 * 100 = 50 and the cubic 2 * 0.375
  // * 100 = 75, well short of their control points at 100. The line of thickness 2 grows by 1 past
  // its ends as well as sideways, from -1 to 11, hence 12 wide.
  const Case cases[] = {
      {"quadratic curve reaches its extreme, not its control point",
       [](Graphics& g) { g.beginFill(0); g.moveTo(0, 0); g.curveTo(50, 100, 100, 0); }, {0, 0, 100, 50}},
      {"cubic curve", [](Graphics& g) { g.beginFill(0); g.moveTo(0, 0); g.cubicCurveTo(0, 100, 100, 100, 100, 0); },
       {0, 0, 100, 75}},
      {"circle", [](Graphics& g) { g.beginFill(0); g.drawCircle(10, 20, 5); }, {5, 15, 10, 10}},
      {"ellipse", [](Graphics& g) { g.beginFill(0); g.drawEllipse(1, 2, 30, 10); }, {1, 2, 30, 10}},
      {"round rectangle", [](Graphics& g) { g.beginFill(0); g.drawRoundRect(0, 0, 40, 20, 10); }, {0, 0, 40, 20}},
      {"line with thickness",
       [](Graphics& g) { g.lineStyle(2); g.moveTo(0, 0); g.lineTo(10, 0); }, {-1, -1, 12, 2}},
      {"triangles", [](Graphics& g) { g.beginFill(0); g.drawTriangles({0, 0, 10, 0, 0, 10, 20, 20}, {0, 1, 3}); },
       {0, 0, 20, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Graphics g;
    c.draw(g);
    Rectangle r;
    ASSERT_TRUE(g.getBounds(r));
    expectRect(r, c.bounds.x, c.bounds.y, c.bounds.width, c.bounds.height);
  }
  Graphics none;
  Rectangle r;
  // With nothing drawn there are no bounds at all, which the return value tells apart from an
  // empty rectangle.
  EXPECT_FALSE(none.getBounds(r));
}

TEST(DisplayGeometry, GraphicsContainment) {
  Graphics g;
  g.beginFill(0);
  g.drawRect(0, 0, 100, 100);
  g.drawRect(25, 25, 50, 50);  // even-odd: a hole
  g.endFill();
  EXPECT_TRUE(g.hitTest(10, 10));
  EXPECT_FALSE(g.hitTest(50, 50));
  EXPECT_FALSE(g.hitTest(150, 50));

  // An open path is closed for its fill; a stroke without fill hits along the line only.
  Graphics tri;
  tri.beginFill(0);
  tri.moveTo(0, 0);
  tri.lineTo(100, 0);
  tri.lineTo(0, 100);
  // The closing edge runs from (0, 100) back to the start, so the inside is where x + y stays
  // below 100: 20 is in, 120 is out. The fill counts even though endFill was not called.
  EXPECT_TRUE(tri.hitTest(10, 10));
  EXPECT_FALSE(tri.hitTest(60, 60));
  Graphics line;
  line.lineStyle(4);
  line.moveTo(0, 0);
  line.lineTo(100, 0);
  // A thickness of 4 reaches 2 to either side, so 1.5 hits and 3 misses. Passing false leaves
  // strokes out, and then this drawing has nothing to hit.
  EXPECT_TRUE(line.hitTest(50, 1.5));
  EXPECT_FALSE(line.hitTest(50, 3));
  EXPECT_FALSE(line.hitTest(50, 1.5, false));

  // Triangle indices past the vertex list drop their triangle instead of reading past it.
  Graphics bad;
  bad.beginFill(0);
  // Three vertices allow indices 0 to 2, so the 7 costs the first triangle; the second, 0 1 2, is
  // still drawn and contains (2, 2).
  bad.drawTriangles({0, 0, 10, 0, 0, 10}, {0, 1, 7, 0, 1, 2});
  EXPECT_TRUE(bad.hitTest(2, 2));
}

// A Graphics redrawn keeps the storage of its outlines and triangle lists: whatever it drew before, it answers
// bounds and hit tests, and holds the triangles, as a fresh one with the same drawing does.
TEST(DisplayGeometry, AGraphicsDrawnAgainAnswersAsAFreshOne) {
  using Draw = void (*)(Graphics&);
  // Neighbours differ in kind and length (outlines, strokes, one or two triangle lists, nothing),
  // so anything left over from the drawing before would show in the answers.
  const Draw drawings[] = {
      [](Graphics& g) { g.beginFill(0); g.drawRect(0, 0, 100, 100); g.drawRect(25, 25, 50, 50); g.endFill(); },
      [](Graphics& g) { g.beginFill(0); g.lineStyle(6); g.moveTo(0, 0); g.lineTo(100, 0); g.lineTo(0, 100); },
      [](Graphics& g) { g.lineStyle(4); g.moveTo(10, 90); g.curveTo(50, -40, 90, 90); g.lineStyle(); g.lineTo(0, 0); },
      [](Graphics& g) {
        g.beginFill(0);
        g.drawTriangles({0, 0, 60, 0, 0, 60, 90, 90}, {0, 1, 2, 1, 3, 2});
        g.endFill();
        g.beginFill(0);
        g.drawTriangles({70, 0, 100, 0, 100, 30});
      },
      [](Graphics& g) { g.beginFill(0); g.drawTriangles({5, 5, 20, 5, 5, 20}); },
      [](Graphics& g) { g.lineStyle(2); g.beginFill(0); g.drawCircle(50, 50, 30); g.drawRoundRect(10, 60, 40, 30, 12); },
      [](Graphics& g) { g.beginFill(0); g.moveTo(0, 50); g.cubicCurveTo(0, 0, 100, 0, 100, 50); g.endFill(); g.drawEllipse(0, 0, 20, 10); },
      [](Graphics&) {},
  };
  // The ASSERT macros return from this lambda only; the loop that calls it goes on with the next
  // drawing.
  const auto sameAnswers = [](const Graphics& reused, const Graphics& fresh) {
    for (const bool stroke : {true, false}) {
      Rectangle a, b;
      ASSERT_EQ(reused.getBounds(a, stroke), fresh.getBounds(b, stroke));
      EXPECT_EQ(a, b);
      // The grid reaches 10 beyond the 0 to 100 drawing area, so points outside the shapes are
      // compared too.
      for (double y = -10; y <= 110; y += 5)
        for (double x = -10; x <= 110; x += 5)
          ASSERT_EQ(reused.hitTest(x, y, stroke), fresh.hitTest(x, y, stroke)) << x << ", " << y << " stroke " << stroke;
    }
    ASSERT_EQ(reused.get_commands().size(), fresh.get_commands().size());
    for (std::size_t i = 0; i < fresh.get_commands().size(); ++i) {
      const auto* a = std::get_if<gfx::DrawTriangles>(&reused.get_commands()[i]);
      const auto* b = std::get_if<gfx::DrawTriangles>(&fresh.get_commands()[i]);
      // Both must be triangle commands or neither, so the null check on a alone below also covers
      // b.
      ASSERT_EQ(a == nullptr, b == nullptr);
      if (!a) continue;
      EXPECT_EQ(a->vertices, b->vertices);
      EXPECT_EQ(a->indices, b->indices);
      EXPECT_EQ(a->uvtData, b->uvtData);
    }
  };
  Graphics reused;
  const std::size_t n = std::size(drawings);
  for (std::size_t step = 0; step < 2 * n; ++step) {
    // With 8 drawings, step 8 gives 16 - 1 - 8 = 7. Drawing 3 thus follows drawing 2 on the way
    // forth and drawing 4 on the way back, and the empty last one follows itself.
    const std::size_t k = step < n ? step : 2 * n - 1 - step;  // forth, then back: other drawings before each
    SCOPED_TRACE(testing::Message() << "drawing " << k);
    reused.clear();
    drawings[k](reused);
    Graphics fresh;
    drawings[k](fresh);
    sameAnswers(reused, fresh);
  }
}

TEST(DisplayGeometry, GraphicsCommandsAndVersion) {
  Graphics g;
  auto v0 = g.get_version();
  g.beginFill(0x123456, 0.5);
  g.drawRect(0, 0, 1, 1);
  // Versions are only compared for being different; the test does not depend on how they are
  // numbered.
  EXPECT_NE(g.get_version(), v0);
  ASSERT_EQ(g.get_commands().size(), 2u);
  const auto& fill = std::get<gfx::BeginFill>(g.get_commands()[0]);
  EXPECT_EQ(fill.color, 0x123456u);
  EXPECT_DOUBLE_EQ(fill.alpha, 0.5);
  auto v1 = g.get_version();
  g.clear();
  EXPECT_NE(g.get_version(), v1);
  EXPECT_TRUE(g.isEmpty());
  Rectangle r;
  EXPECT_FALSE(g.getBounds(r));  // geometry follows the change
}

TEST(DisplayGeometry, BitmapDataPixels) {
  BitmapData bd(4, 3, true, 0x80FF0000);
  EXPECT_EQ(bd.getPixel32(0, 0), 0x80FF0000u);
  EXPECT_EQ(bd.getPixel(0, 0), 0xFF0000u);
  // Columns run from 0 to 3, so 4 is the first one outside. Reading there gives 0 and does not
  // throw.
  EXPECT_EQ(bd.getPixel32(4, 0), 0u);  // outside
  EXPECT_EQ(bd.getPixel32(-1, 0), 0u);
  bd.setPixel32(9, 9, 0xFFFFFFFF);     // ignored
  bd.setPixel(1, 1, 0x00FF00);          // keeps the alpha
  EXPECT_EQ(bd.getPixel32(1, 1), 0x8000FF00u);

  auto before = bd.get_version();
  // Of the 10 x 10 area only columns 2 to 3 and rows 1 to 2 are in the picture: (3, 2) is filled,
  // while (1, 2) lies left of it and keeps its colour.
  bd.fillRect(Rectangle(2, 1, 10, 10), 0xFF0000FF);  // clipped to the picture
  EXPECT_NE(bd.get_version(), before);
  EXPECT_EQ(bd.getPixel32(3, 2), 0xFF0000FFu);
  EXPECT_EQ(bd.getPixel32(1, 2), 0x80FF0000u);

  auto copy = bd.clone();
  // Writing to the clone must not reach the original, so the two cannot share pixels.
  copy->setPixel32(0, 0, 0);
  EXPECT_EQ(bd.getPixel32(0, 0), 0x80FF0000u);

  BitmapData opaque(2, 2, false, 0x00123456);
  // Without transparency the alpha is forced to 0xFF, both for the fill colour given at
  // construction and for pixels written later.
  EXPECT_EQ(opaque.getPixel32(0, 0), 0xFF123456u);
  opaque.setPixel32(0, 0, 0x00000000);
  EXPECT_EQ(opaque.getPixel32(0, 0), 0xFF000000u);

  bd.dispose();
  // A disposed bitmap can still be asked: it has no width and its pixels read as 0.
  EXPECT_EQ(bd.get_width(), 0);
  EXPECT_EQ(bd.getPixel32(0, 0), 0u);

  platform::system::TraceCapture cap;
  // A bad size does not throw; it leaves a bitmap of width 0 and a warning.
  BitmapData bad(0, 10);
  EXPECT_EQ(bad.get_width(), 0);
  EXPECT_TRUE(cap.contains("invalid bitmap size 0 x 10"));
}

TEST(DisplayGeometry, BitmapTakesItsSizeFromSharedData) {
  auto small = std::make_shared<BitmapData>(10, 5);
  auto big = std::make_shared<BitmapData>(30, 40);
  auto a = std::make_shared<Bitmap>(small), b = std::make_shared<Bitmap>(small);
  // The scale belongs to the Bitmap and not to the shared data, so a stays 10 wide while b becomes
  // 2 * 10 = 20.
  b->set_scaleX(2);
  EXPECT_DOUBLE_EQ(a->get_width(), 10);
  EXPECT_DOUBLE_EQ(b->get_width(), 20);
  a->set_bitmapData(big);
  EXPECT_DOUBLE_EQ(a->get_height(), 40);
  EXPECT_EQ(b->get_bitmapData(), small);
  // Null is a valid value and means no picture, so the width falls to 0.
  a->set_bitmapData(nullptr);
  EXPECT_DOUBLE_EQ(a->get_width(), 0);
}
