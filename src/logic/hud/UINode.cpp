/*
 * Keeps a HUD block's on-screen component and its saved position in step, and lets the editor move
 * the component by dragging. The position is read from the record at construction, applied when a
 * subclass has built `comp`, taken back when a drag ends and written out with the block's data.
 * Saved and screen coordinates differ by the legacy shift, subtracted on the way to the screen and
 * added on the way back, so the two directions have to change together.
 */
#include "logic/hud/UINode.hpp"

#include <cmath>
#include <string>

#include "base/RunEditor.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/World.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::hud {

using platform::Dynamic;
using platform::events::MouseEvent;
namespace num = platform::system::num;

namespace {

// NaN and infinities are caught before num::toInt, as they have no whole number to become.
std::int32_t savedPosition(const Dynamic& record, const char* key) {
  if (!record.isObject() || record.field(key).isNull()) return 0;
  const double value = record.field(key).toNumber();
  if (!std::isfinite(value)) {
    TRACE(std::string("HUD block: saved ") + key + " " + num::numberToString(value) + " is not a finite number, read as 0");
    return 0;
  }
  return num::toInt(value);
}

// Without a world the game counts as a newer one, so both shifts are 0.
bool legacyGame() {
  const auto world = game::World::_instance;
  return world && world->zembrixVersion < 2;
}

}  // namespace

UINode::UINode(const EntityClassPtr& entityClass, const Dynamic& record, NodeSetup setup)
    : Node(entityClass, record, std::move(setup)),
      comp_x(savedPosition(record, "comp_x")),
      comp_y(savedPosition(record, "comp_y")) {
  EditHooks::editor().flashUILayer();
}

// shared_from_this() throws while the constructor still runs, so create() calls this after
// make_shared.
void UINode::enterClass() {
  if (auto cls = get_entityClass()) cls->addUINode(std::static_pointer_cast<UINode>(shared_from_this()));
}

double UINode::legacyShiftX() {
  return legacyGame() ? static_cast<double>(RunState::cellSize) * core::Entity::legacyOffsetX : 0;
}

double UINode::legacyShiftY() {
  return legacyGame() ? static_cast<double>(RunState::cellSize) * core::Entity::legacyOffsetY : 0;
}

void UINode::createComponent() {
  if (!comp) return;
  if (auto sprite = std::dynamic_pointer_cast<platform::display::Sprite>(comp)) sprite->set_buttonMode(true);
  const auto press = platform::events::Listener::method(this, &UINode::onMouseDownComp);
  // Removing first leaves one press handler when this runs twice on the same component; it counts
  // on a listener made from the same object and method matching the earlier one.
  comp->removeEventListener(MouseEvent::MOUSE_DOWN, press);
  comp->addEventListener(MouseEvent::MOUSE_DOWN, press);
  // With a shift of 80, a stored 137 is shown at 57.
  comp->set_x(comp_x - legacyShiftX());
  comp->set_y(comp_y - legacyShiftY());
}

// comp_x and comp_y stay, so the next createComponent() puts the new component at the same place.
void UINode::destroyComponent() { comp = nullptr; }

void UINode::reset(bool flag) {
  if (!comp) return;
  if (auto sprite = std::dynamic_pointer_cast<platform::display::Sprite>(comp)) {
    sprite->set_buttonMode(flag);
    sprite->set_mouseEnabled(flag);
    sprite->set_mouseChildren(flag);
  }
}

void UINode::onMouseDownComp(platform::events::Event& event) {
  if (!RunState::isEditing()) return;
  const auto sprite = std::dynamic_pointer_cast<platform::display::Sprite>(comp);
  if (!sprite) return;
  startPos = platform::geom::Point(comp->get_x(), comp->get_y());
  if (auto stage = comp->get_stage()) {
    // Remembered here because the component can be gone by the time of the release, and the
    // handler must come off the stage it was put on.
    dragStage_ = stage;
    stage->addEventListener(MouseEvent::MOUSE_UP, platform::events::Listener::method(this, &UINode::onMouseUpStage));
  }
  sprite->startDrag(false);
  event.stopImmediatePropagation();
  EditHooks::editor().hudDrag(true);
}

void UINode::onMouseUpStage(platform::events::Event& event) {
  // Done ahead of the early returns, or the handler would stay on the stage when editing has ended
  // or the component is gone.
  if (auto stage = dragStage_.lock())
    stage->removeEventListener(MouseEvent::MOUSE_UP, platform::events::Listener::method(this, &UINode::onMouseUpStage));
  dragStage_.reset();
  if (!RunState::isEditing()) return;
  if (!comp) {
    TRACE("ERROR - UINode onMouseUpStage called with null component!");
    return;
  }
  EditHooks::editor().hudDrag(false);
  if (auto sprite = std::dynamic_pointer_cast<platform::display::Sprite>(comp)) sprite->stopDrag();
  // Truncation comes before the shift is added: 57.6 becomes 57 on screen, and with a shift of 80
  // it is stored as 137.
  comp->set_x(std::trunc(comp->get_x()));
  comp->set_y(std::trunc(comp->get_y()));
  comp_x = num::toInt(comp->get_x() + legacyShiftX());
  comp_y = num::toInt(comp->get_y() + legacyShiftY());
  // A click without movement saves nothing.
  if (!startPos || (startPos->x == comp->get_x() && startPos->y == comp->get_y())) return;
  startPos.reset();
  if (auto cls = get_entityClass()) cls->saveBehaviors();
  event.stopImmediatePropagation();
}

Dynamic UINode::data(Dynamic record) {
  if (!record.isObject()) record = Dynamic::object();
  if (comp) {
    record.setField("comp_x", comp->get_x() + legacyShiftX());
    record.setField("comp_y", comp->get_y() + legacyShiftY());
  } else {
    record.setField("comp_x", comp_x);
    record.setField("comp_y", comp_y);
  }
  return Node::data(std::move(record));
}

// A view 800 wide and a component 101 wide give 349.5, cut to 349. The stored position does not
// change, but data() saves the centred one while the component exists.
void UINode::center() {
  const auto world = game::World::_instance;
  if (!comp || !world) return;
  comp->set_x(std::trunc(world->get_viewWidth() / 2.0 - comp->get_width() / 2));
  comp->set_y(std::trunc(world->get_viewHeight() / 2.0 - comp->get_height() / 2));
}

void UINode::close(platform::events::Event* /*event*/) {
  const auto world = game::World::_instance;
  if (!world) return;
  if (const auto stage = world->findStage()) {
    stage->set_stageFocusRect(false);
    stage->set_focus(world);
  }
}

SignalNum UINode::finiteNumber(const SignalNum& num, const char* input) const {
  if (!num || std::isfinite(*num)) return num;
  return logic::finiteNumber(num, toString() + ": " + input);
}

void UINode::cleanup(const Dynamic& nodeList, const Dynamic& linkList) {
  // The base cleanup runs first, so the class is asked for again below and may be null by then.
  // shared_from_this() needs a living owner, which rules out calling this from a destructor.
  Node::cleanup(nodeList, linkList);
  if (comp)
    if (auto parent = comp->get_parent()) parent->removeChild(comp);
  if (auto cls = get_entityClass()) cls->removeUINode(std::static_pointer_cast<UINode>(shared_from_this()));
}

}  // namespace logic::hud
