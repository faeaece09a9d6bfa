#pragma once
// A radial pop-up menu: a ring of wedges around a point, each with a text or an icon in its middle. `show`
// opens it at the mouse (or a given point); the next release of the mouse button anywhere closes it, and a
// release over a wedge chooses that wedge ("select"). Wedge 0 begins straight up; the rest follow clockwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/Subscription.hpp"
#include "widgets/components/Component.hpp"

namespace platform::display {
class Shape;
}

namespace platform::events {
class Event;
class MouseEvent;
}  // namespace platform::events

namespace com::corvix::components {

// What a wedge shows: nothing (keeps what it shows), a text, a display object, or a maker of one.
using WheelIcon = std::variant<std::monostate, std::string, std::shared_ptr<platform::display::DisplayObject>,
                               std::function<std::shared_ptr<platform::display::DisplayObject>()>>;

// One wedge: a plain sprite that draws itself at once whenever its look changes. Its rotation turns the
// wedge's shape only, so the text in the middle stays upright.
class ArcButton : public platform::display::Sprite {
 public:
  // Arc in radians, radii in pixels.
  static std::shared_ptr<ArcButton> create(double arc, double outerRadius, double iconRadius, double innerRadius);
  ArcButton(double arc, double outerRadius, double iconRadius, double innerRadius);  // use create()

  // Clockwise from angle 0 to the arc, in steps of 0.05 radians on both curved edges.
  void drawArc(std::int32_t color);
  // Centres the text or icon on the wedge's middle, at the icon radius, for the wedge's rotation now.
  void setIcon(const WheelIcon& icon);

  double get_rotation() const;
  double set_rotation(double degrees);
  std::int32_t get_borderColor() const { return _borderColor; }
  std::int32_t set_borderColor(std::int32_t value);
  std::int32_t get_color() const { return _color; }
  std::int32_t set_color(std::int32_t value);
  std::int32_t get_highlightColor() const { return _highlightColor; }
  // Shows at the next mouse-over.
  std::int32_t set_highlightColor(std::int32_t value);
  const std::shared_ptr<platform::display::DisplayObject>& get_icon() const { return _icon; }
  const std::shared_ptr<platform::display::Sprite>& get_iconHolder() const { return _iconHolder; }
  const std::shared_ptr<platform::display::Shape>& get_bg() const { return _bg; }
  // The colour the face is drawn in now.
  std::int32_t get_faceShown() const { return faceShown_; }

  std::int32_t id = 0;

 private:
  void onMouseOver(platform::events::MouseEvent& event);
  void onMouseOut(platform::events::MouseEvent& event);
  void onMouseGoUp(platform::events::MouseEvent& event);
  void onMouseDown(platform::events::MouseEvent& event);

  double _arc;
  std::shared_ptr<platform::display::Shape> _bg;
  std::int32_t _borderColor;
  std::int32_t _color;
  std::int32_t _highlightColor;
  std::shared_ptr<platform::display::DisplayObject> _icon;
  std::shared_ptr<platform::display::Sprite> _iconHolder;
  double _iconRadius;
  double _innerRadius;
  double _outerRadius;
  std::int32_t faceShown_ = 0;
};

class WheelMenu : public Component {
 public:
  // `onSelect`, when given, listens for "select" on the menu.
  static std::shared_ptr<WheelMenu> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                           std::int32_t numButtons, double outerRadius = 80, double iconRadius = 60,
                                           double innerRadius = 10, const platform::events::Listener& onSelect = {});
  WheelMenu(std::int32_t numButtons, double outerRadius, double iconRadius, double innerRadius);  // use create()
  ~WheelMenu() override;

  // The wedge's text or icon and the data chosen with it. An index outside the wedges is traced and skipped.
  void setItem(std::int32_t index, const WheelIcon& icon, const platform::dynamic::Dynamic& data = {});
  // Brings the menu to the front of its parent and opens it at (x, y), or at the parent's mouse position when
  // either is missing. A menu without a parent is traced and stays hidden.
  void show(std::optional<double> xpos = std::nullopt, std::optional<double> ypos = std::nullopt);
  void hide();

  std::int32_t get_selectedIndex() const { return _selectedIndex; }
  platform::dynamic::Dynamic get_selectedItem() const;
  std::int32_t get_borderColor() const { return _borderColor; }
  std::int32_t set_borderColor(std::int32_t value);
  std::int32_t get_color() const { return _color; }
  std::int32_t set_color(std::int32_t value);
  std::int32_t get_highlightColor() const { return _highlightColor; }
  std::int32_t set_highlightColor(std::int32_t value);
  const std::vector<std::shared_ptr<ArcButton>>& get_buttons() const { return _buttons; }
  // True while the menu listens to the stage for the release that closes it.
  bool isListeningToStage() const { return stageUpCapture_.active(); }

 protected:
  void init() override;
  void makeButtons();
  void onAddedToStage(platform::events::Event& event);
  void onRemovedFromStage(platform::events::Event& event);
  void onStageMouseUp(platform::events::MouseEvent& event);
  void onSelect(platform::events::Event& event);

  std::int32_t _borderColor;
  std::vector<std::shared_ptr<ArcButton>> _buttons;
  std::int32_t _color;
  std::int32_t _highlightColor;
  double _iconRadius;
  double _innerRadius;
  std::vector<platform::dynamic::Dynamic> _items;
  std::int32_t _numButtons;
  double _outerRadius;
  std::int32_t _selectedIndex = -1;
  double _startingAngle = -90;

 private:
  // The release that closes the menu: first in the capture phase, before any wedge sees it; the second one
  // catches a release on the bare stage, which has no capture phase of its own.
  platform::events::Subscription stageUpCapture_;
  platform::events::Subscription stageUpTarget_;
};

}  // namespace com::corvix::components
