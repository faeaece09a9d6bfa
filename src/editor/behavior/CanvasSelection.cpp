/*
 * Chooses blocks with a rectangle drawn on the overlay. The press stores the start point and makes
 * the band, moves redraw it, and the release compares the rectangle with each block's box,
 * collects the hits in nodes and offers the selection menu. Band, start point and mode flag live
 * in the shared session state, while nodes belongs to this level. Points are divided by the screen
 * density before use, so start, band and boxes must all stay in those units.
 */
#include "editor/behavior/CanvasSelection.hpp"

#include <cmath>
#include <string>

#include "base/RunState.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Graph.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

void CanvasSelection::begin(const platform::events::MouseEvent& press) {
  auto& shared = owner_.shared();
  TRACE("select mode");
  // Blocks dimmed by an earlier selection get their full alpha back before a new band starts.
  deselectAll();
  if (!shared.selector) {
    shared.selector = std::make_shared<platform::display::Sprite>();
    shared.selector->set_alpha(0.4);
    // Only drawn: the band's moves and its release go through it to the canvas beneath.
    shared.selector->set_mouseEnabled(false);
    shared.selector->set_mouseChildren(false);
    if (RunState::overlay) RunState::overlay->addChild(shared.selector);
    // The choice is emptied together with making a new band. Since cancelSelectMode drops the
    // band, the next press in select mode starts with no blocks chosen.
    nodes.clear();
  }
  // Stage coordinates to overlay units: at density 2, a press at stage x 300 is stored as 150.
  shared.selectStart = {press.get_stageX() / owner_.screenDensity, press.get_stageY() / owner_.screenDensity};
}

void CanvasSelection::drawBand(const platform::events::MouseEvent& move) {
  auto& shared = owner_.shared();
  // A move before the first press has no band to draw.
  if (!shared.selector) return;
  const auto& start = shared.selectStart;
  auto& graphics = shared.selector->get_graphics();
  graphics.clear();
  graphics.beginFill(static_cast<std::uint32_t>(com::corvix::components::Style::SELECT_AREA));
  // Width and height may be negative: from 150 back to 100 gives -50. The release sorts the
  // corners out.
  graphics.drawRect(start.x, start.y, move.get_stageX() / owner_.screenDensity - start.x,
                    move.get_stageY() / owner_.screenDensity - start.y);
  graphics.endFill();
}

void CanvasSelection::finish(const platform::events::MouseEvent& release) {
  auto& shared = owner_.shared();
  const double density = owner_.screenDensity;
  if (shared.selector) shared.selector->get_graphics().clear();
  const double ex = release.get_stageX() / density;
  const double ey = release.get_stageY() / density;
  const double k = 1 / owner_.get_scaleX();
  TRACE("SCALE: adjust from " + std::to_string(owner_.get_scaleX()) + " -> " + std::to_string(k));
  const auto& start = shared.selectStart;
  // The smaller value on each axis becomes the corner, so the direction of the pull does not
  // matter. A start of (200, 150) and a release at (120, 180) give corner (120, 150), with spans
  // of 80 and 30.
  platform::geom::Point corner{start.x > ex ? ex : start.x, start.y > ey ? ey : start.y};
  if (RunState::overlay) corner = RunState::overlay->localToGlobal(corner);
  const platform::geom::Rectangle area{corner.x / density, corner.y / density, std::abs(ex - start.x) * k,
                                       std::abs(ey - start.y) * k};
  const auto focus = owner_.session->inFocus();
  const auto focusLevel = focus ? focus->get_graph() : nullptr;
  if (const auto level = owner_.get_graph()) {
    for (const auto& node : level->nodes) {
      // Blocks of another group than the focused level's are passed over entirely, neither chosen
      // nor dimmed. Without a level in focus, every block is considered.
      if (focusLevel && !logic::NodeGroup::groupsMatch(node->get_group(), focusLevel->groupId)) {
        TRACE("excluding node from selection. node groupId '" + node->get_group().value_or("null") +
              "' workbench groupId: '" + focusLevel->groupId + "'");
        continue;
      }
      TRACE("consider node id group:" + node->get_group().value_or("null"));
      const auto view = owner_.viewOf(*node);
      if (!view || !view->sprite) continue;
      const auto& sprite = view->sprite;
      platform::geom::Point at{sprite->get_x(), sprite->get_y()};
      // The sprite's position is relative to its parent, so the parent converts it to global
      // coordinates, comparable with the band's corner.
      if (const auto parent = sprite->get_parent()) at = parent->localToGlobal(at);
      const platform::geom::Rectangle box{at.x / density, at.y / density, sprite->get_width(), sprite->get_height()};
      if (box.intersects(area)) {
        nodes.push_back(node);
        view->indicateSelected(true);
      } else {
        // Dimming shows what was left out, and lasts until deselectAll.
        sprite->set_alpha(0.4);
      }
    }
  }
  // With nothing hit, every block considered has been dimmed, so all are restored at once.
  // Otherwise the marks stay while the menu is open.
  if (!nodes.empty())
    owner_.menus.offerSelectionMenu();
  else
    deselectAll();
  // Ends the mode but leaves nodes filled, since the menu works on that choice after this returns.
  cancelSelectMode();
}

void CanvasSelection::cancelSelectMode() {
  auto& shared = owner_.shared();
  // Stands before the mode check, so the window is told even when select mode was already off.
  if (const auto& window = owner_.session->behaviorWindow) window->onSelectComplete();
  if (!shared.selectMode) return;
  shared.selectMode = false;
  if (shared.selector) {
    // The band is taken off only if the overlay is really its parent; it may have been made while
    // there was no overlay.
    if (RunState::overlay && shared.selector->get_parent() == RunState::overlay)
      RunState::overlay->removeChild(shared.selector);
    shared.selector = nullptr;
  }
}

// Resets only the look of the blocks; the list in nodes stays as it is.
void CanvasSelection::deselectAll() {
  const auto level = owner_.get_graph();
  if (!level) return;
  for (const auto& node : level->nodes) {
    const auto view = owner_.viewOf(*node);
    if (!view) continue;
    if (view->sprite) view->sprite->set_alpha(1);
    view->indicateSelected(false);
  }
}

}  // namespace ui
