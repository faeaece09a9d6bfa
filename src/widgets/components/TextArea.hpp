#pragma once
// A text box with a vertical scroll bar on its right edge, kept in step with the field's first visible line:
// one frame after each draw (once the field has laid out its text), at every edit, and by the mouse wheel
// (one line per notch).
#include <memory>
#include <string>

#include "widgets/components/Text.hpp"

namespace platform::events {
class MouseEvent;
}

namespace com::corvix::components {

class VScrollBar;

class TextArea : public Text {
 public:
  // How long scrollToTop waits, in milliseconds.
  static constexpr double SCROLL_TO_TOP_DELAY = 20;

  // 200 × 100.
  static std::shared_ptr<TextArea> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                          double xpos = 0, double ypos = 0, const std::string& text = "");
  explicit TextArea(std::string text = "") : Text(std::move(text)) {}  // use create()

  void draw() override;

  // Shows the first line a little later (the field lays out first); nothing happens at once.
  void scrollToTop();
  // The bar's own flag: hidden while every line fits.
  bool get_autoHideScrollBar() const;
  bool set_autoHideScrollBar(bool value);
  const std::shared_ptr<VScrollBar>& get_scrollbar() const { return _scrollbar; }

 protected:
  void init() override;
  void addChildren() override;
  void onChange(platform::events::Event& event) override;

  // Range 1 … maxScrollV, thumb and page from the lines that fit.
  void updateScrollbar();
  void onTextScrollDelay(platform::events::Event& event);
  void onTextScroll();
  void onScrollbarScroll(platform::events::Event& event);
  void onMouseWheel(platform::events::MouseEvent& event);

  std::shared_ptr<VScrollBar> _scrollbar;
};

}  // namespace com::corvix::components
