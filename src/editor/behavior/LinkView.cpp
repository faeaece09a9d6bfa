/*
 * Draws one link as a textured triangle band and lets the pointer carry its open end. render finds
 * both ends and picks a route, then either strokes it into the hit map or has tessellatePath build
 * the band and append it to one of the workbench's triangle lists. The band is also cached, so a
 * clean link is merely copied again, and selectTexture and scroll rewrite just its texture
 * coordinates in the list. That relies on layer, uvOffset and triBase describing where the band
 * was last put. makePending starts the pointer's drag, and mouseUpHandler joins the link or drops
 * it.
 */
#include "editor/behavior/LinkView.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "base/math/Path.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Point.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "render/TriList.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/SimpleSprite.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

// Shared by all link views; the first initTriData to find it null paints it.
std::shared_ptr<platform::display::BitmapData> LinkView::textureMap;
// A white dotted strip, half transparent, shared and made on demand in the same way.
std::shared_ptr<platform::display::BitmapData> LinkView::dottedLine;

namespace {

// Dropping both textures makes the next initTriData paint them anew.
const platform::system::ResetRegistration resetOfLinkView{"ui::LinkView", [] {
                                                            LinkView::textureMap = nullptr;
                                                            LinkView::dottedLine = nullptr;
                                                          }};

using Style = com::corvix::components::Style;

// Texture row of a link's data type: text and lists have rows of their own.
double linkTypeRow(std::int32_t dataType) {
  // The result is a fraction of the whole texture's height, ready for use as a v coordinate. Types
  // without a row of their own use the first one, at 0.
  if (dataType == 1) return static_cast<double>(LinkView::TEXT_OFFSET) / LinkView::TEX_TOTAL_H;
  if (logic::Port::isListType(dataType)) return static_cast<double>(LinkView::LIST_OFFSET) / LinkView::TEX_TOTAL_H;
  return 0;
}

std::shared_ptr<platform::display::BitmapData> linkTextureFrom(const std::shared_ptr<platform::display::Shape>& shape,
                                                               double alpha, int width, int height) {
  shape->set_alpha(alpha);
  auto bitmap = std::make_shared<platform::display::BitmapData>(width, height, true, 0);
  // Drawing replaces the shape's own alpha: the see-through look goes in as the draw's colour transform,
  // over the whole drawing at once, so the active row's dot stays its colour over its outline.
  bitmap->draw(shape, std::nullopt, platform::geom::ColorTransform(1, 1, 1, alpha));
  return bitmap;
}

void linkFillRect(platform::display::Graphics& g, std::int32_t color, double x, double y, double w, double h) {
  g.beginFill(static_cast<std::uint32_t>(color));
  g.drawRect(x, y, w, h);
  g.endFill();
}

void linkFillCircle(platform::display::Graphics& g, std::int32_t color, double x, double y, double r) {
  g.beginFill(static_cast<std::uint32_t>(color));
  g.drawCircle(x, y, r);
  g.endFill();
}

// The badge is a small pill over the canvas: a long text (a web reply, a file) shows its start, cut on a
// character boundary, rather than laying out every glyph on every signal.
constexpr std::size_t kLinkBadgeMaxBytes = 200;
// Counts bytes, not characters. If a two-byte character fills bytes 199 and 200, byte 200 is a
// continuation byte (10xxxxxx), so the cut moves back to 199 and the character is left out whole.
// With the dots, the result is at most 203 bytes.
std::string linkBadgeText(const std::string& text) {
  if (text.size() <= kLinkBadgeMaxBytes) return text;
  std::size_t cut = kLinkBadgeMaxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

// The list stays the workbench's; a view that has not been put in a layer yet gets null.
render::TriList* linkLayerList(Workbench& wb, LinkView::Layer layer) {
  switch (layer) {
    case LinkView::Layer::inPlace:
      return wb.triList.get();
    case LinkView::Layer::popped:
      return wb.triListPopped.get();
    case LinkView::Layer::pending:
      return wb.triListPending.get();
    case LinkView::Layer::none:
      break;
  }
  return nullptr;
}

// A link's band onto the end of its layer's list, in bulk: the lists hold every link of the level.
void linkAppendBand(render::TriList& list, const render::TriList& band) {
  // Indices are copied unchanged, so the band must already be numbered from the list's vertex
  // count before this call.
  list.verts.insert(list.verts.end(), band.verts.begin(), band.verts.end());
  list.idx.insert(list.idx.end(), band.idx.begin(), band.idx.end());
  list.uvs.insert(list.uvs.end(), band.uvs.begin(), band.uvs.end());
}

// Prefers the stage the workbench itself is on and falls back to that of the level in focus. Null
// when neither has one.
std::shared_ptr<platform::display::Stage> linkStage(const EditorSession& session, const std::shared_ptr<Workbench>& wb) {
  if (wb)
    if (auto stage = wb->findStage()) return stage;
  const auto focus = session.inFocus();
  return focus ? focus->findStage() : nullptr;
}

// Where a link meets a pin: right of its left edge and just above its middle. A block whose partner is lifted
// is taken into the drag layer's coordinates, in which the link is then drawn.
math::Vector2D linkAnchorOf(const EditorSession& session, const logic::Port& port, bool intoDragArea,
                            const char* missingSprite) {
  // Stays at (0, 0) when the block has no view or sprite, so the anchor is then the port's offset
  // alone.
  math::Vector2D pt;
  const auto view = port.node ? Workbench::viewOfNode(*port.node) : nullptr;
  if (intoDragArea) {
    const auto window = session.behaviorWindow;
    if (window && window->dragArea && view && view->sprite) {
      // Goes through global coordinates, because canvas and drag layer have different parents,
      // offsets or scales.
      const auto global = view->sprite->localToGlobal({0, 0});
      const auto local = window->dragArea->globalToLocal(global);
      pt = math::Vector2D(local.x, local.y);
    }
  } else if (!view || !view->sprite) {
    TRACE(missingSprite);
  } else {
    pt = math::Vector2D(view->sprite->get_x(), view->sprite->get_y());
  }
  return math::Vector2D(port.offset.x + pt.x + Style::PORT_SIZE, port.offset.y + pt.y + Style::PORT_SIZE / 2.0 - 1);
}

}  // namespace

// Only stores its arguments; nothing can be rendered until makeRenderable has set the workbench.
LinkView::LinkView(const logic::LinkPtr& link_, std::int32_t color_, std::shared_ptr<EditorSession> session_)
    : session(std::move(session_)), link(link_), color(color_), triList(std::make_shared<render::TriList>()) {}

LinkView::~LinkView() = default;

void LinkView::makeRenderable(const std::shared_ptr<Workbench>& wb) {
  // The badge doubles as the sign that the view is set up: a second call does nothing until
  // cleanup has cleared it.
  if (indicator) return;
  auto badge = std::make_shared<SimpleSprite>();
  badge->set_visible(false);
  bgShape = std::make_shared<platform::display::Shape>();
  bgShapeL = std::make_shared<platform::display::Shape>();
  bgShapeR = std::make_shared<platform::display::Shape>();
  // The caps are drawn off their own origin, the left circle around -10 and the right one around
  // 10. indicate allows for this when it places them.
  linkFillCircle(bgShapeL->get_graphics(), Style::LINK_ACTIVE, -10, 0, 10);
  linkFillCircle(bgShapeR->get_graphics(), Style::LINK_ACTIVE, 10, 0, 10);
  linkFillRect(bgShape->get_graphics(), Style::LINK_ACTIVE, 0, -10, 20, 20);
  badge->addChild(bgShapeL);
  badge->addChild(bgShapeR);
  badge->addChild(bgShape);
  indicatorLabel = BitmapLabel::create(badge, -9, -9, "0");
  indicatorLabel->set_color(static_cast<std::uint32_t>(Style::LINK_TEXT));
  indicatorLabel->set_autoSize(true);
  if (indicatorLabel->bmTextField) indicatorLabel->bmTextField->set_multiLine(false);
  indicator = badge;

  // render and tessellatePath give up without the workbench.
  workbench = wb;
  const auto drawn = get_link();
  if (wb && drawn)
    if (auto level = wb->get_graph()) level->addLink(drawn, drawn->linkId);
  // Prepares the path and textures the first render draws on.
  initTriData();
  if (wb) wb->addChild(indicator);
}

void LinkView::initTriData() {
  if (RunState::playOnly) return;
  path = std::make_shared<math::Path>(6);
  top.clear();
  btm.clear();
  if (!textureMap) {
    auto shape = std::make_shared<platform::display::Shape>();
    auto& g = shape->get_graphics();
    // The strips are centred 16 pixels apart, at y 8, 24, 40, 56, 72, 88 and 104. selectTexture
    // and linkTypeRow find them by that order, so a strip cannot move alone. Bars span the full
    // width of 32, so they join up where the pattern repeats along the link.
    linkFillRect(g, Style::LINK_THROUGH, 0, 4, 32, 8);
    linkFillCircle(g, Style::LINK_PENDING, 16, 24, 6);
    linkFillRect(g, Style::LINK_DELETE, 0, 36, 32, 8);
    linkFillCircle(g, Style::LINK_VALID, 16, 56, 6);
    linkFillRect(g, Style::LINK_VALID, 0, 53, 32, 6);
    // The canvas colour goes down first, 2 pixels larger all round than the active dot and bar,
    // and remains visible as their outline.
    linkFillCircle(g, Style::WORKBENCH, 16, 72, 8);
    linkFillRect(g, Style::WORKBENCH, 0, 67, 32, 10);
    linkFillCircle(g, Style::LINK_ACTIVE, 16, 72, 6);
    linkFillRect(g, Style::LINK_ACTIVE, 0, 69, 32, 6);
    linkFillRect(g, Style::LINK_TYPE_TEXT, 0, 84, 32, 8);
    linkFillRect(g, Style::LINK_TYPE_LIST, 0, 100, 32, 8);
    textureMap = linkTextureFrom(shape, 0.84, TEX_W, TEX_TOTAL_H);
  }
  if (!dottedLine) {
    auto shape = std::make_shared<platform::display::Shape>();
    auto& g = shape->get_graphics();
    linkFillCircle(g, 0xFFFFFF, 16, 8, 6);
    linkFillRect(g, 0xFFFFFF, 0, 6, 32, 6);
    dottedLine = linkTextureFrom(shape, 0.5, TEX_W, TEX_H);
  }
}

// Returns true when a route was worked out, false when the call was skipped or the cached band was
// merely copied. A call with toClickMap only strokes into the hit map, and force rebuilds a clean
// band.
bool LinkView::render(bool toClickMap, bool force, bool popped) {
  if (RunState::playOnly) return false;
  // Lifted links and those in place are drawn by separate passes; each pass skips the other's
  // links.
  if (popped != get_isPopped()) return false;
  const auto wb = workbench.lock();
  const auto drawn = get_link();
  if (!wb || !drawn) return false;
  // An open end makes a link pending even if it is not the session's pending link.
  const bool pending = Workbench::state().pendingLink == drawn || !drawn->input || !drawn->output;

  if (!toClickMap && !dirty && !force) {
    // Clean: the cached band goes where it went before, renumbered when the links ahead of it changed.
    const Layer target = pending ? Layer::pending : popped ? Layer::popped : Layer::inPlace;
    render::TriList* list = linkLayerList(*wb, target);
    // Two floats make a vertex, so half the size is the number the band's first vertex will get.
    const auto base = static_cast<std::int32_t>(list->verts.size() / 2);
    if (base != triBase) {
      // With triBase 40 and only 30 vertices ahead now, the shift is -10 and index 41 becomes 31.
      const std::int32_t shift = base - triBase;
      for (auto& index : triList->idx) index += shift;
      triBase = base;
    }
    // Read before appending, so it points at the band's first value. Vertices and texture
    // coordinates both take two floats per vertex, so ownList uses this offset for both.
    uvOffset = list->uvs.size();
    linkAppendBand(*list, *triList);
    // Has to be set before selectTexture below, which finds the band through it.
    layer = target;
    // The scroll phase and the row shown stay: the copy holds the tessellated phase and the data type's row.
    if (scrolled)
      for (std::size_t j = 0; j < triList->uvs.size(); j += 2) list->uvs[uvOffset + j] = triList->uvs[j] - uvStep * 0.04;
    if (textureOffset != T_INDEX_NORMAL) {
      const std::int32_t row = textureOffset;
      // selectTexture returns early when asked for the row it believes is shown, so the row is
      // reset first and then applied to the fresh copy.
      textureOffset = T_INDEX_NORMAL;
      selectTexture(row, *list);
    }
    return false;
  }
  // The hit map only strokes the route: the band's cache stays as it is.
  if (!toClickMap) dirty = false;

  // poppedOut names the end whose block is lifted. That block is already in the drag layer, so it
  // is the opposite end that needs converting: "input" converts the output's anchor. An end
  // without a port follows mousePos.
  if (drawn->output)
    p1 = linkAnchorOf(*session, *drawn->output, poppedOut == "input", "ERROR - output node sprite is null");
  else
    p1 = mousePos;
  if (drawn->input)
    p2 = linkAnchorOf(*session, *drawn->input, poppedOut == "output", "ERROR - input node sprite is null");
  else
    p2 = mousePos;

  platform::display::Graphics* g = nullptr;
  if (toClickMap) {
    if (!wb->hitMap.strokes) {
      TRACE("ERROR - unable to render link into clickmap!");
      return false;
    }
    g = &wb->hitMap.strokes->get_graphics();
    // The hit map is in window space, so the canvas position is added to both ends.
    p1.x += wb->get_x();
    p1.y += wb->get_y();
    p2.x += wb->get_x();
    p2.y += wb->get_y();
    // Shortens the stroke at both pins: ends at x 100 and 300 are stroked from 114 to 290, leaving
    // the pins free of the link.
    p1.x += 14;
    p2.x -= 10;
    // The colour is the id itself, which LinkHitMap::linkAt reads back from the low 24 bits of a
    // pixel. Ids must fit into those bits and differ from the background's.
    g->lineStyle(LINE_SIZE, static_cast<std::uint32_t>(drawn->linkId), 1, true);
    g->moveTo(p1.x, p1.y);
  }

  // Each part is truncated by itself: from 100.6 to 201.2 gives 100 + 50 = 150.
  const double midX = std::trunc(p1.x) + std::trunc((p2.x - p1.x) / 2);
  const double midY = std::trunc(p1.y) + std::trunc((p2.y - p1.y) / 2);
  // Keeps the path from the last render when the node count fits, and makes a new one otherwise.
  // Callers must then fill every node, since old values remain.
  auto nodesOf = [this](std::size_t count) -> std::vector<math::PathNode>& {
    if (!path || path->nodes.size() != count) path = std::make_shared<math::Path>(static_cast<std::int32_t>(count));
    return path->nodes;
  };
  // A node's control point bends the curve from it to the next node. The last node starts no
  // curve, so its control is left at (0, 0).
  auto put = [](math::PathNode& node, double x, double y, double cx, double cy) {
    node.position->x = x;
    node.position->y = y;
    node.control->x = cx;
    node.control->y = cy;
  };
  // Lowers the drawn band, not the hit map's stroke, on the forward and S-bend routes.
  constexpr double shiftY = 2;

  if (p1.x + 24 <= p2.x) {
    // Forward: one S-curve through the middle.
    center = math::Vector2D(midX, midY);
    // From x 100 to 200, dx is 100: the control points lie at x 125 and 175, and the curves meet
    // at 150.
    const double dx = std::trunc(std::fabs(p2.x - p1.x));
    if (g) {
      g->curveTo(p1.x + dx / 4, p1.y, midX, midY);
      g->curveTo(p2.x - dx / 4, p2.y, p2.x, p2.y);
    } else {
      auto& n = nodesOf(3);
      put(n[0], p1.x, p1.y + shiftY, p1.x + dx / 4, p1.y + shiftY);
      put(n[1], midX, midY + shiftY, p2.x - dx / 4, p2.y + shiftY);
      put(n[2], p2.x, p2.y + shiftY, 0, 0);
    }
  } else if (p1.x <= p2.x) {
    // Near: the pins almost face each other.
    center = math::Vector2D(p2.x + (p1.x - p2.x) / 2, midY);
    // The control points lie a quarter of the height in from each end: between y 100 and 180, at
    // 120 and 160.
    const double cy1 = std::trunc(p1.y + (p2.y - p1.y) / 4);
    const double cy2 = std::trunc(p2.y - (p2.y - p1.y) / 4);
    if (g) {
      g->curveTo(p1.x + 20, cy1, center.x, midY);
      g->curveTo(p2.x - 20, cy2, p2.x, p2.y);
    } else {
      auto& n = nodesOf(3);
      put(n[0], p1.x, p1.y, p1.x + 20, cy1);
      put(n[1], center.x, midY, p2.x - 20, cy2);
      put(n[2], p2.x, p2.y, 0, 0);
    }
  } else {
    TRACE("Check for h line:" + platform::system::num::numberToString(std::fabs(p2.y - p1.y)));
    // A block linked to itself takes the loop at any height difference, so the link goes around
    // beneath its pins.
    const bool sameBlock = drawn->input && drawn->output && drawn->input->node == drawn->output->node;
    // Below 48 pixels of height difference the loop is used: 40 loops, 48 already takes the
    // S-bend.
    if (sameBlock || std::fabs(p2.y - p1.y) < 48) {
      // Loop: out to the right, 80 pixels down, back left and up into the input.
      constexpr double r = 42, drop = 80;
      center = math::Vector2D(p2.x + (p1.x - p2.x) / 2, p1.y + drop);
      // Halfway up from the bottom run to the input. With the output at y 100 and the input at
      // 120, the run is at 180 and this point at 150.
      const double climbY = p2.y + (p1.y + drop - p2.y) / 2;
      if (g) {
        g->curveTo(p1.x + r, p1.y, p1.x + r, p1.y + drop / 2);
        g->curveTo(p1.x + r, p1.y + drop, p1.x, p1.y + drop);
        g->lineTo(p2.x, p1.y + drop);
        g->curveTo(p2.x - r, p1.y + drop, p2.x - r, climbY);
        g->curveTo(p2.x - r, p2.y, p2.x, p2.y);
      } else {
        auto& n = nodesOf(6);
        put(n[0], p1.x, p1.y, p1.x + r, p1.y);
        put(n[1], p1.x + r, p1.y + drop / 2, p1.x + r, p1.y + drop);
        // The control point lies on the line between its two neighbours, so this curve is the
        // straight run along the bottom.
        put(n[2], p1.x, p1.y + drop, midX, p1.y + drop);
        put(n[3], p2.x, p1.y + drop, p2.x - r, p1.y + drop);
        put(n[4], p2.x - r, climbY, p2.x - r, p2.y);
        put(n[5], p2.x, p2.y, 0, 0);
      }
    } else {
      // S-bend: out, turn toward the input's side, across and in.
      constexpr double r = 18;
      // The sign turns the bend toward the input. From (300, 100) to (100, 200) the route passes
      // (318, 118), the middle (200, 150) and (82, 182).
      const double s = p2.y > p1.y ? 18 : -18;
      center = math::Vector2D(p2.x + (p1.x - p2.x) / 2, p2.y + (p1.y - p2.y) / 2);
      if (g) {
        g->curveTo(p1.x + r, p1.y, p1.x + r, p1.y + s);
        g->curveTo(p1.x + r, p1.y + s, center.x, center.y);
        g->curveTo(p2.x - r, p2.y - s, p2.x - r, p2.y - s);
        g->curveTo(p2.x - r, p2.y, p2.x, p2.y);
      } else {
        auto& n = nodesOf(5);
        put(n[0], p1.x, p1.y + shiftY, p1.x + r, p1.y + shiftY);
        put(n[1], p1.x + r, p1.y + s + shiftY, p1.x + r, p1.y + s + shiftY);
        put(n[2], center.x, center.y + shiftY, p2.x - r, p2.y - s + shiftY);
        put(n[3], p2.x - r, p2.y - s + shiftY, p2.x - r, p2.y + shiftY);
        put(n[4], p2.x, p2.y + shiftY, 0, 0);
      }
    }
  }

  if (g) {
    g->lineStyle();
    g->endFill();
  } else {
    // Only the drawn route becomes triangles and moves the badge; the hit map's pass leaves both
    // alone.
    tessellatePath(*path);
    if (indicator) {
      // The badge stays on the workbench: a lifted link's middle is in the drag layer's coordinates.
      platform::geom::Point at(center.x, center.y);
      const auto window = session->behaviorWindow;
      if (popped && window && window->dragArea) at = wb->globalToLocal(window->dragArea->localToGlobal(at));
      indicator->set_x(at.x);
      indicator->set_y(at.y);
    }
  }
  return true;
}

// Samples the curve, pushes the samples out to either side and joins the two edges into a strip.
// The result goes into the view's own list first, then as a copy to the end of its layer's list.
void LinkView::tessellatePath(const math::Path& curve) {
  const auto wb = workbench.lock();
  const auto drawn = get_link();
  if (!wb || !drawn) return;
  math::Path::segmentCurveInto(12, curve.nodes, samples);
  math::Path::extrudeInto(samples, EXTRUDE_SIZE, top);
  math::Path::extrudeInto(samples, -EXTRUDE_SIZE, btm);
  triList->clear();

  const bool pending = Workbench::state().pendingLink == drawn || !drawn->input || !drawn->output;
  const bool popped = get_isPopped();
  // Must choose the same layer as the clean branch of render, or a copied band would land in
  // another list than a rebuilt one.
  const Layer target = pending ? Layer::pending : popped ? Layer::popped : Layer::inPlace;
  render::TriList* list = linkLayerList(*wb, target);
  const auto base = static_cast<std::int32_t>(list->verts.size() / 2);

  double d = 0;
  // Each rebuild moves the pattern on by one step, so a link redrawn on every frame appears to
  // flow.
  ++uvStep;
  // The output may be null here, but then pending is true and it is not read.
  const double v = pending || popped ? 0 : linkTypeRow(drawn->output->dataType);
  // A lifted band spans its texture's full height, any other just one row.
  const double vBottom = popped ? 1.0 : v + UV_H;
  // Each step needs a point on both edges, so the shorter edge sets the count.
  const std::size_t n = std::min(top.size(), btm.size());
  auto& own = *triList;
  // Written in place: the band is rebuilt for every link on every forced redraw.
  own.verts.resize(n * 4);
  own.uvs.resize(n * 4);
  double* xy = own.verts.data();
  double* uv = own.uvs.data();
  for (std::size_t i = 0; i < n; ++i) {
    xy[4 * i] = top[i].x;
    xy[4 * i + 1] = top[i].y;
    xy[4 * i + 2] = btm[i].x;
    xy[4 * i + 3] = btm[i].y;
    // Length is measured along the top edge only; both vertices of a pair share the same u.
    if (i > 0) d += std::hypot(top[i].x - top[i - 1].x, top[i].y - top[i - 1].y);
    // The pattern repeats every 20 units of length, and 25 steps move it by one whole repeat. At d
    // = 50 and step 5, u is 2.5 - 0.2 = 2.3.
    const double u = d / 20 - uvStep * 0.04;
    uv[4 * i] = u;
    uv[4 * i + 1] = v;
    uv[4 * i + 2] = u;
    uv[4 * i + 3] = vBottom;
  }
  // Three samples make two quads, hence 12 indices. With fewer than two samples there is no quad,
  // and the test keeps the unsigned subtraction from wrapping.
  own.idx.resize(n > 1 ? (n - 1) * 6 : 0);
  std::int32_t* tri = own.idx.data();
  for (std::int32_t k = 0; k + 1 < static_cast<std::int32_t>(n); ++k) {
    // Even vertices are on the top edge, odd ones on the bottom. With base 10 and k = 1, the
    // quad's triangles are (12, 14, 13) and (13, 14, 15).
    const std::int32_t at = base + 2 * k;
    std::int32_t* six = tri + 6 * k;
    six[0] = at;
    six[1] = at + 2;
    six[2] = at + 1;
    six[3] = at + 1;
    six[4] = at + 2;
    six[5] = at + 3;
  }
  // The new coordinates hold the normal row and the current phase, so a highlight or scroll
  // applied to the old band no longer counts.
  textureOffset = T_INDEX_NORMAL;
  scrolled = false;
  // Taken before the append below, as in the clean branch of render.
  uvOffset = list->uvs.size();
  triBase = base;
  layer = target;
  linkAppendBand(*list, own);
}

// Finds the list that still holds this band, or null. selectTexture and scroll write at a
// remembered offset, and without this check they could recolour another link after the list was
// rebuilt.
render::TriList* LinkView::ownList() const {
  const auto wb = workbench.lock();
  render::TriList* list = wb ? linkLayerList(*wb, layer) : nullptr;
  if (!list) return nullptr;
  const auto& own = *triList;
  // The band must still sit at its offset: a list rebuilt since holds other links' triangles there.
  if (uvOffset + own.uvs.size() > list->uvs.size() || uvOffset + own.verts.size() > list->verts.size()) return nullptr;
  const auto from = list->verts.begin() + static_cast<std::ptrdiff_t>(uvOffset);
  if (!std::equal(own.verts.begin(), own.verts.end(), from)) return nullptr;
  return list;
}

// True means the row shown has changed and the caller should redraw, even if the band was not in
// the target. The row is remembered in that case, and the clean branch of render applies it to the
// next copy.
bool LinkView::selectTexture(std::int32_t index, render::TriList& target) {
  if (index == textureOffset) return false;
  textureOffset = index;
  // Only into the list that holds this link's band, and only while it does.
  if (ownList() != &target) return true;
  double base = 0;
  const auto drawn = get_link();
  // The cached v already includes the data type's row, so it is subtracted before a special row is
  // added. For a text link and index 2, the band's edges come out at 2 and 3 times UV_H. The
  // normal row subtracts nothing, which brings the type's row back.
  if (drawn && drawn->output && Workbench::state().pendingLink != drawn && index != T_INDEX_NORMAL)
    base = linkTypeRow(drawn->output->dataType);
  const auto& own = triList->uvs;
  // Starts at 1 to touch only v; u keeps its scroll phase.
  for (std::size_t j = 1; j < own.size(); j += 2) target.uvs[uvOffset + j] = own[j] + index * UV_H - base;
  return true;
}

void LinkView::scroll() {
  ++uvStep;
  // Recorded even if no list holds the band now; render applies the phase when it copies the band
  // again.
  scrolled = true;
  render::TriList* list = ownList();
  if (!list) return;
  const auto& own = triList->uvs;
  // Computed from the cached u instead of the list's, so repeated scrolling does not add up
  // offsets.
  for (std::size_t j = 0; j < own.size(); j += 2) list->uvs[uvOffset + j] = own[j] - uvStep * 0.04;
}

void LinkView::indicateNumber(double value) {
  if (!indicatorLabel) return;
  indicatorLabel->set_text(logic::Link::indicatorText(value));
  indicate();
}

void LinkView::indicateString(const std::string& value) {
  if (!indicatorLabel) return;
  // An empty text would leave the pill with nothing to show, so a word stands for it.
  indicatorLabel->set_text(value.empty() ? "empty" : linkBadgeText(value));
  indicate();
}

void LinkView::indicate() {
  // Both are checked, because cleanup clears the badge but leaves the label.
  if (!indicator || !indicatorLabel) return;
  indicator->set_visible(true);
  // Drawn before its width is read, so that the pill is sized from the text just set.
  indicatorLabel->draw();
  const double width = indicatorLabel->get_width();
  indicatorLabel->set_x(std::trunc(-width / 2));
  bgShape->set_x(-width / 2);
  // The body is 20 wide as drawn: stretched to the text.
  bgShape->set_scaleX(width / 20);
  // For a text 50 wide, the body starts at -25 and is stretched 2.5 times. The caps go to -15 and
  // 15, which puts their circles' centres on the body's ends at -25 and 25.
  bgShapeL->set_x(bgShape->get_x() + 10);
  bgShapeR->set_x(bgShape->get_x() + width - 10);
}

// Starts dragging the open end. The link is made the session's pending one, which sends it to the
// pending layer, and the stage's events then drive it until the button is released.
void LinkView::makePending() {
  const auto drawn = get_link();
  if (!drawn) return;
  const auto wb = workbench.lock();
  Workbench::state().pendingLink = drawn;
  // The session takes a shared hold on the view, but only if the workbench's view for this link id
  // is this very object.
  if (!Workbench::state().pendingView || Workbench::state().pendingView.get() != this)
    if (auto mine = wb ? wb->linkViewOf(drawn->linkId) : nullptr; mine.get() == this) Workbench::state().pendingView = mine;
  // The open end starts at the joined pin, so the link has no length until the pointer moves.
  if (const auto& port = drawn->input ? drawn->input : drawn->output)
    mousePos = linkAnchorOf(*session, *port, false,
                            port->flow == logic::Port::INPUT ? "ERROR - input node sprite is null"
                                                             : "ERROR - output node sprite is null");
  if (const auto stage = linkStage(*session, wb)) {
    using platform::events::Listener;
    // Listens on the stage, so a release outside the canvas still ends the drag. The listeners are
    // bound to this view and must be cancelled when the drag ends, as mouseUpHandler and cleanup
    // do.
    upListener = stage->subscribe(platform::events::MouseEvent::MOUSE_UP, Listener::method(this, &LinkView::mouseUpHandler));
    moveListener =
        stage->subscribe(platform::events::MouseEvent::MOUSE_MOVE, Listener::method(this, &LinkView::mouseMoveHandler));
    frameListener = stage->subscribe(platform::events::Event::ENTER_FRAME, Listener::method(this, &LinkView::tick));
  }
}

void LinkView::mouseMoveHandler(platform::events::Event& event) {
  if (auto* mouse = dynamic_cast<platform::events::MouseEvent*>(&event)) {
    if (const auto focus = session->inFocus()) {
      // render takes mousePos as canvas coordinates, so the stage position is converted first.
      const auto local = focus->globalToLocal({mouse->get_stageX(), mouse->get_stageY()});
      mousePos = math::Vector2D(local.x, local.y);
    }
  }
  if (auto wb = workbench.lock()) {
    // Without this, render would append the cached band again, with its end where the pointer was
    // before.
    dirty = true;
    wb->renderLinks(false, false, true);
  }
}

// Rebuilds the link on every frame, so that its pattern keeps moving while the pointer rests.
void LinkView::tick(platform::events::Event&) {
  if (RunState::playOnly) return;
  if (auto wb = workbench.lock()) {
    dirty = true;
    wb->renderLinks(false, false, true);
  }
}

void LinkView::mouseUpHandler(platform::events::Event&) {
  // Cancelled before anything else, on both ways out, so one release ends one drag.
  upListener.cancel();
  moveListener.cancel();
  frameListener.cancel();
  // The link's clean-up may drop the last holders of this view and of the link.
  const auto wb = workbench.lock();
  const auto drawn = get_link();
  // Keeps this view alive to the end of the handler, although pendingView is cleared below.
  std::shared_ptr<LinkView> keep = Workbench::state().pendingView.get() == this ? Workbench::state().pendingView : nullptr;
  if (!keep && wb && drawn)
    if (auto mine = wb->linkViewOf(drawn->linkId); mine.get() == this) keep = mine;
  if (!drawn) return;

  const logic::PortPtr target = targetPort;
  // Joining needs exactly one end in place, and a target that is not cleaned up and still has a
  // block.
  const bool joinable = target && !target->get_cleaned() && target->node && (drawn->input || drawn->output) &&
                        !(drawn->input && drawn->output);
  if (!joinable) {
    TRACE("target null on link mouse up - clean up");
    // A release without a usable target discards the link and its badge, and puts the active port
    // back to rest.
    drawn->cleanup();
    cleanup();
    if (const auto active = Workbench::state().activePort)
      if (auto view = active->node ? Workbench::viewOfNode(*active->node) : nullptr) view->pointer.deactivatePort(active);
    NodePointer::reenableAllPorts();
    return;
  }

  if (drawn->input)
    drawn->output = target;
  else
    drawn->input = target;
  targetPort = nullptr;
  // Both ends are set from here on. The link is entered at both ports only now.
  drawn->input->links.push_back(drawn);
  drawn->output->links.push_back(drawn);
  drawn->output->sortLinks();
  // The braces copy the pointers, so both ports survive even if a block takes the link down inside
  // the loop.
  for (const auto& port : {drawn->input, drawn->output}) {
    // Code 1 reports a link that was made; CanvasPointer::deleteLink reports removal with 2.
    if (port->node) port->node->onLinkChanged(drawn, 1);
    if (drawn->get_cleaned()) break;  // a block took the link down again while being told
    if (auto view = port->node ? Workbench::viewOfNode(*port->node) : nullptr) view->setColor(*port, NodeView::rectId);
  }
  if (!drawn->get_cleaned()) {
    // The new link is recorded in the behaviours of the target block's entity class, and only if
    // it survived the blocks' reactions above.
    const auto cls = target->node->get_entityClass();
    if (const auto component = cls ? cls->behaviors() : nullptr) {
      component->links.insert(drawn);
      component->addUpdate(platform::Dynamic::record(
          {{"command", static_cast<std::int32_t>(model::BehaviorStateCommand::addLinks)},
           {"nodes", platform::Dynamic::list()},
           {"links", platform::Dynamic::list({drawn->data()})},
           {"props", platform::Dynamic::list()},
           {"prev", platform::Dynamic::list()}}));
    }
  }
  // The hit map leaves out links with an open end, so this one becomes clickable only after
  // another pass.
  if (const auto focus = session->inFocus()) focus->renderClickMap();
  // Cleared before renderLinks, since render would otherwise still put the joined link in the
  // pending layer.
  if (Workbench::state().pendingLink == drawn) {
    Workbench::state().pendingLink = nullptr;
    Workbench::state().pendingView = nullptr;
  }
  dirty = true;
  if (wb) wb->renderLinks(false, true);
  Workbench::closeProps();
  NodePointer::reenableAllPorts();
}

// Paints the pins at both ends; an open end or a block without a view is passed over.
void LinkView::colorPorts(std::int32_t rect) {
  const auto drawn = get_link();
  if (!drawn) return;
  for (const auto& port : {drawn->input, drawn->output}) {
    if (!port || !port->node) continue;
    if (auto view = Workbench::viewOfNode(*port->node)) view->setColor(*port, rect);
  }
}

void LinkView::popOut(const std::string& end) {
  // The first end lifted wins: if the other block is lifted too, the value stays until popIn.
  if (!poppedOut) poppedOut = end;
}

void LinkView::popIn() {
  poppedOut.reset();
  // The cached band is in the drag layer's coordinates and has to be built again for the canvas.
  dirty = true;
}

// Can be called repeatedly. Clearing the badge also lets makeRenderable set the view up again.
void LinkView::cleanup() {
  upListener.cancel();
  moveListener.cancel();
  frameListener.cancel();
  if (indicator)
    if (auto parent = indicator->get_parent()) parent->removeChild(indicator);
  indicator = nullptr;
}

// Offers a port as the place to drop the open end, and returns whether it was accepted. Null
// clears the target and counts as accepted, while a refusal leaves the previous target standing.
// mouseUpHandler reads the result on release.
bool LinkView::setTargetPort(const logic::PortPtr& port) {
  if (!port) {
    targetPort = nullptr;
    return true;
  }
  const auto drawn = get_link();
  const logic::PortPtr input = drawn ? drawn->input : nullptr;
  const logic::PortPtr output = drawn ? drawn->output : nullptr;
  // An input needs an open input end and an output an open output end; a link cannot join two
  // ports of the same flow.
  if ((port->flow == logic::Port::INPUT && input) || (port->flow == logic::Port::OUTPUT && output)) return false;
  const logic::PortPtr& anchor = input ? input : output;
  // The joined end has the last word on the pairing; with neither end joined there is nothing to
  // test against.
  if (anchor && !logic::Link::mayEndAt(*anchor, port, drawn.get())) return false;
  targetPort = port;
  return true;
}

}  // namespace ui
