#pragma once
// The editor's picture of one link: its triangles, value indicator and the drag state of a link being drawn.
// The workbench of the link's level owns it, keyed by link id, and holds the link weakly.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/math/Vector2D.hpp"
#include "editor/shell/EditorSession.hpp"
#include "logic/Signal.hpp"
#include "platform/events/Subscription.hpp"

namespace math {
class Path;
}

namespace platform::display {
class BitmapData;
class DisplayObject;
class Shape;
}  // namespace platform::display
namespace platform::events {
class Event;
}
namespace render {
class TriList;
}

namespace ui {

class BitmapLabel;
class Workbench;

class LinkView {
 public:
  static constexpr std::int32_t TEX_W = 32;
  static constexpr std::int32_t TEX_H = 16;
  static constexpr std::int32_t LINE_SIZE = 18;
  static constexpr std::int32_t EXTRUDE_SIZE = 5;
  static constexpr std::int32_t TEX_TOTAL_H = 128;
  static constexpr std::int32_t NORMAL_OFFSET = 0, PENDING_OFFSET = 16, DELETE_OFFSET = 32, VALID_OFFSET = 48,
                                ACTIVE_OFFSET = 64, TEXT_OFFSET = 80, LIST_OFFSET = 96;
  static constexpr std::int32_t T_INDEX_NORMAL = 0, T_INDEX_PENDING = 1, T_INDEX_DELETE = 2, T_INDEX_VALID = 3,
                                T_INDEX_ACTIVE = 4;
  static constexpr double UV_H = 0.125;
  // The shared link texture (32 x 128) and the texture of links whose block is lifted (32 x 16); built once.
  static std::shared_ptr<platform::display::BitmapData> textureMap;
  static std::shared_ptr<platform::display::BitmapData> dottedLine;

  explicit LinkView(const logic::LinkPtr& link, std::int32_t color = 0xFEFEFE,
                    std::shared_ptr<EditorSession> session = EditorSession::current());
  ~LinkView();

  // What the editor has open: the other windows are reached through it.
  const std::shared_ptr<EditorSession> session;

  logic::LinkPtr get_link() const { return link.lock(); }
  bool get_isPopped() const { return poppedOut.has_value(); }
  // Whether the indicator exists: the link was made renderable.
  bool get_renderable() const { return indicator != nullptr; }

  // The indicator, registration on the workbench (its link table) and the triangle data; once.
  void makeRenderable(const std::shared_ptr<Workbench>& workbench);
  void initTriData();
  bool updateGeometry(bool force = false, bool popped = false) { return render(false, force, popped); }
  bool renderToClickMap() { return render(true, true, false); }
  // Recomputes the band (or strokes the hit map) and appends its triangles to the workbench's list; a clean
  // link appends its cached triangles. False when nothing was drawn.
  bool render(bool toClickMap, bool force = false, bool popped = false);
  // Texture row (0 normal ... 4 active) edited in place in `target`; false when the row already shows.
  bool selectTexture(std::int32_t index, render::TriList& target);
  // Live mode: the texture moves one step from the output toward the input.
  void scroll();
  void indicateNumber(double value);
  void indicateString(const std::string& value);
  void indicate();
  // The candidate port for the open end of a dragged link; false when the linking rules refuse it.
  bool setTargetPort(const logic::PortPtr& port);
  // Starts following the pointer: the link being drawn.
  void makePending();
  void mouseMoveHandler(platform::events::Event& event);
  void mouseUpHandler(platform::events::Event& event);
  void tick(platform::events::Event& event);
  void colorPorts(std::int32_t rect = 0);
  // "input" or "output": the end whose block is lifted.
  void popOut(const std::string& end);
  void popIn();
  // The link is cleaned: listeners stop and the indicator leaves the canvas.
  void cleanup();

  std::weak_ptr<logic::Link> link;
  std::shared_ptr<platform::display::DisplayObject> indicator;
  std::shared_ptr<BitmapLabel> indicatorLabel;
  std::shared_ptr<platform::display::Shape> bgShape;
  std::shared_ptr<platform::display::Shape> bgShapeL;
  std::shared_ptr<platform::display::Shape> bgShapeR;
  math::Vector2D mousePos;
  math::Vector2D p1;
  math::Vector2D p2;
  math::Vector2D center;
  std::weak_ptr<Workbench> workbench;
  std::int32_t color;
  logic::PortPtr targetPort;
  std::int32_t textureOffset = 0;
  std::size_t uvOffset = 0;
  std::optional<std::string> poppedOut;
  std::shared_ptr<render::TriList> triList;
  bool dirty = true;
  std::int32_t uvStep = 0;

  // --- the band's geometry and the listeners of a link being drawn ---
  // Samples the path's curves, pushes them 5 pixels to each side and appends the band to the workbench list
  // of the link's layer (indices absolute in that list).
  void tessellatePath(const math::Path& curve);
  // The workbench list that holds this link's triangles since its last render, if they are still there (a
  // list rebuilt without them, or cut short, answers null).
  render::TriList* ownList() const;

  // The workbench layer the triangles went to.
  enum class Layer { none, inPlace, popped, pending };
  std::shared_ptr<math::Path> path;
  // The sampled curve and its two offset edges, kept between renders so a rebuild reuses their storage.
  std::vector<math::Vector2D> samples;
  std::vector<math::Vector2D> top;
  std::vector<math::Vector2D> btm;
  Layer layer = Layer::none;
  // The vertex of the workbench list at which this link's triangles start.
  std::int32_t triBase = 0;
  // Scrolled since its last tessellation: a re-appended band takes up the scroll where it was.
  bool scrolled = false;
  // Stage listeners while the link is pending; dropping them stops listening.
  platform::events::Subscription upListener;
  platform::events::Subscription moveListener;
  platform::events::Subscription frameListener;
};

}  // namespace ui
