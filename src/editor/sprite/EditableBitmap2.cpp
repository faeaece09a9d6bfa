#include "editor/sprite/EditableBitmap2.hpp"

#include "platform/display/BitmapData.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Shape.hpp"

namespace ui::imageeditor::v2 {

std::uint32_t EditableBitmap2::RESIZE_COLOR_RECT = 0xFFFFFF;
std::uint32_t EditableBitmap2::RESIZE_COLOR_GRID = 0x999999;
double EditableBitmap2::RESIZE_SIZE_RECT = 2;

std::shared_ptr<EditableBitmap2> EditableBitmap2::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& holder,
    const std::shared_ptr<platform::display::BitmapData>& bitmapData) {
  auto self = std::make_shared<EditableBitmap2>();
  self->holder = holder;
  self->set_bitmapData(bitmapData);
  return self;
}
EditableBitmap2::EditableBitmap2() = default;

void EditableBitmap2::resize(std::int32_t, std::int32_t) {}
void EditableBitmap2::paint(std::int32_t, std::int32_t, std::uint32_t, std::int32_t,
                            const std::shared_ptr<platform::display::BitmapData>&) {}
void EditableBitmap2::paintBrush(std::int32_t, std::int32_t, const std::shared_ptr<platform::display::DisplayObject>&,
                                 std::int32_t) {}
void EditableBitmap2::fill(std::int32_t, std::int32_t, std::uint32_t) {}
std::uint32_t EditableBitmap2::colorAt(std::int32_t, std::int32_t) const { return 0; }
void EditableBitmap2::erase(std::int32_t, std::int32_t, std::int32_t) {}
void EditableBitmap2::eraseAll() {}
void EditableBitmap2::eraseBuffer() {}
void EditableBitmap2::mergeBuffers(std::int32_t, std::int32_t) {}
std::string EditableBitmap2::toKey(std::int32_t x, std::int32_t y) {
  return std::to_string(x) + "," + std::to_string(y);
}

void EditableBitmap2::zoomToFit(std::int32_t) {}
void EditableBitmap2::zoomIn() {}
void EditableBitmap2::zoomOut() {}
double EditableBitmap2::set_zoom(double zoom) {
  _zoom = zoom;
  return _zoom;
}
void EditableBitmap2::recenter() {}

void EditableBitmap2::startLine() {}
void EditableBitmap2::endLine() {}
void EditableBitmap2::drawLine(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t, std::int32_t) {}
void EditableBitmap2::showLine(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t, std::int32_t) {}
void EditableBitmap2::showRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t, std::int32_t,
                               bool) {}
void EditableBitmap2::showEllipse(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t,
                                  std::int32_t, bool) {}

void EditableBitmap2::selectRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void EditableBitmap2::clearSelection() {}
void EditableBitmap2::copySelection() {}
void EditableBitmap2::cutSelection() {}
void EditableBitmap2::pasteSelection(std::int32_t, std::int32_t) {}
void EditableBitmap2::indicateResize(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void EditableBitmap2::onMouseUp() {}

}  // namespace ui::imageeditor::v2
