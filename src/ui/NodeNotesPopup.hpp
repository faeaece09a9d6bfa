#pragma once
// The notes bubble beside a block.
#include <memory>

#include "logic/Signal.hpp"
#include "platform/display/Sprite.hpp"

namespace platform::text {
class TextField;
}

namespace ui {

class NodeNotesPopup : public platform::display::Sprite {
 public:
  static constexpr double PAD_W = 20;
  static constexpr double PAD_H = 10;
  // The text wraps at this width.
  static constexpr double MAX_WIDTH = 180;

  // Opens the bubble above the block, in the block's picture.
  static std::shared_ptr<NodeNotesPopup> open(const logic::NodePtr& node);
  NodeNotesPopup() = default;  // use open()
  void closeAndClear();

  std::weak_ptr<logic::Node> node;
  std::shared_ptr<platform::text::TextField> textField;
};

}  // namespace ui
