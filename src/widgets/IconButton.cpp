/*
 * Puts a picture on a push button, given either as bitmap data or as a url to load. A url first
 * yields a transparent placeholder, and the completed load swaps in the real bitmap, rescales it
 * and requests a redraw. Drawing enlarges the button to fit the icon, then places icon and label
 * from that final size. The loader member is set only while a load is pending.
 */
#include "widgets/IconButton.hpp"

#include <algorithm>
#include <cmath>

#include "base/RunState.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/DrawableSize.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

using platform::events::Listener;

// Falls back to the standard grid size while no positive cell size is set.
std::int32_t pictureCellSize() { return RunState::cellSize > 0 ? RunState::cellSize : RunState::GRID_SIZE; }

// Grows the caller's width and height in place to leave at least 4 pixels round the picture, and
// returns its centred offset. A 20 × 20 box with a 32 × 32 picture becomes 40 × 40 with offset 20
// - 16 = 4 both ways. Halves are truncated to keep whole pixels.
platform::geom::Point fitPicture(double& width, double& height, double w, double h) {
  width = std::max(width, w + 8);
  height = std::max(height, h + 8);
  return {std::trunc(width / 2) - std::trunc(w / 2), std::trunc(height / 2) - std::trunc(h / 2)};
}

std::shared_ptr<IconButton> IconButton::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               const Picture& picture, double xpos, double ypos,
                                               const std::string& label, Handler handler, bool drawBackground,
                                               std::int32_t iconX, std::int32_t placeholderSize, std::int32_t width,
                                               std::int32_t height,
                                               std::shared_ptr<com::corvix::components::NineSlice> slices) {
  auto button = com::corvix::components::makeWidget<IconButton>(parent, xpos, ypos, label, drawBackground, iconX,
                                                                width, height, std::move(slices));
  if (handler) button->addEventListener(platform::events::MouseEvent::CLICK, Listener(std::move(handler)));
  // Only queues a url; loading starts below, once the click handler and the placeholder are in
  // place.
  button->takePicture(picture, placeholderSize);
  // A packaged picture completes inside load(), which may drop the loader: keep it for the call.
  if (const auto loading = button->loader) loading->load();
  return button;
}

IconButton::IconButton(const std::string& label, bool drawBackground_, std::int32_t iconX_, std::int32_t width,
                       std::int32_t height, std::shared_ptr<com::corvix::components::NineSlice> slices)
    : PushButton(label, width, height), drawBackground(drawBackground_), iconX(iconX_) {
  nineSlices = slices ? std::move(slices) : com::corvix::components::Style::medSlices;
}

IconButton::~IconButton() {
  // The listener holds a plain pointer to this button, so it must go before the button does in
  // case the loader lives longer.
  if (loader) loader->removeEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, &IconButton::onImageLoad));
}

void IconButton::takePicture(const Picture& picture, std::int32_t placeholderSize) {
  if (const auto* data = std::get_if<std::shared_ptr<platform::display::BitmapData>>(&picture)) {
    // A null bitmap leaves the button without an icon, which drawing treats as size 0.
    if (*data) setIconData(*data);
  } else if (const auto* url = std::get_if<std::string>(&picture)) {
    // Sizes outside 1 to kMaxPlaceholder are replaced by the default, not clamped to the nearest
    // limit.
    if (placeholderSize < 1 || placeholderSize > kMaxPlaceholder) {
      TRACE("WARNING: IconButton: a placeholder of " + std::to_string(placeholderSize) + " pixels is not made; using " +
            std::to_string(kDefaultPlaceholder));
      placeholderSize = kDefaultPlaceholder;
    }
    loader = std::make_shared<util::AssetLoader>();
    iconPath = *url;
    auto placeholder = std::make_shared<platform::display::BitmapData>(placeholderSize, placeholderSize, true, 0);
    loader->enqueue(iconPath, iconPath, true);
    // Must be registered before create() calls load(), since completion can arrive inside that
    // call.
    loader->addEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, &IconButton::onImageLoad));
    icon = std::make_shared<platform::display::Bitmap>(placeholder);
  }
  if (!icon) return;
  scaleIcon();
  addChild(icon);  // topmost
}

void IconButton::setIconData(const std::shared_ptr<platform::display::BitmapData>& data) {
  if (!icon) {
    icon = std::make_shared<platform::display::Bitmap>(data);
    addChild(icon);
  } else {
    // Reuses the existing bitmap object, so it keeps its place among the children.
    icon->set_bitmapData(data);
  }
  scaleIcon();
  invalidate();
}

void IconButton::setIconSize(std::int32_t w, std::int32_t h) {
  // A width or height below 1 is ignored and the previous size stays.
  if (w < 1 || h < 1) return;
  // Remembered as well as applied, so a picture that arrives later is scaled to the same size.
  iconW = w;
  iconH = h;
  if (icon) {
    icon->set_width(w);
    icon->set_height(h);
  }
}

void IconButton::scaleIcon() {
  if (!icon) return;
  // An explicit size wins and may distort the picture; the cell limit below keeps its proportions.
  if (iconW > 0 && iconH > 0) {
    icon->set_width(iconW);
    icon->set_height(iconH);
    return;
  }
  const double cell = pictureCellSize();
  const double w = icon->get_width();
  const double h = icon->get_height();
  // Only shrinks, never enlarges. With a cell of 32, a 64 × 48 picture gets the scale 32 / 64 =
  // 0.5 and shows as 32 × 24.
  if (w > cell || h > cell) {
    const double s = cell / std::trunc(std::max(w, h));
    icon->set_scaleX(s);
    icon->set_scaleY(s);
  }
}

void IconButton::onImageLoad(platform::events::Event&) {
  if (!loader) return;
  // Moved to a local so that the member is already clear while the picture is set, yet the loader
  // survives until cleanup() has run.
  const auto done = std::move(loader);
  loader = nullptr;
  done->removeEventListener(util::AssetLoader::LOAD_COMPLETE, Listener::method(this, &IconButton::onImageLoad));
  setIconData(done->getBitmapData(iconPath.value_or("")));
  done->cleanup();
}

IconButtonAlign IconButton::set_labelAlign(IconButtonAlign align) {
  _labelAlign = align;
  invalidate();
  return align;
}

void IconButton::draw() {
  Component::draw();
  if (!com::corvix::components::drawableSize(_width, _height, "IconButton")) return;
  const double iw = icon ? icon->get_width() : 0;
  const double ih = icon ? icon->get_height() : 0;
  // May enlarge _width and _height, so the label positions and the face's resize have to follow
  // it.
  const auto centred = fitPicture(_width, _height, iw, ih);
  double ix = centred.x;
  double iy = centred.y;
  if (drawLabel) {
    _label->set_visible(true);
    _label->set_text(_labelText);
    if (_labelAlign == IconButtonAlign::LabelRight) {
      _label->set_textAlign("left");
      // The icon starts at iconX and the label 4 pixels after it: iconX 6 and an icon 32 wide put
      // the label at 42.
      ix = iconX;
      _label->move(ix + iw + 4, _height / 2 - 8);
    } else {
      _label->set_textAlign("center");
      // Splits the offset between both parts: 16 raises the icon by 8 and puts the label 8 below
      // the middle.
      iy -= labelOffset / 2.0;
      _label->move(_width / 2, _height / 2 + labelOffset / 2.0);
    }
  } else {
    _label->set_visible(false);
  }
  // Practically invisible, yet still under the pointer.
  if (!drawBackground) slicedRect->tilemap->set_alpha(0.01);
  slicedRect->resize(_width, _height);
  if (icon) {
    // iconOffset is added last, so it shifts the icon without moving the label.
    icon->set_x(ix + iconOffset.x);
    icon->set_y(iy + iconOffset.y);
  }
}

}  // namespace ui
