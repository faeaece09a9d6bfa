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
  static constexpr double WIDTH = 200;

  // Opens the bubble beside the block.
  static std::shared_ptr<NodeNotesPopup> open(const logic::NodePtr& node);
  NodeNotesPopup() = default;  // use open()
  void closeAndClear();

  std::weak_ptr<logic::Node> node;
  std::shared_ptr<platform::text::TextField> textField;
};

}  // namespace ui
