#include "ui/BehaviorWindow.hpp"

#include "core/EntityClass.hpp"
#include "logic/LiveMode.hpp"
#include "platform/system/Resets.hpp"

namespace ui {

std::shared_ptr<BehaviorWindow> BehaviorWindow::instance;

namespace {
const platform::system::ResetRegistration resetOfBehaviorWindow{"ui::BehaviorWindow",
                                                                [] { BehaviorWindow::instance = nullptr; }};
}  // namespace

BehaviorWindow::BehaviorWindow() : dragArea(std::make_shared<platform::display::Sprite>()) {}

std::shared_ptr<BehaviorWindow> BehaviorWindow::open(const std::shared_ptr<core::EntityClass>& entityClass) {
  if (!entityClass) return nullptr;
  if (instance) instance->close();
  instance = std::make_shared<BehaviorWindow>();
  instance->entityClass = entityClass;
  instance->addChild(instance->dragArea);
  return instance;
}

void BehaviorWindow::close() {
  if (instance.get() == this) instance = nullptr;
}

bool BehaviorWindow::watching(const std::shared_ptr<core::Entity>& entity) { return logic::LiveMode::watching(entity); }

void BehaviorWindow::set_watching(const std::shared_ptr<core::Entity>& entity) { logic::LiveMode::set_watching(entity); }

void BehaviorWindow::syncZoomState(double) {}
void BehaviorWindow::resetNodeGroupButtons() {}
void BehaviorWindow::onSelectComplete() {}
void BehaviorWindow::zoom(double) {}
void BehaviorWindow::groupDisplay() {}
void BehaviorWindow::setWorkbenchAlpha(double) {}

}  // namespace ui
