#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/geom/Matrix.hpp"
#include "platform/geom/Rectangle.hpp"

namespace platform::display {
class BitmapData;
class Graphics;
}  // namespace platform::display

namespace platform::render {

struct RasterizeOptions {
  // Off: every pixel is either covered or not, so opaque colours stay exact (pictures whose
  // colours are read back as ids need this).
  bool antialias = true;
  // Leaves the pixels premultiplied, ready for a premultiplied texture (skips a lossy round trip).
  bool premultiplied = false;
  // Device-pixel area to keep; nothing outside is rasterised (say, the visible part of the target).
  std::optional<geom::Rectangle> clip;
};

struct RasterizedGraphics {
  // Null when nothing is drawn (no commands, everything outside the clip, or too large).
  std::shared_ptr<display::BitmapData> bitmap;
  // Device position of the picture's top-left pixel.
  int offsetX = 0;
  int offsetY = 0;
};

// One rectangle of a drawing made of solid rectangle fills: local space, colour 0xRRGGBB, alpha 0..1.
struct SolidRect {
  geom::Rectangle rect;
  std::uint32_t color = 0;
  double alpha = 1;
};

// Replays a Graphics command list with Cairo. Fills use the even-odd rule over all outlines of one
// fill; strokes are drawn after the fill they were made in. Thickness 0 is a one-pixel hairline.
// Triangles of a nearest-sampled bitmap fill are filled by our own code (pixel centres inside each
// triangle, nearest texels), which many thousands of them need to be quick.
class GraphicsRasterizer {
 public:
  // The largest picture side rasterize makes; bigger results (after the clip) are refused with a trace.
  static constexpr int kMaxSide = 8192;

  // Rasterises at `transform` (local → device pixels, scale included) into a new picture covering the
  // device bounds of the drawing.
  static RasterizedGraphics rasterize(const display::Graphics& graphics, const geom::Matrix& transform,
                                      const RasterizeOptions& options = {});
  // The rectangles, in drawing order, of a drawing whose commands are only solid-colour rectangle
  // fills (no line, gradient, bitmap or path, no two rectangles of one fill overlapping, so the
  // even-odd rule cuts no hole): drawn as they are, they look as the rasterised drawing does.
  // False for any other drawing.
  static bool solidRectangles(const display::Graphics& graphics, std::vector<SolidRect>& out);
  // Draws the graphics over the target's pixels (source-over), clipped to clip (target pixels).
  static void rasterizeInto(display::BitmapData& target, const display::Graphics& graphics,
                            const geom::Matrix& transform, bool antialias = true,
                            const std::optional<geom::Rectangle>& clip = std::nullopt);
};

}  // namespace platform::render
