/*
 * Turns a list of vector drawing commands into pixels with Cairo. Builder walks the commands once,
 * carrying pen, fill and line state, and yields operations in device pixels. deviceExtent measures
 * them to size the picture, and Painter plays them in order onto a Cairo surface that shares the
 * picture's memory. Bitmap-filled triangles without smoothing skip Cairo's path filling: the
 * texTri functions write the same pixels directly, in bands of rows that may run on several
 * threads. solidRectangles draws nothing and only tells whether the commands amount to plain
 * rectangles.
 */
#include "platform/render/GraphicsRasterizer.hpp"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/system/Trace.hpp"

namespace platform::render {

using display::BitmapData;
using display::Graphics;
using geom::Matrix;
using geom::Point;
using geom::Rectangle;
namespace gfx = display::gfx;

namespace {

// Cairo keeps coordinates in 24.8 fixed point; far-away points are pulled in to stay representable.
constexpr double kCoordLimit = 4.0e6;
constexpr double kKappa = 0.5522847498307936;  // cubic control distance of a quarter circle
constexpr double kGradientHalf = 819.2;

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

Point clampPoint(Point p) {
  p.x = std::clamp(p.x, -kCoordLimit, kCoordLimit);
  p.y = std::clamp(p.y, -kCoordLimit, kCoordLimit);
  return p;
}

// Checked before a matrix is inverted. The limit is on the determinant, so a scale of 1e-7 in both
// directions (determinant 1e-14) already counts as flat, and NaN or infinite values are refused.
bool invertible(const Matrix& m) {
  double det = m.determinant();
  return std::isfinite(det) && std::abs(det) > 1e-12 && std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Both sides compute x' = a*x + c*y + tx and y' = b*x + d*y + ty, so the six fields carry over in
// the same order.
cairo_matrix_t toCairo(const Matrix& m) {
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
  return cm;
}

// A path in device pixels.
struct PathOp {
  // Move and Line use p[0], Curve uses two control points and then the end point, Close uses none.
  enum Kind { Move, Line, Curve, Close } kind;
  Point p[3];
};
using Path = std::vector<PathOp>;

// The colour is 0xRRGGBB with no alpha bits; alpha is kept apart, within 0 to 1.
struct SolidFill {
  std::uint32_t color;
  double alpha;
};
// The matrix places bitmap pixels in local space. The drawing's transform is joined on only when
// the fill becomes a Cairo source.
struct BitmapFill {
  std::shared_ptr<BitmapData> bitmap;
  Matrix matrix;
  bool repeat;
  bool smooth;
};
using FillStyle = std::variant<SolidFill, BitmapFill, gfx::BeginGradientFill>;

// When userSpace is false, width equals deviceWidth. When it is true, width is in local units and
// the painter must apply the transform's linear part before stroking.
struct StrokeStyle {
  double deviceWidth = 1;   // the line's width in device pixels (for bounds and hinting)
  bool userSpace = false;   // width in local units through the transform (non-uniform scale)
  double width = 1;         // the width given to Cairo
  bool snap = false;        // anchors on pixel centres (hairlines and pixel hinting)
  std::uint32_t color = 0;
  double alpha = 1;
  display::CapsStyle caps = display::CapsStyle::ROUND;
  display::JointStyle joints = display::JointStyle::ROUND;
  double miterLimit = 3;
};

// The uv values are fractions of the bitmap's size, multiplied by its width and height when
// painted.
struct Triangle {
  Point device[3];
  Point uv[3];
  bool hasUv = false;
};

// Fill and Stroke use path, Triangles uses triangles. The fill style is shared, since a fill's
// path and its triangle lists can refer to the same one; a stroke leaves it null.
struct Op {
  enum Kind { Fill, Stroke, Triangles } kind = Fill;
  Path path;
  std::shared_ptr<FillStyle> fill;
  StrokeStyle stroke;
  std::vector<Triangle> triangles;
};

// A bounding box that grows point by point. While any is false the zeros mean nothing, so an empty
// drawing is not mistaken for a point at the origin.
struct Extent {
  double l = 0, t = 0, r = 0, b = 0;
  bool any = false;
  void add(const Point& p, double pad) {
    if (!finite(p)) return;
    if (!any) {
      l = p.x - pad; r = p.x + pad; t = p.y - pad; b = p.y + pad;
      any = true;
      return;
    }
    l = std::min(l, p.x - pad); r = std::max(r, p.x + pad);
    t = std::min(t, p.y - pad); b = std::max(b, p.y + pad);
  }
};

// Turns the command list into device-space operations in drawing order.
class Builder {
 public:
  // Good for one build: the finished operations are moved out of the builder.
  explicit Builder(const Matrix& m) : m_(m) {}
  // Triangles wholly outside this device rectangle touch no pixel of the picture: a large layer clipped to
  // the view keeps only those that show. Two pixels of margin cover antialiased edges.
  Builder& keepNear(const std::optional<Rectangle>& clip) {
    // A clip with non-finite values leaves keep_ unset, so no triangle is skipped. A clip from x
    // 10 with width 100 keeps what touches 8 to 112.
    if (clip && std::isfinite(clip->x) && std::isfinite(clip->y) && std::isfinite(clip->width) &&
        std::isfinite(clip->height))
      keep_ = Rectangle(clip->x - 2, clip->y - 2, clip->width + 4, clip->height + 4);
    return *this;
  }

  // Each command goes to the handle overload for its type. The last flush paints a fill that was
  // never ended by an EndFill.
  std::vector<Op> build(const std::vector<display::GraphicsCommand>& commands) {
    for (const auto& command : commands) std::visit([this](const auto& c) { handle(c); }, command);
    flushFill();
    return std::move(ops_);
  }

 private:
  const Matrix m_;
  std::optional<Rectangle> keep_;
  std::vector<Op> ops_;
  // Kept in local space, because the fill and the stroke turn the same point into different device
  // points when snapping is on.
  Point pen_;

  bool fillActive_ = false;
  std::shared_ptr<FillStyle> fillStyle_;
  Path fillPath_;
  bool fillOpen_ = false;  // a fill subpath is in progress
  // A fill's path is complete only when the fill ends. Strokes and triangles met before that wait
  // here, so that they are painted over the fill.
  std::vector<Op> afterFill_;

  bool lineOn_ = false;
  StrokeStyle strokeStyle_;
  Path strokePath_;
  bool strokeOpen_ = false;

  // Local to device pixels, clamped so that far-away points stay representable.
  Point dev(const Point& p) const { return clampPoint(m_.transformPoint(p)); }
  Point snapped(const Point& p) const {
    Point d = dev(p);
    if (!strokeStyle_.snap) return d;
    // Odd widths sit on pixel centres and even ones on pixel borders, so that the line covers
    // whole pixels. At 10.3, a width of 1 moves to 10.5 and covers 10 to 11, while a width of 2
    // moves to 10 and covers 9 to 11. A width of 2.6 rounds to 3 and counts as odd.
    long w = std::lround(strokeStyle_.deviceWidth);
    bool odd = w <= 1 || (w % 2) == 1;
    auto s = [odd](double v) { return odd ? std::floor(v) + 0.5 : std::round(v); };
    return {s(d.x), s(d.y)};
  }

  // Packs the collected stroke path with the current line style, so it has to run before that
  // style changes. While a fill is active the stroke waits in afterFill_, otherwise it goes
  // straight into the drawing order.
  void finishStroke() {
    if (!strokePath_.empty()) {
      Op op;
      op.kind = Op::Stroke;
      op.path = std::move(strokePath_);
      op.stroke = strokeStyle_;
      (fillActive_ ? afterFill_ : ops_).push_back(std::move(op));
    }
    // A moved-from vector has no promised content, so it is emptied explicitly before reuse.
    strokePath_.clear();
    strokeOpen_ = false;
  }

  // Ends the current fill. The order matters: the stroke is finished first, while fillActive_
  // still sends it to the waiting list, then the fill's path is queued, then whatever waited on
  // top of it. Calling it with no fill active only finishes the stroke.
  void flushFill() {
    finishStroke();
    if (fillActive_ && !fillPath_.empty()) {
      Op op;
      op.kind = Op::Fill;
      op.path = std::move(fillPath_);
      op.fill = fillStyle_;
      ops_.push_back(std::move(op));
    }
    for (auto& op : afterFill_) ops_.push_back(std::move(op));
    afterFill_.clear();
    fillPath_.clear();
    fillOpen_ = false;
    fillActive_ = false;
    fillStyle_.reset();
  }

  // A new fill ends the previous one first, so shapes drawn so far keep their own style.
  void startFill(FillStyle style) {
    flushFill();
    fillActive_ = true;
    fillStyle_ = std::make_shared<FillStyle>(std::move(style));
  }

  // Opens subpaths at the pen only when something is about to be drawn, so a MoveTo alone leaves
  // no trace. Fill and stroke are tracked separately: after a line style change in mid-shape the
  // stroke starts anew at the pen while the fill's outline runs on unbroken.
  void ensureOpen() {
    if (fillActive_ && !fillOpen_) {
      fillPath_.push_back({PathOp::Move, {dev(pen_)}});
      fillOpen_ = true;
    }
    if (lineOn_ && !strokeOpen_) {
      strokePath_.push_back({PathOp::Move, {snapped(pen_)}});
      strokeOpen_ = true;
    }
  }

  void lineTo(const Point& p) {
    // A non-finite point drops the whole segment and leaves the pen where it was.
    if (!finite(p)) return;
    ensureOpen();
    if (fillActive_) fillPath_.push_back({PathOp::Line, {dev(p)}});
    if (lineOn_) strokePath_.push_back({PathOp::Line, {snapped(p)}});
    pen_ = p;
  }

  void cubicTo(const Point& c1, const Point& c2, const Point& p) {
    if (!finite(c1) || !finite(c2) || !finite(p)) return;
    ensureOpen();
    if (fillActive_) fillPath_.push_back({PathOp::Curve, {dev(c1), dev(c2), dev(p)}});
    // Only the end point is snapped; control points keep their exact place.
    if (lineOn_) strokePath_.push_back({PathOp::Curve, {dev(c1), dev(c2), snapped(p)}});
    pen_ = p;
  }

  // A closed outline of its own, given as a start point and cubic/line segments in local space.
  struct Seg {
    bool curve;
    Point c1, c2, p;
  };
  // Adds a whole outline to the active fill and stroke. The points are checked before the first
  // one is written, so a bad value drops the shape rather than leaving half of it. The pen does
  // not move, and with both subpaths marked closed a following LineTo starts a new one from the
  // old pen position.
  void closedShape(const Point& start, const std::vector<Seg>& segs) {
    if (!finite(start)) return;
    for (const auto& s : segs)
      if (!finite(s.p) || (s.curve && (!finite(s.c1) || !finite(s.c2)))) return;
    fillOpen_ = false;
    strokeOpen_ = false;
    // The same outline is written twice because the stroke's anchors may be snapped to pixels
    // while the fill's are not.
    auto emit = [&](Path& path, bool stroke) {
      auto at = [&](const Point& p) { return stroke ? snapped(p) : dev(p); };
      path.push_back({PathOp::Move, {at(start)}});
      for (const auto& s : segs) {
        if (s.curve)
          path.push_back({PathOp::Curve, {dev(s.c1), dev(s.c2), at(s.p)}});
        else
          path.push_back({PathOp::Line, {at(s.p)}});
      }
      path.push_back({PathOp::Close, {}});
    };
    if (fillActive_) emit(fillPath_, false);
    if (lineOn_) emit(strokePath_, true);
  }

  // Four quarter curves starting at the rightmost point and going toward +y. With a radius of 10
  // each control point lies about 5.52 from its end point.
  void ellipse(double cx, double cy, double rx, double ry) {
    double kx = rx * kKappa, ky = ry * kKappa;
    closedShape({cx + rx, cy}, {{true, {cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry}},
                                {true, {cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy}},
                                {true, {cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry}},
                                {true, {cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy}}});
  }

  void handle(const gfx::BeginFill& c) {
    // The mask drops bits above the 24 of the colour; a non-finite alpha counts as opaque.
    startFill(SolidFill{c.color & 0xFFFFFFu, std::isfinite(c.alpha) ? std::clamp(c.alpha, 0.0, 1.0) : 1.0});
  }
  void handle(const gfx::BeginBitmapFill& c) {
    // Without a matrix, bitmap pixels map one to one onto local units.
    startFill(BitmapFill{c.bitmap, c.matrix.value_or(Matrix()), c.repeat, c.smooth});
  }
  void handle(const gfx::BeginGradientFill& c) { startFill(c); }
  void handle(const gfx::EndFill&) { flushFill(); }

  void handle(const gfx::LineStyle& c) {
    // What has been drawn so far belongs to the old style, so it is packed before strokeStyle_ is
    // replaced.
    finishStroke();
    // NaN switches lines off, whereas a thickness of 0 keeps them on as a hairline.
    lineOn_ = !std::isnan(c.thickness);
    if (!lineOn_) return;
    StrokeStyle s;
    s.color = c.color & 0xFFFFFFu;
    s.alpha = std::isfinite(c.alpha) ? std::clamp(c.alpha, 0.0, 1.0) : 1.0;
    s.caps = c.caps;
    s.joints = c.joints;
    s.miterLimit = std::isfinite(c.miterLimit) ? std::clamp(c.miterLimit, 1.0, 255.0) : 3.0;
    // Limited to 0 to 255; an infinite thickness falls to 0 and so becomes a hairline.
    double t = std::isfinite(c.thickness) ? std::clamp(c.thickness, 0.0, 255.0) : 0.0;
    // The lengths that a local unit step along x and along y have in device pixels.
    double sx = std::hypot(m_.a, m_.b), sy = std::hypot(m_.c, m_.d);
    double scale = 1;
    switch (c.scaleMode) {
      // The square root of the area scale gives one average factor for uneven scales: scaling by 4
      // and 1 gives 2.
      case display::LineScaleMode::NORMAL: scale = std::sqrt(std::abs(m_.determinant())); break;
      case display::LineScaleMode::NONE: scale = 1; break;
      case display::LineScaleMode::VERTICAL: scale = sy; break;
      case display::LineScaleMode::HORIZONTAL: scale = sx; break;
    }
    if (!std::isfinite(scale)) scale = 1;
    double w = t * scale;
    if (t == 0 || w < 1) {
      // A hairline (or a line thinner than a pixel) is one device pixel wide, on pixel centres.
      s.deviceWidth = 1;
      s.width = 1;
      s.snap = true;
    } else {
      s.deviceWidth = w;
      s.snap = c.pixelHinting;
      // The pen is shaped by the transform here. With a scale of 4 by 1 and a thickness of 3,
      // deviceWidth is 6 for bounds and snapping, while Cairo gets width 3 and stretches the pen
      // itself. A flat transform cannot shape a pen, so it takes the plain device width.
      if (c.scaleMode == display::LineScaleMode::NORMAL && invertible(m_)) {
        s.userSpace = true;
        s.width = t;
      } else {
        s.width = w;
      }
    }
    strokeStyle_ = s;
  }

  // Ends both subpaths without drawing; the next segment opens new ones at this pen position.
  void handle(const gfx::MoveTo& c) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
    fillOpen_ = false;
    strokeOpen_ = false;
    pen_ = {c.x, c.y};
  }
  void handle(const gfx::LineTo& c) { lineTo({c.x, c.y}); }
  void handle(const gfx::CurveTo& c) {
    Point p0 = pen_, p1{c.controlX, c.controlY}, p2{c.anchorX, c.anchorY};
    // A quadratic curve becomes the identical cubic when its control points lie two thirds of the
    // way from each end toward the quadratic one. From 0 over 30 to 60 they are 20 and 40.
    cubicTo({p0.x + 2.0 / 3 * (p1.x - p0.x), p0.y + 2.0 / 3 * (p1.y - p0.y)},
            {p2.x + 2.0 / 3 * (p1.x - p2.x), p2.y + 2.0 / 3 * (p1.y - p2.y)}, p2);
  }
  void handle(const gfx::CubicCurveTo& c) {
    cubicTo({c.controlX1, c.controlY1}, {c.controlX2, c.controlY2}, {c.anchorX, c.anchorY});
  }
  void handle(const gfx::DrawRect& c) {
    // Three sides are given and the closing step draws the fourth. A negative width or height only
    // reverses the direction, which the even-odd fill ignores.
    closedShape({c.x, c.y}, {{false, {}, {}, {c.x + c.width, c.y}},
                             {false, {}, {}, {c.x + c.width, c.y + c.height}},
                             {false, {}, {}, {c.x, c.y + c.height}}});
  }
  void handle(const gfx::DrawRoundRect& c) {
    // The corners are sorted first, so a negative width or height gives the same shape as its
    // positive counterpart.
    double l = std::min(c.x, c.x + c.width), r = std::max(c.x, c.x + c.width);
    double t = std::min(c.y, c.y + c.height), b = std::max(c.y, c.y + c.height);
    // NaN stands for a height that was not given, and takes the width's value.
    double eh = std::isnan(c.ellipseHeight) ? c.ellipseWidth : c.ellipseHeight;
    // The ellipse sizes are full diameters, halved here and limited to half the side. A 40 wide
    // rectangle with an ellipse width of 100 gets a radius of 20, so its ends become half
    // ellipses.
    double rx = std::min(std::abs(c.ellipseWidth) / 2, (r - l) / 2);
    double ry = std::min(std::abs(eh) / 2, (b - t) / 2);
    // Written as a negated comparison so that a NaN radius also falls back to square corners.
    if (!(rx > 0) || !(ry > 0)) {
      handle(gfx::DrawRect{l, t, r - l, b - t});
      return;
    }
    double kx = rx * kKappa, ky = ry * kKappa;
    // Starts after the top left corner and goes along the top, right, bottom and left sides, with
    // a quarter curve at each corner.
    closedShape({l + rx, t}, {{false, {}, {}, {r - rx, t}},
                              {true, {r - rx + kx, t}, {r, t + ry - ky}, {r, t + ry}},
                              {false, {}, {}, {r, b - ry}},
                              {true, {r, b - ry + ky}, {r - rx + kx, b}, {r - rx, b}},
                              {false, {}, {}, {l + rx, b}},
                              {true, {l + rx - kx, b}, {l, b - ry + ky}, {l, b - ry}},
                              {false, {}, {}, {l, t + ry}},
                              {true, {l, t + ry - ky}, {l + rx - kx, t}, {l + rx, t}}});
  }
  void handle(const gfx::DrawCircle& c) { ellipse(c.x, c.y, std::abs(c.radius), std::abs(c.radius)); }
  void handle(const gfx::DrawEllipse& c) {
    // Halving the signed size finds the right centre for negative sizes too: x 10 with width -4
    // gives centre 8 and radius 2.
    ellipse(c.x + c.width / 2, c.y + c.height / 2, std::abs(c.width / 2), std::abs(c.height / 2));
  }

  // Turns a triangle list into one operation holding the filled triangles, and adds their outlines
  // to the stroke path when lines are on. A bad triangle is left out without affecting the others.
  void handle(const gfx::DrawTriangles& c) {
    fillOpen_ = false;
    strokeOpen_ = false;
    // An odd trailing coordinate is ignored. The count of uv values then decides their layout: for
    // 4 vertices, 8 values are pairs, 12 are triples, and any other count means no texture
    // coordinates.
    std::size_t nv = c.vertices.size() / 2;
    // uv pairs, or u, v, t triples (t unused in 2D)
    std::size_t uvStride = c.uvtData.size() == nv * 2 ? 2 : c.uvtData.size() == nv * 3 ? 3 : 0;
    std::vector<std::array<std::size_t, 3>> tris;
    if (c.indices.empty()) {
      // Without indices each three vertices in a row form a triangle, and leftovers are ignored: 7
      // vertices give 2 triangles.
      for (std::size_t i = 0; i + 2 < nv; i += 3) tris.push_back({i, i + 1, i + 2});
    } else {
      for (std::size_t i = 0; i + 2 < c.indices.size(); i += 3) {
        int a = c.indices[i], b = c.indices[i + 1], d = c.indices[i + 2];
        // Indices are checked before they are used to read the vertex and uv arrays.
        if (a < 0 || b < 0 || d < 0 || std::size_t(a) >= nv || std::size_t(b) >= nv || std::size_t(d) >= nv) continue;
        tris.push_back({std::size_t(a), std::size_t(b), std::size_t(d)});
      }
    }
    Op op;
    op.kind = Op::Triangles;
    op.fill = fillStyle_;
    if (fillActive_) op.triangles.reserve(tris.size());
    for (const auto& idx : tris) {
      Triangle tri;
      bool ok = true;
      for (int k = 0; k < 3; ++k) {
        Point local{c.vertices[2 * idx[k]], c.vertices[2 * idx[k] + 1]};
        if (!finite(local)) ok = false;
        tri.device[k] = dev(local);
        if (uvStride) {
          tri.uv[k] = {c.uvtData[uvStride * idx[k]], c.uvtData[uvStride * idx[k] + 1]};
          if (!finite(tri.uv[k])) ok = false;
        }
      }
      if (!ok) continue;
      tri.hasUv = uvStride != 0;
      // Twice the signed area in device space, so a mirroring transform flips its sign. It is
      // positive when the corners run clockwise on a screen whose y axis points down. A flat
      // triangle gives 0 and passes both culling modes.
      double cross = (tri.device[1].x - tri.device[0].x) * (tri.device[2].y - tri.device[0].y) -
                     (tri.device[1].y - tri.device[0].y) * (tri.device[2].x - tri.device[0].x);
      if ((c.culling == display::TriangleCulling::POSITIVE && cross > 0) ||
          (c.culling == display::TriangleCulling::NEGATIVE && cross < 0))
        continue;
      // With lines on nothing is skipped, because the outline of a triangle outside the view can
      // still reach into it.
      if (keep_ && !lineOn_) {
        const double xmin = std::min({tri.device[0].x, tri.device[1].x, tri.device[2].x});
        const double xmax = std::max({tri.device[0].x, tri.device[1].x, tri.device[2].x});
        const double ymin = std::min({tri.device[0].y, tri.device[1].y, tri.device[2].y});
        const double ymax = std::max({tri.device[0].y, tri.device[1].y, tri.device[2].y});
        if (xmax < keep_->x || xmin > keep_->x + keep_->width || ymax < keep_->y || ymin > keep_->y + keep_->height)
          continue;
      }
      if (fillActive_) op.triangles.push_back(tri);
      if (lineOn_) {
        // Outlines are closed one by one, so an edge shared by two triangles is in the path twice.
        strokePath_.push_back({PathOp::Move, {snapped(Point{c.vertices[2 * idx[0]], c.vertices[2 * idx[0] + 1]})}});
        for (int k = 1; k < 3; ++k)
          strokePath_.push_back({PathOp::Line, {snapped(Point{c.vertices[2 * idx[k]], c.vertices[2 * idx[k] + 1]})}});
        strokePath_.push_back({PathOp::Close, {}});
      }
    }
    // An empty operation is never queued, and Painter::triangles relies on that when it looks at
    // the first triangle.
    if (!op.triangles.empty()) (fillActive_ ? afterFill_ : ops_).push_back(std::move(op));
    // Finished at once, so that these outlines lie over their own triangles but under those of a
    // later command.
    finishStroke();
  }
};

// Bounds of the drawing in device pixels, taken from path points without solving curves: a curve
// never leaves the hull of its control points, so the box may be too large but not too small.
Extent deviceExtent(const std::vector<Op>& ops) {
  Extent e;
  for (const auto& op : ops) {
    double pad = 0;
    if (op.kind == Op::Stroke) {
      // Half the width reaches out on either side of a line. A mitre can reach farther, up to the
      // limit: width 4 with limit 3 pads by 6. The corner of a square cap lies 1.414 half widths
      // from the line's end.
      pad = op.stroke.deviceWidth / 2;
      if (op.stroke.joints == display::JointStyle::MITER) pad *= op.stroke.miterLimit;
      if (op.stroke.caps == display::CapsStyle::SQUARE) pad *= M_SQRT2;
    }
    for (const auto& p : op.path) {
      int n = p.kind == PathOp::Curve ? 3 : p.kind == PathOp::Close ? 0 : 1;
      for (int k = 0; k < n; ++k) e.add(p.p[k], pad);
    }
    for (const auto& t : op.triangles)
      for (const auto& p : t.device) e.add(p, 0);
  }
  return e;
}

// A Cairo surface holding a picture's pixels, premultiplied.
cairo_surface_t* surfaceFromBitmap(const BitmapData& bd) {
  // The caller owns the returned surface; null means an empty picture or a surface Cairo could not
  // make.
  int w = bd.get_width(), h = bd.get_height();
  if (w <= 0 || h <= 0) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // Cairo wants a flush before its pixels are touched directly and a dirty mark afterwards.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  const auto& px = bd.pixels();
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    const std::uint32_t* in = px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    for (int x = 0; x < w; ++x) {
      // The picture stores straight alpha and Cairo wants colours multiplied by it. A channel of
      // 200 at alpha 128 becomes (200 * 128 + 127) / 255 = 100. Opaque pixels need no change, and
      // clear ones become 0 whatever colour they held.
      std::uint32_t p = in[x], a = p >> 24;
      if (a == 255) {
        out[x] = p;
      } else if (a == 0) {
        out[x] = 0;
      } else {
        auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        out[x] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
      }
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// Premultiplied ARGB pixels, as Cairo image surfaces hold them.
struct TexTriPixels {
  std::uint32_t* px = nullptr;
  int width = 0, height = 0;
  std::ptrdiff_t stride = 0;  // in pixels
};

// The view borrows the surface's memory and is valid only while the surface lives. A surface
// without reachable pixels gives a size of 0, which callers treat as nothing to draw.
TexTriPixels texTriPixelsOf(cairo_surface_t* s) {
  TexTriPixels p;
  cairo_surface_flush(s);
  p.px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
  p.width = cairo_image_surface_get_width(s);
  p.height = cairo_image_surface_get_height(s);
  p.stride = cairo_image_surface_get_stride(s) / 4;
  if (!p.px) p.width = p.height = 0;
  return p;
}

// Source-over of a premultiplied texel, rounded as the image compositor rounds.
inline void texTriBlend(std::uint32_t& dst, std::uint32_t src) {
  const std::uint32_t sa = src >> 24;
  if (sa == 0) return;  // clear texels leave the pixel as it is, unread
  const std::uint32_t ia = 255 - sa, d = dst;
  // Red and blue are scaled together in one word, each with 16 bits of room. Adding 128 and then
  // the upper byte divides by 255 with rounding: 200 * 127 = 25400 becomes 25528, then 25627, and
  // shifted down 100.
  std::uint32_t rb = (d & 0xFF00FFu) * ia + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  // Alpha and green are moved down for the same sum. Their results already stand in the upper byte
  // of each half, which is where they belong, so they are masked and not shifted back.
  std::uint32_t ag = ((d >> 8) & 0xFF00FFu) * ia + 0x800080u;
  ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
  dst = (rb | ag) + src;  // a premultiplied source never carries past 255
}

// Texel coordinates of a prepared triangle's corners stay below this.
constexpr double kTexTriLimit = 5.0e8;

// 32.32 fixed point. Coordinates inside a prepared triangle stay below the clamp; only the step of a
// sub-pixel triangle over a huge texel range reaches it, and the sum of the two still fits.
inline std::int64_t texTriFixed(double t) {
  // The factor is 2 to the power 32. The clamp allows up to 1e9, which gives about 4.3e18 and
  // stays below the 9.2e18 an int64 can hold.
  const double f = std::clamp(t, -2 * kTexTriLimit, 2 * kTexTriLimit) * 4294967296.0;
  return static_cast<std::int64_t>(f < 0 ? f - 0.5 : f + 0.5);
}

// ceil for values well inside the int range.
inline int texTriCeil(double v) {
  // The cast cuts toward zero, so only values above the result need one more: 2.3 gives 2 and then
  // 3, while -2.3 gives -2, which is already right.
  const int i = static_cast<int>(v);
  return i + (v > i ? 1 : 0);
}

// Without repeat, an index outside the texture takes the nearest edge texel. With repeat, a size
// that is a power of two uses the mask, which also wraps negatives (-1 & 7 is 7); other sizes need
// the remainder corrected, as -1 % 5 is -1 and must become 4.
inline int texTriWrap(int i, int n, int mask, bool repeat) {
  if (!repeat) return i < 0 ? 0 : i >= n ? n - 1 : i;
  if (mask >= 0) return i & mask;
  i %= n;
  return i < 0 ? i + n : i;
}

// One triangle ready to fill (target pixels): its corners wound one way, the rows it covers and the
// map from target pixels to texel coordinates.
struct TexTriSetup {
  // The corners are ordered so that the signed area is positive; texTriRows tells left edges from
  // right ones by that.
  Point p[3];
  Matrix toTexel;
  int y0 = 0, y1 = 0;
};

// Prepares a triangle; false when it draws nothing (flat, off the target, or an absurd texel range).
bool texTriSetup(TexTriSetup& t, const TexTriPixels& dst, const TexTriPixels& tex, bool repeat, const Point p[3],
                 const Matrix& toTexel) {
  // Twice the signed area. Zero means the triangle is flat and has no inside.
  const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
  if (!(area != 0) || !std::isfinite(area)) return false;
  t.p[0] = p[0];
  // Swapping two corners turns the winding round without changing the shape.
  t.p[1] = area < 0 ? p[2] : p[1];
  t.p[2] = area < 0 ? p[1] : p[2];
  const double ymin = std::min({p[0].y, p[1].y, p[2].y}), ymax = std::max({p[0].y, p[1].y, p[2].y});
  const double xmin = std::min({p[0].x, p[1].x, p[2].x}), xmax = std::max({p[0].x, p[1].x, p[2].x});
  if (xmax <= 0 || ymax <= 0 || xmin >= dst.width || ymin >= dst.height) return false;
  // Rows whose centres lie in [ymin, ymax): a flat top edge is drawn, a flat bottom one is not.
  t.y0 = std::max(0, static_cast<int>(std::ceil(ymin - 0.5)));
  // With ymin 2.5 and ymax 5.2 this gives rows 2 to 4, whose centres run from 2.5 to 4.5. The row
  // range is also cut to the target here, so the fill needs no further check.
  t.y1 = std::min(dst.height, static_cast<int>(std::ceil(ymax - 0.5)));
  if (t.y0 >= t.y1) return false;
  // Wrapped texel coordinates are moved by whole repeats toward the origin so they stay small.
  t.toTexel = toTexel;
  const int tw = tex.width, th = tex.height;
  if (repeat) {
    // The first corner decides one shift for the whole triangle, which keeps the mapping intact.
    // In a texture 64 wide, a corner at 1000 is moved back by 15 * 64 = 960 to 40.
    const Point t0 = toTexel.transformPoint(p[0]);
    t.toTexel.tx -= std::floor(t0.x / tw) * tw;
    t.toTexel.ty -= std::floor(t0.y / th) * th;
  }
  // The map is affine, so once the three corners are within the limit the inside is too. The
  // negated comparison also refuses NaN.
  for (int k = 0; k < 3; ++k) {
    const Point c = t.toTexel.transformPoint(p[k]);
    if (!(std::abs(c.x) < kTexTriLimit) || !(std::abs(c.y) < kTexTriLimit)) return false;
  }
  return true;
}

// Fills rows [ya, yb) of a prepared triangle with nearest samples of `tex`: a pixel is drawn when its
// centre lies inside, left edges included and right ones not, so triangles sharing an edge never
// draw a pixel twice or leave a gap.
void texTriRows(const TexTriSetup& t, int ya, int yb, const TexTriPixels& dst, const TexTriPixels& tex, bool repeat) {
  const int tw = tex.width, th = tex.height;
  // A size of 64 gives the mask 63; a size of 48 is no power of two and gives -1, which selects
  // the slower wrap.
  const int maskX = (tw & (tw - 1)) == 0 ? tw - 1 : -1;
  const int maskY = (th & (th - 1)) == 0 ? th - 1 : -1;
  const Matrix& m = t.toTexel;
  // Each sloped edge bounds the row on one side (flat edges bound the rows, above).
  double ex[3], ey[3], slope[3];
  bool rightBound[3];
  int edges = 0;
  for (int k = 0; k < 3; ++k) {
    const Point& a = t.p[k];
    const Point& b = t.p[(k + 1) % 3];
    const double dx = b.x - a.x, dy = b.y - a.y;
    // A flat edge has no slope, and skipping it avoids a division by zero.
    if (dy == 0) continue;
    // Inside: dy * (x - a.x) <= dx * (y - a.y).
    ex[edges] = a.x;
    ey[edges] = a.y;
    // How far the edge moves sideways per row. With the winding fixed, an edge running downward
    // has the inside to its left and so bounds the row on the right.
    slope[edges] = dx / dy;
    rightBound[edges] = dy > 0;
    ++edges;
  }
  // Texel coordinates in 32.32 fixed point, stepped along the row. A coordinate exactly on a texel
  // border takes the texel before it, as nearest sampling in the compositor does.
  const std::int64_t du = texTriFixed(m.a), dv = texTriFixed(m.b);
  for (int y = ya; y < yb; ++y) {
    // A row is judged at the height of its pixel centres.
    const double yc = y + 0.5;
    double left = -1.0, right = double(dst.width) + 1;
    for (int k = 0; k < edges; ++k) {
      const double x = ex[k] + (yc - ey[k]) * slope[k];
      if (rightBound[k])
        right = std::min(right, x);
      else
        left = std::max(left, x);
    }
    if (!(right > left)) continue;
    // The first pixel whose centre is not left of the bound, and below it the first one at or past
    // the right bound. Bounds 3.5 and 6.5 give pixels 3, 4 and 5. A neighbour whose left bound is
    // 6.5 begins with pixel 6.
    const int x0 = std::max(0, texTriCeil(left - 0.5));
    const int x1 = std::min(dst.width, texTriCeil(right - 0.5));
    if (x0 >= x1) continue;
    // Computed afresh for each row, so rounding errors of the steps add up only along one row.
    std::int64_t u = texTriFixed(m.a * (x0 + 0.5) + m.c * yc + m.tx);
    std::int64_t v = texTriFixed(m.b * (x0 + 0.5) + m.d * yc + m.ty);
    std::uint32_t* row = dst.px + y * dst.stride;
    for (int x = x0; x < x1; ++x, u += du, v += dv) {
      // Taking off the smallest fraction before the shift puts a coordinate of exactly 3.0 on
      // texel 2, while 3.25 stays on texel 3.
      const int tx = texTriWrap(static_cast<int>((u - 1) >> 32), tw, maskX, repeat);
      const int ty = texTriWrap(static_cast<int>((v - 1) >> 32), th, maskY, repeat);
      texTriBlend(row[x], tex.px[ty * tex.stride + tx]);
    }
  }
}

// Threads for filling many triangles: a few, leaving the rest of the machine to the GPU driver.
int texTriWorkers() {
  // hardware_concurrency may return 0 when the count is unknown, and the clamp turns that into 1.
  static const int workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  return workers;
}

// Runs job(0 … jobs - 1) on up to `workers` threads (this one included), each taking the next job.
template <typename Job>
void texTriParallel(int workers, int jobs, const Job& job) {
  workers = std::min(workers, jobs);
  // With one worker or at most one job, everything runs here in order and no thread is started.
  if (workers <= 1) {
    for (int i = 0; i < jobs; ++i) job(i);
    return;
  }
  // Each fetch_add hands out a different number, so no job runs twice and a slow job does not hold
  // up the rest. Jobs may finish in any order and must not depend on one another.
  std::atomic<int> nextJob{0};
  auto run = [&] {
    for (int i = nextJob.fetch_add(1); i < jobs; i = nextJob.fetch_add(1)) job(i);
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(workers - 1));
  for (int i = 1; i < workers; ++i) {
    try {
      threads.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones running, this one included, do the rest
    }
  }
  run();
  // The threads use this function's locals by reference, so they have to end before it returns.
  for (auto& t : threads) t.join();
}

// Plays operations onto a Cairo context. It keeps one converted surface for each bitmap it meets,
// so a picture used by many fills is converted once; the pixels are those at first use.
class Painter {
 public:
  Painter(cairo_t* cr, const Matrix& transform, bool antialias)
      : cr_(cr), transform_(transform), antialias_(antialias) {
    // The matrix found here holds the shift from device pixels to the picture's own pixels. run
    // puts it back before each operation, since stroke changes it.
    cairo_get_matrix(cr_, &base_);
  }
  ~Painter() {
    for (auto& [key, s] : surfaces_) cairo_surface_destroy(s);
  }
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  void run(const std::vector<Op>& ops) {
    for (const auto& op : ops) {
      // A Cairo context stays in its error state once it has failed, so the remaining operations
      // would draw nothing.
      if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        TRACE(std::string("ERROR - vector drawing failed: ") + cairo_status_to_string(cairo_status(cr_)));
        return;
      }
      cairo_set_matrix(cr_, &base_);
      cairo_new_path(cr_);
      switch (op.kind) {
        case Op::Fill: fill(op); break;
        case Op::Stroke: stroke(op); break;
        case Op::Triangles: triangles(op); break;
      }
    }
  }

 private:
  cairo_t* cr_;
  Matrix transform_;
  bool antialias_;
  cairo_matrix_t base_;
  std::map<const BitmapData*, cairo_surface_t*> surfaces_;
  std::vector<std::shared_ptr<BitmapData>> keep_;  // keeps the keys of surfaces_ alive
  // Kept between operations so that the vectors' memory is reused; their contents are rebuilt each
  // time.
  struct TexTriScratch {
    std::vector<TexTriSetup> setups;
    std::vector<int> bandStarts, bandNext, bandMembers;
  } texTriScratch_;

  // Points pass through the matrix in force at this moment, so it must be called while base_ is
  // still set.
  void appendPath(const Path& path) {
    for (const auto& p : path) {
      switch (p.kind) {
        case PathOp::Move: cairo_move_to(cr_, p.p[0].x, p.p[0].y); break;
        case PathOp::Line: cairo_line_to(cr_, p.p[0].x, p.p[0].y); break;
        case PathOp::Curve:
          cairo_curve_to(cr_, p.p[0].x, p.p[0].y, p.p[1].x, p.p[1].y, p.p[2].x, p.p[2].y);
          break;
        case PathOp::Close: cairo_close_path(cr_); break;
      }
    }
  }

  // Null when the bitmap cannot be turned into a surface. A failure is not remembered, so the next
  // use tries again. The surface stays owned by the painter.
  cairo_surface_t* surfaceFor(const std::shared_ptr<BitmapData>& bd) {
    auto it = surfaces_.find(bd.get());
    if (it != surfaces_.end()) return it->second;
    cairo_surface_t* s = surfaceFromBitmap(*bd);
    if (s) {
      surfaces_[bd.get()] = s;
      keep_.push_back(bd);
    }
    return s;
  }

  // Sets the fill style as the source; bitmapToDevice, when given, places a bitmap fill instead of
  // its own matrix. False when the fill draws nothing.
  bool setSource(const FillStyle& style, const std::optional<Matrix>& bitmapToDevice = std::nullopt) {
    if (const auto* s = std::get_if<SolidFill>(&style)) {
      cairo_set_source_rgba(cr_, ((s->color >> 16) & 0xFF) / 255.0, ((s->color >> 8) & 0xFF) / 255.0,
                            (s->color & 0xFF) / 255.0, s->alpha);
      return true;
    }
    if (const auto* b = std::get_if<BitmapFill>(&style)) {
      if (!b->bitmap) return false;
      cairo_surface_t* surface = surfaceFor(b->bitmap);
      if (!surface) return false;
      // The left matrix applies first: bitmap pixels to local units, then on to device pixels.
      Matrix full = bitmapToDevice ? *bitmapToDevice : b->matrix * transform_;
      if (!invertible(full)) return false;
      cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
      // A Cairo pattern matrix leads from the drawing to the pattern, hence the inverse.
      cairo_matrix_t pm = toCairo(full.inverted());
      cairo_pattern_set_matrix(pattern, &pm);
      // Without repeat the edge pixels stretch outward.
      cairo_pattern_set_extend(pattern, b->repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(pattern, b->smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
      cairo_set_source(cr_, pattern);
      // The context holds its own reference to the pattern, so this one is given up.
      cairo_pattern_destroy(pattern);
      return true;
    }
    const auto& g = std::get<gfx::BeginGradientFill>(style);
    // Lists of different lengths are used up to the shortest one.
    std::size_t n = std::min({g.colors.size(), g.alphas.size(), g.ratios.size()});
    if (n == 0) return false;
    Matrix full = g.matrix * transform_;
    if (!invertible(full)) return false;
    cairo_pattern_t* pattern;
    if (g.type == display::GradientType::LINEAR) {
      pattern = cairo_pattern_create_linear(-kGradientHalf, 0, kGradientHalf, 0);
    } else {
      double focal = std::isfinite(g.focalPointRatio) ? std::clamp(g.focalPointRatio, -1.0, 1.0) : 0.0;
      // A start circle of radius 0 lies at the focal point and the end circle is centred on the
      // origin. A focal ratio of 0.5 moves the start to x 409.6, and 1 puts it on the outer
      // circle.
      pattern = cairo_pattern_create_radial(focal * kGradientHalf, 0, 0, 0, 0, kGradientHalf);
    }
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t c = g.colors[i];
      double a = std::isfinite(g.alphas[i]) ? std::clamp(g.alphas[i], 0.0, 1.0) : 1.0;
      // Ratios from 0 to 255 become offsets from 0 to 1, so 128 lies at about 0.502.
      cairo_pattern_add_color_stop_rgba(pattern, std::clamp(g.ratios[i], 0, 255) / 255.0, ((c >> 16) & 0xFF) / 255.0,
                                        ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, a);
    }
    cairo_matrix_t pm = toCairo(full.inverted());
    cairo_pattern_set_matrix(pattern, &pm);
    switch (g.spreadMethod) {
      case display::SpreadMethod::PAD: cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD); break;
      case display::SpreadMethod::REFLECT: cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REFLECT); break;
      case display::SpreadMethod::REPEAT: cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT); break;
    }
    cairo_set_source(cr_, pattern);
    cairo_pattern_destroy(pattern);
    return true;
  }

  void fill(const Op& op) {
    if (!op.fill || !setSource(*op.fill)) return;
    cairo_set_antialias(cr_, antialias_ ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    // All shapes of one fill share a path, so with this rule a circle drawn inside a rectangle of
    // the same fill cuts a hole in it.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    appendPath(op.path);
    cairo_fill(cr_);
  }

  void stroke(const Op& op) {
    const StrokeStyle& s = op.stroke;
    cairo_set_source_rgba(cr_, ((s.color >> 16) & 0xFF) / 255.0, ((s.color >> 8) & 0xFF) / 255.0,
                          (s.color & 0xFF) / 255.0, s.alpha);
    cairo_set_antialias(cr_, antialias_ ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    switch (s.caps) {
      case display::CapsStyle::ROUND: cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND); break;
      case display::CapsStyle::NONE: cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT); break;
      case display::CapsStyle::SQUARE: cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE); break;
    }
    switch (s.joints) {
      case display::JointStyle::ROUND: cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND); break;
      case display::JointStyle::BEVEL: cairo_set_line_join(cr_, CAIRO_LINE_JOIN_BEVEL); break;
      case display::JointStyle::MITER: cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER); break;
    }
    cairo_set_miter_limit(cr_, s.miterLimit);
    appendPath(op.path);  // stored in device space; the matrix below only shapes the pen
    if (s.userSpace) {
      // Cairo fixed the path's points when they were added, so a matrix set now changes only the
      // pen. The shift is left out because a pen has no position.
      Matrix linear(transform_.a, transform_.b, transform_.c, transform_.d, 0, 0);
      cairo_matrix_t lm = toCairo(linear);
      cairo_transform(cr_, &lm);
    }
    cairo_set_line_width(cr_, s.width);
    cairo_stroke(cr_);
  }

  // Nearest-sampled textured triangles straight into the target's pixels: per-triangle fills
  // through the vector path cost a pattern and a path each.
  void texturedTriangles(const Op& op, const BitmapFill& fill) {
    cairo_surface_t* texSurface = surfaceFor(fill.bitmap);
    if (!texSurface) return;
    // This also flushes the surface, and the target below likewise; the target is marked dirty at
    // the end because Cairo does not see these writes.
    const TexTriPixels tex = texTriPixelsOf(texSurface);
    cairo_surface_t* target = cairo_get_target(cr_);
    const TexTriPixels dst = texTriPixelsOf(target);
    if (tex.width <= 0 || tex.height <= 0 || dst.width <= 0 || dst.height <= 0) return;
    // Device pixels → target pixels: the context's translation.
    const double ox = base_.x0, oy = base_.y0;
    const double w = fill.bitmap->get_width(), h = fill.bitmap->get_height();
    // Prepared in chunks (y1 = 0 marks a triangle that draws nothing), on several threads when
    // there are many.
    auto& setups = texTriScratch_.setups;
    const int count = static_cast<int>(op.triangles.size());
    setups.resize(op.triangles.size());
    constexpr int kSetupChunk = 2048;
    // Threads are used from 4096 triangles on. The same count serves the band filling below, so a
    // small list stays on this thread throughout.
    const int workers = count >= 2 * kSetupChunk ? texTriWorkers() : 1;
    texTriParallel(workers, (count + kSetupChunk - 1) / kSetupChunk, [&](int chunk) {
      const int end = std::min(count, (chunk + 1) * kSetupChunk);
      for (int i = chunk * kSetupChunk; i < end; ++i) {
        const Triangle& t = op.triangles[static_cast<std::size_t>(i)];
        TexTriSetup& out = setups[static_cast<std::size_t>(i)];
        // The vector is reused, so an entry may still hold rows of an earlier operation. Clearing
        // it first lets the skip below leave a triangle that draws nothing.
        out.y0 = out.y1 = 0;
        Point tp[3], dp[3];
        for (int k = 0; k < 3; ++k) {
          tp[k] = {t.uv[k].x * w, t.uv[k].y * h};
          dp[k] = {t.device[k].x + ox, t.device[k].y + oy};
        }
        // Each matrix takes the unit triangle (0,0), (1,0), (0,1) to the three corners, in texels
        // here and in target pixels below. Inverting the second and applying this one leads from
        // target pixels to texels.
        Matrix tex3(tp[1].x - tp[0].x, tp[1].y - tp[0].y, tp[2].x - tp[0].x, tp[2].y - tp[0].y, tp[0].x, tp[0].y);
        Matrix dev3(dp[1].x - dp[0].x, dp[1].y - dp[0].y, dp[2].x - dp[0].x, dp[2].y - dp[0].y, dp[0].x, dp[0].y);
        if (!invertible(tex3) || !invertible(dev3)) continue;
        // Cleared again on failure, because texTriSetup may have set the rows before it gave up.
        if (!texTriSetup(out, dst, tex, fill.repeat, dp, dev3.inverted() * tex3)) out.y0 = out.y1 = 0;
      }
    });
    // Filled a band of rows at a time, each band's triangles in drawing order: the band's pixels stay
    // in the cache, where triangles taken in drawing order would wander over the whole picture, and
    // bands share no pixel, so they can be filled on several threads.
    constexpr int kBandRows = 16;
    // Rounded up, so a height of 100 gives 7 bands, the last one with 4 rows.
    const int bands = (dst.height + kBandRows - 1) / kBandRows;
    auto& starts = texTriScratch_.bandStarts;
    auto& members = texTriScratch_.bandMembers;
    // Counts the triangles of each band one place further on, so that the running sum turns counts
    // into start positions. Counts of 2, 0 and 3 become 0, 2, 2, 5, and band b owns the entries
    // from starts[b] up to starts[b + 1].
    starts.assign(static_cast<std::size_t>(bands) + 1, 0);
    for (const auto& t : setups)
      if (t.y1 > t.y0)
        for (int b = t.y0 / kBandRows; b <= (t.y1 - 1) / kBandRows; ++b) ++starts[static_cast<std::size_t>(b) + 1];
    for (int b = 0; b < bands; ++b) starts[static_cast<std::size_t>(b) + 1] += starts[static_cast<std::size_t>(b)];
    members.resize(static_cast<std::size_t>(starts.back()));
    {
      std::vector<int>& next = texTriScratch_.bandNext;
      // The next free place of each band. Triangles are entered in list order, so a band keeps the
      // drawing order, and one that spans rows 10 to 39 is entered in bands 0, 1 and 2.
      next.assign(starts.begin(), starts.end() - 1);
      for (int i = 0; i < count; ++i) {
        const auto& t = setups[static_cast<std::size_t>(i)];
        if (t.y1 > t.y0)
          for (int b = t.y0 / kBandRows; b <= (t.y1 - 1) / kBandRows; ++b)
            members[static_cast<std::size_t>(next[static_cast<std::size_t>(b)]++)] = i;
      }
    }
    const bool repeat = fill.repeat;
    texTriParallel(workers, bands, [&](int b) {
      const int top = b * kBandRows, bottom = std::min(dst.height, top + kBandRows);
      for (int k = starts[static_cast<std::size_t>(b)]; k < starts[static_cast<std::size_t>(b) + 1]; ++k) {
        const auto& t = setups[static_cast<std::size_t>(members[static_cast<std::size_t>(k)])];
        // A triangle may reach over several bands, so each band fills only its own rows of it.
        texTriRows(t, std::max(t.y0, top), std::min(t.y1, bottom), dst, tex, repeat);
      }
    });
    cairo_surface_mark_dirty(target);
  }

  // Chooses among three ways: direct pixel writing for textured triangles without smoothing, one
  // Cairo fill for each smoothed textured triangle, and one common path when the fill keeps its
  // own placement. The first triangle speaks for the rest, since hasUv is set per command.
  void triangles(const Op& op) {
    if (!op.fill) return;
    const auto* bitmap = std::get_if<BitmapFill>(op.fill.get());
    if (bitmap && bitmap->bitmap && op.triangles.front().hasUv && !bitmap->smooth) {
      texturedTriangles(op, *bitmap);
      return;
    }
    if (bitmap && bitmap->bitmap && op.triangles.front().hasUv) {
      // Each triangle maps its own part of the picture; hard edges keep shared edges seamless.
      int w = bitmap->bitmap->get_width(), h = bitmap->bitmap->get_height();
      cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
      cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
      for (const auto& t : op.triangles) {
        Point tp[3];
        for (int k = 0; k < 3; ++k) tp[k] = {t.uv[k].x * w, t.uv[k].y * h};
        // Texture pixels → device: solve for the affine map taking tp[k] to device[k].
        Matrix tex(tp[1].x - tp[0].x, tp[1].y - tp[0].y, tp[2].x - tp[0].x, tp[2].y - tp[0].y, tp[0].x, tp[0].y);
        Matrix devm(t.device[1].x - t.device[0].x, t.device[1].y - t.device[0].y, t.device[2].x - t.device[0].x,
                    t.device[2].y - t.device[0].y, t.device[0].x, t.device[0].y);
        // A triangle that is flat on the screen or in the texture has no such map and is left out.
        if (!invertible(tex) || !invertible(devm)) continue;
        Matrix texToDevice = tex.inverted() * devm;
        cairo_new_path(cr_);
        if (!setSource(*op.fill, texToDevice)) continue;
        cairo_move_to(cr_, t.device[0].x, t.device[0].y);
        cairo_line_to(cr_, t.device[1].x, t.device[1].y);
        cairo_line_to(cr_, t.device[2].x, t.device[2].y);
        cairo_close_path(cr_);
        cairo_fill(cr_);
      }
      return;
    }
    // One path for all triangles, each wound the same way, so overlaps and shared edges fill once.
    if (!setSource(*op.fill)) return;
    cairo_set_antialias(cr_, antialias_ ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    for (const auto& t : op.triangles) {
      // Under the winding rule, triangles of opposite direction would cancel where they overlap.
      // Turning each one to a positive area makes the counts add up instead.
      double cross = (t.device[1].x - t.device[0].x) * (t.device[2].y - t.device[0].y) -
                     (t.device[1].y - t.device[0].y) * (t.device[2].x - t.device[0].x);
      int order[3] = {0, 1, 2};
      if (cross < 0) std::swap(order[1], order[2]);
      cairo_move_to(cr_, t.device[order[0]].x, t.device[order[0]].y);
      cairo_line_to(cr_, t.device[order[1]].x, t.device[order[1]].y);
      cairo_line_to(cr_, t.device[order[2]].x, t.device[order[2]].y);
      cairo_close_path(cr_);
    }
    cairo_fill(cr_);
  }
};

}  // namespace

// Draws the commands into a new picture just large enough for them. A result without a bitmap
// means that nothing was to be drawn, that a value was not finite, that the size was too large or
// that a surface could not be made.
RasterizedGraphics GraphicsRasterizer::rasterize(const Graphics& graphics, const Matrix& transform,
                                                 const RasterizeOptions& options) {
  RasterizedGraphics result;
  if (graphics.isEmpty()) return result;
  if (!std::isfinite(transform.a) || !std::isfinite(transform.b) || !std::isfinite(transform.c) ||
      !std::isfinite(transform.d) || !std::isfinite(transform.tx) || !std::isfinite(transform.ty))
    return result;

  std::vector<Op> ops = Builder(transform).keepNear(options.clip).build(graphics.get_commands());
  if (ops.empty()) return result;
  Extent e = deviceExtent(ops);
  if (!e.any) return result;

  // Whole pixels around the drawing, with a pixel to spare for antialiased edges.
  double l = std::floor(e.l) - 1, t = std::floor(e.t) - 1, r = std::ceil(e.r) + 1, b = std::ceil(e.b) + 1;
  if (options.clip) {
    const Rectangle& c = *options.clip;
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.width) || !std::isfinite(c.height))
      return result;
    // The clip is rounded outward to whole pixels: from 10.4 with width 20 it runs from 10 to 31.
    // It can only shrink the picture, never enlarge it.
    l = std::max(l, std::floor(c.x));
    t = std::max(t, std::floor(c.y));
    r = std::min(r, std::ceil(c.x + c.width));
    b = std::min(b, std::ceil(c.y + c.height));
  }
  if (r <= l || b <= t) return result;
  // Tested after the clip, so a huge drawing still works when only a part of it is asked for, and
  // before the sizes are turned into integers.
  if (r - l > kMaxSide || b - t > kMaxSide) {
    TRACE("[WARN] vector drawing of " + std::to_string(static_cast<long long>(r - l)) + " x " +
          std::to_string(static_cast<long long>(b - t)) + " pixels is too large; pass a clip");
    return result;
  }
  int ox = static_cast<int>(l), oy = static_cast<int>(t);
  int w = static_cast<int>(r - l), h = static_cast<int>(b - t);

  // Cairo draws straight into the picture's pixels (ARGB32 rows are exactly w pixels apart).
  auto bd = std::make_shared<BitmapData>(w, h, true, 0);
  // Cairo gets this memory itself, so the vector must not be resized until the surface is
  // destroyed.
  auto& out = bd->mutablePixels();
  if (bd->get_width() != w || out.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) ||
      cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w) != w * 4) {
    TRACE("ERROR - cannot make a " + std::to_string(w) + " x " + std::to_string(h) + " drawing surface");
    return result;
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.data()),
                                                                 CAIRO_FORMAT_ARGB32, w, h, w * 4);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    TRACE("ERROR - cannot make a " + std::to_string(w) + " x " + std::to_string(h) + " drawing surface");
    cairo_surface_destroy(surface);
    return result;
  }
  cairo_t* cr = cairo_create(surface);
  // Moves the device pixel at (ox, oy) to the picture's first pixel.
  cairo_translate(cr, -ox, -oy);
  {
    Painter painter(cr, transform, options.antialias);
    painter.run(ops);
  }
  cairo_destroy(cr);
  // The flush completes any drawing still pending before the pixels are read below.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);

  // Turns Cairo's premultiplied colours back into straight ones unless the caller wants them as
  // they are. Precision is lost at low alpha: 200 at alpha 128 was stored as 100 and comes back as
  // 199. The limit of 255 catches a channel that rounding left above its alpha.
  if (!options.premultiplied) {
    for (std::uint32_t& p : out) {
      const std::uint32_t a = p >> 24;
      if (a == 255 || a == 0) {
        p = a ? p : 0;
      } else {
        auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
        p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
      }
    }
  }
  // The offsets tell where the picture's first pixel lies in device space; they can be negative.
  result.bitmap = bd;
  result.offsetX = ox;
  result.offsetY = oy;
  return result;
}

// Lists the drawing's rectangles in local units, in drawing order, if it consists of nothing but
// plain filled ones. On false the list may be partly filled and must not be used. True with an
// empty list means nothing visible is drawn.
bool GraphicsRasterizer::solidRectangles(const Graphics& graphics, std::vector<SolidRect>& out) {
  // Past this many, one picture is cheaper than the quads (and the overlap check stays small).
  constexpr std::size_t kMaxRects = 64;
  out.clear();
  bool filling = false;
  std::uint32_t color = 0;
  double alpha = 1;
  std::size_t fillStart = 0;  // the current fill's first rectangle in `out`
  for (const auto& command : graphics.get_commands()) {
    if (const auto* f = std::get_if<gfx::BeginFill>(&command)) {
      filling = true;
      color = f->color & 0xFFFFFFu;
      alpha = std::isfinite(f->alpha) ? std::clamp(f->alpha, 0.0, 1.0) : 1.0;
      fillStart = out.size();
    } else if (std::holds_alternative<gfx::EndFill>(command)) {
      filling = false;
    } else if (const auto* l = std::get_if<gfx::LineStyle>(&command)) {
      // NaN only switches lines off, as in Builder; any other thickness would need a stroke.
      if (!std::isnan(l->thickness)) return false;
    } else if (std::holds_alternative<gfx::MoveTo>(command)) {
      // Moves the pen only; what follows decides.
    } else if (const auto* r = std::get_if<gfx::DrawRect>(&command)) {
      if (!std::isfinite(r->x) || !std::isfinite(r->y) || !std::isfinite(r->width) || !std::isfinite(r->height))
        continue;  // skipped when rasterised too
      Rectangle rect(std::min(r->x, r->x + r->width), std::min(r->y, r->y + r->height), std::abs(r->width),
                     std::abs(r->height));
      // Rectangles outside a fill, fully clear or without area show nothing and are left out.
      if (!filling || alpha <= 0 || rect.isEmpty()) continue;
      // Within one fill the even-odd rule cuts a hole where two rectangles overlap, which separate
      // quads would not. Rectangles of earlier fills are not compared, since a later fill simply
      // covers them.
      for (std::size_t i = fillStart; i < out.size(); ++i)
        if (out[i].rect.intersects(rect)) return false;
      if (out.size() == kMaxRects) return false;
      out.push_back({rect, color, alpha});
    } else {
      return false;
    }
  }
  return true;
}

// Draws into an existing picture by way of a temporary one, limited to the part of the target
// inside the clip. Nothing happens when that part is empty or no picture results.
void GraphicsRasterizer::rasterizeInto(BitmapData& target, const Graphics& graphics, const Matrix& transform,
                                       bool antialias, const std::optional<Rectangle>& clip) {
  RasterizeOptions options;
  options.antialias = antialias;
  Rectangle area = target.get_rect();
  if (clip) area = area.intersection(*clip);
  if (area.isEmpty()) return;
  options.clip = area;
  RasterizedGraphics r = rasterize(graphics, transform, options);
  if (!r.bitmap) return;
  // Places the picture at its offset without scaling. The clip is given again because rasterize
  // rounds it outward and may have drawn slightly beyond it.
  target.draw(r.bitmap, Matrix(1, 0, 0, 1, r.offsetX, r.offsetY), std::nullopt, display::BlendMode::NORMAL, clip);
}

}  // namespace platform::render
