/*
 * Lays out a grid of swatch buttons under a title and keeps one current colour. A click on a
 * swatch runs pick(), which stores the colour, asks for a redraw and then hands the colour to the
 * callback; cancel() dispatches an event and closes instead. The swatches are painted once in
 * addChildren(), while draw() repaints the preview square from the current colour.
 */
#include "ui/ColorChoosePopup.hpp"

#include "com/corvix/components/Label.hpp"
#include "ui/Constants.hpp"
#include "platform/events/MouseEvent.hpp"

namespace ui {

namespace {
constexpr double kSwatch = 28;
constexpr double kSwatchTop = 44;
constexpr int kColumns = 4;
}  // namespace

std::shared_ptr<ColorChoosePopup> ColorChoosePopup::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, const std::string& title,
    std::uint32_t startColor, PickCallback onPick, std::int32_t mode) {
  return com::corvix::components::makeWidget<ColorChoosePopup>(parent, 0, 0, title, startColor, std::move(onPick),
                                                               mode);
}

ColorChoosePopup::ColorChoosePopup(std::string title, std::uint32_t startColor, PickCallback onPick, std::int32_t mode)
    : PopUp(WIDTH, HEIGHT + Constants::HEADER_H, std::move(title)), color_(startColor), onPick_(std::move(onPick)), mode_(mode) {}

const std::vector<std::uint32_t>& ColorChoosePopup::palette() {
  static const std::vector<std::uint32_t> colors{
      0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF, 0xFFE53935, 0xFFFB8C00, 0xFFFDD835, 0xFF43A047,
      0xFF00ACC1, 0xFF47AFF8, 0xFF3949AB, 0xFF8E24AA, 0xFF6D4C41, 0xFFD81B60, 0xFF1B5E20, 0xFF0D47A1};
  return colors;
}

void ColorChoosePopup::addChildren() {
  PopUp::addChildren();
  auto self = std::static_pointer_cast<DisplayObjectContainer>(shared_from_this());
  com::corvix::components::Label::create(self, 6, 4, _title.value_or(""));
  current_ = std::make_shared<platform::display::Sprite>();
  current_->set_x(WIDTH - 30);
  current_->set_y(6);
  addChild(current_);
  const auto& colors = palette();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    // Row and column come from integer arithmetic on the index: swatch 5 is in column 1, row 1, so
    // x = 8 + 1 * 32 = 40 and y = 44 + 1 * 18 = 62.
    const double x = 8 + static_cast<double>(i % kColumns) * (kSwatch + 4);
    const double y = kSwatchTop + static_cast<double>(i / kColumns) * (kSwatch / 2 + 4);
    const std::uint32_t color = colors[i];
    // The listener holds the pop-up weakly, since a strong pointer in a child's listener would
    // form an ownership cycle.
    auto weak = std::weak_ptr<ColorChoosePopup>(std::static_pointer_cast<ColorChoosePopup>(shared_from_this()));
    auto swatch = addButtonWith("", x, y, kSwatch, kSwatch / 2,
                                platform::events::Listener([weak, color](platform::events::Event&) {
                                  if (auto popup = weak.lock()) popup->pick(color);
                                }));
    auto& g = swatch->get_graphics();
    g.clear();
    // The top byte is alpha and is masked off for the fill: 0xFFE53935 becomes 0xE53935.
    g.beginFill(color & 0xFFFFFF);
    g.drawRect(0, 0, kSwatch, kSwatch / 2);
    g.endFill();
  }
  addButton("Cancel", 8, HEIGHT - 26, WIDTH - 16, 20, &ColorChoosePopup::cancel);
}

void ColorChoosePopup::pick(std::uint32_t color) {
  color_ = color;
  invalidate();
  if (!onPick_) return;
  // The event lives on the stack, so the callback must not keep a reference to it after returning.
  ColorPickEvent event(static_cast<double>(color));
  // The callback may close and drop this pop-up: keep it alive for the call.
  auto keep = shared_from_this();
  auto callback = onPick_;
  callback(event);
}

void ColorChoosePopup::cancel() {
  // A listener may drop the last outside owner, so this pointer keeps the object alive until
  // close() has returned.
  auto keep = shared_from_this();
  dispatchEvent(std::make_shared<platform::events::Event>(CANCEL));
  close();
}

void ColorChoosePopup::draw() {
  PopUp::draw();
  auto& g = current_->get_graphics();
  g.clear();
  g.lineStyle(1, 0x000000);
  g.beginFill(color_ & 0xFFFFFF);
  g.drawRect(0, 0, 22, 22);
  g.endFill();
}

}  // namespace ui
