#pragma once
// Tool tips of the editor: one shared sprite, kept in Main's overlay above everything else.
#include <memory>

namespace platform::display {
class Sprite;
}

namespace ui {

class ToolTip {
 public:
  // The tool-tip sprite, made on first use.
  static const std::shared_ptr<platform::display::Sprite>& get_tip();

  ToolTip() = delete;
};

}  // namespace ui
