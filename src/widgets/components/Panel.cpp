/*
 * Shows a sliced face with a content sprite and clips both to the panel's size. addChildren builds
 * the two, and from then on addChild puts children into content, while addRawChild puts them
 * directly on the panel. draw fits the face and the clip to the current size.
 */
#include "widgets/components/Panel.hpp"

#include "platform/display/Sprite.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace com::corvix::components {

std::shared_ptr<Panel> Panel::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                     double xpos, double ypos, int width, int height,
                                     const std::shared_ptr<NineSlice>& slices, bool render) {
  return makeWidget<Panel>(parent, xpos, ypos, width, height, slices, render);
}

Panel::Panel(int width, int height, const std::shared_ptr<NineSlice>& slices, bool render_)
    : Component(width, height), initialSize(width, height), render(render_) {
  // A subclass that chose its slice set first keeps it.
  if (!nineSlices) nineSlices = slices ? slices : Style::medSlices;
}

void Panel::init() {
  Component::init();
  setSize(initialSize.x, initialSize.y);
}

void Panel::addChildren() {
  content = std::make_shared<platform::display::Sprite>();
  _background = std::make_shared<platform::display::Sprite>();
  if (render) {
    // A SlicedRect that is already set is kept.
    if (!slicedRect) slicedRect = std::make_shared<SlicedRect>(nineSlices);
    // Through the panel's own addChild: the face becomes content's first child.
    slicedRect->addChildren(*this);
  }
  // The base class call is needed: the panel's own addChild would try to put content into itself.
  Component::addChildAt(content, get_numChildren());
}

std::shared_ptr<platform::display::DisplayObject> Panel::addChild(
    const std::shared_ptr<platform::display::DisplayObject>& child) {
  // Children added this early stay direct children of the panel and lie beneath content, which
  // goes in at the end.
  if (!content) return Component::addChild(child);  // before addChildren made it
  return content->addChild(child);
}

std::shared_ptr<platform::display::DisplayObject> Panel::addRawChild(
    const std::shared_ptr<platform::display::DisplayObject>& child) {
  // Goes on top of the direct children present now, and does not move when content is moved.
  return Component::addChildAt(child, get_numChildren());
}

void Panel::draw() {
  Component::draw();
  if (render && slicedRect) slicedRect->resize(_width, _height);
  // Set on each draw so the clip follows the size: on a panel 200 wide, a child 30 wide at x 190
  // shows 10.
  set_scrollRect(platform::geom::Rectangle(0, 0, _width, _height));
}

std::int32_t Panel::set_color(std::int32_t value) {
  _color = value;
  invalidate();
  return value;
}

std::int32_t Panel::set_gridSize(std::int32_t value) {
  _gridSize = value;
  invalidate();
  return value;
}

bool Panel::set_showGrid(bool value) {
  _showGrid = value;
  invalidate();
  return value;
}

std::int32_t Panel::set_gridColor(std::int32_t value) {
  _gridColor = value;
  invalidate();
  return value;
}

}  // namespace com::corvix::components
