#pragma once
// A list of colours as rows of swatch cells on a one-cell-high panel: a row takes cells while their running
// width stays within the given width. A click on a cell hands its colour (alpha byte included) to the
// callback and makes it the colour choosers' last colour. Built once: a changed list needs a new palette.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/display/Sprite.hpp"

namespace com::corvix::components {
class Panel;
}
namespace platform::events {
class MouseEvent;
}

namespace ui::imageeditor {

class Palette : public platform::display::Sprite {
 public:
  using Callback = std::function<void(std::int32_t)>;

  static std::shared_ptr<Palette> create(const std::vector<std::int32_t>& colors, int width, Callback callback);
  Palette() = default;  // use create()

  void clickHandler(platform::events::MouseEvent& event);

  const int SPACING = 0;
  Callback callback;
  std::shared_ptr<com::corvix::components::Panel> contents;

 private:
  void build(const std::vector<std::int32_t>& colors, int width);
};

}  // namespace ui::imageeditor
