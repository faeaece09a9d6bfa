#pragma once
// The notes bubble beside a block.
#include <memory>

#include "logic/Signal.hpp"
#include "platform/display/Sprite.hpp"

namespace ui {

class NodeNotesPopup : public platform::display::Sprite {
 public:
  // Opens the bubble beside the block.
  static std::shared_ptr<NodeNotesPopup> open(const logic::NodePtr& node);
  NodeNotesPopup() = default;  // use open()
  void closeAndClear();

  std::weak_ptr<logic::Node> node;
};

}  // namespace ui
