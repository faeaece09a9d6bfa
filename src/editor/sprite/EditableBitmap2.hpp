#pragma once
// The sprite editor's pixel canvas: a bitmap showing the frame being edited at the editor's zoom, with every
// pixel primitive the tools use (pixels, brush squares and stamps, flood fills, strokes that touch each pixel
// once, shape previews in an edit buffer, the rectangular selection and the clipboard). All coordinates it
// takes are whole image pixels; it never sees screen coordinates.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "editor/sprite/PixelOps.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"

namespace platform::display {
class BitmapData;
class DisplayObject;
class DisplayObjectContainer;
class Shape;
}  // namespace platform::display

namespace ui::imageeditor::v2 {

class EditableBitmap2 : public platform::display::Bitmap {
 public:
  static constexpr std::uint32_t CLEAR = 0;
  static constexpr double MIN_ZOOM = 0.5;
  static constexpr double MAX_ZOOM = 20;
  static constexpr std::uint32_t SELECT_COLOR_RECT = 0xFFFFFF;
  static constexpr double ONION_SKIN_ALPHA = 0.4;
  // Readable and writable by name.
  static std::uint32_t RESIZE_COLOR_RECT;
  static std::uint32_t RESIZE_COLOR_GRID;
  static double RESIZE_SIZE_RECT;

  // One pixel a stroke painted: the colour painted, the colour before, the brush size, the pixel.
  using StrokePixel = pixelops::StrokePixel;

  // The picture becomes the image data itself (shared, not copied); none makes a cell-sized transparent one.
  static std::shared_ptr<EditableBitmap2> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& holder,
      const std::shared_ptr<platform::display::BitmapData>& bitmapData = nullptr);
  EditableBitmap2();  // use create()

  // Pixels.
  void resize(std::int32_t width, std::int32_t height);
  void paint(std::int32_t x, std::int32_t y, std::uint32_t color, std::int32_t size,
             const std::shared_ptr<platform::display::BitmapData>& target);
  void paintBrush(std::int32_t x, std::int32_t y, const std::shared_ptr<platform::display::DisplayObject>& brush,
                  std::int32_t size);
  void fill(std::int32_t x, std::int32_t y, std::uint32_t color);
  std::uint32_t colorAt(std::int32_t x, std::int32_t y) const;
  void erase(std::int32_t x, std::int32_t y, std::int32_t size);
  void eraseAll();
  void eraseBuffer();
  void mergeBuffers(std::int32_t x = 0, std::int32_t y = 0);
  static std::string toKey(std::int32_t x, std::int32_t y);

  // Zoom and placement.
  void zoomToFit(std::int32_t scale = 0);
  void zoomIn();
  void zoomOut();
  double set_zoom(double zoom);
  double get_zoom() const { return _zoom; }
  void recenter();

  // Strokes and shape previews.
  void startLine();
  void endLine();
  void drawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t color,
                std::int32_t size);
  void showLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t color,
                std::int32_t size);
  void showRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t color,
                std::int32_t size, bool fill = false);
  void showEllipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t color,
                   std::int32_t size, bool fill = false);

  // Selection and clipboard (the clipboard is SpriteTools::clipBoard).
  void selectRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
  void clearSelection();
  void copySelection();
  void cutSelection();
  void pasteSelection(std::int32_t dx, std::int32_t dy);
  void indicateResize(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
  void onMouseUp();

  bool snap = true;
  bool pixelPerfect = false;
  std::weak_ptr<platform::display::DisplayObjectContainer> holder;
  platform::geom::Rectangle rectCache{0, 0, 32, 32};
  std::optional<platform::geom::Rectangle> selectedRect;
  std::optional<platform::geom::Rectangle> resizeRect;
  platform::geom::Point pastePoint{0, 0};
  // The stroke in progress, by pixel (count takes toKey's text), walked in painting order; none outside
  // startLine … endLine.
  std::optional<pixelops::StrokeMap> path;
  std::shared_ptr<platform::display::BitmapData> bufferData;
  bool bufferDirty = false;
  std::shared_ptr<platform::display::Bitmap> onionSkin;
  std::shared_ptr<platform::display::BitmapData> emptyPixel;
  std::shared_ptr<platform::display::Shape> selection;
  bool hasSelection = false;
  bool copyReady = false;

 private:
  // Copy's steps from its trace on; false (traced) when the selection is empty or too large to copy.
  bool copyOut();

  double _zoom = 8;
};

}  // namespace ui::imageeditor::v2
