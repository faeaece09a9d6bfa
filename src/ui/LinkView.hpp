#pragma once
// The editor's picture of one link: its triangles, value indicator and the drag state of a link being drawn.
// The workbench of the link's level owns it, keyed by link id, and holds the link weakly.
#include <cstdint>
#include <memory>

#include "logic/Signal.hpp"
#include "math/Vector2D.hpp"

namespace platform::display {
class DisplayObject;
class Shape;
}  // namespace platform::display
namespace platform::text {
class TextField;
}
namespace render {
class TriList;
}

namespace ui {

class LinkView {
 public:
  explicit LinkView(const logic::LinkPtr& link, std::int32_t color = 0xFEFEFE);

  logic::LinkPtr get_link() const { return link.lock(); }
  // The candidate port for the open end of a dragged link; false when the linking rules refuse it.
  bool setTargetPort(const logic::PortPtr& port);

  std::weak_ptr<logic::Link> link;
  bool isPopped = false;
  std::shared_ptr<platform::display::DisplayObject> indicator;
  std::shared_ptr<platform::text::TextField> indicatorLabel;
  std::shared_ptr<platform::display::Shape> bgShape;
  std::shared_ptr<platform::display::Shape> bgShapeL;
  std::shared_ptr<platform::display::Shape> bgShapeR;
  math::Vector2D mousePos;
  math::Vector2D p1;
  math::Vector2D p2;
  math::Vector2D center;
  std::int32_t color;
  logic::PortPtr targetPort;
  double textureOffset = 0;
  double uvOffset = 0;
  bool poppedOut = false;
  double top = 0;
  double btm = 0;
  std::shared_ptr<render::TriList> triList;
  bool dirty = true;
  double uvStep = 0;
};

}  // namespace ui
