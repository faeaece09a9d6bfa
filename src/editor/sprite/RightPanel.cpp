#include "editor/sprite/RightPanel.hpp"

#include "base/RunState.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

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

void RightPanel::populate(const std::shared_ptr<util::AssetLoader>&) {
  using com::corvix::components::Style;
  // Built once: a second populate keeps the toggle (and its state) it already has.
  if (browseBtn) return;
  auto browseBox = com::corvix::components::VBox::create(content);
  browseBox->set_x(8);
  browseBtn = CustomButton::create(browseBox, 0, 0, "Browse", platform::events::Listener::method(this, &RightPanel::onBrowse),
                                   134, 30, Style::darkSlices);
  browseBtn->set_textColor(static_cast<std::uint32_t>(Style::HIGHLIGHT1));
  browseBtn->set_toggle(true);
}

void RightPanel::onBrowse(platform::events::Event&) {
  if (const auto window = editor.lock(); window && browseBtn) window->toggleSpriteBrowser(browseBtn->get_selected());
}

void RightPanel::pickColor(std::uint32_t color) {
  if (colorSelect) colorSelect(color);
}

void RightPanel::cleanup() {}

}  // namespace ui::imageeditor::v2
