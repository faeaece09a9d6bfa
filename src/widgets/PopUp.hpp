#pragma once
// The frame of every editor window and dialog that opens next to something on screen: a window whose title
// bar is never shown, its body a themed panel 20 pixels below its origin, joined to its target by a filled
// triangular arrow. It sits above the target when it can, else to its right, to its left, and below it only
// when allowed, so that it stays on the logical stage. Placement is in stage coordinates: owners put pop-ups
// on a layer at the stage's origin (the overlay, the grid).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/events/Listener.hpp"
#include "platform/geom/Rectangle.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace platform::events {
class Event;
}

namespace ui {

class PopUp : public com::corvix::components::WindowComponent {
 public:
  static constexpr const char* CLOSE = "close";
  static constexpr int ARROW_H = 24;
  static constexpr int ARROW_W = 38;
  static constexpr int PADDING = 8;

  // A plain pop-up (the editor's name-entry and welcome windows). A colour below 0 is the theme's
  // background.
  static std::shared_ptr<PopUp> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                       double xpos, double ypos, const std::string& title = "",
                                       std::int32_t color = -1, double width = 100, double height = 100,
                                       bool dark = false);
  // The size includes the 20-pixel header above the body.
  PopUp(double width, double height, std::string title = "", bool dark = false,
        std::int32_t color = -1);  // made through create or a subclass's create

  // Hands the keys back to the game, lets the grid forget its window when it was the parent, then leaves
  // the parent. Sends nothing: owners that want an answer listen on their own buttons.
  virtual void close(platform::events::Event* event = nullptr);
  bool isOpen() const { return static_cast<bool>(get_parent()); }

  // Anchors at the object's stage position (divided by the pixel density above 1) and its own size.
  void set_targetObject(const std::shared_ptr<platform::display::DisplayObject>& target);
  // Anchors at a rectangle in stage coordinates.
  void set_targetRect(const platform::geom::Rectangle& rect);
  std::optional<platform::geom::Rectangle> get_targetRect() const { return _target; }

  // Places the pop-up against its target and redraws the arrow; without a target it is traced and skipped.
  void updateLayout();

  // Dark theme: the body on the very dark slices and a very dark arrow.
  const bool dark;
  // The side of the target chosen last: "north", "east", "west" or "south".
  std::string direction = "north";
  bool enableSouth = true;
  bool northOnly = false;

 protected:
  // Title bar, title and close button (never shown), then the body; the window's own steps are replaced.
  void addChildren() override;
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

  std::optional<platform::geom::Rectangle> _target;

 private:
  void drawArrow(double shiftX, double shiftY);
};

}  // namespace ui
