#include "editor/level/EntityWindow.hpp"

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Label.hpp"

namespace ui {

using com::corvix::components::makeWidget;

std::shared_ptr<EntityWindow> EntityWindow::buildCreateWindow(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, std::int32_t x, std::int32_t y) {
  auto window = makeWidget<EntityWindow>(parent, 0, 0, std::string("New Object"), nullptr);
  window->createX = x;
  window->createY = y;
  window->layer = RunState::editingLayer;
  window->build();
  return window;
}

std::shared_ptr<EntityWindow> EntityWindow::buildEditWindow(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
    const std::shared_ptr<core::Entity>& entity) {
  if (!entity) {
    TRACE("cannot create edit window without an object");
    return nullptr;
  }
  if (entity->get_cleaned()) {
    TRACE("ERROR - somehow we tried to edit a cleaned object!");
    return nullptr;
  }
  auto window = makeWidget<EntityWindow>(parent, 0, 0, entity->entityClass->get_name(), entity);
  window->layer = RunState::editingLayer;
  window->build();
  return window;
}

std::shared_ptr<EntityWindow> EntityWindow::buildEditWindow(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
    const std::shared_ptr<core::EntityClass>& cls) {
  if (!cls) {
    TRACE("cannot create edit window without a class");
    return nullptr;
  }
  auto window = makeWidget<EntityWindow>(parent, 0, 0, cls->get_name(), nullptr);
  window->class_ = cls;
  window->layer = RunState::editingLayer;
  window->build();
  return window;
}

std::shared_ptr<core::EntityClass> EntityWindow::get_entityClass() const {
  return entity_ && !entity_->get_cleaned() ? entity_->entityClass : class_;
}

void EntityWindow::close(platform::events::Event* event) {
  auto keep = shared_from_this();
  const bool wasOpen = isOpen();
  PopUp::close(event);
  if (wasOpen) dispatchEvent(std::make_shared<platform::events::Event>(CLOSE));
}

EntityWindow::EntityWindow(std::string title, std::shared_ptr<core::Entity> entity)
    : PopUp(WIDTH, HEIGHT, title), heading_(std::move(title)), entity_(std::move(entity)) {}

void EntityWindow::build() {
  auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  com::corvix::components::Label::create(self, 8, 8, heading_);
  addButton("OK", WIDTH - 68, HEIGHT - 60, 60, 32, &EntityWindow::onOk);
}

void EntityWindow::onOk() { close(); }

std::shared_ptr<EntityWindowHost> EntityWindow::grid() const {
  // Only a window opened on a grid reaches one.
  return std::dynamic_pointer_cast<EntityWindowHost>(get_parent());
}

void EntityWindow::cloneObject() {
  const auto g = grid();
  const auto cls = get_entityClass();
  if (!g || !cls) {
    TRACE("cannot clone without a grid and a live object");
    return;
  }
  g->cloneClass(cls);
}

void EntityWindow::classDeleted(std::int32_t classId) {
  if (const auto g = grid()) g->forgetClass(classId);
}

}  // namespace ui
