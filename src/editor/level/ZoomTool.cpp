/*
 * Scales the world and the cursor about the stage centre, from a drag, a given scale or a click.
 * The press stores its position in the shared world pan, along with the world's scale; moves then
 * work from the total distance to that point, not from step to step. A release outside the toolbar
 * band clears the position, after which a move changes nothing.
 */
#include "editor/level/ZoomTool.hpp"

#include <algorithm>
#include <cmath>

#include "base/RunState.hpp"
#include "editor/level/EntityDrag.hpp"
#include "editor/level/GridView.hpp"
#include "editor/level/WorldPan.hpp"
#include "game/World.hpp"
#include "platform/display/Sprite.hpp"

namespace zoom_tool {

constexpr double kZoomMin = 0.25;
constexpr double kZoomMax = 4;
constexpr double kZoomDragPixels = 100;  // a zoom drag of this many pixels changes the scale by 1

}  // namespace zoom_tool

void ZoomTool::press(const platform::geom::Point& pos) {
  p_.pan.worldStartDragPos = pos;
  worldStartDragScale = p_.view.world->get_scaleX();
  worldStartDragDir = ZoomDragDir::Pending;
}

void ZoomTool::move(game::Level&) { handleZoom(0, false); }

void ZoomTool::release(const platform::geom::Point& pos) {
  if (!inToolbarBand(pos.y)) handleZoom(0, true);
}

void ZoomTool::handleZoom(double delta, bool up) {
  const auto& world = p_.view.world;
  const auto& cursor = p_.view.cursor;
  auto& start = p_.pan.worldStartDragPos;
  if (!world || world->get_scaleX() == 0 || world->get_scaleY() == 0) return;
  const double cx = RunState::WIDTH / 2.0;
  const double cy = RunState::HEIGHT / 2.0;
  // Scales the world about the stage centre, the cursor alike.
  const auto zoomTo = [&](double z) {
    // Both positions are computed before the scale is set, since they divide by the old one. With
    // the centre at 400, a world at x 100 going from scale 1 to 2 moves to 400 - 300 * 2 = -200.
    world->set_x(cx + (world->get_x() - cx) * z / world->get_scaleX());
    world->set_y(cy + (world->get_y() - cy) * z / world->get_scaleY());
    world->set_scaleX(z);
    world->set_scaleY(z);
    if (cursor) {
      cursor->set_scaleX(z);
      cursor->set_scaleY(z);
    }
  };
  if (up) {
    // A release close to the press is a click and returns to scale 1; after a longer drag the
    // scale reached is kept.
    if (start && WorldPan::distance(p_.view.pointerPos(), *start) < WorldPan::DRAG_THRESHOLD) zoomTo(1);
    GridView::buildGrid();
    start.reset();
    return;
  }
  if (!start && delta == 0) return;
  // A stored press takes precedence: the given scale is used only when no drag is under way.
  double z = delta;
  if (start) {
    const auto pos = p_.view.pointerPos();
    const double dx = (pos.x - start->x) / zoom_tool::kZoomDragPixels;
    const double dy = (start->y - pos.y) / zoom_tool::kZoomDragPixels;  // up zooms in
    switch (worldStartDragDir) {
      case ZoomDragDir::Horizontal: z = dx; break;
      case ZoomDragDir::Vertical: z = dy; break;
      case ZoomDragDir::Pending:
        // The first move only picks the axis.
        worldStartDragDir = std::abs(dx) > std::abs(dy) ? ZoomDragDir::Horizontal : ZoomDragDir::Vertical;
        return;
    }
    // Pressed at scale 1.5 and dragged 50 pixels right, the world gets 0.5 + 1.5 = 2.
    z += worldStartDragScale;
  }
  zoomTo(std::min(zoom_tool::kZoomMax, std::max(zoom_tool::kZoomMin, z)));
  GridView::buildGrid();
  p_.view.updateCursorPos(p_.drag.draggedSprite());
}

void ZoomTool::resetZoom() {
  // With the start set to the pointer's own position the distance is 0, so the release branch
  // takes it for a click.
  p_.pan.worldStartDragPos = p_.view.pointerPos();
  handleZoom(0, true);
}
