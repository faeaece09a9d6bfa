#pragma once
// The kit's movable window: a title bar carrying the title in bitmap text, which the user drags to move
// the window and which lights up under the pointer, above a body panel that holds the window's contents.
// Minimised, the body leaves the display list and the window measures its title bar to layout boxes,
// while its stored size keeps the full height. Dialogs, HUD windows and the accordion's sections derive
// from it or are made of it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/geom/Point.hpp"
#include "widgets/components/Component.hpp"

namespace platform::display {
class Shape;
class Sprite;
}  // namespace platform::display
namespace platform::events {
class Event;
class MouseEvent;
}  // namespace platform::events
namespace ui {
class BitmapLabel;
}

namespace com::corvix::components {

class Panel;

class WindowComponent : public Component {
 public:
  static constexpr const char* SELECT = "select";
  static constexpr const char* RESIZE = "resize";
  static constexpr const char* CLOSE = "close";

  // No title: no title bar is built, and a subclass builds its own before the window is drawn or titled.
  static std::shared_ptr<WindowComponent> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, const std::optional<std::string>& title = std::string(), int width = 10, int height = 10);
  WindowComponent(std::optional<std::string> title, int width, int height);  // use create()

  // The stored height while the body is shown, else the title bar's.
  double get_height() const override;
  // Into the body panel's content: a widget made with the window as parent goes into its body.
  std::shared_ptr<platform::display::DisplayObject> addChild(
      const std::shared_ptr<platform::display::DisplayObject>& child) override;
  // Onto the window itself, on top.
  std::shared_ptr<platform::display::DisplayObject> addRawChild(
      const std::shared_ptr<platform::display::DisplayObject>& child);
  const std::shared_ptr<platform::display::Sprite>& get_content() const;
  void draw() override;

  // A press on the title bar: drags when draggable, brings the window in front, sends "select".
  virtual void onMouseGoDown(platform::events::MouseEvent& event);
  // Sends "close"; whoever listens takes the window away.
  virtual void onClose(platform::events::Event& event);
  void onMouseGoOver(platform::events::MouseEvent& event);
  void onMouseGoOut(platform::events::MouseEvent& event);
  void onMouseGoUp(platform::events::MouseEvent& event);
  void onMinimize(platform::events::Event& event);

  const std::optional<std::string>& get_title() const { return _title; }
  const std::string& set_title(const std::string& value);
  std::int32_t get_color() const { return _color; }
  std::int32_t set_color(std::int32_t value);
  bool get_shadow() const { return _shadow; }
  bool set_shadow(bool value) { return _shadow = value; }
  bool get_draggable() const { return _draggable; }
  bool set_draggable(bool value) { return _draggable = value; }
  bool get_minimized() const { return _minimized; }
  // Sends "resize" on every set, changed or not; the stored size stays.
  bool set_minimized(bool value);
  bool get_hasCloseButton() const { return _hasCloseButton; }
  // Shows or hides the close button a subclass made; without a title bar nothing changes.
  bool set_hasCloseButton(bool value);
  // The window never makes a minimise button.
  bool get_hasMinimizeButton() const { return _hasMinimizeButton; }
  bool set_hasMinimizeButton(bool value) { return value; }
  const std::shared_ptr<Panel>& get_titleBar() const { return _titleBar; }
  // Stores the reference only; the display list is left as it is.
  const std::shared_ptr<Panel>& set_titleBar(const std::shared_ptr<Panel>& value) { return _titleBar = value; }
  const std::shared_ptr<platform::display::Shape>& get_grips() const { return _grips; }
  const std::shared_ptr<Panel>& get_panel() const { return _panel; }
  const std::shared_ptr<ui::BitmapLabel>& get_titleLabel() const { return _titleLabel; }

  platform::geom::Point initialSize;
  std::int32_t titleBarH = 20;
  std::int32_t titleBarMargin = 5;

 protected:
  void init() override;
  void addChildren() override;

  std::optional<std::string> _title;
  std::shared_ptr<Panel> _titleBar;
  std::shared_ptr<ui::BitmapLabel> _titleLabel;
  std::int32_t _color = -1;
  bool _shadow = true;
  bool _draggable = true;
  std::shared_ptr<platform::display::Sprite> _minimizeButton;
  bool _hasMinimizeButton = false;
  bool _minimized = false;
  bool _hasCloseButton = false;
  std::shared_ptr<platform::display::DisplayObject> _closeButton;
  std::shared_ptr<platform::display::Shape> _grips;
  std::shared_ptr<Panel> _panel;

 private:
  bool bodyShown() const;
  // The stage the running drag listens on for its mouse-up.
  std::weak_ptr<platform::display::Stage> dragStage_;
};

// Whether a pointer event's target lies in a window, dialog, pop-up or wheel menu, or anywhere on the
// application's overlay: such a press or release is theirs and never the level's beneath them. A target that
// left the display list while the event ran (a dialog its own button closed) counts as taken too.
bool takenAboveLevel(const platform::events::Event& event);

}  // namespace com::corvix::components
