#pragma once
// What the vertical and the horizontal box share: children placed one after another with a fixed gap, an
// optional alignment across, and the box's size taken from its children on every draw. Adding or
// removing a child lays the box out at once; a child's "resize" event queues the box for the next pass.
#include <cstdint>
#include <memory>
#include <string>

#include "widgets/components/Component.hpp"

namespace platform::events {
class Event;
}

namespace com::corvix::components {

class Box : public Component {
 public:
  static constexpr const char* NONE = "none";

  double get_spacing() const { return _spacing; }
  double set_spacing(double value);
  const std::string& get_alignment() const { return _alignment; }
  const std::string& set_alignment(const std::string& value);
  // When true, draw outlines the children it places (the outlines stay until something clears them).
  bool debug = false;

  std::shared_ptr<platform::display::DisplayObject> addChild(
      const std::shared_ptr<platform::display::DisplayObject>& child) override;
  std::shared_ptr<platform::display::DisplayObject> addChildAt(
      const std::shared_ptr<platform::display::DisplayObject>& child, int index) override;
  std::shared_ptr<platform::display::DisplayObject> removeChild(
      const std::shared_ptr<platform::display::DisplayObject>& child) override;
  std::shared_ptr<platform::display::DisplayObject> removeChildAt(int index) override;
  // Does not call the base draw: the redraw pass clears the flag itself.
  void draw() override;

 protected:
  // How one box differs from the other.
  struct Axis {
    bool vertical;
    // The three alignment texts across the stacking direction: to the start, to the end, centred.
    const char* start;
    const char* end;
    const char* centre;
    std::uint32_t outline;
  };
  explicit Box(const Axis& axis) : axis_(axis) {}

  void onResize();
  // Places every child across, inside the given size of the box.
  void doAlignment(double boxWidth, double boxHeight);

  double _spacing = 5;
  std::string _alignment = NONE;

 private:
  void watch(const std::shared_ptr<platform::display::DisplayObject>& child);
  void unwatch(const std::shared_ptr<platform::display::DisplayObject>& child);

  const Axis axis_;
};

}  // namespace com::corvix::components
