#include "ui/Toolbar.hpp"

#include "app/RunState.hpp"
#include "com/corvix/components/Style.hpp"

namespace ui {

void Toolbar::toggleMode(bool editing) {
  editing_ = editing;
  set_visible(editing);
}

void Toolbar::updateLayout() {
  set_x(0);
  set_y(0);
  auto& g = get_graphics();
  g.clear();
  g.beginFill(static_cast<std::uint32_t>(com::corvix::components::Style::toolbarColor));
  g.drawRect(0, 0, RunState::WIDTH, 40);
  g.endFill();
}

}  // namespace ui
