#include "ui/NodeErrorPopup.hpp"

namespace ui {

NodeErrorPopup::NodeErrorPopup(const logic::NodePtr& node_) : node(node_) { set_visible(false); }

void NodeErrorPopup::set_error(const std::string& text) { error = text; }

void NodeErrorPopup::open() { set_visible(true); }

void NodeErrorPopup::closeAndClear() {
  set_visible(false);
  error.clear();
}

bool NodeErrorPopup::isOpen() const { return get_visible(); }

}  // namespace ui
