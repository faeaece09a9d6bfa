#include "ui/NodeProperties.hpp"

#include "platform/display/DisplayObjectContainer.hpp"

namespace ui {

NodeProperties::NodeProperties(const std::shared_ptr<platform::display::DisplayObjectContainer>&) {}

void NodeProperties::open() { set_visible(true); }

void NodeProperties::populate(const logic::NodePtr& node_) { node = node_; }

void NodeProperties::close() { set_visible(false); }

bool NodeProperties::isOpen() const { return get_visible(); }

void NodeProperties::deleteNode() {}

}  // namespace ui
