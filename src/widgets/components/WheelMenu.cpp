/*
 * Builds a ring of wedge buttons that opens as a pop-up and reports the chosen one. A release over
 * a wedge makes ArcButton send SELECT; WheelMenu::onSelect notes the wedge's id and sends a SELECT
 * of its own, after which get_selectedItem finds the matching data. While open, the menu holds two
 * stage subscriptions for the release that closes it: show makes them, and hide or removal from
 * the stage cancels them. Wedges redraw inside their setters, so a new face or border colour needs
 * no later draw pass.
 */
#include "widgets/components/WheelMenu.hpp"

#include <cmath>
#include <numbers>

#include "platform/display/DropShadowFilter.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/RootStage.hpp"
#include "widgets/components/Style.hpp"

namespace com::corvix::components {

using platform::display::DisplayObject;
using platform::dynamic::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

namespace {
constexpr double kEdgeStep = 0.05;  // radians per segment of a curved edge
// More wedges than this are too thin to hit; a larger count is cut.
constexpr std::int32_t kMaxButtons = 64;

// Rounds to the nearest whole number with halves going up: 2.5 gives 3 and -2.5 gives -2.
double whole(double v) { return std::floor(v + 0.5); }
}  // namespace

// --- ArcButton ---

std::shared_ptr<ArcButton> ArcButton::create(double arc, double outerRadius, double iconRadius, double innerRadius) {
  auto button = std::make_shared<ArcButton>(arc, outerRadius, iconRadius, innerRadius);
  button->addEventListener(MouseEvent::MOUSE_OVER, Listener::method(button.get(), &ArcButton::onMouseOver));
  button->addEventListener(MouseEvent::MOUSE_OUT, Listener::method(button.get(), &ArcButton::onMouseOut));
  button->addEventListener(MouseEvent::MOUSE_UP, Listener::method(button.get(), &ArcButton::onMouseGoUp));
  button->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(button.get(), &ArcButton::onMouseDown));
  return button;
}

ArcButton::ArcButton(double arc, double outerRadius, double iconRadius, double innerRadius)
    : _arc(arc),
      _bg(std::make_shared<platform::display::Shape>()),
      _borderColor(Style::BACKGROUND),
      _color(Style::BUTTON_FACE),
      _highlightColor(Style::BUTTON_HL),
      _iconHolder(std::make_shared<platform::display::Sprite>()),
      _iconRadius(iconRadius),
      _innerRadius(innerRadius),
      _outerRadius(outerRadius) {
  addChild(_bg);
  addChild(_iconHolder);
  drawArc(_color);
}

void ArcButton::drawArc(std::int32_t color) {
  faceShown_ = color;
  auto& g = _bg->get_graphics();
  g.clear();
  // The mask keeps the 24 colour bits and drops whatever a signed value carries above them.
  g.lineStyle(2, static_cast<std::uint32_t>(_borderColor) & 0xFFFFFF);
  g.beginFill(static_cast<std::uint32_t>(color) & 0xFFFFFF, 1.0);
  g.moveTo(_innerRadius, 0);
  g.lineTo(_outerRadius, 0);
  // The loop stops short of the arc, so the exact end point is added after it. With 8 wedges the
  // arc is about 0.785: the loop draws 16 points, from 0 to 0.75, and the next line draws the one
  // at 0.785.
  for (double a = 0; a < _arc; a += kEdgeStep) g.lineTo(std::cos(a) * _outerRadius, std::sin(a) * _outerRadius);
  g.lineTo(std::cos(_arc) * _outerRadius, std::sin(_arc) * _outerRadius);
  g.lineTo(std::cos(_arc) * _innerRadius, std::sin(_arc) * _innerRadius);
  // The inner edge runs backwards, from the arc to 0, so the outline returns to its starting point
  // without crossing itself.
  for (double a = _arc; a > 0; a -= kEdgeStep) g.lineTo(std::cos(a) * _innerRadius, std::sin(a) * _innerRadius);
  g.lineTo(_innerRadius, 0);
  g.endFill();
}

void ArcButton::setIcon(const WheelIcon& icon) {
  if (std::holds_alternative<std::monostate>(icon)) return;
  // A null object is turned away here, before the holder is emptied, so the present icon stays in
  // place.
  if (const auto* object = std::get_if<std::shared_ptr<DisplayObject>>(&icon); object && !*object) return;
  _iconHolder->removeChildren();
  if (const auto* text = std::get_if<std::string>(&icon)) {
    auto label = Label::create(nullptr, 0, 0, *text, -1, true);
    // The wedge takes the mouse over its text too, or crossing the text would end the highlight.
    label->set_mouseEnabled(false);
    label->set_mouseChildren(false);
    // Drawn at once because the label's width and height are read below to centre it.
    label->drawNow();
    _icon = label;
  } else if (const auto* object = std::get_if<std::shared_ptr<DisplayObject>>(&icon)) {
    _icon = *object;
  } else if (const auto* make = std::get_if<std::function<std::shared_ptr<DisplayObject>()>>(&icon); make && *make) {
    // A maker that returns nothing leaves the former icon in _icon, and it goes back into the
    // emptied holder below.
    if (auto made = (*make)()) _icon = std::move(made);
  }
  if (!_icon) return;
  // The holder does not turn with the shape, so the rotation is added by hand. For wedge 0 of 4,
  // turned by -90 degrees with an arc of 90, the middle lies at -45 degrees; at icon radius 60 the
  // holder goes to (42, -42).
  const double r = _bg->get_rotation() * std::numbers::pi / 180;
  // Shifting by half the size puts the icon's middle, not its corner, on the holder's origin.
  _icon->set_x(whole(-(_icon->get_width() / 2)));
  _icon->set_y(whole(-(_icon->get_height() / 2)));
  _iconHolder->addChild(_icon);
  _iconHolder->set_x(whole(std::cos(r + _arc / 2) * _iconRadius));
  _iconHolder->set_y(whole(std::sin(r + _arc / 2) * _iconRadius));
}

double ArcButton::get_rotation() const { return _bg->get_rotation(); }

// An icon already set is not moved along, so the rotation has to be set before setIcon.
double ArcButton::set_rotation(double degrees) {
  _bg->set_rotation(degrees);
  return degrees;
}

std::int32_t ArcButton::set_borderColor(std::int32_t value) {
  _borderColor = value;
  drawArc(_color);
  return value;
}

std::int32_t ArcButton::set_color(std::int32_t value) {
  _color = value;
  drawArc(_color);
  return value;
}

std::int32_t ArcButton::set_highlightColor(std::int32_t value) {
  _highlightColor = value;
  return value;
}

void ArcButton::onMouseOver(MouseEvent&) { drawArc(_highlightColor); }

void ArcButton::onMouseOut(MouseEvent&) { drawArc(_color); }

// SELECT goes out first, then the release is stopped so that listeners further along its path do
// not act on it. The menu's capture listener on the stage has already run by then.
void ArcButton::onMouseGoUp(MouseEvent& event) {
  dispatchEvent(std::make_shared<Event>(Event::SELECT));
  event.stopImmediatePropagation();
}

// Keeps a press on a wedge from reaching the objects that contain the menu, which could take it as
// their own.
void ArcButton::onMouseDown(MouseEvent& event) { event.stopImmediatePropagation(); }

// --- WheelMenu ---

std::shared_ptr<WheelMenu> WheelMenu::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             std::int32_t numButtons, double outerRadius, double iconRadius,
                                             double innerRadius, const Listener& onSelect) {
  auto menu = std::make_shared<WheelMenu>(numButtons, outerRadius, iconRadius, innerRadius);
  // Before it reaches a stage: a menu on the stage is hidden until shown.
  menu->addEventListener(Event::ADDED_TO_STAGE, Listener::method(menu.get(), &WheelMenu::onAddedToStage));
  menu->setupWidget(parent, 0, 0);
  if (onSelect) menu->addEventListener(Event::SELECT, onSelect);
  return menu;
}

WheelMenu::WheelMenu(std::int32_t numButtons, double outerRadius, double iconRadius, double innerRadius)
    : _borderColor(Style::BACKGROUND),
      _color(Style::LABEL_TEXT),
      _highlightColor(Style::HIGHLIGHT1),
      _iconRadius(iconRadius),
      _innerRadius(innerRadius),
      _numButtons(numButtons),
      _outerRadius(outerRadius) {
  // With a count of 0 the loop in makeButtons is never entered, so its divisions by the count do
  // not meet a zero.
  if (_numButtons < 1) {
    TRACE("WARNING: WheelMenu: " + std::to_string(numButtons) + " wedges; the menu has none");
    _numButtons = 0;
  } else if (_numButtons > kMaxButtons) {
    TRACE("WARNING: WheelMenu: " + std::to_string(numButtons) + " wedges; cut to " + std::to_string(kMaxButtons));
    _numButtons = kMaxButtons;
  }
}

WheelMenu::~WheelMenu() = default;

void WheelMenu::init() {
  Component::init();
  _items.clear();
  makeButtons();
  set_filters({std::make_shared<platform::display::DropShadowFilter>(4, 45, 0, 1, 4, 4, 0.2, 4)});
}

void WheelMenu::makeButtons() {
  _buttons.clear();
  const Listener select = Listener::method(this, &WheelMenu::onSelect);
  for (std::int32_t i = 0; i < _numButtons; ++i) {
    auto button = ArcButton::create(2 * std::numbers::pi / _numButtons, _outerRadius, _iconRadius, _innerRadius);
    // The id ties the wedge to its place in _buttons and _items; onSelect reads it back.
    button->id = i;
    // Spreads the wedges evenly from the starting angle: four of them are turned by -90, 0, 90 and
    // 180 degrees. The arc is in radians, the rotation in degrees.
    button->set_rotation(_startingAngle + (360.0 / _numButtons) * i);
    button->addEventListener(Event::SELECT, select);
    addChild(button);
    _buttons.push_back(std::move(button));
  }
}

void WheelMenu::setItem(std::int32_t index, const WheelIcon& icon, const Dynamic& data) {
  if (index < 0 || index >= _numButtons) {
    TRACE("WARNING: WheelMenu: no wedge " + std::to_string(index) + "; item skipped");
    return;
  }
  _buttons[static_cast<std::size_t>(index)]->setIcon(icon);
  // The list grows only as far as the highest index set, so it can be shorter than the ring.
  // Setting index 5 first makes six entries, the first five empty.
  if (_items.size() <= static_cast<std::size_t>(index)) _items.resize(static_cast<std::size_t>(index) + 1);
  _items[static_cast<std::size_t>(index)] = data;
}

void WheelMenu::show(std::optional<double> xpos, std::optional<double> ypos) {
  const auto parent = get_parent();
  if (!parent) {
    TRACE("WARNING: WheelMenu: shown without a parent; stays hidden");
    return;
  }
  parent->addChild(std::static_pointer_cast<DisplayObject>(shared_from_this()));
  // The mouse is read in the parent's coordinates, the space in which the menu's own position is
  // given.
  if (xpos && ypos)
    move(*xpos, *ypos);
  else
    move(whole(parent->get_mouseX()), whole(parent->get_mouseY()));
  // Forgets the last choice, so a menu closed without a new one reports index -1 and an empty
  // item.
  _selectedIndex = -1;
  set_visible(true);
  if (const auto stage = rootStage(*this)) {
    stageUpCapture_ = stage->subscribe(MouseEvent::MOUSE_UP, Listener::method(this, &WheelMenu::onStageMouseUp), true);
    stageUpTarget_ = stage->subscribe(MouseEvent::MOUSE_UP, Listener::method(this, &WheelMenu::onStageMouseUp), false);
  }
}

// Leaves _selectedIndex alone, so the choice can still be read once the menu has closed.
void WheelMenu::hide() {
  set_visible(false);
  stageUpCapture_.cancel();
  stageUpTarget_.cancel();
}

void WheelMenu::onAddedToStage(Event&) {
  hide();
  // Added on arrival and taken off in onRemovedFromStage, so a menu that is moved in and out does
  // not pile up listeners.
  addEventListener(Event::REMOVED_FROM_STAGE, Listener::method(this, &WheelMenu::onRemovedFromStage));
}

// Drops the stage subscriptions without touching visibility; the next arrival on a stage hides the
// menu anyway.
void WheelMenu::onRemovedFromStage(Event&) {
  stageUpCapture_.cancel();
  stageUpTarget_.cancel();
  removeEventListener(Event::REMOVED_FROM_STAGE, Listener::method(this, &WheelMenu::onRemovedFromStage));
}

void WheelMenu::onStageMouseUp(MouseEvent& event) {
  // A release that bubbles up to the stage passed its capture phase first; one still bubbling is the release
  // that opened the menu from a listener below the stage.
  if (event.get_eventPhase() == platform::events::EventPhase::BubblingPhase) return;
  // The event is not stopped here, so the wedge under the pointer can still receive the release
  // and send its SELECT.
  hide();
}

void WheelMenu::onSelect(Event& event) {
  const auto* button = dynamic_cast<const ArcButton*>(event.get_target().get());
  if (!button) return;
  // Stored before the dispatch, so a listener can read the selected index and item straight away.
  _selectedIndex = button->id;
  dispatchEvent(std::make_shared<Event>(Event::SELECT));
}

// Empty when nothing is chosen, and also when the chosen wedge lies past the last index given to
// setItem.
Dynamic WheelMenu::get_selectedItem() const {
  if (_selectedIndex < 0 || static_cast<std::size_t>(_selectedIndex) >= _items.size()) return {};
  return _items[static_cast<std::size_t>(_selectedIndex)];
}

// Each wedge keeps its own copy of the colour, so the value is stored here and handed on to all of
// them.
std::int32_t WheelMenu::set_borderColor(std::int32_t value) {
  _borderColor = value;
  for (const auto& button : _buttons) button->set_borderColor(value);
  return value;
}

std::int32_t WheelMenu::set_color(std::int32_t value) {
  _color = value;
  for (const auto& button : _buttons) button->set_color(value);
  return value;
}

std::int32_t WheelMenu::set_highlightColor(std::int32_t value) {
  _highlightColor = value;
  for (const auto& button : _buttons) button->set_highlightColor(value);
  return value;
}

}  // namespace com::corvix::components
