/*
 * Draws the trail of opened bundles as overlapping arrows, closed by a green tick that asks to go
 * back. Each update drops the old arrows and builds new ones from left to right, placing each by
 * the drawn width of the one before. The child list and `segments` are filled and emptied
 * together. A release on the tick is passed on as a DONE event, so closing a level is left to the
 * listener.
 */
#include "editor/behavior/BreadCrumbs.hpp"

#include <cmath>

#include "editor/behavior/Workbench.hpp"
#include "logic/Graph.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/DropShadowFilter.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

namespace {
constexpr const char* kBreadCrumbsOkIcon = "assets/icons/toolbar/ok.png";
}

Segment::Segment(const std::string& text) : sprite(std::make_shared<platform::display::Sprite>()) {
  label = com::corvix::components::Label::create(sprite, 22, 18, text);
  label->set_autoSize(true);
  // Laid out at once, because drawSegment reads the label's width straight away to size the arrow.
  label->drawNow();
}

BreadCrumbs::BreadCrumbs() {
  set_name("BreadCrumbs");
  set_x(10);
  set_y(10);
  greenXform.set_color(static_cast<std::uint32_t>(com::corvix::components::Style::GREEN));
}

bool BreadCrumbs::update(const std::vector<std::shared_ptr<Workbench>>& stack) {
  // Returns before the clearing below, so the segments of an earlier call stay as they are.
  if (stack.size() < 2) return false;
  while (!segments.empty()) {
    removeChild(segments.back()->sprite);
    segments.pop_back();
  }
  int x = 0;
  // The class's own level gets no segment: the trail names the bundles opened from it.
  for (std::size_t i = 1; i < stack.size(); ++i) {
    const auto graph = stack[i] ? stack[i]->get_graph() : nullptr;
    const auto segment = addSegment(graph ? graph->label : std::string(), x);
    // Neighbours overlap by 26: a label 56 wide gives an arrow 108 wide, so the next one starts at
    // 82.
    x += static_cast<int>(segment->sprite->get_width() - 26);
  }
  const auto last = addSegment("", x);
  last->sprite->addEventListener(platform::events::MouseEvent::MOUSE_UP,
                                 platform::events::Listener::method(this, &BreadCrumbs::done));
  return true;
}

std::shared_ptr<Segment> BreadCrumbs::addSegment(const std::string& text, int x) {
  auto segment = drawSegment(std::make_shared<Segment>(text));
  // Below the earlier ones, so each arrow tip lies over the start of the next segment.
  addChildAt(segment->sprite, 0);
  segment->sprite->set_x(x);
  // Moves the text out from under the previous tip: in that example the tip ends at 108 and the
  // text starts at 114 instead of 104.
  if (x > 0) segment->label->set_x(segment->label->get_x() + 10);
  segments.push_back(segment);
  return segment;
}

std::shared_ptr<Segment> BreadCrumbs::drawSegment(const std::shared_ptr<Segment>& segment) {
  using com::corvix::components::Style;
  const double pad = 10;
  double w = 0;
  auto& g = segment->sprite->get_graphics();
  // Empty text selects the tick, with a fixed width as there is no label to measure.
  if (segment->label->get_text().empty()) {
    w = 80;
    if (platform::assets::Assets::exists(kBreadCrumbsOkIcon)) {
      auto icon = std::make_shared<platform::display::Bitmap>(platform::assets::Assets::getBitmapData(kBreadCrumbsOkIcon));
      icon->set_colorTransform(greenXform);
      icon->set_x(40);
      icon->set_y(16);
      segment->sprite->addChild(icon);
    } else {
      // Without the packaged icon the done mark is drawn: a green tick where the icon would sit.
      auto tick = std::make_shared<platform::display::Sprite>();
      auto& t = tick->get_graphics();
      t.lineStyle(4, static_cast<std::uint32_t>(Style::GREEN));
      t.moveTo(40, 28);
      t.lineTo(47, 36);
      t.lineTo(58, 20);
      segment->sprite->addChild(tick);
    }
  } else {
    w = std::floor(segment->label->get_width()) + 44;
    // At angle 0 the shadow falls to the right, onto the next segment lying below.
    segment->sprite->set_filters({std::make_shared<platform::display::DropShadowFilter>(
        10, 0, static_cast<std::uint32_t>(Style::DROPSHADOW), 1, 10, 0, 0.3, 1, false)});
  }
  const auto color = static_cast<std::uint32_t>(Style::PANEL);
  g.beginFill(color);
  g.drawRoundRect(0, 0, w / 2 + pad, HEIGHT, RADIUS, RADIUS);
  g.endFill();
  // Starts inside the rounded shape to square off its right corners; the tip is then added at this
  // rectangle's right edge.
  double sx = std::floor(w / 2 - pad);
  g.beginFill(color);
  g.drawRect(sx, 0, w / 2, HEIGHT);
  g.endFill();
  sx += std::floor(w / 2);
  g.beginFill(color);
  g.moveTo(sx, 0);
  g.lineTo(sx + TRIWIDTH, HEIGHT / 2);
  g.lineTo(sx, HEIGHT);
  g.lineTo(sx, 0);
  g.endFill();
  return segment;
}

void BreadCrumbs::done(platform::events::Event& event) {
  dispatchEvent(std::make_shared<platform::events::Event>(DONE));
  // The click must not reach the canvas underneath.
  event.stopImmediatePropagation();
}

}  // namespace ui
