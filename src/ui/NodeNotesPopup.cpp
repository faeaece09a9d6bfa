#include "ui/NodeNotesPopup.hpp"

#include "platform/display/DisplayObjectContainer.hpp"

namespace ui {

std::shared_ptr<NodeNotesPopup> NodeNotesPopup::open(const logic::NodePtr& node) {
  auto popup = std::make_shared<NodeNotesPopup>();
  popup->node = node;
  return popup;
}

void NodeNotesPopup::closeAndClear() {
  if (auto parent = get_parent()) parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
}

}  // namespace ui
