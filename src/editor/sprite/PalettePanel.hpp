#pragma once
// The colours of the palette chosen in the sprite editor's right column, as rows of colour cells on a
// background-free panel 132 wide: up to 8 colours in large cells two to a row, more in cells three to a row
// whose height shares out a height budget (never below one pixel). A clicked cell's colour becomes the colour
// choosers' last colour and goes to the callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "widgets/components/Panel.hpp"

namespace com::corvix::components {
class VBox;
}
namespace platform::events {
class MouseEvent;
}

namespace ui::imageeditor::v2 {

class PalettePanel : public com::corvix::components::Panel {
 public:
  using Callback = std::function<void(std::uint32_t)>;

  // In the parent at (x, y); `budget` is the height the cells of a long palette share.
  static std::shared_ptr<PalettePanel> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                              std::int32_t x, std::int32_t y, std::int32_t budget, Callback callback);
  PalettePanel();  // use create()

  // Replaces the cells with one per colour, in order, and sizes the panel to its rows.
  void populate(const std::vector<std::uint32_t>& colors);
  void clickHandler(platform::events::MouseEvent& event);

  std::int32_t SPACING = 6;
  Callback callback;
  std::shared_ptr<com::corvix::components::VBox> rows;
  std::int32_t totalH = 0;
};

}  // namespace ui::imageeditor::v2
