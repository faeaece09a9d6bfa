/*
 * Draws the two indicators afresh on each call, in sprites held by the view, at the origin of the
 * one selected entity. Both draw methods pass the same gates: a selection of any size but one
 * hides the indicator, while a released entity or one without an image on screen leaves it as last
 * drawn. The ray also has a frame listener that comes and goes with its visibility, and animateRay
 * varies its alpha by the world's frame count.
 */
#include "editor/level/PlacementIndicators.hpp"

#include <cmath>
#include <memory>
#include <optional>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "editor/level/GridSelection.hpp"
#include "editor/level/GridView.hpp"
#include "game/World.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Style.hpp"

namespace placement_indicators {

// Where the entity's origin lies in the grid's coordinates; none, traced, when its image is not in the display
// list.
std::optional<platform::geom::Point> originOnGrid(const platform::display::Sprite& grid, core::Entity& e) {
  const auto o = e.get_fastOrigin();
  const auto parent = e.imageWrapper ? e.imageWrapper->get_parent() : nullptr;
  if (!parent) {
    TRACE("selected entity has no image on screen - cannot place indicator");
    return std::nullopt;
  }
  // The origin is in the coordinates of the wrapper's parent, so it goes up to the stage and from
  // there down into the grid.
  return grid.globalToLocal(parent->localToGlobal({o.x, o.y}));
}

// Without a world the scale counts as 1, so sizes are drawn as given.
double worldScale() {
  const auto& world = game::World::_instance;
  return world ? world->get_scaleX() : 1.0;
}

// The one entry of the selection (which may be empty or released), or none when it does not hold exactly one.
const std::shared_ptr<core::Entity>* singleSelection(const GridSelection& selection) {
  return selection.selectedList.size() == 1 ? &selection.selectedList.front() : nullptr;
}

// A null entry counts as released too, so callers may use the entity freely once this answers
// false.
bool released(const std::shared_ptr<core::Entity>& e) {
  if (e && !e->get_cleaned()) return false;
  TRACE("Error! found selected entity that has been Cleaned!");
  return true;
}

}  // namespace placement_indicators

namespace indicators = placement_indicators;

void PlacementIndicators::drawProximity(std::int32_t size, std::int32_t shape) {
  const auto& pd = view_.proximityDisplay;
  if (RunState::mode != RunState::BUILD_MODE) {
    pd->set_visible(false);
    return;
  }
  const auto* single = indicators::singleSelection(selection_);
  if (!single) {
    pd->set_visible(false);
    TRACE("no single entity selected - cannot render prox");
    return;
  }
  const auto e = *single;
  if (indicators::released(e)) return;  // the disc stays as it was
  const auto at = indicators::originOnGrid(view_.host, *e);
  if (!at) return;
  pd->set_visible(true);
  auto& g = pd->get_graphics();
  g.clear();
  g.lineStyle(2, 0x000000);
  g.beginFill(0xFFFFFF);
  pd->set_x(at->x);
  pd->set_y(at->y);
  // The size is in world pixels but the sprite is a child of the grid, so the world's scale is
  // applied by hand. A size of 100 at scale 0.5 gives a radius of 50, or a square of 100 by 100
  // centred on the origin.
  const double r = size * indicators::worldScale();
  if (shape == 0)
    g.drawCircle(0, 0, r);
  else
    g.drawRect(-r, -r, 2 * r, 2 * r);
  g.endFill();
}

void PlacementIndicators::rayCastIndicator(std::int32_t length, std::int32_t angle,
                                           const platform::events::Listener& pulse) {
  using com::corvix::components::Style;
  using platform::events::Event;
  const auto& rd = view_.raycastDisplay;
  if (length < 1) {
    rd->set_visible(false);
    view_.host.removeEventListener(Event::ENTER_FRAME, pulse);
    return;
  }
  const auto* single = indicators::singleSelection(selection_);
  if (!single) {
    rd->set_visible(false);
    TRACE("no single entity selected - cannot render raycast");
    view_.host.removeEventListener(Event::ENTER_FRAME, pulse);
    return;
  }
  const auto e = *single;
  if (indicators::released(e)) return;  // no origin to draw from
  const auto at = indicators::originOnGrid(view_.host, *e);
  if (!at) return;
  // Visibility doubles as the record that the pulse is attached: it is added only when the ray
  // goes from hidden to shown, and both hiding branches above remove it. Hiding the ray without
  // removing the listener would break that pairing.
  if (!rd->get_visible()) {
    view_.host.addEventListener(Event::ENTER_FRAME, pulse);
    rd->set_visible(true);
  }
  rd->set_x(at->x);
  rd->set_y(at->y);
  auto& g = rd->get_graphics();
  g.clear();
  g.lineStyle(5, static_cast<std::uint32_t>(Style::LINK_ACTIVE));
  g.moveTo(0, 0);
  g.lineTo(length * indicators::worldScale(), 0);
  // The ray is drawn along the x axis and the whole sprite is turned, so the angle plays no part
  // in the drawing.
  rd->set_rotation(angle);
}

void PlacementIndicators::animateRay() {
  // The sine is shifted to 0..1 and raised by 0.4, so the ray never fades out fully: the alpha is
  // 0.9 at frame 0, and a full swing takes about 38 frames.
  if (view_.raycastDisplay) view_.raycastDisplay->set_alpha((std::sin(game::World::frame / 6.0) + 1) / 2 + 0.4);
}
