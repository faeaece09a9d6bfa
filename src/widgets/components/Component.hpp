#pragma once
// The widget base: a stored size independent of what the widget draws, a position on whole pixels, an
// enabled state shown as half transparency, an integer tag, and a deferred redraw. `invalidate` queues
// the widget once; the world's frame listener calls `drawAll`, which draws every queued widget.
// Widgets are made through a subclass's `create`, which constructs, places, initialises and attaches
// them (virtual calls do not reach a subclass from inside a C++ constructor).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "widgets/SimpleSprite.hpp"

namespace com::corvix::components {

class SlicedRect;
class NineSlice;

class Component : public ui::SimpleSprite {
 public:
  // Widgets waiting for their next draw, in the order they asked.
  static std::vector<std::shared_ptr<Component>> needsDraw;
  // How often one widget may be drawn in one pass; draws that keep waking each other stop there and the
  // widget waits, still queued, for the next pass.
  static constexpr int kMaxDrawsPerPass = 8;
  // Draws every queued widget once; widgets queued during the pass are drawn in it too.
  static void drawAll();

  explicit Component(double width = 0, double height = 0);
  ~Component() override;

  // Moves to whole pixels (halves round up).
  void move(double xpos, double ypos);
  // Queues the widget for the next pass (once) and marks its picture dirty. The platform calls it too when
  // the widget's graphics change; during the widget's own draw that does not queue it again.
  void invalidate() override;
  // Unchanged size: nothing happens.
  virtual void setSize(double w, double h);
  virtual void draw();
  // Draws at once, outside the pass (for owners that measure the result).
  void drawNow();
  // Does not invalidate: the look changes through alpha only.
  virtual bool set_enabled(bool value);
  bool get_enabled() const { return _enabled; }
  std::int32_t get_tag() const { return _tag; }
  std::int32_t set_tag(std::int32_t value) { return _tag = value; }
  bool isDrawDirty() const { return drawDirty; }
  // The construction steps that need the finished object: place, init, attach to the parent.
  void setupWidget(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos);

  double get_width() const override { return _width; }
  // Invalidates even when the value is unchanged.
  double set_width(double w) override;
  double get_height() const override { return _height; }
  double set_height(double h) override;
  // Whole pixels; returns the value given, not the rounded one.
  double set_x(double value) override;
  double set_y(double value) override;

  // The face a subclass draws with, made by the subclass when it needs one.
  std::shared_ptr<SlicedRect> slicedRect;
  std::shared_ptr<NineSlice> nineSlices;

 protected:
  virtual void init();
  void addChildren() override {}

  double _width = 0;
  double _height = 0;
  std::int32_t _tag = -1;
  bool _enabled = true;
  bool drawDirty = false;

 private:
  // Set while drawAll draws this widget: its own drawing marks its picture dirty, not its layout.
  bool drawing_ = false;
  // Draws in the running pass; back to 0 when the pass ends.
  std::uint8_t drawsThisPass_ = 0;
};

// Builds a widget of class T with its constructor arguments, then runs the base's construction steps.
template <class T, class... Args>
std::shared_ptr<T> makeWidget(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos,
                              double ypos, Args&&... args) {
  auto widget = std::make_shared<T>(std::forward<Args>(args)...);
  widget->setupWidget(parent, xpos, ypos);
  return widget;
}

// makeWidget, then `onChange` (when given) listens for "change" on the new widget.
template <class T, class... Args>
std::shared_ptr<T> makeListenedWidget(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                      double xpos, double ypos, const platform::events::Listener& onChange,
                                      Args&&... args) {
  auto widget = makeWidget<T>(parent, xpos, ypos, std::forward<Args>(args)...);
  if (onChange) widget->addEventListener(platform::events::Event::CHANGE, onChange);
  return widget;
}

}  // namespace com::corvix::components
