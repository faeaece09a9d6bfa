#include "ui/BehaviorWindow.hpp"

#include "platform/system/Resets.hpp"

namespace ui {

std::shared_ptr<BehaviorWindow> BehaviorWindow::instance;
std::weak_ptr<core::Entity> BehaviorWindow::_watching;
bool BehaviorWindow::_watchingSet = false;

namespace {
const platform::system::ResetRegistration resetOfBehaviorWindow{"ui::BehaviorWindow", [] {
                                                                  BehaviorWindow::instance = nullptr;
                                                                  BehaviorWindow::set_watching(nullptr);
                                                                }};
}  // namespace

bool BehaviorWindow::watching(const std::shared_ptr<core::Entity>& entity) {
  if (!_watchingSet) return true;
  // A watched entity that has gone watches nothing that is still running.
  return !_watching.owner_before(entity) && !entity.owner_before(_watching) && entity != nullptr;
}

void BehaviorWindow::set_watching(const std::shared_ptr<core::Entity>& entity) {
  _watching = entity;
  _watchingSet = entity != nullptr;
}

}  // namespace ui
