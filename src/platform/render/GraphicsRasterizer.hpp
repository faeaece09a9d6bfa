#pragma once
#include <memory>
#include <optional>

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

// Replays a Graphics command list with Cairo. Fills use the even-odd rule over all outlines of one
// fill; strokes are drawn after the fill they were made in. Thickness 0 is a one-pixel hairline.
class GraphicsRasterizer {
 public:
  // The largest picture side rasterize makes; bigger results (after the clip) are refused with a trace.
  static constexpr int kMaxSide = 8192;

  // Rasterises at `transform` (local → device pixels, scale included) into a new picture covering the
  // device bounds of the drawing.
  static RasterizedGraphics rasterize(const display::Graphics& graphics, const geom::Matrix& transform,
                                      const RasterizeOptions& options = {});
  // Draws the graphics over the target's pixels (source-over), clipped to clip (target pixels).
  static void rasterizeInto(display::BitmapData& target, const display::Graphics& graphics,
                            const geom::Matrix& transform, bool antialias = true,
                            const std::optional<geom::Rectangle>& clip = std::nullopt);
};

}  // namespace platform::render
