#pragma once
// A link from one block's output port to another's input port; signals run along it from output to input.
// Ports and links refer to each other; `cleanup` (or the owning block's end) breaks that.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/Signal.hpp"
#include "math/Vector2D.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace platform::display {
class DisplayObject;
class Shape;
}
namespace platform::text {
class TextField;
}
namespace render {
class TriList;
}
namespace ui {
class Workbench;
}

namespace logic {

class Link : public std::enable_shared_from_this<Link> {
 public:
  explicit Link(std::int32_t color = 0xFEFEFE);
  ~Link();

  // Joins output to input as every builder of a link does: both port lists, both blocks told (input side
  // first), the class's behaviour component and the workbench, then the output's order re-sorted. Refused
  // (traced, null) when canConnect refuses.
  static LinkPtr connect(const PortPtr& output, const PortPtr& input);

  // Editor: the candidate port for the open end of a dragged link; false when the rules refuse it.
  bool setTargetPort(const PortPtr& port);
  static bool canConnect(const PortPtr& input, const PortPtr& output);
  void activate();
  void deactivate();
  // Removes the link from its ports, the behaviour component and the workbench; it holds no ports after.
  void cleanup();
  // {"input_id", "output_id"}.
  platform::Dynamic data(platform::Dynamic record = {}) const;
  bool get_cleaned() const { return !input && !output; }

  // Live mode: the value shown at the middle of the link.
  void indicateNumber(double value);
  void indicateString(const std::string& value);
  // Live mode: shows what a signal carries (its number, else its text, else "[" + list length + "]", else
  // "null"), marks the link active and hands it to live mode, which deactivates it after its time-out.
  void indicateSignal(const SignalNum& num, const SignalStr& str, const SignalList& list);
  // Editor drawing: builds the link's picture on a workbench.
  void makeRenderable(const std::shared_ptr<ui::Workbench>& workbench);

  bool isPopped = false;
  PortPtr input;
  PortPtr output;
  std::shared_ptr<platform::display::DisplayObject> indicator;
  std::shared_ptr<platform::text::TextField> indicatorLabel;
  std::shared_ptr<platform::display::Shape> bgShape;
  std::shared_ptr<platform::display::Shape> bgShapeL;
  std::shared_ptr<platform::display::Shape> bgShapeR;
  double liveStamp = 0;
  math::Vector2D mousePos;
  math::Vector2D p1;
  math::Vector2D p2;
  math::Vector2D center;
  std::weak_ptr<ui::Workbench> workbench;
  std::int32_t color;
  PortPtr targetPort;
  double textureOffset = 0;
  double uvOffset = 0;
  bool poppedOut = false;
  double top = 0;
  double btm = 0;
  // Unique among live links (drawn at random below 1,000,000): the key of the link in its workbench.
  std::int32_t linkId;
  std::shared_ptr<render::TriList> triList;
  bool dirty = true;
  double uvStep = 0;
  bool isActive = false;
  // The value last shown in live mode.
  std::optional<std::string> indicatedValue;

  static LinkPtr pendingLink;
  // Ids of the live links, so a new id never repeats one in use.
  static std::size_t liveLinkIds();
};

}  // namespace logic
