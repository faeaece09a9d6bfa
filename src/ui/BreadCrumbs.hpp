#pragma once
// The trail of open workbenches; dispatches "done" when the user asks to go back one level.
#include <memory>
#include <vector>

#include "platform/display/Sprite.hpp"

namespace ui {

class Workbench;

class BreadCrumbs : public platform::display::Sprite {
 public:
  BreadCrumbs();
  // One segment per workbench from its label; false (nothing built) with fewer than two.
  bool update(const std::vector<std::shared_ptr<Workbench>>& stack);
};

}  // namespace ui
