#pragma once
// The frame of every pop-up window: a window whose title bar is never shown, its body a themed panel 20
// pixels below its origin. It anchors itself just below an object or a rectangle (in its parent's
// coordinates), or above it when there is no room below on the stage, and closes by leaving its parent.
#include <memory>
#include <optional>
#include <string>

#include "com/corvix/components/WindowComponent.hpp"
#include "platform/events/Listener.hpp"
#include "platform/geom/Rectangle.hpp"

namespace platform::events {
class Event;
}

namespace ui {

class PopUp : public com::corvix::components::WindowComponent {
 public:
  static constexpr const char* CLOSE = "close";

  // The size includes the 20-pixel header above the body.
  PopUp(double width, double height, std::string title = "", bool dark = false);  // made through a subclass's create

  // Takes the pop-up off its parent and sends "close"; closing a closed pop-up does nothing.
  virtual void close(platform::events::Event* event = nullptr);
  bool isOpen() const { return static_cast<bool>(get_parent()); }

  // Anchors next to the object as it is placed now; the object is held weakly.
  void set_targetObject(const std::shared_ptr<platform::display::DisplayObject>& target);
  // Anchors next to a rectangle in the parent's coordinates.
  void set_targetRect(const platform::geom::Rectangle& rect);
  std::optional<platform::geom::Rectangle> get_targetRect() const { return _targetRect; }

  // Dark theme: the body on the very dark slices.
  const bool dark;

 protected:
  // Title bar and title (never shown), then the body; the window's own construction is replaced.
  void addChildren() override;
  // Places the pop-up against the anchor, in its parent's coordinates.
  void reposition();
  // A plain captioned button inside the pop-up whose click runs the member handler.
  template <class T>
  std::shared_ptr<platform::display::Sprite> addButton(const std::string& caption, double xpos, double ypos,
                                                       double width, double height, void (T::*handler)()) {
    return addButtonWith(caption, xpos, ypos, width, height,
                         platform::events::Listener::method(static_cast<T*>(this), handler));
  }
  std::shared_ptr<platform::display::Sprite> addButtonWith(const std::string& caption, double xpos, double ypos,
                                                           double width, double height,
                                                           const platform::events::Listener& onClick);

  std::weak_ptr<platform::display::DisplayObject> _targetObject;
  std::optional<platform::geom::Rectangle> _targetRect;
};

}  // namespace ui
