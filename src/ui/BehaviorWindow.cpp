#include "ui/BehaviorWindow.hpp"

namespace ui {

std::shared_ptr<BehaviorWindow> BehaviorWindow::instance;

}  // namespace ui
