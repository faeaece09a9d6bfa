#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/geom/Matrix.hpp"
#include "platform/geom/Rectangle.hpp"

namespace platform::display {

class BitmapData;
class DisplayObject;

enum class GradientType { LINEAR, RADIAL };
enum class SpreadMethod { PAD, REFLECT, REPEAT };
enum class InterpolationMethod { RGB, LINEAR_RGB };
enum class LineScaleMode { NORMAL, NONE, VERTICAL, HORIZONTAL };
enum class CapsStyle { ROUND, NONE, SQUARE };
enum class JointStyle { ROUND, BEVEL, MITER };
enum class TriangleCulling { NONE, POSITIVE, NEGATIVE };

// The recorded drawing commands. A renderer replays them in order.
namespace gfx {
struct BeginFill { std::uint32_t color; double alpha; };
struct BeginBitmapFill {
  std::shared_ptr<BitmapData> bitmap;
  std::optional<geom::Matrix> matrix;
  bool repeat;
  bool smooth;
};
struct BeginGradientFill {
  GradientType type;
  std::vector<std::uint32_t> colors;
  std::vector<double> alphas;
  std::vector<int> ratios;
  geom::Matrix matrix;
  SpreadMethod spreadMethod;
  InterpolationMethod interpolationMethod;
  double focalPointRatio;
};
// thickness NaN: no line.
struct LineStyle {
  double thickness;
  std::uint32_t color;
  double alpha;
  bool pixelHinting;
  LineScaleMode scaleMode;
  CapsStyle caps;
  JointStyle joints;
  double miterLimit;
};
struct MoveTo { double x, y; };
struct LineTo { double x, y; };
struct CurveTo { double controlX, controlY, anchorX, anchorY; };
struct CubicCurveTo { double controlX1, controlY1, controlX2, controlY2, anchorX, anchorY; };
struct DrawRect { double x, y, width, height; };
struct DrawRoundRect { double x, y, width, height, ellipseWidth, ellipseHeight; };
struct DrawCircle { double x, y, radius; };
struct DrawEllipse { double x, y, width, height; };
// vertices: x, y pairs; indices: three per triangle (empty: consecutive vertices); uvtData: u, v pairs.
struct DrawTriangles {
  std::vector<double> vertices;
  std::vector<int> indices;
  std::vector<double> uvtData;
  TriangleCulling culling;
};
struct EndFill {};
}  // namespace gfx

using GraphicsCommand =
    std::variant<gfx::BeginFill, gfx::BeginBitmapFill, gfx::BeginGradientFill, gfx::LineStyle, gfx::MoveTo, gfx::LineTo,
                 gfx::CurveTo, gfx::CubicCurveTo, gfx::DrawRect, gfx::DrawRoundRect, gfx::DrawCircle, gfx::DrawEllipse,
                 gfx::DrawTriangles, gfx::EndFill>;

// Vector drawing of a Shape or Sprite, kept as a command list. Bounds and point containment come
// from the commands: fills use the even-odd rule over all outlines of one fill; strokes reach half
// their thickness outward.
class Graphics {
 public:
  static constexpr double kNoLine = std::numeric_limits<double>::quiet_NaN();

  Graphics();
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  void clear();
  void beginFill(std::uint32_t color = 0, double alpha = 1.0);
  void beginBitmapFill(const std::shared_ptr<BitmapData>& bitmap, const std::optional<geom::Matrix>& matrix = std::nullopt,
                       bool repeat = true, bool smooth = false);
  void beginGradientFill(GradientType type, const std::vector<std::uint32_t>& colors, const std::vector<double>& alphas,
                         const std::vector<int>& ratios, const geom::Matrix& matrix = geom::Matrix(),
                         SpreadMethod spreadMethod = SpreadMethod::PAD,
                         InterpolationMethod interpolationMethod = InterpolationMethod::RGB,
                         double focalPointRatio = 0);
  // No thickness (NaN, the default): lines stop being drawn.
  void lineStyle(double thickness = kNoLine, std::uint32_t color = 0, double alpha = 1.0, bool pixelHinting = false,
                 LineScaleMode scaleMode = LineScaleMode::NORMAL, CapsStyle caps = CapsStyle::ROUND,
                 JointStyle joints = JointStyle::ROUND, double miterLimit = 3);
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double controlX, double controlY, double anchorX, double anchorY);
  void cubicCurveTo(double controlX1, double controlY1, double controlX2, double controlY2, double anchorX,
                    double anchorY);
  void drawRect(double x, double y, double width, double height);
  void drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                     double ellipseHeight = std::numeric_limits<double>::quiet_NaN());
  void drawCircle(double x, double y, double radius);
  void drawEllipse(double x, double y, double width, double height);
  void drawTriangles(const std::vector<double>& vertices, const std::vector<int>& indices = {},
                     const std::vector<double>& uvtData = {}, TriangleCulling culling = TriangleCulling::NONE);
  void endFill();
  // Replaces the commands with those of another Graphics.
  void copyFrom(const Graphics& other);

  const std::vector<GraphicsCommand>& get_commands() const { return commands_; }
  // Changes whenever the commands change.
  std::uint64_t get_version() const { return version_; }
  bool isEmpty() const { return commands_.empty(); }
  // The renderer's cached rasterisation of these commands; dies with the Graphics.
  std::shared_ptr<void>& rendererSlot() const { return rendererSlot_; }

  // Bounds of what is drawn in local space; false when nothing is.
  bool getBounds(geom::Rectangle& out, bool withStroke = true) const;
  // Whether the point lies inside a fill (or, with strokes, on a line).
  bool hitTest(double x, double y, bool withStroke = true) const;
  // The display object that draws these commands: told (invalidate()) whenever they change, so
  // its cached bounds and pictures are made again.
  void setOwner(DisplayObject* owner) { owner_ = owner; }

 private:
  struct Geometry;
  void push(GraphicsCommand cmd);
  void changed();
  const Geometry& geometry() const;

  std::vector<GraphicsCommand> commands_;
  // The triangle lists of cleared commands, whose storage the next drawTriangles calls fill again: a picture
  // redrawn every frame from the same lists allocates nothing.
  std::vector<gfx::DrawTriangles> spareTriangles_;
  std::uint64_t version_ = 0;
  mutable std::unique_ptr<Geometry> geometry_;
  mutable std::uint64_t geometryVersion_ = ~std::uint64_t{0};
  mutable std::shared_ptr<void> rendererSlot_;
  DisplayObject* owner_ = nullptr;  // owns this Graphics, so it outlives it
};

}  // namespace platform::display
