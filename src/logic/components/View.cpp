/*
 * Scrolls and zooms the current level's render surface, either on direct signals or by following
 * an entity. evaluate sends inputs 0 to 4 to setting, offsetting or zooming, and any other index,
 * such as the -1 from trigger, to follow. Positions go through apply, which writes them negated to
 * the surface and remembers them in prevX and prevY, so that repeats can be skipped. The shake
 * offsets are static and thus shared by all these blocks.
 */
#include "logic/components/View.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "render/TileRenderSurface.hpp"

namespace logic::components {

std::int32_t View::shakeX = 0;
std::int32_t View::shakeY = 0;

namespace {

REGISTER_NODE("logic.components.View", View)
const platform::system::ResetRegistration viewShakeReset{"logic::components::View", [] {
                                                           // The offsets belong to no single block, so they
                                                           // outlive the blocks and need a reset of their own.
                                                           View::shakeX = 0;
                                                           View::shakeY = 0;
                                                         }};

// In the order of the input indices; the trace in evaluate indexes it only after checking for 0 to
// 4.
const char* const kViewInputs[] = {"set x", "set y", "move x", "move y", "zoom"};

std::shared_ptr<game::Level> viewLevel() {
  const auto& world = game::World::_instance;
  return world ? world->get_level() : nullptr;
}

// Null when there is no level or it has another kind of surface, so callers test the result. The
// pointer owns nothing: keep the level's shared pointer while using it.
render::TileRenderSurface* viewSurface(const std::shared_ptr<game::Level>& level) {
  return level ? dynamic_cast<render::TileRenderSurface*>(level->renderSurface.get()) : nullptr;
}

std::int32_t viewSize(bool horizontal) {
  const auto& world = game::World::_instance;
  if (!world) return 0;
  return horizontal ? world->get_viewWidth() : world->get_viewHeight();
}

// Bounds and offsets come from saved records: sums are taken wide and brought back into Int range so a
// hostile bound cannot overflow.
std::int32_t viewClamp(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The last cell index a view of `size` pixels shows from cell 0.
std::int32_t viewLastCell(std::int32_t size) {
  // A view of 640 pixels with cells of 32 shows 20 cells, so the last index is 19. A cell size of
  // 0 gives -1 instead of a division by zero.
  const auto cell = RunState::cellSize;
  if (cell == 0) return -1;
  return platform::system::num::toInt(static_cast<double>(size) / cell) - 1;
}

}  // namespace

View::View(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Camera", .iconName = "video.png", .inputCount = 5, .outputCount = 5,
                     .inputNames = {"set x", "set y", "move x", "move y", "zoom"},
                     .outputNames = {"out", "out", "out", "out", "out"},
                     .passIndices = {true, true, true, true, true}}) {
  // These defaults cover just the visible area from cell 0. They must come before serializable,
  // which lets saved bounds replace them.
  maxRight = viewLastCell(viewSize(true));
  bottom = viewLastCell(viewSize(false));
  isTrigger = true;
  _active = true;
  serializable(record, {"parallax", "scrollX", "scrollY", "minLeft", "maxRight", "top", "bottom", "repeatBG"});
  initialized = false;
}

const NodePropertyTable& View::properties() const {
  static const NodePropertyTable table = PropertyTable<View>(Node::baseProperties())
                                             .member("parallax", &View::parallax)
                                             .flag("scrollX", &View::scrollX)
                                             .flag("scrollY", &View::scrollY)
                                             .member("minLeft", &View::minLeft)
                                             .member("maxRight", &View::maxRight)
                                             .member("top", &View::top)
                                             .member("bottom", &View::bottom)
                                             .flag("repeatBG", &View::repeatBG)
                                             .table();
  return table;
}

void View::trigger(const EntityPtr& entity, double now) {
  (void)now;
  // Index -1 matches no input, so evaluate ends up in follow, which does not use the number.
  evaluate(entity, -1, 1.0, std::nullopt, nullptr);
}

// Moving the camera right shifts the picture left, so a value of 100 becomes a scroll of -100. The
// value is remembered even without a surface, since the repeat checks rely on it.
void View::apply(render::TileRenderSurface* surface, bool horizontal, std::int32_t value) {
  if (surface) {
    (horizontal ? surface->scroll.x : surface->scroll.y) = -static_cast<double>(value);
    surface->parallax = parallax;
  }
  (horizontal ? prevX : prevY) = value;
}

void View::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                    const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  const auto level = viewLevel();
  auto* surface = viewSurface(level);
  // The surface may not exist yet at construction, so the background setting is handed over on the
  // first signal.
  if (!initialized) {
    initialized = true;
    if (surface) surface->repeatBG = repeatBG;
  }
  // Pawns that are not local must not move this player's view, and an entity without an image is
  // ignored as well.
  if (!entity || !entity->get_image() || (entity->get_isPawn() && !entity->isMine)) {
    endProfile();
    return;
  }
  // A signal without a number passes this test and counts as 0 below.
  if (index >= 0 && index <= 4 && num && !std::isfinite(*num)) {
    TRACE(std::string("ERROR: Camera \"") + kViewInputs[index] + "\" needs a finite number, got " +
          platform::system::num::numberToString(*num) + "; skipped");
    endProfile();
    return;
  }
  const double value = numberOf(num);
  namespace num_ = platform::system::num;
  switch (index) {
    case 0:
    case 1: {
      const bool horizontal = index == 0;
      // With a shakeX of 5, a "set x" of 100 scrolls to 105 and sends 105 on. If that is already
      // the position, nothing fires.
      const auto v = num_::toInt(value + (horizontal ? shakeX : shakeY));
      if (v == (horizontal ? prevX : prevY)) break;
      apply(surface, horizontal, v);
      evaluateOutputs(entity, index, static_cast<double>(v), str, list);
      return;
    }
    case 2:
    case 3: {
      const bool horizontal = index == 2;
      // The offset is stored before the repeat check, so later "set" signals and follow use it
      // even when the position does not change here.
      const auto v = num_::toInt(value);
      (horizontal ? shakeX : shakeY) = v;
      if (horizontal) TRACE("SHAKE!");
      if (v == (horizontal ? prevX : prevY)) break;
      if (horizontal) TRACE("...");
      apply(surface, horizontal, v);
      evaluateOutputs(entity, index, static_cast<double>(v), str, list);
      return;
    }
    case 4:
      // The input is in percent: 150 becomes a factor of 1.5.
      zoom(entity, value / 100, str, list);
      return;
    default:
      follow(entity, surface);
      return;
  }
  endProfile();
}

void View::zoom(const EntityPtr& entity, double z, const SignalStr& str, const SignalList& list) {
  // The lower limit keeps the scale above zero. An input of 0 percent therefore zooms to 0.01, and
  // the output reports 1.
  z = std::min(std::max(z, 0.01), 100.0);
  const auto level = viewLevel();
  if (auto* surface = viewSurface(level)) {
    for (const auto& layer : {surface->fgLayer, surface->bgLayer}) {
      if (!layer) continue;
      layer->set_scaleX(z);
      layer->set_scaleY(z);
    }
  }
  evaluateOutputs(entity, 4, z * 100, str, list);
  // The click layer follows a view zoomed about its centre, so mouse hits land where the picture is.
  const auto current = viewLevel();
  // The level is fetched again because the outputs have run connected blocks in the meantime.
  if (!current || !current->clickLayer) return;
  const double w = viewSize(true);
  const double h = viewSize(false);
  // For a width of 800 and a zoom of 1.5 this is -(1200 - 800) / 2 = -200, so the centre at 400
  // lands on -200 + 600 = 400 again.
  current->clickLayer->set_x(-(w * z - w) / 2);
  current->clickLayer->set_y(-(h * z - h) / 2);
  current->clickLayer->set_scaleX(z);
  current->clickLayer->set_scaleY(z);
}

// Centres the view on the entity's origin, one axis at a time, within the cell bounds. An axis
// with scrolling switched off is left alone, and each axis that moves fires its own output, 0 for
// x and 1 for y.
void View::follow(const EntityPtr& entity, render::TileRenderSurface* surface) {
  namespace num_ = platform::system::num;
  const auto origin = entity->get_fastOrigin();
  const std::int64_t cell = RunState::cellSize;
  struct Axis {
    bool on;
    double origin;
    std::int32_t size, low, high, shake, output;
    bool horizontal;
  };
  // Bounds and offsets are copied before the loop, so a change made by blocks behind the x output
  // does not affect the y axis until the next call.
  const Axis axes[] = {
      {scrollX, origin.x, viewSize(true), minLeft, maxRight, shakeX, 0, true},
      {scrollY, origin.y, viewSize(false), top, bottom, shakeY, 1, false},
  };
  bool sent = false;
  for (const auto& a : axes) {
    if (!a.on) continue;
    // An origin of 1000 in a view of 800 gives 1000 - 400 = 600 as the left edge.
    std::int64_t v = num_::toInt(a.origin - num_::toInt(a.size / 2.0));
    // With cells of 32, a low of 2 keeps the edge at 64 or more. A high of 49 in a view of 800
    // keeps it at 50 * 32 - 800 = 800 or less.
    v = std::max<std::int64_t>(v, a.low * cell);
    // The upper bound is tested last, so it wins when the bounds are narrower than the view.
    v = std::min<std::int64_t>(v, (static_cast<std::int64_t>(a.high) + 1) * cell - a.size);
    // The shake is added after the bounds, so it can move the view past them.
    const auto camera = viewClamp(v + a.shake);
    // Compares with the scroll the surface really has, so a scroll changed elsewhere is corrected;
    // prevX and prevY stand in when there is no surface.
    const double shown = surface ? (a.horizontal ? surface->scroll.x : surface->scroll.y)
                                 : -static_cast<double>(a.horizontal ? prevX : prevY);
    if (shown == -static_cast<double>(camera)) continue;
    apply(surface, a.horizontal, camera);
    evaluateOutputs(entity, a.output, static_cast<double>(camera), std::nullopt, nullptr);
    sent = true;
  }
  // If neither axis moved, no output has run, and the signal is closed here instead.
  if (!sent) endProfile();
}

void View::reset(bool flag) {
  _active = true;
  const auto level = viewLevel();
  if (!level) return;
  auto* surface = viewSurface(level);
  if (surface) {
    for (const auto& layer : {surface->fgLayer, surface->bgLayer}) {
      if (!layer) continue;
      layer->set_scaleX(1);
      layer->set_scaleY(1);
    }
  }
  // This clears the offsets for every block of this kind, not just this one.
  shakeX = shakeY = 0;
  if (surface) surface->scroll = math::Vector2D(0, 0);
  // With 0 here, a "set x" of 0 right after the reset would count as a repeat and fire nothing.
  prevX = prevY = -999;
  if (surface) surface->repeatBG = repeatBG;
  Node::reset(flag);
}

}  // namespace logic::components
