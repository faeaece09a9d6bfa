/*
 * Records drawing calls as a list of commands and answers bounds and hit tests from outlines
 * derived from that list. Each drawing call appends its command through push, which raises the
 * version and invalidates the owner. The first query after a change makes geometry() replay the
 * whole list through Geometry::build; later queries reuse the result until the version moves
 * again. The order of commands matters, because the pen, the open fill and the line style carry
 * over from one to the next. Bounds use the exact extremes of curves, while hit tests use curves
 * flattened to line segments.
 */
#include "platform/display/Graphics.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/display/BitmapData.hpp"
#include "platform/display/DisplayObject.hpp"

namespace platform::display {

using geom::Point;
using geom::Rectangle;

namespace {

// Sets how closely hit tests follow a curve; bounds do not depend on it, as they come from the
// computed extremes.
constexpr int kCurveSegments = 16;
constexpr int kCircleSegments = 64;  // a multiple of 4, so the extreme points are vertices

// A growing box; the four edges mean nothing until any is true.
struct Extent {
  double l = 0, t = 0, r = 0, b = 0;
  bool any = false;
  void add(double x, double y, double pad = 0) {
    // One NaN or infinite coordinate would spoil the box for good, so such a point is left out
    // whole.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // The first point replaces the zeros instead of being merged with them, or every box would
    // reach to the origin.
    if (!any) {
      l = x - pad; r = x + pad; t = y - pad; b = y + pad;
      any = true;
      return;
    }
    l = std::min(l, x - pad); r = std::max(r, x + pad);
    t = std::min(t, y - pad); b = std::max(b, y + pad);
  }
  void add(const Extent& e) {
    // An empty extent still holds zeros, which must not be merged in as a point.
    if (!e.any) return;
    add(e.l, e.t);
    add(e.r, e.b);
  }
  Rectangle rect() const { return {l, t, r - l, b - t}; }
};

Point quadAt(const Point& p0, const Point& p1, const Point& p2, double t) {
  double u = 1 - t;
  return {u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y};
}

Point cubicAt(const Point& p0, const Point& p1, const Point& p2, const Point& p3, double t) {
  double u = 1 - t;
  double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// Parameters in (0, 1) where a coordinate of a curve has an extreme: at most two per coordinate of a cubic.
struct Extrema {
  // Four slots suffice for one curve: two coordinates with at most two roots each. push_back does
  // not check the limit, so use a fresh object for each curve.
  std::array<double, 4> ts{};
  std::size_t count = 0;
  void push_back(double t) { ts[count++] = t; }
  const double* begin() const { return ts.data(); }
  const double* end() const { return ts.data() + count; }
};

// Solves for the zero of the derivative. For 0, 10, 0 the denominator is -20 and t is -10 / -20 =
// 0.5, where the curve reaches 5, not the control point's 10.
void quadExtrema(double p0, double p1, double p2, Extrema& ts) {
  double den = p0 - 2 * p1 + p2;
  // The coordinate changes at a constant rate here, so its extremes are the end points, which the
  // caller adds itself.
  if (den == 0) return;
  double t = (p0 - p1) / den;
  if (t > 0 && t < 1) ts.push_back(t);
}

void cubicExtrema(double p0, double p1, double p2, double p3, Extrema& ts) {
  // Derivative: 3[(p1-p0)(1-t)^2 + 2(p2-p1)(1-t)t + (p3-p2)t^2] = a t^2 + b t + c.
  double a = -p0 + 3 * p1 - 3 * p2 + p3;
  double b = 2 * (p0 - 2 * p1 + p2);
  double c = p1 - p0;
  // The ends are excluded because the caller adds them; a NaN root fails both comparisons and is
  // dropped as well.
  auto push = [&](double t) { if (t > 0 && t < 1) ts.push_back(t); };
  // Without a squared term the derivative is linear, and the quadratic formula would divide by
  // about zero. For 0, 10, 10, 0: a = 0, b = -20, c = 10, so t = 0.5.
  if (std::abs(a) < 1e-12) {
    if (b != 0) push(-c / b);
    return;
  }
  double disc = b * b - 4 * a * c;
  // With no real root the coordinate runs one way only, and the end points bound it.
  if (disc < 0) return;
  double s = std::sqrt(disc);
  push((-b + s) / (2 * a));
  push((-b - s) / (2 * a));
}

// Squared distance from p to the nearest point of the segment, which saves a square root per
// segment. For p (5, 3) and the segment (0, 0) to (10, 0), t is 0.5 and the result 9.
double segmentDistance2(const Point& p, const Point& a, const Point& b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  // A segment of zero length has no direction; t = 0 then measures the distance to the point a.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  // Past either end the nearest point is the end itself, so strokes test as if they had round
  // caps, whatever caps style was set.
  t = std::clamp(t, 0.0, 1.0);
  double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

// Even-odd crossing count of a horizontal ray from p against a closed polygon.
int crossings(const Point& p, const Point* poly, std::size_t n) {
  int count = 0;
  // j starts at the last point, so the closing edge is counted without the first point being
  // repeated. For n = 0 the loop does not run.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point& a = poly[i];
    const Point& b = poly[j];
    // Treating a point level with p as not beyond it counts a vertex on the ray once, not twice.
    // It also skips horizontal edges, which keeps the division below from dividing by zero.
    if ((a.y > p.y) != (b.y > p.y)) {
      double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) ++count;
    }
  }
  return count;
}

// p is outside when it lies on different sides of two edges. Either winding works, and a point on
// an edge counts as inside.
bool inTriangle(const Point& p, const std::array<Point, 3>& t) {
  auto side = [](const Point& a, const Point& b, const Point& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  double d1 = side(t[0], t[1], p), d2 = side(t[1], t[2], p), d3 = side(t[2], t[0], p);
  bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

}  // namespace

// The commands turned into outlines: polygons per fill, polylines per stroke, and exact extents. Every list is
// flat (a fill's contours and triangles, a contour's and a stroke's points, are ranges of shared lists), so a
// rebuild after a change refills the same storage.
struct Graphics::Geometry {
  // Half-open positions, not pointers, because the shared lists may reallocate while they grow.
  struct Range {
    std::size_t begin = 0, end = 0;
  };
  struct Fill {
    Range contours;   // into contours
    Range triangles;  // into triangles
  };
  struct Stroke {
    Range points;  // into strokePoints
    // One value per stroke is enough, since a new line style ends the open stroke.
    double half;
  };
  std::vector<Fill> fills;
  std::vector<Range> contours;  // into points
  std::vector<Point> points;
  std::vector<std::array<Point, 3>> triangles;
  std::vector<Stroke> strokes;
  std::vector<Point> strokePoints;
  Extent fillExtent;    // fill outlines and stroke centre lines
  Extent strokeExtent;  // strokes with half their thickness

  void build(const std::vector<GraphicsCommand>& commands);

 private:
  bool filling = false;  // a fill is open: the last of fills
  std::size_t contourStart = 0;  // the open contour: the points from here on
  bool stroking = false;         // a stroke is open: the last of strokes
  // NaN means that no line is drawn; 0 is a valid hairline, so it cannot serve as the off value.
  double half = std::numeric_limits<double>::quiet_NaN();
  Point pen;

  // The same Geometry is replayed again and again, so the drawing state must return to its start
  // along with the lists. clear() on a vector keeps its capacity.
  void reset() {
    fills.clear();
    contours.clear();
    points.clear();
    triangles.clear();
    strokes.clear();
    strokePoints.clear();
    fillExtent = strokeExtent = Extent{};
    filling = stroking = false;
    contourStart = 0;
    half = std::numeric_limits<double>::quiet_NaN();
    pen = {};
  }
  bool lineOn() const { return !std::isnan(half); }
  void closeContour() {
    // A lone point encloses nothing and is dropped. The contour is not closed by a repeated point;
    // crossings joins the last point to the first.
    if (filling && points.size() - contourStart > 1) {
      contours.push_back({contourStart, points.size()});
      fills.back().contours.end = contours.size();
    } else {
      points.resize(contourStart);
    }
    contourStart = points.size();
  }
  void endStroke() { stroking = false; }
  // Grows the fill extent even when neither fill nor line is active, so a bare moveTo or an
  // unfilled shape still counts towards the bounds.
  void extent(double x, double y) {
    fillExtent.add(x, y);
    if (lineOn()) strokeExtent.add(x, y, half);
  }
  void startFill() {
    // Must come before the new fill is pushed, because closeContour gives the open contour to the
    // last entry of fills.
    closeContour();
    fills.push_back({{contours.size(), contours.size()}, {triangles.size(), triangles.size()}});
    filling = true;
    endStroke();
  }
  void endFill() {
    closeContour();
    filling = false;
  }
  void strokeTo(const Point& p) {
    strokePoints.push_back(p);
    strokes.back().points.end = strokePoints.size();
  }
  // Leaves stroking alone: pathTo sets it for its own strokes, while shapes and triangles do not,
  // so a line drawn after them cannot continue their outline.
  void startStroke(const Point& from) {
    strokes.push_back({{strokePoints.size(), strokePoints.size()}, half});
    strokeTo(from);
  }
  // Appends the segment from the pen to p (already part of a path).
  void pathTo(const Point& p) {
    if (filling) {
      // A contour starts at the pen only once a segment is drawn, so repeated moves leave no stray
      // points behind.
      if (points.size() == contourStart) points.push_back(pen);
      points.push_back(p);
    }
    if (lineOn()) {
      // Opened lazily with the pen as first point: after a move or a change of style, the next
      // segment begins a new stroke where the pen stands.
      if (!stroking) {
        startStroke(pen);
        stroking = true;
      }
      strokeTo(p);
    }
    pen = p;
  }
  // A closed outline of its own (rectangles, circles, ...), its points given one by one between beginShape and
  // endShape; the pen does not move.
  void beginShape() {
    closeContour();
    endStroke();
  }
  void shapePoint(const Point& p) {
    points.push_back(p);
    extent(p.x, p.y);
  }
  void endShape() {
    const std::size_t first = contourStart;
    if (points.size() == first) return;
    if (lineOn()) {
      startStroke(points[first]);
      for (std::size_t i = first + 1; i < points.size(); ++i) strokeTo(points[i]);
      // Returning to the first point strokes the closing edge, which the fill contour gets
      // implicitly.
      strokeTo(points[first]);
    }
    // Without a fill the points only served the stroke and the extents.
    if (filling) {
      contours.push_back({first, points.size()});
      fills.back().contours.end = contours.size();
    } else {
      points.resize(first);
    }
    contourStart = points.size();
  }
  void ellipse(double cx, double cy, double rx, double ry) {
    beginShape();
    for (int i = 0; i < kCircleSegments; ++i) {
      double a = 2 * M_PI * i / kCircleSegments;
      double cs = std::cos(a), sn = std::sin(a);
      // Computed cosines and sines of quarter turns miss 0 by a tiny amount; fixed values put
      // these vertices exactly on the edges of the ellipse, so its bounds are exact. With 64
      // segments this happens at i = 0, 16, 32 and 48.
      if (i % (kCircleSegments / 4) == 0) {  // exact quarter points
        int q = i / (kCircleSegments / 4);
        cs = q == 0 ? 1 : q == 2 ? -1 : 0;
        sn = q == 1 ? 1 : q == 3 ? -1 : 0;
      }
      shapePoint({cx + rx * cs, cy + ry * sn});
    }
    endShape();
  }
};

void Graphics::Geometry::build(const std::vector<GraphicsCommand>& commands) {
  reset();
  for (const auto& command : commands) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          // Only the outline matters here, not colour, alpha or bitmap, so a fill with alpha 0 is
          // hit like an opaque one.
          if constexpr (std::is_same_v<T, gfx::BeginFill> || std::is_same_v<T, gfx::BeginBitmapFill> ||
                        std::is_same_v<T, gfx::BeginGradientFill>) {
            startFill();
          } else if constexpr (std::is_same_v<T, gfx::EndFill>) {
            endFill();
          } else if constexpr (std::is_same_v<T, gfx::LineStyle>) {
            endStroke();
            // A thickness of 3 gives 1.5, and a negative one becomes a hairline of 0. NaN is
            // tested first because it is the value that turns the line off.
            half = std::isnan(c.thickness) ? std::numeric_limits<double>::quiet_NaN()
                                           : std::max(0.0, c.thickness) / 2;
          } else if constexpr (std::is_same_v<T, gfx::MoveTo>) {
            closeContour();
            endStroke();
            pen = {c.x, c.y};
            extent(c.x, c.y);
          } else if constexpr (std::is_same_v<T, gfx::LineTo>) {
            // The pen is added again because the line style may have changed since the move; the
            // stroke extent needs this point padded with the current half thickness.
            extent(pen.x, pen.y);
            extent(c.x, c.y);
            pathTo({c.x, c.y});
          } else if constexpr (std::is_same_v<T, gfx::CurveTo>) {
            Point p0 = pen, p1{c.controlX, c.controlY}, p2{c.anchorX, c.anchorY};
            Extrema ts;
            quadExtrema(p0.x, p1.x, p2.x, ts);
            quadExtrema(p0.y, p1.y, p2.y, ts);
            extent(p0.x, p0.y);
            extent(p2.x, p2.y);
            // The flattened points can fall just short of a curve's peak, so the extent takes the
            // exact extremes.
            for (double t : ts) { Point q = quadAt(p0, p1, p2, t); extent(q.x, q.y); }
            // Starts at 1 because pathTo supplies the pen as the first point. p0 is a copy, so the
            // pen moving along does not disturb the curve.
            for (int i = 1; i <= kCurveSegments; ++i) pathTo(quadAt(p0, p1, p2, double(i) / kCurveSegments));
          } else if constexpr (std::is_same_v<T, gfx::CubicCurveTo>) {
            Point p0 = pen, p1{c.controlX1, c.controlY1}, p2{c.controlX2, c.controlY2}, p3{c.anchorX, c.anchorY};
            Extrema ts;
            cubicExtrema(p0.x, p1.x, p2.x, p3.x, ts);
            cubicExtrema(p0.y, p1.y, p2.y, p3.y, ts);
            extent(p0.x, p0.y);
            extent(p3.x, p3.y);
            for (double t : ts) { Point q = cubicAt(p0, p1, p2, p3, t); extent(q.x, q.y); }
            for (int i = 1; i <= kCurveSegments; ++i) pathTo(cubicAt(p0, p1, p2, p3, double(i) / kCurveSegments));
          } else if constexpr (std::is_same_v<T, gfx::DrawRect>) {
            beginShape();
            // A negative width or height only reverses the winding, which neither the extents nor
            // the even-odd test depend on.
            shapePoint({c.x, c.y});
            shapePoint({c.x + c.width, c.y});
            shapePoint({c.x + c.width, c.y + c.height});
            shapePoint({c.x, c.y + c.height});
            endShape();
          } else if constexpr (std::is_same_v<T, gfx::DrawRoundRect>) {
            // Radii stop at half the side so that opposite corners cannot overlap. A 100 by 20 box
            // with ellipseWidth 40 and a NaN ellipseHeight gets rx = 20 and ry = min(20, 10) = 10.
            double rx = std::min(std::abs(c.ellipseWidth) / 2, std::abs(c.width) / 2);
            double eh = std::isnan(c.ellipseHeight) ? c.ellipseWidth : c.ellipseHeight;
            double ry = std::min(std::abs(eh) / 2, std::abs(c.height) / 2);
            double l = std::min(c.x, c.x + c.width), r = std::max(c.x, c.x + c.width);
            double t = std::min(c.y, c.y + c.height), b = std::max(c.y, c.y + c.height);
            beginShape();
            const int quarter = kCircleSegments / 4;
            // Corners clockwise from the top right; each arc includes both of its end points.
            const double cxs[4] = {r - rx, r - rx, l + rx, l + rx};
            const double cys[4] = {t + ry, b - ry, b - ry, t + ry};
            for (int k = 0; k < 4; ++k) {
              for (int i = 0; i <= quarter; ++i) {
                // y points down, so corner 0 runs from -90 degrees (top) to 0 (right), and each
                // further corner starts a quarter turn later.
                double a = -M_PI / 2 + (k + double(i) / quarter) * (M_PI / 2);
                double cs = std::cos(a), sn = std::sin(a);
                if (i == 0 || i == quarter) {
                  // Corner 0 starts at (0 + 0 + 3) % 4 = 3, the top, and ends at (0 + 1 + 3) % 4 =
                  // 0, the right.
                  int q = (k + (i == quarter ? 1 : 0) + 3) % 4;  // 0 right, 1 bottom, 2 left, 3 top
                  cs = q == 0 ? 1 : q == 2 ? -1 : 0;
                  sn = q == 1 ? 1 : q == 3 ? -1 : 0;
                }
                shapePoint({cxs[k] + rx * cs, cys[k] + ry * sn});
              }
            }
            endShape();
          } else if constexpr (std::is_same_v<T, gfx::DrawCircle>) {
            ellipse(c.x, c.y, std::abs(c.radius), std::abs(c.radius));
          } else if constexpr (std::is_same_v<T, gfx::DrawEllipse>) {
            // Negative sizes keep the right place: x = 10 with width -4 gives centre 8 and radius
            // 2, which spans 6 to 10.
            ellipse(c.x + c.width / 2, c.y + c.height / 2, std::abs(c.width / 2), std::abs(c.height / 2));
          } else if constexpr (std::is_same_v<T, gfx::DrawTriangles>) {
            closeContour();
            endStroke();
            // Vertices are flat x, y pairs; an odd trailing number is ignored.
            std::size_t nv = c.vertices.size() / 2;
            auto vertex = [&](std::size_t i) { return Point{c.vertices[2 * i], c.vertices[2 * i + 1]}; };
            auto add = [&](std::size_t a, std::size_t b, std::size_t d) {
              const std::array<Point, 3> tri{vertex(a), vertex(b), vertex(d)};
              if (filling) {
                triangles.push_back(tri);
                fills.back().triangles.end = triangles.size();
              }
              if (lineOn()) {
                // Each triangle gets a closed outline of its own, so an edge shared by two
                // triangles is stroked twice.
                startStroke(tri[0]);
                for (const auto& p : {tri[1], tri[2], tri[0]}) strokeTo(p);
              }
              for (const auto& p : tri) extent(p.x, p.y);
            };
            if (c.indices.empty()) {
              // Without indices each three vertices in a row form a triangle. Writing i + 2 < nv
              // avoids the unsigned wrap of nv - 2 and leaves out an incomplete last group.
              for (std::size_t i = 0; i + 2 < nv; i += 3) add(i, i + 1, i + 2);
            } else {
              for (std::size_t i = 0; i + 2 < c.indices.size(); i += 3) {
                int a = c.indices[i], b = c.indices[i + 1], d = c.indices[i + 2];
                // Indices outside the vertex list drop their triangle.
                if (a < 0 || b < 0 || d < 0 || std::size_t(a) >= nv || std::size_t(b) >= nv || std::size_t(d) >= nv)
                  continue;
                add(std::size_t(a), std::size_t(b), std::size_t(d));
              }
            }
          }
        },
        command);
  }
  // A fill left open at the end of the list still counts, as if endFill had been called.
  closeContour();
}

Graphics::Graphics() = default;
Graphics::~Graphics() = default;

void Graphics::push(GraphicsCommand cmd) {
  commands_.push_back(std::move(cmd));
  changed();
}

void Graphics::changed() {
  // Makes the cached geometry outdated before the owner is told, so a query made during
  // invalidate() would already see the new commands.
  ++version_;
  if (owner_) owner_->invalidate();
}

// Keeps the triangle commands aside so that a mesh redrawn after each clear can reuse their
// vectors. The spares are not in commands_, so they affect neither bounds nor hits.
void Graphics::clear() {
  if (commands_.empty()) return;
  for (auto& command : commands_)
    if (auto* triangles = std::get_if<gfx::DrawTriangles>(&command)) spareTriangles_.push_back(std::move(*triangles));
  commands_.clear();
  changed();
}

// The mask drops the top byte: 0xFF336699 is stored as 0x336699. Opacity comes from alpha alone.
void Graphics::beginFill(std::uint32_t color, double alpha) { push(gfx::BeginFill{color & 0xFFFFFF, alpha}); }

void Graphics::beginBitmapFill(const std::shared_ptr<BitmapData>& bitmap, const std::optional<geom::Matrix>& matrix,
                               bool repeat, bool smooth) {
  push(gfx::BeginBitmapFill{bitmap, matrix, repeat, smooth});
}

void Graphics::beginGradientFill(GradientType type, const std::vector<std::uint32_t>& colors,
                                 const std::vector<double>& alphas, const std::vector<int>& ratios,
                                 const geom::Matrix& matrix, SpreadMethod spreadMethod,
                                 InterpolationMethod interpolationMethod, double focalPointRatio) {
  push(gfx::BeginGradientFill{type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod,
                              focalPointRatio});
}

void Graphics::lineStyle(double thickness, std::uint32_t color, double alpha, bool pixelHinting,
                         LineScaleMode scaleMode, CapsStyle caps, JointStyle joints, double miterLimit) {
  push(gfx::LineStyle{thickness, color & 0xFFFFFF, alpha, pixelHinting, scaleMode, caps, joints, miterLimit});
}

void Graphics::moveTo(double x, double y) { push(gfx::MoveTo{x, y}); }
void Graphics::lineTo(double x, double y) { push(gfx::LineTo{x, y}); }
void Graphics::curveTo(double cx, double cy, double ax, double ay) { push(gfx::CurveTo{cx, cy, ax, ay}); }
void Graphics::cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double ax, double ay) {
  push(gfx::CubicCurveTo{c1x, c1y, c2x, c2y, ax, ay});
}
void Graphics::drawRect(double x, double y, double w, double h) { push(gfx::DrawRect{x, y, w, h}); }
void Graphics::drawRoundRect(double x, double y, double w, double h, double ew, double eh) {
  push(gfx::DrawRoundRect{x, y, w, h, ew, eh});
}
void Graphics::drawCircle(double x, double y, double r) { push(gfx::DrawCircle{x, y, r}); }
void Graphics::drawEllipse(double x, double y, double w, double h) { push(gfx::DrawEllipse{x, y, w, h}); }
void Graphics::drawTriangles(const std::vector<double>& vertices, const std::vector<int>& indices,
                             const std::vector<double>& uvtData, TriangleCulling culling) {
  if (spareTriangles_.empty()) {
    push(gfx::DrawTriangles{vertices, indices, uvtData, culling});
    return;
  }
  // Takes over a spare's storage; it still carries the old mesh, so each of the fields set in the
  // branch above must be overwritten before the push.
  gfx::DrawTriangles triangles = std::move(spareTriangles_.back());
  spareTriangles_.pop_back();
  triangles.vertices.assign(vertices.begin(), vertices.end());
  triangles.indices.assign(indices.begin(), indices.end());
  triangles.uvtData.assign(uvtData.begin(), uvtData.end());
  triangles.culling = culling;
  push(std::move(triangles));
}
void Graphics::endFill() { push(gfx::EndFill{}); }

void Graphics::copyFrom(const Graphics& other) {
  if (&other == this) return;
  commands_ = other.commands_;
  // Raises this object's own version instead of copying the other's, which could equal
  // geometryVersion_ and leave the old outlines in use.
  changed();
}

const Graphics::Geometry& Graphics::geometry() const {
  if (!geometry_ || geometryVersion_ != version_) {
    if (!geometry_) geometry_ = std::make_unique<Geometry>();
    geometry_->build(commands_);
    // Recorded only after the build, so if build throws, the next call tries again.
    geometryVersion_ = version_;
  }
  return *geometry_;
}

// Leaves out untouched when it returns false. A line of thickness 4 from (0, 0) to (10, 0) gives x
// 0, y 0, width 10, height 0 without the stroke, and -2, -2, 14, 4 with it.
bool Graphics::getBounds(geom::Rectangle& out, bool withStroke) const {
  if (commands_.empty()) return false;  // no geometry to build and keep
  const auto& g = geometry();
  Extent e = g.fillExtent;
  if (withStroke) e.add(g.strokeExtent);
  if (!e.any) return false;
  out = e.rect();
  return true;
}

bool Graphics::hitTest(double x, double y, bool withStroke) const {
  if (commands_.empty()) return false;
  const auto& g = geometry();
  // The stroke extent is included even when withStroke is false; the box only has to be large
  // enough for a quick rejection.
  Extent e = g.fillExtent;
  e.add(g.strokeExtent);
  // Outside everything drawn (hairlines reach half a pixel): no need to look at the shapes.
  if (!e.any || x < e.l - 0.5 || x > e.r + 0.5 || y < e.t - 0.5 || y > e.b + 0.5) return false;
  Point p{x, y};
  // Each fill is judged alone, so overlapping fills do not cancel out. Contours within one fill
  // do: a point inside both of two nested rectangles crosses 2 edges and lies in a hole.
  for (const auto& f : g.fills) {
    int count = 0;
    for (std::size_t c = f.contours.begin; c < f.contours.end; ++c) {
      const auto& contour = g.contours[c];
      count += crossings(p, g.points.data() + contour.begin, contour.end - contour.begin);
    }
    if (count % 2 == 1) return true;
    // Triangles are tested one by one, outside the even-odd count, so overlapping ones leave no
    // hole.
    for (std::size_t t = f.triangles.begin; t < f.triangles.end; ++t)
      if (inTriangle(p, g.triangles[t])) return true;
  }
  if (withStroke) {
    for (const auto& s : g.strokes) {
      // Thickness 6 reaches 3 pixels from the centre line; thickness 0.4 would reach 0.2 and is
      // raised to 0.5.
      double reach = std::max(s.half, 0.5);  // a hairline still takes a pixel
      for (std::size_t i = s.points.begin + 1; i < s.points.end; ++i)
        if (segmentDistance2(p, g.strokePoints[i - 1], g.strokePoints[i]) <= reach * reach) return true;
    }
  }
  return false;
}

}  // namespace platform::display
