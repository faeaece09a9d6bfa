#include "ui/BehaviorWindow.hpp"

#include "logic/LiveMode.hpp"
#include "platform/system/Resets.hpp"

namespace ui {

std::shared_ptr<BehaviorWindow> BehaviorWindow::instance;

namespace {
const platform::system::ResetRegistration resetOfBehaviorWindow{"ui::BehaviorWindow",
                                                                [] { BehaviorWindow::instance = nullptr; }};
}  // namespace

bool BehaviorWindow::watching(const std::shared_ptr<core::Entity>& entity) { return logic::LiveMode::watching(entity); }

void BehaviorWindow::set_watching(const std::shared_ptr<core::Entity>& entity) { logic::LiveMode::set_watching(entity); }

}  // namespace ui
