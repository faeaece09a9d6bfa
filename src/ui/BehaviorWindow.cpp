#include "ui/BehaviorWindow.hpp"

#include "platform/system/Resets.hpp"

namespace ui {

std::shared_ptr<BehaviorWindow> BehaviorWindow::instance;

namespace {
const platform::system::ResetRegistration resetOfBehaviorWindow{
    "ui::BehaviorWindow", [] { BehaviorWindow::instance = nullptr; }};
}  // namespace

}  // namespace ui
