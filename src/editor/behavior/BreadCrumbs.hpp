#pragma once
// The trail of open workbenches; dispatches "done" when the user asks to go back one level.
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Sprite.hpp"
#include "platform/geom/ColorTransform.hpp"

namespace com::corvix::components {
class Label;
}
namespace platform::events {
class Event;
}

namespace ui {

class Workbench;

// One arrow-shaped piece of the trail: its drawing and its label.
struct Segment {
  explicit Segment(const std::string& text);
  std::shared_ptr<com::corvix::components::Label> label;
  std::shared_ptr<platform::display::Sprite> sprite;
};

class BreadCrumbs : public platform::display::Sprite {
 public:
  static constexpr const char* DONE = "done";
  static constexpr double PAD_X = 22;
  static constexpr double HEIGHT = 55;
  static constexpr double RADIUS = 8;
  static constexpr double TRIWIDTH = 18;

  BreadCrumbs();
  // One segment per workbench from its label; false (nothing built) with fewer than two.
  bool update(const std::vector<std::shared_ptr<Workbench>>& stack);
  std::shared_ptr<Segment> addSegment(const std::string& text, int x);
  std::shared_ptr<Segment> drawSegment(const std::shared_ptr<Segment>& segment);
  // The release on the last segment: back one level.
  void done(platform::events::Event& event);

  platform::geom::ColorTransform greenXform;
  // Left to right; the done segment last.
  std::vector<std::shared_ptr<Segment>> segments;
};

}  // namespace ui
