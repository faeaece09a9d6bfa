#include "editor/sprite/RightPanel.hpp"

#include "base/RunState.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "widgets/components/Style.hpp"

namespace ui::imageeditor::v2 {

std::shared_ptr<RightPanel> RightPanel::create(const std::shared_ptr<SpriteEdit>& editor_, ColorSelect colorSelect_) {
  const auto parent = editor_ ? editor_->get_parent() : nullptr;
  auto column = com::corvix::components::makeWidget<RightPanel>(parent, RunState::WIDTH - WIDTH, 20,
                                                                RunState::HEIGHT - 20);
  column->colorSelect = std::move(colorSelect_);
  column->editor = editor_;
  return column;
}

RightPanel::RightPanel(std::int32_t height)
    : Panel(WIDTH, height, com::corvix::components::Style::darkSlices, true) {}

void RightPanel::populate(const std::shared_ptr<util::AssetLoader>&) {}

void RightPanel::pickColor(std::uint32_t color) {
  if (colorSelect) colorSelect(color);
}

void RightPanel::cleanup() {}

}  // namespace ui::imageeditor::v2
