#pragma once
// The settings pop-up of one block: shows the panel the block's picture gives for it.
#include <memory>

#include "logic/Signal.hpp"
#include "platform/display/Sprite.hpp"

namespace ui {

class NodeProperties : public platform::display::Sprite {
 public:
  explicit NodeProperties(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent);
  void open();
  void populate(const logic::NodePtr& node);
  void close();
  bool isOpen() const;
  // Deletes the block shown, then tells the workbench the panel is gone.
  void deleteNode();

  logic::NodePtr node;
  // The shown panel; its clean-up is the workbench's when the history replaces the block's state.
  std::shared_ptr<platform::display::Sprite> layout;
};

}  // namespace ui
